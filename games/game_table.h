// Every supported game: how to find it (executable names), how to read it (source kind,
// shared-memory and event names), which profile to load, and a few behaviour flags.
#pragma once

#include <cstdint>
#include <vector>

enum GameKind : uint32_t {
    GameKindNone = 0,
    GameKindOutGauge = 1,      // OutGauge UDP, plus InSim where the record allows it
    GameKindOutSim = 2,        // the game's own UDP stream on the OutSim address
    GameKindSharedMemory = 3,  // named shared memory
};

constexpr int GameExeNameCount = 12;
constexpr int GameTextLength = 260;
constexpr int GameKeyLength = 32;

struct GameRecord {
    uint32_t Id;
    uint32_t Kind;      // GameKind
    uint32_t ExeCount;  // 0 means one name, in the first slot
    char ExeNames[GameExeNameCount][GameTextLength];
    char DisplayName[GameTextLength];
    char ProfileKey[GameKeyLength];
    uint8_t CarFromGame;
    uint8_t InSimCapable;
    uint8_t HasDataEvent;
    char MappingName[GameKeyLength];
    char EventName[GameKeyLength];
    uint8_t WheelLockBySpeed;
    uint8_t WheelLockByRotation;
    uint8_t FoundBySetup;
    uint8_t SuppliesLapDeltas;
};

constexpr uint32_t DefaultGameId = 60;  // the "no game" record
constexpr uint32_t GameIdLiveForSpeed = 0;
constexpr uint32_t GameIdIRacing = 2;
constexpr uint32_t GameIdRFactorPro = 8;
constexpr uint32_t GameIdRaceRoom = 10;
constexpr uint32_t GameIdF12019 = 36;
constexpr uint32_t GameIdF12020 = 37;
constexpr uint32_t GameIdF12021 = 38;
constexpr uint32_t GameIdForzaHorizon4 = 39;
constexpr uint32_t GameIdForzaMotorsport7 = 40;
constexpr uint32_t GameIdKartRacingPro = 43;
constexpr uint32_t GameIdOmsi = 45;
constexpr uint32_t GameIdOmsi2 = 46;
constexpr uint32_t GameIdAssettoCorsa = 48;
constexpr uint32_t GameIdAssettoCorsaCompetizione = 49;
constexpr uint32_t GameIdProjectCars = 51;
constexpr uint32_t GameIdProjectCars2 = 52;
constexpr uint32_t GameIdEuroTruck2 = 53;
constexpr uint32_t GameIdNascar2003 = 54;
constexpr uint32_t GameIdAmericanTruck = 57;
constexpr uint32_t GameIdAutomobilista2 = 59;

// In table order; a record's position is its table index (the profile list's row).
extern std::vector<GameRecord*> GameTable;
// The record of the current connection; the default record while no game runs.
extern GameRecord* ActiveGame;

// Creates the 59 records in table order. Called once at start-up.
void BuildGameTable();
// Deletes every record and empties the table (at exit).
void FreeGameTable();
