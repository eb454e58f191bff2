// A stand-in truck game for the end-to-end tests, started under the game's executable name:
// "<exe> <plug-in library> <values file>". It loads the SCS telemetry plug-in as the game does,
// starts it, and then runs 100 frames a second, each handing the plug-in the truck's gear,
// engine rpm and speed. The values come from the file, read again whenever it changes, one
// "<name> <value>" a line: "gear" (a whole number: negative reverse, 0 neutral), "rpm",
// "speed" (m/s), and "rpmlimit" and "truck", which reach the plug-in as the truck's
// configuration. Once the file is deleted the game shuts the plug-in down and ends.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/plugins/scs_game_side.h"

namespace {

constexpr DWORD FramePeriodMs = 10;
constexpr uint32_t GameVersion = 0x00010012;

struct Truck {
    int32_t gear = 0;
    float rpm = 0.0f;
    float speed = 0.0f;
    float rpmLimit = 0.0f;
    std::string name = "Stand-in truck";
};

bool ReadTruck(const char* path, Truck& truck) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "gear") words >> truck.gear;
        else if (key == "rpm") words >> truck.rpm;
        else if (key == "speed") words >> truck.speed;
        else if (key == "rpmlimit") words >> truck.rpmLimit;
        else if (key == "truck") std::getline(words >> std::ws, truck.name);
    }
    return true;
}

void SendConfiguration(const Truck& truck) {
    ByteRecord attributes(64 * 3);  // the last entry, all zero, ends the list
    std::memcpy(attributes.data(), ScsAttribute("rpm.limit", ScsValue(ScsTypeFloat, truck.rpmLimit)).data(), 64);
    std::memcpy(attributes.data() + 64, ScsAttribute("name", ScsValue(ScsTypeString, truck.name.c_str())).data(), 64);
    ByteRecord info(16);
    info.Put<const char*>(0, "truck").Put<const unsigned char*>(8, attributes.data());
    ScsCallEvent(ScsConfiguration, info.data());
}

void RunFrame(const Truck& truck, uint64_t frame) {
    ByteRecord start = ScsFrameStartInfo(frame, 0);
    ScsCallEvent(ScsFrameStart, start.data());
    ScsCallChannel("truck.engine.gear", ScsValue(ScsTypeS32, truck.gear).data());
    ScsCallChannel("truck.engine.rpm", ScsValue(ScsTypeFloat, truck.rpm).data());
    ScsCallChannel("truck.speed", ScsValue(ScsTypeFloat, truck.speed).data());
    ScsCallEvent(ScsFrameEnd, nullptr);
}

FILETIME WrittenAt(const char* path, bool* exists) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    *exists = GetFileAttributesExA(path, GetFileExInfoStandard, &data) != FALSE;
    return data.ftLastWriteTime;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <plug-in library> <values file>\n", argv[0]);
        return 1;
    }
    HMODULE plugin = LoadLibraryA(argv[1]);
    auto init = plugin ? reinterpret_cast<int32_t (*)(uint32_t, const void*)>(
                             reinterpret_cast<void*>(GetProcAddress(plugin, "scs_telemetry_init")))
                       : nullptr;
    auto shutdown = plugin ? reinterpret_cast<void (*)()>(
                                 reinterpret_cast<void*>(GetProcAddress(plugin, "scs_telemetry_shutdown")))
                           : nullptr;
    if (!init || !shutdown) {
        std::fprintf(stderr, "cannot load the plug-in %s\n", argv[1]);
        return 2;
    }
    ByteRecord params = ScsInitParams("eut2", GameVersion);
    if (init(ScsVersion_1_01, params.data()) != 0) return 3;
    ScsCallEvent(ScsStarted, nullptr);

    Truck truck;
    FILETIME seen{};
    for (uint64_t frame = 1;; ++frame) {
        bool exists = false;
        FILETIME written = WrittenAt(argv[2], &exists);
        if (!exists) break;
        if (CompareFileTime(&written, &seen) != 0 && ReadTruck(argv[2], truck)) {
            seen = written;
            SendConfiguration(truck);
        }
        RunFrame(truck, frame);
        Sleep(FramePeriodMs);
    }
    shutdown();
    FreeLibrary(plugin);
    return 0;
}
