// A simulated HID bus, linked into every test executable in place of the Windows transport:
// the functions of hardware/hid_transport.h, answered from interfaces that a test (or a
// devices file) declares. It behaves as the HID class driver does where the program can
// tell: every open handle gets its own copy of each input report, a read delivers exactly the
// interface's input report length, writes shorter than the output report length go out
// zero-padded, the parser wants the input report length and decodes buttons and values from
// the declared report layout. Every write is recorded with the tick of the clock seam; failures can be
// injected per interface, and an interface can be unplugged while handles are open.
//
// Devices file (SimHidLoadFile; also read once by the first enumeration of a run when the
// environment variable VORNELUX_SIM_HID names a file and nothing was declared), one fact
// per line, blank lines and lines starting with '#' ignored:
//   interface <path>                       starts the next interface; the rest of the line is its path
//   ids <vendor> <product> <release>       hexadecimal (default 0 0 0)
//   usage <page> <usage>                   hexadecimal top-level usage (default 1 4)
//   reports <output> <input> <feature>     decimal report lengths, report id byte included (default 0 0 0)
//   serial <text>                          the text after the one blank, as it stands (blanks kept);
//   manufacturer <text>                    UTF-8. Without the line the string can't be read;
//   product <text>                         "serial" alone declares an empty string
//   input <hex bytes>                      a report every handle reads first, e.g. "input 00 01 ff"
//   buttons <page> <first> <last> <bit>    page, usages hexadecimal; usage u is report bit <bit> + (u - first)
//   values <page> <first> <last> <byte> <size>  usage u is the <size>-byte little-endian value at
//                                          byte <byte> + (u - first) x <size>; a range when first != last
//   fail <what>...                         open, preparsed, caps, valuecaps, buttoncaps, read, write
//   capture <file>                         (anywhere) every write is appended to <file> as a line
//                                          "<tick> <path> <hex bytes>"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hardware/hid_transport.h"

using SimHidId = int;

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
    std::optional<std::string> serial;  // UTF-8; none: the string can't be read
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::vector<std::vector<uint8_t>> inputReports;  // what every handle reads first, once it is open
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

// Removes every interface, handle record, write record and the capture file setting.
void SimHidReset();
SimHidId SimHidAdd(const SimHidInterface& declared);
// An input report that every handle open now reads once (handles opened later never see it).
void SimHidQueueInput(SimHidId id, const std::vector<uint8_t>& report);
void SimHidSetFailures(SimHidId id, uint32_t failures);
// Unplugged: no longer listed, open handles fail every call; plugged again: listed again.
void SimHidUnplug(SimHidId id);
void SimHidReplug(SimHidId id);

std::vector<SimHidWrite> SimHidWrites();
// Every write since the program started, cleared or not; read without taking the bus's lock,
// so a thread that waits for a write does not hold the writer up.
size_t SimHidWritesMade();
std::vector<std::vector<uint8_t>> SimHidWritesTo(SimHidId id);
void SimHidClearWrites();
int SimHidOpenHandles(SimHidId id);  // opened and not yet closed
int SimHidReadsStarted(SimHidId id);  // reads started on any of its handles
SimHidId SimHidInterfaceOf(const HidDevice* device);  // -1 for a device not of the bus

// False with a message naming the line when the file can't be read or a line is malformed;
// the interfaces before it stay declared.
bool SimHidLoadFile(const std::string& path, std::string* error);
