// The handlers of the main window's controls and of the wheel and button-box events.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/connection_switch.h"
#include "app/control_events.h"
#include "app/log.h"
#include "app/main_timers.h"
#include "app/main_window_controls_win.h"
#include "app/main_window_win.h"
#include "app/program_win.h"
#include "app/resource_ids.h"
#include "app/shell_calls.h"
#include "app/spinners.h"
#include "app/sync.h"
#include "app/version.h"
#include "games/game_table.h"
#include "games/udp_proxy.h"
#include "hardware/learned_controls.h"
#include "hardware/ui_command.h"
#include "settings/car_profiles.h"
#include "settings/global_config.h"
#include "settings/profile.h"
#include "settings/settings_state.h"

namespace {

constexpr int ProfileNameLength = 256;

// ---- switches, lists and the brake threshold

struct ProfileSwitch {
    uint32_t controlId;
    uint8_t* setting;
    XmlElement** element;
    const char* attribute;
};

const ProfileSwitch ProfileSwitches[] = {
    {IdcRumbleBrakePedals, &RumbleBrakePedals, &ProfileBrakePedalsElement, "on"},
    {IdcRumbleBrakeWheel, &RumbleBrakeWheel, &ProfileBrakeWheelElement, "on"},
    {IdcRumbleShift, &RumbleShift, &ProfileShiftElement, "on"},
    {IdcRumbleEngine, &RumbleEngine, &ProfileEngineElement, "on"},
    {IdcFlashBrackets, &FlashBrackets, &ProfileShiftLightsElement, "flashbrackets"},
};

bool ToggleProfileSwitch(uint32_t controlId) {
    for (const ProfileSwitch& entry : ProfileSwitches) {
        if (entry.controlId != controlId) continue;
        *entry.setting = *entry.setting ? 0 : 1;
        XmlSetAttribute(ProfileElementForWrite(*entry.element), entry.attribute, *entry.setting ? "yes" : "no");
        SettingsChanged = 1;
        return true;
    }
    return false;
}

// A number typed into a digits-only edit; one beyond the 32-bit range stops at its end.
int32_t TextInteger(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

const GameRecord* GameOfRow(int row) {
    return row >= 0 && static_cast<size_t>(row) < GameTable.size() ? GameTable[static_cast<size_t>(row)] : nullptr;
}

void ChooseUnits(int row) {
    ImperialUnits = row == 0 ? 1 : 0;
    SetGlobalSetting("units", ImperialUnits ? "imperial" : "metric");
    SettingsChanged = 1;
}

void ChooseTemperatures(int row) {
    FahrenheitTemps = row == 1 ? 1 : 0;
    SetGlobalSetting("temps", FahrenheitTemps ? "fahrenheit" : "celsius");
    SettingsChanged = 1;
}

// The list is disabled while a game is connected, so this happens only in the idle state.
void ChooseProfile(int row) {
    const GameRecord* game = GameOfRow(row);
    if (!game || !AcquireMutex(wConfMutex, MutexWaitMs)) return;
    char fileName[ProfileNameLength];
    std::snprintf(fileName, sizeof fileName, "%s.xml", game->ProfileKey);
    LoadProfileSettings(fileName);
    LoadedProfileIndex = static_cast<uint32_t>(row);
    FitMainWindow(static_cast<size_t>(row));
    PrepareCarDocumentForGame(static_cast<uint32_t>(row));
    SettingsToControls();
    ReleaseMutexHandle(wConfMutex);
}

void SetCurrentCarName(const std::string& name) {
    if (!AcquireMutex(wConfMutex, MutexWaitMs)) return;
    std::snprintf(CurrentCarName, sizeof CurrentCarName, "%s", name.c_str());
    ReleaseMutexHandle(wConfMutex);
}

void ChooseCar() { SetCurrentCarName(MainListRowText(IdcCarList, MainListSelection(IdcCarList))); }

void SetBrakeThreshold() {
    if (!AcquireMutex(wConfMutex, MutexWaitMs)) return;
    const auto position =
        static_cast<uint32_t>(SendDlgItemMessageA(MainWindow, IdcBrakeThreshold, TBM_GETPOS, 0, 0));
    XmlSetAttribute(ProfileElementForWrite(ProfileBrakePedalsElement), "threshold", position);
    BrakeThreshold = position;
    ReleaseMutexHandle(wConfMutex);
}

// Loads the factory profile into the settings; nothing is saved, and the profile that was
// loaded last stays the one a save writes.
void RestoreFactoryProfile() {
    if (!AcquireMutex(wConfMutex, MutexWaitMs)) return;
    char folder[ProgramPathLength];
    GetProgramFolder(folder);
    char path[ProgramPathLength];
    std::snprintf(path, sizeof path, "%s\\settings.default", folder);
    LoadProfileSettings(path);
    SettingsToControls();
    ReleaseMutexHandle(wConfMutex);
}

// ---- save

void SaveConnection(XmlElement*& handle, uint32_t addressId, std::string& address, uint32_t portId, int32_t& port) {
    XmlElement* element = ProfileElementForWrite(handle);
    address = MainAddressText(addressId);
    XmlSetAttribute(element, "ip", address.c_str());
    const std::string portText = MainControlText(portId);
    XmlSetAttribute(element, "port", portText.c_str());
    port = TextInteger(portText);
}

void SaveInSim() {
    SaveConnection(ProfileInSimElement, IdcInSimAddress, InSimAddress, IdcInSimPort, InSimPort);
    InSimPassword = MainControlText(IdcInSimPassword);
    WriteInSimPassword(InSimPassword);
    InSimEnabled = MainControlChecked(IdcInSimEnabled) ? 1 : 0;
    XmlSetAttribute(ProfileElementForWrite(ProfileInSimElement), "enabled", InSimEnabled ? "true" : "false");
}

// The new target goes into the global settings, then the socket is replaced under wConfMutex,
// so that the telemetry engine never sends on a socket that is being replaced.
void ReplaceProxyTarget() {
    const std::string port = MainControlText(IdcProxyPort);
    const std::string address = MainAddressText(IdcProxyAddress);
    SetGlobalSetting("UDPProxyPort", port.c_str());
    SetGlobalSetting("UDPProxyAddr", address.c_str());
    if (!AcquireMutex(wConfMutex, MutexWaitMs)) return;
    // Only an open socket is closed: closing ends its use of the socket library, and ending a
    // use that no open began would take the library away from the receivers' sockets.
    CloseProxySocket();
    std::snprintf(UdpProxyAddress, sizeof UdpProxyAddress, "%s", address.c_str());
    UdpProxyPort = static_cast<uint16_t>(std::strtoll(port.c_str(), nullptr, 10));
    OpenProxySocket();
    ReleaseMutexHandle(wConfMutex);
}

// The profile of the selected row and global.xml; the only writes of profile files besides the
// start-up's copy of the factory profile.
void SaveSettings() {
    SaveInSim();
    SaveConnection(ProfileOutGaugeElement, IdcOutGaugeAddress, OutGaugeAddress, IdcOutGaugePort, OutGaugePort);
    SaveConnection(ProfileOutSimElement, IdcOutSimAddress, OutSimAddress, IdcOutSimPort, OutSimPort);
    if (UdpProxyEnabled) ReplaceProxyTarget();
    if (const GameRecord* game = GameOfRow(MainListSelection(IdcProfileList))) {
        char fileName[ProfileNameLength];
        std::snprintf(fileName, sizeof fileName, "%s.xml", game->ProfileKey);
        char error[XmlErrorLength] = "";
        if (!XmlSaveFile(ActiveProfile, fileName, error, sizeof error))
            LogLine(0, "Unable to write profile %s: %s", fileName, error);
    }
    SaveGlobalConfig();
}

// ---- commands

BOOL HandleClick(uint32_t controlId) {
    if (ToggleProfileSwitch(controlId)) return TRUE;
    switch (controlId) {
    case IdcSave: SaveSettings(); return TRUE;
    case IdcRestoreDefaults: RestoreFactoryProfile(); return TRUE;
    case IdcLearnCarSwitch:
        if (Shell().OpenControlLearning) Shell().OpenControlLearning(IdcLearnCarSwitch);
        return TRUE;
    default: return FALSE;
    }
}

void HandleSelectionChange(uint32_t listId) {
    const int row = MainListSelection(listId);
    switch (listId) {
    case IdcUnits: ChooseUnits(row); break;
    case IdcTemps: ChooseTemperatures(row); break;
    case IdcProfileList: ChooseProfile(row); break;
    case IdcCarList: ChooseCar(); break;
    default: break;
    }
}

INT_PTR HandleCommand(uint32_t controlId, uint32_t code) {
    if (controlId == IdcHyperlink) {
        if (Shell().OpenWithShell) Shell().OpenWithShell(MakerWebSite);
        return TRUE;
    }
    if (code == BN_CLICKED) return HandleClick(controlId);
    if (code == CBN_SELCHANGE) HandleSelectionChange(controlId);
    return FALSE;
}

// ---- spinners

struct SpinnerControl {
    uint32_t spinnerId;
    uint32_t editId;
    SpinnerSlot slot;
    SpinnerRange range;
    uint32_t* setting;
    XmlElement** element;
    const char* attribute;
    uint32_t flashTimer;  // 0 for the percentages
    std::atomic<uint8_t>* phase;
    uint8_t steadyPhase;
};

const SpinnerControl SpinnerControls[] = {
    {IdcShiftSpinner, IdcShiftPeriod, SpinnerShiftPeriod, FlashPeriodRange, &ShiftLightsFrequency,
     &ProfileShiftLightsElement, "frequency", TimerShiftLightBlink, &ShiftLightBlink, 1},
    {IdcPitSpinner, IdcPitPeriod, SpinnerPitPeriod, FlashPeriodRange, &PitLightsFrequency, &ProfilePitLightsElement,
     "frequency", TimerPitLightBlink, &PitLightBlink, 0},
    {IdcFuelSpinner, IdcFuelPeriod, SpinnerFuelPeriod, FlashPeriodRange, &FuelEmptyFrequency,
     &ProfileFuelEmptyElement, "frequency", TimerFuelLightBlink, &FuelLightBlink, 1},
    {IdcFuelPercentSpinner, IdcFuelPercent, SpinnerFuelPercent, FuelPercentRange, &FuelEmptyPercentage,
     &ProfileFuelEmptyElement, "percentage", 0, nullptr, 0},
    {IdcRpmPercentSpinner, IdcRpmPercent, SpinnerRpmPercent, RpmPercentRange, &RpmPercent,
     &ProfileShiftLightsElement, "rpmperc", 0, nullptr, 0},
};

// Every report sets the setting and its attribute, changed or not.
void HandleSpinnerReport(uint32_t spinnerId, uint32_t report) {
    for (const SpinnerControl& spinner : SpinnerControls) {
        if (spinner.spinnerId != spinnerId) continue;
        const int32_t value = StepSpinnerValue(MainWindow, spinner.editId, spinner.slot, report, spinner.range);
        if (spinner.flashTimer)
            RearmFlashTimer(spinner.flashTimer, value > 0 ? static_cast<uint32_t>(value) : 0, *spinner.phase,
                            spinner.steadyPhase);
        *spinner.setting = static_cast<uint32_t>(value);
        XmlSetAttribute(ProfileElementForWrite(*spinner.element), spinner.attribute, value);
        return;
    }
}

// ---- wheel and button-box events

// The event's two texts, each ended within its half of the command.
struct EventTexts {
    char device[UiEventTextLength + 1];
    char product[UiEventTextLength + 1];
};

EventTexts TextsOf(const UiCommand& event) {
    EventTexts texts{};
    std::memcpy(texts.device, event.text, strnlen(event.text, UiEventTextLength));
    std::memcpy(texts.product, event.text + UiEventTextLength, strnlen(event.text + UiEventTextLength, UiEventTextLength));
    return texts;
}

bool TakenByLearning(const UiCommand& event, uint32_t kind) {
    return Shell().RouteEventToLearning && Shell().RouteEventToLearning(event, kind);
}

// The learned car-switch button: the next car of the list, after the last one the first. A
// list without that row (no cars, or a game that names its cars) changes nothing.
void SwitchToNextCar() {
    const int count = static_cast<int>(CountChildElements(ProfileCarsElement));
    const int current = MainListSelection(IdcCarList);
    const int next = current < 0 || current + 1 >= count ? 0 : current + 1;
    if (!SelectMainListRow(IdcCarList, next)) return;
    SetCurrentCarName(MainListRowText(IdcCarList, next));
}

void HandleButtonEvent(const UiCommand& event) {
    const EventTexts texts = TextsOf(event);
    LogLine(6, "joystick %s:%s => button %i => value %i", texts.product, texts.device,
            static_cast<int>(event.parameter), static_cast<int>(event.value));
    if (TakenByLearning(event, ControlKindButton)) return;
    if (event.value > 0 && std::strncmp(texts.device, CarSwitchControlName, ControlTextLength) == 0 &&
        event.parameter == CarSwitchControlId)
        SwitchToNextCar();
    ApplyControlEvent(texts.device, event.parameter, ControlKindButton, event.value);
    if (event.value > 0) ApplyPageStepControls(texts.device, event.parameter);
}

void HandleValueEvent(const UiCommand& event) {
    const EventTexts texts = TextsOf(event);
    LogLine(7, "joystick %s:%s => axel %i => value %i", texts.product, texts.device,
            static_cast<int>(event.parameter), static_cast<int>(event.value));
    if (TakenByLearning(event, ControlKindAxis)) return;
    ApplyBrightnessAxis(texts.device, event.parameter, event.value);
    ApplyControlEvent(texts.device, event.parameter, ControlKindAxis, event.value);
}

// ---- colours

// The read-only edits of the periods and percentages show white behind their numbers.
INT_PTR ReadOnlyEditColour(HDC context, HWND control) {
    const int id = GetDlgCtrlID(control);
    for (uint32_t edit : {IdcShiftPeriod, IdcPitPeriod, IdcFuelPeriod, IdcFuelPercent, IdcRpmPercent}) {
        if (static_cast<int>(edit) != id) continue;
        SetBkColor(context, RGB(255, 255, 255));
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    }
    return FALSE;
}

}  // namespace

int32_t StepSpinnerValue(HWND window, uint32_t editId, int slot, uint32_t report, const SpinnerRange& range) {
    char text[256] = "";
    GetDlgItemTextA(window, static_cast<int>(editId), text, sizeof text);
    const int32_t before = TextInteger(text);
    const int32_t value = StepWithin(before, IsUpStep(SpinnerLastReport[slot], report), range);
    if (value != before) SetDlgItemTextA(window, static_cast<int>(editId), std::to_string(value).c_str());
    SpinnerLastReport[slot] = report;
    return value;
}

INT_PTR HandleMainWindowControls(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: return HandleCommand(LOWORD(wParam), HIWORD(wParam));
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(window, IdcBrakeThreshold)) SetBrakeThreshold();
        return FALSE;
    case WM_VSCROLL:
        if (LOWORD(wParam) != SB_ENDSCROLL)
            HandleSpinnerReport(static_cast<uint32_t>(GetDlgCtrlID(reinterpret_cast<HWND>(lParam))),
                                static_cast<uint32_t>(wParam));
        return FALSE;
    case WM_CTLCOLORSTATIC: return ReadOnlyEditColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_MENUCOMMAND: HandleMenuCommand(reinterpret_cast<HMENU>(lParam), static_cast<int>(wParam)); return FALSE;
    case MsgButtonEvent:
        if (lParam) HandleButtonEvent(*reinterpret_cast<const UiCommand*>(lParam));
        return FALSE;
    case MsgValueEvent:
        if (lParam) HandleValueEvent(*reinterpret_cast<const UiCommand*>(lParam));
        return FALSE;
    default: return FALSE;
    }
}
