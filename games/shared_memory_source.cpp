#include "games/shared_memory_source.h"

#include "app/log.h"
#include "app/main_window.h"
#include "games/assetto_corsa_reader.h"
#include "games/connection_ui.h"
#include "games/game_table.h"
#include "games/iracing_reader.h"
#include "games/project_cars_reader.h"
#include "games/raceroom_reader.h"
#include "games/shared_memory_decoders.h"

namespace {

GameReadResult ReadGamePages(uint32_t gameId, const SharedMemorySource& source, TelemetryRecord& record) {
    const uint8_t* view = source.SharedMemoryView;
    size_t size = source.SharedMemoryViewSize;
    AcPages ac{view, size, source.AcStaticView, source.AcStaticViewSize, source.AcGraphicsView,
               source.AcGraphicsViewSize};
    switch (gameId) {
    case GameIdIRacing: return ReadIRacingTelemetry(view, size, record);
    case GameIdRaceRoom: return ReadRaceRoomTelemetry(view, size, record);
    case GameIdAssettoCorsa: return ReadAssettoCorsaTelemetry(ac, record);
    case GameIdAssettoCorsaCompetizione: return ReadAccTelemetry(ac, record);
    case GameIdProjectCars: return ReadProjectCarsTelemetry(view, size, record);
    case GameIdProjectCars2: case GameIdAutomobilista2: return ReadProjectCars2Telemetry(view, size, record);
    default:
        DecodeSharedMemoryBlock(gameId, view, size, record);
        return GameReadDone;
    }
}

void WarnOnce(SharedMemorySource& source, GameReadResult result) {
    if (source.LayoutWarned) return;
    source.LayoutWarned = 1;
    const char* name = source.MappingName ? source.MappingName : "";
    size_t size = source.SharedMemoryViewSize;
    if (result == GameReadStaticPageTooSmall) {
        name = AcStaticPageName;
        size = source.AcStaticViewSize;
    } else if (result == GameReadGraphicsPageTooSmall) {
        name = AcGraphicsPageName;
        size = source.AcGraphicsViewSize;
    }
    const char* what = result == GameReadLayoutInvalid ? "holds a header that points beyond its"
                                                       : "is smaller than the game's layout:";
    LogLine(0, "WARNING: Shared memory \"%s\" %s %u bytes, no data read", name, what, static_cast<unsigned>(size));
}

}  // namespace

void ReadSharedMemoryBlock(uint32_t gameId, SharedMemorySource& source, TelemetryRecord& record) {
    GameReadResult result = ReadGamePages(gameId, source, record);
    if (result == GameReadVersionMismatch)
        UiSetItemText(IdcStatus, "Version mismatch");
    else if (result != GameReadDone)
        WarnOnce(source, result);
}
