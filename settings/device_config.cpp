#include "device_config.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/log.h"
#include "settings/global_config.h"

namespace {

struct StepControlNames {
    const char* joy;
    const char* index;
};

// In the order of StepControls().
constexpr StepControlNames StepNames[StepControlCount] = {
    {"swlb_joy", "swlb_index"}, {"swln_joy", "swln_index"},   {"swrb_joy", "swrb_index"},
    {"swrn_joy", "swrn_index"}, {"swlcb_joy", "swlcb_index"}, {"swlcn_joy", "swlcn_index"},
};

constexpr const char* LcdNames[3] = {"lcdR", "lcdG", "lcdB"};

// The attributes of one stored device element, read before its serial is compared.
struct StoredDevice {
    char disabled[DeviceTextLength] = "";
    char clock[DeviceTextLength] = "";
    uint32_t revledtype = 0;
    int32_t brightness = 0;
    uint32_t productId = 0;
    char brJoy[DeviceTextLength] = "";
    int32_t brAxel = 0;
    int32_t brMax = 0;
    char stepJoy[StepControlCount][DeviceTextLength] = {};
    int32_t stepIndex[StepControlCount] = {};
    uint32_t lcd[3] = {};
    char serial[DeviceTextLength] = "";
};

bool ReadStoredDevice(const XmlElement* element, StoredDevice& out) {
    XmlSection section;
    XmlReadWord(section, element, "disabled", out.disabled, sizeof out.disabled, XmlOptional);
    XmlReadWord(section, element, "clock", out.clock, sizeof out.clock, XmlOptional);
    XmlReadUnsigned(section, element, "revledtype", out.revledtype, XmlOptional);
    XmlReadInt(section, element, "brightness", out.brightness, XmlRequired);
    XmlReadUnsigned(section, element, "type", out.productId, XmlRequired);
    XmlReadFieldText(section, element, "br_joy", out.brJoy, sizeof out.brJoy, XmlOptional);
    XmlReadInt(section, element, "br_axel", out.brAxel, XmlOptional);
    XmlReadInt(section, element, "br_max", out.brMax, XmlOptional);
    for (int i = 0; i < StepControlCount; ++i) {
        XmlReadFieldText(section, element, StepNames[i].joy, out.stepJoy[i], DeviceTextLength, XmlOptional);
        XmlReadInt(section, element, StepNames[i].index, out.stepIndex[i], XmlOptional);
    }
    for (int c = 0; c < 3; ++c) XmlReadUnsigned(section, element, LcdNames[c], out.lcd[c], XmlOptional);
    XmlReadFieldText(section, element, "serial", out.serial, sizeof out.serial, XmlRequired);
    if (!section.failed) return true;
    LogCritical("Failed reading main device data");
    LogText(1, section.error);
    return false;
}

// A stored serial matches every device serial that begins with it.
bool SerialMatches(const char* stored, const char* serial) {
    return std::strncmp(stored, serial, std::strlen(stored)) == 0;
}

template <size_t N>
void CopyText(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}

void CopyStoredDevice(const StoredDevice& stored, DeviceSettings& record) {
    record.outputOff = std::strcmp(stored.disabled, "true") == 0;
    record.clockOff = std::strcmp(stored.clock, "true") == 0;
    CopyText(record.serial, stored.serial);
    CopyText(record.br_joy, stored.brJoy);
    record.productId = stored.productId;
    record.revledtype = stored.revledtype;
    record.brightness = stored.brightness;
    record.br_axel = stored.brAxel;
    record.br_max = stored.brMax;
    auto steps = StepControls(record);
    for (int i = 0; i < StepControlCount; ++i) {
        std::snprintf(steps[i].joy, DeviceTextLength, "%s", stored.stepJoy[i]);
        *steps[i].index = stored.stepIndex[i];
    }
    record.lcdR = stored.lcd[0];
    record.lcdG = stored.lcd[1];
    record.lcdB = stored.lcd[2];
    record.shownGroup[OutputRight] = GroupSwitchRight;
    record.shownGroup[OutputLcd] = GroupSwitchLcd;
}

// The functions of a stored page, in order; a pair that fails to read still takes its place.
void ReadSlotFunctions(XmlElement* profile, ControlMapping& slot, const char* serial) {
    uint32_t count = 0;
    for (XmlElement* function = XmlFirstChild(profile); function; function = XmlNextSibling(function)) {
        if (count == FunctionsPerSlot) {
            LogLine(0, "Skipping functions beyond the %i of a display page of device %s", FunctionsPerSlot, serial);
            return;
        }
        XmlSection section;
        MappedFunction pair = {0, 0};
        XmlReadUnsigned(section, function, "index", pair.index, XmlRequired);
        XmlReadUnsigned(section, function, "type", pair.type, XmlRequired);
        if (section.failed) LogCritical("Failed reading function device data");
        slot.functions[count] = pair;
        slot.functionCount = ++count;
    }
}

// One stored page ("profile"); each attribute is read on its own, so one bad value costs only
// itself. A page of a group that does not exist, or beyond a group's 128, is skipped.
void ReadSlot(XmlElement* profile, DeviceSettings& record) {
    uint32_t group = 0, type = 0, index = 0, value = 0;
    char joy[DeviceTextLength] = "", joyname[DeviceTextLength] = "";
    XmlSection offsetRead, typeRead, indexRead, valueRead, joyRead, joynameRead;
    XmlReadUnsigned(offsetRead, profile, "offset", group, XmlOptional);
    XmlReadUnsigned(typeRead, profile, "type", type, XmlOptional);
    XmlReadUnsigned(indexRead, profile, "index", index, XmlOptional);
    XmlReadUnsigned(valueRead, profile, "value", value, XmlOptional);
    XmlReadFieldText(joyRead, profile, "joy", joy, sizeof joy, XmlOptional);
    XmlReadFieldText(joynameRead, profile, "joyname", joyname, sizeof joyname, XmlOptional);
    // An offset that is no number names no group either; it must not land in group 0.
    if (offsetRead.failed || group >= static_cast<uint32_t>(MappingGroupCount)) {
        LogLine(0, "Skipping a display page of device %s: group %.32s does not exist", record.serial,
                XmlAttributeText(profile, "offset"));
        return;
    }
    if (record.slotCount[group] >= static_cast<uint32_t>(SlotsPerGroup)) {
        LogLine(0, "Skipping a display page of device %s: group %u is full", record.serial, group);
        return;
    }
    ControlMapping& slot = record.slots[group][record.slotCount[group]++];
    slot.type = type;
    slot.index = index;
    slot.value = value;
    CopyText(slot.joy, joy);
    CopyText(slot.joyname, joyname);
    // A page without functions keeps what the slot held (for groups 0 and 1 the preset).
    if (XmlFirstChild(profile)) ReadSlotFunctions(profile, slot, record.serial);
}

void ReadLedMask(XmlElement* element, uint32_t (&masks)[ExternalLedCount], const char* serial) {
    XmlSection section;
    uint32_t led = 0, value = 0;
    XmlReadUnsigned(section, element, "index", led, XmlOptional);
    XmlReadUnsigned(section, element, "value", value, XmlOptional);
    if (section.failed || value == 0) return;
    if (!XmlHasAttribute(element, "index")) {
        LogLine(0, "Skipping a stored LED function of device %s: it names no LED", serial);
    } else if (led >= static_cast<uint32_t>(ExternalLedCount)) {
        LogLine(0, "Skipping a stored LED function of device %s: no LED %u", serial, led);
    } else {
        masks[led] = value;
    }
}

bool ReadDeviceChildren(XmlElement* element, DeviceSettings& record) {
    if (!XmlFirstChild(element)) {
        LogLine(1, "Device element of serial %s holds no settings", record.serial);
        return false;
    }
    for (XmlElement* child = XmlFirstChild(element); child; child = XmlNextSibling(child)) {
        const char* name = XmlName(child);
        if (std::strcmp(name, "profile") == 0) {
            ReadSlot(child, record);
        } else if (std::strcmp(name, "ledlight") == 0) {
            ReadLedMask(child, record.ledlight, record.serial);
        } else if (std::strcmp(name, "ledlight2") == 0) {
            ReadLedMask(child, record.ledlight2, record.serial);
        }
    }
    return true;
}

// Sets a conditional attribute, or removes it when its condition no longer holds, so that a
// cleared value stays cleared in a reused element.
template <typename Value>
void SetOrRemove(XmlElement* element, const char* name, bool condition, Value value) {
    if (condition) {
        XmlSetAttribute(element, name, value);
    } else {
        XmlRemoveAttribute(element, name);
    }
}

void WriteLedMasks(XmlElement* element, const DeviceSettings& record) {
    for (uint32_t led = 0; led < static_cast<uint32_t>(ExternalLedCount); ++led) {
        const char* names[2] = {"ledlight", "ledlight2"};
        const uint32_t masks[2] = {record.ledlight[led], record.ledlight2[led]};
        for (int kind = 0; kind < 2; ++kind) {
            if (masks[kind] == 0) continue;
            XmlElement* child = XmlAppendChild(element, names[kind]);
            XmlSetAttribute(child, "index", led);
            XmlSetAttribute(child, "value", masks[kind]);
        }
    }
}

// The reader takes an element without children for a damaged one, so a record without pages
// and LED functions gets an LED element of mask 0, which the reader passes over.
void KeepElementReadable(XmlElement* element) {
    if (XmlFirstChild(element)) return;
    XmlElement* placeholder = XmlAppendChild(element, "ledlight");
    XmlSetAttribute(placeholder, "index", uint32_t{0});
    XmlSetAttribute(placeholder, "value", uint32_t{0});
}

void WriteDeviceAttributes(XmlElement* element, DeviceSettings& record) {
    XmlSetAttribute(element, "disabled", record.outputOff ? "true" : "false");
    XmlSetAttribute(element, "clock", record.clockOff ? "true" : "false");
    XmlSetAttribute(element, "revledtype", record.revledtype);
    XmlSetAttribute(element, "brightness", record.brightness);
    XmlSetAttribute(element, "type", record.productId);
    const bool brightnessAxis = record.br_max != 0;
    // An empty text would make the whole element unreadable, so it is left out.
    SetOrRemove(element, "br_joy", brightnessAxis && record.br_joy[0] != '\0', record.br_joy);
    SetOrRemove(element, "br_axel", brightnessAxis, record.br_axel);
    SetOrRemove(element, "br_max", brightnessAxis, record.br_max);
    auto steps = StepControls(record);
    for (int i = 0; i < StepControlCount; ++i) {
        const bool learned = steps[i].joy[0] != '\0';
        SetOrRemove(element, StepNames[i].joy, learned, steps[i].joy);
        SetOrRemove(element, StepNames[i].index, learned, *steps[i].index);
    }
    const uint32_t lcd[3] = {record.lcdR, record.lcdG, record.lcdB};
    for (int c = 0; c < 3; ++c) SetOrRemove(element, LcdNames[c], lcd[c] != 0, lcd[c]);
    XmlSetAttribute(element, "serial", record.serial);
}

}  // namespace

bool ReadDeviceConfig(DeviceSettings& record, const char* serial) {
    for (XmlElement* element = XmlFirstChild(DevicesElement); element; element = XmlNextSibling(element)) {
        StoredDevice stored;
        if (!ReadStoredDevice(element, stored)) continue;
        if (!SerialMatches(stored.serial, serial)) continue;
        CopyStoredDevice(stored, record);
        return ReadDeviceChildren(element, record);
    }
    return false;
}

bool FindDeviceElementBySerial(XmlElement*& element, const char* serial) {
    for (XmlElement* child = XmlFirstChild(DevicesElement); child; child = XmlNextSibling(child)) {
        XmlSection section;
        char stored[DeviceTextLength] = "";
        if (!XmlReadFieldText(section, child, "serial", stored, sizeof stored, XmlRequired)) {
            LogCritical("Failed reading device data");
            continue;
        }
        if (SerialMatches(stored, serial)) {
            LogLine(6, "Found by serial: %s", serial);
            element = child;
            return true;
        }
    }
    return false;
}

void WriteControlMapping(XmlElement* parent, DeviceSettings& record, uint32_t group, uint32_t slotNumber) {
    if (group >= static_cast<uint32_t>(MappingGroupCount) || slotNumber >= static_cast<uint32_t>(SlotsPerGroup))
        return;
    const ControlMapping& slot = record.slots[group][slotNumber];
    XmlElement* profile = XmlAppendChild(parent, "profile");
    XmlSetAttribute(profile, "joy", slot.joy);
    XmlSetAttribute(profile, "joyname", slot.joyname);
    XmlSetAttribute(profile, "type", slot.type);
    XmlSetAttribute(profile, "index", slot.index);
    XmlSetAttribute(profile, "value", slot.value);
    XmlSetAttribute(profile, "offset", group);
    AddMandatoryFunctions(record);
    uint32_t count = std::min<uint32_t>(slot.functionCount, FunctionsPerSlot);
    for (uint32_t f = 0; f < count; ++f) {
        XmlElement* function = XmlAppendChild(profile, "function");
        XmlSetAttribute(function, "index", slot.functions[f].index);
        XmlSetAttribute(function, "type", slot.functions[f].type);
    }
}

bool WriteDevicesConfig() {
    if (!DevicesElement) {
        LogCritical("No devices element to save the device settings into");
        return false;
    }
    for (DeviceSettings* record : DeviceSettingsList) {
        if (record->serial[0] == '\0') {
            // No stored element could ever be matched to it again.
            LogLine(0, "Not saving the settings of device %u: it has no serial", record->deviceIndex);
            continue;
        }
        XmlElement* element = nullptr;
        if (FindDeviceElementBySerial(element, record->serial)) {
            XmlRemoveChildren(element);
        } else {
            element = XmlAppendChild(DevicesElement, "device");
        }
        for (uint32_t group = 0; group < static_cast<uint32_t>(MappingGroupCount); ++group) {
            uint32_t used = std::min<uint32_t>(record->slotCount[group], SlotsPerGroup);
            for (uint32_t s = 0; s < used; ++s) WriteControlMapping(element, *record, group, s);
        }
        WriteLedMasks(element, *record);
        KeepElementReadable(element);
        WriteDeviceAttributes(element, *record);
    }
    return true;
}
