// The connection's calls on the main window itself.
#include <windows.h>

#include "app/main_window_controls_win.h"
#include "app/main_window_win.h"
#include "games/connection_ui.h"
#include "hardware/ui_command.h"

namespace {

void SetItemText(uint32_t controlId, const char* text) {
    SendMainWindowMessage(MsgSetItemText, controlId, reinterpret_cast<intptr_t>(text));
}

void EnableControl(uint32_t controlId, bool enable) {
    HWND control = MainWindow ? GetDlgItem(MainWindow, static_cast<int>(controlId)) : nullptr;
    if (control) EnableWindow(control, enable ? TRUE : FALSE);
}

void SelectProfileRow(size_t row) {
    if (MainWindow)
        SendDlgItemMessageA(MainWindow, IdcProfileList, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

size_t SelectedProfileRow() {
    if (!MainWindow) return NoProfileRow;
    LRESULT row = SendDlgItemMessageA(MainWindow, IdcProfileList, CB_GETCURSEL, 0, 0);
    return row < 0 ? NoProfileRow : static_cast<size_t>(row);
}

}  // namespace

ConnectionUi MainWindowConnectionUi{SetItemText,        EnableControl, SelectProfileRow,
                                    SelectedProfileRow, FitMainWindow, SettingsToControls};
