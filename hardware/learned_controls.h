// What sits between the user interface and the output side: learned controls and the
// broadcast of every device's settings.
#pragma once

// Sends every registered device its brightness and LCD colour.
void SendDeviceSettingsToAll();
