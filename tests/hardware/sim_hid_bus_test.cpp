// The simulated HID bus answers the transport's calls as the HID class driver would, since
// every later hardware test stands on it.
#include "tests/support/sim_hid_bus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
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

std::vector<uint8_t> ReportWithId(uint8_t id, size_t length) {
    std::vector<uint8_t> report(length, 0x11);
    if (length > 0) report[0] = id;
    return report;
}

TEST_F(SimHidBus, ShortWritesArePaddedAndEveryWriteIsRecordedWithItsTick) {
    SimHidId id = SimHidAdd(Display());
    HidDevice* device = HidOpenPath(Display().path.c_str());
    ASSERT_NE(device, nullptr);
    std::vector<uint8_t> report = ReportWithId(0, 54);
    EXPECT_EQ(HidWrite(device, report.data(), 54), 65);
    AdvanceVirtualClock(15);
    std::vector<uint8_t> whole = ReportWithId(0, 65);
    EXPECT_EQ(HidWrite(device, whole.data(), 65), 65);

    std::vector<SimHidWrite> writes = SimHidWrites();
    ASSERT_EQ(writes.size(), 2u);
    std::vector<uint8_t> padded = report;
    padded.resize(65, 0);
    EXPECT_EQ(writes[0].bytes, padded);
    EXPECT_EQ(writes[0].tick, 1000u);
    EXPECT_EQ(writes[0].interfaceId, id);
    EXPECT_EQ(writes[0].device, device);
    EXPECT_EQ(writes[1].bytes, whole);
    EXPECT_EQ(writes[1].tick, 1015u);
    HidCloseDevice(device);
}

// The class driver takes an output report only at the interface's output report length and
// with one of its report ids; an interface without output reports takes none.
TEST_F(SimHidBus, WritesOfAnotherLengthOrReportIdAreRefused) {
    SimHidInterface unnumbered = Display();
    SimHidInterface inputOnly = Display();
    inputOnly.path += "#input-only";
    inputOnly.outputReportLength = 0;
    SimHidInterface numbered = Display();
    numbered.path += "#numbered";
    numbered.outputReportLength = 8;
    numbered.outputReportIds = {1, 2};
    const SimHidInterface* declared[] = {&unnumbered, &inputOnly, &numbered};
    HidDevice* devices[3];
    for (int i = 0; i < 3; ++i) {
        SimHidAdd(*declared[i]);
        devices[i] = HidOpenPath(declared[i]->path.c_str());
        ASSERT_NE(devices[i], nullptr);
    }
    struct Case {
        int device;
        uint8_t reportId;
        uint32_t length;
        int32_t result;  // -1: refused
    } cases[] = {
        {0, 0, 54, 65}, {0, 0, 65, 65}, {0, 0, 70, -1}, {0, 0x7F, 54, -1}, {0, 1, 65, -1},
        {1, 0, 54, -1}, {1, 0, 0, -1},  {2, 1, 8, 8},   {2, 2, 3, 8},     {2, 0, 8, -1}, {2, 1, 9, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << c.device << " id " << int(c.reportId) << " length " << c.length);
        SimHidClearWrites();
        std::vector<uint8_t> report = ReportWithId(c.reportId, c.length);
        EXPECT_EQ(HidWrite(devices[c.device], report.data(), c.length), c.result);
        EXPECT_EQ(SimHidWrites().size(), c.result < 0 ? 0u : 1u);
        if (c.result < 0) {
            EXPECT_NE(devices[c.device]->lastErrorText, nullptr);
        }
    }
    for (HidDevice* device : devices) HidCloseDevice(device);
}

// The declared reports go out one at a time, when a read finds nothing: to every handle open
// then, and never to one opened later.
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
    HidDevice* late = HidOpenPath(d.path.c_str());
    EXPECT_EQ(Read(input, 8, &result), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0}));
    // A report longer than the input length is cut to it; a short buffer takes what fits.
    EXPECT_EQ(Read(input, 4, &result), (std::vector<uint8_t>{4, 5, 6, 7}));
    EXPECT_EQ(result, 8);
    EXPECT_EQ(Read(late, 8, &result), (std::vector<uint8_t>{4, 5, 6, 7, 8, 9, 10, 11}));
    Read(late, 8, &result);
    EXPECT_EQ(result, 0) << "the first report went out before this handle was opened";

    for (HidDevice* device : {output, input, late}) HidCloseDevice(device);
    EXPECT_EQ(SimHidOpenHandles(id), 0);
}

TEST_F(SimHidBus, InputBuffersAreBoundedAndHoldOnlyReportsSentSinceTheOpen) {
    SimHidInterface d = Display();
    SimHidId id = SimHidAdd(d);
    SimHidQueueInput(id, {0xAA});
    HidDevice* device = HidOpenPath(d.path.c_str());
    for (uint8_t k = 0; k <= SimHidInputBuffers; ++k) SimHidQueueInput(id, {k});
    int32_t result = 0;
    for (uint8_t k = 1; k <= SimHidInputBuffers; ++k) {
        EXPECT_EQ(Read(device, 1, &result)[0], k) << "the oldest report was dropped";
        EXPECT_EQ(result, 8);
    }
    Read(device, 1, &result);
    EXPECT_EQ(result, 0);
    HidCloseDevice(device);

    SimHidInterface outputOnly = Display();
    outputOnly.path += "#output-only";
    outputOnly.inputReportLength = 0;
    outputOnly.inputReports = {{1}};
    SimHidId silent = SimHidAdd(outputOnly);
    device = HidOpenPath(outputOnly.path.c_str());
    SimHidQueueInput(silent, {2});
    // A read of no bytes is refused at once rather than left waiting for a report.
    Read(device, 1, &result);
    EXPECT_EQ(result, -1) << "an interface without input reports takes no read";
    EXPECT_FALSE(device->readPending);
    ASSERT_NE(device->lastErrorText, nullptr);
    EXPECT_STREQ(device->lastErrorText, L"The supplied user buffer is not valid for the requested operation.");
    EXPECT_EQ(SimHidReadsStarted(silent), 0);
    HidCloseDevice(device);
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

// A handle opened before a removal stays dead after the device is back at its path.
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
    EXPECT_TRUE(HidDeviceConnected(device));
    SimHidUnplug(id);
    EXPECT_EQ(HidOpenPath(Display().path.c_str()), nullptr);
    for (bool replugged : {false, true}) {
        SCOPED_TRACE(replugged ? "plugged in again" : "unplugged");
        if (replugged) SimHidReplug(id);
        EXPECT_FALSE(HidDeviceConnected(device));
        EXPECT_EQ(HidWrite(device, report, 4), -1);
        int32_t result = 0;
        Read(device, 8, &result);
        EXPECT_EQ(result, -1);
        wchar_t serial[16];
        EXPECT_FALSE(HidGetSerialNumberString(device, serial, 16));
        HidPreparsedData* parser = nullptr;
        EXPECT_FALSE(HidGetPreparsedData(device, &parser));
    }
    HidDevice* reopened = HidOpenPath(Display().path.c_str());
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(HidDeviceConnected(reopened));
    EXPECT_EQ(HidWrite(reopened, report, 4), 65);
    EXPECT_EQ(SimHidOpenHandles(id), 2) << "the dead handle is open until it is closed";
    HidCloseDevice(device);
    HidCloseDevice(reopened);

    SimHidSetFailures(id, SimFailOpen);
    EXPECT_EQ(HidOpenPath(Display().path.c_str()), nullptr);
    HidDeviceInfo* list = HidEnumerate();
    EXPECT_NE(list, nullptr) << "an interface that can't be opened is still listed";
    HidFreeEnumeration(list);
}

// A held write keeps its writer waiting, as a slow device does, until the hold ends (the write
// completes then), the device is unplugged or another thread closes the handle.
TEST_F(SimHidBus, HeldWritesPendUntilReleasedUnpluggedOrClosed) {
    enum class End { Release, Unplug, Close };
    for (End end : {End::Release, End::Unplug, End::Close}) {
        SCOPED_TRACE(static_cast<int>(end));
        SimHidReset();
        SimHidId id = SimHidAdd(Display());
        HidDevice* device = HidOpenPath(Display().path.c_str());
        SimHidHoldWrites(id, true);
        std::atomic<int32_t> result{1};
        std::thread writer([&] {
            uint8_t report[54] = {};
            result = HidWrite(device, report, 54);
        });
        while (SimHidPendingWrites(id) == 0) std::this_thread::yield();
        AdvanceVirtualClock(30);
        EXPECT_EQ(result, 1) << "still waiting";
        EXPECT_TRUE(SimHidWrites().empty());
        if (end == End::Release) SimHidHoldWrites(id, false);
        if (end == End::Unplug) SimHidUnplug(id);
        if (end == End::Close) HidCloseDevice(device);
        writer.join();
        EXPECT_EQ(SimHidPendingWrites(id), 0);
        if (end == End::Release) {
            EXPECT_EQ(result, 65);
            ASSERT_EQ(SimHidWrites().size(), 1u);
            EXPECT_EQ(SimHidWrites()[0].tick, 1030u) << "recorded when it completed";
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(SimHidWrites().empty());
        }
        if (end == End::Unplug) {
            EXPECT_NE(device->lastErrorText, nullptr);
        }
        if (end != End::Close) HidCloseDevice(device);
    }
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
                  "  reportids 0\n"
                  "  serial  AB12 \n"
                  "  product SimDash\n"
                  "  input 00 01 ff\n"
                  "  streams\n"
                  "  buttons 9 1 8 8\n"
                  "  values 1 30 31 16 2\n"
                  "\n"
                  "interface \\\\?\\hid#vid_1dd2&pid_0103#2\r\n"
                  "  ids 1dd2 103 0\r\n"
                  "  reports 8 0 0\r\n"
                  "  reportids 1 2\r\n"
                  "  fail read\r\n");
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
    input[2] = 0;
    EXPECT_EQ(HidReadTimeout(dash, input, 65, 0), 65) << "a streaming device sends its reports again";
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
    EXPECT_EQ(HidWrite(sli, report, 3), -1) << "report id 0 is not one of this interface's";
    uint8_t numbered[3] = {2, 0x81, 7};
    EXPECT_EQ(HidWrite(sli, numbered, 3), 8);
    uint8_t sliInput[8];
    EXPECT_EQ(HidReadTimeout(sli, sliInput, 8, 0), -1);
    HidCloseDevice(sli);

    std::string expected = "1005 \\\\?\\hid#vid_16d0&pid_06c4#1 00 81 07";
    for (int i = 3; i < 65; ++i) expected += " 00";
    expected += "\n1005 \\\\?\\hid#vid_1dd2&pid_0103#2 02 81 07 00 00 00 00 00\n";
    EXPECT_EQ(ReadFileText(capture), expected);
}

std::vector<std::string> ListedPaths() {
    std::vector<std::string> paths;
    HidDeviceInfo* list = HidEnumerate();
    for (HidDeviceInfo* node = list; node; node = node->next) paths.push_back(node->path);
    HidFreeEnumeration(list);
    return paths;
}

std::string FileInterface(const std::string& path) { return "interface " + path + "\n  ids 1dd2 0103 0\n  reports 54 0 0\n"; }

TEST_F(SimHidBus, DevicesFileSyncPlugsAndUnplugsByPath) {
    ScopedTempDir dir;
    const std::string file = (dir.path / "devices.txt").string();
    const std::string capture = "capture " + (dir.path / "writes.txt").string() + "\n";
    WriteFileText(file, capture + FileInterface("a") + FileInterface("b"));
    SimHidUseDevicesFile(file);
    EXPECT_EQ(ListedPaths(), (std::vector<std::string>{"a", "b"})) << "the first enumeration reads the file";
    HidDevice* a = HidOpenPath("a");
    ASSERT_NE(a, nullptr);
    uint8_t report[54] = {};

    WriteFileText(file, FileInterface("b"));
    SimHidFileChange change;
    std::string error;
    ASSERT_TRUE(SimHidSyncDevicesFile(&change, &error)) << error;
    EXPECT_EQ(change.removed, 1);
    EXPECT_EQ(change.arrived, 0);
    EXPECT_EQ(ListedPaths(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(HidWrite(a, report, sizeof report), -1) << "a handle of a removed device is dead";

    WriteFileText(file, FileInterface("c") + FileInterface("b") + FileInterface("a"));
    ASSERT_TRUE(SimHidSyncDevicesFile(&change, &error)) << error;
    EXPECT_EQ(change.arrived, 2);
    EXPECT_EQ(change.removed, 0);
    EXPECT_EQ(ListedPaths(), (std::vector<std::string>{"a", "b", "c"})) << "known interfaces keep their place";
    EXPECT_EQ(HidWrite(a, report, sizeof report), -1) << "and stays dead after the device came back";
    HidDevice* again = HidOpenPath("a");
    EXPECT_EQ(HidWrite(again, report, sizeof report), 54);
    EXPECT_EQ(ReadFileLines(dir.path / "writes.txt").size(), 1u);
    EXPECT_TRUE(SimHidWrites().empty()) << "a run of the whole program keeps its writes in the file only";
    HidCloseDevice(again);
    HidCloseDevice(a);

    ASSERT_TRUE(SimHidSyncDevicesFile(&change, &error));
    EXPECT_EQ(change.arrived + change.removed, 0) << "an unchanged file changes nothing";
    WriteFileText(file, FileInterface("b") + "  ids zz\n");
    EXPECT_FALSE(SimHidSyncDevicesFile(&change, &error));
    EXPECT_EQ(ListedPaths(), (std::vector<std::string>{"a", "b", "c"})) << "a malformed file changes nothing";
}

TEST_F(SimHidBus, DevicesFileIsNotReadOverDeclaredInterfaces) {
    ScopedTempDir dir;
    WriteFileText(dir.path / "devices.txt", FileInterface("from the file"));
    SimHidAdd(Display());
    SimHidUseDevicesFile((dir.path / "devices.txt").string());
    EXPECT_EQ(ListedPaths(), (std::vector<std::string>{Display().path}));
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
