#include "games/game_udp_decoder.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "games/byte_fields.h"
#include "games/game_table.h"

namespace {

constexpr size_t ForzaSledSize = 232;
constexpr size_t ForzaDashFieldsSize = 76;  // up to the gear byte
constexpr size_t ForzaMotorsportLength = 311;
constexpr size_t ForzaHorizonLength = 324;

// Codemasters datagram lengths that change the decoding.
constexpr size_t CodemastersFullLength = 1289;
constexpr size_t CodemastersUnscaledLength = 280;  // gear and rpm as they are
constexpr size_t CodemastersShortestLength = 148;
constexpr size_t CodemastersRpmLength = 152;
constexpr size_t CodemastersNoGearCountLength = 252;

// Record wheel order (front left, front right, rear left, rear right) to datagram offsets.
constexpr size_t CodemastersWheelSpeeds[TelemetryWheelCount] = {108, 112, 100, 104};
constexpr size_t CodemastersBrakeTemps[TelemetryWheelCount] = {212, 216, 204, 208};

void Assign(float& field, std::optional<float> value, float scale = 1.0f) {
    if (value) field = *value * scale;
}

// "Whole" values: the float truncated to an unsigned integer.
void AssignWhole(int32_t& field, std::optional<float> value, int32_t add = 0) {
    if (value) field = AddWrapping(static_cast<int32_t>(TruncateToUInt32(*value)), add);
}

void AssignSectorTimes(const ByteFields& p, TelemetryRecord& record, size_t first, size_t second) {
    for (size_t offset : {first, second}) {
        std::optional<float> time = p.F32(offset);
        if (time && *time > 0.0f) record.LastSectorTime = *time;
    }
}

// A game that reports 2 of 10 litres has no fuel model: the tank reads full.
void AssignFuel(const ByteFields& p, TelemetryRecord& record) {
    std::optional<float> fuel = p.F32(180);
    std::optional<float> capacity = p.F32(184);
    if (fuel && capacity && *fuel == 2.0f && *capacity == 10.0f) {
        record.Fuel = 100.0f;
        record.FuelCapacity = 100.0f;
        return;
    }
    Assign(record.Fuel, fuel);
    Assign(record.FuelCapacity, capacity);
}

// A car without an energy store reports a maximum of 0: no percentage to show.
float ErsPercentOf(float stored, float maximum) {
    if (!(maximum > 0.0f)) return 0.0f;
    float percent = stored / (maximum / 100.0f);
    return std::isfinite(percent) ? percent : 0.0f;
}

void AssignErsAndDrs(const ByteFields& p, TelemetryRecord& record) {
    std::optional<float> stored = p.F32(160);
    std::optional<float> maximum = p.F32(164);
    if (stored && maximum) record.ErsPercent = ErsPercentOf(*stored, *maximum);
    if (maximum) record.ErsMax = *maximum / 1000.0f;
    if (std::optional<float> drs = p.F32(168))
        record.DashLightBits = *drs == 1.0f ? DashDrsActive : 0u;
}

void DecodeCodemastersFull(const ByteFields& p, TelemetryRecord& record) {
    if (std::optional<float> gear = p.F32(132)) record.GearCode = TruncateToInt32(*gear);
    Assign(record.Speed, p.F32(28));
    if (std::optional<uint8_t> bias = p.U8(313)) record.BrakeBias = static_cast<float>(*bias * 100);
    Assign(record.CurrentLapTime, p.F32(4));
    Assign(record.Rpm, p.F32(148));
    AssignWhole(record.Position, p.F32(156));
    AssignWhole(record.Lap, p.F32(144), 1);
    AssignWhole(record.TotalLaps, p.F32(240));
    Assign(record.LastLapTime, p.F32(248));
    Assign(record.TrackLength, p.F32(244));
    Assign(record.LapDistance, p.F32(8));
    AssignWhole(record.Sector, p.F32(192));
    AssignFuel(p, record);
    AssignErsAndDrs(p, record);
    AssignSectorTimes(p, record, 196, 200);
    AssignWhole(record.GearCount, p.F32(260));
    Assign(record.MaxRpm, p.F32(252));
}

// The shorter layouts: each known length ends the decoding where its datagram ends.
void DecodeCodemastersByLength(const ByteFields& p, TelemetryRecord& record) {
    const size_t n = p.Length;
    const bool unscaled = n == CodemastersUnscaledLength;
    const float rpmScale = unscaled ? 1.0f : 10.0f;
    record.Fuel = 100.0f;
    if (std::optional<float> gearValue = p.F32(132)) {
        int32_t gear = TruncateToInt32(*gearValue);
        if (unscaled) record.GearCode = gear;
        else record.GearCode = gear == 10 ? 0 : AddWrapping(gear, 1);  // 10 is reverse
    }
    Assign(record.Speed, p.F32(28));
    for (int w = 0; w < TelemetryWheelCount; ++w)
        Assign(record.Wheels[w].WheelSpeed, p.F32(CodemastersWheelSpeeds[w]));
    AssignWhole(record.Lap, p.F32(144));
    Assign(record.LapDistance, p.F32(8));  // in every layout; the track length, if any, is at 244
    Assign(record.CurrentLapTime, p.F32(4));
    if (n == CodemastersShortestLength) return;
    Assign(record.Rpm, p.F32(148), rpmScale);
    if (n == CodemastersRpmLength) return;
    AssignWhole(record.Position, p.F32(156));
    AssignWhole(record.Lap, p.F32(144), 1);  // the lap counter; 236 holds the team
    AssignWhole(record.TotalLaps, p.F32(240));
    Assign(record.LastLapTime, p.F32(248));
    Assign(record.TrackLength, p.F32(244));
    AssignWhole(record.Sector, p.F32(192));  // 188 is the in-pits flag
    AssignFuel(p, record);
    AssignErsAndDrs(p, record);
    AssignSectorTimes(p, record, 196, 200);
    for (int w = 0; w < TelemetryWheelCount; ++w)
        Assign(record.Wheels[w].BrakeTemp, p.F32(CodemastersBrakeTemps[w]));
    if (n == CodemastersNoGearCountLength) return;
    AssignWhole(record.GearCount, p.F32(260));
    Assign(record.MaxRpm, p.F32(252), rpmScale);
}

}  // namespace

void DecodeCodemastersPacket(const uint8_t* bytes, size_t length, TelemetryRecord& record) {
    ByteFields p{bytes, length};
    Assign(record.LateralAccel, p.F32(136));
    Assign(record.VerticalAccel, p.F32(288));
    Assign(record.LongitudinalAccel, p.F32(140));
    record.DataValid = 1;
    record.ExtraLightBits = 0;
    Assign(record.Throttle, p.F32(116));
    Assign(record.Brake, p.F32(124));
    Assign(record.Clutch, p.F32(128));
    if (length == CodemastersFullLength) DecodeCodemastersFull(p, record);
    else DecodeCodemastersByLength(p, record);
}

int DecodeForzaPacket(const uint8_t* bytes, size_t length, TelemetryRecord& record) {
    BlockImage<ForzaSledSize> sled;
    if (!CopyBlockImage(bytes, length, sled)) {
        LogTooShort("Forza datagram", length);
        return GameUdpDecoded;  // a stray datagram: ignored, the game is still live
    }
    record.DataValid = BlockField<int32_t, 0>(sled) != 0;  // 0 while in the menus
    record.Rpm = BlockField<float, 16>(sled);
    record.MaxRpm = BlockField<float, 8>(sled);
    std::snprintf(record.VehicleName, sizeof record.VehicleName, "car_%i_%i",
                  static_cast<int>(BlockField<int32_t, 216>(sled)),
                  static_cast<int>(BlockField<int32_t, 212>(sled)));
    size_t dashStart = length == ForzaHorizonLength      ? 244
                       : length == ForzaMotorsportLength ? 232
                                                         : 0;
    BlockImage<ForzaDashFieldsSize> dash;
    if (dashStart == 0 || !CopyBlockImage(bytes + dashStart, length - dashStart, dash))
        return GameUdpDecoded;
    record.Speed = BlockField<float, 12>(dash);
    record.Fuel = BlockField<float, 44>(dash);
    record.BestLapTime = BlockField<float, 52>(dash);
    record.LastLapTime = BlockField<float, 56>(dash);
    record.CurrentLapTime = BlockField<float, 60>(dash);
    record.Lap = BlockField<uint16_t, 68>(dash);
    record.Position = BlockField<uint8_t, 70>(dash);
    record.GearCode = BlockField<uint8_t, 75>(dash) + 1;
    return GameUdpDecoded;
}

int DecodeGameUdpPacket(uint32_t gameId, const uint8_t* bytes, size_t length,
                        TelemetryRecord& record) {
    if (bytes == nullptr || length == 0) return GameUdpRejected;
    switch (gameId) {
    case GameIdForzaHorizon4:
    case GameIdForzaMotorsport7:
        return DecodeForzaPacket(bytes, length, record);
    case GameIdF12019:
        return ParseF12019Packet(bytes, length, record);
    case GameIdF12020:
        return ParseF12020Packet(bytes, length, record);
    case GameIdF12021:
        return ParseF12021Packet(bytes, length, record);
    default:
        DecodeCodemastersPacket(bytes, length, record);
        return GameUdpDecoded;
    }
}
