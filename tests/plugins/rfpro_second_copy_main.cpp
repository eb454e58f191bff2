// A second game process with the rFactor Pro plug-in: starts it, publishes one telemetry
// update (lap 77), signals "ready", waits for "done", shuts the plug-in down.
// Arguments: the library's path, the ready event's name, the done event's name.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/plugins/plugin_host_win.h"

int main(int argc, char** argv) {
    InstallFaultReport();
    if (argc < 4) return 1;
    HMODULE plugin = LoadLibraryA(argv[1]);
    if (!plugin) return 2;
    auto create = reinterpret_cast<void* (*)()>(reinterpret_cast<void*>(GetProcAddress(plugin, "CreatePluginObject")));
    auto destroy = reinterpret_cast<void (*)(void*)>(reinterpret_cast<void*>(GetProcAddress(plugin, "DestroyPluginObject")));
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE done = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    if (!create || !destroy || !ready || !done) return 3;

    // The host's view of the object: the PluginObject part, 8 bytes past the table pointer.
    void* hostPart = create();
    void* self = static_cast<char*>(hostPart) - 8;
    void** table = *static_cast<void***>(self);
    reinterpret_cast<void (*)(void*, int32_t)>(table[1])(self, 1);
    std::vector<unsigned char> telemetry(1888, 0);
    int32_t lap = 77;
    std::memcpy(telemetry.data() + 20, &lap, sizeof lap);
    reinterpret_cast<void (*)(void*, const unsigned char*)>(table[12])(self, telemetry.data());

    SetEvent(ready);
    DWORD waited = WaitForSingleObject(done, 20000);
    reinterpret_cast<void (*)(void*)>(table[2])(self);
    destroy(hostPart);
    FreeLibrary(plugin);
    return waited == WAIT_OBJECT_0 ? 0 : 4;
}
