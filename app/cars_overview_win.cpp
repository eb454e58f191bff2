#include "app/cars_overview_win.h"

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/cars_overview.h"
#include "app/dialog_ids.h"
#include "app/dialog_prompts_win.h"
#include "app/main_window_win.h"
#include "app/program_win.h"
#include "app/resource_ids.h"
#include "app/sync.h"
#include "app/window_utils_win.h"

namespace {

constexpr int ColumnWidth = 72;

constexpr const char* ColumnTitles[CarColumnCount] = {"Name",      "RPM first",  "RPM second", "RPM third", "RPM last",
                                                      "RPM shift", "Final gear", "Threshold",  "Angle"};
// The edits in the order of the list's columns.
constexpr uint32_t CarEdits[CarColumnCount] = {IdcCarName,  IdcCarFirst, IdcCarSecond,    IdcCarThird, IdcCarLast,
                                               IdcCarShift, IdcCarFinal, IdcCarThreshold, IdcCarAngle};

const ToolTipText CarTips[] = {
    {IdcCarName,
     "The in-game name of the car. See \"Car:\" value in the Main window while driving (only on "
     "supported games)."},
    {IdcCarAngle,
     "The amount of turn in the wheel, IMPORTANT! this setting ONLY works if SEN is set to OFF on your "
     "wheel."},
    {IdcCarThreshold, "The brake threshold for this car, as normaly set with the slider in the Main window."},
    {IdcCarFinal, "The final gear for this car, to stop upshift notifications."},
    {IdcCarFirst, "RPM value to light up the first LED of the first color on the revled strip."},
    {IdcCarLast, "RPM value to light up the last and therefor all LEDs on the revled strip."},
    {IdcCarSecond, "RPM value to light up the first LED of the second color on the revled strip."},
    {IdcCarThird, "RPM value to light up the first LED of the third color on the revled strip."},
    {IdcCarShift, "RPM value to start blinking the upshift notifications."},
    {IdcCarSave, "Overwrites the values if the car-name exists or else creates a new car-profile."},
};

void (*refillMainCarList)() = nullptr;

HWND CarRows(HWND dialog) { return GetDlgItem(dialog, IdcCarRows); }

std::string EditText(HWND dialog, uint32_t id) {
    char text[CarTextLength] = "";
    GetDlgItemTextA(dialog, static_cast<int>(id), text, sizeof text);
    return text;
}

std::string CellText(HWND list, int row, int column) {
    char text[CarTextLength] = "";
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

void SetCell(HWND list, int row, int column, const char* text) {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text);
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void AddColumns(HWND list) {
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    for (int k = 0; k < CarColumnCount; ++k) {
        LVCOLUMNA column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = k == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT;
        column.cx = ColumnWidth;
        column.pszText = const_cast<char*>(ColumnTitles[k]);
        column.iSubItem = k;
        SendMessageA(list, LVM_INSERTCOLUMNA, k, reinterpret_cast<LPARAM>(&column));
    }
}

// The rows' texts and selection, in list order.
struct ListRow {
    std::string cells[CarColumnCount];
    UINT state;
};

// Sorts the rows by the column: a row moves before the one ahead of it while the comparison
// puts it first, so rows that compare alike keep their order. The rows are sorted here rather
// than by the list view's own sort, whose callback is given row indexes that do not always
// name the rows compared (the comctl32 of Wine).
void SortCarRows(HWND list, int column) {
    if (column < 0 || column >= CarColumnCount) return;
    const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<ListRow> rows(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        for (int k = 0; k < CarColumnCount; ++k) rows[row].cells[k] = CellText(list, row, k);
        rows[row].state = static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, row, LVIS_SELECTED | LVIS_FOCUSED));
    }
    for (size_t i = 1; i < rows.size(); ++i)
        for (size_t j = i;
             j > 0 && CompareCarRows(rows[j - 1].cells[column].c_str(), rows[j].cells[column].c_str(), column) > 0; --j)
            std::swap(rows[j - 1], rows[j]);
    for (int row = 0; row < count; ++row) {
        for (int k = 0; k < CarColumnCount; ++k) SetCell(list, row, k, rows[row].cells[k].c_str());
        LVITEMA item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = rows[row].state;
        SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    }
}

void OnRowClicked(HWND dialog) {
    HWND list = CarRows(dialog);
    const LRESULT row = SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED);
    if (row < 0) return;
    for (int k = 0; k < CarColumnCount; ++k)
        SetDlgItemTextA(dialog, static_cast<int>(CarEdits[k]), CellText(list, static_cast<int>(row), k).c_str());
}

void OnSave(HWND dialog) {
    CarEntry entry;
    entry.name = EditText(dialog, IdcCarName);
    for (int k = 1; k < CarColumnCount; ++k) entry.texts[k - 1] = EditText(dialog, CarEdits[k]);
    if (!AcquireMutex(wConfMutex, MutexWaitMs)) return;
    if (SaveCarProfile(entry)) FillCarList(CarRows(dialog));
    ReleaseMutexHandle(wConfMutex);
}

void OnDelete(HWND dialog) {
    const std::string name = EditText(dialog, IdcCarName);
    if (!AcquireMutex(wConfMutex, MutexWaitMs)) return;
    const CarDelete result = DeleteCarProfile(name);
    if (result != CarDelete::LastCar) {
        for (uint32_t edit : CarEdits) SetDlgItemTextA(dialog, static_cast<int>(edit), "");
        FillCarList(CarRows(dialog));
    }
    ReleaseMutexHandle(wConfMutex);
    // Asked once the engine may have the settings again.
    if (result == CarDelete::LastCar)
        ShowMessageBox(dialog, "Can't remove last car profile. At least one config is needed.", "Failed deleting.",
                       MB_OK | MB_ICONERROR);
}

void OnClose(HWND dialog) {
    // Enabled first: the dialog's end then activates the main window, not another program's.
    EnableWindow(MainWindow, TRUE);
    DestroyWindow(dialog);
    if (refillMainCarList) refillMainCarList();
}

INT_PTR OnNotify(HWND dialog, const NMHDR& notice) {
    if (notice.idFrom != IdcCarRows) return FALSE;
    if (notice.code == NM_CLICK) {
        OnRowClicked(dialog);
    } else if (notice.code == LVN_COLUMNCLICK) {
        const int column = reinterpret_cast<const NMLISTVIEW&>(notice).iSubItem;
        ToggleCarSort(column);
        SortCarRows(CarRows(dialog), column);
    }
    return FALSE;
}

}  // namespace

void OpenCarsOverviewDialog(void (*refillCarList)()) {
    refillMainCarList = refillCarList;
    HWND dialog = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(DlgCars), MainWindow, CarsDlgProc, 0);
    if (!dialog) return;
    ShowWindow(dialog, SW_SHOWNORMAL);
    EnableWindow(MainWindow, FALSE);
}

INT_PTR CALLBACK CarsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            ActiveDialog = dialog;
            SendMessageA(dialog, WM_SETICON, ICON_BIG,
                         reinterpret_cast<LPARAM>(LoadIconA(AppInstance, MAKEINTRESOURCEA(IconProgram))));
            CreateToolTips(dialog, CarTips);
            FillCarList(CarRows(dialog));
            return TRUE;
        case WM_ACTIVATE: ActiveDialog = dialog; return FALSE;
        case WM_NOTIFY: return OnNotify(dialog, *reinterpret_cast<const NMHDR*>(lParam));
        case MsgSortCarList: SortCarRows(CarRows(dialog), 0); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDCANCEL: OnClose(dialog); return TRUE;
                case IdcCarSave: OnSave(dialog); return TRUE;
                case IdcCarDelete: OnDelete(dialog); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

void FillCarList(HWND list) {
    if (SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 0 &&
        SendMessageA(reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0) <= 0)
        AddColumns(list);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    int row = 0;
    for (const CarRow& car : ReadCarRows()) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<char*>(car.name.c_str());
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        for (int k = 1; k < CarColumnCount; ++k) {
            char number[16];
            std::snprintf(number, sizeof number, "%u", car.numbers[k - 1]);
            SetCell(list, row, k, number);
        }
        ++row;
    }
    SendMessageA(GetParent(list), MsgSortCarList, 0, 0);
}
