// Shared by the Wine tests of the game connection: a recording telemetry engine, the tests'
// main window with the main loop's timers 3 and 4 wired as in the program, a recorder of the
// connection's window calls, a message pump, and a fixture writer that publishes a game's
// block under the game table's names, as the game or its plug-in would.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/connection_switch.h"
#include "app/log.h"
#include "app/main_timers.h"
#include "app/main_window_win.h"
#include "games/connection_ui.h"
#include "games/game_connection.h"
#include "games/game_table.h"
#include "games/shared_memory_source.h"
#include "hardware/telemetry_engine.h"
#include "settings/settings_state.h"
#include "shared/current_telemetry.h"
#include "shared/kart_block.h"
#include "shared/scs_block.h"
#include "tests/games/game_page_fixtures.h"
#include "tests/games/packet_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_main_window.h"

// ---- the recording engine

struct EngineCallRecord {
    EngineCall call;
    uint32_t gameId;  // ActiveGame's, as the engine sees it
    uint8_t dataValid;
    float rpm;
    uint32_t shiftFrequency;  // a setting of the loaded profile, as the engine would read it
    DWORD thread;
};

inline std::mutex engineCallLock;
inline std::vector<EngineCallRecord> engineCalls;
// Like the real engine, send the car name to the main window by a synchronous message.
inline std::atomic<bool> engineSendsCarName{false};

inline void RecordEngineCall(EngineCall call, uint32_t gameId, uint8_t dataValid) {
    {
        std::lock_guard<std::mutex> hold(engineCallLock);
        engineCalls.push_back(
            {call, gameId, dataValid, CurrentTelemetry.Rpm, ShiftLightsFrequency, GetCurrentThreadId()});
    }
    if (engineSendsCarName && MainWindow && call == EngineCallUpdate)
        SendMessageA(MainWindow, MsgSetItemText, IdcCar, reinterpret_cast<LPARAM>("car"));
}

inline std::vector<EngineCallRecord> EngineUpdates() {
    std::lock_guard<std::mutex> hold(engineCallLock);
    std::vector<EngineCallRecord> updates;
    for (const EngineCallRecord& record : engineCalls)
        if (record.call == EngineCallUpdate) updates.push_back(record);
    return updates;
}

inline void ClearEngineCalls() {
    std::lock_guard<std::mutex> hold(engineCallLock);
    engineCalls.clear();
}

// ---- the message loop

// Runs the UI thread's message loop for that long (real time: the source's timer and event
// waits are real ones).
inline void PumpMessages(DWORD milliseconds) {
    DWORD started = GetTickCount();
    MSG message;
    while (GetTickCount() - started < milliseconds) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// Runs the message loop until `done` holds or the limit passes; true when it held.
template <typename Done>
bool PumpUntil(Done done, DWORD limitMs = 5000) {
    DWORD started = GetTickCount();
    while (!done()) {
        if (GetTickCount() - started >= limitMs) return false;
        PumpMessages(10);
    }
    return true;
}

// ---- the main window: timers as the program's main loop handles them

inline WNDPROC testWindowProcedure = nullptr;

inline LRESULT CALLBACK MainLoopProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MsgApplyMainTimers) {
        ApplyMainTimerRequests();
        return 0;
    }
    if (message == WM_TIMER) {
        if (wParam == TimerReadSharedMemory) PollSharedMemoryTelemetry();
        return 0;
    }
    return CallWindowProcA(testWindowProcedure, window, message, wParam, lParam);
}

// The connection's window calls: texts go to the window as real messages, the rest is noted.
inline std::vector<std::pair<uint32_t, bool>> enabledControls;
inline size_t selectedProfileRow = NoProfileRow;
inline std::vector<size_t> fittedRows;
inline int settingsShown = 0;
// Profile loads (each followed by SettingsToControls) while a source was still open or read.
inline int settingsShownWhileConnected = 0;

inline const ConnectionUi RecordingUi{
    [](uint32_t id, const char* text) { MainWindowConnectionUi.SetItemText(id, text); },
    [](uint32_t id, bool enable) { enabledControls.emplace_back(id, enable); },
    [](size_t row) { selectedProfileRow = row; },
    []() { return selectedProfileRow; },
    [](size_t row) { fittedRows.push_back(row); },
    []() {
        ++settingsShown;
        if (ReaderThreadHandle || SharedMemory.Open) ++settingsShownWhileConnected;
    },
};

// The texts the main window got for one control, in order.
inline std::vector<std::string> TextsOf(uint32_t controlId) {
    std::vector<std::string> texts;
    for (const ReceivedMessage& message : ReceivedMessages())
        if (message.message == MsgSetItemText && message.wParam == controlId) texts.push_back(message.text);
    return texts;
}

inline bool LastControlState(uint32_t controlId, bool& enabled) {
    for (auto it = enabledControls.rbegin(); it != enabledControls.rend(); ++it) {
        if (it->first != controlId) continue;
        enabled = it->second;
        return true;
    }
    return false;
}

// True for an event without a name. The C++ runtime's mutex makes one the first time two
// threads meet on it and keeps it as long as the mutex lives, so such an event can appear in
// any round under load. No source under these tests opens an unnamed event.
inline bool IsUnnamedEvent(HANDLE handle) {
    using QueryObject = NTSTATUS(NTAPI*)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<QueryObject>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject")));
    alignas(8) unsigned char buffer[1024];
    ULONG length = 0;
    if (!query || query(handle, ObjectTypeInformation, buffer, sizeof buffer, &length) != 0) return false;
    const UNICODE_STRING& type = reinterpret_cast<PUBLIC_OBJECT_TYPE_INFORMATION*>(buffer)->TypeName;
    if (std::wstring_view(type.Buffer, type.Length / sizeof(wchar_t)) != L"Event") return false;
    if (query(handle, ObjectNameInformation, buffer, sizeof buffer, &length) != 0) return false;
    return reinterpret_cast<OBJECT_NAME_INFORMATION*>(buffer)->Name.Length == 0;
}

// The process's open handles that a source could leave behind: unnamed events left out. The
// handle table is probed, because Wine's GetProcessHandleCount reports 0 (Wine hands out the
// lowest free handle values).
inline DWORD OpenHandleCount() {
    DWORD count = 0;
    for (uintptr_t value = 4; value < 0x10000; value += 4) {
        HANDLE handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        if (GetHandleInformation(handle, &flags) && !IsUnnamedEvent(handle)) ++count;
    }
    return count;
}

// ---- the game side

// Creates a game's mapping (and its event) by name and publishes blocks in it. Waits while
// another test of the session still holds an object of that name.
struct FixtureWriter {
    HANDLE mapping = nullptr;
    HANDLE event = nullptr;
    uint8_t* view = nullptr;
    size_t size = 0;
    std::thread signaller;
    std::atomic<bool> stopSignalling{false};

    FixtureWriter() = default;
    FixtureWriter(const FixtureWriter&) = delete;
    FixtureWriter& operator=(const FixtureWriter&) = delete;
    ~FixtureWriter() { Close(); }

    bool CreateMapping(const char* name, size_t bytes) {
        size = bytes;
        for (int attempt = 0; attempt < 200; ++attempt) {
            mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                         static_cast<DWORD>(bytes), name);
            if (mapping && GetLastError() != ERROR_ALREADY_EXISTS) break;
            if (mapping) CloseHandle(mapping);
            mapping = nullptr;
            Sleep(50);
        }
        if (!mapping) return false;
        view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, bytes));
        return view != nullptr;
    }

    bool CreateDataEvent(const char* name, bool manualReset) {
        event = CreateEventA(nullptr, manualReset ? TRUE : FALSE, FALSE, name);
        return event != nullptr;
    }

    void Write(const std::vector<uint8_t>& block) {
        std::memcpy(view, block.data(), std::min(block.size(), size));
    }

    void Signal() { SetEvent(event); }

    // Sets the event every `periodMs` from a thread of its own, as a game publishing updates.
    void SignalEvery(DWORD periodMs) {
        signaller = std::thread([this, periodMs] {
            while (!stopSignalling) {
                SetEvent(event);
                Sleep(periodMs);
            }
        });
    }

    void Close() {
        stopSignalling = true;
        if (signaller.joinable()) signaller.join();
        if (view) UnmapViewOfFile(view);
        if (mapping) CloseHandle(mapping);
        if (event) CloseHandle(event);
        view = nullptr;
        mapping = event = nullptr;
    }
};

// The Rpm every decoded fixture block carries.
constexpr float FixtureRpm = 4321.0f;

// A live block of the game's format whose decoding gives FixtureRpm (for the Assetto Corsa
// titles their physics page); empty for the games that publish no block (they are only paced).
inline std::vector<uint8_t> LiveBlockFor(uint32_t gameId, float rpm = FixtureRpm) {
    switch (gameId) {
    case GameIdIRacing: return LiveIRacing(rpm).Build().Bytes;
    case GameIdRaceRoom: return LiveRaceRoomPage(rpm).Bytes;
    case GameIdAssettoCorsa: case GameIdAssettoCorsaCompetizione:
        return LiveAcPages(gameId == GameIdAssettoCorsaCompetizione, static_cast<int32_t>(rpm)).Physics.Bytes;
    case GameIdProjectCars: return LiveProjectCarsPage(rpm).Bytes;
    case GameIdProjectCars2: case GameIdAutomobilista2: return LiveProjectCars2Page(rpm).Bytes;
    case 3: case 4: case 5: case 6: case 7: case 8: case 50: case 58: case 56: {
        TelemetryRecord record{};
        record.DataValid = 1;
        record.Rpm = rpm;
        std::vector<uint8_t> bytes(sizeof record);
        std::memcpy(bytes.data(), &record, sizeof record);
        if (gameId != 56) bytes.resize(TelemetryPublishedSize);  // the plug-ins publish 1780
        return bytes;
    }
    case 9: case 11: case 12: case 13: case 14:
        return PacketBytes(180).Put<int32_t>(88, 3).Put<float>(24, rpm / 10.0f).Put<float>(28, 900.0f).Bytes;
    case 44: return PacketBytes(92).Put<int32_t>(4, static_cast<int32_t>(rpm)).Put<int32_t>(8, 9000).Bytes;
    case 45: case 46: return PacketBytes(16).Put<float>(4, rpm).Bytes;
    case 47: return PacketBytes(624).Put<float>(272, rpm).Bytes;
    case 53: case 57: {
        ScsTelemetryBlock block{};
        block.Rpm = rpm;
        std::vector<uint8_t> bytes(sizeof block);
        std::memcpy(bytes.data(), &block, sizeof block);
        return bytes;
    }
    case 43:
        return PacketBytes(sizeof(KartProxyBlock))
            .Put<int32_t>(0, 1)
            .Put<int32_t>(4, KartStateTelemetry)
            .Put<float>(KartOffset::Rpm, rpm)
            .Bytes;
    default: return {};
    }
}

// A game as the connection finds it: its mapping under the table's name holding a live block
// (the mapping at least as large as the block unless `mappingSize` is given), its event
// (manual-reset for OMSI, whose plug-in leaves it set), and for the Assetto Corsa titles their
// two further pages, live too.
struct GameFixture {
    FixtureWriter block, staticPage, graphicsPage;

    bool Create(const GameRecord& game, size_t mappingSize = 0) {
        std::vector<uint8_t> live = LiveBlockFor(game.Id);
        size_t size = mappingSize ? mappingSize : std::max<size_t>(4096, live.size());
        if (game.MappingName[0] && !block.CreateMapping(game.MappingName, size)) return false;
        if (game.HasDataEvent && game.EventName[0] &&
            !block.CreateDataEvent(game.EventName, game.Id == GameIdOmsi || game.Id == GameIdOmsi2))
            return false;
        if (game.Id == GameIdAssettoCorsa || game.Id == GameIdAssettoCorsaCompetizione) {
            if (!staticPage.CreateMapping(AcStaticPageName, 2048) || !graphicsPage.CreateMapping(AcGraphicsPageName, 2048))
                return false;
            AcFixturePages pages = LiveAcPages(game.Id == GameIdAssettoCorsaCompetizione, static_cast<int32_t>(FixtureRpm));
            staticPage.Write(pages.Static.Bytes);
            graphicsPage.Write(pages.Graphics.Bytes);
        }
        if (block.view && !live.empty()) block.Write(live);
        return true;
    }
};

// ---- the fixture

struct ConnectionTest : ::testing::Test {
    ScopedWorkingDir dir;
    ScopedTestMainWindow window;

    void SetUp() override {
        ResetLogForTests();
        OpenLog(9);
        InitSettingsDefaults();
        ResetTelemetryEngineForTests();
        BuildGameTable();
        ActiveGame = GameTable[0];
        IdleShown = 0;
        LoadedProfileIndex = 0;
        LogInSimWaiting = 1;
        std::memset(&CurrentTelemetry, 0, sizeof CurrentTelemetry);
        ClearEngineCalls();
        engineSendsCarName = false;
        SetEngineCallObserver(RecordEngineCall);
        enabledControls.clear();
        selectedProfileRow = NoProfileRow;
        fittedRows.clear();
        settingsShown = 0;
        settingsShownWhileConnected = 0;
        SetConnectionUi(&RecordingUi);
        testWindowProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MainLoopProcedure)));
        ResetMainTimersForTests();
        AttachMainTimerWindow(MainWindow);
        ClearReceivedMessages();
    }

    void TearDown() override {
        StopGameConnection();
        PumpMessages(20);
        SetEngineCallObserver(nullptr);
        engineSendsCarName = false;
        SetConnectionUi(nullptr);
        AttachMainTimerWindow(nullptr);
        ResetMainTimersForTests();
        FreeGameTable();
        ResetLogForTests();
    }

    static GameRecord* Game(uint32_t id) {
        for (GameRecord* game : GameTable)
            if (game->Id == id) return game;
        ADD_FAILURE() << "no game " << id;
        return GameTable[0];
    }

    // What the detection tick does around a start.
    static bool Connect(GameRecord* game) {
        TelemetryThreadRun = 1;
        GameRunning = 0;
        if (!StartGameConnection(game)) return false;
        ActiveGame = game;
        return true;
    }

    static void Disconnect() {
        StopGameConnection();
        ActiveGame = GameTable[0];
    }

    static std::vector<std::string> LogLines() {
        return ReadFileLines("lastlog.txt");
    }

    static bool Logged(const std::string& line) {
        std::vector<std::string> lines = LogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};
