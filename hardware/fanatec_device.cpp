#include "hardware/fanatec_device.h"

#include <algorithm>
#include <iterator>

#include "hardware/device_kind.h"
#include "hardware/ui_command.h"

std::vector<FanatecDevice*> FanatecDevices;
uint32_t FanatecPresentCount = 0;

namespace {

constexpr uint16_t FanatecProductIds[] = {0x0001, 0x0004, 0x0005, 0x0006, 0x0007, 0x0011, 0x0197,
                                          0x038E, 0x0E03, 0x0E04, 0x1839, 0x183B, 0xDAA0};
constexpr uint16_t WheelBaseProductIds[] = {0x0001, 0x0004, 0x0006, 0x0007, 0x038E, 0x0E03, 0x0E04};
constexpr uint16_t OtherWheelsRegisterAs = 0x9999;

template <size_t N>
bool Listed(const uint16_t (&ids)[N], uint16_t id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

uint16_t MappedProductId(uint16_t productId) {
    if (productId == 0x0005) return 0x0E04;
    if (productId == 0xDAA0) return 0x038E;
    return productId;
}

}  // namespace

bool RegisterFanatecDevice(const HidSlot& slot, uint32_t deviceIndex) {
    if (!Listed(FanatecProductIds, slot.productId)) return false;
    const uint16_t productId = MappedProductId(slot.productId);
    const bool wheelBase = Listed(WheelBaseProductIds, productId);
    const uint32_t rimId = 0;  // "no rim" until a rim report is read
    bool registered = false;
    if (productId == 0x1839 || productId == 0x183B) {
        PostUiText(UiCmdStatusText, IdcPedals, slot.product);
        registered = RegisterOutputDevice(productId, slot.serial);
    } else if (wheelBase) {
        registered = RegisterOutputDevice(productId, slot.serial, rimId);
    } else {
        registered = RegisterOutputDevice(OtherWheelsRegisterAs, slot.serial);
        PostUiText(UiCmdStatusText, IdcWheel, slot.product);
    }
    if (!registered) return false;
    FanatecDevice* record = AppendKindRecord(FanatecDevices, FanatecPresentCount, slot, deviceIndex);
    record->productId = productId;
    record->wheelBase = wheelBase ? 1 : 0;
    record->rimId = rimId;
    return true;
}

// The record carries no command blocks yet: nothing to write.
bool ClearFanatecOutputs(FanatecDevice*, bool) { return true; }
