// The stand-in game process (a program that only sleeps), started from a copy under any
// executable name, for tests that need a running process of that name. The build gives its
// path in the environment variable VORNELUX_STAND_IN_GAME.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Ended (and waited for) when the object goes.
struct StandInGame {
    PROCESS_INFORMATION process{};

    StandInGame() = default;
    StandInGame(const StandInGame&) = delete;
    StandInGame& operator=(const StandInGame&) = delete;
    ~StandInGame() { Stop(); }

    bool Start(const std::filesystem::path& exe) {
        const char* standIn = std::getenv("VORNELUX_STAND_IN_GAME");
        if (!standIn) {
            ADD_FAILURE() << "VORNELUX_STAND_IN_GAME is not set";
            return false;
        }
        std::error_code error;
        std::filesystem::create_directories(exe.parent_path(), error);
        if (!CopyFileA(standIn, exe.string().c_str(), FALSE)) return false;
        std::string command = "\"" + exe.string() + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        return CreateProcessA(exe.string().c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &process) != FALSE;
    }

    void Stop() {
        if (!process.hProcess) return;
        TerminateProcess(process.hProcess, 0);
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        process = PROCESS_INFORMATION{};
    }
};
