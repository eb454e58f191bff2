// GP2 and GPE steering-wheel displays (1DD2:0C17, 2010 and 2012; the release tells them
// apart). Both show a gear code, a segmented rev bar and numeric fields that the device
// formats itself: the host sends raw numbers, not glyphs. The GP2 takes a 31-byte report, the
// GPE a 64-byte one with the same layout up to byte 24.
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"
#include "hardware/product_ids.h"

constexpr int Gp2ReportLength = 31;
constexpr int GpeReportLength = 64;
constexpr uint32_t Gp2DataInterval = 10;  // ms between two reports, both kinds

struct Gp2Device {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t release;   // selects the gear-code table
    uint16_t productId;
    uint8_t report[Gp2ReportLength];
    uint8_t lastSentReport[Gp2ReportLength];
    uint32_t lastSendTime;
};

struct GpeDevice {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device; may be a GP2's too
    uint16_t release;
    uint16_t productId;
    uint8_t report[GpeReportLength];
    uint8_t lastSentReport[GpeReportLength];
    uint32_t lastSendTime;
};

extern std::vector<Gp2Device*> Gp2Devices;
extern uint32_t Gp2PresentCount;
extern std::vector<GpeDevice*> GpeDevices;
extern uint32_t GpePresentCount;

// Registers the device and makes its record, appended to the kind's list; false when it could
// not register.
bool CreateGp2Device(const HidSlot& slot, uint32_t deviceIndex);
bool CreateGpeDevice(const HidSlot& slot, uint32_t deviceIndex);

// The report when it changed and 10 ms have passed since the last write; false when the write
// failed (logged; not retried until the report changes).
bool SendGp2Report(Gp2Device* device);
bool SendGpeReport(GpeDevice* device);

// Clears the report (then byte 1 = 1); with the write flag writes it at once unless output is
// disabled. Always true.
bool ShutOffGp2Device(Gp2Device* device, bool write);
bool ShutOffGpeDevice(GpeDevice* device, bool write);

// The rev bar (bytes 3 to 7) from a percentage; style 99 only, other styles leave it.
void SetGp2RevLeds(Gp2Device* device, uint32_t percent, uint32_t style);
void SetGp2RevLeds(GpeDevice* device, uint32_t percent, uint32_t style);
// Byte 2 from a gear code (0 reverse, 1 neutral, 2 first gear...), by the release's table.
void SetGp2GearCode(Gp2Device* device, uint32_t gearCode);
void SetGp2GearCode(GpeDevice* device, uint32_t gearCode);
// The value as a plain number into the field that the position picks; other positions write
// nothing.
void SetGp2DisplayField(Gp2Device* device, uint32_t value, uint32_t position);
void SetGpeDisplayField(GpeDevice* device, uint32_t value, uint32_t position);

// One output element into the report (see ApplyOutputElements).
void RenderGp2Element(Gp2Device& device, ElementView& view);
void RenderGpeElement(GpeDevice& device, ElementView& view);
// One step of the start-up animation on every device of the kind: the rev bar filling up, the
// gear code counting; with the test pattern the indicator LEDs too.
void PlayGp2IntroStep(uint32_t step, bool testPattern);
void PlayGpeIntroStep(uint32_t step, bool testPattern);
