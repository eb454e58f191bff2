// The readers of the games' own shared memory and the session-info parser fed random input:
// under AddressSanitizer and UBSan no read may leave the bytes given and nothing undefined may
// happen; a page that is not read changes only DataValid, and names stay terminated. Most
// inputs are made live, so that the decoding behind the liveness tests runs too.
//     VORNELUX_FUZZ_ITERATIONS=200000 build/host/tests/test_games_game_reader_fuzz
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/assetto_corsa_reader.h"
#include "games/iracing_reader.h"
#include "games/iracing_session_info.h"
#include "games/project_cars_reader.h"
#include "games/raceroom_reader.h"
#include "tests/games/fuzzer.h"
#include "tests/games/game_page_fixtures.h"
#include "tests/games/packet_bytes.h"

namespace {

template <typename T>
void PutIfRoom(std::vector<uint8_t>& bytes, size_t offset, T value) {
    if (offset + sizeof value <= bytes.size()) std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A read that was refused changed only DataValid, to 0.
void CheckOutcome(GameReadResult result, const TelemetryRecord& before, const TelemetryRecord& after) {
    ASSERT_TRUE(result >= GameReadDone && result <= GameReadVersionMismatch);
    if (result != GameReadDone) {
        ASSERT_TRUE(SameBytes(after, NotLive(before))) << result;
    }
    ASSERT_TRUE(NamesTerminated(after));
}

TEST(GameReaderFuzz, RaceRoomAndProjectCarsPages) {
    Fuzzer fuzz;
    TelemetryRecord record = PrefilledRecord();
    for (uint64_t i = 0; i < CostlyIterations(8); ++i) {  // pages of 7 to 39 KB each
        size_t game = fuzz.Below(3);
        const size_t sizes[] = {RaceRoomPageSize, ProjectCarsPageSize, ProjectCars2PageSize};
        std::vector<uint8_t> page = fuzz.Bytes(fuzz.Length({sizes[game]}, sizes[game] + 64));
        if (fuzz.Below(4) != 0) {  // live, with a viewed participant near the array's end
            PutIfRoom<int32_t>(page, 16, 0);
            PutIfRoom<int32_t>(page, 20, game == 0 ? 0 : static_cast<int32_t>(fuzz.Below(70)) - 2);
            if (game != 0) PutIfRoom<uint32_t>(page, 8, 2);
            if (game == 1) PutIfRoom<uint32_t>(page, 0, ProjectCarsLayoutVersion);
        }
        TelemetryRecord before = record;
        GameReadResult result = game == 0   ? ReadRaceRoomTelemetry(page.data(), page.size(), record)
                                : game == 1 ? ReadProjectCarsTelemetry(page.data(), page.size(), record)
                                            : ReadProjectCars2Telemetry(page.data(), page.size(), record);
        CheckOutcome(result, before, record);
    }
}

TEST(GameReaderFuzz, AssettoCorsaPages) {
    Fuzzer fuzz;
    TelemetryRecord record = PrefilledRecord();
    for (uint64_t i = 0; i < Iterations; ++i) {
        bool competizione = fuzz.Below(2) == 1;
        std::vector<uint8_t> physics = fuzz.Bytes(fuzz.Length({AcPhysicsPageSize}, 1024));
        std::vector<uint8_t> statics = fuzz.Bytes(fuzz.Length({AcStaticPageSize}, 1024));
        std::vector<uint8_t> graphics = fuzz.Bytes(fuzz.Length({AcGraphicsPageSize, AccGraphicsPageSize}, 2048));
        if (fuzz.Below(4) != 0) {
            PutIfRoom<int32_t>(graphics, 4, 2);
            int32_t slot = static_cast<int32_t>(fuzz.Below(64)) - 2;
            PutIfRoom<int32_t>(graphics, competizione ? 1216 : 1212, slot);
            for (size_t k = 0; competizione && k < AcCarSlots; ++k)
                PutIfRoom<int32_t>(graphics, 976 + 4 * k, static_cast<int32_t>(fuzz.Below(64)));
        }
        AcPages pages{physics.data(), physics.size(), statics.data(), statics.size(), graphics.data(), graphics.size()};
        TelemetryRecord before = record;
        GameReadResult result = competizione ? ReadAccTelemetry(pages, record) : ReadAssettoCorsaTelemetry(pages, record);
        CheckOutcome(result, before, record);
    }
}

IRacingFixture FuzzedIRacing() {
    IRacingFixture f = LiveIRacing(7000.0f);
    f.Set("Speed", 50.0f).Set<int32_t>("Gear", 3).Set<int32_t>("SessionNum", 0).Set<int32_t>("DRS_Status", 3);
    f.Set("FuelLevel", 20.0f).Set("FuelLevelPct", 0.5f).Set<uint32_t>("SessionFlags", 0xFFFFFFFF);
    f.Set<uint32_t>("EngineWarnings", 0x3F).Set("LFtempCR", 80.0f).Set(std::string(40, 'x'), 1.0);
    f.SessionInfo =
        "DriverInfo:\n DriverCarIdx: 1\n DriverCarSLFirstRPM: 6000\n DriverCarSLShiftRPM: 7000\n"
        " DriverCarSLLastRPM: 7500\n Drivers:\n - CarIdx: 1\n   CarPath: car\n"
        "SessionInfo:\n Sessions:\n - SessionNum: 0\n   ResultsPositions:\n   - Position: 1\n     CarIdx: 1\n";
    return f;
}

// A valid mapping with random damage: header fields set to awkward values, random bytes
// anywhere, the session text or the whole mapping cut short.
TEST(GameReaderFuzz, IRacingMappings) {
    Fuzzer fuzz;
    IRacingFixture fixture = FuzzedIRacing();
    const PacketBytes valid = fixture.Build();
    const int32_t awkward[] = {0, 1, -1, 4, 5, 112, INT32_MAX, INT32_MIN, 0x7FFFFFF0,
                               static_cast<int32_t>(valid.size()), static_cast<int32_t>(valid.size()) - 4};
    TelemetryRecord record = PrefilledRecord();
    for (uint64_t i = 0; i < Iterations; ++i) {
        std::vector<uint8_t> mapping = valid.Bytes;
        for (size_t n = fuzz.Below(4); n > 0; --n)
            PutIfRoom<int32_t>(mapping, 4 * fuzz.Below(28), awkward[fuzz.Below(std::size(awkward))]);
        for (size_t n = fuzz.Below(16); n > 0; --n) mapping[fuzz.Below(mapping.size())] = static_cast<uint8_t>(fuzz.random());
        if (fuzz.Below(4) == 0) mapping.resize(fuzz.Below(mapping.size() + 1));
        std::vector<uint8_t> exact(mapping);  // a heap block of exactly the mapping's length
        TelemetryRecord before = record;
        CheckOutcome(ReadIRacingTelemetry(exact.data(), exact.size(), record), before, record);
    }
}

// Texts and paths built from the parser's own tokens.
TEST(GameReaderFuzz, SessionInfoTexts) {
    const char* const tokens[] = {"A", "B", "Car", "CarIdx", ":", ": ", " ", "  ", "-", " - ", "\n", "\r", "\r\n",
                                  "1", "10", "{", "}", "{1}", "x y", "\0"};
    const char* const pathTokens[] = {"A:", "B:", "Car:", "CarIdx:", "{1}", "{10}", "{", "}", " ", "-"};
    Fuzzer fuzz;
    for (uint64_t i = 0; i < Iterations; ++i) {
        std::string text;
        for (size_t n = fuzz.Below(60); n > 0; --n) {
            const char* token = tokens[fuzz.Below(std::size(tokens))];
            text += *token ? std::string(token) : std::string(1, '\0');
        }
        std::string path;
        for (size_t n = 1 + fuzz.Below(5); n > 0; --n) path += pathTokens[fuzz.Below(std::size(pathTokens))];
        std::vector<char> bytes(text.begin(), text.end());
        const char* value = nullptr;
        size_t length = 0;
        if (ParseSessionInfoYaml(bytes.data(), bytes.size(), path.c_str(), &value, &length)) {
            ASSERT_GE(value, bytes.data());
            ASSERT_LE(value + length, bytes.data() + bytes.size());
        }
        SessionInfoText info{bytes.data(), bytes.size()};
        SessionInfoInt(info, path.c_str());
        SessionInfoFloat(info, path.c_str());
    }
}

}  // namespace
