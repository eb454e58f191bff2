// Shared by the Wine tests of the shell: the real main dialog started in a fresh working folder
// with the recording stand-ins in place of enumeration, detection and the connection, registry
// keys of the test's own, and a message pump.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/debug_view.h"
#include "app/main_timers.h"
#include "app/main_window_controls_win.h"
#include "app/main_window_win.h"
#include "app/program_win.h"
#include "app/registry_win.h"
#include "app/shell_calls.h"
#include "app/tray_win.h"
#include "app/update_check.h"
#include "app/update_check_win.h"
#include "games/game_connection.h"
#include "games/game_table.h"
#include "hardware/command_trace.h"
#include "hardware/device_discovery.h"
#include "hardware/telemetry_engine.h"
#include "settings/profile.h"
#include "settings/settings_state.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/sim_hid_bus.h"
#include "tests/support/test_mutexes.h"
#include "tests/app/shell_standins.h"

// ---- windows

// Handles the messages waiting for this thread, for that long.
inline void PumpMessages(DWORD milliseconds) {
    DWORD started = GetTickCount();
    MSG message;
    do {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - started < milliseconds);
}

inline std::string ControlText(HWND window, uint32_t controlId) {
    char text[256] = "";
    GetDlgItemTextA(window, static_cast<int>(controlId), text, sizeof text);
    return text;
}

inline bool ControlEnabled(uint32_t controlId) {
    return IsWindowEnabled(GetDlgItem(MainWindow, static_cast<int>(controlId))) != FALSE;
}

inline bool ControlVisible(uint32_t controlId) {
    return (GetWindowLongA(GetDlgItem(MainWindow, static_cast<int>(controlId)), GWL_STYLE) & WS_VISIBLE) != 0;
}

inline void Tick(uint32_t timerId) { SendMessageA(MainWindow, WM_TIMER, timerId, 0); }

// ---- the fixture

// Registry keys of this test process under the current user.
inline std::string ScratchKey(const char* name) {
    return "Software\\VorneluxTest-" + std::to_string(GetCurrentProcessId()) + "\\" + name;
}

inline void DeleteScratchKeys() {
    RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\VorneluxTest-" + std::to_string(GetCurrentProcessId())).c_str());
}

inline void CreateKey(const std::string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

struct ShellTest : SettingsTest {
    std::string settingsKey = ScratchKey("Vornelux");
    std::string runKey = ScratchKey("Run");
    const ShellCalls* calls = &RecordingShellCalls;

    void SetUp() override {
        SettingsTest::SetUp();
        AppInstance = GetModuleHandleA(nullptr);
        UseTestMutexes();
        InitSettingsDefaults();
        ResetTelemetryEngineForTests();
        ResetMainTimersForTests();
        ResetPhaseBytes();
        ResetMainWindowControlsForTests();
        UpdatePrompted = 0;
        learningDialogTakesEvents = false;
        ScreenDpi = 96.0f;
        SimHidReset();
        DevicesReady = 0;
        ClearJournal();
        detectionScript.clear();
        startResults.clear();
        DeleteScratchKeys();
        SetRegistryKeysForTests(settingsKey.c_str(), runKey.c_str());
        SetShellCalls(calls);
        SetMainTimerHook(NoteTimer);
        SetDeviceCommandTrace(NoteCommand);
        SetEngineCallObserver(NoteEngineCall);
    }

    void TearDown() override {
        if (MainWindow) {
            RemoveTrayIcon();
            DestroyWindow(MainWindow);
        }
        if (DebugViewWindow && IsWindow(static_cast<HWND>(DebugViewWindow)))
            DestroyWindow(static_cast<HWND>(DebugViewWindow));
        MainWindow = nullptr;
        DebugViewWindow = nullptr;
        DebugViewVisible = 0;
        ActiveDialog = nullptr;
        CloseAllDevices();
        FreeGameTable();
        SetShellCalls(nullptr);
        SetMainTimerHook(nullptr);
        SetDeviceCommandTrace(nullptr);
        SetEngineCallObserver(nullptr);
        AttachMainTimerWindow(nullptr);
        ResetMainTimersForTests();
        SetRegistryKeysForTests(nullptr, nullptr);
        SetUpdateHostForTests(nullptr);
        DeleteScratchKeys();
        UseTestMutexes();  // a shutdown closed the settings lock
        SimHidReset();
        SettingsTest::TearDown();
    }

    bool timersWereSet = false;  // the start's timers ran on the window

    // Starts the main window as WinMain does after the log and the mutexes, then takes the
    // main loop's own timers off the window, so that only the ticks a test sends run.
    bool Start() {
        bool started = StartMainWindow();
        timersWereSet = true;
        for (UINT_PTR timer : {TimerUpdateCheck, TimerGamePoll, TimerInputPoll, TimerIdleClock})
            timersWereSet = KillTimer(MainWindow, timer) && timersWereSet;
        return started;
    }
};
