// The control-learning dialog (resource 104): opened by a learn button of the main window or of
// the device settings dialog, it collects the controls the user moves while it is visible and
// assigns the chosen rows (control_learning.h). UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "hardware/ui_command.h"

// The learning dialog made last; it keeps its value after the dialog is gone.
extern HWND LearnDialogWindow;

// A new learning dialog owned by `owner` for the button `opener` (its identifier becomes
// LearnMode), kept in LearnDialogWindow and shown. An open one is not looked for.
void OpenControlLearningDialog(HWND owner, uint32_t opener);

INT_PTR CALLBACK LearnControlsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The main window's button (kind 1) and value (kind 0) events while a learning dialog is
// visible: routed by LearnMode, and true, so that the main window does nothing else with them.
// False when no learning dialog is visible.
bool RouteLearningEvent(const UiCommand& event, uint32_t kind);

// The row of MovedControls entry `id` in the list view: added with its name and control the
// first time, its numbers rewritten every time.
void FillLearnedControlsList(HWND list, uint32_t id);
