// What the end-to-end driver, the soak run and the benchmarks ask of the running program from
// inside the Wine session:
//     <exe> figures <image name>   one line for the first process of that executable name,
//                                  "handles <n> working_set_kb <n>"; the handles are counted in
//                                  the system's handle table (Wine keeps no per-process count)
//     <exe> close <window title>   closes that top-level window as its close box does
// Exit code 0, or 1 when there is no such process or window.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr ULONG SystemHandleInformationClass = 16;
constexpr NTSTATUS InfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);

struct HandleEntry {
    ULONG processId;
    UCHAR objectType;
    UCHAR flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};

DWORD FindProcess(const char* imageName) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry))
        if (lstrcmpiA(entry.szExeFile, imageName) == 0) found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return found;
}

long CountHandles(DWORD processId) {
    using Query = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return -1;
    std::vector<unsigned char> buffer(1 << 16);
    ULONG length = 0;
    NTSTATUS status;
    while ((status = query(SystemHandleInformationClass, buffer.data(), static_cast<ULONG>(buffer.size()), &length)) ==
           InfoLengthMismatch)
        buffer.resize(buffer.size() * 2);
    if (status != 0) return -1;
    ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
    const auto* entries = reinterpret_cast<const HandleEntry*>(buffer.data() + sizeof(ULONG_PTR));
    long mine = 0;
    for (ULONG i = 0; i < count; ++i)
        if (entries[i].processId == processId) ++mine;
    return mine;
}

int PrintFigures(const char* imageName) {
    DWORD processId = FindProcess(imageName);
    HANDLE process = processId ? OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId) : nullptr;
    if (!process) return 1;
    PROCESS_MEMORY_COUNTERS memory{};
    GetProcessMemoryInfo(process, &memory, sizeof memory);
    std::printf("handles %ld working_set_kb %lu\n", CountHandles(processId),
                static_cast<unsigned long>(memory.WorkingSetSize / 1024));
    CloseHandle(process);
    return 0;
}

int PostClose(const char* title) {
    HWND window = FindWindowA(nullptr, title);
    return window && PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "figures") == 0) return PrintFigures(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "close") == 0) return PostClose(argv[2]);
    std::fprintf(stderr, "usage: %s figures <image name> | close <window title>\n", argv[0]);
    return 2;
}
