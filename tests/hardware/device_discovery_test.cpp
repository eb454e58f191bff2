// Device discovery on the simulated bus: which interfaces are opened, what each makes, how
// devices register, what a hot-plug check reports and what closing leaves behind.
#include "hardware/device_discovery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "hardware/fanatec_device.h"
#include "hardware/gp2_device.h"
#include "hardware/gp2sp_device.h"
#include "hardware/hcsim_device.h"
#include "hardware/hid_wheel_device.h"
#include "hardware/proshift_device.h"
#include "hardware/simdash_device.h"
#include "hardware/sli_device.h"
#include "hardware/sp_device.h"
#include "hardware/tm_device.h"
#include "tests/hardware/hardware_fixture.h"

namespace {

using DK = DeviceKind;

TEST(DeviceAcceptance, UsageAndVendorTable) {
    struct Case {
        uint16_t usage, vendorId, productId;
        bool accepted;
    } cases[] = {
        {4, 0x1DD2, 0x0103, true},   // joystick
        {5, 0x045E, 0x028E, true},   // game pad
        {1, 0x04D8, 0x8AB1, true},   // PROSHIFT reports usage 1
        {1, 0x04D8, 0x1234, true},
        {1, 0x16D0, 0x06C4, true},   // SimDash
        {1, 0x16D0, 0x0C17, false},
        {1, 0x1DD2, 0x0103, false},
        {2, 0x046D, 0xC077, false},  // mouse
        {6, 0x046D, 0xC31C, false},  // keyboard
        {0, 0x1DD2, 0x0103, false},
        {3, 0x16D0, 0x06C4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAcceptedInterface(c.usage, c.vendorId, c.productId), c.accepted)
            << "usage " << c.usage << " " << std::hex << c.vendorId << ":" << c.productId;
}

TEST(DeviceDispatch, VendorProductTable) {
    const char* plain = "\\\\?\\hid#vid_x&pid_y#1";
    struct Case {
        uint16_t vendorId, productId, release, outputLength;
        const char* path;
        std::vector<DK> kinds;
        bool otherCollection;
    } cases[] = {
        {0x044F, 0xB689, 0x0100, 65, plain, {DK::Thrustmaster}, false},
        {0x044F, 0xB696, 0x0100, 65, plain, {DK::Thrustmaster}, false},
        {0x046D, 0xC29B, 0x0100, 65, plain, {DK::HidWheel}, false},
        {0x046D, 0xC24F, 0x0100, 65, plain, {DK::HidWheel}, false},
        {0x046D, 0xC26E, 0x0100, 65, plain, {DK::HidWheel}, false},
        {0x046D, 0xC266, 0x0100, 65, plain, {DK::HidWheel}, false},
        {0x046D, 0xCA03, 0x0100, 65, plain, {DK::HidWheel}, false},
        {0x1038, 0x1410, 0x0100, 65, plain, {DK::HidWheel}, false},
        {0x04D8, 0x8AB1, 0x0100, 65, plain, {DK::ProShift}, false},
        {0x04D8, 0x6909, 0x0100, 65, plain, {DK::Hcsim}, false},
        {0x0EB7, 0x0001, 0x0100, 8, plain, {DK::Fanatec}, false},
        {0x02CA, 0x0E03, 0x0100, 8, "\\\\?\\hid#vid_02ca&pid_0e03&col01#1", {DK::Fanatec}, false},
        {0x02CA, 0x0E03, 0x0100, 8, "\\\\?\\hid#vid_02ca&pid_0e03&col02#1", {}, true},
        {0x1209, 0x183B, 0x0100, 8, plain, {DK::Fanatec}, false},
        {0x0EB7, 0x0020, 0x0100, 8, plain, {}, false},  // a Fanatec product of no kind
        {0x16D0, 0x06C4, 0x0100, 65, plain, {DK::SimDash}, false},
        {0x16D0, 0x06C4, 0x0100, 64, plain, {}, false},  // a SimDash needs 65-byte reports
        {0x16D0, 0x0C17, 0x02FF, 62, plain, {DK::Gp2Sp}, false},
        {0x16D0, 0x0C17, 0x0300, 64, plain, {DK::Gp2Sp64}, false},
        {0x1DD2, 0x0102, 0x0100, 54, plain, {DK::Sli}, false},
        {0x1DD2, 0x0103, 0x0100, 54, plain, {DK::Sli}, false},
        {0x1DD2, 0x1110, 0x0100, 54, plain, {DK::Sli}, false},
        {0x1DD2, 0x2010, 0x0107, 31, plain, {DK::Gp2}, false},
        {0x1DD2, 0x2010, 0x0108, 64, plain, {DK::Gpe}, false},
        {0x1DD2, 0x2010, 0x0109, 64, plain, {DK::Gp2, DK::Gpe}, false},
        {0x1DD2, 0x2012, 0x0107, 31, plain, {DK::Gp2}, false},
        {0x1DD2, 0x2012, 0x0108, 31, plain, {}, false},
        {0x1DD2, 0x0C17, 0x0107, 31, plain, {DK::Gp2}, false},
        {0x1DD2, 0x0C17, 0x0108, 31, plain, {}, false},
        {0x1DD2, 0x0202, 0x0100, 31, plain, {DK::Sp}, false},
        {0x1DD2, 0x2011, 0x0100, 31, plain, {DK::Sp}, false},
        {0x045E, 0x028E, 0x0100, 0, plain, {}, false},  // a game pad of no kind
        {0x0000, 0xB689, 0x0100, 0, plain, {}, false},
        {0x1DD2, 0x0103, 0x0100, 54, "\\\\?\\hid#vid_1dd2&pid_0103&col02#1", {DK::Sli}, false},
    };
    for (const Case& c : cases) {
        KindDispatch dispatch = DispatchDeviceKinds(c.vendorId, c.productId, c.release, c.outputLength, c.path);
        std::vector<DK> kinds(dispatch.kinds, dispatch.kinds + dispatch.count);
        EXPECT_EQ(kinds, c.kinds) << std::hex << c.vendorId << ":" << c.productId << " release " << c.release;
        EXPECT_EQ(dispatch.otherCollection, c.otherCollection) << c.path;
    }
}

TEST(DeviceSerialText, TrimWhitespaceTable) {
    struct Case {
        const char* text;
        const char* trimmed;
    } cases[] = {{"AB12", "AB12"},     {"  AB12 ", "AB12"},   {"\t\n\v\f\r AB 12\r\n", "AB 12"},
                 {"", ""},             {" \t ", ""},          {"A", "A"}};
    for (const Case& c : cases) {
        char text[32];
        std::snprintf(text, sizeof text, "%s", c.text);
        TrimWhitespace(text);
        EXPECT_STREQ(text, c.trimmed);
    }
}

struct Discovery : HardwareTest {};

TEST_F(Discovery, SerialIsTrimmedOrFallsBackToTheRawId) {
    struct Case {
        std::optional<std::string> serial;
        const char* text;
    } cases[] = {
        {"AB12", "AB12"},
        {" AB12 \t", "AB12"},
        {"", "RAWID-16d0-06c4"},
        {std::nullopt, "RAWID-16d0-06c4"},   // the string can't be read
        {"   ", "RAWID-16d0-06c4"},          // blanks only would match every stored device
        {std::string(300, 'S'), nullptr},    // cut to 259 characters
    };
    for (const Case& c : cases) {
        SimHidReset();
        SimHidInterface d = Interface(0x16D0, 0x06C4);
        d.serial = c.serial;
        SimHidAdd(d);
        HidSlot slot{};
        slot.vendorId = 0x16D0;
        slot.productId = 0x06C4;
        slot.outputDevice = HidOpenPath(d.path.c_str());
        char serial[HidSlotTextLength];
        ReadDeviceSerial(slot, serial);
        EXPECT_EQ(std::string(serial), c.text ? std::string(c.text) : std::string(259, 'S'));
        HidCloseDevice(slot.outputDevice);
    }
    EXPECT_TRUE(Logged("2: Error reading serial"));
}

TEST_F(Discovery, KeyboardsAndMiceAreNeverOpened) {
    SimHidInterface mouse = Interface(0x046D, 0xC077, 0x0100, 2);
    SimHidInterface keyboard = Interface(0x1DD2, 0x0103, 0x0100, 6);
    SimHidInterface dash = Interface(0x16D0, 0x06C4, 0x0100, 1);
    SimHidInterface other = Interface(0x16D0, 0x0C17, 0x0100, 1);
    SimHidId ids[] = {SimHidAdd(mouse), SimHidAdd(keyboard), SimHidAdd(dash), SimHidAdd(other)};
    EnumerateDevices(false);
    EXPECT_EQ(SimHidOpenHandles(ids[0]), 0);
    EXPECT_EQ(SimHidOpenHandles(ids[1]), 0);
    EXPECT_EQ(SimHidOpenHandles(ids[2]), 2) << "output and input device";
    EXPECT_EQ(SimHidOpenHandles(ids[3]), 0);
    EXPECT_EQ(SliPresentCount, 0u);
    EXPECT_EQ(SimDashPresentCount, 1u);
}

// One of every registration path, in list order: the index follows registration order, the
// Hardware menu lists the devices that have an entry at their own index.
TEST_F(Discovery, DevicesRegisterInListOrder) {
    SimHidAdd(Interface(0x046D, 0xC31C, 0x0100, 6));  // keyboard: no slot
    SimHidAdd(Interface(0x1DD2, 0x0103, "S1", "SLI-PRO"));
    SimHidInterface pad = Interface(0x045E, 0x028E, "P1", "Gamepad");  // a slot, no device
    pad.usage = 5;
    SimHidAdd(pad);
    SimHidAdd(Interface(0x0EB7, 0x1839, "PED1", "ClubSport Pedals"));
    SimHidInterface dash = Interface(0x16D0, 0x06C4, "D1", "SimDash");
    dash.usage = 1;
    SimHidAdd(dash);
    SimHidInterface wheelDisplay = Interface(0x1DD2, 0x2010, 0x0109);
    wheelDisplay.serial = "W1";
    wheelDisplay.product = "Steering Wheel Display";
    SimHidAdd(wheelDisplay);
    SimHidAdd(Interface(0x046D, 0xC26E, "G1", "G923 Racing Wheel"));
    SimHidAdd(Interface(0x0EB7, 0x0005, "F1", "CSL Elite"));
    SimHidAdd(Interface(0x044F, 0xB689, "T1", "TS-PC Racer"));
    SimHidAdd(Interface(0x0EB7, 0x0197, "R1", "Formula Rim"));

    EnumerateDevices(false);

    EXPECT_EQ(HardwareMenuLabels(), (std::vector<std::string>{
                                        "0 | SLI-PRO (S1)",
                                        "2 | SimDash (D1)",
                                        "3 | Steering Wheel Display (W1)",
                                        "4 | Steering Wheel Display (W1)",
                                        "6 | Fanatec CSL Elite PS4 (F1)",
                                        "7 | Thrustmaster PC-Racer (T1)",
                                        "8 | Fanatec Wheel (R1)",
                                    }));
    for (uint32_t id : HardwareMenuIds()) EXPECT_EQ(id, CmdDeviceEntry);
    ASSERT_EQ(DeviceCount, 9u);
    uint32_t products[] = {0x0103, 0x1839, 0x06C4, 0x2010, 0x2010, 0xC26E, 0x0E04, 0xB689, 0x9999};
    const char* serials[] = {"S1", "PED1", "D1", "W1", "W1", "G923", "F1", "T1", "R1"};
    for (uint32_t i = 0; i < 9; ++i) {
        ASSERT_NE(DeviceSettingsTable[i], nullptr);
        EXPECT_EQ(DeviceSettingsTable[i]->productId, products[i]) << "device " << i;
        EXPECT_STREQ(DeviceSettingsTable[i]->serial, serials[i]) << "device " << i;
        EXPECT_EQ(DeviceSettingsTable[i]->deviceIndex, i);
    }

    ASSERT_EQ(SliDevices.size(), 1u);
    EXPECT_EQ(SliDevices[0]->deviceIndex, 0u);
    EXPECT_EQ(SliDevices[0]->device, HidSlots[0].outputDevice);
    ASSERT_EQ(FanatecDevices.size(), 3u);
    EXPECT_EQ(FanatecDevices[0]->deviceIndex, 1u);
    EXPECT_EQ(FanatecDevices[1]->productId, 0x0E04);
    EXPECT_EQ(FanatecDevices[1]->wheelBase, 1);
    EXPECT_EQ(FanatecDevices[2]->wheelBase, 0);
    ASSERT_EQ(SimDashDevices.size(), 1u);
    EXPECT_EQ(SimDashDevices[0]->deviceIndex, 2u);
    ASSERT_EQ(Gp2Devices.size(), 1u);
    ASSERT_EQ(GpeDevices.size(), 1u);
    EXPECT_EQ(Gp2Devices[0]->deviceIndex, 3u);
    EXPECT_EQ(GpeDevices[0]->deviceIndex, 4u);
    EXPECT_EQ(Gp2Devices[0]->device, GpeDevices[0]->device) << "both write to the one interface";
    EXPECT_EQ(Gp2Devices[0]->release, 0x0109);
    ASSERT_EQ(HidWheelDevices.size(), 1u);
    EXPECT_EQ(HidWheelDevices[0]->deviceIndex, 5u);
    ASSERT_EQ(TmDevices.size(), 1u);
    EXPECT_EQ(TmDevices[0]->deviceIndex, 7u);
    EXPECT_EQ(SliPresentCount + FanatecPresentCount + SimDashPresentCount + Gp2PresentCount + GpePresentCount +
                  HidWheelPresentCount + TmPresentCount,
              9u);

    // Slots: every accepted interface that reached the dispatch, the game pad included.
    EXPECT_EQ(HidSlots[1].productId, 0x028E);
    EXPECT_TRUE(HidSlots[1].present);
    EXPECT_STREQ(HidInputStates[1].event.text, "P1");
    EXPECT_STREQ(HidInputStates[1].event.text + UiEventTextLength, "Gamepad");
    EXPECT_STREQ(HidSlots[4].version, "1.9");
    EXPECT_FALSE(HidSlots[9].present);

    EXPECT_EQ(DevicesReady, 1);
    EXPECT_TRUE(Logged("2: Hardware ready to go"));
    EXPECT_TRUE(Logged("2: Hardware found on ID: 0 name: SLI-PRO vendor:  ver: 1.0 ser: S1"));
}

// Status texts go before the registration for pedals and wheels, after it for the others.
TEST_F(Discovery, StatusTextsSurroundTheRegistrationAsEachKindSays) {
    SimHidAdd(Interface(0x1DD2, 0x0103, "S1", "SLI-PRO"));
    SimHidAdd(Interface(0x0EB7, 0x1839, "PED1", "ClubSport Pedals"));
    SimHidAdd(Interface(0x046D, 0xC24F, "G1", "G29 Racing Wheel"));
    SimHidAdd(Interface(0x044F, 0xB696, "T1", "TS-PC"));
    SimHidAdd(Interface(0x0EB7, 0x0011, "R1", "Rim"));
    EnumerateDevices(false);
    struct Expected {
        uint32_t control;
        const char* text;
        uint32_t devicesRegistered;
    } expected[] = {{IdcDisplay, "SLI-PRO", 1},       {IdcPedals, "ClubSport Pedals", 1},
                    {IdcWheel, "Logitech G29", 2},    {IdcWheel, "TS-PC Racer", 4},
                    {IdcWheel, "Rim", 5}};
    std::vector<ReceivedMessage> messages = ReceivedMessages();
    ASSERT_EQ(messages.size(), std::size(expected));
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].message, MsgSetItemText);
        EXPECT_EQ(messages[i].wParam, expected[i].control) << i;
        EXPECT_EQ(messages[i].text, expected[i].text) << i;
        EXPECT_EQ(messages[i].devicesRegistered, expected[i].devicesRegistered) << i;
    }
    EXPECT_EQ(MainWindowControlText(IdcWheel), "Rim");
    EXPECT_EQ(MainWindowControlText(IdcPedals), "ClubSport Pedals");
}

TEST_F(Discovery, FanatecBaseWithTwoCollectionsMakesOneDeviceFromTheFirst) {
    SimHidInterface first = Interface(0x0EB7, 0x0E03, "F1", "CSL Elite");
    first.path = "\\\\?\\hid#vid_0eb7&pid_0e03&col01#8&1";
    SimHidInterface second = first;
    second.path = "\\\\?\\hid#vid_0eb7&pid_0e03&col02#8&1";
    SimHidId firstId = SimHidAdd(first);
    SimHidId secondId = SimHidAdd(second);
    SimHidAdd(Interface(0x1DD2, 0x0103, "S1", "SLI-PRO"));
    EnumerateDevices(false);

    ASSERT_EQ(FanatecDevices.size(), 1u);
    EXPECT_EQ(SimHidInterfaceOf(FanatecDevices[0]->device), firstId);
    EXPECT_EQ(SimHidOpenHandles(secondId), 0) << "the second collection's handles are closed again";
    EXPECT_EQ(HidSlots[1].productId, 0x0103) << "the SLI takes the slot the second collection left";
    EXPECT_EQ(DeviceCount, 2u);
    EXPECT_FALSE(HardwareChanged());
}

TEST_F(Discovery, SimDashNeedsItsOutputReportLength) {
    SimHidInterface dash = Interface(0x16D0, 0x06C4, "", "SimDash");
    dash.outputReportLength = 64;
    SimHidAdd(dash);
    EnumerateDevices(false);
    EXPECT_EQ(SimDashPresentCount, 0u);
    EXPECT_EQ(DeviceCount, 0u);
    EXPECT_TRUE(HidSlots[0].present) << "still polled for input";
}

TEST_F(Discovery, EmptyBusStillEndsWithTheEndMarker) {
    EnumerateDevices(true);
    EXPECT_EQ(DevicesReady, 1);
    EXPECT_EQ(DeviceCount, 0u);
    EXPECT_TRUE(HardwareMenuLabels().empty());
    EXPECT_TRUE(Logged("2: Finished enumeration devices"));
}

TEST_F(Discovery, FailingInterfacesAreSkippedWithTheirHandlesClosed) {
    struct Case {
        uint32_t failure;
        const char* line;
    } cases[] = {
        {SimFailOpen, "0: Unable to get device handle"},
        {SimFailPreparsedData, "0: Unable to read pp_data"},
        {SimFailCaps, "0: Unable to read caps"},
        {SimFailValueCaps, "0: Unable to read value caps"},
        {SimFailButtonCaps, "0: Unable to read button caps"},
        {SimFailRead, "0: Unable to read hid_input"},
    };
    for (const Case& c : cases) {
        CloseAllDevices();
        FreeDeviceSettings();
        SimHidReset();
        SimHidInterface failing = Interface(0x1DD2, 0x0103, "BAD", "SLI-PRO");
        failing.buttons = {{9, 1, 8, 8}};
        failing.values = {{1, 0x30, 0x30, false, 2, 1}};
        failing.failures = c.failure;
        SimHidId failingId = SimHidAdd(failing);
        SimHidAdd(Interface(0x1DD2, 0x0103, "GOOD", "SLI-PRO"));
        EnumerateDevices(false);
        EXPECT_TRUE(Logged(c.line)) << c.line;
        EXPECT_EQ(SimHidOpenHandles(failingId), 0) << c.line;
        ASSERT_EQ(SliDevices.size(), 1u) << c.line;
        EXPECT_STREQ(SliDevices[0]->serial, "GOOD");
        EXPECT_STREQ(HidSlots[0].serial, "GOOD") << "the next interface reuses the slot";
        EXPECT_FALSE(HidSlots[1].present);
        EXPECT_EQ(DevicesReady, 1);
    }
}

TEST_F(Discovery, FirstReadMayTimeOut) {
    SimHidAdd(Interface(0x1DD2, 0x0103, "S1", "SLI-PRO"));  // no input report queued
    EnumerateDevices(false);
    EXPECT_EQ(SliPresentCount, 1u);
}

TEST_F(Discovery, EleventhDeviceIsRefusedAndTheEndMarkerStillSetsReady) {
    for (int i = 0; i < 11; ++i) {
        std::string serial = "S" + std::to_string(i);
        SimHidAdd(Interface(0x1DD2, 0x0103, serial.c_str(), "SLI-PRO"));
    }
    EnumerateDevices(false);
    EXPECT_EQ(DeviceCount, 10u);
    EXPECT_EQ(SliDevices.size(), 10u) << "no record with a device index beyond the settings table";
    EXPECT_EQ(HardwareMenuLabels().size(), 10u);
    EXPECT_EQ(DeviceSettingsList.size(), 10u);
    EXPECT_TRUE(Logged("0: Maximum number of supported devices exceeded (10)"));
    EXPECT_TRUE(HidSlots[10].present) << "its input is still polled";
    EXPECT_EQ(DevicesReady, 1);
}

TEST_F(Discovery, CloseAllDevicesEmptiesEveryKindAndClosesTheDevices) {
    SimHidId ids[] = {SimHidAdd(Interface(0x1DD2, 0x0103, "S1", "SLI-PRO")),
                      SimHidAdd(Interface(0x0EB7, 0x0001, "F1", "CSW")),
                      SimHidAdd(Interface(0x046D, 0xC29B, "G1", "G27")),
                      SimHidAdd(Interface(0x04D8, 0x8AB1, "P1", "PROSHIFT")),
                      SimHidAdd(Interface(0x04D8, 0x6909, "H1", "8 Segment")),
                      SimHidAdd(Interface(0x1DD2, 0x0202, "R1", "Formula Rim")),
                      SimHidAdd(Interface(0x16D0, 0x0C17, "W1", "Wheel Display")),
                      SimHidAdd(Interface(0x044F, 0xB689, "T1", "TS-PC"))};
    SimHidInterface newer = Interface(0x16D0, 0x0C17, 0x0300, 4);
    newer.serial = "W2";
    SimHidAdd(newer);
    EnumerateDevices(false);
    EXPECT_EQ(DeviceCount, 9u);
    EXPECT_EQ(Gp2Sp64PresentCount, 1u);

    CloseAllDevices();
    for (uint32_t count : {SliPresentCount, FanatecPresentCount, HidWheelPresentCount, ProShiftPresentCount,
                           HcsimPresentCount, SpPresentCount, Gp2SpPresentCount, Gp2Sp64PresentCount, TmPresentCount,
                           SimDashPresentCount, Gp2PresentCount, GpePresentCount})
        EXPECT_EQ(count, 0u);
    EXPECT_TRUE(SliDevices.empty() && FanatecDevices.empty() && HidWheelDevices.empty() && ProShiftDevices.empty() &&
                HcsimDevices.empty() && SpDevices.empty() && Gp2SpDevices.empty() && Gp2Sp64Devices.empty() &&
                TmDevices.empty());
    for (SimHidId id : ids) EXPECT_EQ(SimHidOpenHandles(id), 0);
    EXPECT_FALSE(HidSlots[0].present);
    CloseAllDevices();  // nothing left to do
    EXPECT_TRUE(SliDevices.empty());
}

TEST_F(Discovery, ReenumerationClosesWhatThePreviousOneOpened) {
    SimHidId id = SimHidAdd(Interface(0x1DD2, 0x0103, "S1", "SLI-PRO"));
    EnumerateDevices(false);
    CloseAllDevices();
    FreeDeviceSettings();
    EnumerateDevices(false);
    EXPECT_EQ(SimHidOpenHandles(id), 2);
    EXPECT_EQ(SliDevices.size(), 1u);
    EXPECT_EQ(SliDevices[0]->deviceIndex, 0u) << "indices restart at 0";
}

struct HotPlug : HardwareTest {
    SimHidId sli = -1, keyboard = -1;
    void SetUp() override {
        HardwareTest::SetUp();
        keyboard = SimHidAdd(Interface(0x046D, 0xC31C, 0x0100, 6));
        sli = SimHidAdd(Interface(0x1DD2, 0x0103, "S1", "SLI-PRO"));
        SimHidAdd(Interface(0x0EB7, 0x0001, "F1", "CSW"));
        EnumerateDevices(false);
    }
};

TEST_F(HotPlug, SameSetIsNoChange) { EXPECT_FALSE(HardwareChanged()); }

TEST_F(HotPlug, AcceptedDeviceAddedIsAChange) {
    SimHidAdd(Interface(0x16D0, 0x06C4, "D1", "SimDash"));
    EXPECT_TRUE(HardwareChanged());
}

// Back at the same path, the device is a change still: the handles opened before the removal
// are dead, and only the re-enumeration opens it again.
TEST_F(HotPlug, AcceptedDeviceRemovedIsAChangeAlsoWhenItIsBackAtItsPath) {
    SimHidUnplug(sli);
    EXPECT_TRUE(HardwareChanged());
    SimHidReplug(sli);
    EXPECT_TRUE(HardwareChanged());
    CloseAllDevices();
    FreeDeviceSettings();
    EnumerateDevices(false);
    EXPECT_FALSE(HardwareChanged());
    EXPECT_EQ(SimHidOpenHandles(sli), 2) << "the dead handles were closed";
}

// More interfaces than slots: the first 128 accepted ones are used and compared, the others
// are left alone and are no change when they come or go.
TEST_F(Discovery, MoreThan128InterfacesUseTheFirst128) {
    std::vector<SimHidId> pads;
    std::vector<std::string> padPaths;
    for (int i = 0; i < MaxHidSlots + 2; ++i) {
        SimHidInterface pad = Interface(0x045E, 0x028E, 0x0100, 5);
        pad.serial = "P" + std::to_string(i);
        pads.push_back(SimHidAdd(pad));
        padPaths.push_back(pad.path);
    }
    SimHidId sli = SimHidAdd(Interface(0x1DD2, 0x0103, "S1", "SLI-PRO"));
    EnumerateDevices(false);
    EXPECT_TRUE(HidSlots[MaxHidSlots - 1].present);
    EXPECT_STREQ(HidSlots[MaxHidSlots - 1].serial, "P127");
    EXPECT_EQ(SimHidOpenHandles(pads[MaxHidSlots]), 0);
    EXPECT_EQ(SimHidOpenHandles(sli), 0);
    EXPECT_EQ(DeviceCount, 0u);
    EXPECT_TRUE(Logged("0: Too many HID interfaces, ignoring " + padPaths[MaxHidSlots]));
    EXPECT_FALSE(HardwareChanged());

    SimHidUnplug(pads[MaxHidSlots]);
    SimHidUnplug(sli);
    EXPECT_FALSE(HardwareChanged()) << "unused interfaces went";
    SimHidReplug(pads[MaxHidSlots]);
    SimHidReplug(sli);
    EXPECT_FALSE(HardwareChanged()) << "and came back";

    SimHidUnplug(pads[5]);
    SimHidReplug(pads[5]);
    EXPECT_TRUE(HardwareChanged()) << "a used one went and came back";
    SimHidUnplug(pads[5]);
    CloseAllDevices();
    FreeDeviceSettings();
    EnumerateDevices(false);
    EXPECT_STREQ(HidSlots[MaxHidSlots - 1].serial, "P128") << "the next interface moved up";
    EXPECT_FALSE(HardwareChanged());
}

TEST_F(HotPlug, UnrelatedDevicesComingAndGoingAreNoChange) {
    SimHidAdd(Interface(0x0781, 0x5567, 0x0100, 6));  // another keyboard
    SimHidAdd(Interface(0x046D, 0xC077, 0x0100, 2));  // a mouse
    EXPECT_FALSE(HardwareChanged());
    SimHidUnplug(keyboard);
    EXPECT_FALSE(HardwareChanged());
}

TEST_F(HotPlug, AcceptedDeviceThatCouldNotBeOpenedIsStillKnown) {
    SimHidInterface busy = Interface(0x16D0, 0x06C4, "D1", "SimDash");
    busy.failures = SimFailOpen;
    SimHidAdd(busy);
    CloseAllDevices();
    FreeDeviceSettings();
    EnumerateDevices(false);
    EXPECT_FALSE(HardwareChanged());
}

}  // namespace
