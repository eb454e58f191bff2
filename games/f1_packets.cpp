#include "games/f1_packets.h"

#include <cmath>
#include <cstdio>

#include "app/log.h"
#include "games/byte_fields.h"

uint32_t LastF1Frame = 0;

namespace {

// Header bytes read; the layout is the same in all three years.
constexpr size_t PacketIdByte = 5;
constexpr size_t SessionIdByte = 6;
constexpr size_t FrameByte = 18;
constexpr size_t PlayerIndexByte = 22;

enum F1PacketId : uint8_t {
    PacketMotion = 0,
    PacketSession = 1,
    PacketLapData = 2,
    PacketParticipants = 4,
    PacketCarSetups = 5,
    PacketCarTelemetry = 6,
    PacketCarStatus = 7,
    PacketFinalClassification = 8,
    PacketCarDamage = 10,
};

constexpr size_t NotRead = SIZE_MAX;

// A per-car array of a packet body: where element 0 starts and how long one element is.
struct CarArray {
    size_t Start = 0;
    size_t ElementSize = 0;  // 0: the year has no such packet
};

struct LapDataFields {
    bool TimesInMilliseconds;  // u32 ms, else f32 s
    size_t LastLap, CurrentLap, BestLap;
    bool SectorsInMilliseconds;  // u16 ms, else f32 s
    size_t Sector1, Sector2;
    size_t LapDistance, Position, Lap, Sector;
};

struct CarSetupFields {
    size_t DiffEntry, DiffPreload, DiffExit;
};

struct CarTelemetryFields {
    size_t BrakeTemps;
    size_t CoreTemps;  // the tyres' inner temperatures
    bool CoreTempsAreU16;
    size_t Pressures;
};

struct CarStatusFields {
    size_t TyreWear, Flag, StoredEnergy, HarvestedMguK, HarvestedMguH, Deployed;
};

struct F1Year {
    const char* Name;
    size_t BodyOffset;
    size_t CarCount;
    CarArray Motion, LapData, Participants, CarSetups, CarTelemetry, CarStatus,
        FinalClassification, CarDamage;
    LapDataFields Lap;
    size_t TeamId;
    CarSetupFields Setups;
    CarTelemetryFields Telemetry;
    CarStatusFields Status;
};

constexpr F1Year F12019{
    "F1 2019", 23, 20,
    {0, 60}, {0, 41}, {1, 54}, {0, 41}, {0, 66}, {0, 56}, {}, {},
    {false, 0, 4, 8, false, 12, 16, 20, 32, 33, 35},
    2,
    {2, NotRead, NotRead},
    {20, 36, true, 46},
    {23, 38, 39, 44, 48, 52},
};

constexpr F1Year F12020{
    "F1 2020", 24, 22,
    {0, 60}, {0, 53}, {1, 54}, {0, 49}, {0, 58}, {0, 60}, {}, {},
    {false, 0, 4, 12, true, 8, 10, 32, 44, 45, 47},
    2,
    {2, NotRead, NotRead},
    {20, 32, false, 38},
    {25, 42, 43, 48, 52, 56},
};

constexpr F1Year F12021{
    "F1 2021", 24, 22,
    {0, 60}, {0, 43}, {1, 56}, {0, 49}, {0, 60}, {0, 47}, {1, 37}, {0, 39},
    {true, 0, 4, NotRead, true, 8, 10, 12, 24, 25, 28},
    3,
    {NotRead, 2, 3},
    {22, 34, false, 40},
    {NotRead, 28, 29, 34, 38, 42},
};

// Offsets that are the same in every year, within the player's element.
namespace Motion {
constexpr size_t PositionX = 0, LateralAccel = 36, LongitudinalAccel = 40, VerticalAccel = 44,
                 Yaw = 48, Pitch = 52, Roll = 56;
}
namespace Session {  // within the body
constexpr size_t TotalLaps = 3, TrackLength = 4, SafetyCar = 124, FieldsEnd = 125;
}
namespace Telemetry {
constexpr size_t Speed = 0, Throttle = 2, Brake = 10, Clutch = 14, Gear = 15, Rpm = 16, Drs = 18,
                 RevPercent = 19;
}
namespace Status {
constexpr size_t EngineMap = 2, BrakeBias = 3, PitLimiter = 4, Fuel = 5, FuelCapacity = 9,
                 MaxRpm = 17, GearCount = 21, DrsAllowed = 22;
}
namespace Classification {
constexpr size_t BestLap = 6;
}

// Every field a year's table names lies within its element, so the reads below never come up
// empty and read zero for a missing field.
constexpr bool Fits(size_t offset, size_t width, const CarArray& array) {
    return offset == NotRead || (array.ElementSize != 0 && offset + width <= array.ElementSize);
}

constexpr bool FieldsFit(const F1Year& y) {
    const LapDataFields& l = y.Lap;
    size_t sector = l.SectorsInMilliseconds ? 2 : 4;
    return Fits(Motion::Roll, 4, y.Motion) && Fits(l.LastLap, 4, y.LapData) &&
           Fits(l.CurrentLap, 4, y.LapData) && Fits(l.BestLap, 4, y.LapData) &&
           Fits(l.Sector1, sector, y.LapData) && Fits(l.Sector2, sector, y.LapData) &&
           Fits(l.LapDistance, 4, y.LapData) && Fits(l.Position, 1, y.LapData) &&
           Fits(l.Lap, 1, y.LapData) && Fits(l.Sector, 1, y.LapData) &&
           Fits(y.TeamId, 1, y.Participants) && Fits(y.Setups.DiffEntry, 1, y.CarSetups) &&
           Fits(y.Setups.DiffPreload, 1, y.CarSetups) && Fits(y.Setups.DiffExit, 1, y.CarSetups) &&
           Fits(Telemetry::RevPercent, 1, y.CarTelemetry) &&
           Fits(y.Telemetry.BrakeTemps, 8, y.CarTelemetry) &&
           Fits(y.Telemetry.CoreTemps, y.Telemetry.CoreTempsAreU16 ? 8 : 4, y.CarTelemetry) &&
           Fits(y.Telemetry.Pressures, 16, y.CarTelemetry) &&
           Fits(Status::DrsAllowed, 1, y.CarStatus) && Fits(y.Status.TyreWear, 4, y.CarStatus) &&
           Fits(y.Status.Flag, 1, y.CarStatus) && Fits(y.Status.StoredEnergy, 4, y.CarStatus) &&
           Fits(y.Status.HarvestedMguK, 4, y.CarStatus) &&
           Fits(y.Status.HarvestedMguH, 4, y.CarStatus) && Fits(y.Status.Deployed, 4, y.CarStatus);
}
static_assert(FieldsFit(F12019) && FieldsFit(F12020) && FieldsFit(F12021));
static_assert(Fits(Classification::BestLap, 4, F12021.FinalClassification) &&
              Fits(0, 16, F12021.CarDamage));

template <typename T>
T Read(const ByteFields& fields, size_t offset) {
    return fields.Get<T>(offset).value_or(T{});
}

float ReadF32(const ByteFields& fields, size_t offset) {
    return Read<float>(fields, offset);
}

float Milliseconds(uint32_t ms) {
    return static_cast<float>(ms) / 1000.0f;
}

// The games list wheels rear left, rear right, front left, front right.
constexpr int RecordWheelOfGameWheel[TelemetryWheelCount] = {2, 3, 0, 1};

template <typename T>
void SetWheels(const ByteFields& element, size_t offset, float TelemetryWheel::*field,
               TelemetryRecord& record) {
    for (int i = 0; i < TelemetryWheelCount; ++i) {
        T value = Read<T>(element, offset + sizeof(T) * static_cast<size_t>(i));
        record.Wheels[RecordWheelOfGameWheel[i]].*field = static_cast<float>(value);
    }
}

void SetBit(uint32_t& word, uint32_t bit, bool on) {
    word = on ? (word | bit) : (word & ~bit);
}

// Rounded to the nearest whole number, halves away from zero.
float RoundedQuotient(float value, float divisor) {
    return std::round(value / divisor);
}

void DecodeMotion(const ByteFields& e, TelemetryRecord& record) {
    record.PositionX = ReadF32(e, Motion::PositionX);
    record.PositionY = ReadF32(e, Motion::PositionX + 4);
    record.PositionZ = ReadF32(e, Motion::PositionX + 8);
    record.LateralAccel = ReadF32(e, Motion::LateralAccel);
    record.LongitudinalAccel = ReadF32(e, Motion::LongitudinalAccel);
    record.VerticalAccel = ReadF32(e, Motion::VerticalAccel);
    record.Yaw = ReadF32(e, Motion::Yaw);
    record.Pitch = ReadF32(e, Motion::Pitch);
    record.Roll = ReadF32(e, Motion::Roll);
}

void DecodeSession(const ByteFields& body, TelemetryRecord& record) {
    record.TotalLaps = Read<uint8_t>(body, Session::TotalLaps);
    record.TrackLength = static_cast<float>(Read<uint16_t>(body, Session::TrackLength));
    SetBit(record.ExtraLightBits, ExtraSafetyCar, Read<uint8_t>(body, Session::SafetyCar) != 0);
}

void DecodeLapData(const F1Year& year, const ByteFields& e, TelemetryRecord& record) {
    const LapDataFields& f = year.Lap;
    auto time = [&](size_t offset) {
        if (f.TimesInMilliseconds) return Milliseconds(Read<uint32_t>(e, offset));
        return ReadF32(e, offset);
    };
    auto sector = [&](size_t offset) {
        if (f.SectorsInMilliseconds) return Milliseconds(Read<uint16_t>(e, offset));
        return ReadF32(e, offset);
    };
    record.LastLapTime = time(f.LastLap);
    record.CurrentLapTime = time(f.CurrentLap);
    if (f.BestLap != NotRead) record.BestLapTime = ReadF32(e, f.BestLap);
    float first = sector(f.Sector1);
    float second = sector(f.Sector2);
    if (first > 0.0f) record.LastSectorTime = first;
    if (second > 0.0f) record.LastSectorTime = second;
    record.LapDistance = ReadF32(e, f.LapDistance);
    record.Position = Read<uint8_t>(e, f.Position);
    record.Lap = Read<uint8_t>(e, f.Lap);
    record.Sector = Read<uint8_t>(e, f.Sector);
    record.DataValid = 1;
}

void DecodeParticipant(const F1Year& year, const ByteFields& e, TelemetryRecord& record) {
    // The car profile is chosen by this name.
    std::snprintf(record.VehicleName, sizeof record.VehicleName, "team_%u",
                  static_cast<unsigned>(Read<uint8_t>(e, year.TeamId)));
}

void DecodeCarSetup(const F1Year& year, const ByteFields& e, TelemetryRecord& record) {
    const CarSetupFields& f = year.Setups;
    if (f.DiffEntry != NotRead) record.DiffEntry = Read<uint8_t>(e, f.DiffEntry);
    if (f.DiffPreload != NotRead) record.DiffPreload = Read<uint8_t>(e, f.DiffPreload);
    if (f.DiffExit != NotRead) record.DiffExit = Read<uint8_t>(e, f.DiffExit);
}

void DecodeCarTelemetry(const F1Year& year, const ByteFields& e, TelemetryRecord& record) {
    const CarTelemetryFields& f = year.Telemetry;
    record.Speed = static_cast<float>(Read<uint16_t>(e, Telemetry::Speed)) / 3.6f;  // km/h
    record.Throttle = ReadF32(e, Telemetry::Throttle);
    record.Brake = ReadF32(e, Telemetry::Brake);
    record.Clutch = Read<uint8_t>(e, Telemetry::Clutch);  // 0 to 100
    record.GearCode = Read<int8_t>(e, Telemetry::Gear) + 1;  // -1 reverse
    record.Rpm = Read<uint16_t>(e, Telemetry::Rpm);
    bool drs = Read<uint8_t>(e, Telemetry::Drs) == 1;
    SetBit(record.DashLightBits, DashDrsActive, drs);
    SetBit(record.ExtraLightBits, ExtraDrsZone, drs);
    record.RevPercent = Read<uint8_t>(e, Telemetry::RevPercent);
    SetWheels<uint16_t>(e, f.BrakeTemps, &TelemetryWheel::BrakeTemp, record);
    if (f.CoreTempsAreU16)
        SetWheels<uint16_t>(e, f.CoreTemps, &TelemetryWheel::TyreCoreTemp, record);
    else
        SetWheels<uint8_t>(e, f.CoreTemps, &TelemetryWheel::TyreCoreTemp, record);
    SetWheels<float>(e, f.Pressures, &TelemetryWheel::TyrePressure, record);
}

void DecodeCarStatus(const F1Year& year, const ByteFields& e, TelemetryRecord& record) {
    const CarStatusFields& f = year.Status;
    record.EngineMap = static_cast<float>(Read<uint8_t>(e, Status::EngineMap) + 1);
    record.BrakeBias = static_cast<float>(Read<uint8_t>(e, Status::BrakeBias) * 100);
    SetBit(record.DashLightBits, DashPitLimiter, Read<uint8_t>(e, Status::PitLimiter) == 1);
    record.Fuel = ReadF32(e, Status::Fuel);
    record.FuelCapacity = ReadF32(e, Status::FuelCapacity);
    record.MaxRpm = Read<uint16_t>(e, Status::MaxRpm);
    record.GearCount = Read<uint8_t>(e, Status::GearCount);
    // Cleared again only by a car-telemetry packet whose DRS byte is not 1.
    if (Read<uint8_t>(e, Status::DrsAllowed) == 1) record.ExtraLightBits |= ExtraDrsZone;
    if (f.TyreWear != NotRead)
        SetWheels<uint8_t>(e, f.TyreWear, &TelemetryWheel::TyreWearPercent, record);
    uint8_t flag = Read<uint8_t>(e, f.Flag);
    SetBit(record.FlagBits, FlagGreen, flag == 1);
    SetBit(record.FlagBits, FlagBlue, flag == 2);
    SetBit(record.FlagBits, FlagYellow, flag == 3);
    SetBit(record.FlagBits, FlagRed, flag == 4);
    float stored = ReadF32(e, f.StoredEnergy);
    float harvested = ReadF32(e, f.HarvestedMguK) + ReadF32(e, f.HarvestedMguH);
    record.ErsPercent = RoundedQuotient(stored, 40000.0f);  // of the 4 MJ store
    record.ErsEnergy = RoundedQuotient(stored, 1000.0f);    // kJ
    record.MgukRegenGain = RoundedQuotient(harvested, 40000.0f);
    record.MgukDeployPercent = ReadF32(e, f.Deployed);
}

void DecodeFinalClassification(const ByteFields& e, TelemetryRecord& record) {
    record.BestLapTime = Milliseconds(Read<uint32_t>(e, Classification::BestLap));
}

void DecodeCarDamage(const ByteFields& e, TelemetryRecord& record) {
    SetWheels<float>(e, 0, &TelemetryWheel::TyreWearPercent, record);
}

const CarArray* CarArrayOf(const F1Year& year, uint8_t packetId) {
    switch (packetId) {
    case PacketMotion: return &year.Motion;
    case PacketLapData: return &year.LapData;
    case PacketParticipants: return &year.Participants;
    case PacketCarSetups: return &year.CarSetups;
    case PacketCarTelemetry: return &year.CarTelemetry;
    case PacketCarStatus: return &year.CarStatus;
    case PacketFinalClassification: return &year.FinalClassification;
    case PacketCarDamage: return &year.CarDamage;
    default: return nullptr;
    }
}

void DecodeBody(const F1Year& year, uint8_t packetId, uint8_t player, const ByteFields& body,
                TelemetryRecord& record) {
    if (packetId == PacketSession) {
        ByteFields session = body.Slice(0, Session::FieldsEnd);
        if (session.Length == 0)
            LogLine(6, "DEBUG: %s session packet of %u body bytes is too short, not read",
                    year.Name, static_cast<unsigned>(body.Length));
        else
            DecodeSession(session, record);
        return;
    }
    const CarArray* array = CarArrayOf(year, packetId);
    if (array == nullptr || array->ElementSize == 0) return;  // a packet this year does not read
    ByteFields element;
    if (player < year.CarCount)
        element = body.Slice(array->Start + player * array->ElementSize, array->ElementSize);
    if (element.Length == 0) {
        LogLine(6, "DEBUG: %s packet %u not read: player car %u lies beyond its %u body bytes",
                year.Name, static_cast<unsigned>(packetId), static_cast<unsigned>(player),
                static_cast<unsigned>(body.Length));
        return;
    }
    switch (packetId) {
    case PacketMotion: DecodeMotion(element, record); break;
    case PacketLapData: DecodeLapData(year, element, record); break;
    case PacketParticipants: DecodeParticipant(year, element, record); break;
    case PacketCarSetups: DecodeCarSetup(year, element, record); break;
    case PacketCarTelemetry: DecodeCarTelemetry(year, element, record); break;
    case PacketCarStatus: DecodeCarStatus(year, element, record); break;
    case PacketFinalClassification: DecodeFinalClassification(element, record); break;
    case PacketCarDamage: DecodeCarDamage(element, record); break;
    default: break;
    }
}

int ParseF1Packet(const F1Year& year, const uint8_t* bytes, size_t length,
                  TelemetryRecord& record) {
    ByteFields datagram{bytes, length};
    if (!datagram.Holds(0, year.BodyOffset)) {
        LogTooShort(year.Name, length);
        return F1PacketAccepted;  // a stray datagram: ignored, the game is still live
    }
    uint32_t frame = Read<uint32_t>(datagram, FrameByte);
    uint64_t session = Read<uint64_t>(datagram, SessionIdByte);
    if (session != record.SessionId) LastF1Frame = 0;  // a new session counts its frames afresh
    if (frame < LastF1Frame && frame != 0) return F1PacketRejected;
    LastF1Frame = frame;
    record.SessionId = session;
    ByteFields body = datagram.Slice(year.BodyOffset, length - year.BodyOffset);
    uint8_t packetId = Read<uint8_t>(datagram, PacketIdByte);
    uint8_t player = Read<uint8_t>(datagram, PlayerIndexByte);
    DecodeBody(year, packetId, player, body, record);
    return F1PacketAccepted;
}

}  // namespace

int ParseF12019Packet(const uint8_t* bytes, size_t length, TelemetryRecord& record) {
    return ParseF1Packet(F12019, bytes, length, record);
}

int ParseF12020Packet(const uint8_t* bytes, size_t length, TelemetryRecord& record) {
    return ParseF1Packet(F12020, bytes, length, record);
}

int ParseF12021Packet(const uint8_t* bytes, size_t length, TelemetryRecord& record) {
    return ParseF1Packet(F12021, bytes, length, record);
}
