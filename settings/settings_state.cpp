#include "settings_state.h"

#include "settings/insim_players.h"

namespace {

constexpr uint32_t StartShiftLightsFrequency = 100;
constexpr uint32_t StartPitLightsFrequency = 150;
constexpr uint32_t StartFuelEmptyFrequency = 250;
constexpr uint32_t StartFuelEmptyPercentage = 5;

}  // namespace

uint32_t ShiftLightsFrequency = StartShiftLightsFrequency;
uint32_t RpmPercent = 0;
uint8_t FlashBrackets = 1;
uint32_t PitLightsFrequency = StartPitLightsFrequency;
uint32_t FuelEmptyFrequency = StartFuelEmptyFrequency;
uint32_t FuelEmptyPercentage = StartFuelEmptyPercentage;
uint32_t BrakeThreshold = 0;
uint8_t RumbleBrakePedals = 0;
uint8_t RumbleBrakeWheel = 0;
uint8_t RumbleShift = 0;
uint8_t RumbleEngine = 0;
std::string InSimAddress;
std::string InSimPassword;
int32_t InSimPort = 0;
uint8_t InSimEnabled = 0;
std::string OutGaugeAddress;
int32_t OutGaugePort = 0;
std::string OutSimAddress;
int32_t OutSimPort = 0;
char CarSwitchControlName[ControlTextLength] = "";
uint32_t CarSwitchControlId = 0;
uint8_t ImperialUnits = 0;
uint8_t FahrenheitTemps = 0;
uint8_t GameRunning = 1;

std::map<uint8_t, InSimPlayerTime> InSimPlayerTimes;

void InitSettingsDefaults() {
    ShiftLightsFrequency = StartShiftLightsFrequency;
    RpmPercent = 0;
    FlashBrackets = 1;
    PitLightsFrequency = StartPitLightsFrequency;
    FuelEmptyFrequency = StartFuelEmptyFrequency;
    FuelEmptyPercentage = StartFuelEmptyPercentage;
    BrakeThreshold = 0;
    RumbleBrakePedals = RumbleBrakeWheel = RumbleShift = RumbleEngine = 0;
    InSimAddress.clear();
    InSimPassword.clear();
    InSimPort = 0;
    InSimEnabled = 0;
    OutGaugeAddress.clear();
    OutGaugePort = 0;
    OutSimAddress.clear();
    OutSimPort = 0;
    CarSwitchControlName[0] = '\0';
    CarSwitchControlId = 0;
    ImperialUnits = 0;
    FahrenheitTemps = 0;
    GameRunning = 1;
    InSimPlayerTimes.clear();
}
