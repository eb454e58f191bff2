#include "hardware/hcsim_device.h"

#include "hardware/device_kind.h"

std::vector<HcsimDevice*> HcsimDevices;
uint32_t HcsimPresentCount = 0;

HcsimDevice* CreateHcsimDevice(const HidSlot& slot, uint32_t deviceIndex) {
    return AppendKindRecord(HcsimDevices, HcsimPresentCount, slot, deviceIndex);
}

// The record carries no report yet: nothing to write.
bool ShutOffHcsimDevices() { return true; }
