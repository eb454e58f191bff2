#include "app/main_window_controls_win.h"

#include <commctrl.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "app/clock.h"
#include "app/main_timers.h"
#include "app/main_window_win.h"
#include "app/program_win.h"
#include "app/resource_ids.h"
#include "app/spinners.h"
#include "app/sync.h"
#include "app/window_utils_win.h"
#include "games/game_table.h"
#include "hardware/telemetry_engine.h"
#include "settings/car_profiles.h"
#include "settings/global_config.h"
#include "settings/profile.h"
#include "settings/settings_state.h"

uint8_t ConnectionPanelHidden = 1;
uint8_t InitialFitDone = 0;
uint8_t EndlessDiagnostic = 0;
uint8_t SettingsChanged = 0;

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

constexpr int PasswordShownLength = 255;
constexpr int GlobalValueLength = 256;
constexpr const char* ProxyAddressFallback = "127.0.0.1";
constexpr const char* ProxyPortFallback = "8085";

HWND Control(uint32_t controlId) { return GetDlgItem(MainWindow, static_cast<int>(controlId)); }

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


void SetCheck(uint32_t controlId, bool checked) {
    CheckDlgButton(MainWindow, static_cast<int>(controlId), checked ? BST_CHECKED : BST_UNCHECKED);
}

// The text read with "%i.%i.%i.%i" (numbers the text lacks are 0), the first number in the
// highest byte.
void ShowAddress(uint32_t controlId, const std::string& text) {
    int part[4] = {0, 0, 0, 0};
    std::sscanf(text.c_str(), "%i.%i.%i.%i", &part[0], &part[1], &part[2], &part[3]);
    const DWORD packed = (static_cast<DWORD>(part[0]) << 24) + (static_cast<DWORD>(part[1]) << 16) +
                         (static_cast<DWORD>(part[2]) << 8) + static_cast<DWORD>(part[3]);
    SendDlgItemMessageA(MainWindow, static_cast<int>(controlId), IPM_SETADDRESS, 0, static_cast<LPARAM>(packed));
}

// Four decimal numbers of 0 to 255 between three points, and nothing else.
bool IsDottedAddress(const char* text) {
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *text++ != '.') return false;
        if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
        unsigned value = 0;
        for (int digits = 0; std::isdigit(static_cast<unsigned char>(*text)); ++digits) {
            if (digits == 3) return false;
            value = value * 10 + static_cast<unsigned>(*text++ - '0');
        }
        if (value > 255) return false;
    }
    return *text == '\0';
}

void ShowConnection(uint32_t addressId, const std::string& address, uint32_t portId, int32_t port) {
    ShowAddress(addressId, address);
    SetMainControlNumber(portId, port);
}

void ShowProxyTarget() {
    for (uint32_t id : {IdcProxyLabel, IdcProxyGroup, IdcProxyAddress, IdcProxyPort}) ShowWindow(Control(id), SW_SHOW);
    char address[GlobalValueLength] = "";
    GetGlobalSetting("UDPProxyAddr", address, sizeof address);
    ShowAddress(IdcProxyAddress, IsDottedAddress(address) ? address : ProxyAddressFallback);
    char port[GlobalValueLength] = "";
    GetGlobalSetting("UDPProxyPort", port, sizeof port);
    SetDlgItemTextA(MainWindow, IdcProxyPort, GetGlobalSettingInt("UDPProxyPort") > 0 ? port : ProxyPortFallback);
}

bool GlobalSettingIs(const char* key, const char* value) {
    char text[GlobalValueLength] = "";
    GetGlobalSetting(key, text, sizeof text);
    return std::strcmp(text, value) == 0;
}

RECT ScreenRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// The widths and height the window takes, from where its controls lie.
struct WindowFit {
    LONG wide;    // up to the connection panel's right edge
    LONG narrow;  // up to the save button's right edge
    LONG height;  // down to the version text's bottom edge
    LONG lineLeft;  // the version text's right edge, where the separator's room begins
    LONG margin;
};

WindowFit MeasureWindowFit() {
    const RECT window = ScreenRect(MainWindow);
    WindowFit fit{};
    fit.margin = 6 + static_cast<LONG>(ScreenDpi * 0.104166664f);
    fit.wide = ScreenRect(Control(IdcInSimGroup)).right - window.left + fit.margin;
    fit.narrow = ScreenRect(Control(IdcSave)).right - window.left + fit.margin;
    const RECT version = ScreenRect(Control(IdcVersion));
    fit.height = version.bottom - window.top + fit.margin;
    fit.lineLeft = version.right - window.left;
    return fit;
}

void SetWindowWidth(const WindowFit& fit, LONG width) {
    const UINT keep = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(MainWindow, nullptr, 0, 0, width, fit.height, keep);
    SetWindowPos(Control(IdcVersionLine), nullptr, 0, 0, width - fit.lineLeft - fit.margin, 1, keep);
}

bool WantsConnectionPanel(size_t gameIndex) {
    if (UdpProxyEnabled) return true;
    const GameRecord* game = gameIndex < GameTable.size() ? GameTable[gameIndex] : nullptr;
    return game && (game->Kind == GameKindOutGauge || game->Kind == GameKindOutSim);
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
    ResetSpinnerReports();
    for (const ControlTip& tip : ControlTips) CreateToolTip(tip.controlId, MainWindow, tip.text);
    MakeHyperlink(GetDlgItem(MainWindow, IdcHyperlink));
}

void FinishMainWindowControls() {
    CreateToolTip(IdcBrakeThreshold, MainWindow, BrakeThresholdTip);
    SettingsToControls();
    HWND carList = GetDlgItem(MainWindow, IdcCarList);
    EnableWindow(carList, FALSE);
    SendMessageA(carList, CB_RESETCONTENT, 0, 0);
    FitMainWindow(0);
}

void SettingsToControls() {
    ImperialUnits = GlobalSettingIs("units", "imperial") ? 1 : 0;
    SelectMainListRow(IdcUnits, ImperialUnits ? 0 : 1);
    FahrenheitTemps = GlobalSettingIs("temps", "fahrenheit") ? 1 : 0;
    SelectMainListRow(IdcTemps, FahrenheitTemps ? 1 : 0);
    ResetPhaseBytes();
    SetMainControlNumber(IdcShiftPeriod, ShiftLightsFrequency);
    SetMainControlNumber(IdcPitPeriod, PitLightsFrequency);
    SetMainControlNumber(IdcFuelPeriod, FuelEmptyFrequency);
    SetMainControlNumber(IdcFuelPercent, FuelEmptyPercentage);
    SetMainControlNumber(IdcRpmPercent, RpmPercent);
    SetCheck(IdcRumbleBrakePedals, RumbleBrakePedals);
    SetCheck(IdcRumbleBrakeWheel, RumbleBrakeWheel);
    SetCheck(IdcRumbleShift, RumbleShift);
    SetCheck(IdcRumbleEngine, RumbleEngine);
    SetCheck(IdcFlashBrackets, FlashBrackets);
    ShowConnection(IdcInSimAddress, InSimAddress, IdcInSimPort, InSimPort);
    SetDlgItemTextA(MainWindow, IdcInSimPassword, InSimPassword.substr(0, PasswordShownLength).c_str());
    SetCheck(IdcInSimEnabled, InSimEnabled);
    ShowConnection(IdcOutGaugeAddress, OutGaugeAddress, IdcOutGaugePort, OutGaugePort);
    ShowConnection(IdcOutSimAddress, OutSimAddress, IdcOutSimPort, OutSimPort);
    if (UdpProxyEnabled) ShowProxyTarget();
    SendDlgItemMessageA(MainWindow, IdcBrakeThreshold, TBM_SETPOS, TRUE, static_cast<LPARAM>(BrakeThreshold));
    FillCarCombo();
    SendMessageA(MainWindow, MsgSetItemText, IdcCar, reinterpret_cast<LPARAM>("none"));
}

void FillCarCombo() {
    const int selected = MainListSelection(IdcProfileList);
    HWND list = Control(IdcCarList);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    const bool carFromGame = selected >= 0 && static_cast<size_t>(selected) < GameTable.size() &&
                             GameTable[static_cast<size_t>(selected)]->CarFromGame;
    EnableWindow(list, carFromGame ? FALSE : TRUE);
    EnableWindow(Control(IdcLearnCarSwitch), carFromGame ? FALSE : TRUE);
    if (carFromGame) return;
    int rows = 0;
    // One row per car element, whatever its name; a car without "type" gives an empty row, so
    // that the rows are as many as the car switch counts.
    for (XmlElement* car = XmlFirstChild(ProfileCarsElement); car; car = XmlNextSibling(car), ++rows) {
        const char* type = XmlAttributeText(car, "type");
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type ? type : ""));
    }
    SetListHeight(IdcCarList, rows + 1);
    SelectMainListRow(IdcCarList, 0);
    if (!AcquireMutex(wConfMutex, MutexWaitMs)) return;
    std::snprintf(CurrentCarName, sizeof CurrentCarName, "%s", MainListRowText(IdcCarList, 0).c_str());
    ReleaseMutexHandle(wConfMutex);
}

void FitMainWindow(size_t gameIndex) {
    const WindowFit fit = MeasureWindowFit();
    if (gameIndex == 0 && !InitialFitDone && !UdpProxyEnabled) {
        InitialFitDone = 1;
        SetWindowWidth(fit, fit.narrow);
        return;
    }
    const bool wanted = WantsConnectionPanel(gameIndex);
    if (wanted && ConnectionPanelHidden) {
        ConnectionPanelHidden = 0;
        for (LONG width = fit.narrow; width < fit.wide; width += 2) {
            SetWindowWidth(fit, width);
            ClockSleep(1);
        }
    } else if (!wanted && !ConnectionPanelHidden) {
        ConnectionPanelHidden = 1;
        for (LONG width = fit.wide; width > fit.narrow; width -= 2) {
            SetWindowWidth(fit, width);
            ClockSleep(1);
        }
    }
}

void ResetMainWindowControlsForTests() {
    ConnectionPanelHidden = 1;
    InitialFitDone = 0;
    EndlessDiagnostic = 0;
    SettingsChanged = 0;
    ResetSpinnerReports();
}

std::string MainControlText(uint32_t controlId, int limit) {
    std::vector<char> text(static_cast<size_t>(limit), '\0');
    GetDlgItemTextA(MainWindow, static_cast<int>(controlId), text.data(), limit);
    return text.data();
}

void SetMainControlNumber(uint32_t controlId, int64_t value) {
    SetDlgItemTextA(MainWindow, static_cast<int>(controlId), std::to_string(value).c_str());
}

bool MainControlChecked(uint32_t controlId) {
    return IsDlgButtonChecked(MainWindow, static_cast<int>(controlId)) == BST_CHECKED;
}

std::string MainAddressText(uint32_t controlId) {
    DWORD address = 0;
    SendDlgItemMessageA(MainWindow, static_cast<int>(controlId), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    char text[16];
    std::snprintf(text, sizeof text, "%i.%i.%i.%i", static_cast<int>(FIRST_IPADDRESS(address)),
                  static_cast<int>(SECOND_IPADDRESS(address)), static_cast<int>(THIRD_IPADDRESS(address)),
                  static_cast<int>(FOURTH_IPADDRESS(address)));
    return text;
}

std::string MainListRowText(uint32_t listId, int row) {
    const LRESULT length =
        SendDlgItemMessageA(MainWindow, static_cast<int>(listId), CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length == CB_ERR) return "";
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    if (SendDlgItemMessageA(MainWindow, static_cast<int>(listId), CB_GETLBTEXT, static_cast<WPARAM>(row),
                            reinterpret_cast<LPARAM>(text.data())) == CB_ERR)
        return "";
    return text.data();
}

int MainListSelection(uint32_t listId) {
    const LRESULT row = SendDlgItemMessageA(MainWindow, static_cast<int>(listId), CB_GETCURSEL, 0, 0);
    return row == CB_ERR ? -1 : static_cast<int>(row);
}

bool SelectMainListRow(uint32_t listId, int row) {
    return SendDlgItemMessageA(MainWindow, static_cast<int>(listId), CB_SETCURSEL, static_cast<WPARAM>(row), 0) !=
           CB_ERR;
}
