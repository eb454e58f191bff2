// The output pass: the one place where every device command reaches a device. The pass knows
// the device kinds by name; each kind's record, list and functions live in its own file.
// ExecuteDeviceCommand, SendDeviceCommand and MakeDeviceCommand are declared in
// hardware/device_command.h.
#pragma once

#include <cstdint>

struct FanatecDevice;
struct Gp2Device;
struct Gp2SpDevice;
struct Gp2Sp64Device;
struct GpeDevice;
struct HcsimDevice;
struct HidWheelDevice;
struct ProShiftDevice;
struct SimDashDevice;
struct SliDevice;
struct SpDevice;
struct TmDevice;

// The records one command addresses: per kind, in the order the pass searches the kinds, the
// first record of the kind's list with the command's device index, or null.
struct AddressedRecords {
    SliDevice* sli;
    SimDashDevice* simDash;
    FanatecDevice* fanatec;
    HidWheelDevice* hidWheel;
    Gp2Device* gp2;
    GpeDevice* gpe;
    ProShiftDevice* proShift;
    HcsimDevice* hcsim;
    SpDevice* sp;
    Gp2SpDevice* gp2Sp;
    Gp2Sp64Device* gp2Sp64;
    TmDevice* tm;
};

// Searches every kind's list, whatever its present count.
AddressedRecords FindAddressedRecords(uint32_t deviceIndex);

// The half of the rim check that compares: a rim id that differs from the wheel base's is
// stored in the record and reported to the user interface as UiCmdRimChanged.
void ApplyDetectedRim(FanatecDevice* wheelBase, uint32_t rimId);
