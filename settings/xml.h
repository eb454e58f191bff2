// The settings code's only door to the XML library. Reads follow the settings files' rules:
// a number is the decimal number at the start of the text (leading blanks skipped, the rest
// ignored); a text read into a fixed field is its first whitespace-delimited word; a text read
// into a string is its whole value. An empty value fails for numbers and words.
//
// A failed read marks its XmlSection; every read after that in the same section is skipped and
// leaves its output alone, so a section behaves as if it had been abandoned at the failure and
// its owner falls back to defaults by testing `failed`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <tinyxml2.h>

using XmlDocument = tinyxml2::XMLDocument;
using XmlElement = tinyxml2::XMLElement;

constexpr int XmlErrorLength = 256;

struct XmlSection {
    bool failed = false;
    char error[XmlErrorLength] = "";  // the first failure's text
};

enum XmlNeed { XmlRequired, XmlOptional };

// Marks the section failed with a text of the caller's (kept only for the first failure).
void XmlFail(XmlSection& section, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Document load and save. On failure `error` (may be null) receives the library's text.
bool XmlLoadFile(XmlDocument& document, const char* path, char* error, size_t errorSize);
bool XmlSaveFile(XmlDocument& document, const char* path, char* error, size_t errorSize);

// Children and siblings; a null name matches any element. Null parents give null.
XmlElement* XmlFirstChild(XmlDocument& document, const char* name = nullptr);
XmlElement* XmlFirstChild(XmlElement* parent, const char* name = nullptr);
XmlElement* XmlNextSibling(XmlElement* element, const char* name = nullptr);
const char* XmlName(const XmlElement* element);
bool XmlHasAttribute(const XmlElement* element, const char* name);
// An attribute's raw text; null when the element or the attribute is missing.
const char* XmlAttributeText(const XmlElement* element, const char* name);

// Typed reads. An absent optional attribute succeeds and leaves `out` alone; an absent
// required one, or a value that does not convert, fails the section.
bool XmlReadInt(XmlSection& section, const XmlElement* element, const char* name, int32_t& out,
                XmlNeed need);
bool XmlReadUnsigned(XmlSection& section, const XmlElement* element, const char* name, uint32_t& out,
                     XmlNeed need);
bool XmlReadWord(XmlSection& section, const XmlElement* element, const char* name, char* out,
                 size_t outSize, XmlNeed need);
bool XmlReadText(XmlSection& section, const XmlElement* element, const char* name, std::string& out,
                 XmlNeed need);

// The same conversions on a bare text, for values that come from elsewhere.
bool XmlParseInt(const char* text, int32_t& out);
bool XmlParseUnsigned(const char* text, uint32_t& out);
bool XmlParseWord(const char* text, char* out, size_t outSize);

void XmlSetAttribute(XmlElement* element, const char* name, const char* value);
void XmlSetAttribute(XmlElement* element, const char* name, int32_t value);
void XmlSetAttribute(XmlElement* element, const char* name, uint32_t value);
void XmlRemoveAttribute(XmlElement* element, const char* name);

XmlElement* XmlAppendChild(XmlDocument& document, const char* name);
XmlElement* XmlAppendChild(XmlElement* parent, const char* name);
void XmlRemoveChildren(XmlElement* element);
void XmlRemoveChildren(XmlDocument& document);
// Replaces the content of `target` with a copy of `source`'s nodes.
void XmlCopyDocument(const XmlDocument& source, XmlDocument& target);
void XmlRemoveChild(XmlElement* parent, XmlElement* child);
