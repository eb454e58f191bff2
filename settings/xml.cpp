#include "xml.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "app/log.h"

namespace {

// Raised after each change, so that a reader that saw the count before reading saw the change
// or will see a new count.
std::atomic<uint32_t> editCount{0};
void CountEdit() { editCount.fetch_add(1, std::memory_order_release); }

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

namespace {

FILE* CreateForWriting(const char* path) {
    return std::fopen(path, "wb");
}

size_t WriteBytes(const void* bytes, size_t size, FILE* file) {
    return std::fwrite(bytes, 1, size, file);
}

bool FlushToDisk(FILE* file) {
    if (std::fflush(file) != 0) return false;
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

bool CloseFile(FILE* file) {
    return std::fclose(file) == 0;
}

bool MoveOver(const char* from, const char* to) {
#ifdef _WIN32
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from, to) == 0;
#endif
}

constexpr XmlFileOps PlatformFileOps = {CreateForWriting, WriteBytes, FlushToDisk, CloseFile, MoveOver};
const XmlFileOps* fileOps = &PlatformFileOps;

// The step that failed, with the system's reason when it gave one.
bool SaveFailed(char* error, size_t errorSize, const std::string& step, const char* path, int errorNumber) {
    if (error && errorSize)
        std::snprintf(error, errorSize, "Saving %s failed at the %s: %s", path, step.c_str(),
                      errorNumber ? std::strerror(errorNumber) : "refused");
    return false;
}

// The whole content of a file; false when it can't be opened or read. `missing` tells the
// two apart.
bool ReadWholeFile(const char* path, std::string& bytes, bool& missing) {
    errno = 0;
    FILE* file = std::fopen(path, "rb");
    missing = !file && errno == ENOENT;
    if (!file) return false;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    const bool read = !std::ferror(file);
    std::fclose(file);
    return read;
}

}  // namespace

const XmlFileOps& XmlPlatformFileOps() {
    return PlatformFileOps;
}

void SetXmlFileOpsForTests(const XmlFileOps* ops) {
    fileOps = ops ? ops : &PlatformFileOps;
}

bool XmlWriteFileSafely(const char* path, const char* bytes, size_t size, char* error, size_t errorSize) {
    if (!path || !*path) return SaveFailed(error, errorSize, "file name", "(no name)", 0);
    // Beside the old file, so that the move stays on one volume and is a single step.
    const std::string temporary = std::string(path) + ".new";
    errno = 0;
    FILE* file = fileOps->create(temporary.c_str());
    if (!file) return SaveFailed(error, errorSize, "creation of " + temporary, path, errno);
    const char* step = nullptr;
    int errorNumber = 0;
    errno = 0;
    if (fileOps->write(bytes, size, file) != size) {
        step = "write";
    } else if (!fileOps->flush(file)) {
        step = "flush";
    }
    if (step) errorNumber = errno;
    errno = 0;
    // Closed whatever happened before; a failing close may have lost buffered bytes.
    if (!fileOps->close(file) && !step) {
        step = "close";
        errorNumber = errno;
    }
    errno = 0;
    if (!step && !fileOps->replace(temporary.c_str(), path)) {
        step = "replace";
        errorNumber = errno;
    }
    if (!step) return true;
    std::remove(temporary.c_str());
    return SaveFailed(error, errorSize, step, path, errorNumber);
}

void XmlKeepDamagedFile(const char* path) {
    if (!path) return;
    std::string bytes;
    bool missing = false;
    const bool read = ReadWholeFile(path, bytes, missing);
    if (missing) return;
    const std::string kept = std::string(path) + XmlDamagedSuffix;
    char error[XmlErrorLength] = "";
    if (!read) {
        LogLine(0, "WARNING: %s could not be loaded, nor read to keep a copy of it", path);
    } else if (!XmlWriteFileSafely(kept.c_str(), bytes.data(), bytes.size(), error, sizeof error)) {
        LogLine(0, "WARNING: %s could not be loaded, and keeping a copy of it as %s failed", path, kept.c_str());
        LogText(1, error);
    } else {
        LogLine(0, "WARNING: %s could not be loaded; it is kept as %s", path, kept.c_str());
    }
}

bool XmlLoadFile(XmlDocument& document, const char* path, char* error, size_t errorSize) {
    document.Clear();
    const bool loaded = document.LoadFile(path) == tinyxml2::XML_SUCCESS;
    CountEdit();
    if (loaded) return true;
    if (error && errorSize) std::snprintf(error, errorSize, "%s", document.ErrorStr());
    return false;
}

bool XmlSaveFile(XmlDocument& document, const char* path, char* error, size_t errorSize) {
    tinyxml2::XMLPrinter printer;  // the library's own file format, held in memory
    document.Print(&printer);
    const std::string_view printed(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
#ifdef _WIN32
    // The library's own save writes in text mode, so settings files on Windows have always had
    // CRLF line ends; keep them so.
    std::string bytes;
    bytes.reserve(printed.size() + printed.size() / 16);
    for (const char c : printed) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
#else
    const std::string_view bytes = printed;
#endif
    return XmlWriteFileSafely(path, bytes.data(), bytes.size(), error, errorSize);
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

bool XmlReadFieldText(XmlSection& section, const XmlElement* element, const char* name, char* out, size_t outSize,
                      XmlNeed need) {
    return ReadWith(section, element, name, need, [&](const char* v) {
        if (!*v || outSize == 0) return false;
        std::snprintf(out, outSize, "%s", v);
        return true;
    });
}

uint32_t XmlEditCount() { return editCount.load(std::memory_order_acquire); }

void XmlSetAttribute(XmlElement* element, const char* name, const char* value) {
    if (element) element->SetAttribute(name, value ? value : "");
    CountEdit();
}

void XmlSetAttribute(XmlElement* element, const char* name, int32_t value) {
    if (element) element->SetAttribute(name, value);
    CountEdit();
}

void XmlSetAttribute(XmlElement* element, const char* name, uint32_t value) {
    if (element) element->SetAttribute(name, static_cast<unsigned>(value));
    CountEdit();
}

void XmlRemoveAttribute(XmlElement* element, const char* name) {
    if (element) element->DeleteAttribute(name);
    CountEdit();
}

XmlElement* XmlAppendChild(XmlDocument& document, const char* name) {
    XmlElement* element = document.NewElement(name);
    document.InsertEndChild(element);
    CountEdit();
    return element;
}

XmlElement* XmlAppendChild(XmlElement* parent, const char* name) {
    if (!parent) return nullptr;
    XmlElement* element = parent->GetDocument()->NewElement(name);
    parent->InsertEndChild(element);
    CountEdit();
    return element;
}

void XmlRemoveChildren(XmlElement* element) {
    if (element) element->DeleteChildren();
    CountEdit();
}

void XmlRemoveChildren(XmlDocument& document) {
    document.DeleteChildren();
    CountEdit();
}

void XmlCopyDocument(const XmlDocument& source, XmlDocument& target) {
    source.DeepCopy(&target);
    CountEdit();
}

void XmlRemoveChild(XmlElement* parent, XmlElement* child) {
    if (parent && child) parent->DeleteChild(child);
    CountEdit();
}
