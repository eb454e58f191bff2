#include "hardware/gp2_device.h"

#include "hardware/device_kind.h"

std::vector<Gp2Device*> Gp2Devices;
uint32_t Gp2PresentCount = 0;

Gp2Device* CreateGp2Device(const HidSlot& slot, uint32_t deviceIndex) {
    return AppendKindRecord(Gp2Devices, Gp2PresentCount, slot, deviceIndex);
}

// The record carries no report yet: nothing to write.
bool ShutOffGp2Devices() { return true; }

std::vector<GpeDevice*> GpeDevices;
uint32_t GpePresentCount = 0;

GpeDevice* CreateGpeDevice(const HidSlot& slot, uint32_t deviceIndex) {
    return AppendKindRecord(GpeDevices, GpePresentCount, slot, deviceIndex);
}

// The record carries no report yet: nothing to write.
bool ShutOffGpeDevices() { return true; }
