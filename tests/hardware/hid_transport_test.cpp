// The transport's platform-neutral helpers: numbers in interface paths and write padding.
#include "hardware/hid_transport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(HidTransportHelpers, HexNumberBehindAMarker) {
    struct Case {
        const char* path;
        const char* marker;
        int32_t number;
    } cases[] = {
        {"\\\\?\\hid#vid_046d&pid_c24f&mi_01#7&2b&0&0000#{4d1e55b2}", "&mi_", 1},
        {"\\\\?\\hid#vid_046d&pid_c24f&mi_0a#7", "&mi_", 10},
        {"\\\\?\\hid#vid_046d&pid_c24f#7&2b&0&0000", "&mi_", -1},
        {"\\\\?\\hid#vid_046d&pid_c24f&mi_#7", "&mi_", -1},
        {"\\\\?\\hid#vid_0eb7&pid_0e03&col02#8&1", "&col", 2},
        {"\\\\?\\hid#vid_0eb7&pid_0e03&col01#8&1", "&col", 1},
        {"\\\\?\\hid#vid_0eb7&pid_0e03#8&1", "&col", -1},
        {"&mi_ffffffffffff", "&mi_", INT32_MAX},
        {"", "&mi_", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(HexNumberAfter(c.path, c.marker), c.number) << c.path;
    EXPECT_EQ(HexNumberAfter(nullptr, "&mi_"), -1);
}

TEST(HidTransportHelpers, ShortReportsArePaddedLongOnesSentAsTheyStand) {
    HidDevice device{};
    device.outputReportLength = 65;
    std::vector<uint8_t> report(54, 0xAB);
    std::vector<uint8_t> padding;
    std::span<const uint8_t> bytes = OutputReportBytes(device, report.data(), 54, padding);
    ASSERT_EQ(bytes.size(), 65u);
    for (size_t i = 0; i < 65; ++i) EXPECT_EQ(bytes[i], i < 54 ? 0xAB : 0) << "byte " << i;

    std::vector<uint8_t> longer(70, 1);
    bytes = OutputReportBytes(device, longer.data(), 70, padding);
    EXPECT_EQ(bytes.data(), longer.data());
    EXPECT_EQ(bytes.size(), 70u);
    bytes = OutputReportBytes(device, longer.data(), 65, padding);
    EXPECT_EQ(bytes.data(), longer.data());
}

TEST(HidTransportHelpers, EnumerationListsAreFreedWithTheirTexts) {
    HidDeviceInfo* first = NewHidDeviceInfo();
    first->path = DuplicateHidText("a path");
    first->serial = DuplicateHidText(L"AB12");
    first->next = NewHidDeviceInfo();
    first->next->product = DuplicateHidText(L"a product");
    HidFreeEnumeration(first);  // the sanitizers of the host build see any leak
    HidFreeEnumeration(nullptr);
}

}  // namespace
