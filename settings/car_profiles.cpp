#include "car_profiles.h"

#include <cctype>
#include <cstring>
#include <string>

#include "app/log.h"
#include "games/game_table.h"
#include "settings/profile.h"

XmlElement* CurrentCarProfile = nullptr;
char TelemetryCarName[CarNameLength] = "";
char CurrentCarName[CarNameLength] = "";
uint8_t CarLookupPending = 0;

namespace {

// The numbers of a car profile, in the order a new one receives them.
constexpr const char* CarNumberNames[] = {"first", "second", "third", "max", "shift", "final", "threshold", "angle"};

bool SameIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The first whitespace-delimited word of an attribute; empty when it is missing.
std::string FirstWord(const XmlElement* element, const char* name) {
    const char* text = XmlAttributeText(element, name);
    if (!text) return {};
    while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
    const char* end = text;
    while (*end && !std::isspace(static_cast<unsigned char>(*end))) ++end;
    return std::string(text, end);
}

// The numbers last read, the car they were read from and the edit count they were read at.
CarNumbers carNumbers{};
const XmlElement* carNumbersFrom = nullptr;
uint32_t carNumbersEdit = 0;
bool carNumbersRead = false;

void ZeroCarNumbers(XmlElement* car) {
    for (const char* name : CarNumberNames) XmlSetAttribute(car, name, "0");
}

}  // namespace

void DropCurrentCarProfile() {
    CurrentCarProfile = nullptr;
    CarLookupPending = 1;
}

XmlElement* FindCarProfile(const char* name) {
    if (!name) return nullptr;
    for (XmlElement* car = XmlFirstChild(ProfileCarsElement); car; car = XmlNextSibling(car)) {
        std::string type = FirstWord(car, "type");  // a missing or blank type matches nothing
        if (!type.empty() && SameIgnoringCase(type, name)) return car;
    }
    return nullptr;
}

XmlElement* AddDefaultCarProfile() {
    if (!ProfileCarsElement) return nullptr;
    XmlElement* car = XmlAppendChild(ProfileCarsElement, "car");
    XmlSetAttribute(car, "type", TelemetryCarName);
    ZeroCarNumbers(car);
    return car;
}

uint32_t GetCarProfileInt(const char* attributeName) {
    uint32_t value = 0;
    return XmlParseUnsigned(XmlAttributeText(CurrentCarProfile, attributeName), value) ? value : 0;
}

const CarNumbers& CurrentCarNumbers() {
    const uint32_t edits = XmlEditCount();  // before the reads: an edit during them is seen next time
    if (carNumbersRead && carNumbersFrom == CurrentCarProfile && carNumbersEdit == edits) return carNumbers;
    carNumbers = {GetCarProfileInt("first"), GetCarProfileInt("second"), GetCarProfileInt("third"),
                  GetCarProfileInt("max"),   GetCarProfileInt("shift"),  GetCarProfileInt("final"),
                  GetCarProfileInt("threshold"), GetCarProfileInt("angle")};
    carNumbersFrom = CurrentCarProfile;
    carNumbersEdit = edits;
    carNumbersRead = true;
    return carNumbers;
}

uint32_t CountChildElements(XmlElement* element) {
    uint32_t count = 0;
    for (XmlElement* child = XmlFirstChild(element); child; child = XmlNextSibling(child)) ++count;
    return count;
}

void RemoveCarProfile(XmlElement* car) {
    if (!ProfileCarsElement || !car) return;
    XmlRemoveChild(ProfileCarsElement, car);
    DropCurrentCarProfile();
}

void PrepareCarDocumentForGame(uint32_t gameIndex) {
    XmlElement* cars = ProfileCarsElement;
    const char* mark = XmlAttributeText(cars, "game");
    if (!mark || std::strcmp(mark, "lfs") != 0) return;
    if (gameIndex >= GameTable.size() || !GameTable[gameIndex]) {
        LogLine(0, "WARNING: No game %u to prepare the cars list for", gameIndex);
        return;
    }
    XmlRemoveAttribute(cars, "game");
    if (std::strcmp(GameTable[gameIndex]->ProfileKey, "lfs") == 0) return;
    while (CountChildElements(cars) > 1) XmlRemoveChild(cars, XmlFirstChild(cars));
    if (XmlElement* remaining = XmlFirstChild(cars)) {
        XmlSetAttribute(remaining, "type", "default");
        ZeroCarNumbers(remaining);
    }
    DropCurrentCarProfile();
}
