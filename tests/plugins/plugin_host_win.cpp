/*
 * Supplies the Windows plumbing of the plug-in tests and, before main, installs the fault report
 * in the program it is linked into. A test loads a library through PluginLibrary, looks at the
 * named objects through MappingView and EventWatch, and starts other programs through
 * ChildProcess, on which RunProcess and ReadInSecondProcess are built. Failures to load or open
 * leave a null member instead of throwing, so callers check before use.
 */
#include "tests/plugins/plugin_host_win.h"

#include <cstdlib>
#include <cstring>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {
[[maybe_unused]] const bool faultReportInstalled = (InstallFaultReport(), true);
}  // namespace

std::string EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string PluginPath(const char* fileName) {
    return EnvironmentText("VORNELUX_PLUGIN_DIR") + "\\" + fileName;
}

PluginLibrary::PluginLibrary(const char* fileName) : module(LoadLibraryA(PluginPath(fileName).c_str())) {}

PluginLibrary::~PluginLibrary() {
    if (module) FreeLibrary(module);
}

// The mapping handle is opened first and the view made from it; the destructor body unmaps the
// view before the mapping member closes its handle.
MappingView::MappingView(const char* name, size_t size) : mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, name)), size(size) {
    if (mapping.h) view = static_cast<const unsigned char*>(MapViewOfFile(mapping.h, FILE_MAP_READ, 0, 0, size));
}

MappingView::~MappingView() {
    if (view) UnmapViewOfFile(view);
}

std::vector<unsigned char> MappingView::Bytes() const {
    return view ? std::vector<unsigned char>(view, view + size) : std::vector<unsigned char>();
}

bool MappingExists(const char* name) {
    Handle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, name));
    return mapping.h != nullptr;
}

EventWatch::EventWatch(const char* name) : event(OpenEventA(SYNCHRONIZE, FALSE, name)) {}

// The zero time-out makes this a poll, and a successful wait resets an auto-reset event, so asking
// twice after one signal gives true and then false.
bool EventWatch::Signalled() const {
    return event.h && WaitForSingleObject(event.h, 0) == WAIT_OBJECT_0;
}

namespace {

std::string CommandLine(const std::string& program, const std::vector<std::string>& arguments) {
    std::string command = "\"" + program + "\"";
    for (const std::string& argument : arguments) command += " \"" + argument + "\"";
    return command;
}

}  // namespace

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const fs::path& workingDir) {
    std::string command = CommandLine(program, arguments);
    std::string directory = workingDir.string();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &info)) {
        return false;
    }
    CloseHandle(info.hThread);
    process.Reset(info.hProcess);
    return true;
}

int ChildProcess::Wait() {
    // The time-out is in milliseconds. The result -1 also covers a process that never started, and
    // one that is still running is not terminated here.
    if (!process.h || WaitForSingleObject(process.h, 20000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process.h, &code);
    return static_cast<int>(code);
}

int RunProcess(const std::string& program, const std::vector<std::string>& arguments, const fs::path& workingDir) {
    ChildProcess child;
    if (!child.Start(program, arguments, workingDir)) return -1;
    return child.Wait();
}

SecondProcessRead ReadInSecondProcess(const char* readerVariable, const char* mappingName, size_t size,
                                      const char* eventName) {
    SecondProcessRead result;
    ScopedTempDir out;
    fs::path file = out.path / "block.bin";
    std::vector<std::string> arguments = {mappingName, std::to_string(size), file.string()};
    if (eventName) arguments.push_back(eventName);
    result.exitCode = RunProcess(EnvironmentText(readerVariable), arguments);
    std::string bytes = ReadFileText(file);
    result.bytes.assign(bytes.begin(), bytes.end());
    return result;
}

GuardedRecord::GuardedRecord(size_t size) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    size_t page = system.dwPageSize;
    // Rounds up to whole pages: with 4096-byte pages, 548 bytes take one data page, the region is
    // 8192 bytes, and start lies 4096 - 548 = 3548 bytes into it. A size of zero still gets a data
    // page, with start on the guard page itself.
    size_t dataPages = (size + page - 1) / page;
    if (dataPages == 0) dataPages = 1;
    regionSize = (dataPages + 1) * page;
    region = static_cast<unsigned char*>(VirtualAlloc(nullptr, regionSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(region + dataPages * page, page, PAGE_NOACCESS, &old);
    start = region + dataPages * page - size;
}

GuardedRecord::~GuardedRecord() {
    if (region) VirtualFree(region, 0, MEM_RELEASE);
}
