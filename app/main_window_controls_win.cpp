#include "app/main_window_controls_win.h"

#include <initializer_list>

#include "app/main_window_win.h"
#include "app/program_win.h"
#include "app/resource_ids.h"
#include "app/window_utils_win.h"
#include "games/connection_ui.h"
#include "games/game_table.h"

namespace {

struct ControlTip {
    uint32_t controlId;
    const char* text;
};

const ControlTip ControlTips[] = {
    {1001, "The time in miliseconds how long the upshift indicators are ON and OFF.\r\rUse 0 for no flashing."},
    {1002, "The time in miliseconds how long the lights are ON and OFF.\r\rUse 0 for no flashing."},
    {1003, "The time in miliseconds how long the empty fuel indicators are ON and OFF.\r\rUse 0 for no flashing."},
    {1005, "The percentage off minimum fuel to get the \"Low fuel\" flashing warning."},
    {1032, "The percentage for when the RPM leds should start lighting up.\rSettings in the car profiles (see "
           "Advanced menu) will overrule this value. \r\r(Note this setting doesn't work for every game)."},
    {1007, "Rumbles the brake pedal when brake lock is detected."},
    {1008, "Rumbles the wheel when brake lock is detected."},
    {1009, "Rumble when you need to upshift."},
    {1014, "Rumble on the engine RPM if available, else throttle input is used."},
    {1031, "Flashes the [ and ] next to the gear when enabled."},
    {1065, "Can be used to learn a button to toggle between car profiles.\rThese profiles can be setup with the "
           "advanced menu."},
};

constexpr const char* BrakeThresholdTip =
    "The brake threshold for when rumble kicks in, higher is more sensitive, lower is less sensitive. This "
    "setting has nothing to do with the angle of the brake pedal.";

void FillList(uint32_t controlId, std::initializer_list<const char*> rows) {
    for (const char* row : rows)
        SendDlgItemMessageA(MainWindow, static_cast<int>(controlId), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
}

// A drop-down list's height counts its open part: `fieldHeights` times its closed field.
void SetListHeight(uint32_t controlId, int fieldHeights) {
    HWND list = GetDlgItem(MainWindow, static_cast<int>(controlId));
    RECT field{};
    GetWindowRect(list, &field);
    SetWindowPos(list, nullptr, 0, 0, field.right - field.left, fieldHeights * (field.bottom - field.top),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void SetUpMainWindowControls() {
    SendMessageA(MainWindow, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconA(AppInstance, MAKEINTRESOURCEA(IconProgram))));
    FillList(IdcUnits, {"Imperial", "Metric"});
    FillList(IdcTemps, {"Celsius", "Fahrenheit"});
    FillList(IdcPressure, {"Bar", "KPa", "PSI"});
    SetListHeight(IdcUnits, 3);
    for (const GameRecord* game : GameTable)
        SendDlgItemMessageA(MainWindow, IdcProfileList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(game->DisplayName));
    ActiveGame = GameTable.empty() ? nullptr : GameTable[0];
    SetListHeight(IdcProfileList, 21);
    SendDlgItemMessageA(MainWindow, IdcProfileList, CB_SETCURSEL, 0, 0);
    for (const ControlTip& tip : ControlTips) CreateToolTip(tip.controlId, MainWindow, tip.text);
    MakeHyperlink(GetDlgItem(MainWindow, IdcHyperlink));
}

void FinishMainWindowControls() {
    CreateToolTip(IdcBrakeThreshold, MainWindow, BrakeThresholdTip);
    UiSettingsToControls();
    HWND carList = GetDlgItem(MainWindow, IdcCarList);
    EnableWindow(carList, FALSE);
    SendMessageA(carList, CB_RESETCONTENT, 0, 0);
    UiFitMainWindow(0);
}

INT_PTR HandleMainWindowControls(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
