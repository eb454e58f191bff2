// The one record by which anything reaches the output hardware: a command code, the addressed
// device and, for the apply code, up to 64 output elements built from a mapping slot.
// Senders build it zeroed and hand it to the output pass under HardwareMutex; the sender's
// command stays as it was.
#pragma once

#include <cstdint>

constexpr int MaxOutputElements = 64;

enum DeviceCommandCode : uint32_t {
    DevCmdApplyElements = 0,     // fill the device's report buffers from the elements
    DevCmdAllOff = 1,            // every device of every kind off
    DevCmdDeviceOff = 3,         // clear the device's buffer and write its off report
    DevCmdBlankDevice = 4,       // clear the device's buffer, write nothing
    DevCmdShowClock = 5,         // the local time on the devices that show a clock
    DevCmdStartupAnimation = 6,  // the start-up animation, forced, without test pattern
    DevCmdSend = 7,              // write the device's reports that changed
    DevCmdCheckRims = 8,         // re-read the rims of the Fanatec wheel bases
};

// One function to show. `functionCode` doubles as the display-mode id the user chose.
struct OutputElement {
    uint32_t functionCode;
    uint8_t blankLeadingZeros;
    uint32_t argument;     // digit position, channel, rev-light style or sub-kind
    float value;
    uint32_t digitCount;
    uint32_t divisor;
    float extra1;
    float extra2;
    // LED masks (the indicator mask and the custom rev-light mask) travel here, not in
    // `value`: a float cannot hold every 32-bit mask exactly.
    uint32_t mask;
};

struct DeviceCommand {
    uint32_t code;            // DeviceCommandCode
    char serialPrefix[8];     // first 7 characters of the device's serial; the pass never reads it
    uint32_t deviceIndex;     // 0..9; ignored by the codes that act on every device
    uint32_t elementCount;    // 0..64; read by the apply code only
    OutputElement elements[MaxOutputElements];
};

// The output pass. The caller holds HardwareMutex. Does nothing while DevicesReady is 0. The
// pass changes no byte of the command: where a rendering changes an element, it changes the
// pass's own copy of that element.
void ExecuteDeviceCommand(const DeviceCommand& command);

// The calling rule every sender follows: wait up to 5000 ms for HardwareMutex; when that
// succeeds run the pass (which itself checks DevicesReady) and release the mutex. A failed
// wait drops the command without a message.
void SendDeviceCommand(const DeviceCommand& command);

// A zeroed command with its code and device index set.
DeviceCommand MakeDeviceCommand(uint32_t code, uint32_t deviceIndex);
