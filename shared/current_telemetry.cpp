#include "current_telemetry.h"

TelemetryRecord CurrentTelemetry{};
