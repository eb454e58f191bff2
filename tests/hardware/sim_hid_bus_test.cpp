// The simulated HID bus answers the transport's calls as the HID class driver would, since
// every later hardware test stands on it.
#include "tests/support/sim_hid_bus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/virtual_clock.h"

namespace {

SimHidInterface Display() {
    SimHidInterface d;
    d.path = "\\\\?\\hid#vid_1dd2&pid_0103&mi_01#7&1&0#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    d.vendorId = 0x1DD2;
    d.productId = 0x0103;
    d.release = 0x0108;
    d.usagePage = 0xFF00;
    d.usage = 5;
    d.outputReportLength = 65;
    d.inputReportLength = 8;
    d.serial = "AB12";
    d.product = "SLI-PRO";
    return d;
}

struct SimHidBus : ::testing::Test {
    void SetUp() override {
        SimHidReset();
        UseVirtualClock(1000);
    }
    void TearDown() override {
        SimHidReset();
        UseSystemClock();
    }
};

std::vector<uint8_t> Read(HidDevice* device, uint32_t length, int32_t* result) {
    std::vector<uint8_t> buffer(length, 0xEE);
    *result = HidReadTimeout(device, buffer.data(), length, 0);
    return buffer;
}

TEST_F(SimHidBus, EnumerationListsPluggedInterfacesInOrder) {
    SimHidId first = SimHidAdd(Display());
    SimHidInterface keyboard;
    keyboard.path = "\\\\?\\hid#vid_045e&pid_0800#7";
    keyboard.usage = 6;
    SimHidId second = SimHidAdd(keyboard);

    HidDeviceInfo* list = HidEnumerate();
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->path, Display().path.c_str());
    EXPECT_EQ(list->vendorId, 0x1DD2);
    EXPECT_EQ(list->productId, 0x0103);
    EXPECT_EQ(list->release, 0x0108);
    EXPECT_EQ(list->usagePage, 0xFF00);
    EXPECT_EQ(list->usage, 5);
    EXPECT_EQ(list->interfaceNumber, 1);
    EXPECT_STREQ(list->serial, L"AB12");
    EXPECT_EQ(list->manufacturer, nullptr);  // declared unreadable
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->interfaceNumber, -1);
    EXPECT_EQ(list->next->next, nullptr);
    HidFreeEnumeration(list);

    SimHidUnplug(first);
    list = HidEnumerate();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->usage, 6);
    EXPECT_EQ(list->next, nullptr);
    HidFreeEnumeration(list);
    SimHidUnplug(second);
    EXPECT_EQ(HidEnumerate(), nullptr);
}

TEST_F(SimHidBus, ShortWritesArePaddedAndEveryWriteIsRecordedWithItsTick) {
    SimHidId id = SimHidAdd(Display());
    HidDevice* device = HidOpenPath(Display().path.c_str());
    ASSERT_NE(device, nullptr);
    std::vector<uint8_t> report(54, 0x11);
    EXPECT_EQ(HidWrite(device, report.data(), 54), 65);
    AdvanceVirtualClock(15);
    std::vector<uint8_t> longer(70, 0x22);
    EXPECT_EQ(HidWrite(device, longer.data(), 70), 70);

    std::vector<SimHidWrite> writes = SimHidWrites();
    ASSERT_EQ(writes.size(), 2u);
    std::vector<uint8_t> padded = report;
    padded.resize(65, 0);
    EXPECT_EQ(writes[0].bytes, padded);
    EXPECT_EQ(writes[0].tick, 1000u);
    EXPECT_EQ(writes[0].interfaceId, id);
    EXPECT_EQ(writes[0].device, device);
    EXPECT_EQ(writes[1].bytes, longer);
    EXPECT_EQ(writes[1].tick, 1015u);
    HidCloseDevice(device);
}

TEST_F(SimHidBus, EveryHandleReadsEveryReportAtTheInputLength) {
    SimHidInterface d = Display();
    d.inputReports = {{1, 2, 3}, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}};
    SimHidId id = SimHidAdd(d);
    HidDevice* output = HidOpenPath(d.path.c_str());
    HidDevice* input = HidOpenPath(d.path.c_str());
    ASSERT_TRUE(output && input);
    EXPECT_EQ(SimHidOpenHandles(id), 2);

    int32_t result = 0;
    EXPECT_EQ(Read(output, 8, &result), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(result, 8);
    EXPECT_EQ(Read(input, 8, &result), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0}));
    // A report longer than the input length is cut to it; a short buffer takes what fits.
    EXPECT_EQ(Read(input, 4, &result), (std::vector<uint8_t>{4, 5, 6, 7}));
    EXPECT_EQ(result, 8);

    HidCloseDevice(output);
    HidCloseDevice(input);
    EXPECT_EQ(SimHidOpenHandles(id), 0);
}

TEST_F(SimHidBus, ReadWithoutReportStaysPendingUntilOneArrives) {
    SimHidId id = SimHidAdd(Display());
    HidDevice* device = HidOpenPath(Display().path.c_str());
    int32_t result = -2;
    Read(device, 8, &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(device->readPending);
    Read(device, 8, &result);
    EXPECT_EQ(SimHidReadsStarted(id), 1);

    SimHidQueueInput(id, {9, 9});
    EXPECT_EQ(Read(device, 2, &result), (std::vector<uint8_t>{9, 9}));
    EXPECT_EQ(result, 8);
    EXPECT_FALSE(device->readPending);
    EXPECT_EQ(SimHidReadsStarted(id), 1);
    HidCloseDevice(device);
}

TEST_F(SimHidBus, InjectedFailuresAndUnpluggingFailWithTheSystemText) {
    SimHidId id = SimHidAdd(Display());
    HidDevice* device = HidOpenPath(Display().path.c_str());
    uint8_t report[4] = {};
    SimHidSetFailures(id, SimFailWrite);
    EXPECT_EQ(HidWrite(device, report, 4), -1);
    EXPECT_NE(device->lastErrorText, nullptr);
    EXPECT_TRUE(SimHidWrites().empty());

    SimHidSetFailures(id, 0);
    EXPECT_EQ(HidWrite(device, report, 4), 65);
    SimHidUnplug(id);
    EXPECT_EQ(HidWrite(device, report, 4), -1);
    int32_t result = 0;
    Read(device, 8, &result);
    EXPECT_EQ(result, -1);
    wchar_t serial[16];
    EXPECT_FALSE(HidGetSerialNumberString(device, serial, 16));
    EXPECT_EQ(HidOpenPath(Display().path.c_str()), nullptr);
    HidCloseDevice(device);

    SimHidReplug(id);
    SimHidSetFailures(id, SimFailOpen);
    EXPECT_EQ(HidOpenPath(Display().path.c_str()), nullptr);
    HidDeviceInfo* list = HidEnumerate();
    EXPECT_NE(list, nullptr) << "an interface that can't be opened is still listed";
    HidFreeEnumeration(list);
}

TEST_F(SimHidBus, StringsAreCutToTheBufferAndTerminated) {
    SimHidInterface d = Display();
    d.product = "Wheel \xE2\x84\xA2";  // a trade mark sign, beyond 8-bit text
    SimHidAdd(d);
    HidDevice* device = HidOpenPath(d.path.c_str());
    wchar_t text[4];
    ASSERT_TRUE(HidGetSerialNumberString(device, text, 4));
    EXPECT_STREQ(text, L"AB1");
    wchar_t product[16];
    ASSERT_TRUE(HidGetProductString(device, product, 16));
    EXPECT_STREQ(product, L"Wheel \x2122");
    EXPECT_FALSE(HidGetManufacturerString(device, product, 16));
    HidCloseDevice(device);
}

TEST_F(SimHidBus, ParserDecodesTheDeclaredLayout) {
    SimHidInterface d = Display();
    d.inputReportLength = 12;
    d.buttons = {{9, 1, 16, 8}};                                    // bytes 1 and 2
    d.values = {{1, 0x30, 0x31, true, 3, 2}, {1, 0x39, 0x39, false, 7, 1}};  // X, Y; hat
    SimHidAdd(d);
    HidDevice* device = HidOpenPath(d.path.c_str());
    HidPreparsedData* parser = nullptr;
    ASSERT_TRUE(HidGetPreparsedData(device, &parser));
    HidCaps caps{};
    ASSERT_TRUE(HidGetCaps(parser, &caps));
    EXPECT_EQ(caps.inputReportByteLength, 12);
    EXPECT_EQ(caps.outputReportByteLength, 65);
    EXPECT_EQ(caps.numberInputButtonCaps, 1);
    EXPECT_EQ(caps.numberInputValueCaps, 2);

    HidValueCaps values[2];
    uint16_t count = 2;
    ASSERT_TRUE(HidGetInputValueCaps(parser, values, &count));
    EXPECT_TRUE(values[0].isRange);
    EXPECT_EQ(values[0].usageMax, 0x31);
    EXPECT_FALSE(values[1].isRange);
    EXPECT_EQ(values[1].usageMin, 0x39);

    uint8_t report[12] = {0, 0x05, 0x80, 0x34, 0x12, 0xFF, 0x00, 2};
    uint32_t value = 0;
    ASSERT_TRUE(HidGetUsageValue(parser, 1, 0, 0x30, report, 12, &value));
    EXPECT_EQ(value, 0x1234u);
    ASSERT_TRUE(HidGetUsageValue(parser, 1, 0, 0x31, report, 12, &value));
    EXPECT_EQ(value, 0xFFu);
    ASSERT_TRUE(HidGetUsageValue(parser, 1, 0, 0x39, report, 12, &value));
    EXPECT_EQ(value, 2u);
    EXPECT_FALSE(HidGetUsageValue(parser, 1, 0, 0x32, report, 12, &value));
    EXPECT_FALSE(HidGetUsageValue(parser, 1, 0, 0x30, report, 1024, &value)) << "the parser wants the input length";

    EXPECT_EQ(HidMaxUsageListLength(parser, 9), 16u);
    uint16_t usages[16];
    uint32_t pressed = 16;
    ASSERT_TRUE(HidGetUsages(parser, 9, 0, usages, &pressed, report, 12));
    EXPECT_EQ(std::vector<uint16_t>(usages, usages + pressed), (std::vector<uint16_t>{1, 3, 16}));
    pressed = 2;
    EXPECT_FALSE(HidGetUsages(parser, 9, 0, usages, &pressed, report, 12)) << "list too short";

    HidFreePreparsedData(parser);
    HidCloseDevice(device);
}

TEST_F(SimHidBus, DevicesFileDeclaresInterfacesAndCapturesWrites) {
    ScopedTempDir dir;
    std::string capture = (dir.path / "writes.txt").string();
    WriteFileText(dir.path / "devices.txt",
                  "# two devices\n"
                  "capture " + capture + "\n"
                  "interface \\\\?\\hid#vid_16d0&pid_06c4#1\n"
                  "  ids 16d0 06c4 0100\n"
                  "  usage ff00 1\n"
                  "  reports 65 65 0\n"
                  "  serial  AB12 \n"
                  "  product SimDash\n"
                  "  input 00 01 ff\n"
                  "  buttons 9 1 8 8\n"
                  "  values 1 30 31 16 2\n"
                  "\n"
                  "interface \\\\?\\hid#vid_1dd2&pid_0103#2\r\n"
                  "  ids 1dd2 103 0\r\n"
                  "  fail write read\r\n");
    std::string error;
    ASSERT_TRUE(SimHidLoadFile((dir.path / "devices.txt").string(), &error)) << error;

    HidDeviceInfo* list = HidEnumerate();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->productId, 0x06C4);
    EXPECT_EQ(list->release, 0x0100);
    EXPECT_EQ(list->usagePage, 0xFF00);
    EXPECT_STREQ(list->serial, L" AB12 ");
    EXPECT_STREQ(list->product, L"SimDash");
    ASSERT_NE(list->next, nullptr);
    EXPECT_STREQ(list->next->path, "\\\\?\\hid#vid_1dd2&pid_0103#2");
    EXPECT_EQ(list->next->serial, nullptr);
    HidFreeEnumeration(list);

    HidDevice* dash = HidOpenPath("\\\\?\\hid#vid_16d0&pid_06c4#1");
    ASSERT_NE(dash, nullptr);
    uint8_t input[65];
    EXPECT_EQ(HidReadTimeout(dash, input, 65, 0), 65);
    EXPECT_EQ(input[2], 0xFF);
    uint8_t report[3] = {0, 0x81, 7};
    AdvanceVirtualClock(5);
    EXPECT_EQ(HidWrite(dash, report, 3), 65);
    HidPreparsedData* parser = nullptr;
    ASSERT_TRUE(HidGetPreparsedData(dash, &parser));
    HidValueCaps values[1];
    uint16_t count = 1;
    ASSERT_TRUE(HidGetInputValueCaps(parser, values, &count));
    EXPECT_TRUE(values[0].isRange);
    HidFreePreparsedData(parser);
    HidCloseDevice(dash);

    HidDevice* sli = HidOpenPath("\\\\?\\hid#vid_1dd2&pid_0103#2");
    EXPECT_EQ(HidWrite(sli, report, 3), -1);
    HidCloseDevice(sli);

    std::string expected = "1005 \\\\?\\hid#vid_16d0&pid_06c4#1 00 81 07";
    for (int i = 3; i < 65; ++i) expected += " 00";
    EXPECT_EQ(ReadFileText(capture), expected + "\n");
}

TEST_F(SimHidBus, MalformedDevicesFileNamesTheLine) {
    ScopedTempDir dir;
    WriteFileText(dir.path / "devices.txt", "interface a\n  ids 16d0 zz 0\n");
    std::string error;
    EXPECT_FALSE(SimHidLoadFile((dir.path / "devices.txt").string(), &error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    WriteFileText(dir.path / "devices.txt", "ids 16d0 06c4 0\n");
    EXPECT_FALSE(SimHidLoadFile((dir.path / "devices.txt").string(), &error)) << "a fact before any interface";
    EXPECT_FALSE(SimHidLoadFile((dir.path / "missing.txt").string(), &error));
}

}  // namespace
