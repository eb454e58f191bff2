#include "hardware/output_pass.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "app/clock.h"
#include "app/sync.h"
#include "hardware/device_command.h"
#include "hardware/device_discovery.h"
#include "hardware/fanatec_device.h"
#include "hardware/kind_table.h"
#include "hardware/output_functions.h"
#include "hardware/startup_animation.h"
#include "hardware/ui_command.h"

namespace {

// Codes 3, 4 and 7 on every record the command addresses, in the table's order.
template <typename Act>
void ForEachAddressed(uint32_t deviceIndex, Act act) {
    const AddressedRecords records = FindAddressedRecords(deviceIndex);
    const std::span<const DeviceKindEntry* const> kinds = DeviceKinds();
    for (size_t k = 0; k < DeviceKindCount; ++k)
        if (records.records[k]) act(*kinds[k], records.records[k]);
}

// Codes 3 and 4: the addressed device's buffer cleared; code 3 (`write`) also writes the off
// report, each kind by its own rule on a disabled output.
void SwitchAddressedOff(uint32_t deviceIndex, bool write) {
    ForEachAddressed(deviceIndex,
                     [write](const DeviceKindEntry& kind, void* record) { kind.switchOff(record, write); });
}

// Code 7: the addressed device's reports that changed, within each kind's rate limit.
void SendAddressed(uint32_t deviceIndex) {
    ForEachAddressed(deviceIndex, [](const DeviceKindEntry& kind, void* record) { kind.send(record); });
}

// Code 8. A base whose rim report could not be read is not compared: a missed read must not
// report "no rim".
void CheckFanatecRims() {
    if (!FanatecPresentCount) return;
    for (FanatecDevice* device : FanatecDevices) {
        if (!device->wheelBase) continue;
        if (std::optional<uint32_t> rim = DetectFanatecRim(device)) ApplyDetectedRim(device, *rim);
    }
}

}  // namespace

void ApplyDetectedRim(FanatecDevice* wheelBase, uint32_t rimId) {
    if (rimId == wheelBase->rimId) return;
    UiCommand command{};
    command.code = UiCmdRimChanged;
    command.parameter = wheelBase->deviceIndex;
    command.value = rimId;
    wheelBase->rimId = rimId;
    HandleUiCommand(command);
}

void ExecuteDeviceCommand(const DeviceCommand& command) {
    if (!DevicesReady) return;
    switch (command.code) {
        case DevCmdAllOff: SwitchAllDevicesOff(); return;
        case DevCmdShowClock: ShowClockOnEveryKind(ClockLocalTime()); return;
        case DevCmdStartupAnimation: PlayStartupAnimation(true, false); return;
        case DevCmdCheckRims: CheckFanatecRims(); return;
        case DevCmdDeviceOff: SwitchAddressedOff(command.deviceIndex, true); return;
        case DevCmdBlankDevice: SwitchAddressedOff(command.deviceIndex, false); return;
        case DevCmdSend: SendAddressed(command.deviceIndex); return;
        case DevCmdApplyElements: ApplyOutputElements(command, FindAddressedRecords(command.deviceIndex)); return;
        default: return;  // 2 and 9 on do nothing
    }
}

void SendDeviceCommand(const DeviceCommand& command) {
    if (!AcquireMutex(HardwareMutex, MutexWaitMs)) return;
    if (DevicesReady) ExecuteDeviceCommand(command);
    ReleaseMutexHandle(HardwareMutex);
}

DeviceCommand MakeDeviceCommand(uint32_t code, uint32_t deviceIndex) {
    DeviceCommand command{};
    command.code = code;
    command.deviceIndex = deviceIndex;
    return command;
}
