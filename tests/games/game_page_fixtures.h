// Pages as the games write them: RaceRoom, the Assetto Corsa titles, the Project CARS titles
// and iRacing, each a live page at the offsets the readers decode. The reader tests add their
// own fields; the connection tests publish them under the game table's mapping names.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "games/assetto_corsa_reader.h"
#include "games/iracing_reader.h"
#include "games/project_cars_reader.h"
#include "games/raceroom_reader.h"
#include "tests/games/packet_bytes.h"

// A prefilled record (see PrefilledRecord) marked live, and what a reader that refuses its
// input or finds it not live must leave of a record: the same bytes with DataValid 0.
inline TelemetryRecord LivePrefilledRecord() {
    TelemetryRecord record = PrefilledRecord();
    record.DataValid = 1;
    return record;
}

inline TelemetryRecord NotLive(TelemetryRecord record) {
    record.DataValid = 0;
    return record;
}

// RaceRoom: not paused, not in the menus; rpm is given as the game's tenth.
inline PacketBytes LiveRaceRoomPage(float rpm) {
    return std::move(PacketBytes(RaceRoomPageSize).Put<float>(1340, rpm / 10.0f).Put<float>(1344, 900.0f));
}

// Assetto Corsa: the three pages, status "live".
struct AcFixturePages {
    PacketBytes Physics{AcPhysicsPageSize};
    PacketBytes Static{AcStaticPageSize};
    PacketBytes Graphics{AcGraphicsPageSize};

    AcPages Pages() const {
        return {Physics.data(), Physics.size(), Static.data(), Static.size(), Graphics.data(), Graphics.size()};
    }
};

inline PacketBytes& PutUtf16(PacketBytes& page, size_t offset, const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) page.Put<uint16_t>(offset + 2 * i, static_cast<uint16_t>(text[i]));
    return page;
}

inline AcFixturePages LiveAcPages(bool competizione, int32_t rpm) {
    AcFixturePages pages;
    if (competizione) pages.Graphics = PacketBytes(AccGraphicsPageSize);
    pages.Physics.Put<int32_t>(20, rpm);
    pages.Static.Put<int32_t>(412, 9000);
    pages.Graphics.Put<int32_t>(4, 2);
    return pages;
}

// Project CARS: layout version 5 (the first title), game state "playing".
inline PacketBytes LiveProjectCarsPage(float rpm) {
    return std::move(PacketBytes(ProjectCarsPageSize)
                         .Put<uint32_t>(0, ProjectCarsLayoutVersion)
                         .Put<uint32_t>(8, 2)
                         .Put<float>(6848, rpm)
                         .Put<float>(6852, 9000.0f));
}

inline PacketBytes LiveProjectCars2Page(float rpm) {
    return std::move(PacketBytes(ProjectCars2PageSize).Put<uint32_t>(8, 2).Put<float>(6852, rpm).Put<float>(6856, 9000.0f));
}

// iRacing's mapping: header, variable headers, session-info text, then the variable buffers,
// every buffer holding the same values until a test changes one.
struct IRacingFixture {
    struct Var {
        std::string Name;
        int32_t Type;  // 0 char, 1 bool, 2 int, 3 bit field, 4 float, 5 double
        int32_t Count;
        std::vector<uint8_t> Value;
    };

    std::vector<Var> Vars;
    std::string SessionInfo;
    int32_t Status = IRacingStatusConnected;
    int32_t BufferCount = 3;
    std::vector<int32_t> TickCounts = {10, 11, 12};  // the last buffer is the newest

    template <typename T>
    IRacingFixture& Set(const std::string& name, T value) {
        static_assert(sizeof(T) <= 8);
        int32_t type = std::is_same_v<T, float> ? 4 : std::is_same_v<T, double> ? 5
                     : std::is_same_v<T, uint8_t> ? 1 : std::is_same_v<T, uint32_t> ? 3 : 2;
        std::vector<uint8_t> bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        for (Var& var : Vars)
            if (var.Name == name) {
                var.Type = type;
                var.Value = bytes;
                return *this;
            }
        Vars.push_back({name, type, 1, bytes});
        return *this;
    }

    size_t VarHeadersAt() const { return IRacingHeaderSize; }
    size_t SessionInfoAt() const { return VarHeadersAt() + IRacingVarHeaderSize * Vars.size(); }
    // Each variable has 8 bytes of its own in a buffer.
    size_t BufferLength() const { return Vars.empty() ? 8 : 8 * Vars.size(); }
    size_t BufferAt(int32_t i) const {
        return (SessionInfoAt() + SessionInfo.size() + 1 + 15) / 16 * 16 + BufferLength() * static_cast<size_t>(i);
    }
    size_t VarOffset(const std::string& name) const {
        for (size_t i = 0; i < Vars.size(); ++i)
            if (Vars[i].Name == name) return 8 * i;
        return SIZE_MAX;
    }

    PacketBytes Build(size_t mappingSize = 0) const {
        size_t end = BufferAt(BufferCount);
        PacketBytes bytes(mappingSize > end ? mappingSize : end);
        bytes.Put<int32_t>(0, 2).Put<int32_t>(4, Status).Put<int32_t>(8, 60);
        bytes.Put<int32_t>(16, static_cast<int32_t>(SessionInfo.size() + 1));
        bytes.Put<int32_t>(20, static_cast<int32_t>(SessionInfoAt()));
        bytes.Put<int32_t>(24, static_cast<int32_t>(Vars.size()));
        bytes.Put<int32_t>(28, static_cast<int32_t>(VarHeadersAt()));
        bytes.Put<int32_t>(32, BufferCount).Put<int32_t>(36, static_cast<int32_t>(BufferLength()));
        for (int32_t i = 0; i < BufferCount; ++i) {
            size_t entry = 48 + 16 * static_cast<size_t>(i);
            bytes.Put<int32_t>(entry, TickCounts[static_cast<size_t>(i)]);
            bytes.Put<int32_t>(entry + 4, static_cast<int32_t>(BufferAt(i)));
        }
        for (size_t v = 0; v < Vars.size(); ++v) {
            size_t header = VarHeadersAt() + IRacingVarHeaderSize * v;
            bytes.Put<int32_t>(header, Vars[v].Type).Put<int32_t>(header + 4, static_cast<int32_t>(8 * v));
            bytes.Put<int32_t>(header + 8, Vars[v].Count).PutText(header + 16, Vars[v].Name.c_str(), 32);
        }
        std::memcpy(bytes.Bytes.data() + SessionInfoAt(), SessionInfo.data(), SessionInfo.size());
        for (int32_t i = 0; i < BufferCount; ++i)
            for (size_t v = 0; v < Vars.size(); ++v)
                std::memcpy(bytes.Bytes.data() + BufferAt(i) + 8 * v, Vars[v].Value.data(), Vars[v].Value.size());
        return bytes;
    }
};

// On track, connected, oil above 0 degrees; the given rpm.
inline IRacingFixture LiveIRacing(float rpm) {
    IRacingFixture fixture;
    fixture.Set<uint8_t>("IsOnTrack", 1).Set("OilTemp", 90.0f).Set("WaterTemp", 85.0f).Set("RPM", rpm);
    fixture.SessionInfo = "---\nDriverInfo:\n DriverCarIdx: 0\n";
    return fixture;
}
