#include "global_config.h"

#include <cstdio>
#include <cstring>

#include "app/log.h"
#include "settings/device_config.h"
#include "settings/function_tables.h"

XmlDocument GlobalConfig;
XmlElement* SettingsElement = nullptr;
XmlElement* DevicesElement = nullptr;

uint8_t UdpProxyEnabled = 0;
uint16_t UdpProxyPort = 8085;
char UdpProxyAddress[16] = "0.0.0.0";

namespace {

constexpr int SettingLength = 260;

bool HasElementChild(XmlDocument& document) {
    return XmlFirstChild(document) != nullptr;
}

XmlElement* RootElement() {
    return XmlFirstChild(GlobalConfig);
}

}  // namespace

void CreateDefaultGlobalDocument() {
    XmlElement* root = XmlAppendChild(GlobalConfig, "global");
    XmlAppendChild(root, "devices");
    XmlAppendChild(root, "settings");
}

void FindGlobalSections() {
    for (XmlElement* child = XmlFirstChild(RootElement()); child; child = XmlNextSibling(child)) {
        const char* name = XmlName(child);
        if (std::strcmp(name, "devices") == 0) DevicesElement = child;
        if (std::strcmp(name, "settings") == 0) SettingsElement = child;
    }
}

bool LoadGlobalConfig() {
    BuildFunctionTables();
    char error[XmlErrorLength] = "";
    if (!XmlLoadFile(GlobalConfig, GlobalConfigFileName, error, sizeof error)) {
        LogText(1, "Unable to read from global config, defaulting.");
        LogText(1, error);
        // What is rebuilt below replaces the file at the next save.
        XmlKeepDamagedFile(GlobalConfigFileName);
    }
    DevicesElement = nullptr;
    SettingsElement = nullptr;
    if (!HasElementChild(GlobalConfig)) CreateDefaultGlobalDocument();
    FindGlobalSections();

    if (SettingsElement) {
        XmlSection section;
        uint32_t version = 0;
        XmlReadUnsigned(section, SettingsElement, "version", version, XmlOptional);
        if (section.failed || version == 0) {
            LogCritical("Old Global.xml layout detected, setting everything to default values.");
            XmlRemoveChildren(GlobalConfig);
            DevicesElement = nullptr;
            SettingsElement = nullptr;
            CreateDefaultGlobalDocument();
            FindGlobalSections();
            XmlSetAttribute(SettingsElement, "version", "1");
        }
    }
    bool appended = false;
    if (!SettingsElement) {
        XmlSetAttribute(XmlAppendChild(RootElement(), "settings"), "version", "1");
        appended = true;
    }
    if (!DevicesElement) {
        XmlAppendChild(RootElement(), "devices");
        appended = true;
    }
    if (appended) FindGlobalSections();
    return true;
}

void GetGlobalSetting(const char* key, char* buffer, size_t size) {
    if (!SettingsElement || !buffer || size == 0) return;
    buffer[0] = '\0';
    const char* value = XmlAttributeText(SettingsElement, key);
    if (value && !XmlParseWord(value, buffer, size)) buffer[0] = '\0';
}

int32_t GetGlobalSettingInt(const char* key) {
    char text[SettingLength] = "";
    GetGlobalSetting(key, text, sizeof text);
    int32_t value = 0;
    return XmlParseInt(text, value) ? value : 0;
}

void SetGlobalSetting(const char* key, const char* value) {
    XmlSetAttribute(SettingsElement, key, value);
}

bool SaveGlobalConfig() {
    char error[XmlErrorLength] = "";
    // Without a loaded document a save would replace the file with an empty one.
    if (!WriteDevicesConfig() || !XmlSaveFile(GlobalConfig, GlobalConfigFileName, error, sizeof error)) {
        LogCritical("Unable to write to global config.");
        if (error[0]) LogText(1, error);
        return false;
    }
    return true;
}

void ApplyUdpProxySettings() {
    if (GetGlobalSettingInt("EnableUDPProxyOutput") <= 0) return;
    LogCritical("UDP proxy enabled");
    UdpProxyEnabled = 1;
    char portText[SettingLength] = "";
    GetGlobalSetting("UDPProxyPort", portText, sizeof portText);
    int32_t port = 0;
    if (!XmlParseInt(portText, port) || port < 1 || port > 65535) {
        LogCritical("UDP proxy invalid port");
        return;
    }
    LogCritical("UDP proxy port");
    LogCritical(portText);
    char address[SettingLength] = "";
    GetGlobalSetting("UDPProxyAddr", address, sizeof address);
    LogCritical("UDP proxy addr");
    LogCritical(address);
    std::snprintf(UdpProxyAddress, sizeof UdpProxyAddress, "%.15s", address);
    UdpProxyPort = static_cast<uint16_t>(port);
}
