#include "profile.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/log.h"
#include "settings/car_profiles.h"
#include "settings/secret_protection.h"
#include "settings/settings_state.h"

XmlDocument ActiveProfile;
char ActiveProfileFileName[ProfileFileNameLength] = "";

XmlElement* ProfileSettingsElement = nullptr;
XmlElement* ProfileShiftLightsElement = nullptr;
XmlElement* ProfilePitLightsElement = nullptr;
XmlElement* ProfileFuelEmptyElement = nullptr;
XmlElement* ProfileBrakePedalsElement = nullptr;
XmlElement* ProfileBrakeWheelElement = nullptr;
XmlElement* ProfileShiftElement = nullptr;
XmlElement* ProfileEngineElement = nullptr;
XmlElement* ProfileInSimElement = nullptr;
XmlElement* ProfileOutSimElement = nullptr;
XmlElement* ProfileOutGaugeElement = nullptr;
XmlElement* ProfileCarsElement = nullptr;

namespace {

constexpr int LibraryTextLength = 255;
constexpr uint32_t MaxFlashFrequency = 5000;
constexpr uint32_t DefaultRpmPercent = 84;
constexpr uint32_t DefaultBrakeThreshold = 90;

bool Named(const XmlElement* element, const char* name) {
    return std::strcmp(XmlName(element), name) == 0;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void LogLibraryText(const XmlSection& section) {
    LogText(0, section.error, LibraryTextLength);
}

const char* YesNo(uint8_t flag) {
    return flag ? "yes" : "no";
}

void ClearHandles() {
    for (XmlElement** handle :
         {&ProfileSettingsElement, &ProfileShiftLightsElement, &ProfilePitLightsElement, &ProfileFuelEmptyElement,
          &ProfileBrakePedalsElement, &ProfileBrakeWheelElement, &ProfileShiftElement, &ProfileEngineElement,
          &ProfileInSimElement, &ProfileOutSimElement, &ProfileOutGaugeElement, &ProfileCarsElement})
        *handle = nullptr;
}

// Flash periods are multiples of 50 ms up to 5 s; 0 is a steady light.
bool ValidFrequency(uint32_t frequency) {
    return frequency <= MaxFlashFrequency && frequency % 50 == 0;
}

// Never falls back to the clear text: without protection nothing is stored.
bool WritePassword(XmlElement* insim, const std::string& password) {
    std::string stored;
    if (ProtectSecret(password, stored)) {
        XmlSetAttribute(insim, "pass", stored.c_str());
        return true;
    }
    XmlRemoveAttribute(insim, "pass");
    LogCritical("WARNING: The InSim password could not be protected, so it is not saved in the profile.");
    return false;
}

// A password that an earlier version stored in clear is protected in the document at once, so
// that no later save can write the clear text back.
void ProtectClearTextPassword(XmlElement* insim) {
    const char* stored = XmlAttributeText(insim, "pass");
    std::string clear;
    if (stored && *stored && RevealSecret(stored, clear) == SecretReveal::Plain) WritePassword(insim, clear);
}

// ---- reading the sections ----

void ReadInSim(XmlElement* element) {
    XmlSection section;
    std::string address, password, enabled;
    int32_t portNumber = 0;
    XmlReadText(section, element, "ip", address, XmlRequired);
    XmlReadInt(section, element, "port", portNumber, XmlRequired);
    XmlReadText(section, element, "pass", password, XmlOptional);
    XmlReadText(section, element, "enabled", enabled, XmlOptional);
    if (section.failed) {
        LogLibraryText(section);
        address = "127.0.0.1";
        portNumber = 29999;
        password.clear();
        enabled = "true";
    }
    InSimAddress = address;
    InSimPort = portNumber;
    if (RevealSecret(password, InSimPassword) == SecretReveal::Failed)
        LogCritical("WARNING: The stored InSim password could not be unprotected; it reads as empty.");
    InSimEnabled = enabled != "false";
    ProfileInSimElement = element;
    ProtectClearTextPassword(element);
}

// OutGauge and OutSim: an address and a port, with a built-in pair when either is unreadable.
void ReadEndpoint(XmlElement* element, int32_t fallbackPort, std::string& address, int32_t& port) {
    XmlSection section;
    std::string ip;
    int32_t number = 0;
    XmlReadText(section, element, "ip", ip, XmlRequired);
    XmlReadInt(section, element, "port", number, XmlRequired);
    if (section.failed) {
        LogLibraryText(section);
        ip = "127.0.0.1";
        number = fallbackPort;
    }
    address = ip;
    port = number;
}

void ReadSettings(XmlElement* settings) {
    ProfileSettingsElement = settings;
    XmlSection section;
    char mode[ControlTextLength] = "", joyId[ControlTextLength] = "", carControl[ControlTextLength] = "";
    int32_t buttonId = 0;
    uint32_t carButton = 0;
    XmlReadWord(section, settings, "mode", mode, sizeof mode, XmlRequired);
    XmlReadWord(section, settings, "joyID", joyId, sizeof joyId, XmlOptional);
    XmlReadInt(section, settings, "buttonID", buttonId, XmlOptional);
    XmlReadFieldText(section, settings, "joyIDCar", carControl, sizeof carControl, XmlOptional);
    XmlReadUnsigned(section, settings, "buttonIDCar", carButton, XmlOptional);
    if (section.failed) {
        carControl[0] = '\0';
        carButton = 0;
    }
    std::snprintf(CarSwitchControlName, sizeof CarSwitchControlName, "%s", carControl);
    CarSwitchControlId = carButton;

    for (XmlElement* child = XmlFirstChild(settings); child; child = XmlNextSibling(child)) {
        if (Named(child, "insim")) {
            ReadInSim(child);
        } else if (Named(child, "outgauge")) {
            ReadEndpoint(child, 30000, OutGaugeAddress, OutGaugePort);
            ProfileOutGaugeElement = child;
        } else if (Named(child, "outsim")) {
            ReadEndpoint(child, 29999, OutSimAddress, OutSimPort);
            ProfileOutSimElement = child;
        }
    }
}

void ReadRumble(XmlElement* rumble) {
    if (!XmlFirstChild(rumble)) return;  // an empty section contributes nothing
    for (XmlElement* child = XmlFirstChild(rumble); child; child = XmlNextSibling(child)) {
        XmlSection section;
        std::string on;
        std::string name = Lower(XmlName(child));
        if (XmlReadText(section, child, "on", on, XmlRequired)) {
            on = Lower(on);
        } else {
            name = "brakepedals";
            on = "yes";
        }
        const uint8_t switchedOn = on == "yes";
        if (name == "brakepedals") {
            RumbleBrakePedals = switchedOn;
            XmlSection thresholdRead;
            uint32_t threshold = DefaultBrakeThreshold;
            if (!XmlReadUnsigned(thresholdRead, child, "threshold", threshold, XmlRequired))
                threshold = DefaultBrakeThreshold;
            BrakeThreshold = threshold;
            ProfileBrakePedalsElement = child;
        } else if (name == "brakewheel") {
            RumbleBrakeWheel = switchedOn;
            ProfileBrakeWheelElement = child;
        } else if (name == "shift") {
            RumbleShift = switchedOn;
            ProfileShiftElement = child;
        } else if (name == "engine") {
            RumbleEngine = switchedOn;
            ProfileEngineElement = child;
        }
    }
    if (!ProfileEngineElement) {
        ProfileEngineElement = XmlAppendChild(rumble, "engine");
        XmlSetAttribute(ProfileEngineElement, "on", "no");
    }
}

void ReadShiftLights(XmlElement* element) {
    XmlSection section;
    uint32_t frequency = 0, rpmPercent = DefaultRpmPercent;
    std::string brackets, revleds;
    XmlReadUnsigned(section, element, "frequency", frequency, XmlRequired);
    XmlReadText(section, element, "flashbrackets", brackets, XmlRequired);
    XmlReadText(section, element, "revleds", revleds, XmlOptional);
    XmlReadUnsigned(section, element, "rpmperc", rpmPercent, XmlOptional);
    if (section.failed) {
        LogLibraryText(section);
        return;
    }
    if (ValidFrequency(frequency)) {
        ShiftLightsFrequency = frequency;
    } else {
        LogLine(0, "Shiftlights frequency too high, low or not a product of 50: %ums defaulting to 150ms", frequency);
        ShiftLightsFrequency = 150;
    }
    RpmPercent = rpmPercent == 0 || rpmPercent > 100 ? DefaultRpmPercent : rpmPercent;
    FlashBrackets = brackets == "yes";
}

void ReadPitLights(XmlElement* element) {
    XmlSection section;
    uint32_t frequency = 0;
    if (!XmlReadUnsigned(section, element, "frequency", frequency, XmlRequired)) {
        LogLibraryText(section);
        return;
    }
    if (ValidFrequency(frequency)) {
        PitLightsFrequency = frequency;
    } else {
        LogLine(0, "Pitlights frequency too high, low or not a product of 50: %ums defaulting to 200ms", frequency);
        PitLightsFrequency = 200;
    }
}

void ReadFuelEmpty(XmlElement* element) {
    XmlSection section;
    uint32_t percentage = 0, frequency = 0;
    XmlReadUnsigned(section, element, "percentage", percentage, XmlRequired);
    XmlReadUnsigned(section, element, "frequency", frequency, XmlRequired);
    if (section.failed) {
        LogLibraryText(section);
        return;
    }
    if (ValidFrequency(frequency)) {
        FuelEmptyFrequency = frequency;
    } else {
        LogLine(0, "Fuel dots frequency too high, low or not a product of 50: %ums defaulting to 250ms", frequency);
        FuelEmptyFrequency = 250;
    }
    if (percentage <= 100) {
        FuelEmptyPercentage = percentage;
    } else {
        LogLine(0, "Fuelempty percentage too high or low: %u%% defaulting to default 5%%", percentage);
        FuelEmptyPercentage = 5;
    }
}

void ReadLights(XmlElement* lights) {
    for (XmlElement* child = XmlFirstChild(lights); child; child = XmlNextSibling(child)) {
        if (Named(child, "shiftlights")) {
            ReadShiftLights(child);
            ProfileShiftLightsElement = child;
        } else if (Named(child, "pitlights")) {
            ReadPitLights(child);
            ProfilePitLightsElement = child;
        } else if (Named(child, "fuelempty")) {
            ReadFuelEmpty(child);
            ProfileFuelEmptyElement = child;
        }
    }
}

// ---- creating a missing element for a write, filled from the current settings ----

void FillSettings(XmlElement* e) {
    XmlSetAttribute(e, "mode", "default");  // required by the load, otherwise unused
    if (CarSwitchControlName[0] != '\0') {
        XmlSetAttribute(e, "joyIDCar", CarSwitchControlName);
        XmlSetAttribute(e, "buttonIDCar", CarSwitchControlId);
    }
}

void FillInSim(XmlElement* e) {
    XmlSetAttribute(e, "ip", InSimAddress.c_str());
    XmlSetAttribute(e, "port", InSimPort);
    WritePassword(e, InSimPassword);
    XmlSetAttribute(e, "enabled", InSimEnabled ? "true" : "false");
}

void FillOutGauge(XmlElement* e) {
    XmlSetAttribute(e, "ip", OutGaugeAddress.c_str());
    XmlSetAttribute(e, "port", OutGaugePort);
}

void FillOutSim(XmlElement* e) {
    XmlSetAttribute(e, "ip", OutSimAddress.c_str());
    XmlSetAttribute(e, "port", OutSimPort);
}

void FillBrakePedals(XmlElement* e) {
    XmlSetAttribute(e, "on", YesNo(RumbleBrakePedals));
    XmlSetAttribute(e, "threshold", BrakeThreshold);
}

void FillBrakeWheel(XmlElement* e) { XmlSetAttribute(e, "on", YesNo(RumbleBrakeWheel)); }
void FillShift(XmlElement* e) { XmlSetAttribute(e, "on", YesNo(RumbleShift)); }
void FillEngine(XmlElement* e) { XmlSetAttribute(e, "on", YesNo(RumbleEngine)); }

void FillShiftLights(XmlElement* e) {
    XmlSetAttribute(e, "frequency", ShiftLightsFrequency);
    XmlSetAttribute(e, "flashbrackets", YesNo(FlashBrackets));
    XmlSetAttribute(e, "rpmperc", RpmPercent);
}

void FillPitLights(XmlElement* e) { XmlSetAttribute(e, "frequency", PitLightsFrequency); }

void FillFuelEmpty(XmlElement* e) {
    XmlSetAttribute(e, "percentage", FuelEmptyPercentage);
    XmlSetAttribute(e, "frequency", FuelEmptyFrequency);
}

struct HandlePlace {
    XmlElement** handle;
    XmlElement** parent;  // a kept handle holding it, or null: a child of "config"'s `section`
    const char* section;  // null: a direct child of "config"
    const char* name;
    void (*fill)(XmlElement*);
};

const HandlePlace HandlePlaces[] = {
    {&ProfileSettingsElement, nullptr, nullptr, "settings", FillSettings},
    {&ProfileInSimElement, &ProfileSettingsElement, nullptr, "insim", FillInSim},
    {&ProfileOutGaugeElement, &ProfileSettingsElement, nullptr, "outgauge", FillOutGauge},
    {&ProfileOutSimElement, &ProfileSettingsElement, nullptr, "outsim", FillOutSim},
    {&ProfileBrakePedalsElement, nullptr, "rumble", "brakepedals", FillBrakePedals},
    {&ProfileBrakeWheelElement, nullptr, "rumble", "brakewheel", FillBrakeWheel},
    {&ProfileShiftElement, nullptr, "rumble", "shift", FillShift},
    {&ProfileEngineElement, nullptr, "rumble", "engine", FillEngine},
    {&ProfileCarsElement, nullptr, nullptr, "cars", nullptr},
    {&ProfileShiftLightsElement, nullptr, "lights", "shiftlights", FillShiftLights},
    {&ProfilePitLightsElement, nullptr, "lights", "pitlights", FillPitLights},
    {&ProfileFuelEmptyElement, nullptr, "lights", "fuelempty", FillFuelEmpty},
};

XmlElement* FirstOrNewChild(XmlElement* parent, const char* name) {
    XmlElement* child = XmlFirstChild(parent, name);
    return child ? child : XmlAppendChild(parent, name);
}

XmlElement* ConfigElementForWrite() {
    XmlElement* config = XmlFirstChild(ActiveProfile, "config");
    return config ? config : XmlAppendChild(ActiveProfile, "config");
}

}  // namespace

bool LoadProfileSettings(const char* fileName) {
    XmlDocument loaded;
    if (!fileName || !XmlLoadFile(loaded, fileName, nullptr, 0)) {
        LogCritical("Profile for game does not exist, keeping current settings.");
        LogCritical("Use 'Save settings to active profile' to create this profile.");
        // The next save of the current settings under this name would replace it.
        XmlKeepDamagedFile(fileName);
        return false;
    }
    XmlCopyDocument(loaded, ActiveProfile);
    std::snprintf(ActiveProfileFileName, sizeof ActiveProfileFileName, "%s", fileName);
    ClearHandles();
    DropCurrentCarProfile();  // it pointed into the document just replaced

    XmlElement* config = XmlFirstChild(ActiveProfile, "config");
    for (XmlElement* section = XmlFirstChild(config); section; section = XmlNextSibling(section)) {
        if (Named(section, "settings")) {
            ReadSettings(section);
        } else if (Named(section, "rumble")) {
            ReadRumble(section);
        } else if (Named(section, "cars")) {
            ProfileCarsElement = section;
        } else if (Named(section, "lights")) {
            ReadLights(section);
        }
    }
    return true;
}

XmlElement* ProfileElementForWrite(XmlElement*& handle) {
    if (handle) return handle;
    for (const HandlePlace& place : HandlePlaces) {
        if (place.handle != &handle) continue;
        XmlElement* parent = nullptr;
        if (place.parent) {
            parent = ProfileElementForWrite(*place.parent);
        } else {
            XmlElement* config = ConfigElementForWrite();
            parent = place.section ? FirstOrNewChild(config, place.section) : config;
        }
        handle = XmlAppendChild(parent, place.name);
        if (place.fill) place.fill(handle);
        return handle;
    }
    return nullptr;
}

bool WriteInSimPassword(const std::string& password) {
    return WritePassword(ProfileElementForWrite(ProfileInSimElement), password);
}
