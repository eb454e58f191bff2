// What every device kind's file shares: the kind table, the shared report writers, and the
// making of a record. Each kind keeps its records in a list of its own, in creation order,
// with a present count that is non-zero while the list holds records.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "hardware/device_discovery.h"
#include "hardware/kind_table.h"
#include "hardware/report_writer.h"
#include "hardware/ui_command.h"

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
    return AddKindRecord(list, presentCount, record);
}

// Registers the device with its product id and serial, then shows `status` at the status
// control; false when the registration gave it no device index.
bool RegisterWithStatus(const HidSlot& slot, uint32_t control, const char* status);

// The record of a display that registers itself (product id and serial, then its product
// string in the "Display:" status); null when it could not register.
template <typename Record>
Record* CreateDisplayRecord(std::vector<Record*>& list, uint32_t& presentCount, const HidSlot& slot,
                            uint32_t deviceIndex) {
    if (!RegisterWithStatus(slot, IdcDisplay, slot.product)) return nullptr;
    return AppendKindRecord(list, presentCount, slot, deviceIndex);
}

// The data report of the kinds whose record names it `report`, with its last-sent copy
// `lastSentReport`: sent by the kind's rule, or written at once as the off report.
template <typename Record>
bool SendRecordReport(Record& record, const ReportSendRule& rule) {
    return SendReportWhenChanged(record.deviceIndex, record.device, record.report, record.lastSentReport,
                                 record.lastSendTime, rule);
}
template <typename Record>
void WriteRecordOffReport(Record& record, uint32_t level, const char* failureText) {
    WriteOffReport(record.deviceIndex, record.device, record.report, record.lastSentReport, level, failureText);
}
