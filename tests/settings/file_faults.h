// Makes one step of a safe save fail, as a full disk, a lost network share or a locked file
// would: the platform's own operations run up to the fault, so a partly written new file is
// really on disk when the save gives up.
#pragma once

#include <algorithm>
#include <cstdio>

#include "settings/xml.h"

enum class FileFault { Create, WriteAfterBytes, Flush, Close, Replace };

struct ScopedFileFault {
    ScopedFileFault(FileFault fault, size_t bytesBeforeFailure = 0) {
        Fault() = fault;
        Remaining() = bytesBeforeFailure;
        static const XmlFileOps faulty = {Create, Write, Flush, Close, Replace};
        SetXmlFileOpsForTests(&faulty);
    }
    ~ScopedFileFault() { SetXmlFileOpsForTests(nullptr); }
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;

  private:
    static FileFault& Fault() {
        static FileFault fault = FileFault::Create;
        return fault;
    }
    static size_t& Remaining() {
        static size_t remaining = 0;
        return remaining;
    }
    static const XmlFileOps& Real() { return XmlPlatformFileOps(); }

    static FILE* Create(const char* path) { return Fault() == FileFault::Create ? nullptr : Real().create(path); }
    static size_t Write(const void* bytes, size_t size, FILE* file) {
        if (Fault() != FileFault::WriteAfterBytes) return Real().write(bytes, size, file);
        const size_t part = std::min(size, Remaining());
        const size_t written = Real().write(bytes, part, file);
        Remaining() -= written;
        return written;
    }
    static bool Flush(FILE* file) { return Real().flush(file) && Fault() != FileFault::Flush; }
    static bool Close(FILE* file) { return Real().close(file) && Fault() != FileFault::Close; }
    static bool Replace(const char* from, const char* to) {
        return Fault() != FileFault::Replace && Real().replace(from, to);
    }
};
