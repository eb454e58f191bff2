#include "app/control_learning_win.h"

#include <commctrl.h>

#include <cstdio>
#include <vector>

#include "app/control_learning.h"
#include "app/device_settings_dialog.h"
#include "app/device_settings_dialog_win.h"
#include "app/dialog_ids.h"
#include "app/main_window_win.h"
#include "app/program_win.h"
#include "hardware/learned_controls.h"

HWND LearnDialogWindow = nullptr;

namespace {

constexpr int ColumnWidth = 72;

struct Column {
    const char* title;
    int format;
};
constexpr Column Columns[] = {{"Device", LVCFMT_LEFT}, {"Control", LVCFMT_RIGHT}, {"Min", LVCFMT_RIGHT},
                              {"Max", LVCFMT_RIGHT},   {"Current", LVCFMT_RIGHT}, {"Steps", LVCFMT_RIGHT}};

HWND LearnedList(HWND dialog) { return GetDlgItem(dialog, IdcLearnedControls); }

void AddColumns(HWND list) {
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    for (int k = 0; k < static_cast<int>(std::size(Columns)); ++k) {
        LVCOLUMNA column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = Columns[k].format;
        column.cx = ColumnWidth;
        column.pszText = const_cast<char*>(Columns[k].title);
        column.iSubItem = k;
        SendMessageA(list, LVM_INSERTCOLUMNA, k, reinterpret_cast<LPARAM>(&column));
    }
}

void SetCell(HWND list, int row, int column, const char* text) {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text);
    SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

void SetNumberCell(HWND list, int row, int column, uint32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%i", static_cast<int32_t>(number));
    SetCell(list, row, column, text);
}

std::vector<size_t> SelectedRows(HWND list) {
    std::vector<size_t> rows;
    for (LRESULT row = SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED); row >= 0;
         row = SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))
        rows.push_back(static_cast<size_t>(row));
    return rows;
}

void RefreshDeviceProfileLists() {
    if (DeviceDialogWindow && IsWindow(DeviceDialogWindow)) FillProfileCombos(DeviceDialogWindow);
}

void Assign(HWND dialog) {
    const std::vector<size_t> rows = SelectedRows(LearnedList(dialog));
    DeviceSettings* record = ConfiguredDevice();
    if (!rows.empty() && record) {
        if (LearnMode == LearnBrightness)
            AssignBrightnessControl(*record, rows.front());
        else
            AssignPageControls(*record, rows, IsDlgButtonChecked(dialog, IdcAppendControls) == BST_CHECKED,
                               RefreshDeviceProfileLists);
    }
    DestroyWindow(dialog);
}

}  // namespace

void OpenControlLearningDialog(HWND owner, uint32_t opener) {
    LearnMode = opener;
    LearnDialogWindow = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(DlgLearnControls), owner, LearnControlsDlgProc,
                                           static_cast<LPARAM>(opener));
    if (LearnDialogWindow) ShowWindow(LearnDialogWindow, SW_SHOW);
}

INT_PTR CALLBACK LearnControlsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: return TRUE;
        case WM_ACTIVATE: MovedControls.clear(); return FALSE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL) {
                DestroyWindow(dialog);
                return TRUE;
            }
            if (LOWORD(wParam) == IdcAssign && HIWORD(wParam) == BN_CLICKED) {
                Assign(dialog);
                return TRUE;
            }
            return FALSE;
        default: return FALSE;
    }
}

bool RouteLearningEvent(const UiCommand& event, uint32_t kind) {
    HWND dialog = LearnDialogWindow;
    if (!dialog || !IsWindow(dialog) || !IsWindowVisible(dialog)) return false;
    switch (RouteOfEvent(LearnMode, kind, event.value)) {
        case LearnRoute::Collect:
            FillLearnedControlsList(LearnedList(dialog), RegisterMovedControl(event, kind));
            break;
        case LearnRoute::StoreCarSwitch:
            StoreCarSwitchControl(event);
            ShowWindow(dialog, SW_HIDE);
            break;
        case LearnRoute::StorePageStep:
            if (DeviceSettings* record = ConfiguredDevice()) StorePageStepControl(*record, LearnMode, event);
            ShowWindow(dialog, SW_HIDE);
            break;
        case LearnRoute::Ignore: break;
    }
    return true;
}

void FillLearnedControlsList(HWND list, uint32_t id) {
    const LRESULT rows = SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    if (rows == 0 && SendMessageA(header, HDM_GETITEMCOUNT, 0, 0) <= 0) AddColumns(list);
    const MovedControl* control = nullptr;
    for (const MovedControl& moved : MovedControls)
        if (moved.id == id) control = &moved;
    if (!control) return;
    const int row = static_cast<int>(id);
    if (rows <= row) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<char*>(control->productName);
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        SetNumberCell(list, row, 1, control->controlIndex);
    }
    const MovedControlNumbers numbers = NumbersOf(*control);
    SetNumberCell(list, row, 2, numbers.min);
    SetNumberCell(list, row, 3, numbers.max);
    SetNumberCell(list, row, 4, numbers.current);
    SetNumberCell(list, row, 5, numbers.steps);
}
