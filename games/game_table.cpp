#include "game_table.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

std::vector<GameRecord*> GameTable;
GameRecord* ActiveGame = nullptr;

namespace {

enum GameFlag : unsigned {
    FlagA = 1u << 0,  // car name comes from the game
    FlagI = 1u << 1,  // InSim capable
    FlagE = 1u << 2,  // shared memory has a data event
    FlagU = 1u << 3,  // wheel-lock test by wheel speed
    FlagR = 1u << 4,  // wheel-lock test by wheel rotation
    FlagP = 1u << 5,  // the game supplies lap deltas
};

struct GameRow {
    uint32_t id;
    uint32_t kind;
    std::initializer_list<const char*> exeNames;
    const char* displayName;
    const char* profileKey;
    const char* mappingName;
    const char* eventName;
    unsigned flags;
};

// Table order is the profile list's order: the default record first, then the games nearly
// by display name. OMSI must stay before OMSI 2 (detection tells them apart by folder).
const GameRow GameRows[] = {
    {60, 0, {}, "(Default profile)", "default", "", "", FlagA},
    {57, 3, {"amtrucks.exe"}, "American Truck Simulator", "amtrucks", "$ETS2$", "$ETS2Event$", FlagA | FlagE},
    {48, 3, {"acs.exe", "acs_pro.exe", "acs_x86.exe", "acs_dmm.exe"}, "Assetto Corsa", "ac", "acpmf_physics", "", FlagA},
    {49, 3, {"ac2-win64-shipping.exe"}, "Assetto Corsa Competizione", "acc", "acpmf_physics", "", FlagA},
    {58, 3, {"ams.exe"}, "Automobilista", "automobilista", "$Vornelux_v2_rFactor$", "$Vornelux_v2_rFactorEvent$", FlagA | FlagE},
    {59, 3, {"ams2.exe", "ams2avx.exe"}, "Automobilista 2", "automobilista2", "$pcars2$", "", FlagA},
    {1, 1, {"beamng.drive.exe"}, "BeamNG", "beamng", "", "", 0},
    {5, 3, {"marcas.exe"}, "Copa Petrobras de Marcas", "copamarcas", "$Vornelux_v2_rFactor$", "$Vornelux_v2_rFactorEvent$", FlagA | FlagE | FlagR},
    {16, 2, {"dirt.exe"}, "DiRT", "dirt", "", "", FlagU},
    {17, 2, {"dirt2_game.exe"}, "DiRT 2", "dirt2", "", "", FlagU},
    {18, 2, {"dirt3.exe", "dirt3_game.exe"}, "DiRT 3", "dirt3", "", "", FlagU},
    {19, 2, {"dirt4.exe", "dirt4_game.exe"}, "DiRT 4", "dirt4", "", "", FlagU},
    {20, 2, {"drt.exe"}, "DiRT Rally", "dirtrally", "", "", FlagU},
    {21, 2, {"dirtrally2.exe"}, "DiRT Rally 2.0", "dirtrally2", "", "", FlagU},
    {22, 2, {"showdown.exe", "showdown_avx.exe"}, "DiRT Showdown", "dirtshowdown", "", "", FlagU},
    {11, 3, {"dtm_experience_demo.exe", "dtm_experience.exe"}, "DTM Experience", "dtm", "$Race$", "", 0},
    {53, 3, {"eurotrucks2.exe"}, "Euro Truck Simulator 2", "ets2", "$ETS2$", "$ETS2Event$", FlagA | FlagE},
    {27, 2, {"f1_2010.exe"}, "F1 2010", "f1_2010", "", "", FlagU},
    {28, 2, {"f1_2011.exe"}, "F1 2011", "f1_2011", "", "", FlagU},
    {29, 2, {"f1_2012.exe"}, "F1 2012", "f1_2012", "", "", FlagU},
    {30, 2, {"f1_2013.exe"}, "F1 2013", "f1_2013", "", "", FlagU},
    {31, 2, {"f1_2014.exe"}, "F1 2014", "f1_2014", "", "", FlagU},
    {32, 2, {"f1_2015.exe"}, "F1 2015", "f1_2015", "", "", FlagU},
    {33, 2, {"f1_2016.exe"}, "F1 2016", "f1_2016", "", "", FlagU},
    {34, 2, {"f1_2017.exe"}, "F1 2017", "f1_2017", "", "", FlagU},
    {35, 2, {"f1_2018.exe"}, "F1 2018", "f1_2018", "", "", FlagU},
    {36, 2, {"f1_2019.exe", "f1_2019_dx12.exe"}, "F1 2019", "f1_2019", "", "", FlagA | FlagU},
    {37, 2, {"f1_2020.exe", "f1_2020_dx12.exe"}, "F1 2020", "f1_2020", "", "", FlagA | FlagU},
    {38, 2, {"f1_2021.exe", "f1_2021_dx12.exe"}, "F1 2021", "f1_2021", "", "", FlagA | FlagU},
    {50, 3, {"ftruck.exe"}, "Formula Truck", "ftruck", "$Vornelux_v2_rFactor$", "$Vornelux_v2_rFactorEvent$", FlagA | FlagE},
    {39, 2, {"forzahorizon4.exe"}, "Forza Horizon 4", "fh4", "", "", FlagA},
    {40, 2, {"forzamotorsport7.exe"}, "Forza Motorsport 7", "fm7", "", "", FlagA},
    {4, 3, {"gsc.exe"}, "Game Stock Car", "gamestockcar", "$Vornelux_v2_rFactor$", "$Vornelux_v2_rFactorEvent$", FlagA | FlagE},
    {24, 2, {"grid2.exe"}, "GRID 2", "grid2", "", "", FlagU},
    {26, 2, {"grid_dx12.exe"}, "GRID (2019)", "grid2019", "", "", FlagU},
    {25, 2, {"gridautosport_avx.exe", "gridautosport.exe"}, "GRID Autosport", "gridauto", "", "", FlagU},
    {9, 3, {"gtl.exe"}, "GT Legends", "gtlegends", "$gtlegends$", "", 0},
    {13, 3, {"gtr.exe"}, "GTR", "gtr", "$simbin$", "", 0},
    {14, 3, {"gtr2.exe"}, "GTR2", "gtr2", "$gtr2$", "", 0},
    {2, 3, {"iracingsim.exe", "iracingsim64.exe", "iracingsim64dx11.exe"}, "iRacing", "iracing", "Local\\IRSDKMemMapFileName", "Local\\IRSDKDataValidEvent", FlagA | FlagE | FlagP},
    {43, 3, {"kart.exe"}, "Kart Racing Pro", "krp", "Local\\KRPProxyObject", "", FlagA | FlagU},
    {0, 1, {"lfs.exe"}, "Live For Speed", "lfs", "", "", FlagA | FlagI},
    {54, 3, {"nr2003.exe"}, "NASCAR 2003 Season", "nr2003", "", "", FlagE | FlagR},
    {44, 3, {"nks.exe"}, "netKar PRO", "nkpro", "Local\\nkpmf", "", FlagA},
    {45, 3, {"omsi.exe"}, "OMSI", "omsi", "$OMSI$", "$OMSIEvent$", FlagA | FlagE},
    {46, 3, {"omsi.exe"}, "OMSI 2", "omsi2", "$OMSI$", "$OMSIEvent$", FlagA | FlagE},
    {56, 3, {"panthera.exe"}, "Panthera Racer", "panthera", "racer_shm", "", FlagA},
    {51, 3, {"pcars.exe", "pcars64.exe"}, "Project C.A.R.S.", "pcars", "$pcars$", "", FlagA | FlagR | FlagP},
    {52, 3, {"pcars2gld.exe", "pcars2qa.exe", "pcars2avx.exe"}, "Project C.A.R.S. 2", "pcars2", "$pcars2$", "", FlagA | FlagR | FlagP},
    {12, 3, {"race_steam.exe", "race07.exe", "game.exe", "stcc.exe"}, "Race 07 (series)", "race", "$Race$", "", 0},
    {23, 2, {"grid.exe"}, "Race Driver GRID", "grid", "", "", FlagU},
    {10, 3, {"rrre.exe", "rrg.exe", "rrre64.exe"}, "Raceroom Experience", "raceroom", "$R3E", "", FlagA},
    {6, 3, {"rfactor.exe"}, "rFactor", "rfactor", "$Vornelux_v2_rFactor$", "$Vornelux_v2_rFactorEvent$", FlagA | FlagE | FlagR},
    {7, 3, {"rfactor2.exe"}, "rFactor 2", "rfactor2", "$Vornelux_v2_rFactor2$", "$Vornelux_v2_rFactor2Event$", FlagA | FlagE | FlagR},
    {8, 3, {"rfactorpro.exe", "rfactorpro_x64.exe", "rfpro.exe", "rfpro_x64.exe", "rfpro_dx11.exe", "rfpro_dx11_x64.exe", "rfactorpro aiw editor_x64.exe", "rfactorpro aiw editor_dx11_x64.exe", "rfpro aiw editor_x64.exe", "rfpro aiw editor_dx11_x64.exe", "rfactorpro_dx11.exe", "rfactorpro_dx11_x64.exe"}, "rFactor PRO", "rfactorpro", "$Vornelux_v2_rFactorPro$", "$Vornelux_v2_rFactorProEvent$", FlagA | FlagE | FlagR},
    {41, 1, {"richardburnsrally_nosse.exe", "richardburnsrally_sse.exe"}, "Richard Burns Rally", "rbr", "", "", 0},
    {42, 1, {"ror.exe"}, "Rigs of Rods", "ror", "", "", 0},
    {3, 3, {"simracewaygame.exe"}, "SimRaceWay", "simraceway", "$Vornelux_v2_rFactor$", "$Vornelux_v2_rFactorEvent$", FlagA | FlagE},
    {47, 3, {"x-motor racing.exe"}, "X-Motor Racing", "xmr", "XMR_SDK", "", FlagA},
};

template <size_t N>
void CopyText(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}

GameRecord* MakeRecord(const GameRow& row) {
    GameRecord* record = new GameRecord{};
    record->Id = row.id;
    record->Kind = row.kind;
    record->ExeCount = row.exeNames.size() > 1 ? static_cast<uint32_t>(row.exeNames.size()) : 0;
    int slot = 0;
    for (const char* name : row.exeNames) {
        if (slot == GameExeNameCount) break;
        CopyText(record->ExeNames[slot++], name);
    }
    CopyText(record->DisplayName, row.displayName);
    CopyText(record->ProfileKey, row.profileKey);
    CopyText(record->MappingName, row.mappingName);
    CopyText(record->EventName, row.eventName);
    record->CarFromGame = (row.flags & FlagA) != 0;
    record->InSimCapable = (row.flags & FlagI) != 0;
    record->HasDataEvent = (row.flags & FlagE) != 0;
    record->WheelLockBySpeed = (row.flags & FlagU) != 0;
    record->WheelLockByRotation = (row.flags & FlagR) != 0;
    record->SuppliesLapDeltas = (row.flags & FlagP) != 0;
    return record;
}

}  // namespace

void BuildGameTable() {
    GameTable.reserve(std::size(GameRows));
    for (const GameRow& row : GameRows) GameTable.push_back(MakeRecord(row));
}

void FreeGameTable() {
    ActiveGame = nullptr;
    for (GameRecord* record : GameTable) delete record;
    GameTable.clear();
}
