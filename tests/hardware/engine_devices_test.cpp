// What the telemetry engine hands to the output pass per device: the apply commands of the
// shown slots and the send command, skipped devices, the lock order and the DevicesReady gate.
#include "hardware/telemetry_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "hardware/output_functions.h"
#include "hardware/slot_command_builder.h"
#include "tests/hardware/engine_fixture.h"

namespace {

constexpr uint32_t SliPro = 0x0103;  // left and right outputs
constexpr uint32_t SimDash = 0x06C4;  // left, right and LCD outputs
constexpr uint32_t Gp2 = 0x2010;      // the left output only

// Every device command the engine hands over finds both locks held by the engine: the
// settings lock for the whole update, taken first, and the hardware lock around the device's
// commands.
bool lockOrderKept = true;
void CheckLockOrder(const DeviceCommand& command) {
    RecordCommand(command);
    lockOrderKept = lockOrderKept && !FreeForAnotherThread(wConfMutex) && !FreeForAnotherThread(HardwareMutex);
}

uint64_t Acquired(MutexHandle mutex) { return ReadMutexCounts(mutex).acquired; }

struct EngineDevices : EngineTest {
    void SetUp() override {
        EngineTest::SetUp();
        lockOrderKept = true;
    }
    struct Sent {
        uint32_t code;
        uint32_t deviceIndex;
        uint32_t elementCount;
        bool operator==(const Sent&) const = default;
    };
    static std::vector<Sent> SentCommands() {
        std::vector<Sent> list;
        for (const DeviceCommand& c : Recorded().commands) list.push_back({c.code, c.deviceIndex, c.elementCount});
        return list;
    }
    static uint32_t Functions(const DeviceSettings* d, uint32_t group, uint32_t slot) {
        return d->slots[group][slot].functionCount;
    }
};

void PrintTo(const EngineDevices::Sent& s, std::ostream* os) {
    *os << "{" << s.code << ", " << s.deviceIndex << ", " << s.elementCount << "}";
}

TEST_F(EngineDevices, EachDeviceGetsItsOutputsAndOneSend) {
    DeviceSettings* sli = Register(SliPro, "SLI-SERIAL-NUMBER");
    DeviceSettings* off = Register(Gp2, "GP2");
    DeviceSettings* dash = Register(SimDash, "DASH");
    DeviceSettings* gp2 = Register(Gp2, "GP2-B");
    ASSERT_TRUE(sli && off && dash && gp2);
    off->outputOff = 1;
    ASSERT_GT(sli->slotCount[GroupSwitchRight], 0u);
    ASSERT_EQ(sli->slotCount[GroupSwitchLcd], 0u);
    ASSERT_EQ(gp2->slotCount[GroupSwitchRight] + gp2->slotCount[GroupSwitchLcd], 0u);
    GoLive();
    SetDeviceCommandTrace(CheckLockOrder);
    Update();
    const std::vector<Sent> expected = {
        {DevCmdApplyElements, 0, Functions(sli, 0, 0)},  {DevCmdApplyElements, 0, Functions(sli, 3, 0)},
        {DevCmdSend, 0, 0},
        {DevCmdApplyElements, 2, Functions(dash, 0, 0)}, {DevCmdApplyElements, 2, Functions(dash, 3, 0)},
        {DevCmdApplyElements, 2, Functions(dash, 4, 0)}, {DevCmdSend, 2, 0},
        {DevCmdApplyElements, 3, Functions(gp2, 0, 0)},  {DevCmdSend, 3, 0},
    };
    EXPECT_EQ(SentCommands(), expected);
    EXPECT_STREQ(Recorded().commands[0].serialPrefix, "SLI-SER");
    EXPECT_TRUE(lockOrderKept);
}

// One wait for the settings lock per update and one for the hardware lock per served device,
// however many commands the device gets; both are free again afterwards.
TEST_F(EngineDevices, OneHoldOfTheHardwareLockCoversADevicesCommands) {
    Register(SliPro, "SLI");
    Register(SimDash, "DASH");
    Register(Gp2, "GP2")->outputOff = 1;
    GoLive();
    const uint64_t settings = Acquired(wConfMutex), hardware = Acquired(HardwareMutex);
    Update();
    EXPECT_EQ(Recorded().commands.size(), 7u);
    EXPECT_EQ(Acquired(wConfMutex) - settings, 1u);
    EXPECT_EQ(Acquired(HardwareMutex) - hardware, 2u);
    EXPECT_TRUE(FreeForAnotherThread(HardwareMutex));
    EXPECT_TRUE(FreeForAnotherThread(wConfMutex));
}

// Field by field, so that padding does not count.
void ExpectSameCommand(const DeviceCommand& got, const DeviceCommand& fresh, const char* what) {
    EXPECT_EQ(got.code, fresh.code) << what;
    EXPECT_EQ(std::memcmp(got.serialPrefix, fresh.serialPrefix, sizeof got.serialPrefix), 0) << what;
    EXPECT_EQ(got.deviceIndex, fresh.deviceIndex) << what;
    EXPECT_EQ(got.elementCount, fresh.elementCount) << what;
    for (int i = 0; i < MaxOutputElements; ++i) {
        const OutputElement &a = got.elements[i], &b = fresh.elements[i];
        const bool same = a.functionCode == b.functionCode && a.blankLeadingZeros == b.blankLeadingZeros &&
                          a.argument == b.argument && std::memcmp(&a.value, &b.value, sizeof a.value) == 0 &&
                          a.digitCount == b.digitCount && a.divisor == b.divisor &&
                          std::memcmp(&a.extra1, &b.extra1, sizeof a.extra1) == 0 &&
                          std::memcmp(&a.extra2, &b.extra2, sizeof a.extra2) == 0 && a.mask == b.mask;
        EXPECT_TRUE(same) << what << ": element " << i;
    }
}

// The engine builds every apply command in one record that serves all of them; each must still
// be the zeroed command built afresh for its slot, whatever the commands before it filled:
// longer and richer slots (rev lights with their extras, LED masks, numbers with digits) are
// followed by shorter and sparser ones on the three outputs of one device.
TEST_F(EngineDevices, EachApplyCommandIsTheZeroedCommandBuiltAfresh) {
    DeviceSettings* dash = Register(SimDash, "DASH-SERIAL");
    ASSERT_TRUE(dash);
    dash->ledlight[0] = DashUpshift;
    dash->ledlight2[3] = ~0u;
    TelemetryRecord& t = CurrentTelemetry;
    t.ErsPercent = 42.5f;
    t.ErsMax = 80.0f;
    t.Rpm = 6123.0f;
    t.Turbo = 1.5f;
    t.OilTemp = 97.0f;
    t.RevPercent = 77;
    t.ExtraLightBits = 0x5;
    GoLive();
    using Mapping = std::vector<std::pair<uint32_t, uint32_t>>;  // (digit, function)
    const Mapping mappings[] = {
        {{0, OutFnRevLights}, {1, OutFnLedMask}, {2, OutFnRpm5}, {3, OutFnTurbo}, {4, OutFnOilTemp}, {5, OutFnRevLights}},
        {{0, OutFnBrightness}, {7, OutFnBrightness}},
        {},
        {{0, OutFnLedMask}, {1, OutFnRpm4}, {2, OutFnRevLights}, {3, OutFnTurbo}},
        {{9, OutFnBrightness}},
    };
    const OutputSide sides[] = {OutputLeft, OutputRight, OutputLcd};
    const uint32_t groups[] = {GroupSwitchLeft, GroupSwitchRight, GroupSwitchLcd};
    for (size_t round = 0; round < 2 * std::size(mappings); ++round) {
        for (size_t s = 0; s < std::size(sides); ++s) {
            dash->shownGroup[sides[s]] = groups[s];
            dash->shownSlot[sides[s]] = 0;
            dash->slotCount[groups[s]] = 1;
            ControlMapping& slot = dash->slots[groups[s]][0];
            slot.functionCount = 0;
            for (const auto& [digit, function] : mappings[(round + s) % std::size(mappings)])
                AppendFunction(slot, digit, function);
        }
        Recorded() = EngineRecord{};
        Update();
        ASSERT_EQ(Recorded().commands.size(), 4u);
        for (size_t s = 0; s < std::size(sides); ++s) {
            DeviceCommand fresh = MakeDeviceCommand(DevCmdApplyElements, dash->deviceIndex);
            std::memcpy(fresh.serialPrefix, "DASH-SE", 7);
            fresh.elementCount = dash->slots[groups[s]][0].functionCount;
            BuildSlotCommand(fresh, 0, groups[s], 0);
            ExpectSameCommand(Recorded().commands[s], fresh, ("round " + std::to_string(round)).c_str());
        }
    }
}

TEST_F(EngineDevices, ShownSlotsAreTheOnesBuilt) {
    DeviceSettings* d = Register(SliPro, "SLI");
    d->slotCount[GroupSwitchLeft] = 3;
    d->slotCount[GroupSwitchRight] = 2;
    AppendFunction(d->slots[GroupSwitchLeft][2], 0, 10);
    AppendFunction(d->slots[GroupSwitchLeft][2], 3, 10);
    d->shownSlot[OutputLeft] = 2;
    d->shownGroup[OutputRight] = GroupSwitchRight;
    d->shownSlot[OutputRight] = 1;  // empty
    GoLive();
    Update();
    ASSERT_EQ(Recorded().commands.size(), 3u);
    EXPECT_EQ(Recorded().commands[0].elementCount, Functions(d, 0, 2));
    EXPECT_EQ(Recorded().commands[0].elements[4].functionCode, 10u);
    EXPECT_EQ(Recorded().commands[1].elementCount, 0u);
}

// A record whose right output was never given a group shows the switch-right group, where a
// saved and reloaded record would put it; a group or slot beyond the record shows nothing.
TEST_F(EngineDevices, RightOutputWithoutAGroupShowsTheSwitchRightGroup) {
    DeviceSettings* d = Register(Gp2, "GP2");
    d->slotCount[GroupSwitchRight] = 1;
    AppendFunction(d->slots[GroupSwitchRight][0], 0, 10);
    ASSERT_EQ(d->shownGroup[OutputRight], NoRightGroup);
    GoLive();
    Update();
    ASSERT_EQ(Recorded().commands.size(), 3u);
    EXPECT_EQ(Recorded().commands[1].elementCount, 1u);

    Recorded() = EngineRecord{};
    d->shownGroup[OutputLeft] = 77;
    d->shownSlot[OutputRight] = 4000;
    Update();
    ASSERT_EQ(Recorded().commands.size(), 3u);
    EXPECT_EQ(Recorded().commands[0].elementCount, 0u);
    EXPECT_EQ(Recorded().commands[1].elementCount, 0u);
}

TEST_F(EngineDevices, OutputOffGetsNoCommandAtAll) {
    Register(SliPro, "SLI")->outputOff = 1;
    GoLive();
    Update();
    EXPECT_TRUE(Recorded().commands.empty());
}

TEST_F(EngineDevices, IndexesWithoutARecordAreSkipped) {
    Register(Gp2, "GP2");
    DeviceCount = MaxDevices + 5;  // more than the table holds
    GoLive();
    Update();
    EXPECT_EQ(CommandCodes(), (std::vector<uint32_t>{DevCmdApplyElements, DevCmdSend}));
    DeviceCount = 1;
}

TEST_F(EngineDevices, DevicesNotReadyDropEveryCommandAndReleaseTheMutex) {
    Register(SliPro, "SLI");
    DevicesReady = 0;
    CurrentTelemetry.DataValid = 0;
    Update();  // all off
    CurrentTelemetry.DataValid = 1;
    Update();  // all off, then the device's commands
    EXPECT_EQ(CommandCodes(), (std::vector<uint32_t>{DevCmdAllOff, DevCmdAllOff, DevCmdApplyElements,
                                                     DevCmdApplyElements, DevCmdSend}));
    EXPECT_TRUE(FreeForAnotherThread(HardwareMutex));
    EXPECT_TRUE(FreeForAnotherThread(wConfMutex));
    EXPECT_TRUE(SimHidWrites().empty());
}

// A receiver's time-out arrives on its own thread without the settings lock.
TEST_F(EngineDevices, ClearOutputsFromAReceiverThreadTakesOnlyTheHardwareMutex) {
    Register(SliPro, "SLI");
    GoLive();
    SetDeviceCommandTrace(RecordCommand);
    bool settingsFree = false;
    std::thread([&] {
        ClearOutputsIfPending();
        settingsFree = FreeForAnotherThread(wConfMutex);
    }).join();
    EXPECT_EQ(CommandCodes(), std::vector<uint32_t>{DevCmdAllOff});
    EXPECT_TRUE(settingsFree);
}

}  // namespace
