// Steering wheels with a few rev LEDs driven by a 10-byte HID report: Logitech G27 and G29,
// Steelseries SRW-S1, and the Logitech Momo (registered, no rev LEDs). The Logitech G923 is
// registered the same way, but its LEDs are lit through the vendor's wheel SDK on the wheels
// that DirectInput finds (hid_wheel_device_win.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"
#include "hardware/product_ids.h"

constexpr int HidWheelReportLength = 10;
constexpr uint32_t HidWheelSendIntervalMs = 20;

struct HidWheelDevice {
    uint32_t deviceIndex;
    char serial[260];  // the slot's serial text
    HidDevice* device;  // the slot's output device
    uint16_t vendorId;
    uint16_t productId;
    // Sizes of the three rev-LED groups; the wheel has groupA + groupB + groupC LEDs.
    int32_t groupA;
    int32_t groupB;
    int32_t groupC;
    // Byte 0 report id 0, bytes 1 and 2 the model's, byte 3 (and on the SRW-S1 byte 2 too)
    // the LED mask.
    uint8_t ledReport[HidWheelReportLength];
    uint32_t lastSendTime;  // tick of the last write (or SDK call)
    uint8_t writeFailing;   // set while the report's writes fail, so that a run of them is logged once
};

extern std::vector<HidWheelDevice*> HidWheelDevices;
extern uint32_t HidWheelPresentCount;

// What the G923 path opened: the wheels the vendor SDK drives (its indices) and the
// DirectInput devices acquired for them. Every G923 record lights every SDK wheel.
struct HidWheelRegistryRecord {
    uint32_t modelCount;  // models matched by SetUpHidWheels
    std::vector<uint32_t> sdkIndices;
    std::vector<void*> directInputDevices;  // IDirectInputDevice8A
};
extern HidWheelRegistryRecord HidWheelRegistry;

bool IsG923(const HidWheelDevice& wheel);

// Called by EnumerateDevices for vendors 046D and 1038: tries every model with AddHidWheel;
// for a G923 it then starts the vendor SDK and opens the wheels DirectInput lists. True when a
// model matched.
bool SetUpHidWheels(const HidSlot& slot, uint32_t deviceIndex);
// False unless the slot has the model's vendor and product id; otherwise shows the status
// text, registers under the model's name (no serial) and, when that succeeded, makes the
// record with the model's report bytes 1 and 2 and LED groups.
bool AddHidWheel(const HidSlot& slot, uint32_t deviceIndex, uint16_t vendorId, uint16_t productId,
                 const char* statusText, const char* registrationText, uint8_t reportByte1, uint8_t reportByte2,
                 int32_t groupA, int32_t groupB, int32_t groupC);

// The rev LEDs by style (RevLightStyle 99 to 106) and rev percentage (limited to 100); the
// KERS value and maximum feed style 106. A G923 in style 99 goes through the SDK, at most once
// per 20 ms; a Momo shows nothing.
void SetHidWheelRevLeds(HidWheelDevice* wheel, uint32_t percent, uint32_t style, uint32_t kersValue,
                        uint32_t kersMax);
// Writes the LED report (whether or not it changed) once 20 ms have passed since the last
// write; nothing for a G923 or while output is disabled. False when the write failed (a run of
// failed writes is logged once).
bool SendHidWheelReport(HidWheelDevice* wheel);
// The LED mask to 0; with `write` the report goes out at once (not while output is disabled),
// and a G923's SDK wheels go dark. False when the write failed (logged).
bool ShutOffHidWheel(HidWheelDevice* wheel, bool write);
// One output element into the LED report (see ApplyOutputElements).
void RenderHidWheelElement(HidWheelDevice& wheel, ElementView& view);
// One step of the start-up animation on every wheel: the LEDs one after the other.
void PlayHidWheelIntroStep(uint32_t step, bool testPattern);
// Closes the SDK wheels, releases the DirectInput devices, shuts the SDK down and empties the
// registry's lists. Device close and exit call it; a second call does nothing.
void ReleaseHidWheels(HidWheelRegistryRecord& registry);
// The exit-time release of HidWheelRegistry.
void DestroyHidWheelRegistry();

// The G923 start-up: the SDK, then DirectInput's attached game controllers; logs and shuts
// the SDK down again when no wheel could be opened.
void StartG923Wheels();

// The vendor wheel SDK and DirectInput, the edge of the G923 path (hid_wheel_device_win.cpp;
// a build without Win32 has no SDK: it is never registered there).
constexpr uint32_t WheelSdkOk = 0;
constexpr uint32_t WheelSdkAlreadyInitialised = 0x80000002;
constexpr uint32_t WheelSdkNotInitialised = 0x80000003;
constexpr uint32_t WheelSdkNotRegistered = 0x80000009;  // also the answer of a missing export

// Loads the SDK and binds its exports. 0, WheelSdkAlreadyInitialised, WheelSdkNotRegistered
// when it is not installed or can't be loaded, or another non-zero result when its signature
// does not check.
uint32_t WheelSdkInitialise();
uint32_t WheelSdkShutDown();
uint32_t WheelSdkPlayLeds(uint32_t sdkIndex, float current, float firstLed, float redLine);
uint32_t WheelSdkClose(uint32_t sdkIndex);
// Creates DirectInput, lets EnumLogitechWheelsCallback open every attached game controller
// the SDK supports into `registry`, and releases DirectInput again. False (printed) when
// DirectInput could not be created.
bool EnumerateDirectInputWheels(HidWheelRegistryRecord& registry);
void ReleaseDirectInputDevice(void* device);
