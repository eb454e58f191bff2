#include "hardware/startup_animation.h"

#include <cstring>

#include "app/clock.h"
#include "hardware/kind_table.h"
#include "settings/global_config.h"

namespace {

constexpr uint32_t StepCount = 24;
constexpr uint32_t StepPauseMs = 35;
constexpr uint32_t FinalPauseMs = 100;

bool QuickStartSet() {
    char value[16] = "";
    GetGlobalSetting("quickstart", value, sizeof value);
    return std::strcmp(value, "true") == 0;
}

}  // namespace

void PlayStartupAnimation(bool force, bool testPattern) {
    if (!force && QuickStartSet()) return;
    SwitchAllDevicesOff();
    for (uint32_t step = 0; step < StepCount; ++step) {
        PlayAnimationStepOnEveryKind(step, testPattern);
        ClockSleep(StepPauseMs);
    }
    ClockSleep(FinalPauseMs);
    SwitchAllDevicesOff();
}
