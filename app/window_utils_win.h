// What the dialogs share on their windows: a PNG resource shown in a static or button, a
// balloon tooltip on a control, and a static turned into a hyperlink.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

// Shows PNG resource `pngId` in the control `controlId` of `window` (0: `window` itself).
// Without `replace` a control that shows an image keeps it; with it the old one is deleted.
void LoadPngIntoControl(HWND window, uint32_t pngId, uint32_t controlId, bool replace);

// A balloon tooltip with `text` ("\r" breaks the line) on the dialog's control; null when an
// argument is missing or the control or the tooltip can't be made.
HWND CreateToolTip(uint32_t controlId, HWND dialog, const char* text);

// One tooltip of a dialog's table of them, and the table's tooltips made in order.
struct ToolTipText {
    uint32_t controlId;
    const char* text;
};
void CreateToolTips(HWND dialog, std::span<const ToolTipText> tips);

// Underlines the static while the mouse is over it, shows the hand cursor, colours its text
// and makes a click reach its parent as WM_COMMAND with its id.
void MakeHyperlink(HWND staticControl);
LRESULT CALLBACK HyperlinkParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HyperlinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr COLORREF HyperlinkColour = 0x00CC7323;

// A dialog procedure's answer to a message sent to it: `result` becomes the sender's result.
INT_PTR AnswerDialogMessage(HWND dialog, LRESULT result);
