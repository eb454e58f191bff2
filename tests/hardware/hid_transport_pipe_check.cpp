// The Windows transport's write and read logic on an overlapped named pipe: the client end
// stands in for a HID interface (65-byte output reports, 64-byte input reports), the server
// end for the device.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <thread>
#include <vector>

#include "hardware/hid_transport.h"
#include "hardware/hid_transport_win.h"

namespace {

constexpr uint16_t OutputLength = 65;
constexpr uint32_t InputLength = 64;
constexpr int32_t Patience = 5000;  // a bound for waits that succeed at once; never reached

std::vector<uint8_t> Pattern(size_t length, uint8_t first) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

struct PipeDevice : ::testing::Test {
    HANDLE server = INVALID_HANDLE_VALUE;
    HidDevice* device = nullptr;

    void SetUp() override {
        char name[96];
        std::snprintf(name, sizeof name, "\\\\.\\pipe\\vornelux-hid-%lu-%p", GetCurrentProcessId(),
                      static_cast<void*>(this));
        server = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                                  4096, 4096, 0, nullptr);
        ASSERT_NE(server, INVALID_HANDLE_VALUE);
        HANDLE client = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(client, INVALID_HANDLE_VALUE);
        ASSERT_FALSE(ConnectNamedPipe(server, nullptr));
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_CONNECTED));
        device = HidDeviceOnHandle(client, OutputLength, InputLength);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        HidCloseDevice(device);
        if (server != INVALID_HANDLE_VALUE) CloseHandle(server);
    }

    std::vector<uint8_t> DeviceReceives() {
        std::vector<uint8_t> bytes(256);
        DWORD received = 0;
        EXPECT_TRUE(ReadFile(server, bytes.data(), static_cast<DWORD>(bytes.size()), &received, nullptr));
        bytes.resize(received);
        return bytes;
    }
    void DeviceSends(const std::vector<uint8_t>& report) {
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(server, report.data(), static_cast<DWORD>(report.size()), &written, nullptr));
        ASSERT_EQ(written, report.size());
    }
};

TEST_F(PipeDevice, ShortReportIsPaddedToTheOutputReportLength) {
    std::vector<uint8_t> report = Pattern(54, 1);
    EXPECT_EQ(HidWrite(device, report.data(), 54), 65);
    std::vector<uint8_t> expected = report;
    expected.resize(65, 0);
    EXPECT_EQ(DeviceReceives(), expected);
}

TEST_F(PipeDevice, ReportOfTheOutputLengthOrLongerGoesOutUnchanged) {
    for (size_t length : {size_t{65}, size_t{70}}) {
        std::vector<uint8_t> report = Pattern(length, 7);
        EXPECT_EQ(HidWrite(device, report.data(), static_cast<uint32_t>(length)), static_cast<int32_t>(length));
        EXPECT_EQ(DeviceReceives(), report);
    }
}

TEST_F(PipeDevice, ReadWithoutReportLeavesItPendingForTheNextCall) {
    uint8_t buffer[InputLength] = {};
    EXPECT_EQ(HidReadTimeout(device, buffer, InputLength, 0), 0);
    EXPECT_TRUE(device->readPending);

    // Had the next call started a read of its own, the pending one would swallow this report
    // and the call would wait in vain.
    std::vector<uint8_t> report = Pattern(InputLength, 0x40);
    DeviceSends(report);
    EXPECT_EQ(HidReadTimeout(device, buffer, InputLength, Patience), static_cast<int32_t>(InputLength));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + InputLength), report);
    EXPECT_FALSE(device->readPending);

    EXPECT_EQ(HidReadTimeout(device, buffer, InputLength, 0), 0);
    EXPECT_TRUE(device->readPending);
}

TEST_F(PipeDevice, LongReportIntoShortBufferCopiesOnlyWhatFits) {
    std::vector<uint8_t> report = Pattern(InputLength, 0x80);
    DeviceSends(report);
    uint8_t buffer[40];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    EXPECT_EQ(HidReadTimeout(device, buffer, 32, Patience), static_cast<int32_t>(InputLength));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 32), std::vector<uint8_t>(report.begin(), report.begin() + 32));
    for (size_t i = 32; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0xEE) << "byte " << i;
}

TEST_F(PipeDevice, WriteCompletesWhileAReadIsPending) {
    uint8_t buffer[InputLength] = {};
    ASSERT_EQ(HidReadTimeout(device, buffer, InputLength, 0), 0);
    std::vector<uint8_t> report = Pattern(8, 1);
    EXPECT_EQ(HidWrite(device, report.data(), 8), 65);
    EXPECT_EQ(DeviceReceives().size(), 65u);

    std::vector<uint8_t> input = Pattern(InputLength, 3);
    DeviceSends(input);
    EXPECT_EQ(HidReadTimeout(device, buffer, InputLength, Patience), static_cast<int32_t>(InputLength));
    EXPECT_EQ(buffer[0], 3);
}

// A write that the device is slow to take while a read completes on the same handle: the
// write must still wait for its own completion and report its own byte count.
TEST_F(PipeDevice, WriteWaitsForItsOwnCompletionWhenAReadEndsMeanwhile) {
    uint8_t buffer[InputLength] = {};
    ASSERT_EQ(HidReadTimeout(device, buffer, InputLength, 0), 0);
    std::vector<uint8_t> large(100000, 0x5A);  // more than the pipe holds: the write pends
    std::vector<uint8_t> input = Pattern(InputLength, 9);
    std::thread deviceSide([&] {
        DWORD waiting = 0;
        while (PeekNamedPipe(server, nullptr, 0, nullptr, &waiting, nullptr) && waiting == 0) Sleep(1);
        DeviceSends(input);  // completes the pending read first
        std::vector<uint8_t> received(large.size() + 1);
        DWORD count = 0;
        ReadFile(server, received.data(), static_cast<DWORD>(received.size()), &count, nullptr);
        EXPECT_EQ(count, large.size());
    });
    EXPECT_EQ(HidWrite(device, large.data(), static_cast<uint32_t>(large.size())), static_cast<int32_t>(large.size()));
    deviceSide.join();
    EXPECT_EQ(HidReadTimeout(device, buffer, InputLength, Patience), static_cast<int32_t>(InputLength));
    EXPECT_EQ(buffer[0], 9);
}

TEST_F(PipeDevice, FailuresReturnMinusOneAndKeepTheSystemText) {
    uint8_t buffer[InputLength] = {};
    ASSERT_EQ(HidReadTimeout(device, buffer, InputLength, 0), 0);
    ASSERT_TRUE(DisconnectNamedPipe(server));  // the device is unplugged

    EXPECT_EQ(HidReadTimeout(device, buffer, InputLength, Patience), -1);
    EXPECT_FALSE(device->readPending);
    ASSERT_NE(device->lastErrorText, nullptr);
    EXPECT_EQ(std::wcschr(device->lastErrorText, L'\r'), nullptr);

    std::vector<uint8_t> report = Pattern(65, 1);
    EXPECT_EQ(HidWrite(device, report.data(), 65), -1);
    EXPECT_NE(device->lastErrorText, nullptr);
}

TEST_F(PipeDevice, CloseEndsAPendingRead) {
    uint8_t buffer[InputLength] = {};
    ASSERT_EQ(HidReadTimeout(device, buffer, InputLength, 0), 0);
    HidCloseDevice(device);
    device = nullptr;
    // The device end sees the other side gone.
    DWORD written = 0;
    uint8_t byte = 1;
    EXPECT_FALSE(WriteFile(server, &byte, 1, &written, nullptr));
}

// Closes the device on a thread of its own; false when the close has not returned within
// `milliseconds`, and then `unblock` lets it finish before the thread is joined.
template <typename Unblock>
bool ClosesWithin(HidDevice*& device, DWORD milliseconds, Unblock unblock) {
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        HidCloseDevice(device);
        closed = true;
    });
    DWORD start = GetTickCount();
    while (!closed && GetTickCount() - start < milliseconds) Sleep(1);
    bool inTime = closed;
    if (!inTime) unblock();
    closer.join();
    device = nullptr;
    return inTime;
}

// A read that another thread left pending (a thread that lives on: the end of a thread
// cancels its own I/O) is cancelled by the close all the same.
TEST_F(PipeDevice, CloseEndsAReadThatAnotherThreadStarted) {
    std::atomic<bool> started{false}, done{false};
    std::thread reader([&] {
        uint8_t buffer[InputLength] = {};
        EXPECT_EQ(HidReadTimeout(device, buffer, InputLength, 0), 0);
        started = true;
        while (!done) Sleep(1);
    });
    while (!started) Sleep(1);
    EXPECT_TRUE(ClosesWithin(device, 3 * HidCloseWaitMs, [&] { DeviceSends(Pattern(InputLength, 1)); }))
        << "the close waited for a read it had not cancelled";
    done = true;
    reader.join();
}

// A write that another thread waits in (the device takes nothing) ends with a failure when the
// device is closed, and the close returns once the writer is out.
TEST_F(PipeDevice, CloseEndsAWriteThatAnotherThreadWaitsIn) {
    std::vector<uint8_t> large(100000, 0x5A);  // more than the pipe holds: the write pends
    std::atomic<int32_t> result{1};
    std::thread writer([&] { result = HidWrite(device, large.data(), static_cast<uint32_t>(large.size())); });
    DWORD waiting = 0;
    while (PeekNamedPipe(server, nullptr, 0, nullptr, &waiting, nullptr) && waiting == 0) Sleep(1);
    Sleep(50);  // well inside its wait
    EXPECT_TRUE(ClosesWithin(device, 3 * HidCloseWaitMs, [&] {
        std::vector<uint8_t> drain(large.size());
        DWORD count = 0;
        ReadFile(server, drain.data(), static_cast<DWORD>(drain.size()), &count, nullptr);
    }));
    writer.join();
    EXPECT_EQ(result, -1);
}

TEST(HidTransport, OpeningAPathThatDoesNotExistFails) {
    EXPECT_EQ(HidOpenPath("\\\\?\\hid#vid_1dd2&pid_0103#0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"), nullptr);
}

// Wine lists a HID mouse and keyboard of its own; on a machine without any the list is empty.
TEST(HidTransport, EnumeratedInterfacesOpenWithTheirCapabilities) {
    HidDeviceInfo* list = HidEnumerate();
    if (!list) GTEST_SKIP() << "no HID interface on this machine";
    for (HidDeviceInfo* node = list; node; node = node->next) {
        ASSERT_NE(node->path, nullptr);
        EXPECT_EQ(node->interfaceNumber, HexNumberAfter(node->path, "&mi_")) << node->path;
        HidDevice* device = HidOpenPath(node->path);
        if (!device) continue;  // held exclusively by the system
        HidPreparsedData* parser = nullptr;
        ASSERT_TRUE(HidGetPreparsedData(device, &parser)) << node->path;
        HidCaps caps{};
        EXPECT_TRUE(HidGetCaps(parser, &caps));
        EXPECT_EQ(caps.usagePage, node->usagePage);
        EXPECT_EQ(caps.usage, node->usage);
        EXPECT_EQ(caps.outputReportByteLength, device->outputReportLength);
        EXPECT_EQ(caps.inputReportByteLength, device->inputReportLength);
        EXPECT_TRUE(HidDeviceConnected(device)) << node->path;
        std::vector<HidButtonCaps> buttons(caps.numberInputButtonCaps);
        uint16_t count = caps.numberInputButtonCaps;
        if (count > 0) {
            EXPECT_TRUE(HidGetInputButtonCaps(parser, buttons.data(), &count));
            EXPECT_EQ(count, caps.numberInputButtonCaps);
        }
        HidFreePreparsedData(parser);
        HidCloseDevice(device);
    }
    HidFreeEnumeration(list);
}

}  // namespace
