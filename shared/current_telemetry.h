// The main program's one telemetry record: written by the active source, read by the engine
// on the same thread, so no lock guards it.
#pragma once

#include "telemetry_record.h"

extern TelemetryRecord CurrentTelemetry;
