// The device records of global.xml: one element under "devices" per output device ever saved,
// keyed by serial. A stored serial matches every device serial it is a prefix of. A damaged
// element is logged and passed over, so it never costs the devices stored after it.
#pragma once

#include "settings/device_settings.h"
#include "settings/xml.h"

// Fills a fresh record (zeros and the preset slots of groups 0 and 1) from the first readable
// element whose serial matches. True when one matched and its settings were read.
bool ReadDeviceConfig(DeviceSettings& record, const char* serial);

// The first readable element whose serial matches, for the save.
bool FindDeviceElementBySerial(XmlElement*& element, const char* serial);

// Writes every record of DeviceSettingsList into "devices": into the element stored for its
// serial (which keeps its place), else into a new element at the end. False when there is no
// "devices" element to write into.
bool WriteDevicesConfig();

// Appends one "profile" element for slot (group, slot) of the record.
void WriteControlMapping(XmlElement* parent, DeviceSettings& record, uint32_t group, uint32_t slot);
