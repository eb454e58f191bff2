#include "hardware/learned_controls.h"

// The output pass does not take commands yet, so there is nothing to send.
void SendDeviceSettingsToAll() {}
