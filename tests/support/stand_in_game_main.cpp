// Sleeps until it is killed. Tests copy it under a game's executable name so that process
// detection finds a "running game".
//
// Started as "<exe> <mapping> <size> <event or -> <file>" it also publishes telemetry as a
// game's plug-in does: it creates the named mapping of that size (and the named auto-reset
// event), and every 10 ms copies the file's first bytes into the mapping and sets the event,
// reading the file again whenever it changes. It ends when the file is deleted.
#include <windows.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr DWORD PublishPeriodMs = 10;

struct Publisher {
    const char* file;
    std::vector<unsigned char> block;
    unsigned char* view;
    HANDLE event;
    FILETIME written;
};

// False once the file is gone; a file that can't be read at the moment keeps the last block.
bool RefreshBlock(Publisher& publisher) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(publisher.file, GetFileExInfoStandard, &data))
        return GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND;
    if (CompareFileTime(&data.ftLastWriteTime, &publisher.written) == 0) return true;
    HANDLE file = CreateFileA(publisher.file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;
    std::vector<unsigned char> bytes(publisher.block.size(), 0);
    DWORD read = 0;
    if (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
        publisher.block = bytes;
        publisher.written = data.ftLastWriteTime;
    }
    CloseHandle(file);
    return true;
}

int Publish(const char* mapping, DWORD size, const char* eventName, const char* file) {
    HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, mapping);
    if (!map) return 2;
    auto* view = static_cast<unsigned char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, size));
    if (!view) return 2;
    HANDLE event = eventName[0] == '-' && eventName[1] == 0 ? nullptr : CreateEventA(nullptr, FALSE, FALSE, eventName);
    Publisher publisher{file, std::vector<unsigned char>(size, 0), view, event, {}};
    while (RefreshBlock(publisher)) {
        CopyMemory(publisher.view, publisher.block.data(), publisher.block.size());
        if (publisher.event) SetEvent(publisher.event);
        Sleep(PublishPeriodMs);
    }
    UnmapViewOfFile(view);
    CloseHandle(map);
    if (event) CloseHandle(event);
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc == 5) return Publish(__argv[1], std::strtoul(__argv[2], nullptr, 10), __argv[3], __argv[4]);
    for (;;) Sleep(1000);
}
