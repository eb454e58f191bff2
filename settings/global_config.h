// global.xml: what belongs to the installation rather than to a game. One root with "devices"
// (a record per output device ever saved) and "settings" (the global settings, one attribute
// per key). Loaded once at start-up, changed in memory, written by SaveGlobalConfig. UI thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/xml.h"

constexpr const char* GlobalConfigFileName = "global.xml";  // in the working directory

extern XmlDocument GlobalConfig;
// The root's "settings" and "devices" children (the last of each name); null until found.
extern XmlElement* SettingsElement;
extern XmlElement* DevicesElement;

// Builds the function tables, loads global.xml and repairs or rebuilds its tree. Saves nothing;
// a file that fails to load is first kept beside it as "global.xml.bad".
bool LoadGlobalConfig();
// Sets the two handles from the root's children; leaves them alone where none is found.
void FindGlobalSections();
// Appends a root "global" with empty "devices" and "settings".
void CreateDefaultGlobalDocument();

// Copies the first word of a setting into the buffer (empty when the setting is absent or
// blank). Before LoadGlobalConfig the buffer is left untouched.
void GetGlobalSetting(const char* key, char* buffer, size_t size);
// A setting as the decimal number at the start of its value; 0 when absent or not a number.
int32_t GetGlobalSettingInt(const char* key);
// Sets one setting in memory; the next SaveGlobalConfig writes it.
void SetGlobalSetting(const char* key, const char* value);

// Writes the device records into the document and saves it. False (logged) on failure; the
// file then holds what it held before, the document in memory what was written.
bool SaveGlobalConfig();

// The UDP proxy's target, set at start-up from the global settings by ApplyUdpProxySettings;
// the proxy socket and the main window's save command use them.
extern uint8_t UdpProxyEnabled;
extern uint16_t UdpProxyPort;         // 8085 until a setting replaces it
extern char UdpProxyAddress[16];      // dotted IPv4 text; "0.0.0.0" until a setting replaces it

// "EnableUDPProxyOutput" above 0 switches the proxy on; a "UDPProxyPort" of 1 to 65535 then
// takes that port and "UDPProxyAddr". Any other port leaves the built-in target.
void ApplyUdpProxySettings();
