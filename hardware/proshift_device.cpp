#include "hardware/proshift_device.h"

#include "hardware/device_kind.h"

std::vector<ProShiftDevice*> ProShiftDevices;
uint32_t ProShiftPresentCount = 0;

ProShiftDevice* CreateProShiftDevice(const HidSlot& slot, uint32_t deviceIndex) {
    return AppendKindRecord(ProShiftDevices, ProShiftPresentCount, slot, deviceIndex);
}

// The record carries no report yet: nothing to write.
bool ShutOffProShiftDevices() { return true; }
