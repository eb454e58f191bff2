// Shared by the settings tests: a fresh working directory with the log open at the highest
// level, the log's lines, the device records freed after each test, and what a record keeps
// through global.xml compared field by field.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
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

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// A slot's functions as (index, type) pairs.
inline Pairs SlotPairs(const ControlMapping& slot) {
    Pairs pairs;
    for (uint32_t f = 0; f < slot.functionCount && f < static_cast<uint32_t>(FunctionsPerSlot); ++f)
        pairs.emplace_back(slot.functions[f].index, slot.functions[f].type);
    return pairs;
}

// What global.xml keeps of a device record.
inline void ExpectSameStoredSettings(const DeviceSettings& a, const DeviceSettings& b) {
    EXPECT_EQ(a.outputOff, b.outputOff);
    EXPECT_EQ(a.clockOff, b.clockOff);
    EXPECT_EQ(a.revledtype, b.revledtype);
    EXPECT_EQ(a.productId, b.productId);
    EXPECT_EQ(a.brightness, b.brightness);
    EXPECT_STREQ(a.serial, b.serial);
    EXPECT_STREQ(a.br_joy, b.br_joy);
    EXPECT_EQ(a.br_axel, b.br_axel);
    EXPECT_EQ(a.br_max, b.br_max);
    EXPECT_STREQ(a.swlb_joy, b.swlb_joy);
    EXPECT_EQ(a.swlb_index, b.swlb_index);
    EXPECT_STREQ(a.swln_joy, b.swln_joy);
    EXPECT_EQ(a.swln_index, b.swln_index);
    EXPECT_STREQ(a.swrb_joy, b.swrb_joy);
    EXPECT_EQ(a.swrb_index, b.swrb_index);
    EXPECT_STREQ(a.swrn_joy, b.swrn_joy);
    EXPECT_EQ(a.swrn_index, b.swrn_index);
    EXPECT_STREQ(a.swlcb_joy, b.swlcb_joy);
    EXPECT_EQ(a.swlcb_index, b.swlcb_index);
    EXPECT_STREQ(a.swlcn_joy, b.swlcn_joy);
    EXPECT_EQ(a.swlcn_index, b.swlcn_index);
    EXPECT_EQ(a.lcdR, b.lcdR);
    EXPECT_EQ(a.lcdG, b.lcdG);
    EXPECT_EQ(a.lcdB, b.lcdB);
    for (int led = 0; led < ExternalLedCount; ++led) {
        EXPECT_EQ(a.ledlight[led], b.ledlight[led]) << "LED " << led;
        EXPECT_EQ(a.ledlight2[led], b.ledlight2[led]) << "LED " << led;
    }
    for (int g = 0; g < MappingGroupCount; ++g) {
        ASSERT_EQ(a.slotCount[g], b.slotCount[g]) << "group " << g;
        for (uint32_t s = 0; s < a.slotCount[g]; ++s) {
            SCOPED_TRACE("slot " + std::to_string(g) + "," + std::to_string(s));
            const ControlMapping& x = a.slots[g][s];
            const ControlMapping& y = b.slots[g][s];
            EXPECT_STREQ(x.joy, y.joy);
            EXPECT_STREQ(x.joyname, y.joyname);
            EXPECT_EQ(x.type, y.type);
            EXPECT_EQ(x.index, y.index);
            EXPECT_EQ(x.value, y.value);
            EXPECT_EQ(SlotPairs(x), SlotPairs(y));
        }
    }
}
