#include "hardware/hid_transport.h"

#include <climits>
#include <cstring>
#include <cwchar>

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

int32_t HexNumberAfter(const char* text, const char* marker) {
    if (!text || !marker) return -1;
    const char* found = std::strstr(text, marker);
    if (!found) return -1;
    const char* digits = found + std::strlen(marker);
    if (HexDigitValue(*digits) < 0) return -1;
    int64_t number = 0;
    for (; HexDigitValue(*digits) >= 0; ++digits) {
        number = number * 16 + HexDigitValue(*digits);
        if (number > INT32_MAX) return INT32_MAX;  // no real path carries such a number
    }
    return static_cast<int32_t>(number);
}

std::span<const uint8_t> OutputReportBytes(const HidDevice& device, const uint8_t* data, uint32_t length,
                                           std::vector<uint8_t>& padding) {
    if (length >= device.outputReportLength) return {data, length};
    padding.assign(device.outputReportLength, 0);
    if (length > 0) std::memcpy(padding.data(), data, length);
    return {padding.data(), padding.size()};
}

HidDeviceInfo* NewHidDeviceInfo() { return new HidDeviceInfo{}; }

char* DuplicateHidText(const char* text) {
    if (!text) return nullptr;
    size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

wchar_t* DuplicateHidText(const wchar_t* text) {
    if (!text) return nullptr;
    size_t length = std::wcslen(text);
    wchar_t* copy = new wchar_t[length + 1];
    std::wmemcpy(copy, text, length + 1);
    return copy;
}

void HidFreeEnumeration(HidDeviceInfo* list) {
    while (list) {
        HidDeviceInfo* next = list->next;
        delete[] list->path;
        delete[] list->serial;
        delete[] list->manufacturer;
        delete[] list->product;
        delete list;
        list = next;
    }
}
