#include "hardware/gp2sp_device.h"

#include "hardware/device_kind.h"

std::vector<Gp2SpDevice*> Gp2SpDevices;
uint32_t Gp2SpPresentCount = 0;

Gp2SpDevice* CreateGp2SpDevice(const HidSlot& slot, uint32_t deviceIndex) {
    return AppendKindRecord(Gp2SpDevices, Gp2SpPresentCount, slot, deviceIndex);
}

// The record carries no report yet: nothing to write.
bool ShutOffGp2SpDevices() { return true; }

std::vector<Gp2Sp64Device*> Gp2Sp64Devices;
uint32_t Gp2Sp64PresentCount = 0;

Gp2Sp64Device* CreateGp2Sp64Device(const HidSlot& slot, uint32_t deviceIndex) {
    return AppendKindRecord(Gp2Sp64Devices, Gp2Sp64PresentCount, slot, deviceIndex);
}

// The record carries no report yet: nothing to write.
bool ShutOffGp2Sp64Devices() { return true; }
