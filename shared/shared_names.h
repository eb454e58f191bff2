// Names of the shared-memory blocks and events that the plug-ins of this system create.
#pragma once

#include "kart_block.h"
#include "scs_block.h"

constexpr const char* RfProMappingName = "$Vornelux_v2_rFactorPro$";
constexpr const char* RfProEventName = "$Vornelux_v2_rFactorProEvent$";
