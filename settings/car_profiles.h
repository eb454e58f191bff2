// The cars list of the loaded profile: per car the rpm points of the rev and shift lights, the
// forward gear count, a brake threshold, a steering range and optional custom rev tables. The
// telemetry engine picks the car being driven by name, under wConfMutex.
#pragma once

#include <cstdint>

#include "settings/xml.h"

constexpr int CarNameLength = 256;

// The car element in use, or null. Only the telemetry engine sets it. It points into
// ActiveProfile, so whatever frees or removes car elements drops it (DropCurrentCarProfile).
extern XmlElement* CurrentCarProfile;
// The current car's key: VehicleName with every " " written as "____".
extern char TelemetryCarName[CarNameLength];
// The car chosen in the main window's car list, for games that do not name their cars.
// Written under wConfMutex; the telemetry engine looks it up when no car profile is in use.
extern char CurrentCarName[CarNameLength];
// Set when CurrentCarProfile was dropped (a profile load, a removed car). The telemetry engine
// then treats its next sample as a car change, looks the car up again (custom rev tables
// included) and clears the flag.
extern uint8_t CarLookupPending;

// Forgets the car element in use and asks the engine to look the car up again.
void DropCurrentCarProfile();

// The first child of the cars element whose "type" equals `name` ignoring ASCII case; null.
XmlElement* FindCarProfile(const char* name);
// Appends a car for TelemetryCarName with all eight numbers "0"; null without a cars element.
XmlElement* AddDefaultCarProfile();
// An attribute of CurrentCarProfile as an unsigned number; 0 when missing or not a number.
uint32_t GetCarProfileInt(const char* attributeName);
// The eight numbers of CurrentCarProfile as GetCarProfileInt reads them. The engine reads them
// at every sample; they are read from the element again only when the car in use changed or an
// XML edit was made since the last read.
struct CarNumbers {
    uint32_t first, second, third, max, shift, final, threshold, angle;
};
const CarNumbers& CurrentCarNumbers();
uint32_t CountChildElements(XmlElement* element);
// Removes one car element from the cars element (the cars overview's Delete).
void RemoveCarProfile(XmlElement* car);

// After every profile load, with the GameTable index the profile was loaded for: a cars list
// marked for Live for Speed ("game" "lfs") is unmarked, and unless the game is Live for Speed
// reduced to its last car, renamed "default" with zero values.
void PrepareCarDocumentForGame(uint32_t gameIndex);
