#include "tests/support/sim_hid_bus.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>

#include "app/clock.h"

struct HidPreparsedData {
    SimHidId id;
};

namespace {

struct SimHandle {
    SimHidId id;
    uint32_t generation;                       // the interface's plug generation at the open
    std::deque<std::vector<uint8_t>> reports;  // what this handle has still to read
    int pendingWrites = 0;
    bool closing = false;  // its pending writes are aborted
};

struct InterfaceState {
    SimHidInterface declared;
    bool unplugged = false;
    uint32_t generation = 0;  // counts removals: a handle of an earlier one is dead
    bool holdWrites = false;
    size_t scriptedSent = 0;  // of declared.inputReports
    std::vector<SimHandle*> handles;  // open now, dead ones included
    int readsStarted = 0;
};

std::mutex busLock;
std::condition_variable pendingWritesMoved;  // a hold ended, a device went, a handle closes
std::vector<InterfaceState> interfaces;
std::vector<SimHidWrite> writes;
std::atomic<size_t> writesMade{0};  // every write since the start, read without the bus lock
std::string captureFile;
std::function<void()> enumerationHook;
std::string devicesFile;
bool devicesFileRead = true;  // until a devices file is named
bool keepWrites = true;       // a run of the whole program keeps them in the capture file only

const wchar_t* const NotConnected = L"The device is not connected.";
const wchar_t* const IoDeviceError = L"The request could not be performed because of an I/O device error.";
const wchar_t* const InvalidUserBuffer = L"The supplied user buffer is not valid for the requested operation.";

// The "thread's last error" of the simulated system calls, for HidRegisterError.
thread_local std::wstring lastError;

void Declare(const SimHidInterface& declared) {
    InterfaceState state;
    state.declared = declared;
    interfaces.push_back(std::move(state));
}

InterfaceState* Find(SimHidId id) {
    if (id < 0 || static_cast<size_t>(id) >= interfaces.size()) return nullptr;
    return &interfaces[static_cast<size_t>(id)];
}

SimHandle* HandleOf(const HidDevice* device) { return device ? static_cast<SimHandle*>(device->handle) : nullptr; }

// A handle lives while its device has stayed plugged in since the open.
bool IsLive(const InterfaceState& state, const SimHandle& handle) {
    return !state.unplugged && handle.generation == state.generation;
}

// The interface behind a live handle; else the failure is noted.
InterfaceState* LiveInterface(const HidDevice* device) {
    SimHandle* handle = HandleOf(device);
    InterfaceState* state = handle ? Find(handle->id) : nullptr;
    if (!state || !IsLive(*state, *handle)) {
        lastError = NotConnected;
        return nullptr;
    }
    return state;
}

// The device sends a report: each live handle buffers a copy, losing its oldest when full.
void Send(InterfaceState& state, const std::vector<uint8_t>& report) {
    if (state.declared.inputReportLength == 0) return;
    for (SimHandle* handle : state.handles) {
        if (!IsLive(state, *handle)) continue;
        handle->reports.push_back(report);
        if (handle->reports.size() > SimHidInputBuffers) handle->reports.pop_front();
    }
}

// Why the class driver refuses these bytes as an output report of the interface; null when
// it takes them.
const wchar_t* OutputReportRefusal(const SimHidInterface& declared, std::span<const uint8_t> bytes) {
    if (declared.outputReportLength == 0) return L"Incorrect function.";
    if (bytes.size() != declared.outputReportLength) return InvalidUserBuffer;
    const auto& ids = declared.outputReportIds;
    if (std::find(ids.begin(), ids.end(), bytes[0]) == ids.end()) return L"The parameter is incorrect.";
    return nullptr;
}

// Waits while the interface holds its writes; the state to write to when the write may
// complete, null (the failure noted) when it may not. The interface is looked up again after
// the wait, since a test may declare interfaces meanwhile.
InterfaceState* AwaitCompletion(std::unique_lock<std::mutex>& hold, SimHandle& handle) {
    InterfaceState* state = Find(handle.id);
    if (!state || !state->holdWrites) return state;
    ++handle.pendingWrites;
    pendingWritesMoved.wait(hold, [&] {
        InterfaceState* now = Find(handle.id);
        return handle.closing || !now || !now->holdWrites || !IsLive(*now, handle);
    });
    --handle.pendingWrites;
    pendingWritesMoved.notify_all();
    state = Find(handle.id);
    if (handle.closing) {
        lastError = L"The I/O operation has been aborted because of either a thread exit or an application request.";
        return nullptr;
    }
    if (!state || !IsLive(*state, handle)) {
        lastError = NotConnected;
        return nullptr;
    }
    return state;
}

InterfaceState* ParserInterface(const HidPreparsedData* data) {
    InterfaceState* state = data ? Find(data->id) : nullptr;
    if (!state) lastError = L"The parameter is incorrect.";
    return state;
}

bool Failing(const InterfaceState& state, uint32_t failure, const wchar_t* text) {
    if (!(state.declared.failures & failure)) return false;
    lastError = text;
    return true;
}

// UTF-8 to wide characters (UTF-16 where wchar_t has 16 bits); malformed bytes pass through
// as their own code.
std::wstring Widen(const std::string& text) {
    std::wstring wide;
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        uint32_t code = byte;
        size_t extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        if (extra > 0 && i + extra < text.size()) {
            code = byte & (0x3F >> extra);
            for (size_t k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        } else {
            extra = 0;
        }
        i += extra + 1;
        if (sizeof(wchar_t) == 2 && code > 0xFFFF) {
            code -= 0x10000;
            wide.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(code));
        }
    }
    return wide;
}

wchar_t* WideCopy(const std::optional<std::string>& text) {
    return text ? DuplicateHidText(Widen(*text).c_str()) : nullptr;
}

bool CopyString(HidDevice* device, std::optional<std::string> SimHidInterface::*field, wchar_t* buffer,
                uint32_t characters) {
    bool copied = false;
    {
        std::lock_guard<std::mutex> hold(busLock);
        InterfaceState* state = LiveInterface(device);
        const std::optional<std::string>* text = state ? &(state->declared.*field) : nullptr;
        if (text && !*text) lastError = L"The parameter is incorrect.";
        if (text && *text && buffer && characters > 0) {
            std::wstring wide = Widen(**text);
            size_t count = std::min<size_t>(wide.size(), characters - 1);
            std::wmemcpy(buffer, wide.data(), count);
            buffer[count] = 0;
            copied = true;
        }
    }
    if (!copied) HidRegisterError(device);
    return copied;
}

std::string HexBytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    char digits[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof digits, i ? " %02x" : "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

void Capture(const InterfaceState& state, const SimHidWrite& write) {
    if (captureFile.empty()) return;
    std::ofstream out(captureFile, std::ios::app | std::ios::binary);
    out << write.tick << ' ' << state.declared.path << ' ' << HexBytes(write.bytes) << '\n';
}

bool ParseFileLocked(const std::string& path, std::vector<SimHidInterface>& declared, std::string* error);

void Report(const std::string& error) { std::fprintf(stderr, "simulated HID bus: %s\n", error.c_str()); }

// The first enumeration of a run with a devices file and nothing declared reads the file.
void LoadDevicesFileOnce() {
    if (devicesFileRead) return;
    devicesFileRead = true;
    if (devicesFile.empty() || !interfaces.empty()) return;
    std::vector<SimHidInterface> declared;
    std::string error;
    if (!ParseFileLocked(devicesFile, declared, &error)) Report(error);
    for (const SimHidInterface& d : declared) Declare(d);
}

InterfaceState* FindByPath(const std::string& path) {
    for (InterfaceState& state : interfaces)
        if (state.declared.path == path) return &state;
    return nullptr;
}

void UnplugLocked(InterfaceState& state) {
    if (state.unplugged) return;
    state.unplugged = true;
    ++state.generation;
    pendingWritesMoved.notify_all();
}

void ReplugLocked(InterfaceState& state) {
    if (!state.unplugged) return;
    state.unplugged = false;
    state.scriptedSent = 0;  // a device plugged in starts afresh
}

// Reads `size` little-endian bytes at `offset`; false when they lie outside the report.
bool ReadLittleEndian(const uint8_t* report, uint32_t length, uint64_t offset, uint8_t size, uint32_t* value) {
    if (size == 0 || size > 4 || offset + size > length) return false;
    uint32_t result = 0;
    for (uint8_t k = 0; k < size; ++k) result |= static_cast<uint32_t>(report[offset + k]) << (8 * k);
    *value = result;
    return true;
}

bool ParseHex(const std::string& word, uint32_t limit, uint32_t* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    unsigned long number = std::strtoul(word.c_str(), &end, 16);
    if (*end != 0 || number > limit) return false;
    *value = static_cast<uint32_t>(number);
    return true;
}

bool ParseDecimal(const std::string& word, uint32_t limit, uint32_t* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    unsigned long number = std::strtoul(word.c_str(), &end, 10);
    if (*end != 0 || number > limit) return false;
    *value = static_cast<uint32_t>(number);
    return true;
}

// Parses the words of a line by a pattern: 'x' a hexadecimal u16, 'd' a decimal u32.
bool ParseNumbers(std::istringstream& words, const char* pattern, uint32_t* numbers) {
    for (size_t i = 0; pattern[i]; ++i) {
        std::string word;
        if (!(words >> word)) return false;
        bool ok = pattern[i] == 'x' ? ParseHex(word, 0xFFFF, &numbers[i]) : ParseDecimal(word, 0xFFFFFFFFu, &numbers[i]);
        if (!ok) return false;
    }
    std::string rest;
    return !(words >> rest);
}

bool ParseFailures(std::istringstream& words, uint32_t* failures) {
    static const struct {
        const char* name;
        uint32_t bit;
    } names[] = {{"open", SimFailOpen},         {"preparsed", SimFailPreparsedData}, {"caps", SimFailCaps},
                 {"valuecaps", SimFailValueCaps}, {"buttoncaps", SimFailButtonCaps},  {"read", SimFailRead},
                 {"write", SimFailWrite}};
    std::string word;
    bool any = false;
    while (words >> word) {
        auto found = std::find_if(std::begin(names), std::end(names), [&](const auto& n) { return word == n.name; });
        if (found == std::end(names)) return false;
        *failures |= found->bit;
        any = true;
    }
    return any;
}

// One line into the interface being declared; false when it is malformed.
bool ParseFact(const std::string& keyword, const std::string& line, size_t restStart, SimHidInterface& current) {
    std::string rest = restStart < line.size() ? line.substr(restStart) : "";
    std::istringstream words(rest);
    uint32_t n[5] = {};
    if (keyword == "ids") {
        if (!ParseNumbers(words, "xxx", n)) return false;
        current.vendorId = static_cast<uint16_t>(n[0]);
        current.productId = static_cast<uint16_t>(n[1]);
        current.release = static_cast<uint16_t>(n[2]);
    } else if (keyword == "usage") {
        if (!ParseNumbers(words, "xx", n)) return false;
        current.usagePage = static_cast<uint16_t>(n[0]);
        current.usage = static_cast<uint16_t>(n[1]);
    } else if (keyword == "reports") {
        if (!ParseNumbers(words, "ddd", n) || n[0] > 0xFFFF || n[1] > 0xFFFF || n[2] > 0xFFFF) return false;
        current.outputReportLength = static_cast<uint16_t>(n[0]);
        current.inputReportLength = static_cast<uint16_t>(n[1]);
        current.featureReportLength = static_cast<uint16_t>(n[2]);
    } else if (keyword == "reportids") {
        current.outputReportIds.clear();
        std::string word;
        while (words >> word) {
            uint32_t id = 0;
            if (!ParseHex(word, 0xFF, &id)) return false;
            current.outputReportIds.push_back(static_cast<uint8_t>(id));
        }
        return !current.outputReportIds.empty();
    } else if (keyword == "serial") {
        current.serial = rest;
    } else if (keyword == "manufacturer") {
        current.manufacturer = rest;
    } else if (keyword == "product") {
        current.product = rest;
    } else if (keyword == "input") {
        std::vector<uint8_t> report;
        std::string word;
        while (words >> word) {
            uint32_t byte = 0;
            if (!ParseHex(word, 0xFF, &byte)) return false;
            report.push_back(static_cast<uint8_t>(byte));
        }
        current.inputReports.push_back(report);
    } else if (keyword == "buttons") {
        if (!ParseNumbers(words, "xxxd", n)) return false;
        current.buttons.push_back({static_cast<uint16_t>(n[0]), static_cast<uint16_t>(n[1]),
                                   static_cast<uint16_t>(n[2]), n[3]});
    } else if (keyword == "values") {
        if (!ParseNumbers(words, "xxxdd", n) || n[4] < 1 || n[4] > 4) return false;
        current.values.push_back({static_cast<uint16_t>(n[0]), static_cast<uint16_t>(n[1]),
                                  static_cast<uint16_t>(n[2]), n[1] != n[2], n[3], static_cast<uint8_t>(n[4])});
    } else if (keyword == "streams") {
        current.streamsInput = true;
        return rest.find_first_not_of(" \t") == std::string::npos;
    } else if (keyword == "fail") {
        return ParseFailures(words, &current.failures);
    } else {
        return false;
    }
    return true;
}

// The interfaces a devices file declares, in file order; a "capture" line takes effect at once.
bool ParseFileLocked(const std::string& path, std::vector<SimHidInterface>& declared, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    // A plain record and a flag rather than an optional, which the optimiser's
    // uninitialised-use check misreads.
    SimHidInterface current;
    bool declaring = false;
    auto finish = [&] {
        if (declaring) declared.push_back(current);
        declaring = false;
    };
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        size_t keywordEnd = line.find_first_of(" \t", start);
        std::string keyword = line.substr(start, keywordEnd == std::string::npos ? std::string::npos : keywordEnd - start);
        size_t restStart = keywordEnd == std::string::npos ? line.size() : keywordEnd + 1;
        bool ok = true;
        if (keyword == "interface") {
            finish();
            current = SimHidInterface{};
            declaring = true;
            current.path = line.substr(std::min(restStart, line.size()));
            ok = !current.path.empty();
        } else if (keyword == "capture") {
            captureFile = line.substr(std::min(restStart, line.size()));
            ok = !captureFile.empty();
        } else {
            ok = declaring && ParseFact(keyword, line, restStart, current);
        }
        if (!ok) {
            declaring = false;
            if (error) *error = path + " line " + std::to_string(number) + ": cannot use \"" + line + "\"";
            return false;
        }
    }
    finish();
    return true;
}

}  // namespace

// The simulated bus's side for tests.

void SimHidReset() {
    std::lock_guard<std::mutex> hold(busLock);
    interfaces.clear();
    writes.clear();
    captureFile.clear();
    enumerationHook = nullptr;
    devicesFile.clear();
    devicesFileRead = true;
    keepWrites = true;
    pendingWritesMoved.notify_all();
}

SimHidId SimHidAdd(const SimHidInterface& declared) {
    std::lock_guard<std::mutex> hold(busLock);
    Declare(declared);
    return static_cast<SimHidId>(interfaces.size() - 1);
}

void SimHidQueueInput(SimHidId id, const std::vector<uint8_t>& report) {
    std::lock_guard<std::mutex> hold(busLock);
    if (InterfaceState* state = Find(id)) Send(*state, report);
}

void SimHidSetFailures(SimHidId id, uint32_t failures) {
    std::lock_guard<std::mutex> hold(busLock);
    if (InterfaceState* state = Find(id)) state->declared.failures = failures;
}

void SimHidUnplug(SimHidId id) {
    std::lock_guard<std::mutex> hold(busLock);
    if (InterfaceState* state = Find(id)) UnplugLocked(*state);
}

void SimHidReplug(SimHidId id) {
    std::lock_guard<std::mutex> hold(busLock);
    if (InterfaceState* state = Find(id)) ReplugLocked(*state);
}

void SimHidHoldWrites(SimHidId id, bool holdWrites) {
    std::lock_guard<std::mutex> hold(busLock);
    if (InterfaceState* state = Find(id)) state->holdWrites = holdWrites;
    pendingWritesMoved.notify_all();
}

int SimHidPendingWrites(SimHidId id) {
    std::lock_guard<std::mutex> hold(busLock);
    InterfaceState* state = Find(id);
    int pending = 0;
    for (const SimHandle* handle : state ? state->handles : std::vector<SimHandle*>{}) pending += handle->pendingWrites;
    return pending;
}

void SimHidSetEnumerationHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(busLock);
    enumerationHook = std::move(hook);
}

std::vector<SimHidWrite> SimHidWrites() {
    std::lock_guard<std::mutex> hold(busLock);
    return writes;
}

size_t SimHidWritesMade() { return writesMade.load(); }

std::vector<std::vector<uint8_t>> SimHidWritesTo(SimHidId id) {
    std::lock_guard<std::mutex> hold(busLock);
    std::vector<std::vector<uint8_t>> result;
    for (const SimHidWrite& write : writes)
        if (write.interfaceId == id) result.push_back(write.bytes);
    return result;
}

void SimHidClearWrites() {
    std::lock_guard<std::mutex> hold(busLock);
    writes.clear();
}

int SimHidOpenHandles(SimHidId id) {
    std::lock_guard<std::mutex> hold(busLock);
    InterfaceState* state = Find(id);
    return state ? static_cast<int>(state->handles.size()) : 0;
}

int SimHidReadsStarted(SimHidId id) {
    std::lock_guard<std::mutex> hold(busLock);
    InterfaceState* state = Find(id);
    return state ? state->readsStarted : 0;
}

SimHidId SimHidInterfaceOf(const HidDevice* device) {
    SimHandle* handle = HandleOf(device);
    return handle ? handle->id : -1;
}

bool SimHidLoadFile(const std::string& path, std::string* error) {
    std::lock_guard<std::mutex> hold(busLock);
    devicesFileRead = true;
    std::vector<SimHidInterface> declared;
    bool parsed = ParseFileLocked(path, declared, error);
    for (const SimHidInterface& d : declared) Declare(d);
    return parsed;
}

void SimHidUseDevicesFile(const std::string& path) {
    std::lock_guard<std::mutex> hold(busLock);
    devicesFile = path;
    devicesFileRead = false;
    keepWrites = false;
}

bool SimHidSyncDevicesFile(SimHidFileChange* change, std::string* error) {
    std::lock_guard<std::mutex> hold(busLock);
    *change = {};
    devicesFileRead = true;
    std::vector<SimHidInterface> declared;
    if (devicesFile.empty() || !ParseFileLocked(devicesFile, declared, error)) return false;
    for (InterfaceState& state : interfaces) {
        bool stays = std::any_of(declared.begin(), declared.end(),
                                 [&](const SimHidInterface& d) { return d.path == state.declared.path; });
        if (stays || state.unplugged) continue;
        UnplugLocked(state);
        ++change->removed;
    }
    for (const SimHidInterface& d : declared) {
        InterfaceState* state = FindByPath(d.path);
        if (state && !state->unplugged) continue;
        if (state) ReplugLocked(*state);
        else Declare(d);
        ++change->arrived;
    }
    return true;
}

// The transport's functions.

HidDeviceInfo* HidEnumerate() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> hold(busLock);
        hook = enumerationHook;
    }
    if (hook) hook();
    std::lock_guard<std::mutex> hold(busLock);
    LoadDevicesFileOnce();
    HidDeviceInfo* first = nullptr;
    HidDeviceInfo** tail = &first;
    for (const InterfaceState& state : interfaces) {
        if (state.unplugged) continue;
        const SimHidInterface& d = state.declared;
        HidDeviceInfo* node = NewHidDeviceInfo();
        node->path = DuplicateHidText(d.path.c_str());
        node->vendorId = d.vendorId;
        node->productId = d.productId;
        node->release = d.release;
        node->serial = WideCopy(d.serial);
        node->manufacturer = WideCopy(d.manufacturer);
        node->product = WideCopy(d.product);
        node->usagePage = d.usagePage;
        node->usage = d.usage;
        node->interfaceNumber = HexNumberAfter(d.path.c_str(), "&mi_");
        *tail = node;
        tail = &node->next;
    }
    return first;
}

HidDevice* HidOpenPath(const char* path) {
    std::lock_guard<std::mutex> hold(busLock);
    for (size_t id = 0; path && id < interfaces.size(); ++id) {
        InterfaceState& state = interfaces[id];
        if (state.unplugged || state.declared.path != path) continue;
        if (Failing(state, SimFailOpen, L"Access is denied.")) return nullptr;
        auto* device = new HidDevice{};
        auto* handle = new SimHandle{static_cast<SimHidId>(id), state.generation, {}};
        state.handles.push_back(handle);
        device->handle = handle;
        device->outputReportLength = state.declared.outputReportLength;
        device->inputReportLength = state.declared.inputReportLength;
        device->readBuffer = new uint8_t[device->inputReportLength > 0 ? device->inputReportLength : 1]();
        return device;
    }
    lastError = L"The system cannot find the file specified.";
    return nullptr;
}

// Aborts the handle's pending writes, whichever thread waits in them, and frees the device
// only once they have ended.
void HidCloseDevice(HidDevice* device) {
    if (!device) return;
    {
        std::unique_lock<std::mutex> hold(busLock);
        if (SimHandle* handle = HandleOf(device)) {
            handle->closing = true;
            pendingWritesMoved.notify_all();
            pendingWritesMoved.wait(hold, [&] { return handle->pendingWrites == 0; });
            if (InterfaceState* state = Find(handle->id)) std::erase(state->handles, handle);
            delete handle;
        }
    }
    delete[] device->lastErrorText;
    delete[] device->readBuffer;
    delete device;
}

int32_t HidWrite(HidDevice* device, const uint8_t* data, uint32_t length) {
    std::unique_lock<std::mutex> hold(busLock);
    InterfaceState* state = LiveInterface(device);
    if (state && Failing(*state, SimFailWrite, IoDeviceError)) state = nullptr;
    std::vector<uint8_t> padding;
    std::span<const uint8_t> bytes;
    if (state) {
        bytes = OutputReportBytes(*device, data, length, padding);
        if (const wchar_t* refusal = OutputReportRefusal(state->declared, bytes)) {
            lastError = refusal;
            state = nullptr;
        }
    }
    if (state) state = AwaitCompletion(hold, *HandleOf(device));
    if (!state) {
        HidRegisterError(device);  // under the lock: a close waiting for this write frees the device next
        return -1;
    }
    SimHidWrite write{HandleOf(device)->id, device, {bytes.begin(), bytes.end()}, ClockTickCount()};
    Capture(*state, write);
    if (keepWrites) writes.push_back(std::move(write));
    ++writesMade;
    return static_cast<int32_t>(bytes.size());
}

bool HidDeviceConnected(HidDevice* device) {
    std::lock_guard<std::mutex> hold(busLock);
    SimHandle* handle = HandleOf(device);
    InterfaceState* state = handle ? Find(handle->id) : nullptr;
    return state && IsLive(*state, *handle);
}

int32_t HidReadTimeout(HidDevice* device, uint8_t* buffer, uint32_t length, int32_t milliseconds) {
    int32_t result = -1;
    {
        std::lock_guard<std::mutex> hold(busLock);
        InterfaceState* state = LiveInterface(device);
        if (state && Failing(*state, SimFailRead, IoDeviceError)) state = nullptr;
        if (state && state->declared.inputReportLength == 0) {
            // A read of no bytes is refused at once: it never pends waiting for a report.
            lastError = InvalidUserBuffer;
            state = nullptr;
        }
        if (state) {
            if (!device->readPending) {
                device->readPending = true;
                ++state->readsStarted;
                std::memset(device->readBuffer, 0, device->inputReportLength);
            }
            SimHandle* handle = HandleOf(device);
            const auto& script = state->declared.inputReports;
            if (state->declared.streamsInput && state->scriptedSent == script.size()) state->scriptedSent = 0;
            if (handle->reports.empty() && state->scriptedSent < script.size()) Send(*state, script[state->scriptedSent++]);
            if (!handle->reports.empty()) {
                // The class driver delivers every report at the interface's input length.
                std::vector<uint8_t> report = std::move(handle->reports.front());
                handle->reports.pop_front();
                std::memcpy(device->readBuffer, report.data(), std::min<size_t>(report.size(), device->inputReportLength));
                device->readPending = false;
                if (buffer) std::memcpy(buffer, device->readBuffer, std::min(length, device->inputReportLength));
                result = static_cast<int32_t>(device->inputReportLength);
            } else if (milliseconds >= 0) {
                result = 0;
            } else {
                lastError = L"No report will ever arrive: a real read would wait for good.";
                device->readPending = false;
            }
        } else {
            device->readPending = false;
        }
    }
    if (result < 0) HidRegisterError(device);
    return result;
}

void HidRegisterError(HidDevice* device) {
    if (!device) return;
    delete[] device->lastErrorText;
    device->lastErrorText = lastError.empty() ? nullptr : DuplicateHidText(lastError.c_str());
}

bool HidGetSerialNumberString(HidDevice* device, wchar_t* buffer, uint32_t characters) {
    return CopyString(device, &SimHidInterface::serial, buffer, characters);
}

bool HidGetManufacturerString(HidDevice* device, wchar_t* buffer, uint32_t characters) {
    return CopyString(device, &SimHidInterface::manufacturer, buffer, characters);
}

bool HidGetProductString(HidDevice* device, wchar_t* buffer, uint32_t characters) {
    return CopyString(device, &SimHidInterface::product, buffer, characters);
}

bool HidGetPreparsedData(HidDevice* device, HidPreparsedData** data) {
    std::lock_guard<std::mutex> hold(busLock);
    InterfaceState* state = LiveInterface(device);
    if (!state || !data || Failing(*state, SimFailPreparsedData, L"The parameter is incorrect.")) return false;
    *data = new HidPreparsedData{HandleOf(device)->id};
    return true;
}

void HidFreePreparsedData(HidPreparsedData* data) { delete data; }

bool HidGetCaps(HidPreparsedData* data, HidCaps* caps) {
    std::lock_guard<std::mutex> hold(busLock);
    InterfaceState* state = ParserInterface(data);
    if (!state || !caps || Failing(*state, SimFailCaps, L"The parameter is incorrect.")) return false;
    const SimHidInterface& d = state->declared;
    *caps = {d.usage,
             d.usagePage,
             d.inputReportLength,
             d.outputReportLength,
             d.featureReportLength,
             static_cast<uint16_t>(d.buttons.size()),
             static_cast<uint16_t>(d.values.size())};
    return true;
}

bool HidGetInputValueCaps(HidPreparsedData* data, HidValueCaps* caps, uint16_t* count) {
    std::lock_guard<std::mutex> hold(busLock);
    InterfaceState* state = ParserInterface(data);
    if (!state || !count || Failing(*state, SimFailValueCaps, L"The parameter is incorrect.")) return false;
    const auto& values = state->declared.values;
    uint16_t filled = static_cast<uint16_t>(std::min<size_t>(values.size(), *count));
    for (uint16_t i = 0; i < filled; ++i)
        caps[i] = {values[i].usagePage, 0, values[i].isRange, values[i].usageMin, values[i].usageMax};
    *count = filled;
    return true;
}

bool HidGetInputButtonCaps(HidPreparsedData* data, HidButtonCaps* caps, uint16_t* count) {
    std::lock_guard<std::mutex> hold(busLock);
    InterfaceState* state = ParserInterface(data);
    if (!state || !count || Failing(*state, SimFailButtonCaps, L"The parameter is incorrect.")) return false;
    const auto& buttons = state->declared.buttons;
    uint16_t filled = static_cast<uint16_t>(std::min<size_t>(buttons.size(), *count));
    for (uint16_t i = 0; i < filled; ++i)
        caps[i] = {buttons[i].usagePage, 0, true, buttons[i].usageMin, buttons[i].usageMax};
    *count = filled;
    return true;
}

bool HidGetUsageValue(HidPreparsedData* data, uint16_t usagePage, uint16_t, uint16_t usage, const uint8_t* report,
                      uint32_t reportLength, uint32_t* value) {
    std::lock_guard<std::mutex> hold(busLock);
    InterfaceState* state = ParserInterface(data);
    if (!state || !report || !value) return false;
    if (reportLength != state->declared.inputReportLength) {
        lastError = L"The report length is not the input report length.";
        return false;
    }
    for (const SimHidValues& field : state->declared.values) {
        if (field.usagePage != usagePage || usage < field.usageMin || usage > field.usageMax) continue;
        uint64_t offset = field.byteOffset + static_cast<uint64_t>(usage - field.usageMin) * field.size;
        if (ReadLittleEndian(report, reportLength, offset, field.size, value)) return true;
    }
    lastError = L"The usage does not exist in the report.";
    return false;
}

uint32_t HidMaxUsageListLength(HidPreparsedData* data, uint16_t usagePage) {
    std::lock_guard<std::mutex> hold(busLock);
    InterfaceState* state = ParserInterface(data);
    if (!state) return 0;
    uint32_t length = 0;
    for (const SimHidButtons& field : state->declared.buttons)
        if ((usagePage == 0 || field.usagePage == usagePage) && field.usageMax >= field.usageMin)
            length += field.usageMax - field.usageMin + 1u;
    return length;
}

bool HidGetUsages(HidPreparsedData* data, uint16_t usagePage, uint16_t, uint16_t* usages, uint32_t* count,
                  const uint8_t* report, uint32_t reportLength) {
    std::lock_guard<std::mutex> hold(busLock);
    InterfaceState* state = ParserInterface(data);
    if (!state || !count || !report) return false;
    if (reportLength != state->declared.inputReportLength) {
        lastError = L"The report length is not the input report length.";
        return false;
    }
    std::vector<uint16_t> pressed;
    for (const SimHidButtons& field : state->declared.buttons) {
        if (field.usagePage != usagePage) continue;
        for (uint32_t u = field.usageMin; u <= field.usageMax; ++u) {
            uint64_t bit = field.bitOffset + static_cast<uint64_t>(u - field.usageMin);
            if (bit / 8 < reportLength && (report[bit / 8] >> (bit % 8)) & 1) pressed.push_back(static_cast<uint16_t>(u));
        }
    }
    if (pressed.size() > *count) {
        lastError = L"The buffer is too small.";
        return false;
    }
    std::copy(pressed.begin(), pressed.end(), usages);
    *count = static_cast<uint32_t>(pressed.size());
    return true;
}
