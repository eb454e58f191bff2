// Shared by the settings tests: a fresh working directory with the log open at the highest
// level, the log's lines, and the device records freed after each test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/log.h"
#include "settings/device_settings.h"
#include "settings/global_config.h"
#include "tests/support/temp_dir.h"

inline std::vector<std::string> LogLines() {
    return ReadFileLines("lastlog.txt");
}

// Lines written since the log was opened, without the opening line.
inline std::vector<std::string> LoggedSinceOpen() {
    std::vector<std::string> lines = LogLines();
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
}

inline bool Logged(const std::string& line) {
    std::vector<std::string> lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline bool LogMentions(const std::string& text) {
    for (const std::string& line : LogLines()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

struct SettingsTest : ::testing::Test {
    ScopedWorkingDir dir;
    void SetUp() override {
        ResetLogForTests();
        OpenLog(9);
        FreeDeviceSettings();
        DeviceCount = 0;
        SettingsElement = nullptr;
        DevicesElement = nullptr;
        XmlRemoveChildren(GlobalConfig);
    }
    void TearDown() override {
        FreeDeviceSettings();
        DeviceCount = 0;
        SettingsElement = nullptr;
        DevicesElement = nullptr;
        XmlRemoveChildren(GlobalConfig);
        ResetLogForTests();
    }
    // Writes global.xml and loads it as the program does at start-up.
    void LoadGlobal(const std::string& xml) {
        WriteFileText(GlobalConfigFileName, xml);
        LoadGlobalConfig();
    }
    // Registers a device as discovery does.
    DeviceSettings* Register(uint32_t productId, const char* serial) {
        DeviceSettings* record = AddDeviceFromConfig(productId, serial);
        if (record) ++DeviceCount;
        return record;
    }
};
