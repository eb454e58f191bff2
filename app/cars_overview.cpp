#include "app/cars_overview.h"

#include <cstdlib>
#include <cstring>

#include "app/window_utils.h"
#include "settings/car_profiles.h"
#include "settings/profile.h"
#include "settings/xml.h"

uint8_t CarSortDescending[CarColumnCount] = {};

namespace {

constexpr const char* StoredBlank = "____";
constexpr uint32_t MaxCarAngle = 1080;
constexpr uint32_t MinCarAngle = 90;
constexpr uint32_t MaxCarThreshold = 100;

// The car's attributes in column order; the first four must be there.
constexpr const char* CarNumberAttributes[CarColumnCount - 1] = {"first", "second", "third",     "max",
                                                                 "shift", "final",  "threshold", "angle"};
constexpr int RequiredCarNumbers = 4;
// The numbers before the threshold are stored as typed; the threshold and angle are limited.
constexpr int ThresholdNumber = 6;
constexpr int AngleNumber = 7;

}  // namespace

std::string StoredCarName(const std::string& typed) {
    std::string name = typed;
    return ReplaceAll(" ", StoredBlank, name);
}

std::string ShownCarName(const std::string& stored) {
    std::string name = stored;
    return ReplaceAll(StoredBlank, " ", name);
}

uint32_t TypedNumber(const char* text) {
    return static_cast<uint32_t>(static_cast<int32_t>(text ? std::strtol(text, nullptr, 10) : 0));
}

uint32_t CarAngleOf(uint32_t typed) {
    uint32_t angle = typed >= 1 && typed < MinCarAngle ? MinCarAngle : typed;
    angle -= angle % 10;
    return angle > MaxCarAngle ? MaxCarAngle : angle;
}

uint32_t CarThresholdOf(uint32_t typed) { return typed > MaxCarThreshold ? MaxCarThreshold : typed; }

std::vector<CarRow> ReadCarRows() {
    std::vector<CarRow> rows;
    for (XmlElement* car = XmlFirstChild(ProfileCarsElement); car; car = XmlNextSibling(car)) {
        CarRow row{};
        XmlSection section;
        std::string type;
        XmlReadText(section, car, "type", type, XmlRequired);
        for (int k = 0; k < CarColumnCount - 1; ++k)
            XmlReadUnsigned(section, car, CarNumberAttributes[k], row.numbers[k],
                            k < RequiredCarNumbers ? XmlRequired : XmlOptional);
        row.name = ShownCarName(type.substr(0, CarTextLength - 1));
        rows.push_back(row);
    }
    return rows;
}

int CompareCarRows(const char* first, const char* second, int column) {
    int result;
    if (column == 0) {
        result = std::strncmp(first, second, CarTextLength);
    } else {
        result = TypedNumber(first) < TypedNumber(second) ? 1 : -1;
    }
    const bool descending = column >= 0 && column < CarColumnCount && CarSortDescending[column];
    return descending ? -result : result;
}

void ToggleCarSort(int column) {
    if (column < 0 || column >= CarColumnCount) return;
    CarSortDescending[column] = CarSortDescending[column] == 1 ? 0 : 1;
}

bool SaveCarProfile(const CarEntry& entry) {
    const std::string name = StoredCarName(entry.name);
    XmlElement* car = FindCarProfile(name.c_str());
    if (!car) {
        car = XmlAppendChild(ProfileElementForWrite(ProfileCarsElement), "car");
        if (!car) return false;
        XmlSetAttribute(car, "type", name.c_str());
    }
    for (int k = 0; k < ThresholdNumber; ++k) XmlSetAttribute(car, CarNumberAttributes[k], entry.texts[k].c_str());
    XmlSetAttribute(car, CarNumberAttributes[ThresholdNumber],
                    CarThresholdOf(TypedNumber(entry.texts[ThresholdNumber].c_str())));
    XmlSetAttribute(car, CarNumberAttributes[AngleNumber], CarAngleOf(TypedNumber(entry.texts[AngleNumber].c_str())));
    return true;
}

CarDelete DeleteCarProfile(const std::string& typedName) {
    if (CountChildElements(ProfileCarsElement) == 1) return CarDelete::LastCar;
    XmlElement* car = FindCarProfile(StoredCarName(typedName).c_str());
    if (!car) return CarDelete::NoSuchCar;
    RemoveCarProfile(car);  // which also drops CurrentCarProfile, the engine's handle
    return CarDelete::Deleted;
}
