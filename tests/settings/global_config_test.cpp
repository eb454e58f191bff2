#include "settings/global_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/function_tables.h"
#include "tests/settings/file_faults.h"
#include "tests/settings/settings_fixture.h"

namespace {

using GlobalConfigTest = SettingsTest;

std::vector<std::string> ChildNames(XmlElement* parent) {
    std::vector<std::string> names;
    for (XmlElement* child = XmlFirstChild(parent); child; child = XmlNextSibling(child)) names.push_back(XmlName(child));
    return names;
}

std::string Setting(const char* key) {
    char buffer[64] = "untouched";
    GetGlobalSetting(key, buffer, sizeof buffer);
    return buffer;
}

TEST_F(GlobalConfigTest, FirstStartBuildsAFreshTreeAndWritesNothing) {
    DisplayModeTable[0].modeId = 0;
    EXPECT_TRUE(LoadGlobalConfig());
    EXPECT_EQ(DisplayModeTable[0].modeId, 10u) << "the function tables are built first";
    XmlElement* root = XmlFirstChild(GlobalConfig);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(XmlName(root), "global");
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"devices", "settings"}));
    EXPECT_EQ(SettingsElement, XmlFirstChild(root, "settings"));
    EXPECT_EQ(DevicesElement, XmlFirstChild(root, "devices"));
    EXPECT_STREQ(XmlAttributeText(SettingsElement, "version"), "1");
    EXPECT_EQ(XmlFirstChild(DevicesElement), nullptr);
    std::vector<std::string> lines = LoggedSinceOpen();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "1: Unable to read from global config, defaulting.");
    EXPECT_EQ(lines[1].substr(0, 3), "1: ") << "then the library's text";
    EXPECT_EQ(lines[2], "0: Old Global.xml layout detected, setting everything to default values.");
    EXPECT_FALSE(std::filesystem::exists(GlobalConfigFileName));
}

TEST_F(GlobalConfigTest, DocumentsAreRepairedOrRebuilt) {
    struct Case {
        const char* name;
        const char* xml;
        const char* root;
        std::vector<std::string> children;
        bool rebuilt;
        const char* units;
    } cases[] = {
        {"settings only", R"(<global><settings version="1" units="imperial"/></global>)", "global",
         {"settings", "devices"}, false, "imperial"},
        {"other root name", R"(<config><devices/><settings version="1" units="metric"/></config>)", "config",
         {"devices", "settings"}, false, "metric"},
        {"root without children", "<global/>", "global", {"settings", "devices"}, false, ""},
        {"version 0", R"(<global><devices><device serial="A"/></devices><settings version="0" units="x"/></global>)",
         "global", {"devices", "settings"}, true, ""},
        {"version not a number", R"(<global><devices/><settings version="new"/></global>)", "global",
         {"devices", "settings"}, true, ""},
        {"no version", R"(<global><devices/><settings units="imperial"/></global>)", "global",
         {"devices", "settings"}, true, ""},
        {"version 2", R"(<global><devices/><settings version="2" units="imperial"/></global>)", "global",
         {"devices", "settings"}, false, "imperial"},
        {"malformed", R"(<global><devices></global>)", "global", {"devices", "settings"}, true, ""},
        {"only a comment", "<!-- nothing -->", "global", {"devices", "settings"}, true, ""},
        {"empty file", "", "global", {"devices", "settings"}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLogForTests();
        OpenLog(9);
        LoadGlobal(c.xml);
        XmlElement* root = XmlFirstChild(GlobalConfig);
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(XmlName(root), c.root);
        EXPECT_EQ(ChildNames(root), c.children);
        EXPECT_EQ(SettingsElement, XmlFirstChild(root, "settings"));
        EXPECT_EQ(DevicesElement, XmlFirstChild(root, "devices"));
        EXPECT_EQ(Logged("0: Old Global.xml layout detected, setting everything to default values."), c.rebuilt);
        EXPECT_EQ(Setting("units"), c.units);
        if (c.rebuilt) {
            EXPECT_EQ(XmlFirstChild(DevicesElement), nullptr) << "stored devices are dropped";
        }
        uint32_t version = 0;
        XmlSection section;
        EXPECT_TRUE(XmlReadUnsigned(section, SettingsElement, "version", version, XmlRequired));
        EXPECT_GE(version, 1u);
    }
}

TEST_F(GlobalConfigTest, DiscardedLayoutLetsDevicesRegisterWithDefaults) {
    std::string devices;
    for (int i = 0; i < 10; ++i)
        devices += "<device brightness=\"10\" type=\"258\" serial=\"D" + std::to_string(i) + "\"><ledlight index=\"0\" value=\"1\"/></device>";
    LoadGlobal("<global><devices>" + devices + "</devices><settings version=\"0\"/></global>");
    DeviceSettings* record = Register(258, "D3");
    EXPECT_EQ(record->brightness, 150);
    EXPECT_TRUE(Logged("0: Didn't find device match in config for serial: D3"));
}

TEST_F(GlobalConfigTest, TheLastSectionOfANameIsUsed) {
    LoadGlobal(R"(<global><settings version="1" units="first"/><devices/><settings version="1" units="second"/></global>)");
    EXPECT_EQ(Setting("units"), "second");
    EXPECT_EQ(SettingsElement, XmlNextSibling(XmlFirstChild(XmlFirstChild(GlobalConfig), "settings"), "settings"));
}

TEST_F(GlobalConfigTest, SettingsReadAsTheirFirstWord) {
    EXPECT_EQ(Setting("units"), "untouched") << "before the document is loaded";
    LoadGlobal(R"(<global><devices/><settings version="1" debug="3 verbose" units=" imperial" blank="   "
                  empty="" quickstart="TRUE" port="99999999999" neg="-4" long="abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789"/></global>)");
    EXPECT_EQ(Setting("debug"), "3");
    EXPECT_EQ(Setting("units"), "imperial");
    EXPECT_EQ(Setting("blank"), "");
    EXPECT_EQ(Setting("empty"), "");
    EXPECT_EQ(Setting("absent"), "");
    EXPECT_EQ(Setting("quickstart"), "TRUE") << "compared exactly by the callers";
    EXPECT_EQ(Setting("long").size(), 63u) << "cut to the buffer";
    EXPECT_EQ(GetGlobalSettingInt("debug"), 3);
    EXPECT_EQ(GetGlobalSettingInt("units"), 0);
    EXPECT_EQ(GetGlobalSettingInt("absent"), 0);
    EXPECT_EQ(GetGlobalSettingInt("port"), 0) << "no 32-bit value";
    EXPECT_EQ(GetGlobalSettingInt("neg"), -4);

    SetGlobalSetting("units", "metric");
    SetGlobalSetting("temps", "fahrenheit");
    EXPECT_EQ(Setting("units"), "metric");
    EXPECT_EQ(Setting("temps"), "fahrenheit");
}

TEST_F(GlobalConfigTest, SaveWritesTheDocumentAndReportsFailures) {
    EXPECT_FALSE(SaveGlobalConfig()) << "nothing loaded: nothing may overwrite the file";
    EXPECT_TRUE(Logged("0: Unable to write to global config."));
    EXPECT_FALSE(std::filesystem::exists(GlobalConfigFileName));

    LoadGlobal(R"(<global><devices/><settings version="1"/></global>)");
    SetGlobalSetting("units", "imperial");
    ASSERT_TRUE(SaveGlobalConfig());
    XmlDocument saved;
    ASSERT_TRUE(XmlLoadFile(saved, GlobalConfigFileName, nullptr, 0));
    EXPECT_STREQ(XmlAttributeText(XmlFirstChild(XmlFirstChild(saved), "settings"), "units"), "imperial");

    std::filesystem::remove(GlobalConfigFileName);
    std::filesystem::create_directory(GlobalConfigFileName);  // a file that can't be written
    ResetLogForTests();
    OpenLog(9);
    EXPECT_FALSE(SaveGlobalConfig());
    EXPECT_TRUE(Logged("0: Unable to write to global config."));
    EXPECT_STREQ(XmlAttributeText(SettingsElement, "units"), "imperial") << "the document in memory stays";
    EXPECT_FALSE(std::filesystem::exists("global.xml.new"));
}

TEST_F(GlobalConfigTest, NoFailedSaveChangesTheStoredFile) {
    const std::string stored =
        "<global>\n  <devices>\n    <device disabled=\"false\" clock=\"true\" revledtype=\"3\" brightness=\"80\" "
        "type=\"259\" serial=\"SLIPRO-1\">\n      <profile joy=\"\" joyname=\"\" type=\"0\" index=\"0\" value=\"0\" "
        "offset=\"0\">\n        <function index=\"99\" type=\"6\"/>\n        <function index=\"99\" type=\"4\"/>\n"
        "        <function index=\"99\" type=\"5\"/>\n        <function index=\"0\" type=\"22\"/>\n"
        "      </profile>\n      <ledlight index=\"2\" value=\"16\"/>\n    </device>\n  </devices>\n"
        "  <settings version=\"1\" units=\"imperial\"/>\n</global>\n";
    struct Case {
        const char* name;
        FileFault fault;
        size_t bytes;
    } cases[] = {
        {"write fails at once", FileFault::WriteAfterBytes, 0},
        {"write fails after 300 bytes", FileFault::WriteAfterBytes, 300},
        {"close fails", FileFault::Close, 0},
        {"replace fails", FileFault::Replace, 0},
        {"flush fails", FileFault::Flush, 0},
        {"new file can't be made", FileFault::Create, 0},
    };
    ASSERT_GT(stored.size(), 300u) << "so that the save is cut in the middle";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeDeviceSettings();
        DeviceCount = 0;
        LoadGlobal(stored);
        Register(259, "SLIPRO-1")->brightness = 200;
        SetGlobalSetting("units", "metric");
        ResetLogForTests();
        OpenLog(9);
        {
            ScopedFileFault fault(c.fault, c.bytes);
            EXPECT_FALSE(SaveGlobalConfig());
        }
        EXPECT_EQ(ReadFileText(GlobalConfigFileName), stored) << "byte for byte";
        EXPECT_TRUE(Logged("0: Unable to write to global config."));
        EXPECT_FALSE(std::filesystem::exists("global.xml.new"));
    }
    ASSERT_TRUE(SaveGlobalConfig()) << "the next save that can, writes";
    FreeDeviceSettings();
    DeviceCount = 0;
    LoadGlobalConfig();
    EXPECT_EQ(Register(259, "SLIPRO-1")->brightness, 200);
    EXPECT_EQ(Setting("units"), "metric");
}

TEST_F(GlobalConfigTest, ADamagedFileIsKeptBeforeItIsRebuilt) {
    const std::string good =
        R"(<global><devices><device brightness="80" type="258" serial="SLIM-9"><ledlight index="0" value="1"/></device>)"
        R"(</devices><settings version="1"/></global>)";
    const std::string cut = good.substr(0, 70);
    LoadGlobal(cut);
    EXPECT_EQ(ReadFileText("global.xml.bad"), cut);
    std::vector<std::string> lines = LoggedSinceOpen();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "1: Unable to read from global config, defaulting.");
    EXPECT_EQ(lines[2], "0: WARNING: global.xml could not be loaded; it is kept as global.xml.bad");
    EXPECT_EQ(lines[3], "0: Old Global.xml layout detected, setting everything to default values.");
    EXPECT_EQ(Register(258, "SLIM-9")->brightness, 150) << "the devices come back with their defaults";
    ASSERT_TRUE(SaveGlobalConfig());
    EXPECT_EQ(ReadFileText("global.xml.bad"), cut) << "the save replaces the damaged file, not its copy";

    // The user puts the copy back (mended by hand); it loads as it stood.
    WriteFileText(GlobalConfigFileName, good);
    FreeDeviceSettings();
    DeviceCount = 0;
    LoadGlobalConfig();
    EXPECT_EQ(Register(258, "SLIM-9")->brightness, 80);
}

struct ProxyCase {
    const char* name;
    const char* settings;  // attributes of "settings"
    uint8_t enabled;
    uint16_t port;
    const char* address;
    std::vector<std::string> lines;
};

TEST_F(GlobalConfigTest, ProxyStartUpSettings) {
    const ProxyCase cases[] = {
        {"off", R"(EnableUDPProxyOutput="0" UDPProxyPort="9000" UDPProxyAddr="10.0.0.1")", 0, 8085, "0.0.0.0", {}},
        {"absent", "", 0, 8085, "0.0.0.0", {}},
        {"on", R"(EnableUDPProxyOutput="1" UDPProxyPort="9000 x" UDPProxyAddr="192.168.100.200")", 1, 9000,
         "192.168.100.200",
         {"0: UDP proxy enabled", "0: UDP proxy port", "0: 9000", "0: UDP proxy addr", "0: 192.168.100.200"}},
        {"port 0", R"(EnableUDPProxyOutput="1" UDPProxyPort="0" UDPProxyAddr="10.0.0.1")", 1, 8085, "0.0.0.0",
         {"0: UDP proxy enabled", "0: UDP proxy invalid port"}},
        {"port above 16 bits", R"(EnableUDPProxyOutput="2" UDPProxyPort="70000" UDPProxyAddr="10.0.0.1")", 1, 8085,
         "0.0.0.0", {"0: UDP proxy enabled", "0: UDP proxy invalid port"}},
        {"port 65536", R"(EnableUDPProxyOutput="1" UDPProxyPort="65536")", 1, 8085, "0.0.0.0",
         {"0: UDP proxy enabled", "0: UDP proxy invalid port"}},
        {"negative port", R"(EnableUDPProxyOutput="1" UDPProxyPort="-1")", 1, 8085, "0.0.0.0",
         {"0: UDP proxy enabled", "0: UDP proxy invalid port"}},
        {"port not a number", R"(EnableUDPProxyOutput="1" UDPProxyPort="abc")", 1, 8085, "0.0.0.0",
         {"0: UDP proxy enabled", "0: UDP proxy invalid port"}},
        {"port 65535, long address", R"(EnableUDPProxyOutput="1" UDPProxyPort="65535" UDPProxyAddr="1234567890123456789")",
         1, 65535, "123456789012345",
         {"0: UDP proxy enabled", "0: UDP proxy port", "0: 65535", "0: UDP proxy addr", "0: 1234567890123456789"}},
    };
    for (const ProxyCase& c : cases) {
        SCOPED_TRACE(c.name);
        UdpProxyEnabled = 0;
        UdpProxyPort = 8085;
        std::strcpy(UdpProxyAddress, "0.0.0.0");
        LoadGlobal(std::string("<global><devices/><settings version=\"1\" ") + c.settings + "/></global>");
        ResetLogForTests();
        OpenLog(9);
        ApplyUdpProxySettings();
        EXPECT_EQ(UdpProxyEnabled, c.enabled);
        EXPECT_EQ(UdpProxyPort, c.port);
        EXPECT_STREQ(UdpProxyAddress, c.address);
        EXPECT_EQ(LoggedSinceOpen(), c.lines);
    }
    UdpProxyEnabled = 0;
    UdpProxyPort = 8085;
    std::strcpy(UdpProxyAddress, "0.0.0.0");
}

}  // namespace
