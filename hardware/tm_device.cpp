#include "hardware/tm_device.h"

#include "hardware/device_kind.h"

std::vector<TmDevice*> TmDevices;
uint32_t TmPresentCount = 0;

TmDevice* CreateTmDevice(const HidSlot& slot, uint32_t deviceIndex) {
    return AppendKindRecord(TmDevices, TmPresentCount, slot, deviceIndex);
}

// The record carries no report yet: nothing to write.
bool ShutOffTmDevices() { return true; }
