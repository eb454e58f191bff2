// The settings files as a user's editor, a crash or an old version may leave them: global.xml
// and game profiles built from the settings' own element and attribute names with awkward
// values (huge, negative, empty, blank, overlong, lists of every length), repeated and missing
// elements, and now and then bytes flipped, cut or inserted anywhere. Each document is loaded
// as the program loads it and then used as the program uses it: devices registered against it
// and their display pages built, cars looked up with their custom rev tables, the list prepared
// for a game. Under AddressSanitizer and UBSan nothing may read or write out of bounds or do
// anything undefined; a profile that fails to load changes no setting; and a device record
// saved and loaded again reads back as it was.
// A short pass with a fixed seed runs in every test run; for a long one set
// VORNELUX_FUZZ_ITERATIONS (and VORNELUX_FUZZ_SEED):
//     VORNELUX_FUZZ_ITERATIONS=1000000 build/host/tests/test_settings_settings_loader_fuzz
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "games/game_table.h"
#include "hardware/custom_rpm_table.h"
#include "hardware/device_command.h"
#include "hardware/slot_command_builder.h"
#include "settings/car_profiles.h"
#include "settings/device_config.h"
#include "settings/profile.h"
#include "settings/settings_state.h"
#include "tests/games/fuzzer.h"
#include "tests/settings/settings_fixture.h"

namespace {

struct DocumentFuzzer : Fuzzer {
    std::string Number() {
        const char* const awkward[] = {"0", "1", "-1", "5", "6", "7", "63", "64", "65", "99", "100", "101", "127",
                                       "128", "129", "255", "256", "5000", "5050", "4294967295", "4294967296",
                                       "-2147483648", "2147483648", "99999999999999999999", "+3", " 12", "12abc",
                                       "0x10", "1e3", ""};
        if (Below(3)) return awkward[Below(std::size(awkward))];
        return std::to_string(static_cast<int64_t>(random() % 200000) - 1000);
    }
    std::string Text() {
        const char* const awkward[] = {"true", "false", "yes", "YES", "no", "default", "lfs", "imperial", "metric",
                                       "fahrenheit", "WHEEL-7 extra", "  padded  ", "", " ", "\t", "&amp;&lt;",
                                       "A", "Road____Car", "4000->5000->6000", "->", "1->", "->2", "x->y->"};
        switch (Below(6)) {
            case 0: return std::string(Below(2) ? 259 : 300 + Below(300), static_cast<char>('A' + Below(26)));
            case 1: return RpmList();
            case 2: return Number();
            default: return awkward[Below(std::size(awkward))];
        }
    }
    std::string RpmList() {
        std::string list = Number();
        for (size_t n = Below(40); n > 0; --n) list += "->" + Number();
        return list;
    }
    std::string Value() { return Below(2) ? Number() : Text(); }

    // An element named `name` with some of the attributes (each perhaps twice or left out) and
    // the children that `children` appends.
    template <typename Children>
    std::string Element(const char* name, std::initializer_list<const char*> attributes, Children children) {
        std::string xml = std::string("<") + name;
        for (const char* attribute : attributes)
            for (size_t n = Below(8) == 0 ? 0 : 1 + (Below(16) == 0); n > 0; --n)
                xml += std::string(" ") + attribute + "=\"" + Escaped(Value()) + "\"";
        std::string inner = children();
        return inner.empty() ? xml + "/>" : xml + ">" + inner + "</" + name + ">";
    }
    std::string Element(const char* name, std::initializer_list<const char*> attributes) {
        return Element(name, attributes, [] { return std::string(); });
    }
    template <typename Make>
    std::string Repeated(size_t most, Make make) {
        std::string xml;
        for (size_t n = Below(most + 1); n > 0; --n) xml += make();
        return xml;
    }
    static std::string Escaped(std::string text) {
        for (size_t at = text.find_first_of("\"<"); at != std::string::npos; at = text.find_first_of("\"<", at))
            text.replace(at, 1, "&quot;");
        return text;
    }

    // Bytes flipped, cut or inserted, now and then.
    std::string Damaged(std::string xml) {
        if (Below(4) != 0 || xml.empty()) return xml;
        for (size_t n = 1 + Below(8); n > 0; --n) {
            size_t at = Below(xml.size());
            switch (Below(3)) {
                case 0: xml[at] = static_cast<char>(random()); break;
                case 1: xml.erase(at, 1 + Below(20)); break;
                default: xml.insert(at, 1, "<>\"&/= x\0"[Below(9)]); break;
            }
            if (xml.empty()) break;
        }
        return xml;
    }

    std::string Serial() {
        const char* const serials[] = {"SLI-1", "SLI", "FAN-9", "DASH", "", " ", "RAWID-16d0-06c4"};
        return Below(4) ? serials[Below(std::size(serials))] : Text();
    }

    std::string GlobalDocument() {
        auto device = [&] {
            return Element("device", {"serial", "type", "disabled", "clock", "revledtype", "brightness", "br_joy",
                                      "br_axel", "br_max", "swlb_joy", "swlb_index", "swrn_joy", "swrn_index",
                                      "lcdR", "lcdG", "lcdB"},
                           [&] {
                               return Repeated(4, [&] {
                                   switch (Below(3)) {
                                       case 0: return Element("ledlight", {"index", "value"});
                                       case 1: return Element("ledlight2", {"index", "value"});
                                       default:
                                           return Element("profile", {"offset", "type", "index", "value", "joy", "joyname"},
                                                          [&] { return Repeated(Below(16) ? 6 : 70, [&] { return Element("function", {"index", "type"}); }); });
                                   }
                               });
                           });
        };
        std::string root = Below(8) ? "global" : "other";
        return "<?xml version=\"1.0\" ?>\n<" + root + ">" +
               Element("devices", {}, [&] { return Repeated(3, device); }) +
               Element("settings", {"version", "debug", "units", "temps", "quickstart", "DisableInput"}) + "</" + root + ">";
    }

    std::string ProfileDocument() {
        auto settings = [&] {
            return Element("settings", {"mode", "joyID", "buttonID", "joyIDCar", "buttonIDCar"}, [&] {
                return Element("insim", {"ip", "port", "pass", "enabled"}) + Element("outgauge", {"ip", "port"}) +
                       Element("outsim", {"ip", "port", "pass"});
            });
        };
        auto rumble = [&] {
            return Element("rumble", {}, [&] {
                const char* const names[] = {"brakepedals", "Brakepedals", "brakewheel", "shift", "engine", "other"};
                return Repeated(5, [&] { return Element(names[Below(std::size(names))], {"on", "threshold"}); });
            });
        };
        auto cars = [&] {
            return Element("cars", {"game"}, [&] {
                return Repeated(4, [&] {
                    return Element("car", {"type", "first", "second", "third", "max", "shift", "final", "threshold",
                                           "angle", "customRPM", "customRPM_1", "customRPM_3", "customRPM_19",
                                           "customRPM_20"});
                });
            });
        };
        auto lights = [&] {
            return Element("lights", {}, [&] {
                return Element("shiftlights", {"frequency", "flashbrackets", "revleds", "rpmperc"}) +
                       Element("pitlights", {"frequency"}) + Element("fuelempty", {"percentage", "frequency"});
            });
        };
        std::string sections;
        for (size_t n = Below(6); n > 0; --n) {
            switch (Below(4)) {
                case 0: sections += settings(); break;
                case 1: sections += rumble(); break;
                case 2: sections += cars(); break;
                default: sections += lights(); break;
            }
        }
        return "<?xml version=\"1.0\" ?>\n" + std::string(Below(8) ? "" : "<first/>") + "<config>" + sections + "</config>";
    }
};

// Every setting a profile load may change.
struct SettingsSnapshot {
    uint32_t shift, rpm, pit, fuelFrequency, fuelPercent, brake, carControl;
    uint8_t brackets, pedals, wheel, shiftRumble, engine, inSimEnabled;
    std::string inSimAddress, inSimPassword, outGaugeAddress, outSimAddress, carControlName;
    int32_t inSimPort, outGaugePort, outSimPort;
    bool operator==(const SettingsSnapshot&) const = default;
};

SettingsSnapshot TakeSnapshot() {
    return {ShiftLightsFrequency, RpmPercent,  PitLightsFrequency, FuelEmptyFrequency, FuelEmptyPercentage,
            BrakeThreshold,      CarSwitchControlId, FlashBrackets, RumbleBrakePedals,  RumbleBrakeWheel,
            RumbleShift,         RumbleEngine, InSimEnabled,       InSimAddress,       InSimPassword,
            OutGaugeAddress,     OutSimAddress, CarSwitchControlName, InSimPort,         OutGaugePort,
            OutSimPort};
}

// Saves as the program makes them, but without waiting for the disk each time.
bool FlushToCache(FILE* file) { return std::fflush(file) == 0; }

struct SettingsLoaderFuzz : SettingsTest {
    DocumentFuzzer fuzz;
    XmlFileOps quickSaves = XmlPlatformFileOps();
    void SetUp() override {
        SettingsTest::SetUp();
        quickSaves.flush = FlushToCache;
        SetXmlFileOpsForTests(&quickSaves);
        ResetLogForTests();
        OpenLog(0);  // the level-0 lines are written anyway
        InitSettingsDefaults();
        BuildGameTable();
        ActiveGame = GameTable[0];
    }
    void TearDown() override {
        SetXmlFileOpsForTests(nullptr);
        DropCurrentCarProfile();
        FreeGameTable();
        ActiveGame = nullptr;
        SettingsTest::TearDown();
    }
    void ForgetDevices() {
        FreeDeviceSettings();
        DeviceCount = 0;
        SettingsElement = nullptr;
        DevicesElement = nullptr;
        XmlRemoveChildren(GlobalConfig);
    }
    DeviceSettings* RegisterAgain(uint32_t productId, const std::string& serial) {
        ForgetDevices();
        LoadGlobalConfig();
        return Register(productId, serial.c_str());
    }
};

// Every display page of the record built as the engine builds it for an update.
void BuildEveryPage(DeviceSettings& record) {
    for (uint32_t g = 0; g < static_cast<uint32_t>(MappingGroupCount); ++g) {
        ASSERT_LE(record.slotCount[g], static_cast<uint32_t>(SlotsPerGroup));
        for (uint32_t s = 0; s < record.slotCount[g]; ++s) {
            ASSERT_LE(record.slots[g][s].functionCount, static_cast<uint32_t>(FunctionsPerSlot));
            DeviceCommand command = MakeDeviceCommand(DevCmdApplyElements, record.deviceIndex);
            command.elementCount = record.slots[g][s].functionCount;
            BuildSlotCommand(command, record.deviceIndex, g, s);
        }
    }
}

TEST_F(SettingsLoaderFuzz, GlobalDocumentsAndTheirDevices) {
    const uint32_t products[] = {SliProProductId, SimDashProductId, 1, 3587, 39321, 26889, 49819, 51715, 8208, 3095, 514, 0};
    // Most inputs are read into one record: a device record is large, and a fresh one for
    // every input would cost far more than the reading.
    auto fresh = std::make_unique<DeviceSettings>();
    auto record = std::make_unique<DeviceSettings>();
    for (uint64_t i = 0; i < CostlyIterations(10); ++i) {
        ForgetDevices();
        LoadGlobal(fuzz.Damaged(fuzz.GlobalDocument()));
        const std::string serial = fuzz.Serial();
        if (i % 32 != 0) {
            *record = *fresh;
            ReadDeviceConfig(*record, serial.c_str());
            DeviceSettingsTable[0] = record.get();
            DeviceCount = 1;
            BuildEveryPage(*record);
            DeviceSettingsTable[0] = nullptr;
            DeviceCount = 0;
            if (HasFatalFailure()) FAIL() << "input " << i;
            continue;
        }
        // Registered, saved, loaded, saved and loaded again: the second load reads what the
        // first one did.
        uint32_t productId = fuzz.Below(8) ? products[fuzz.Below(std::size(products))] : static_cast<uint32_t>(fuzz.random());
        DeviceSettings* registered = Register(productId, serial.c_str());
        ASSERT_NE(registered, nullptr);
        BuildEveryPage(*registered);
        productId = registered->productId;
        const std::string kept = registered->serial;
        if (!SaveGlobalConfig()) continue;
        DeviceSettings* first = RegisterAgain(productId, kept);
        ASSERT_TRUE(SaveGlobalConfig());
        auto saved = std::make_unique<DeviceSettings>(*first);
        DeviceSettings* second = RegisterAgain(productId, kept);
        ExpectSameStoredSettings(*saved, *second);
        if (HasFailure()) FAIL() << "input " << i << ", product " << productId << ", serial " << kept;
    }
}

TEST_F(SettingsLoaderFuzz, ProfilesAndTheirCars) {
    const char* const carAttributes[] = {"first", "second", "third", "max", "shift", "final", "threshold", "angle", "type"};
    for (uint64_t i = 0; i < CostlyIterations(10); ++i) {
        const SettingsSnapshot before = TakeSnapshot();
        WriteFileText("profile.xml", fuzz.Damaged(fuzz.ProfileDocument()));
        if (!LoadProfileSettings("profile.xml")) {
            ASSERT_TRUE(TakeSnapshot() == before) << "a profile that failed to load changed a setting";
            continue;
        }
        for (size_t n = 1 + fuzz.Below(3); n > 0; --n) {
            std::string name = fuzz.Text().substr(0, CarNameLength - 1);
            std::snprintf(TelemetryCarName, sizeof TelemetryCarName, "%s", name.c_str());
            CurrentCarProfile = FindCarProfile(TelemetryCarName);
            if (!CurrentCarProfile) CurrentCarProfile = AddDefaultCarProfile();
            if (!CurrentCarProfile) continue;
            for (const char* attribute : carAttributes) GetCarProfileInt(attribute);
            ParseCustomRpmList("customRPM", 0);
            for (uint32_t gear = 1; gear <= 20; ++gear) {
                char attribute[32];
                std::snprintf(attribute, sizeof attribute, "customRPM_%u", gear);
                ParseCustomRpmList(attribute, gear + 1);
            }
            CustomRevMask(static_cast<int32_t>(fuzz.Below(30)) - 5, static_cast<float>(fuzz.Below(20000)));
        }
        DropCurrentCarProfile();
        PrepareCarDocumentForGame(static_cast<uint32_t>(fuzz.Below(GameTable.size())));
    }
}

}  // namespace
