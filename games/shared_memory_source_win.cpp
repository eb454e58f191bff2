#include <windows.h>

#include "app/clock.h"
#include "app/log.h"
#include "app/main_timers.h"
#include "games/game_connection.h"
#include "games/game_table.h"
#include "games/reader_thread.h"
#include "games/shared_memory_decoders.h"
#include "games/shared_memory_source.h"
#include "hardware/telemetry_engine.h"
#include "shared/current_telemetry.h"

SharedMemorySource SharedMemory{};

namespace {

struct PageLines {
    const char* openFailed;
    const char* opened;
    const char* mapFailed;
    const char* mapped;
    uint32_t successLevel;
};

constexpr PageLines MainPageLines{"Error opening MMF", "Opened MMF", "Error reading MMF view",
                                  "Opened MMF view", 0};
constexpr PageLines AcPageLines{"Error opening second MMF", "Opened up second MMF",
                                "Error reading second MMF view", "Opened up second MMF view", 6};

// A view covers whole pages; what lies beyond the mapping's own size in its last page reads
// as zero, so the region is what a decoder may read.
size_t ReadableSize(const void* view) {
    MEMORY_BASIC_INFORMATION info{};
    return VirtualQuery(view, &info, sizeof info) == sizeof info ? info.RegionSize : 0;
}

bool OpenPage(const char* name, const PageLines& lines, void*& mapping, const uint8_t*& view, size_t& size) {
    mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (!mapping) {
        LogCritical(lines.openFailed);
        return false;
    }
    LogText(lines.successLevel, lines.opened);
    view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    if (!view) {
        LogCritical(lines.mapFailed);
        return false;
    }
    LogText(lines.successLevel, lines.mapped);
    size = ReadableSize(view);
    return true;
}

void ClosePage(void*& mapping, const uint8_t*& view, size_t& size) {
    if (view) UnmapViewOfFile(view);
    if (mapping) CloseHandle(mapping);
    mapping = nullptr;
    view = nullptr;
    size = 0;
}

// One round of the event thread: up to 100 ms for the game's next update, decoded when it came.
void ReadSignalledBlock(uint32_t gameId) {
    HANDLE event = SharedMemory.SharedMemoryEvent;
    if (!event) {  // a game without a block of its own: the round only paces the engine
        ClockSleep(SharedMemoryEventWaitMs);
        return;
    }
    if (WaitForSingleObject(event, SharedMemoryEventWaitMs) != WAIT_OBJECT_0) return;
    ReadSharedMemoryBlock(gameId, SharedMemory, CurrentTelemetry);
    if (SharedMemoryEventNeedsReset(gameId)) ResetEvent(event);
}

}  // namespace

bool OpenSharedMemoryTelemetry(const char* mappingName, const char* eventName, uint8_t hasEvent,
                               bool resetEvent) {
    SharedMemory.MappingName = mappingName;
    SharedMemory.EventName = eventName;
    SharedMemory.HasEvent = hasEvent;
    SharedMemory.Open = 1;
    LogLine(4, "Size of Memory: %i", static_cast<int>(sizeof(TelemetryRecord)));
    if (!OpenPage(mappingName, MainPageLines, SharedMemory.SharedMemoryMapping, SharedMemory.SharedMemoryView,
                  SharedMemory.SharedMemoryViewSize)) {
        CloseSharedMemoryTelemetry();
        return false;
    }
    if (!hasEvent) return true;
    DWORD access = SYNCHRONIZE | (resetEvent ? EVENT_MODIFY_STATE : 0);
    SharedMemory.SharedMemoryEvent = OpenEventA(access, FALSE, eventName);
    if (!SharedMemory.SharedMemoryEvent) {
        LogCritical("Error opening MMF event");
        CloseSharedMemoryTelemetry();
        return false;
    }
    LogText(0, "Opened MMF event");
    return true;
}

bool OpenAssettoCorsaPages() {
    if (OpenPage(AcStaticPageName, AcPageLines, SharedMemory.AcStaticMapping, SharedMemory.AcStaticView,
                 SharedMemory.AcStaticViewSize) &&
        OpenPage(AcGraphicsPageName, AcPageLines, SharedMemory.AcGraphicsMapping, SharedMemory.AcGraphicsView,
                 SharedMemory.AcGraphicsViewSize))
        return true;
    CloseSharedMemoryTelemetry();
    return false;
}

void CloseSharedMemoryTelemetry() {
    if (SharedMemory.SharedMemoryEvent) CloseHandle(SharedMemory.SharedMemoryEvent);
    ClosePage(SharedMemory.SharedMemoryMapping, SharedMemory.SharedMemoryView,
              SharedMemory.SharedMemoryViewSize);
    ClosePage(SharedMemory.AcStaticMapping, SharedMemory.AcStaticView, SharedMemory.AcStaticViewSize);
    ClosePage(SharedMemory.AcGraphicsMapping, SharedMemory.AcGraphicsView, SharedMemory.AcGraphicsViewSize);
    SharedMemory = SharedMemorySource{};
}

void PollSharedMemoryTelemetry() {
    GameRecord* game = ActiveGame;
    // A tick that was already queued when its connection stopped finds no source of its game.
    if (!game || game->Kind != GameKindSharedMemory) return;
    if (game->HasDataEvent) {
        StopMainTimer(TimerReadSharedMemory);
        if (ReaderThreadHandle || !TelemetryThreadRun) return;
        ReaderThreadHandle = StartThread(SharedMemoryEventThread, game);
        if (!ReaderThreadHandle) LogCritical("CRITICAL: Failed to create MMF event thread, exiting.");
        return;
    }
    if (!SharedMemory.SharedMemoryView) return;
    ReadSharedMemoryBlock(game->Id, SharedMemory, CurrentTelemetry);
    ProcessTelemetryUpdate();
}

uint32_t SharedMemoryEventThread(void* parameter) {
    const GameRecord* game = static_cast<const GameRecord*>(parameter);
    if (!game || game->Id == DefaultGameId) return 0;
    while (TelemetryThreadRun && ActiveGame == game) {
        ReadSignalledBlock(game->Id);
        ProcessTelemetryUpdate();
    }
    return 0;
}
