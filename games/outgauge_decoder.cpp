#include "games/outgauge_decoder.h"

#include "games/byte_fields.h"

namespace {

struct DashLightPair {
    uint32_t Shown;
    uint32_t Bits;
};

const DashLightPair DashLightMap[] = {
    {0x1, DashUpshift},
    {0x2, DashHeadlights},
    {0x4, DashHandbrake},
    {0x8, DashPitLimiter},
    {0x10, DashWarningTractionControl},
    {0x20, DashSignalLeft},
    {0x40, DashSignalRight},
    {0x80, DashSignalLeft | DashSignalRight},  // hazard lights
    {0x100, DashWarningOil},
    {0x200, DashWarningBattery},
    {0x400, DashWarningAbs},
};

// The game's word of lights shown, as DashLightBits (the whole word).
uint32_t OutGaugeDashLights(uint32_t shown) {
    uint32_t bits = 0;
    for (const DashLightPair& pair : DashLightMap)
        if (shown & pair.Shown) bits |= pair.Bits;
    return bits;
}

}  // namespace

int DecodeOutGaugePacket(const uint8_t* bytes, size_t length, TelemetryRecord& record) {
    if (length == 0) return OutGaugeEmpty;
    if (length != OutGaugePacketSize && length != OutGaugePacketWithIdSize)
        return OutGaugeUnknownSize;
    BlockImage<OutGaugePacketSize> p;
    if (!CopyBlockImage(bytes, length, p)) return OutGaugeEmpty;
    CopyBlockName<4, 4>(p, record.VehicleName);  // car code
    record.GearCode = BlockField<uint8_t, 10>(p);
    record.PlayerId = BlockField<uint8_t, 11>(p);
    record.Speed = BlockField<float, 12>(p) + 0.15f;
    record.Rpm = BlockField<float, 16>(p);
    record.EngineTemp = BlockField<float, 24>(p);
    record.Fuel = BlockField<float, 28>(p) * 100.0f;  // fraction to percent
    record.OilPressure = BlockField<float, 32>(p);
    record.OilTemp = BlockField<float, 36>(p);
    record.DashLightBits = OutGaugeDashLights(BlockField<uint32_t, 44>(p));
    record.Throttle = BlockField<float, 48>(p);
    record.Brake = BlockField<float, 52>(p);
    record.Clutch = BlockField<float, 56>(p);
    record.DataValid = 1;
    record.InSimPlayerData = 1;
    return OutGaugeDecoded;
}
