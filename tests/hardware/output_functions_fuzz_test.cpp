// Random apply commands (code 0) for every device kind: whatever the elements hold (any
// function code, position, channel, style, digit count, divisor, NaN and infinite values), no
// byte outside the addressed record's report buffers and the few fields the renderings keep
// may change, no report header, last-sent copy or other device's record may change, and the
// only packets written are the brightness and steering-range ones. Every record lies in a heap
// block of its own, so under AddressSanitizer a write beyond a record is caught as well, and
// UBSan catches an undefined conversion or shift. A short pass with a fixed seed runs in every
// test run; for a long one set VORNELUX_FUZZ_ITERATIONS (and VORNELUX_FUZZ_SEED):
//     VORNELUX_FUZZ_ITERATIONS=200000 build/host/tests/test_hardware_output_functions_fuzz
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "hardware/device_command.h"
#include "hardware/fanatec_device.h"
#include "hardware/hid_wheel_device.h"
#include "hardware/output_functions.h"
#include "hardware/simdash_device.h"
#include "tests/hardware/fanatec_fixture.h"
#include "tests/hardware/kind_fixture.h"

namespace {

uint64_t Setting(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

const uint64_t Iterations = Setting("VORNELUX_FUZZ_ITERATIONS", 3000);

// Bytes [offset, offset + length) of a record that the apply command may change.
struct Writable {
    size_t offset;
    size_t length;
};
#define VX_FIELD(Record, field) Writable{offsetof(Record, field), sizeof(Record::field)}
#define VX_BYTES(Record, field, from, to) Writable{offsetof(Record, field) + (from), (to) - (from)}

// One record's bytes as they were before a command.
struct Guarded {
    std::string name;
    uint32_t deviceIndex;
    const uint8_t* record;
    size_t size;
    std::vector<Writable> writable;
    Bytes image;

    bool MayChange(size_t offset) const {
        for (const Writable& range : writable)
            if (offset >= range.offset && offset < range.offset + range.length) return true;
        return false;
    }
    void Take() { image.assign(record, record + size); }
    // The first byte that changed although it may not; -1 when none did.
    long Breach(uint32_t addressed) const {
        for (size_t i = 0; i < size; ++i)
            if (record[i] != image[i] && (deviceIndex != addressed || !MayChange(i))) return static_cast<long>(i);
        return -1;
    }
};

template <typename Record>
void GuardAll(std::vector<Guarded>& guarded, const char* kind, const std::vector<Record*>& list,
              std::vector<Writable> writable) {
    for (const Record* record : list)
        guarded.push_back({kind, record->deviceIndex, reinterpret_cast<const uint8_t*>(record), sizeof(Record),
                           writable, {}});
}

// What each kind's renderings may write: its report bytes behind the report id and type, and
// the values the renderings keep in the record. Last-sent copies, send times, identities and
// the Fanatec report header are not among them.
std::vector<Guarded> GuardEveryRecord() {
    std::vector<Guarded> g;
    GuardAll(g, "SLI", SliDevices,
             {VX_FIELD(SliDevice, lastGlobalBrightness), VX_BYTES(SliDevice, dataReport, 2, SliReportLength),
              VX_BYTES(SliDevice, globalBrightnessReport, 2, 3), VX_BYTES(SliDevice, individualBrightnessReport, 2, 29)});
    GuardAll(g, "SimDash", SimDashDevices,
             {VX_FIELD(SimDashDevice, colourSet), VX_FIELD(SimDashDevice, colour),
              VX_BYTES(SimDashDevice, dataReport, 2, SimDashActiveByte),
              VX_BYTES(SimDashDevice, dataReport, SimDashTextByte, SimDashReportLength),
              VX_BYTES(SimDashDevice, brightnessReport, 2, 3)});
    GuardAll(g, "Fanatec", FanatecDevices,
             {VX_FIELD(FanatecDevice, display), VX_FIELD(FanatecDevice, leds), VX_FIELD(FanatecDevice, rumbleA),
              VX_FIELD(FanatecDevice, rumbleB), VX_FIELD(FanatecDevice, wheelRumbleOn),
              VX_FIELD(FanatecDevice, pedalRumbleOn), VX_FIELD(FanatecDevice, lastSteeringRange)});
    GuardAll(g, "HID wheel", HidWheelDevices,
             {VX_BYTES(HidWheelDevice, ledReport, 2, 4), VX_FIELD(HidWheelDevice, lastSendTime)});
    GuardAll(g, "GP2", Gp2Devices, {VX_BYTES(Gp2Device, report, 2, Gp2ReportLength)});
    GuardAll(g, "GPE", GpeDevices, {VX_BYTES(GpeDevice, report, 2, GpeReportLength)});
    GuardAll(g, "PROSHIFT", ProShiftDevices, {VX_BYTES(ProShiftDevice, report, 2, ProShiftReportLength)});
    GuardAll(g, "HCSIM", HcsimDevices, {VX_BYTES(HcsimDevice, report, 2, 13)});  // characters, bar, LEDs
    GuardAll(g, "SP", SpDevices, {VX_BYTES(SpDevice, report, 2, 16)});  // characters, LEDs, rumble
    GuardAll(g, "GP2SP", Gp2SpDevices, {VX_BYTES(Gp2SpDevice, report, 1, Gp2SpReportLength)});
    GuardAll(g, "GP2SP-64", Gp2Sp64Devices, {VX_BYTES(Gp2Sp64Device, report, 1, Gp2Sp64ReportLength)});
    GuardAll(g, "Thrustmaster", TmDevices,
             {VX_BYTES(TmDevice, ledReport, TmMaskByte, TmLedReportLength),
              VX_BYTES(TmDevice, brightnessReport, 4, TmBrightnessReportLength)});
    return g;
}

// The devices whose records write packets on the apply command: brightness and steering range.
std::vector<const HidDevice*> ImmediateWriters() {
    std::vector<const HidDevice*> devices;
    for (const SliDevice* record : SliDevices) devices.push_back(record->device);
    for (const SimDashDevice* record : SimDashDevices) devices.push_back(record->device);
    for (const FanatecDevice* record : FanatecDevices) devices.push_back(record->device);
    for (const TmDevice* record : TmDevices) devices.push_back(record->device);
    return devices;
}

// The packets the apply command writes at once, told apart by their first bytes.
bool IsImmediatePacket(const Bytes& bytes) {
    auto startsWith = [&](std::initializer_list<uint8_t> prefix) {
        return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
    };
    // Fanatec packets start with the base's report id, 0 or 1.
    const bool fanatec = bytes.size() == FanatecReportLength && bytes[0] <= 1;
    const bool emptyPacket = fanatec && std::all_of(bytes.begin() + 1, bytes.end(), [](uint8_t b) { return b == 0; });
    return startsWith({0x00, 0x02}) || startsWith({0x00, 0x04}) ||  // SLI global and group brightness
           startsWith({0x00, SimDashBrightnessType}) ||               // SimDash brightness
           startsWith({0x60, 0x00, 0x41, 0x10}) ||                    // Thrustmaster brightness
           (fanatec && bytes[1] == 0xF8 && bytes[2] == 0x81) || emptyPacket;  // Fanatec wheel angle
}

struct Fuzzer {
    std::mt19937_64 random{Setting("VORNELUX_FUZZ_SEED", 20211116)};

    uint64_t Below(uint64_t bound) { return random() % bound; }

    // Mostly the values the renderings tell apart, sometimes any bits at all.
    float Value() {
        const float awkward[] = {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, 1e30f, -1e30f,
                                 4294967296.0f, 2147483648.0f, -2147483904.0f, -1.0f, 0.0f, -0.0f, 0.523f,
                                 -0.523f, 83.7f, 99.5f, 100.0f, 540.0f, 1080.0f, 9999.9f, 1e-40f};
        switch (Below(4)) {
            case 0: return awkward[Below(std::size(awkward))];
            case 1: return static_cast<float>(static_cast<int64_t>(Below(2000)) - 500);
            case 2: return static_cast<float>(Below(100000)) / 997.0f - 20.0f;
            default: {
                const uint32_t bits = static_cast<uint32_t>(random());
                float value;
                std::memcpy(&value, &bits, sizeof value);
                return value;
            }
        }
    }
    uint32_t Small(uint32_t bound) { return static_cast<uint32_t>(Below(bound)); }
    uint32_t Word() { return static_cast<uint32_t>(random()); }
    uint32_t Argument() {
        const uint32_t special[] = {RevLightCustomMask, 99, 100, 101, 102, 103, 104, 105, 106, 140, 0xFFFFFFFF};
        switch (Below(3)) {
            case 0: return special[Below(std::size(special))];
            case 1: return Small(50);
            default: return Word();
        }
    }
    uint32_t Digits() { return Below(4) ? Small(10) : Word(); }
    uint32_t Divisor(uint32_t digits) {
        static const uint32_t powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
        if (Below(4) == 0) return Below(2) ? 0 : Word();
        return powers[digits < std::size(powers) ? digits : Below(std::size(powers))];
    }

    OutputElement Element() {
        OutputElement e{};
        e.functionCode = Below(8) ? Small(110) : Word();
        e.blankLeadingZeros = static_cast<uint8_t>(Below(3) ? Below(2) : random());
        e.argument = Argument();
        e.value = Value();
        e.digitCount = Digits();
        e.divisor = Divisor(e.digitCount);
        e.extra1 = Value();
        e.extra2 = Value();
        e.mask = Below(2) ? Word() : Small(1u << 12);
        return e;
    }

    DeviceCommand Command(uint32_t devices) {
        // Now and then an index without a device, and an element count beyond the 64 held.
        DeviceCommand command = MakeDeviceCommand(DevCmdApplyElements, Small(devices + 2));
        command.elementCount = Below(16) ? Small(MaxOutputElements + 1) : Word();
        for (OutputElement& e : command.elements) e = Element();
        return command;
    }
};

SimHidInterface Unit(uint16_t vendorId, uint16_t productId, uint16_t release, uint16_t outputLength,
                     uint16_t usage = 4) {
    SimHidInterface d = Interface(vendorId, productId, release, usage);
    d.outputReportLength = outputLength;
    d.serial = "FUZZ";
    d.product = "Fuzz";
    return d;
}

// Every kind, in groups of at most ten devices; the variants whose renderings differ.
std::vector<std::vector<SimHidInterface>> UnitGroups() {
    return {
        {Unit(0x1DD2, SliMProductId, 0x0100, SliReportLength), Unit(0x1DD2, SliProProductId, 0x0100, SliReportLength),
         Unit(0x1DD2, SliF1ProductId, 0x0100, SliReportLength), Unit(0x16D0, 0x06C4, 0x0100, 65, 1),
         FanatecBase(0x0E03, "FUZZ", 1), FanatecBase(0x0006, "FUZZ", 2), FanatecInterface(0x0011, "FUZZ"),
         FanatecInterface(0x1839, "FUZZ"), Unit(0x046D, G27ProductId, 0x0100, HidWheelReportLength),
         Unit(SteelseriesVendorId, 0x1410, 0x0100, HidWheelReportLength)},
        {Unit(0x1DD2, 0x2010, 0x0103, Gp2ReportLength), Unit(0x1DD2, 0x2010, 0x0109, GpeReportLength),
         Unit(0x04D8, 0x8AB1, 0x0100, ProShiftReportLength), Unit(0x04D8, 0x6909, 0x0100, HcsimReportLength),
         Unit(0x1DD2, 0x0202, 0x0100, SpReportLength), Unit(0x16D0, 0x0C17, 0x0200, Gp2SpReportLength),
         Unit(0x16D0, 0x0C17, 0x0300, Gp2Sp64ReportLength), Unit(0x044F, 0xB689, 0x0100, TmLedReportLength),
         Unit(0x046D, G923XboxProductId, 0x0100, HidWheelReportLength)},
        {Unit(0x046D, MomoProductId, 0x0100, HidWheelReportLength), Unit(0x1DD2, 0x2010, 0x0108, GpeReportLength),
         FanatecInterface(0x183B, "FUZZ"), Unit(0x1DD2, 0x2011, 0x0100, SpReportLength)},
    };
}

struct OutputFunctionsFuzz : KindTest {
    void TearDown() override {
        std::fill(std::begin(SliBrightnessGroups), std::end(SliBrightnessGroups), 255u);
        KindTest::TearDown();
    }
};

TEST_F(OutputFunctionsFuzz, RandomElementsWriteOnlyInsideTheAddressedReports) {
    Fuzzer fuzzer;
    for (const std::vector<SimHidInterface>& group : UnitGroups()) {
        Reset();
        for (const SimHidInterface& unit : group) SimHidAdd(unit);
        EnumerateDevices(false);
        ASSERT_GE(DeviceCount, group.size());
        std::vector<Guarded> guarded = GuardEveryRecord();
        ASSERT_EQ(guarded.size(), DeviceCount);
        const std::vector<const HidDevice*> writers = ImmediateWriters();
        SimHidClearWrites();

        for (uint64_t i = 0; i < Iterations; ++i) {
            // The output switch changes what is written, never what is rendered.
            if (fuzzer.Below(50) == 0) SettingsOf(fuzzer.Small(DeviceCount)).outputOff = fuzzer.Below(2);
            for (Guarded& record : guarded) record.Take();
            const DeviceCommand command = fuzzer.Command(DeviceCount);
            ExecuteDeviceCommand(command);
            for (const Guarded& record : guarded) {
                const long breach = record.Breach(command.deviceIndex);
                ASSERT_EQ(breach, -1) << record.name << " device " << record.deviceIndex << ", byte " << breach
                                      << " of the record, command " << i << " to device " << command.deviceIndex;
            }
            for (const SimHidWrite& write : SimHidWrites()) {
                ASSERT_NE(std::find(writers.begin(), writers.end(), write.device), writers.end()) << "command " << i;
                ASSERT_TRUE(IsImmediatePacket(write.bytes)) << Hex(write.bytes) << " in command " << i;
            }
            SimHidClearWrites();
        }
    }
}

}  // namespace
