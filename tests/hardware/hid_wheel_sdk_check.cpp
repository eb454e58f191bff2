// The G923 path on the real Win32 edge: the SDK loader, DirectInput's enumeration (no game
// controllers attached under Wine) and the enumeration callback, with our fake library in
// place of the vendor's SDK. The fake records every SDK call the program makes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hardware/device_command.h"
#include "hardware/hid_wheel_device.h"
#include "hardware/hid_wheel_device_win.h"
#include "hardware/startup_animation.h"
#include "tests/hardware/hardware_fixture.h"

namespace {

using SupportFn = void (*)(int, uint32_t);
using CallsFn = const char* (*)();
using ResetFn = void (*)();

std::wstring FakeSdkPath() {
    const char* path = std::getenv("VORNELUX_FAKE_WHEEL_SDK");
    std::wstring wide;
    for (const char* c = path ? path : ""; *c; ++c) wide += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return wide;
}

struct WheelSdk : HardwareTest {
    std::wstring path = FakeSdkPath();
    HMODULE fake = nullptr;  // held, so the fake's record outlives the program's unloading
    SupportFn support = nullptr;
    CallsFn calls = nullptr;

    void SetUp() override {
        HardwareTest::SetUp();
        SetVirtualTick(1000);
        ASSERT_FALSE(path.empty()) << "VORNELUX_FAKE_WHEEL_SDK names the fake library";
        fake = LoadLibraryW(path.c_str());
        ASSERT_NE(fake, nullptr);
        support = reinterpret_cast<SupportFn>(reinterpret_cast<void*>(GetProcAddress(fake, "FakeWheelSdkSupport")));
        calls = reinterpret_cast<CallsFn>(reinterpret_cast<void*>(GetProcAddress(fake, "FakeWheelSdkCalls")));
        auto reset = reinterpret_cast<ResetFn>(reinterpret_cast<void*>(GetProcAddress(fake, "FakeWheelSdkReset")));
        ASSERT_TRUE(support && calls && reset);
        reset();
        SetWheelSdkLibraryForTests(path.c_str(), false);
    }
    void TearDown() override {
        HardwareTest::TearDown();
        ReleaseHidWheels(HidWheelRegistry);
        SetWheelSdkLibraryForTests(nullptr, true);
        if (fake) FreeLibrary(fake);
    }
    // Declares a G923, enumerates, and returns what the start-up printed.
    std::string EnumerateG923(SimHidId* id = nullptr) {
        SimHidId added = SimHidAdd(Interface(0x046D, 0xC26E, "G1", "G923 Racing Wheel"));
        if (id) *id = added;
        testing::internal::CaptureStdout();
        EnumerateDevices(false);
        return testing::internal::GetCapturedStdout();
    }
    std::string Calls() const { return calls(); }
    static bool SdkLoaded() {
        // Shutting down an SDK that is not loaded answers "not initialised"; else it unloads,
        // so load it again to leave it as it was.
        if (WheelSdkShutDown() == WheelSdkNotInitialised) return false;
        EXPECT_EQ(WheelSdkInitialise(), WheelSdkOk);
        return true;
    }
    // Opens the system mouse through the callback, as if DirectInput had listed it.
    void OpenMouseThroughTheCallback() {
        IDirectInput8A* input = nullptr;
        ASSERT_TRUE(SUCCEEDED(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                                 reinterpret_cast<void**>(&input), nullptr)));
        DIDEVICEINSTANCEA instance{};
        instance.dwSize = sizeof instance;
        instance.guidInstance = GUID_SysMouse;
        WheelEnumeration enumeration{input, &HidWheelRegistry};
        EXPECT_EQ(EnumLogitechWheelsCallback(&instance, &enumeration), DIENUM_CONTINUE);
        input->Release();
    }
};

TEST_F(WheelSdk, G923WithoutControllersShutsTheSdkDownAndStaysRegistered) {
    support(1, 3);
    std::string printed = EnumerateG923();
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(Logged("0: Error no logitech devices could be initialized"));
    EXPECT_FALSE(SdkLoaded());
    EXPECT_TRUE(HidWheelRegistry.sdkIndices.empty());
    ASSERT_EQ(HidWheelDevices.size(), 1u);
    EXPECT_STREQ(DeviceSettingsTable[0]->serial, "G923");
}

TEST_F(WheelSdk, SecondInitialisationPrintsTheWarning) {
    ASSERT_EQ(WheelSdkInitialise(), WheelSdkOk);
    EXPECT_EQ(EnumerateG923(), "logiWheelInit warning. The TRUEFORCE SDK has already been initialized.\n");
    EXPECT_TRUE(Logged("0: Error no logitech devices could be initialized"));
}

TEST_F(WheelSdk, VendorLibraryMissingPrintsThatTheSdkIsNotRegistered) {
    SetWheelSdkLibraryForTests(nullptr, true);
    EXPECT_EQ(EnumerateG923(), "logiWheelInit failed. The TRUEFORCE SDK dll has not been registered.\n");
    EXPECT_FALSE(LogMentions("Error no logitech devices"));
    EXPECT_EQ(HidWheelDevices.size(), 1u);
}

TEST_F(WheelSdk, OnlyASignedLibraryAtAnAbsolutePathIsLoaded) {
    SetWheelSdkLibraryForTests(path.c_str(), true);
    uint32_t result = WheelSdkInitialise();
    EXPECT_NE(result, WheelSdkOk) << "the fake is not signed";
    EXPECT_NE(result, WheelSdkAlreadyInitialised);
    EXPECT_FALSE(SdkLoaded());

    // A bare name is never looked for in the working directory.
    std::filesystem::copy_file(std::filesystem::path(path), "fake_wheel_sdk.dll");
    SetWheelSdkLibraryForTests(L"fake_wheel_sdk.dll", false);
    EXPECT_EQ(WheelSdkInitialise(), WheelSdkNotRegistered);
    EXPECT_FALSE(SdkLoaded());
}

TEST_F(WheelSdk, MissingExportsAnswerNotRegistered) {
    wchar_t system[MAX_PATH] = L"";
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    std::wstring kernel = std::wstring(system) + L"\\kernel32.dll";
    SetWheelSdkLibraryForTests(kernel.c_str(), false);
    ASSERT_EQ(WheelSdkInitialise(), WheelSdkOk);
    EXPECT_EQ(WheelSdkPlayLeds(0, 1.0f, 1.0f, 1.0f), WheelSdkNotRegistered);
    EXPECT_EQ(WheelSdkClose(0), WheelSdkNotRegistered);
    EXPECT_EQ(WheelSdkShutDown(), WheelSdkOk);
    EXPECT_EQ(WheelSdkPlayLeds(0, 1.0f, 1.0f, 1.0f), WheelSdkNotInitialised);
}

TEST_F(WheelSdk, CallbackOpensWhatTheSdkSupportsOnce) {
    ASSERT_EQ(WheelSdkInitialise(), WheelSdkOk);
    OpenMouseThroughTheCallback();  // not supported: released again
    EXPECT_TRUE(HidWheelRegistry.sdkIndices.empty());
    EXPECT_EQ(Calls(), "supported\n");

    support(1, 3);
    OpenMouseThroughTheCallback();
    OpenMouseThroughTheCallback();  // the same SDK wheel is not opened twice
    EXPECT_EQ(HidWheelRegistry.sdkIndices, std::vector<uint32_t>{3});
    EXPECT_EQ(HidWheelRegistry.directInputDevices.size(), 1u);
    EXPECT_EQ(Calls(), "supported\nsupported\nopen\nsupported\n");
}

TEST_F(WheelSdk, G923RevLedsGoThroughTheSdkAtMostEvery20Ms) {
    SimHidId id = -1;
    EnumerateG923(&id);
    HidWheelDevice* wheel = HidWheelDevices.at(0);
    ASSERT_EQ(WheelSdkInitialise(), WheelSdkOk);
    support(1, 3);
    OpenMouseThroughTheCallback();
    SimHidClearWrites();
    std::string before = Calls();

    SetHidWheelRevLeds(wheel, 50, 99, 0, 0);
    AdvanceVirtualClock(19);
    SetHidWheelRevLeds(wheel, 55, 99, 0, 0);
    AdvanceVirtualClock(1);
    SetHidWheelRevLeds(wheel, 150, 99, 0, 0);  // limited to 100
    SetHidWheelRevLeds(wheel, 60, 101, 0, 0);  // another style: a mask that is never sent
    AdvanceVirtualClock(20);
    SendHidWheelReport(wheel);
    EXPECT_TRUE(ShutOffHidWheel(wheel, true));
    EXPECT_EQ(Calls().substr(before.size()), "leds 3 50 1 100\nleds 3 100 1 100\nleds 3 0 1 1\n");
    EXPECT_TRUE(SimHidWritesTo(id).empty());

    // Closing the devices switches the SDK wheels off, closes them and shuts the SDK down.
    before = Calls();
    CloseAllDevices();
    EXPECT_EQ(Calls().substr(before.size()), "leds 3 0 1 1\nclose 3\n");
    EXPECT_TRUE(HidWheelRegistry.sdkIndices.empty());
    EXPECT_TRUE(HidWheelRegistry.directInputDevices.empty());
    EXPECT_FALSE(SdkLoaded());
}

// Two G923 wheels: each registers, and the SDK opens each of them under its own index. Every
// update of either wheel's record reaches both SDK wheels, each record keeping its own 20 ms, so
// neither wheel is left without updates.
TEST_F(WheelSdk, TwoG923WheelsEachGetTheirOwnSdkIndexAndEveryUpdate) {
    SimHidId first = SimHidAdd(Interface(0x046D, 0xC26E, "G1", "G923 Racing Wheel"));
    SimHidId second = SimHidAdd(Interface(0x046D, 0xC266, "G2", "G923 Racing Wheel"));
    testing::internal::CaptureStdout();
    EnumerateDevices(false);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(HidWheelDevices.size(), 2u);
    EXPECT_EQ(HidWheelDevices[0]->deviceIndex, 0u);
    EXPECT_EQ(HidWheelDevices[1]->deviceIndex, 1u);
    ASSERT_EQ(WheelSdkInitialise(), WheelSdkOk);
    support(1, 3);
    OpenMouseThroughTheCallback();
    support(1, 4);
    OpenMouseThroughTheCallback();
    ASSERT_EQ(HidWheelRegistry.sdkIndices, (std::vector<uint32_t>{3, 4}));
    SimHidClearWrites();
    std::string before = Calls();

    SetHidWheelRevLeds(HidWheelDevices[0], 40, 99, 0, 0);
    SetHidWheelRevLeds(HidWheelDevices[1], 60, 99, 0, 0);  // its own 20 ms
    AdvanceVirtualClock(10);
    SetHidWheelRevLeds(HidWheelDevices[0], 45, 99, 0, 0);  // within the first wheel's 20 ms
    AdvanceVirtualClock(10);
    SetHidWheelRevLeds(HidWheelDevices[0], 50, 99, 0, 0);
    EXPECT_EQ(Calls().substr(before.size()),
              "leds 3 40 1 100\nleds 4 40 1 100\nleds 3 60 1 100\nleds 4 60 1 100\n"
              "leds 3 50 1 100\nleds 4 50 1 100\n");

    before = Calls();
    ExecuteDeviceCommand(MakeDeviceCommand(DevCmdAllOff, 0));
    EXPECT_EQ(Calls().substr(before.size()), "leds 3 0 1 1\nleds 4 0 1 1\nleds 3 0 1 1\nleds 4 0 1 1\n");
    EXPECT_TRUE(SimHidWritesTo(first).empty());
    EXPECT_TRUE(SimHidWritesTo(second).empty());
}

TEST_F(WheelSdk, AnimationLightsTheSdkWheelsStepByStep) {
    SimHidId id = -1;
    EnumerateG923(&id);
    ASSERT_EQ(WheelSdkInitialise(), WheelSdkOk);
    support(1, 3);
    OpenMouseThroughTheCallback();
    SimHidClearWrites();
    std::string before = Calls();

    PlayStartupAnimation(true, false);
    std::string expected = "leds 3 0 1 1\n";
    for (int step = 0; step <= 14; ++step) expected += "leds 3 " + std::to_string(step) + " 1 14\n";
    expected += "leds 3 0 1 1\n";
    EXPECT_EQ(Calls().substr(before.size()), expected);
    EXPECT_TRUE(SimHidWritesTo(id).empty()) << "no HID report for a G923";
}

}  // namespace
