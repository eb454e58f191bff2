// A simulated HID bus, linked into every test executable in place of the Windows transport:
// the functions of hardware/hid_transport.h, answered from interfaces that a test (or a
// devices file) declares. It is as strict as the HID class driver where the program can tell:
// - a handle opened before a removal stays dead, also after the device is plugged in again at
//   the same path: every call on it fails as on a removed device, and a new open is needed;
// - a write must be exactly the output report length (the transport pads shorter ones) and
//   start with one of the interface's output report ids; an interface whose output report
//   length is 0 takes no write at all;
// - writes can be held pending (the writer waits, as on a slow device) and then completed
//   late, failed by an unplug, or aborted by closing the handle;
// - every open handle has its own input buffer of SimHidInputBuffers reports (the oldest is
//   dropped when it is full) that holds only reports sent after it was opened; a read delivers
//   exactly the interface's input report length; an interface whose input report length is 0
//   sends no input reports, and a read on it fails at once (a read of no bytes);
// - the parser wants the input report length and decodes buttons and values from the
//   declared report layout.
// Every write is recorded with the tick of the clock seam when it completes; failures can be
// injected per interface.
//
// Devices file (SimHidLoadFile; or named by SimHidUseDevicesFile, then read by the first
// enumeration when nothing was declared and again by every SimHidSyncDevicesFile), one fact
// per line, blank lines and lines starting with '#' ignored:
//   interface <path>                       starts the next interface; the rest of the line is its path
//   ids <vendor> <product> <release>       hexadecimal (default 0 0 0)
//   usage <page> <usage>                   hexadecimal top-level usage (default 1 4)
//   reports <output> <input> <feature>     decimal report lengths, report id byte included (default 0 0 0)
//   reportids <id>...                      hexadecimal output report ids (default 0: unnumbered reports)
//   serial <text>                          the text after the one blank, as it stands (blanks kept);
//   manufacturer <text>                    UTF-8. Without the line the string can't be read;
//   product <text>                         "serial" alone declares an empty string
//   input <hex bytes>                      a report the device sends, e.g. "input 00 01 ff" (see inputReports)
//   streams                                the input reports are sent again and again (streamsInput)
//   buttons <page> <first> <last> <bit>    page, usages hexadecimal; usage u is report bit <bit> + (u - first)
//   values <page> <first> <last> <byte> <size>  usage u is the <size>-byte little-endian value at
//                                          byte <byte> + (u - first) x <size>; a range when first != last
//   fail <what>...                         open, preparsed, caps, valuecaps, buttoncaps, read, write
//   capture <file>                         (anywhere) every write is appended to <file> as a line
//                                          "<tick> <path> <hex bytes>"
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hardware/hid_transport.h"

using SimHidId = int;

// Reports an open handle keeps when nobody reads them, as the class driver's default.
constexpr size_t SimHidInputBuffers = 32;

// Usage u of the page is report bit `bitOffset` + (u - usageMin), bit 0 of byte 0 first.
struct SimHidButtons {
    uint16_t usagePage = 9;
    uint16_t usageMin = 1;
    uint16_t usageMax = 1;
    uint32_t bitOffset = 8;
};

// Usage u is the `size`-byte little-endian value at byte `byteOffset` + (u - usageMin) x size.
// `isRange` is what the capability reports; a range whose minimum is above its maximum is
// declared as it stands.
struct SimHidValues {
    uint16_t usagePage = 1;
    uint16_t usageMin = 0x30;
    uint16_t usageMax = 0x30;
    bool isRange = false;
    uint32_t byteOffset = 1;
    uint8_t size = 1;
};

// The parser failures hit the parser calls made on an open device, not the opening itself.
enum SimHidFailure : uint32_t {
    SimFailOpen = 1u << 0,  // HidOpenPath fails (the enumeration still lists it)
    SimFailPreparsedData = 1u << 1,
    SimFailCaps = 1u << 2,
    SimFailValueCaps = 1u << 3,
    SimFailButtonCaps = 1u << 4,
    SimFailRead = 1u << 5,
    SimFailWrite = 1u << 6,
};

struct SimHidInterface {
    std::string path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t release = 0;
    uint16_t usagePage = 1;
    uint16_t usage = 4;
    uint16_t outputReportLength = 0;
    uint16_t inputReportLength = 0;
    uint16_t featureReportLength = 0;
    std::vector<uint8_t> outputReportIds{0};  // what byte 0 of a write may be; 0: unnumbered reports
    std::optional<std::string> serial;  // UTF-8; none: the string can't be read
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    // Reports the device sends one at a time, each when a read finds its handle's buffer
    // empty, as a device that streams its state does once the host listens; every handle open
    // at that moment gets a copy. Sent again from the first after an unplug and replug.
    std::vector<std::vector<uint8_t>> inputReports;
    bool streamsInput = false;  // after the last report the device starts again from the first
    std::vector<SimHidButtons> buttons;
    std::vector<SimHidValues> values;
    uint32_t failures = 0;  // SimHidFailure bits
};

struct SimHidWrite {
    SimHidId interfaceId;
    const HidDevice* device;  // which of the interface's open handles wrote
    std::vector<uint8_t> bytes;
    uint32_t tick;
};

// Removes every interface, write record, the capture file setting and the enumeration hook.
void SimHidReset();
SimHidId SimHidAdd(const SimHidInterface& declared);
// The device sends an input report now: every live handle open now reads it once (handles
// opened later never see it); ignored by an interface without input reports.
void SimHidQueueInput(SimHidId id, const std::vector<uint8_t>& report);
void SimHidSetFailures(SimHidId id, uint32_t failures);
// Unplugged: no longer listed, no longer opened, every handle open now dead for good (a
// pending write fails); plugged again: listed and opened again, the old handles stay dead.
void SimHidUnplug(SimHidId id);
void SimHidReplug(SimHidId id);
// While held, every write to the interface waits, pending, until the hold ends (the write
// completes then, recorded with the tick of that moment), the interface is unplugged or the
// writing handle is closed (the write fails).
void SimHidHoldWrites(SimHidId id, bool hold);
int SimHidPendingWrites(SimHidId id);
// Runs at the start of every enumeration, outside the bus's lock: a slow enumeration.
void SimHidSetEnumerationHook(std::function<void()> hook);

std::vector<SimHidWrite> SimHidWrites();
// Every write since the program started, cleared or not; read without taking the bus's lock,
// so a thread that waits for a write does not hold the writer up.
size_t SimHidWritesMade();
std::vector<std::vector<uint8_t>> SimHidWritesTo(SimHidId id);
void SimHidClearWrites();
int SimHidOpenHandles(SimHidId id);  // opened and not yet closed, dead ones included
int SimHidReadsStarted(SimHidId id);  // reads started on any of its handles
SimHidId SimHidInterfaceOf(const HidDevice* device);  // -1 for a device not of the bus

// False with a message naming the line when the file can't be read or a line is malformed;
// the interfaces before it stay declared.
bool SimHidLoadFile(const std::string& path, std::string* error);

// The devices file of a run of the whole program: read by the first enumeration (when no
// interface was declared), and read again by each sync. Such a run keeps its writes in the
// capture file only: SimHidWrites stays empty, so that a long run does not grow.
void SimHidUseDevicesFile(const std::string& path);
struct SimHidFileChange {
    int arrived = 0;  // interfaces declared anew or plugged in again
    int removed = 0;  // interfaces unplugged
};
// Makes the bus what the devices file now declares, interfaces matched by path, as a user
// plugging devices in and out: one that is no longer declared is unplugged (its handles dead
// for good), one declared again is plugged in again with the facts it had, and a new path is
// added. False, with nothing changed, when the file can't be read or a line is malformed.
bool SimHidSyncDevicesFile(SimHidFileChange* change, std::string* error);
