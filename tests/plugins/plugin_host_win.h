// What the Windows test hosts of the plug-ins share: loading a plug-in library by its file
// name, named objects, starting a second process, and host records that end at a page the
// process may not read, so that a plug-in reading past what it was given faults at once.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// A fault inside a plug-in ends the process at once with a line naming it, instead of leaving
// it waiting for a debugger. The test hosts install it before main; the helper programs call it.
inline LONG WINAPI ReportFault(EXCEPTION_POINTERS* fault) {
    std::fprintf(stderr, "fault 0x%08lx at %p: a plug-in read or wrote where it must not\n",
                 static_cast<unsigned long>(fault->ExceptionRecord->ExceptionCode), fault->ExceptionRecord->ExceptionAddress);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}
inline void InstallFaultReport() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(ReportFault);
}

struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Reset(); }
    void Reset(HANDLE handle = nullptr) {
        if (h) CloseHandle(h);
        h = handle;
    }
};

// The library under the file name the game loads, from the folder named by VORNELUX_PLUGIN_DIR.
struct PluginLibrary {
    explicit PluginLibrary(const char* fileName);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    template <typename Function>
    Function Export(const char* name) const {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    HMODULE module = nullptr;
};

std::string EnvironmentText(const char* name);
std::string PluginPath(const char* fileName);

// A read-only view of a named mapping, as the main program opens it.
struct MappingView {
    MappingView(const char* name, size_t size);
    ~MappingView();
    MappingView(const MappingView&) = delete;
    MappingView& operator=(const MappingView&) = delete;
    bool Open() const { return view != nullptr; }
    std::vector<unsigned char> Bytes() const;
    Handle mapping;
    const unsigned char* view = nullptr;
    size_t size;
};

bool MappingExists(const char* name);

// An auto-reset event opened for waiting only: Signalled() consumes one signal.
struct EventWatch {
    explicit EventWatch(const char* name);
    bool Open() const { return event.h != nullptr; }
    bool Signalled() const;
    Handle event;
};

// Runs a program (a Z: path under Wine) with arguments and a working folder; its exit code,
// or -1 when it could not start or did not end within 20 s.
int RunProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& workingDir = {});

// A started process that the test ends by signalling its "done" event.
struct ChildProcess {
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& workingDir);
    int Wait();  // exit code, -1 on a time-out
    Handle process;
};

// The bytes of a named mapping as a second process (the reader program named by the given
// environment variable) sees them, and whether it found the named event signalled.
struct SecondProcessRead {
    int exitCode = -1;
    std::vector<unsigned char> bytes;
};
SecondProcessRead ReadInSecondProcess(const char* readerVariable, const char* mappingName, size_t size,
                                      const char* eventName);

// size bytes that end where an unreadable page begins.
struct GuardedRecord {
    explicit GuardedRecord(size_t size);
    ~GuardedRecord();
    GuardedRecord(const GuardedRecord&) = delete;
    GuardedRecord& operator=(const GuardedRecord&) = delete;
    unsigned char* data() { return start; }
    unsigned char* region = nullptr;
    unsigned char* start = nullptr;
    size_t regionSize = 0;
};

// Exit codes of the reader program.
enum ReaderExit : int {
    ReaderSignalled = 0,
    ReaderBadArguments = 1,
    ReaderNoMapping = 2,
    ReaderNoEvent = 3,
    ReaderNotSignalled = 4,
    ReaderCannotWrite = 5,
};
