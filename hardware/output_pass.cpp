#include "hardware/output_pass.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "app/clock.h"
#include "app/sync.h"
#include "hardware/device_command.h"
#include "hardware/device_discovery.h"
#include "hardware/fanatec_device.h"
#include "hardware/gp2_device.h"
#include "hardware/gp2sp_device.h"
#include "hardware/hcsim_device.h"
#include "hardware/hid_wheel_device.h"
#include "hardware/output_functions.h"
#include "hardware/proshift_device.h"
#include "hardware/simdash_device.h"
#include "hardware/sli_device.h"
#include "hardware/sp_device.h"
#include "hardware/startup_animation.h"
#include "hardware/tm_device.h"
#include "hardware/ui_command.h"

namespace {

template <typename Record>
Record* FindRecord(const std::vector<Record*>& list, uint32_t deviceIndex) {
    for (Record* record : list)
        if (record->deviceIndex == deviceIndex) return record;
    return nullptr;
}

// Codes 3 and 4: the addressed device's buffer cleared; code 3 (`write`) also writes the off
// report, each kind by its own rule on a disabled output, in the lookup order.
void SwitchAddressedOff(const AddressedRecords& records, bool write) {
    if (records.sli) ShutOffSliDevice(records.sli, write);
    if (records.simDash) ShutOffSimDashDevice(records.simDash, write);
    if (records.fanatec) ClearFanatecOutputs(records.fanatec, write);
    if (records.hidWheel) ShutOffHidWheel(records.hidWheel, write);
    if (records.gp2) ShutOffGp2Device(records.gp2, write);
    if (records.gpe) ShutOffGpeDevice(records.gpe, write);
    if (records.proShift) ShutOffProShiftDevice(records.proShift, write);
    if (records.hcsim) ShutOffHcsimDevice(records.hcsim, write);
    if (records.sp) ShutOffSpDevice(records.sp, write);
    if (records.gp2Sp) ShutOffGp2SpDevice(records.gp2Sp, write);
    if (records.gp2Sp64) ShutOffGp2Sp64Device(records.gp2Sp64, write);
    if (records.tm) ShutOffTmDevice(records.tm, write);
}

// Code 7: the addressed device's reports that changed, within each kind's rate limit; the
// SimDash, HID wheel and Fanatec sends follow the others, in that order.
void SendAddressed(const AddressedRecords& records) {
    if (records.sli) SendSliReport(records.sli);
    if (records.gp2) SendGp2Report(records.gp2);
    if (records.gpe) SendGpeReport(records.gpe);
    if (records.proShift) SendProShiftReport(records.proShift);
    if (records.hcsim) SendHcsimReport(records.hcsim);
    if (records.sp) SendSpReport(records.sp);
    if (records.gp2Sp) SendGp2SpReport(records.gp2Sp);
    if (records.gp2Sp64) SendGp2Sp64Report(records.gp2Sp64);
    if (records.tm) SendTmReport(records.tm);
    if (records.simDash) SendSimDashWhenDue(records.simDash);
    if (records.hidWheel) SendHidWheelReport(records.hidWheel);
    if (records.fanatec) SendFanatecBlocks(records.fanatec);
}

// Code 1: every kind that has devices, in this order (Fanatec and HID wheels first, the SimDash
// after the SLI); the results are not looked at.
void SwitchEveryDeviceOff() {
    if (FanatecPresentCount)
        for (FanatecDevice* device : FanatecDevices) ClearFanatecOutputs(device, true);
    if (HidWheelPresentCount)
        for (HidWheelDevice* wheel : HidWheelDevices) ShutOffHidWheel(wheel, true);
    if (SliPresentCount)
        for (SliDevice* device : SliDevices) ShutOffSliDevice(device, true);
    if (SimDashPresentCount) ShutOffSimDashDevices();
    if (Gp2PresentCount) ShutOffGp2Devices();
    if (GpePresentCount) ShutOffGpeDevices();
    if (ProShiftPresentCount) ShutOffProShiftDevices();
    if (HcsimPresentCount) ShutOffHcsimDevices();
    if (SpPresentCount) ShutOffSpDevices();
    if (Gp2SpPresentCount) ShutOffGp2SpDevices();
    if (Gp2Sp64PresentCount) ShutOffGp2Sp64Devices();
    if (TmPresentCount) ShutOffTmDevices();
}

// Code 5: the local time on the kinds that show a clock; each skips its devices whose clock is
// disabled.
void ShowClock() {
    const LocalClockTime time = ClockLocalTime();
    if (SliPresentCount) SetSliTimeText(time);
    if (SimDashPresentCount) SetSimDashTimeText(time);
    if (HcsimPresentCount) SetHcsimTimeText(time);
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

AddressedRecords FindAddressedRecords(uint32_t deviceIndex) {
    AddressedRecords records{};
    records.sli = FindRecord(SliDevices, deviceIndex);
    records.simDash = FindRecord(SimDashDevices, deviceIndex);
    records.fanatec = FindRecord(FanatecDevices, deviceIndex);
    records.hidWheel = FindRecord(HidWheelDevices, deviceIndex);
    records.gp2 = FindRecord(Gp2Devices, deviceIndex);
    records.gpe = FindRecord(GpeDevices, deviceIndex);
    records.proShift = FindRecord(ProShiftDevices, deviceIndex);
    records.hcsim = FindRecord(HcsimDevices, deviceIndex);
    records.sp = FindRecord(SpDevices, deviceIndex);
    records.gp2Sp = FindRecord(Gp2SpDevices, deviceIndex);
    records.gp2Sp64 = FindRecord(Gp2Sp64Devices, deviceIndex);
    records.tm = FindRecord(TmDevices, deviceIndex);
    return records;
}

void ApplyDetectedRim(FanatecDevice* wheelBase, uint32_t rimId) {
    if (rimId == wheelBase->rimId) return;
    UiCommand command{};
    command.code = UiCmdRimChanged;
    command.parameter = wheelBase->deviceIndex;
    command.value = rimId;
    wheelBase->rimId = rimId;
    HandleUiCommand(command);
}

void ExecuteDeviceCommand(DeviceCommand command) {
    if (!DevicesReady) return;
    // The elements are read by the apply code only, and never beyond the 64 the record holds.
    command.elementCount = std::min<uint32_t>(command.elementCount, MaxOutputElements);
    switch (command.code) {
        case DevCmdAllOff: SwitchEveryDeviceOff(); return;
        case DevCmdShowClock: ShowClock(); return;
        case DevCmdStartupAnimation: PlayStartupAnimation(true, false); return;
        case DevCmdCheckRims: CheckFanatecRims(); return;
        case DevCmdDeviceOff: SwitchAddressedOff(FindAddressedRecords(command.deviceIndex), true); return;
        case DevCmdBlankDevice: SwitchAddressedOff(FindAddressedRecords(command.deviceIndex), false); return;
        case DevCmdSend: SendAddressed(FindAddressedRecords(command.deviceIndex)); return;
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
