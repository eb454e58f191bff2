#include "hardware/kind_table.h"

#include "hardware/device_kind.h"

uint32_t KindRecordsGeneration = 0;

namespace {

// Entry k is the kind DeviceKind(k).
constexpr const DeviceKindEntry* KindTable[] = {
    &SliKind,      &SimDashKind, &FanatecKind, &HidWheelKind, &Gp2Kind,     &GpeKind,
    &ProShiftKind, &HcsimKind,   &SpKind,      &Gp2SpKind,    &Gp2Sp64Kind, &ThrustmasterKind,
};
static_assert(std::size(KindTable) == DeviceKindCount);

// What the lookup found for a device index, and when.
struct Found {
    bool valid;
    uint32_t deviceIndex;
    uint32_t generation;
    AddressedRecords records;
};
Found FoundByDeviceIndex[16];

// Every record of every kind that has devices, in the table's order.
template <typename Visit>
void ForEachPresentRecord(Visit visit) {
    for (const DeviceKindEntry* kind : KindTable) {
        if (!*kind->records.presentCount) continue;
        for (size_t i = 0; i < kind->records.count(); ++i) visit(*kind, kind->records.at(i));
    }
}

}  // namespace

std::span<const DeviceKindEntry* const> DeviceKinds() { return KindTable; }

const DeviceKindEntry& KindEntry(DeviceKind kind) { return *KindTable[static_cast<size_t>(kind)]; }

const KindModel* FindKindModel(const DeviceKindEntry& kind, uint16_t productId) {
    for (const KindModel& model : kind.models)
        if (model.productId == productId) return &model;
    return nullptr;
}

const KindModel* FindModelByProductId(uint32_t productId) {
    if (productId > UINT16_MAX) return nullptr;
    for (const DeviceKindEntry* kind : KindTable)
        if (const KindModel* model = FindKindModel(*kind, static_cast<uint16_t>(productId))) return model;
    return nullptr;
}

const AddressedRecords& FindAddressedRecords(uint32_t deviceIndex) {
    Found& kept = FoundByDeviceIndex[deviceIndex % std::size(FoundByDeviceIndex)];
    if (kept.valid && kept.deviceIndex == deviceIndex && kept.generation == KindRecordsGeneration) return kept.records;
    AddressedRecords records{};
    for (size_t k = 0; k < DeviceKindCount; ++k)
        if (*KindTable[k]->records.presentCount) records.records[k] = KindTable[k]->records.find(deviceIndex);
    kept = {true, deviceIndex, KindRecordsGeneration, records};
    return kept.records;
}

void SwitchAllDevicesOff() {
    ForEachPresentRecord([](const DeviceKindEntry& kind, void* record) { kind.switchOff(record, true); });
}

void ShowClockOnEveryKind(const LocalClockTime& time) {
    for (const DeviceKindEntry* kind : KindTable)
        if (kind->showClock && *kind->records.presentCount) kind->showClock(time);
}

void PlayAnimationStepOnEveryKind(uint32_t step, bool testPattern) {
    for (const DeviceKindEntry* kind : KindTable)
        if (*kind->records.presentCount) kind->animationStep(step, testPattern);
}

void CloseEveryKind() {
    SwitchAllDevicesOff();
    for (const DeviceKindEntry* kind : KindTable) {
        if (!*kind->records.presentCount) continue;
        if (kind->close) kind->close();
        kind->records.free();
    }
}

bool RegisterWithStatus(const HidSlot& slot, uint32_t control, const char* status) {
    const bool registered = RegisterOutputDevice(slot.productId, slot.serial);
    PostUiText(UiCmdStatusText, control, status);
    return registered;
}
