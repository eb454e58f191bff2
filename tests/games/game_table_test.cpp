#include "games/game_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace {

template <size_t N>
bool Terminated(const char (&field)[N]) {
    return std::memchr(field, '\0', N) != nullptr;
}

int NameCount(const GameRecord& record) {
    return record.ExeCount == 0 ? 1 : static_cast<int>(record.ExeCount);
}

struct GameTableTest : ::testing::Test {
    void SetUp() override { BuildGameTable(); }
    void TearDown() override { FreeGameTable(); }
};

TEST_F(GameTableTest, HoldsTheDefaultRecordAndFiftyEightGames) {
    ASSERT_EQ(GameTable.size(), 59u);
    const GameRecord& first = *GameTable[0];
    EXPECT_EQ(first.Id, DefaultGameId);
    EXPECT_EQ(first.Kind, GameKindNone);
    EXPECT_STREQ(first.DisplayName, "(Default profile)");
    EXPECT_STREQ(first.ProfileKey, "default");
    EXPECT_EQ(first.CarFromGame, 1);
    EXPECT_EQ(first.ExeCount, 0u);
    EXPECT_STREQ(first.ExeNames[0], "") << "no running process may match the default record";
    for (size_t i = 1; i < GameTable.size(); ++i) EXPECT_NE(GameTable[i]->Kind, GameKindNone) << i;
}

TEST_F(GameTableTest, IdsAndProfileKeysAreUnique) {
    std::set<uint32_t> ids;
    std::set<std::string> keys;
    for (const GameRecord* record : GameTable) {
        EXPECT_TRUE(ids.insert(record->Id).second) << "id " << record->Id;
        EXPECT_TRUE(keys.insert(record->ProfileKey).second) << record->ProfileKey;
        EXPECT_NE(record->Id, 15u);
        EXPECT_NE(record->Id, 55u);
    }
}

TEST_F(GameTableTest, EveryTextFitsItsFieldAndNamesAreLowerCase) {
    for (const GameRecord* record : GameTable) {
        EXPECT_TRUE(Terminated(record->DisplayName) && Terminated(record->ProfileKey) &&
                    Terminated(record->MappingName) && Terminated(record->EventName))
            << record->DisplayName;
        EXPECT_NE(record->ExeCount, 1u) << "one name is stored with a count of 0";
        EXPECT_LE(record->ExeCount, static_cast<uint32_t>(GameExeNameCount));
        for (int n = 0; n < NameCount(*record); ++n) {
            const char* name = record->ExeNames[n];
            ASSERT_TRUE(Terminated(record->ExeNames[n]));
            if (record->Id == DefaultGameId) continue;
            EXPECT_GT(std::strlen(name), 4u) << record->DisplayName;
            EXPECT_STREQ(name + std::strlen(name) - 4, ".exe") << name;
            for (const char* c = name; *c; ++c) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(*c))) << name;
        }
        for (int n = NameCount(*record); n < GameExeNameCount; ++n) EXPECT_STREQ(record->ExeNames[n], "");
    }
}

TEST_F(GameTableTest, SharedMemoryRecordsNameTheirSource) {
    for (const GameRecord* record : GameTable) {
        bool sharedMemory = record->Kind == GameKindSharedMemory;
        if (record->HasDataEvent) {
            EXPECT_TRUE(sharedMemory) << record->DisplayName;
        }
        if (!sharedMemory) {
            EXPECT_STREQ(record->MappingName, "") << record->DisplayName;
            continue;
        }
        if (record->Id == GameIdNascar2003) {
            // Evented, but neither mapping nor event is named: its connection has nothing to open.
            EXPECT_EQ(record->HasDataEvent, 1);
            EXPECT_STREQ(record->MappingName, "");
            continue;
        }
        EXPECT_STRNE(record->MappingName, "") << record->DisplayName;
        EXPECT_EQ(record->HasDataEvent != 0, record->EventName[0] != '\0') << record->DisplayName;
    }
}

TEST_F(GameTableTest, RecordsOtherPartsDependOn) {
    auto byId = [](uint32_t id) -> const GameRecord* {
        for (const GameRecord* record : GameTable)
            if (record->Id == id) return record;
        return nullptr;
    };
    const GameRecord* lfs = byId(GameIdLiveForSpeed);
    ASSERT_TRUE(lfs);
    EXPECT_EQ(lfs->Kind, GameKindOutGauge);
    EXPECT_EQ(lfs->InSimCapable, 1);

    const GameRecord* rfpro = byId(GameIdRFactorPro);
    ASSERT_TRUE(rfpro);
    EXPECT_STREQ(rfpro->MappingName, "$Vornelux_v2_rFactorPro$");
    EXPECT_STREQ(rfpro->EventName, "$Vornelux_v2_rFactorProEvent$");
    EXPECT_EQ(rfpro->ExeCount, 12u);

    EXPECT_STREQ(byId(GameIdKartRacingPro)->MappingName, "Local\\KRPProxyObject");
    EXPECT_STREQ(byId(GameIdEuroTruck2)->MappingName, "$ETS2$");
    EXPECT_STREQ(byId(GameIdAmericanTruck)->EventName, "$ETS2Event$");
    EXPECT_STREQ(byId(GameIdIRacing)->MappingName, "Local\\IRSDKMemMapFileName");
    EXPECT_EQ(byId(GameIdIRacing)->SuppliesLapDeltas, 1);
    for (uint32_t id : {GameIdF12019, GameIdF12020, GameIdF12021, GameIdForzaHorizon4, GameIdForzaMotorsport7})
        EXPECT_EQ(byId(id)->Kind, GameKindOutSim) << id;

    // OMSI and OMSI 2 share an executable; detection relies on OMSI standing first.
    size_t omsi = 0, omsi2 = 0;
    for (size_t i = 0; i < GameTable.size(); ++i) {
        if (GameTable[i]->Id == GameIdOmsi) omsi = i;
        if (GameTable[i]->Id == GameIdOmsi2) omsi2 = i;
    }
    EXPECT_LT(omsi, omsi2);
    EXPECT_STREQ(GameTable[omsi]->ExeNames[0], GameTable[omsi2]->ExeNames[0]);
}

TEST(GameTableLifetime, FreeEmptiesTheTableAndForgetsTheActiveGame) {
    BuildGameTable();
    ActiveGame = GameTable[3];
    FreeGameTable();
    EXPECT_TRUE(GameTable.empty());
    EXPECT_EQ(ActiveGame, nullptr);
}

}  // namespace
