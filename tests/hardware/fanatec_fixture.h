// Shared by the Fanatec tests: interfaces as the Fanatec devices present them on the simulated
// bus, rim reports, and the packets they are written.
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/fanatec_device.h"
#include "tests/hardware/hardware_fixture.h"

constexpr uint16_t FanatecVendor = 0x0EB7;
constexpr uint32_t FanatecInputLength = 64;

// 8-byte output reports (report id included) and 64-byte input reports, the rim id at byte 30.
inline SimHidInterface FanatecInterface(uint16_t productId, const char* serial, const char* product = "Fanatec") {
    SimHidInterface d = Interface(FanatecVendor, productId, serial, product);
    d.outputReportLength = FanatecReportLength;
    d.inputReportLength = FanatecInputLength;
    return d;
}

inline std::vector<uint8_t> RimReport(uint8_t rim) {
    std::vector<uint8_t> report(FanatecInputLength, 0);
    report[30] = rim;
    return report;
}

// The first input report goes to discovery's first read, the second to the rim detection of
// the registration.
inline SimHidInterface FanatecBase(uint16_t productId, const char* serial, uint8_t rim) {
    SimHidInterface d = FanatecInterface(productId, serial);
    d.inputReports = {RimReport(0xEE), RimReport(rim)};
    return d;
}

// The packet of one block as written: header, then the block.
inline std::vector<uint8_t> Packet(uint8_t reportId, FanatecBlock block) {
    std::vector<uint8_t> packet = {reportId, 0xF8, 0x09};
    packet.insert(packet.end(), block.begin(), block.end());
    return packet;
}

// The record made for an interface, by its output device.
inline FanatecDevice* FanatecRecordOf(SimHidId id) {
    for (FanatecDevice* record : FanatecDevices)
        if (SimHidInterfaceOf(record->device) == id) return record;
    return nullptr;
}

using Packets = std::vector<std::vector<uint8_t>>;

// A zeroed record of a product that no bus device backs: for the functions that only fill
// blocks.
inline FanatecDevice BareRecord(uint16_t productId = 0x0E03) {
    FanatecDevice record{};
    record.productId = productId;
    record.deviceIndex = 0;
    return record;
}
