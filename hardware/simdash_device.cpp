#include "hardware/simdash_device.h"

#include "hardware/device_kind.h"

std::vector<SimDashDevice*> SimDashDevices;
uint32_t SimDashPresentCount = 0;

SimDashDevice* CreateSimDashDevice(const HidSlot& slot, uint32_t deviceIndex) {
    return AppendKindRecord(SimDashDevices, SimDashPresentCount, slot, deviceIndex);
}

// The record carries no report yet: nothing to write.
bool ShutOffSimDashDevices() { return true; }

// The record carries no report yet: nothing to write.
bool SendSimDashSleepReport(SimDashDevice*) { return true; }
