// The HID transport on the Windows HID class driver: SetupAPI lists the interfaces, every
// report moves through overlapped file I/O, the HID parser decodes input reports.
#include <windows.h>
// Order matters: the HID headers need the Windows types first. MinGW's HID headers declare
// C functions without saying so.
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}
#include <setupapi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "hardware/hid_transport.h"
#include "hardware/hid_transport_win.h"

namespace {

// {4D1E55B2-F16F-11CF-88CB-001111000030}, the device interface class of HID collections.
const GUID HidInterfaceClass = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

constexpr DWORD ClassTextLength = 256;
constexpr ULONG StringCharacters = 512;

HANDLE HandleOf(const HidDevice* device) { return static_cast<HANDLE>(device->handle); }
OVERLAPPED* ReadRecordOf(const HidDevice* device) { return static_cast<OVERLAPPED*>(device->readOverlapped); }
PHIDP_PREPARSED_DATA ParserData(HidPreparsedData* data) { return reinterpret_cast<PHIDP_PREPARSED_DATA>(data); }

// The interface is listed only when the set holds a HID-class device with a readable
// driver; the first device that can't be read ends the search with failure.
bool SetHasHidClassDevice(HDEVINFO set) {
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA info{};
        info.cbSize = sizeof info;
        if (!SetupDiEnumDeviceInfo(set, index, &info)) return false;
        char deviceClass[ClassTextLength] = "";
        if (!SetupDiGetDeviceRegistryPropertyA(set, &info, SPDRP_CLASS, nullptr, reinterpret_cast<PBYTE>(deviceClass),
                                               sizeof deviceClass - 1, nullptr))
            return false;
        if (std::strcmp(deviceClass, "HIDClass") != 0) continue;
        char driver[ClassTextLength] = "";
        if (SetupDiGetDeviceRegistryPropertyA(set, &info, SPDRP_DRIVER, nullptr, reinterpret_cast<PBYTE>(driver),
                                              sizeof driver - 1, nullptr))
            return true;
    }
}

using StringReader = BOOLEAN(NTAPI*)(HANDLE, PVOID, ULONG);

wchar_t* ReadDeviceString(HANDLE handle, StringReader reader) {
    wchar_t text[StringCharacters] = {};
    if (!reader(handle, text, sizeof text)) return nullptr;
    text[StringCharacters - 1] = 0;
    return DuplicateHidText(text);
}

bool ReadStringInto(HidDevice* device, StringReader reader, wchar_t* buffer, uint32_t characters) {
    if (!device || !buffer || characters == 0) return false;
    if (!reader(HandleOf(device), buffer, characters * sizeof(wchar_t))) {
        HidRegisterError(device);
        return false;
    }
    buffer[characters - 1] = 0;
    return true;
}

void FillNode(HidDeviceInfo* node, const char* path, HANDLE handle) {
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    HidD_GetAttributes(handle, &attributes);
    PHIDP_PREPARSED_DATA parser = nullptr;
    if (HidD_GetPreparsedData(handle, &parser)) {
        HIDP_CAPS caps{};
        if (HidP_GetCaps(parser, &caps) == HIDP_STATUS_SUCCESS) {
            node->usagePage = caps.UsagePage;
            node->usage = caps.Usage;
        }
        HidD_FreePreparsedData(parser);
    }
    node->path = DuplicateHidText(path);
    node->serial = ReadDeviceString(handle, HidD_GetSerialNumberString);
    node->manufacturer = ReadDeviceString(handle, HidD_GetManufacturerString);
    node->product = ReadDeviceString(handle, HidD_GetProductString);
    node->vendorId = attributes.VendorID;
    node->productId = attributes.ProductID;
    node->release = attributes.VersionNumber;
    node->interfaceNumber = HexNumberAfter(path, "&mi_");
}

// The interface's path, or an empty detail on failure.
std::vector<char> InterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& interfaceData) {
    DWORD required = 0;
    SetupDiGetDeviceInterfaceDetailA(set, &interfaceData, nullptr, 0, &required, nullptr);
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return {};
    std::vector<char> storage(required);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(set, &interfaceData, detail, required, nullptr, nullptr)) return {};
    size_t offset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    return std::vector<char>(storage.begin() + offset, storage.end());
}

template <typename Raw>
void CopyCaps(const Raw& raw, HidValueCaps& caps) {
    caps.usagePage = raw.UsagePage;
    caps.linkCollection = raw.LinkCollection;
    caps.isRange = raw.IsRange != 0;
    caps.usageMin = raw.IsRange ? raw.Range.UsageMin : raw.NotRange.Usage;
    caps.usageMax = raw.IsRange ? raw.Range.UsageMax : raw.NotRange.Usage;
}

}  // namespace

HidDeviceInfo* HidEnumerate() {
    HDEVINFO set = SetupDiGetClassDevsA(&HidInterfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return nullptr;
    HidDeviceInfo* first = nullptr;
    HidDeviceInfo** tail = &first;
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        interfaceData.cbSize = sizeof interfaceData;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &HidInterfaceClass, index, &interfaceData)) break;
        std::vector<char> path = InterfacePath(set, interfaceData);
        if (path.empty() || !SetHasHidClassDevice(set)) continue;
        // No access rights: enough for attributes, strings and capabilities, and it works
        // even while another program holds the device.
        HANDLE handle = CreateFileA(path.data(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr);
        if (handle == INVALID_HANDLE_VALUE) continue;
        HidDeviceInfo* node = NewHidDeviceInfo();
        FillNode(node, path.data(), handle);
        *tail = node;
        tail = &node->next;
        CloseHandle(handle);
    }
    SetupDiDestroyDeviceInfoList(set);
    return first;
}

HidDevice* HidDeviceOnHandle(void* handle, uint16_t outputReportLength, uint32_t inputReportLength) {
    auto* device = new HidDevice{};
    auto* readRecord = new OVERLAPPED{};
    device->handle = handle;
    device->outputReportLength = outputReportLength;
    device->inputReportLength = inputReportLength;
    device->readOverlapped = readRecord;
    device->readBuffer = new uint8_t[inputReportLength > 0 ? inputReportLength : 1]();
    // Reads signal an auto-reset event of their own; writes wait on a second one, so a read
    // that completes while a write is under way never ends the write's wait.
    readRecord->hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    device->writeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!readRecord->hEvent || !device->writeEvent) {
        HidCloseDevice(device);
        return nullptr;
    }
    return device;
}

HidDevice* HidOpenPath(const char* path) {
    HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    PHIDP_PREPARSED_DATA parser = nullptr;
    HIDP_CAPS caps{};
    bool haveCaps = HidD_GetPreparsedData(handle, &parser) && HidP_GetCaps(parser, &caps) == HIDP_STATUS_SUCCESS;
    if (parser) HidD_FreePreparsedData(parser);
    if (!haveCaps) {
        CloseHandle(handle);
        return nullptr;
    }
    return HidDeviceOnHandle(handle, caps.OutputReportByteLength, caps.InputReportByteLength);
}

// No read of the device is under way and no writer is inside HidWrite.
bool IoEnded(const HidDevice* device) {
    const OVERLAPPED* readRecord = ReadRecordOf(device);
    bool readEnded = !device->readPending || !readRecord || HasOverlappedIoCompleted(readRecord);
    return readEnded && device->writesInFlight.load() == 0;
}

void HidCloseDevice(HidDevice* device) {
    if (!device) return;
    OVERLAPPED* readRecord = ReadRecordOf(device);
    HANDLE handle = HandleOf(device);
    if (handle && handle != INVALID_HANDLE_VALUE) {
        // CancelIo would reach only the calling thread's I/O: a read left pending by another
        // thread, or a write another thread waits in, would go on with the device freed.
        CancelIoEx(handle, nullptr);
        DWORD start = GetTickCount();
        while (!IoEnded(device) && GetTickCount() - start < HidCloseWaitMs) Sleep(1);
        bool ended = IoEnded(device);
        CloseHandle(handle);
        if (!ended) return;  // the system or a writer may still touch the device's memory
    }
    if (readRecord && readRecord->hEvent) CloseHandle(readRecord->hEvent);
    if (device->writeEvent) CloseHandle(device->writeEvent);
    if (device->lastErrorText) LocalFree(device->lastErrorText);
    delete readRecord;
    delete[] device->readBuffer;
    delete device;
}

namespace {

int32_t WriteAndWait(HidDevice* device, std::span<const uint8_t> bytes) {
    OVERLAPPED writeRecord{};
    writeRecord.hEvent = device->writeEvent;
    DWORD written = 0;
    if (!WriteFile(HandleOf(device), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &writeRecord) &&
        GetLastError() != ERROR_IO_PENDING) {
        HidRegisterError(device);
        return -1;
    }
    if (!GetOverlappedResult(HandleOf(device), &writeRecord, &written, TRUE)) {
        HidRegisterError(device);
        return -1;
    }
    return static_cast<int32_t>(written);
}

}  // namespace

int32_t HidWrite(HidDevice* device, const uint8_t* data, uint32_t length) {
    std::vector<uint8_t> padding;
    std::span<const uint8_t> bytes = OutputReportBytes(*device, data, length, padding);
    ++device->writesInFlight;
    int32_t result = WriteAndWait(device, bytes);
    --device->writesInFlight;  // the last touch of the device: a close may free it now
    return result;
}

bool HidDeviceConnected(HidDevice* device) {
    if (!device) return false;
    // The attributes come from the driver of the device the handle was opened on; once that
    // device is removed the call fails, whatever is plugged in at the path since.
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    return HidD_GetAttributes(HandleOf(device), &attributes);
}

int32_t HidReadTimeout(HidDevice* device, uint8_t* buffer, uint32_t length, int32_t milliseconds) {
    OVERLAPPED* readRecord = ReadRecordOf(device);
    HANDLE handle = HandleOf(device);
    if (!device->readPending) {
        device->readPending = true;
        std::memset(device->readBuffer, 0, device->inputReportLength);
        ResetEvent(readRecord->hEvent);
        if (!ReadFile(handle, device->readBuffer, device->inputReportLength, nullptr, readRecord) &&
            GetLastError() != ERROR_IO_PENDING) {
            CancelIo(handle);
            device->readPending = false;
            HidRegisterError(device);
            return -1;
        }
    }
    if (milliseconds >= 0 && WaitForSingleObject(readRecord->hEvent, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0)
        return 0;  // still pending: the next call collects it
    DWORD received = 0;
    BOOL done = GetOverlappedResult(handle, readRecord, &received, TRUE);
    device->readPending = false;
    if (!done) {
        HidRegisterError(device);
        return -1;
    }
    uint32_t delivered = std::min<uint32_t>(received, device->inputReportLength);
    if (delivered > 0 && buffer) std::memcpy(buffer, device->readBuffer, std::min(length, delivered));
    return static_cast<int32_t>(received);
}

void HidRegisterError(HidDevice* device) {
    if (!device) return;
    DWORD code = GetLastError();
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                  reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (length == 0) text = nullptr;
    if (text) {
        if (wchar_t* carriageReturn = std::wcschr(text, L'\r')) *carriageReturn = 0;
    }
    if (device->lastErrorText) LocalFree(device->lastErrorText);
    device->lastErrorText = text;
}

bool HidGetSerialNumberString(HidDevice* device, wchar_t* buffer, uint32_t characters) {
    return ReadStringInto(device, HidD_GetSerialNumberString, buffer, characters);
}

bool HidGetManufacturerString(HidDevice* device, wchar_t* buffer, uint32_t characters) {
    return ReadStringInto(device, HidD_GetManufacturerString, buffer, characters);
}

bool HidGetProductString(HidDevice* device, wchar_t* buffer, uint32_t characters) {
    return ReadStringInto(device, HidD_GetProductString, buffer, characters);
}

bool HidGetPreparsedData(HidDevice* device, HidPreparsedData** data) {
    PHIDP_PREPARSED_DATA parser = nullptr;
    if (!device || !data || !HidD_GetPreparsedData(HandleOf(device), &parser)) return false;
    *data = reinterpret_cast<HidPreparsedData*>(parser);
    return true;
}

void HidFreePreparsedData(HidPreparsedData* data) {
    if (data) HidD_FreePreparsedData(ParserData(data));
}

bool HidGetCaps(HidPreparsedData* data, HidCaps* caps) {
    HIDP_CAPS raw{};
    if (!data || HidP_GetCaps(ParserData(data), &raw) != HIDP_STATUS_SUCCESS) return false;
    *caps = {raw.Usage,
             raw.UsagePage,
             raw.InputReportByteLength,
             raw.OutputReportByteLength,
             raw.FeatureReportByteLength,
             raw.NumberInputButtonCaps,
             raw.NumberInputValueCaps};
    return true;
}

bool HidGetInputValueCaps(HidPreparsedData* data, HidValueCaps* caps, uint16_t* count) {
    if (!data || !count) return false;
    std::vector<HIDP_VALUE_CAPS> raw(std::max<uint16_t>(*count, 1));
    USHORT filled = *count;
    if (HidP_GetValueCaps(HidP_Input, raw.data(), &filled, ParserData(data)) != HIDP_STATUS_SUCCESS) return false;
    filled = std::min<USHORT>(filled, *count);
    for (USHORT i = 0; i < filled; ++i) CopyCaps(raw[i], caps[i]);
    *count = filled;
    return true;
}

bool HidGetInputButtonCaps(HidPreparsedData* data, HidButtonCaps* caps, uint16_t* count) {
    if (!data || !count) return false;
    std::vector<HIDP_BUTTON_CAPS> raw(std::max<uint16_t>(*count, 1));
    USHORT filled = *count;
    if (HidP_GetButtonCaps(HidP_Input, raw.data(), &filled, ParserData(data)) != HIDP_STATUS_SUCCESS) return false;
    filled = std::min<USHORT>(filled, *count);
    for (USHORT i = 0; i < filled; ++i) CopyCaps(raw[i], caps[i]);
    *count = filled;
    return true;
}

bool HidGetUsageValue(HidPreparsedData* data, uint16_t usagePage, uint16_t linkCollection, uint16_t usage,
                      const uint8_t* report, uint32_t reportLength, uint32_t* value) {
    ULONG raw = 0;
    if (!data || HidP_GetUsageValue(HidP_Input, usagePage, linkCollection, usage, &raw, ParserData(data),
                                    reinterpret_cast<PCHAR>(const_cast<uint8_t*>(report)),
                                    reportLength) != HIDP_STATUS_SUCCESS)
        return false;
    *value = raw;
    return true;
}

uint32_t HidMaxUsageListLength(HidPreparsedData* data, uint16_t usagePage) {
    return data ? HidP_MaxUsageListLength(HidP_Input, usagePage, ParserData(data)) : 0;
}

bool HidGetUsages(HidPreparsedData* data, uint16_t usagePage, uint16_t linkCollection, uint16_t* usages,
                  uint32_t* count, const uint8_t* report, uint32_t reportLength) {
    if (!data || !count) return false;
    ULONG listed = *count;
    if (HidP_GetUsages(HidP_Input, usagePage, linkCollection, usages, &listed, ParserData(data),
                       reinterpret_cast<PCHAR>(const_cast<uint8_t*>(report)), reportLength) != HIDP_STATUS_SUCCESS)
        return false;
    *count = listed;
    return true;
}
