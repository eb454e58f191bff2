// How the rFactor Pro host's scoring and telemetry records fill the staging TelemetryRecord
// that the plug-in publishes. No Win32 here: the records are byte buffers.
#pragma once

#include "shared/telemetry_record.h"

// Session-wide values and the player's vehicle entry. Nothing of a vehicle is touched when no
// entry is marked as the player's; the safety-car bit is replaced in any case.
void ApplyScoringUpdate(const unsigned char* scoring, TelemetryRecord& record);

// The player's car. Reads nothing beyond the host's telemetry record.
void ApplyTelemetryUpdate(const unsigned char* telemetry, TelemetryRecord& record);
