// The loaded game profile: connection, rumble, light and car settings under the root "config".
// LoadProfileSettings fills the settings state from it and keeps handles to its sections, through
// which the main window writes changed values back before it saves the document. The caller
// decides about wConfMutex; nothing here takes a lock.
#pragma once

#include <string>

#include "settings/xml.h"

constexpr int ProfileFileNameLength = 260;

extern XmlDocument ActiveProfile;
extern char ActiveProfileFileName[ProfileFileNameLength];  // the name given to the last good load

// The kept section handles; null where the loaded profile has no such element.
extern XmlElement* ProfileSettingsElement;
extern XmlElement* ProfileShiftLightsElement;
extern XmlElement* ProfilePitLightsElement;
extern XmlElement* ProfileFuelEmptyElement;
extern XmlElement* ProfileBrakePedalsElement;
extern XmlElement* ProfileBrakeWheelElement;
extern XmlElement* ProfileShiftElement;
extern XmlElement* ProfileEngineElement;
extern XmlElement* ProfileInSimElement;
extern XmlElement* ProfileOutSimElement;
extern XmlElement* ProfileOutGaugeElement;
extern XmlElement* ProfileCarsElement;

// Loads a profile file. False (with two log lines) when it can't be loaded or parsed; then the
// document, the handles and every setting stay as they were, and a file that exists is kept
// beside it under its name plus ".bad". On success the document replaces
// ActiveProfile, the current car profile is dropped (the engine looks the car up again) and the
// sections found fill the settings state.
bool LoadProfileSettings(const char* fileName);

// The element of a kept handle, for a write: when the loaded profile lacks it, it is created in
// its place in the tree (with "config" and its section when they are missing too) and given the
// current settings, so that the write is kept and the next load reads it back. Pass one of the
// twelve handles above; any other reference gives null.
XmlElement* ProfileElementForWrite(XmlElement*& handle);

// Writes the InSim password into "pass" of the insim element, protected (never in clear). When
// the platform refuses to protect it, the attribute is removed and a line logged; false then.
bool WriteInSimPassword(const std::string& password);
