// The second process of the plug-in tests: opens a named block read-only as the main program
// does, writes its bytes to a file, and reports whether the named event was signalled.
// Arguments: mapping name, byte count, output file, and optionally the event name.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "tests/plugins/plugin_host_win.h"

int main(int argc, char** argv) {
    if (argc < 4) return ReaderBadArguments;
    size_t size = std::strtoul(argv[2], nullptr, 10);
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, argv[1]);
    if (!mapping) return ReaderNoMapping;
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
    if (!view) return ReaderNoMapping;

    FILE* out = std::fopen(argv[3], "wb");
    if (!out) return ReaderCannotWrite;
    std::fwrite(view, 1, size, out);
    std::fclose(out);
    UnmapViewOfFile(view);
    CloseHandle(mapping);

    if (argc < 5) return ReaderSignalled;
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, argv[4]);
    if (!event) return ReaderNoEvent;
    DWORD waited = WaitForSingleObject(event, 0);
    CloseHandle(event);
    return waited == WAIT_OBJECT_0 ? ReaderSignalled : ReaderNotSignalled;
}
