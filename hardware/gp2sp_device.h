// SimPrecision Wheel Displays of vendor 16D0 (product 0C17) in two firmware generations:
// GP2SP (release below 0300) with a 62-byte report and GP2SP-64 (from 0300 on) with a 64-byte
// report. Both take raw numbers in numbered channels; byte 0 is report id 1.
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"
#include "hardware/product_ids.h"

constexpr int Gp2SpReportLength = 62;
constexpr int Gp2Sp64ReportLength = 64;
constexpr uint32_t Gp2SpDataInterval = 10;    // ms between two reports
constexpr uint32_t Gp2Sp64DataInterval = 50;  // ms between two reports

struct Gp2SpDevice {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t release;
    uint16_t productId;
    uint8_t report[Gp2SpReportLength];
    uint8_t lastSentReport[Gp2SpReportLength];
    uint32_t lastSendTime;
};

struct Gp2Sp64Device {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t release;
    uint16_t productId;
    uint8_t report[Gp2Sp64ReportLength];  // byte 62 set by function 94, byte 63 a mode byte
    uint8_t lastSentReport[Gp2Sp64ReportLength];
    uint32_t lastSendTime;
};

extern std::vector<Gp2SpDevice*> Gp2SpDevices;
extern uint32_t Gp2SpPresentCount;
extern std::vector<Gp2Sp64Device*> Gp2Sp64Devices;
extern uint32_t Gp2Sp64PresentCount;

// Registers the device and makes its record, appended to the kind's list; false when it could
// not register.
bool CreateGp2SpDevice(const HidSlot& slot, uint32_t deviceIndex);
bool CreateGp2Sp64Device(const HidSlot& slot, uint32_t deviceIndex);

// The report when it changed and the kind's interval (10 or 50 ms) has passed since the last
// write; false when the write failed (logged; not retried until the report changes).
bool SendGp2SpReport(Gp2SpDevice* device);
bool SendGp2Sp64Report(Gp2Sp64Device* device);

// The whole report 0, then byte 0 = 1; with the write flag written at once unless output is
// disabled. Always true.
bool ShutOffGp2SpDevice(Gp2SpDevice* device, bool write);
bool ShutOffGp2Sp64Device(Gp2Sp64Device* device, bool write);

// The value as a raw number into the channel's bytes; a channel the kind lacks writes nothing.
void SetGp2SpDisplayField(Gp2SpDevice* device, uint32_t value, uint32_t channel);
void SetGp2Sp64DisplayField(Gp2Sp64Device* device, uint32_t value, uint32_t channel);

// One output element into the report (see ApplyOutputElements).
void RenderGp2SpElement(Gp2SpDevice& device, ElementView& view);
void RenderGp2Sp64Element(Gp2Sp64Device& device, ElementView& view);
// One step of the start-up animation on every device of the kind: the rev LEDs adding up, the
// gear counting; with the test pattern the indicator LEDs too.
void PlayGp2SpIntroStep(uint32_t step, bool testPattern);
void PlayGp2Sp64IntroStep(uint32_t step, bool testPattern);
