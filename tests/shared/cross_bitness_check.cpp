// 32-bit half: starts the 64-bit writer, opens its mapping and event by name, and reads the
// block the way the main program does (a whole record, 1784 bytes, from a 1780-byte mapping).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "shared/telemetry_record.h"

namespace {

struct Handle {
    HANDLE h = nullptr;
    ~Handle() {
        if (h) CloseHandle(h);
    }
};

std::string WriterPath() {
    const char* dir = std::getenv("VORNELUX_WIN64_DIR");
    return dir ? std::string(dir) + "\\tests\\mapping_writer.exe" : std::string();
}

}  // namespace

TEST(CrossBitness, ThirtyTwoBitReaderSeesSixtyFourBitBlock) {
    std::string writer = WriterPath();
    ASSERT_FALSE(writer.empty()) << "VORNELUX_WIN64_DIR is not set";
    std::string suffix = std::to_string(GetCurrentProcessId());

    Handle ready{CreateEventA(nullptr, FALSE, FALSE, ("Local\\VorneluxCrossBitnessReady" + suffix).c_str())};
    Handle done{CreateEventA(nullptr, TRUE, FALSE, ("Local\\VorneluxCrossBitnessDone" + suffix).c_str())};
    ASSERT_TRUE(ready.h && done.h);

    std::string command = "\"" + writer + "\" " + suffix;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(writer.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process))
        << "cannot start " << writer;
    Handle processHandle{process.hProcess};
    Handle threadHandle{process.hThread};

    // The writer opens the event this process created: the 32-bit and 64-bit sides share it.
    ASSERT_EQ(WaitForSingleObject(ready.h, 20000), WAIT_OBJECT_0);

    Handle mapping{OpenFileMappingA(FILE_MAP_READ, FALSE, ("Local\\VorneluxCrossBitness" + suffix).c_str())};
    ASSERT_NE(mapping.h, nullptr);
    const void* view = MapViewOfFile(mapping.h, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    TelemetryRecord record;
    std::memcpy(&record, view, sizeof record);
    UnmapViewOfFile(view);

    SetEvent(done.h);
    WaitForSingleObject(process.hProcess, 20000);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);

    EXPECT_EQ(record.DataValid, 1);
    EXPECT_EQ(record.Rpm, 7345.5f);
    EXPECT_EQ(record.Wheels[3].TyreWearPercent, 12.25f);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
    EXPECT_EQ(bytes[TelemetryPublishedSize - 1], 0xA5);
    for (size_t i = TelemetryPublishedSize; i < sizeof record; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(record.SessionId, 0xA5A5A5A5ull);  // upper four bytes beyond the mapping read as zero
}
