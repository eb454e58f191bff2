#include "hardware/device_discovery.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/log.h"
#include "hardware/device_kind.h"
#include "hardware/hid_input.h"
#include "hardware/product_ids.h"
#include "hardware/startup_animation.h"
#include "hardware/ui_command.h"
#include "settings/device_settings.h"

HidSlot HidSlots[MaxHidSlots];
char KnownDevicePaths[MaxHidSlots][HidSlotTextLength];
uint8_t DevicesReady = 0;

namespace {

constexpr int32_t FirstReadTimeoutMs = 250;

// The vendor/product dispatch table, by vendor id and, within one vendor, in the order the
// kinds are tested; every row that matches makes a device.
enum class ReleaseTest : uint8_t { Any, Below, AtLeast, Other };

struct KindRow {
    uint16_t vendorIds[3];
    uint16_t productId;
    ReleaseTest releaseTest;
    uint16_t release;
    uint16_t outputReportLength;  // 0: any
    DeviceKind kind;
};

#define FANATEC_VENDORS {FanatecVendorIds[0], FanatecVendorIds[1], FanatecVendorIds[2]}
using RT = ReleaseTest;
using DK = DeviceKind;

constexpr KindRow DispatchTable[] = {
    {{ThrustmasterVendorId}, TmPcRacerProductId, RT::Any, 0, 0, DK::Thrustmaster},
    {{ThrustmasterVendorId}, TmPcRacerAdvancedProductId, RT::Any, 0, 0, DK::Thrustmaster},
    {{LogitechVendorId}, G27ProductId, RT::Any, 0, 0, DK::HidWheel},
    {{LogitechVendorId}, G29ProductId, RT::Any, 0, 0, DK::HidWheel},
    {{LogitechVendorId}, G923XboxProductId, RT::Any, 0, 0, DK::HidWheel},
    {{LogitechVendorId}, G923PlayStationProductId, RT::Any, 0, 0, DK::HidWheel},
    {{LogitechVendorId}, MomoProductId, RT::Any, 0, 0, DK::HidWheel},
    {{MicrochipVendorId}, ProShiftProductId, RT::Any, 0, 0, DK::ProShift},
    {{MicrochipVendorId}, HcsimProductId, RT::Any, 0, 0, DK::Hcsim},
    {FANATEC_VENDORS, FanatecCswV2ProductId, RT::Any, 0, 0, DK::Fanatec},
    {FANATEC_VENDORS, FanatecCswV2NumberedProductId, RT::Any, 0, 0, DK::Fanatec},
    {FANATEC_VENDORS, FanatecDd1ProductId, RT::Any, 0, 0, DK::Fanatec},
    {FANATEC_VENDORS, FanatecDd2ProductId, RT::Any, 0, 0, DK::Fanatec},
    {FANATEC_VENDORS, FanatecCswProductId, RT::Any, 0, 0, DK::Fanatec},
    {FANATEC_VENDORS, FanatecCswOldProductId, RT::Any, 0, 0, DK::Fanatec},
    {FANATEC_VENDORS, FanatecCslEliteProductId, RT::Any, 0, 0, DK::Fanatec},
    {FANATEC_VENDORS, FanatecCslElitePs4ProductId, RT::Any, 0, 0, DK::Fanatec},
    {FANATEC_VENDORS, FanatecCslElitePs4OldProductId, RT::Any, 0, 0, DK::Fanatec},
    {FANATEC_VENDORS, FanatecWheelProductId, RT::Any, 0, 0, DK::Fanatec},
    {FANATEC_VENDORS, FanatecWheel2ProductId, RT::Any, 0, 0, DK::Fanatec},
    {FANATEC_VENDORS, FanatecPedalsProductId, RT::Any, 0, 0, DK::Fanatec},
    {FANATEC_VENDORS, FanatecPedals2ProductId, RT::Any, 0, 0, DK::Fanatec},
    {{SteelseriesVendorId}, SrwS1ProductId, RT::Any, 0, 0, DK::HidWheel},
    {{SimDashVendorId}, SimDashProductId, RT::Any, 0, 65, DK::SimDash},
    {{SimDashVendorId}, WheelDisplayProductId, RT::Below, 0x0300, 0, DK::Gp2Sp},
    {{SimDashVendorId}, WheelDisplayProductId, RT::AtLeast, 0x0300, 0, DK::Gp2Sp64},
    {{SliVendorId}, SliMProductId, RT::Any, 0, 0, DK::Sli},
    {{SliVendorId}, SliProProductId, RT::Any, 0, 0, DK::Sli},
    {{SliVendorId}, SliF1ProductId, RT::Any, 0, 0, DK::Sli},
    {{SliVendorId}, WheelDisplayProductId, RT::Other, 0x0108, 0, DK::Gp2},
    {{SliVendorId}, SteeringWheelDisplayProductId, RT::Other, 0x0108, 0, DK::Gp2},
    {{SliVendorId}, SteeringWheelDisplay2ProductId, RT::Other, 0x0108, 0, DK::Gp2},
    {{SliVendorId}, SteeringWheelDisplayProductId, RT::AtLeast, 0x0108, 0, DK::Gpe},
    {{SliVendorId}, FormulaRimProductId, RT::Any, 0, 0, DK::Sp},
    {{SliVendorId}, FormulaRim2ProductId, RT::Any, 0, 0, DK::Sp},
};
#undef FANATEC_VENDORS

bool HasVendor(const KindRow& row, uint16_t vendorId) {
    return vendorId != 0 && std::find(std::begin(row.vendorIds), std::end(row.vendorIds), vendorId) != std::end(row.vendorIds);
}

bool ReleaseMatches(const KindRow& row, uint16_t release) {
    switch (row.releaseTest) {
        case ReleaseTest::Below: return release < row.release;
        case ReleaseTest::AtLeast: return release >= row.release;
        case ReleaseTest::Other: return release != row.release;
        case ReleaseTest::Any: break;
    }
    return true;
}

// A Fanatec device exposes several collections; only the first (or an interface that names
// none) drives the device.
bool IsOtherFanatecCollection(uint16_t vendorId, const char* path) {
    if (std::find(std::begin(FanatecVendorIds), std::end(FanatecVendorIds), vendorId) == std::end(FanatecVendorIds))
        return false;
    return path && std::strstr(path, "&col") && HexNumberAfter(path, "&col") != 1;
}

bool IsAccepted(const HidDeviceInfo& node) { return IsAcceptedInterface(node.usage, node.vendorId, node.productId); }

// A wide string as 8-bit text (Latin-1, as the C locale converts it); a character beyond that
// becomes '?'.
template <size_t N>
void NarrowText(const wchar_t* wide, char (&text)[N]) {
    size_t i = 0;
    for (; wide && wide[i] && i + 1 < N; ++i) {
        auto code = static_cast<uint32_t>(wide[i]);
        text[i] = code <= 0xFF ? static_cast<char>(code) : '?';
    }
    text[i] = 0;
}

using StringRead = bool (*)(HidDevice*, wchar_t*, uint32_t);

void ReadSlotString(const HidSlot& slot, StringRead read, char (&text)[HidSlotTextLength], const char* failure) {
    wchar_t wide[HidSlotTextLength] = {};
    text[0] = 0;
    if (!read(slot.outputDevice, wide, HidSlotTextLength)) {
        LogLine(2, "%s", failure);
        return;
    }
    NarrowText(wide, text);
}

// Closes what the slot holds open and zeroes it.
void ReleaseSlot(HidSlot& slot) {
    HidCloseDevice(slot.outputDevice);
    HidCloseDevice(slot.inputDevice);
    HidFreePreparsedData(slot.preparsedData);
    delete[] slot.valueCaps;
    delete[] slot.buttonCaps;
    std::memset(&slot, 0, sizeof slot);
}

void ReleaseAllSlots() {
    for (HidSlot& slot : HidSlots) ReleaseSlot(slot);
}

// Opens the interface twice and reads its parser data; false (logged, slot released) on a
// failure.
bool OpenSlot(HidSlot& slot, const HidDeviceInfo& node) {
    slot.outputDevice = HidOpenPath(node.path);
    slot.inputDevice = HidOpenPath(node.path);
    if (!slot.outputDevice || !slot.inputDevice) {
        LogLine(0, "Unable to get device handle");
        return false;
    }
    if (!HidGetPreparsedData(slot.outputDevice, &slot.preparsedData)) {
        HidRegisterError(slot.outputDevice);
        LogLine(0, "Unable to read pp_data");
        return false;
    }
    if (!HidGetCaps(slot.preparsedData, &slot.capabilities)) {
        HidRegisterError(slot.outputDevice);
        LogLine(0, "Unable to read caps");
        return false;
    }
    uint16_t values = slot.capabilities.numberInputValueCaps;
    uint16_t buttons = slot.capabilities.numberInputButtonCaps;
    slot.valueCaps = new HidValueCaps[values > 0 ? values : 1]();
    slot.buttonCaps = new HidButtonCaps[buttons > 0 ? buttons : 1]();
    if (values > 0 && !HidGetInputValueCaps(slot.preparsedData, slot.valueCaps, &values)) {
        HidRegisterError(slot.outputDevice);
        LogLine(0, "Unable to read value caps");
        return false;
    }
    if (buttons > 0 && !HidGetInputButtonCaps(slot.preparsedData, slot.buttonCaps, &buttons)) {
        HidRegisterError(slot.outputDevice);
        LogLine(0, "Unable to read button caps");
        return false;
    }
    std::vector<uint8_t> scratch(std::max<size_t>(slot.capabilities.inputReportByteLength, 1));
    if (HidReadTimeout(slot.outputDevice, scratch.data(), slot.capabilities.inputReportByteLength, FirstReadTimeoutMs) < 0) {
        LogLine(0, "Unable to read hid_input");
        return false;
    }
    return true;
}

void FillSlot(HidSlot& slot, const HidDeviceInfo& node, uint32_t number) {
    slot.present = 1;
    slot.release = node.release;
    slot.productId = node.productId;
    slot.vendorId = node.vendorId;
    ReadSlotString(slot, HidGetManufacturerString, slot.manufacturer, "Error reading manufacturer");
    ReadSlotString(slot, HidGetProductString, slot.product, "Error reading product");
    ReadDeviceSerial(slot, slot.serial);
    std::snprintf(slot.version, 6, "%x.%x", slot.release >> 8, slot.release & 0xFF);

    // The control events of this slot carry its device text and product string.
    char* eventText = HidInputStates[number].event.text;
    std::memset(eventText, 0, UiCommandTextLength);
    std::snprintf(eventText, UiEventTextLength, "%s", slot.serial);  // never empty: see ReadDeviceSerial
    std::snprintf(eventText + UiEventTextLength, UiEventTextLength, "%s", slot.product);

    LogLine(2, "Hardware found on ID: %i name: %s vendor: %s ver: %s ser: %s", static_cast<int>(number), slot.product,
            slot.manufacturer, slot.version, slot.serial);
}

// Sets up slot `number` for an accepted interface. False when the slot is to be reused: the
// interface failed (logged) or is a Fanatec collection that drives nothing.
bool SetUpSlot(uint32_t number, const HidDeviceInfo& node) {
    HidSlot& slot = HidSlots[number];
    if (!OpenSlot(slot, node)) {
        ReleaseSlot(slot);
        return false;
    }
    FillSlot(slot, node, number);
    KindDispatch dispatch = DispatchDeviceKinds(node.vendorId, node.productId, node.release,
                                                slot.capabilities.outputReportByteLength, node.path);
    if (dispatch.otherCollection) {
        ReleaseSlot(slot);
        return false;
    }
    for (int i = 0; i < dispatch.count; ++i) KindEntry(dispatch.kinds[i]).create(slot, DeviceCount);
    return true;
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A slot whose handles died: the device was removed since the enumeration opened it, and may
// be back at the same path, where only a new open reaches it. The input device is the one
// asked, since only this thread uses it.
bool AnySlotDisconnected() {
    return std::any_of(std::begin(HidSlots), std::end(HidSlots),
                       [](HidSlot& slot) { return slot.present && !HidDeviceConnected(slot.inputDevice); });
}

// The paths of the accepted interfaces of a list, as many as there are slots.
std::vector<const char*> AcceptedPaths(const HidDeviceInfo* list) {
    std::vector<const char*> paths;
    for (const HidDeviceInfo* node = list; node && paths.size() < static_cast<size_t>(MaxHidSlots); node = node->next)
        if (node->path && IsAccepted(*node)) paths.push_back(node->path);
    return paths;
}

}  // namespace

bool IsAcceptedInterface(uint16_t usage, uint16_t vendorId, uint16_t productId) {
    if (usage == 4 || usage == 5) return true;
    return usage == 1 && (vendorId == 0x04D8 || (vendorId == 0x16D0 && productId == 0x06C4));
}

KindDispatch DispatchDeviceKinds(uint16_t vendorId, uint16_t productId, uint16_t release, uint16_t outputReportLength,
                                 const char* path) {
    KindDispatch dispatch{};
    if (IsOtherFanatecCollection(vendorId, path)) {
        dispatch.otherCollection = true;
        return dispatch;
    }
    for (const KindRow& row : DispatchTable) {
        if (!HasVendor(row, vendorId) || row.productId != productId || !ReleaseMatches(row, release)) continue;
        if (row.outputReportLength != 0 && row.outputReportLength != outputReportLength) continue;
        if (dispatch.count < static_cast<int>(std::size(dispatch.kinds))) dispatch.kinds[dispatch.count++] = row.kind;
    }
    return dispatch;
}

bool RegisterOutputDevice(uint32_t registersAs, const char* text, uint32_t rimId) {
    const uint32_t index = DeviceCount;
    UiCommand command{};
    command.code = UiCmdRegisterDevice;
    command.parameter = registersAs;
    command.value = rimId;
    std::snprintf(command.text, sizeof command.text, "%s", text ? text : "");
    HandleUiCommand(command);
    return DeviceCount == index + 1;
}

void TrimWhitespace(char* text) {
    if (!text) return;
    const char* blanks = "\t\n\v\f\r ";
    size_t start = std::strspn(text, blanks);
    size_t end = std::strlen(text);
    while (end > start && std::strchr(blanks, text[end - 1])) --end;
    std::memmove(text, text + start, end - start);
    text[end - start] = 0;
}

void ReadDeviceSerial(const HidSlot& slot, char (&serial)[HidSlotTextLength]) {
    wchar_t wide[HidSlotTextLength] = {};  // 520 bytes
    char text[HidSlotTextLength] = "";
    if (HidGetSerialNumberString(slot.outputDevice, wide, HidSlotTextLength)) NarrowText(wide, text);
    TrimWhitespace(text);
    // A serial of blanks only would match every stored device record by its empty prefix.
    if (!text[0]) {
        LogLine(2, "Error reading serial");
        std::snprintf(text, sizeof text, "RAWID-%04x-%04x", slot.vendorId, slot.productId);
    }
    std::memcpy(serial, text, sizeof serial);
}

void EnumerateDevices(bool startupAnimation) {
    ReleaseAllSlots();
    DeviceCount = 0;
    std::memset(KnownDevicePaths, 0, sizeof KnownDevicePaths);
    LogLine(2, "Setting up hardware");
    HidDeviceInfo* list = HidEnumerate();
    LogLine(2, "Beginning device enumeration");

    uint32_t slotNumber = 0;
    uint32_t known = 0;
    for (const HidDeviceInfo* node = list; node; node = node->next) {
        if (!node->path) continue;
        LogText(6, node->path);
        if (!IsAccepted(*node)) continue;
        if (known >= static_cast<uint32_t>(MaxHidSlots)) {
            LogLine(0, "Too many HID interfaces, ignoring %s", node->path);
            continue;
        }
        CopyFieldText(KnownDevicePaths[known++], node->path);
        if (SetUpSlot(slotNumber, *node)) ++slotNumber;
    }
    HidFreeEnumeration(list);

    LogLine(2, "Finished enumeration devices");
    LogLine(2, "Showing init routine");
    if (startupAnimation) PlayStartupAnimation(false, false);
    PostUiText(UiCmdRegisterDevice, EnumerationEndMarker, "");
    LogLine(2, "Hardware ready to go");
}

bool HardwareChanged() {
    LogLine(6, "Checking for hardware change");
    HidDeviceInfo* list = HidEnumerate();
    LogLine(6, "Beginning device enumeration");
    std::vector<const char*> present = AcceptedPaths(list);

    auto known = [](const char* path) {
        for (const char* entry : KnownDevicePaths)
            if (entry[0] && StartsWith(path, entry)) return true;
        return false;
    };
    auto stillPresent = [&](const char* entry) {
        return std::any_of(present.begin(), present.end(), [&](const char* path) { return StartsWith(path, entry); });
    };
    bool changed = !std::all_of(present.begin(), present.end(), known);
    for (int i = 0; !changed && i < MaxHidSlots && KnownDevicePaths[i][0]; ++i) changed = !stillPresent(KnownDevicePaths[i]);

    HidFreeEnumeration(list);
    return changed || AnySlotDisconnected();
}

void CloseAllDevices() {
    CloseEveryKind();
    ReleaseAllSlots();
}
