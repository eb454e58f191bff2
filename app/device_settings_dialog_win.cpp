#include "app/device_settings_dialog_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "app/control_learning.h"
#include "app/control_learning_win.h"
#include "app/device_functions.h"
#include "app/device_settings_dialog.h"
#include "app/dialog_ids.h"
#include "app/dialog_prompts_win.h"
#include "app/log.h"
#include "app/main_window_win.h"
#include "app/program_win.h"
#include "app/resource_ids.h"
#include "app/window_utils_win.h"
#include "hardware/learned_controls.h"
#include "settings/global_config.h"
#include "settings/function_tables.h"

namespace {

constexpr const char* RevLightStyles[RevLightStyleCount] = {
    "1) Left-to-Right",
    "2) Converging",
    "3) Left-to-Right (blocks)",
    "4) Left-to-Right (nightmode)",
    "5) Converging (nightmode)",
    "6) Left-to-Right (blocks) (nightmode)",
    "7) Disabled",
    "8) F1 style (KERS if available)",
};

const ToolTipText DialogTips[] = {
    {IdcLeftBack,
     "Can be used to learn a single Button to cycle back One profile on the Left segments. (Buttons or "
     "Rotary Encoders)"},
    {IdcLeftForward,
     "Can be used to learn a single Button to cycle forward One profile on the Left segments. "
     "(Buttons or Rotary Encoders)"},
    {1126, "Can be used to learn Buttons from GameControllers to peek info on the Left segments."},
    {1125,
     "Can be used to learn Inputs from GameControllers to switch to specific profiles on the Left segments. "
     "(Rotary Switches)"},
    {IdcSetLeftPages, "Sets the amount of profiles for the Left segments. Minimum 1 - Maximum 20"},
    {IdcRightBack,
     "Can be used to learn a single Button to cycle back One profile on the Right segments. (Buttons "
     "or Rotary Encoders)"},
    {IdcRightForward,
     "Can be used to learn a single Button to cycle forward One profile on the Right segments. "
     "(Buttons or Rotary Encoders)"},
    {1127, "Can be used to learn Buttons from GameControllers to peek info on the Right segments."},
    {1128,
     "Can be used to learn Inputs from GameControllers to switch to specific profiles on the Right segments. "
     "(Rotary Switches or Buttons)"},
    {IdcSetRightPages, "Sets the amount of profiles for the Right segments. Minimum 1 - Maximum 20"},
    {IdcLcdBack,
     "Can be used to learn a single Button to cycle back One profile on the LCD segments. (Buttons or "
     "Rotary Encoders)"},
    {IdcLcdForward,
     "Can be used to learn a single Button to cycle forward One profile on the LCD segments. (Buttons "
     "or Rotary Encoders)"},
    {1130, "Can be used to learn Buttons from GameControllers to peek info on the LCD segments."},
    {1129,
     "Can be used to learn Inputs from GameControllers to switch to specific profiles on the LCD segments. "
     "(Rotary Switches or Buttons)"},
    {IdcSetLcdPages, "Sets the amount of profiles for the LCD segments. Minimum 1 - Maximum 20"},
    {IdcLearnBrightness, "Allows to learn a single (Axel only) Control to adjust the global brightness."},
    {IdcForgetBrightness, "Removes the set brightness Control input."},
    {IdcRestoreDeviceDefaults, "Resets the device to complete defaults, all profiles."},
};

// The page-count edit and "Set" button of the groups that have one.
struct PageCountControls {
    uint32_t setButton;
    uint32_t edit;
    uint32_t group;
};
constexpr PageCountControls PageCounts[] = {
    {IdcSetLeftPages, IdcLeftPageCount, GroupSwitchLeft},
    {IdcSetRightPages, IdcRightPageCount, GroupSwitchRight},
    {IdcSetLcdPages, IdcLcdPageCount, GroupSwitchLcd},
};

constexpr int EditTextLength = 260;
constexpr float MarginPerDpi = 0.104166664f;  // 10 pixels at 96 DPI
constexpr POINT SimDashPicturePosition{171, 43};

HWND Control(HWND dialog, uint32_t id) { return GetDlgItem(dialog, static_cast<int>(id)); }

LRESULT SendTo(HWND dialog, uint32_t id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageA(dialog, static_cast<int>(id), message, wParam, lParam);
}

void ShowControls(HWND dialog, std::initializer_list<uint32_t> ids, int command) {
    for (uint32_t id : ids) ShowWindow(Control(dialog, id), command);
}

RECT WindowRectOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// A simulated notification from one of the dialog's own controls.
void SendCommand(HWND dialog, uint32_t id, uint32_t notification = 0) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, notification), reinterpret_cast<LPARAM>(Control(dialog, id)));
}

// The fitting of S and R: the dialog cut after `groupId`, Close and "Restore all defaults"
// under it. The positions are window-relative values, used as client coordinates.
void FitDialogTo(HWND dialog, uint32_t groupId) {
    const int m = static_cast<int>(ScreenDpi * MarginPerDpi);
    const RECT frame = WindowRectOf(dialog);
    const RECT group = WindowRectOf(Control(dialog, groupId));
    const RECT settings = WindowRectOf(Control(dialog, IdcCurrentSettings));
    HWND close = Control(dialog, IdcCloseDeviceSettings);
    HWND restore = Control(dialog, IdcRestoreDeviceDefaults);
    const RECT closeRect = WindowRectOf(close);
    const RECT restoreRect = WindowRectOf(restore);
    const int closeWidth = closeRect.right - closeRect.left;
    const int restoreWidth = restoreRect.right - restoreRect.left;
    SetWindowPos(dialog, nullptr, 0, 0, group.right - frame.left + m, settings.bottom - frame.top + 4 * m,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int y = settings.bottom - 2 * m - frame.top;
    SetWindowPos(close, nullptr, group.right - frame.left - closeWidth, y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(restore, nullptr, group.right - frame.left - m - closeWidth - restoreWidth, y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void OnlyWheelDisplayControls(HWND dialog) {
    ShowControls(
        dialog,
        {IdcSegmentList, IdcSegmentFunctions, IdcLeftProfiles, 1125, 1126, 1120, IdcSwitchLeftLabel, IdcPeekLeftLabel,
         IdcPeekRightLabel, IdcSwitchRightLabel, IdcLeftPageCount, IdcSetLeftPages, IdcControlLabel, IdcSelectedLabel},
        SW_HIDE);
}

void UseSimDashLayout(HWND dialog) {
    SetWindowPos(Control(dialog, IdcPicture), nullptr, SimDashPicturePosition.x, SimDashPicturePosition.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(Control(dialog, IdcExternalLedsLabel), SW_HIDE);
    ShowControls(dialog, {IdcLcdLedsLabel, IdcLcdBackgroundGroup, IdcBackgroundColour}, SW_SHOW);
}

// The per-kind layout, in the steps' order.
void ApplyDeviceLayout(HWND dialog, const DeviceLayout& layout) {
    const uint8_t steps = layout.steps;
    if (steps & LayoutFitSegmentColumn) FitDialogToSegmentColumn(dialog);
    if (steps & LayoutFitRightColumn) FitDialogToRightColumn(dialog);
    if (steps & LayoutHideSegments) HideSegmentControls(dialog);
    if (steps & LayoutSingleProfile) UseSingleProfileLayout(dialog);
    if (steps & LayoutWheelDisplay) OnlyWheelDisplayControls(dialog);
    if (steps & LayoutSimDash) UseSimDashLayout(dialog);
    if (steps & LayoutFixedRevStyle) EnableWindow(Control(dialog, IdcRevLightStyle), FALSE);
}

void FillFunctionAndStyleLists(HWND dialog) {
    SendTo(dialog, IdcLedList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(NoFunctionItem));
    for (int r = 0; r < LedFunctionRows; ++r) {
        for (const LedFunction* row : {&IndicatorLedFunctions[r], &RevLedFunctions[r]})
            if (LedFunctionListed(*row))
                SendTo(dialog, IdcLedList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row->name));
    }
    for (const char* style : RevLightStyles)
        SendTo(dialog, IdcRevLightStyle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(style));
}

void SetUpTrackbars(HWND dialog, const DialogDevice& device) {
    const bool steps = device.layout->brightnessSteps;
    SendTo(dialog, IdcBrightness, TBM_SETRANGEMIN, FALSE, steps ? 0 : 1);
    SendTo(dialog, IdcBrightness, TBM_SETRANGEMAX, FALSE, steps ? 2 : 255);
    if (!steps) {
        SendTo(dialog, IdcUnusedTrackbar, TBM_SETRANGEMIN, FALSE, 0);
        SendTo(dialog, IdcUnusedTrackbar, TBM_SETRANGEMAX, FALSE, 255);
    }
}

INT_PTR OnInitDialog(HWND dialog) {
    ActiveDialog = dialog;
    SendMessageA(dialog, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconA(AppInstance, MAKEINTRESOURCEA(IconProgram))));
    const DialogDevice device = CurrentDialogDevice();
    if (!device.record) return FALSE;
    DeviceSettings& record = *device.record;
    CreateDigitButtons(dialog);
    FillFunctionAndStyleLists(dialog);
    SetUpTrackbars(dialog, device);
    SendTo(dialog, IdcOutputEnabled, BM_SETCHECK, record.outputOff == 0 ? BST_CHECKED : BST_UNCHECKED);
    SendTo(dialog, IdcClockEnabled, BM_SETCHECK, record.clockOff == 0 ? BST_CHECKED : BST_UNCHECKED);
    SendTo(dialog, IdcBrightness, TBM_SETPOS, TRUE, record.brightness);
    FillProfileCombos(dialog);
    CreateLedButtons(dialog);
    SendCommand(dialog, LedButtonFirst);
    ApplyDeviceLayout(dialog, *device.layout);
    char caption[DeviceTextLength + 64];
    std::snprintf(caption, sizeof caption, "%s - %.*s", DeviceDialogFactsOf(record.productId).title,
                  DeviceTextLength - 1, record.serial);
    SetWindowTextA(dialog, caption);
    CreateToolTips(dialog, DialogTips);
    SetTimer(dialog, DeviceDialogTimer, DeviceDialogTimerMs, nullptr);
    return FALSE;
}

void OnShowWindow(HWND dialog) {
    DeviceSettings* record = ConfiguredDevice();
    if (!record) return;
    UpdateDigitMarkers(dialog);
    ShowDigitFunctions(dialog, DigitButtonFirst);
    SendTo(dialog, IdcRevLightStyle, CB_SETCURSEL, record->revledtype);
    SendCommand(dialog, IdcPageListFirst, LBN_SELCHANGE);
}

void OnPageSelected(HWND dialog, uint32_t group) {
    DeviceSettings* record = ConfiguredDevice();
    if (!record) return;
    const uint32_t list = IdcPageListFirst + group;
    const LRESULT selection = SendTo(dialog, list, LB_GETCURSEL);
    char item[32] = "";
    if (selection != LB_ERR && SendTo(dialog, list, LB_GETTEXTLEN, selection) < LRESULT{sizeof item})
        SendTo(dialog, list, LB_GETTEXT, selection, reinterpret_cast<LPARAM>(item));
    SendDeviceCodeCommand(*record, DevCmdBlankDevice);
    SelectPage(*record, group, PageOfItem(item));
    SetDlgItemTextA(dialog, IdcSelectedPage, SelectedPageText(SelectedGroup, SelectedPage).c_str());
    SetDlgItemTextA(dialog, IdcPageControl, LearnedControlText(record->slots[SelectedGroup][SelectedPage]).c_str());
    MarkUsedDisplayDigits(*record, SelectedGroup, SelectedPage);
    UpdateDigitMarkers(dialog);
    for (uint32_t g = 0; g < MappingGroupCount; ++g)
        if (g != group) SendTo(dialog, IdcPageListFirst + g, LB_SETCURSEL, static_cast<WPARAM>(-1));
    ShowDigitFunctions(dialog, DigitButtonFirst + FirstDigitOfGroupDisplay(*CurrentDialogDevice().layout, group));
}

void OnSetPageCount(HWND dialog, const PageCountControls& controls) {
    DeviceSettings* record = ConfiguredDevice();
    if (!record) return;
    char text[EditTextLength] = "";
    GetDlgItemTextA(dialog, static_cast<int>(controls.edit), text, sizeof text);
    SetPageCount(*record, controls.group, text);
    FillProfileCombos(dialog);
}

void OnSwitchClicked(HWND dialog, uint32_t id) {
    DeviceSettings* record = ConfiguredDevice();
    if (!record) return;
    const bool ticked = SendTo(dialog, id, BM_GETCHECK) == BST_CHECKED;
    if (id == IdcOutputEnabled)
        SetOutputSwitch(*record, ticked);
    else
        SetClockSwitch(*record, ticked);
}

void OnRestoreDefaults(HWND dialog) {
    DeviceSettings* record = ConfiguredDevice();
    if (!record) return;
    SendTo(dialog, IdcBrightness, TBM_SETPOS, TRUE, DefaultBrightness);
    RestoreAllDefaults(*record);
    FillProfileCombos(dialog);
    ShowDigitFunctions(dialog, DigitButtonFirst + FirstDigitOfGroupSide(*CurrentDialogDevice().layout, SelectedGroup));
    SendCommand(dialog, LedButtonFirst + SelectedLed);
}

void OnClearControls(HWND dialog) {
    DeviceSettings* record = ConfiguredDevice();
    if (!record) return;
    if (ShowMessageBox(dialog, "This will clear all assigned profile switch and peek buttons.\r\n\r\nAre you sure?",
                       "Clear assigned controls", MB_YESNO | MB_ICONQUESTION) == IDYES)
        ClearLearnedPageControls(*record);
}

bool IsLearnButton(uint32_t id) {
    return (id >= IdcLearnFirst && id <= IdcLearnLast) || id == IdcLeftBack || id == IdcLeftForward ||
           id == IdcRightBack || id == IdcRightForward || id == IdcLcdBack || id == IdcLcdForward ||
           id == IdcLearnBrightness;
}

// WM_COMMAND; TRUE for the controls whose handling answers 1.
INT_PTR OnCommand(HWND dialog, uint32_t id, uint32_t notification) {
    if (id == IdcCloseDeviceSettings) {
        SaveGlobalConfig();
        CloseDeviceSettings(dialog);
        return TRUE;
    }
    if (id >= IdcPageListFirst && id < IdcPageListFirst + MappingGroupCount) {
        if (notification == LBN_SELCHANGE) OnPageSelected(dialog, id - IdcPageListFirst);
        return FALSE;
    }
    for (const PageCountControls& controls : PageCounts) {
        if (id != controls.setButton) continue;
        OnSetPageCount(dialog, controls);
        return TRUE;
    }
    if (IsLearnButton(id)) {
        if (id >= IdcLearnFirst && id <= IdcLearnLast) SelectedGroup = LearnListIndex = id - IdcLearnFirst;
        OpenControlLearningDialog(dialog, id);
        return TRUE;
    }
    DeviceSettings* record = ConfiguredDevice();
    switch (id) {
        case IdcOutputEnabled:
        case IdcClockEnabled: OnSwitchClicked(dialog, id); return FALSE;
        case IdcRevLightStyle:
            if (notification == CBN_SELCHANGE && record) SetRevLightStyle(*record, SendTo(dialog, id, CB_GETCURSEL));
            return FALSE;
        case IdcRestoreDeviceDefaults: OnRestoreDefaults(dialog); return TRUE;
        case IdcClearControls: OnClearControls(dialog); return FALSE;
        case IdcForgetBrightness:
            if (record) ForgetBrightnessControl(*record);
            return TRUE;
        default: HandleDeviceFunctionCommand(dialog, id, notification); return FALSE;
    }
}

void PaintPicture(HWND dialog) {
    const DialogDevice device = CurrentDialogDevice();
    HWND picture = Control(dialog, IdcPicture);
    if (!device.picture.pictureId || SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0)) return;
    LoadPngIntoControl(dialog, device.picture.pictureId, IdcPicture, false);
}

}  // namespace

void OpenDeviceSettingsDialog(uint32_t deviceIndex) {
    ConfiguredDeviceIndex = deviceIndex;
    if (!ConfiguredDevice()) {
        LogLine(2, "GUI: no device with index %u to configure", deviceIndex);
        return;
    }
    DeviceDialogWindow =
        CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(DlgDeviceSettings), MainWindow, DeviceSettingsDlgProc, 0);
    if (!DeviceDialogWindow) return;
    ShowWindow(DeviceDialogWindow, SW_SHOW);
    EnableWindow(MainWindow, FALSE);
}

INT_PTR CALLBACK DeviceSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: return OnInitDialog(dialog);
        case WM_SHOWWINDOW: OnShowWindow(dialog); return FALSE;
        case WM_ACTIVATE: ActiveDialog = dialog; return FALSE;
        case WM_PAINT: PaintPicture(dialog); return FALSE;
        case WM_CLOSE: CloseDeviceSettings(dialog); return FALSE;
        case WM_COMMAND: return OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        case WM_TIMER:
            if (wParam == DeviceDialogTimer) HandleDevicePreviewTimer();
            return FALSE;
        case WM_HSCROLL: HandleBrightnessScroll(dialog, reinterpret_cast<HWND>(lParam)); return FALSE;
        case WM_RBUTTONUP: LogLine(5, "x%i - y%i", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return FALSE;
        default: return FALSE;
    }
}

void CloseDeviceSettings(HWND dialog) {
    // The main window is enabled first, so that the dialog's end activates it rather than
    // another program's window, which would keep the foreground.
    EnableWindow(MainWindow, TRUE);
    DestroyWindow(dialog);
    ShowWindow(MainWindow, SW_SHOW);
    SetForegroundWindow(MainWindow);
    KillTimer(dialog, DeviceDialogTimer);
    if (DeviceSettings* record = ConfiguredDevice()) SendClosingPreview(*record);
}

void FillProfileCombos(HWND dialog) {
    DeviceSettings* record = ConfiguredDevice();
    if (!record) return;
    for (const PageCountControls& controls : PageCounts) {
        char count[16];
        std::snprintf(count, sizeof count, "%i", static_cast<int>(record->slotCount[controls.group]));
        SetDlgItemTextA(dialog, static_cast<int>(controls.edit), count);
    }
    for (uint32_t g = 0; g < MappingGroupCount; ++g) {
        const uint32_t list = IdcPageListFirst + g;
        SendTo(dialog, list, LB_RESETCONTENT);
        const uint32_t pages = std::min<uint32_t>(record->slotCount[g], SlotsPerGroup);
        for (uint32_t page = 1; page <= pages; ++page) {
            char item[32];
            std::snprintf(item, sizeof item, "Profile %02i", static_cast<int>(page));
            SendTo(dialog, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
        SendTo(dialog, list, LB_SETCURSEL, static_cast<WPARAM>(-1));
    }
    SendTo(dialog, IdcPageListFirst, LB_SETCURSEL, 0);
}

void FitDialogToSegmentColumn(HWND dialog) {
    FitDialogTo(dialog, IdcSegmentFunctions);
    ShowControls(dialog,
                 {1121, 1122, 1127, 1128, IdcPeekRightLabel, IdcSwitchRightLabel, IdcRightBack, IdcRightForward,
                  IdcRightPageCount, IdcSetRightPages, IdcSwitchLeftLabel, IdcPeekLeftLabel},
                 SW_HIDE);
}

void FitDialogToRightColumn(HWND dialog) { FitDialogTo(dialog, IdcRightProfiles); }

void HideSegmentControls(HWND dialog) {
    ShowControls(
        dialog,
        {IdcSegmentList, IdcSegmentFunctions, IdcSelectedPage, IdcPageControl, IdcSelectedLabel, IdcControlLabel,
         IdcLeftBack, 1119, 1120, 1125, 1126, IdcLeftProfiles, IdcSwitchLeftLabel, IdcPeekLeftLabel, IdcLeftPageCount,
         IdcLeftForward, IdcSetLeftPages, IdcPeekRightLabel, IdcSwitchRightLabel},
        SW_HIDE);
}

void UseSingleProfileLayout(HWND dialog) {
    SetDlgItemTextA(dialog, IdcLeftProfiles, "Profiles");
    ShowControls(dialog,
                 {IdcBrightnessGroup, IdcBrightness, IdcLearnBrightness, IdcForgetBrightness, IdcExternalLedsLabel},
                 SW_HIDE);
}
