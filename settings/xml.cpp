#include "xml.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* SkipBlanks(const char* text) {
    while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
    return text;
}

// The digits at the start of the text, with an optional sign, as a 64-bit value.
bool ParseLeadingNumber(const char* text, bool allowMinus, long long& value) {
    const char* p = SkipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        if (negative && !allowMinus) return false;
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long long result = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        result = result * 10 + (*p - '0');
        if (result > 0xFFFFFFFFLL) return false;  // no 32-bit field can hold it
    }
    value = negative ? -result : result;
    return true;
}

const char* AttributeOrFail(XmlSection& section, const XmlElement* element, const char* name,
                            XmlNeed need, bool& absentOk) {
    absentOk = false;
    if (!element) {
        XmlFail(section, "Attribute '%s' read from a missing element", name);
        return nullptr;
    }
    const char* value = element->Attribute(name);
    if (value) return value;
    if (need == XmlOptional) {
        absentOk = true;
        return nullptr;
    }
    XmlFail(section, "Attribute '%s' does not exist in element '%s'", name, element->Name());
    return nullptr;
}

void FailConversion(XmlSection& section, const XmlElement* element, const char* name, const char* value) {
    XmlFail(section, "Attribute '%s' of element '%s' could not be converted from '%.64s'", name,
            element->Name(), value);
}

template <typename Parse>
bool ReadWith(XmlSection& section, const XmlElement* element, const char* name, XmlNeed need, Parse parse) {
    if (section.failed) return false;
    bool absentOk = false;
    const char* value = AttributeOrFail(section, element, name, need, absentOk);
    if (!value) return absentOk;
    if (parse(value)) return true;
    FailConversion(section, element, name, value);
    return false;
}

}  // namespace

void XmlFail(XmlSection& section, const char* format, ...) {
    if (section.failed) return;
    section.failed = true;
    va_list args;
    va_start(args, format);
    std::vsnprintf(section.error, sizeof section.error, format, args);
    va_end(args);
}

bool XmlParseInt(const char* text, int32_t& out) {
    long long value = 0;
    if (!text || !ParseLeadingNumber(text, true, value)) return false;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool XmlParseUnsigned(const char* text, uint32_t& out) {
    long long value = 0;
    if (!text || !ParseLeadingNumber(text, false, value)) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

bool XmlParseWord(const char* text, char* out, size_t outSize) {
    if (!text || outSize == 0) return false;
    const char* start = SkipBlanks(text);
    size_t length = 0;
    while (start[length] && !std::isspace(static_cast<unsigned char>(start[length]))) ++length;
    if (length == 0) return false;
    if (length > outSize - 1) length = outSize - 1;
    std::memcpy(out, start, length);
    out[length] = '\0';
    return true;
}

bool XmlLoadFile(XmlDocument& document, const char* path, char* error, size_t errorSize) {
    document.Clear();
    if (document.LoadFile(path) == tinyxml2::XML_SUCCESS) return true;
    if (error && errorSize) std::snprintf(error, errorSize, "%s", document.ErrorStr());
    return false;
}

bool XmlSaveFile(XmlDocument& document, const char* path, char* error, size_t errorSize) {
    if (document.SaveFile(path) == tinyxml2::XML_SUCCESS) return true;
    if (error && errorSize) std::snprintf(error, errorSize, "%s", document.ErrorStr());
    return false;
}

XmlElement* XmlFirstChild(XmlDocument& document, const char* name) {
    return document.FirstChildElement(name);
}

XmlElement* XmlFirstChild(XmlElement* parent, const char* name) {
    return parent ? parent->FirstChildElement(name) : nullptr;
}

XmlElement* XmlNextSibling(XmlElement* element, const char* name) {
    return element ? element->NextSiblingElement(name) : nullptr;
}

const char* XmlName(const XmlElement* element) {
    return element ? element->Name() : "";
}

bool XmlHasAttribute(const XmlElement* element, const char* name) {
    return element && element->Attribute(name) != nullptr;
}

const char* XmlAttributeText(const XmlElement* element, const char* name) {
    return element ? element->Attribute(name) : nullptr;
}

bool XmlReadInt(XmlSection& section, const XmlElement* element, const char* name, int32_t& out, XmlNeed need) {
    return ReadWith(section, element, name, need, [&](const char* v) { return XmlParseInt(v, out); });
}

bool XmlReadUnsigned(XmlSection& section, const XmlElement* element, const char* name, uint32_t& out,
                     XmlNeed need) {
    return ReadWith(section, element, name, need, [&](const char* v) { return XmlParseUnsigned(v, out); });
}

bool XmlReadWord(XmlSection& section, const XmlElement* element, const char* name, char* out, size_t outSize,
                 XmlNeed need) {
    return ReadWith(section, element, name, need,
                    [&](const char* v) { return XmlParseWord(v, out, outSize); });
}

bool XmlReadText(XmlSection& section, const XmlElement* element, const char* name, std::string& out,
                 XmlNeed need) {
    return ReadWith(section, element, name, need, [&](const char* v) {
        out = v;
        return true;
    });
}

void XmlSetAttribute(XmlElement* element, const char* name, const char* value) {
    if (element) element->SetAttribute(name, value ? value : "");
}

void XmlSetAttribute(XmlElement* element, const char* name, int32_t value) {
    if (element) element->SetAttribute(name, value);
}

void XmlSetAttribute(XmlElement* element, const char* name, uint32_t value) {
    if (element) element->SetAttribute(name, static_cast<unsigned>(value));
}

void XmlRemoveAttribute(XmlElement* element, const char* name) {
    if (element) element->DeleteAttribute(name);
}

XmlElement* XmlAppendChild(XmlDocument& document, const char* name) {
    XmlElement* element = document.NewElement(name);
    document.InsertEndChild(element);
    return element;
}

XmlElement* XmlAppendChild(XmlElement* parent, const char* name) {
    if (!parent) return nullptr;
    XmlElement* element = parent->GetDocument()->NewElement(name);
    parent->InsertEndChild(element);
    return element;
}

void XmlRemoveChildren(XmlElement* element) {
    if (element) element->DeleteChildren();
}

void XmlRemoveChildren(XmlDocument& document) {
    document.DeleteChildren();
}

void XmlCopyDocument(const XmlDocument& source, XmlDocument& target) {
    source.DeepCopy(&target);
}

void XmlRemoveChild(XmlElement* parent, XmlElement* child) {
    if (parent && child) parent->DeleteChild(child);
}
