// The output pass: the one place where every device command reaches a device. It reaches the
// device kinds through the kind table (hardware/kind_table.h). ExecuteDeviceCommand,
// SendDeviceCommand and MakeDeviceCommand are declared in hardware/device_command.h.
#pragma once

#include <cstdint>

struct FanatecDevice;

// The half of the rim check that compares: a rim id that differs from the wheel base's is
// stored in the record and reported to the user interface as UiCmdRimChanged.
void ApplyDetectedRim(FanatecDevice* wheelBase, uint32_t rimId);
