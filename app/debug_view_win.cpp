#include "app/debug_view_win.h"

#include "app/debug_view.h"
#include "app/program_win.h"
#include "app/resource_ids.h"
#include "app/window_utils_win.h"

INT_PTR CALLBACK DebugViewDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MsgSetItemText)
        return AnswerDialogMessage(
            window, SetDlgItemTextA(window, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam)));
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        DebugViewVisible = 0;
        DestroyWindow(window);
        return TRUE;
    }
    return FALSE;
}

void CreateDebugView(HWND owner) {
    HWND view = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(DlgDebugView), owner, DebugViewDlgProc, 0);
    DebugViewWindow = view;
    if (!view) return;
    ShowWindow(view, SW_SHOW);
    DebugViewVisible = 1;
}
