// The settings code's only door to the XML library. Reads follow the settings files' rules:
// a number is the decimal number at the start of the text (leading blanks skipped, the rest
// ignored); a word read into a fixed field is the first whitespace-delimited word of the text,
// while a text that may hold blanks is read whole into its field; a text read into a string is
// its whole value. An empty value fails for numbers, words and field texts.
//
// Saves never cost the file they replace: the document is written to a new file beside it,
// every write and the close are checked, the new file is flushed to the disk and then moved
// over the old one in one step. Any failure leaves the old file as it was.
//
// A failed read marks its XmlSection; every read after that in the same section is skipped and
// leaves its output alone, so a section behaves as if it had been abandoned at the failure and
// its owner falls back to defaults by testing `failed`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// Replaces the file at `path` with the bytes, as safely as a save does.
bool XmlWriteFileSafely(const char* path, const char* bytes, size_t size, char* error, size_t errorSize);

// Copies a file that failed to load to its name plus XmlDamagedSuffix (one copy, the newest)
// and logs where, so that whatever rebuilds or overwrites the file later costs nothing of what
// it held. A missing file is no damage: nothing is copied or logged.
constexpr const char* XmlDamagedSuffix = ".bad";
void XmlKeepDamagedFile(const char* path);

// The file operations of a safe save. Tests replace them to make each step fail.
struct XmlFileOps {
    FILE* (*create)(const char* path);  // a new, empty file for writing
    size_t (*write)(const void* bytes, size_t size, FILE* file);  // the bytes written
    bool (*flush)(FILE* file);                                    // through to the disk
    bool (*close)(FILE* file);
    bool (*replace)(const char* from, const char* to);  // moves `from` over `to` in one step
};
const XmlFileOps& XmlPlatformFileOps();
// Null restores the platform's operations.
void SetXmlFileOpsForTests(const XmlFileOps* ops);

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
// A text that may hold blanks (device texts, control names, serials), read whole into a fixed
// field and cut to it. A value without blanks reads as it would as a word.
bool XmlReadFieldText(XmlSection& section, const XmlElement* element, const char* name, char* out,
                      size_t outSize, XmlNeed need);

// The same conversions on a bare text, for values that come from elsewhere.
bool XmlParseInt(const char* text, int32_t& out);
bool XmlParseUnsigned(const char* text, uint32_t& out);
bool XmlParseWord(const char* text, char* out, size_t outSize);

// Counts every change made through the calls below and every load: a reader that keeps values
// it read may keep them while the count stays the same.
uint32_t XmlEditCount();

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
