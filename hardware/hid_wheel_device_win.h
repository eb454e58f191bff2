// The Win32 half of the G923 path: the DirectInput enumeration callback and the vendor SDK
// loader's test seam.
#pragma once

#ifndef DIRECTINPUT_VERSION
#define DIRECTINPUT_VERSION 0x0800
#endif
#include <windows.h>
#include <dinput.h>

#include "hardware/hid_wheel_device.h"

// What the enumeration hands its callback.
struct WheelEnumeration {
    IDirectInput8A* input;
    HidWheelRegistryRecord* registry;
};

// For each attached game controller: opens it as a DirectInput device and, when the SDK
// supports and opens it (an SDK index not yet in the registry), acquires it and adds the index
// and the device to the registry; otherwise releases it. Always continues the enumeration.
BOOL CALLBACK EnumLogitechWheelsCallback(LPCDIDEVICEINSTANCEA instance, LPVOID context);

// Tests only: the SDK loader loads the library at this absolute path instead of the vendor's,
// with or without the signature check. An empty path restores the vendor's library.
void SetWheelSdkLibraryForTests(const wchar_t* absolutePath, bool checkSignature);
