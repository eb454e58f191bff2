// What every device kind's file shares: each kind keeps its records in a list of its own, in
// creation order, with a present count that is non-zero while the list holds records.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "hardware/device_discovery.h"

// Copies a text into a fixed field, cut to the field (a cut the optimiser's format checks
// would warn about in a formatted copy).
template <size_t N>
void CopyFieldText(char (&field)[N], const char* text) {
    const char* source = text ? text : "";
    const size_t length = strnlen(source, N - 1);
    std::memcpy(field, source, length);
    field[length] = 0;
}

// A zeroed record with the slot's identity (serial, device index, output device, product id
// and, where the kind keeps it, the release), appended to the kind's list and counted.
template <typename Record>
Record* AppendKindRecord(std::vector<Record*>& list, uint32_t& presentCount, const HidSlot& slot,
                         uint32_t deviceIndex) {
    auto* record = new Record{};
    CopyFieldText(record->serial, slot.serial);
    record->deviceIndex = deviceIndex;
    record->device = slot.outputDevice;
    record->productId = slot.productId;
    if constexpr (requires { record->release; }) record->release = slot.release;
    list.push_back(record);
    ++presentCount;
    return record;
}

// Frees the records from the back of the list; the list ends empty and the count at 0.
template <typename Record>
void FreeKindRecords(std::vector<Record*>& list, uint32_t& presentCount) {
    while (!list.empty()) {
        delete list.back();
        list.pop_back();
    }
    presentCount = 0;
}
