// The program's only door to USB HID: list the HID interfaces that are present, open one for
// overlapped reading and writing, write an output report padded to the device's length, read
// an input report with a time-out, and decode input reports with the HID parser. It logs
// nothing and knows no device kind; the failing call's system text is kept per device.
//
// One implementation talks to the Windows HID class driver (hid_transport_win.cpp, linked into
// the program only); tests link the simulated bus of tests/support in its place.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

// One node of the list HidEnumerate returns. The caller frees the list with HidFreeEnumeration.
struct HidDeviceInfo {
    char* path;               // the interface's device path; the argument of HidOpenPath
    uint16_t vendorId;
    uint16_t productId;
    wchar_t* serial;          // null when the string could not be read
    uint16_t release;         // bcdDevice
    wchar_t* manufacturer;    // null likewise
    wchar_t* product;         // null likewise
    uint16_t usagePage;       // top-level collection; 0 when the capabilities could not be read
    uint16_t usage;
    int32_t interfaceNumber;  // from "&mi_" in the path, -1 when it names none
    HidDeviceInfo* next;
};

// One open interface. Discovery opens every accepted interface twice (output and input
// device); the two handles are independent. Each device is used by one thread at a time,
// except that it may be closed while another thread still waits in a write on it.
struct HidDevice {
    void* handle;                 // the implementation's open handle
    uint16_t outputReportLength;  // report id byte included
    uint32_t inputReportLength;
    wchar_t* lastErrorText;       // the system's text for the last failure, or null
    bool readPending;             // a read was started and not yet collected
    uint8_t* readBuffer;          // inputReportLength bytes where reads land
    void* readOverlapped;         // the implementation's read record, with its own event
    void* writeEvent;             // writes wait on their own event, never on the handle
    std::atomic<int32_t> writesInFlight{0};  // so that a close frees nothing a writer still uses
};

// The parser's view of an interface: an opaque block owned by the implementation.
struct HidPreparsedData;

// Top-level capabilities of an interface (the fields the program uses).
struct HidCaps {
    uint16_t usage;
    uint16_t usagePage;
    uint16_t inputReportByteLength;
    uint16_t outputReportByteLength;
    uint16_t featureReportByteLength;
    uint16_t numberInputButtonCaps;
    uint16_t numberInputValueCaps;
};

// One input value or button capability. A capability that is not a range has its one usage
// in both usageMin and usageMax.
struct HidValueCaps {
    uint16_t usagePage;
    uint16_t linkCollection;
    bool isRange;
    uint16_t usageMin;
    uint16_t usageMax;
};
using HidButtonCaps = HidValueCaps;

HidDeviceInfo* HidEnumerate();
void HidFreeEnumeration(HidDeviceInfo* list);

// Null on failure (nothing stays open then).
HidDevice* HidOpenPath(const char* path);
// Cancels every read and write under way on the handle, whichever thread started it, waits a
// bounded time for them to end, closes the handle and events and frees the buffers, the
// error text and the device. I/O that has not ended by then keeps the device's memory: it is
// left allocated rather than freed under the system or a writer. Null is allowed.
void HidCloseDevice(HidDevice* device);
constexpr uint32_t HidCloseWaitMs = 1000;

// False once the interface behind the open device is gone: a handle opened before a removal
// stays dead, also when the device comes back at the same path. Sends nothing to the device.
bool HidDeviceConnected(HidDevice* device);

// Writes one output report whose byte 0 is the report id (0 without numbered reports). A
// report shorter than the output report length goes out zero-padded to that length. Waits
// for completion without a time limit. Returns the bytes written, or -1.
int32_t HidWrite(HidDevice* device, const uint8_t* data, uint32_t length);

// Reads one input report, waiting at most `milliseconds` (negative: until one arrives).
// Returns the bytes the device delivered (also when more than `length`; only `length` are
// copied), 0 when none arrived in time (the read stays pending and a later call collects
// it), -1 on failure.
int32_t HidReadTimeout(HidDevice* device, uint8_t* buffer, uint32_t length, int32_t milliseconds);

// Keeps the system's text for the calling thread's last error code in the device, cut at
// its first carriage return; without a text the device keeps none.
void HidRegisterError(HidDevice* device);

// The interface's strings, into `characters` wide characters (terminated on success).
bool HidGetSerialNumberString(HidDevice* device, wchar_t* buffer, uint32_t characters);
bool HidGetManufacturerString(HidDevice* device, wchar_t* buffer, uint32_t characters);
bool HidGetProductString(HidDevice* device, wchar_t* buffer, uint32_t characters);

// The HID parser. `report` and `reportLength` are one input report as read (the parser wants
// the interface's input report length). The usage value and usage lists use link collection
// `linkCollection`; a failure leaves the outputs unchanged.
bool HidGetPreparsedData(HidDevice* device, HidPreparsedData** data);
void HidFreePreparsedData(HidPreparsedData* data);
bool HidGetCaps(HidPreparsedData* data, HidCaps* caps);
// `count` holds the array's size on entry and the number filled on success.
bool HidGetInputValueCaps(HidPreparsedData* data, HidValueCaps* caps, uint16_t* count);
bool HidGetInputButtonCaps(HidPreparsedData* data, HidButtonCaps* caps, uint16_t* count);
bool HidGetUsageValue(HidPreparsedData* data, uint16_t usagePage, uint16_t linkCollection, uint16_t usage,
                      const uint8_t* report, uint32_t reportLength, uint32_t* value);
uint32_t HidMaxUsageListLength(HidPreparsedData* data, uint16_t usagePage);
// `count` holds the list's size on entry and the number of pressed usages on success.
bool HidGetUsages(HidPreparsedData* data, uint16_t usagePage, uint16_t linkCollection, uint16_t* usages,
                  uint32_t* count, const uint8_t* report, uint32_t reportLength);

// Helpers shared by the implementations.

// The hexadecimal number right behind `marker` in `text`; -1 when the marker is missing or
// no hexadecimal digit follows it. Paths name their interface ("&mi_01") and collection
// ("&col02") this way.
int32_t HexNumberAfter(const char* text, const char* marker);

// The bytes a write sends: `data` itself when it is at least the output report length, else
// a copy in `padding`, zero-filled to that length.
std::span<const uint8_t> OutputReportBytes(const HidDevice& device, const uint8_t* data, uint32_t length,
                                           std::vector<uint8_t>& padding);

// Nodes and texts of an enumeration list, allocated so that HidFreeEnumeration frees them.
HidDeviceInfo* NewHidDeviceInfo();
char* DuplicateHidText(const char* text);
wchar_t* DuplicateHidText(const wchar_t* text);
