// 64-bit half of the cross-bitness check: publishes the first 1780 bytes of a record whose
// every byte is set, as the rFactor Pro plug-in does, then waits until the reader is done.
// Arguments: the suffix that makes the object names unique to one test run.
#include <windows.h>

#include <cstring>
#include <string>

#include "shared/shared_names.h"
#include "shared/telemetry_record.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string suffix = argv[1];
    std::string mappingName = "Local\\VorneluxCrossBitness" + suffix;
    HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, ("Local\\VorneluxCrossBitnessReady" + suffix).c_str());
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, ("Local\\VorneluxCrossBitnessDone" + suffix).c_str());
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        TelemetryPublishedSize, mappingName.c_str());
    if (!ready || !done || !mapping) return 3;
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, TelemetryPublishedSize);
    if (!view) return 4;

    TelemetryRecord record;
    std::memset(&record, 0xA5, sizeof record);
    record.DataValid = 1;
    record.Rpm = 7345.5f;
    record.Wheels[3].TyreWearPercent = 12.25f;
    std::memcpy(view, &record, TelemetryPublishedSize);
    SetEvent(ready);

    DWORD waited = WaitForSingleObject(done, 20000);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    return waited == WAIT_OBJECT_0 ? 0 : 5;
}
