// Device discovery and hot-plug: finds the supported HID interfaces, opens each twice (output
// and input device), fills HidSlots for input polling, makes one output record per device in
// the list of its kind, registers every device with the user interface, and tells whether the
// set of accepted interfaces changed since. UI thread only.
#pragma once

#include <cstdint>

#include "hardware/hid_transport.h"
#include "hardware/kind_table.h"

constexpr int MaxHidSlots = 128;
constexpr int HidSlotTextLength = 260;

// One accepted HID interface.
struct HidSlot {
    HidDevice* outputDevice;  // output reports, the first input read, the device records
    HidDevice* inputDevice;   // input polling only
    uint16_t release;         // bcdDevice
    uint8_t present;          // 1 once filled
    uint16_t vendorId;
    uint16_t productId;
    char product[HidSlotTextLength];       // empty when it can't be read
    char manufacturer[HidSlotTextLength];  // likewise
    char serial[HidSlotTextLength];        // by ReadDeviceSerial, never empty
    char version[HidSlotTextLength];       // "%x.%x" of the release's two bytes
    HidCaps capabilities;
    HidPreparsedData* preparsedData;  // kept for input decoding
    HidValueCaps* valueCaps;          // capabilities.numberInputValueCaps entries
    HidButtonCaps* buttonCaps;        // capabilities.numberInputButtonCaps entries
};

// Slot numbers go in order to the accepted interfaces that reach the kind dispatch; the same
// number indexes HidInputStates.
extern HidSlot HidSlots[MaxHidSlots];
// The accepted interfaces at the last enumeration, in list order, from the first entry to the
// first empty one; what HardwareChanged compares with.
extern char KnownDevicePaths[MaxHidSlots][HidSlotTextLength];
// Set by the end of a registration pass, cleared during a hot-plug re-enumeration; no device
// command runs while it is 0.
extern uint8_t DevicesReady;

// Lists, opens and registers every supported device, then sends the end marker. With the
// flag the start-up animation plays before the end marker.
void EnumerateDevices(bool startupAnimation);
// True when the accepted interfaces present now differ from KnownDevicePaths, or when a slot's
// handles died (its device was removed, perhaps plugged in again at the same path since).
// Opens nothing and takes no lock: only the UI thread changes what it reads.
bool HardwareChanged();
// Switches every device of every kind off, frees every record, empties every list, sets every
// present count to 0 and closes the devices of every slot. A second call does nothing.
void CloseAllDevices();

// The slot's serial text: the device's serial string without surrounding whitespace, or
// "RAWID-%04x-%04x" of vendor and product id when there is none.
void ReadDeviceSerial(const HidSlot& slot, char (&serial)[HidSlotTextLength]);
// Removes tab, line feed, vertical tab, form feed, carriage return and space from both ends.
void TrimWhitespace(char* text);

// Interfaces the program opens: top-level usage 4 (joystick) or 5 (game pad), or usage 1 of
// vendor 04D8 or of 16D0:06C4. The usage page is not looked at.
bool IsAcceptedInterface(uint16_t usage, uint16_t vendorId, uint16_t productId);

// What an accepted interface makes: up to two kinds, in creation order (1DD2:2010 with a
// release above 0108 makes a GP2 and then a GPE); or nothing at all, not even a slot, for a
// Fanatec collection other than the first.
struct KindDispatch {
    int count;
    DeviceKind kinds[2];
    bool otherCollection;
};
KindDispatch DispatchDeviceKinds(uint16_t vendorId, uint16_t productId, uint16_t release, uint16_t outputReportLength,
                                 const char* path);

// Registers the device being created with the user interface (UiCmdRegisterDevice with the
// product id it registers as and its text; the rim id for a Fanatec wheel base). True when it
// got the device index DeviceCount held before the call; false when MaxDevices devices are
// registered already, and then the kind makes no record, so that no record's device index
// lies outside DeviceSettingsTable.
bool RegisterOutputDevice(uint32_t registersAs, const char* text, uint32_t rimId = 0);
