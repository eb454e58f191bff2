// The modal prompts of the dialogs: message boxes and the colour picker. They stop the UI
// thread until the user answers, so tests put stand-ins in their place that answer at once and
// see what was asked. Both are called the Windows way (WINAPI), as the real ones are.
#pragma once

#include <windows.h>
#include <commdlg.h>

using MessageBoxFunction = int(WINAPI*)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
using ColourPickerFunction = BOOL(WINAPI*)(LPCHOOSECOLORA choice);

// MessageBoxA, or the stand-in.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);
// ChooseColorA, or the stand-in: TRUE with the colour in choice->rgbResult on OK.
BOOL PickColour(CHOOSECOLORA* choice);

// Null restores the real prompt.
void SetMessageBoxForTests(MessageBoxFunction box);
void SetColourPickerForTests(ColourPickerFunction picker);
