// The Windows transport's device set-up, apart from the HID class calls that find the report
// lengths, so that its write and read logic also runs on any overlapped handle (a named
// pipe in the transport's own test).
#pragma once

#include "hardware/hid_transport.h"

// Makes a device around an open overlapped handle, which it then owns: creates the read and
// write events and the read buffer. Null (the handle closed) when an event can't be made.
HidDevice* HidDeviceOnHandle(void* handle, uint16_t outputReportLength, uint32_t inputReportLength);
