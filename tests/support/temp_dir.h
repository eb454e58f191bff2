// Temporary folders and small file helpers for tests that work on real files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A fresh, empty folder that is removed again with everything in it.
struct ScopedTempDir {
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    std::filesystem::path path;
};

// A fresh temporary folder that is the working directory while the object lives.
struct ScopedWorkingDir {
    ScopedWorkingDir();
    ~ScopedWorkingDir();
    ScopedTempDir dir;
    std::filesystem::path previous;
};

std::string ReadFileText(const std::filesystem::path& path);
void WriteFileText(const std::filesystem::path& path, const std::string& text);
// The file's lines without their line ends (LF or CR LF); empty when the file is missing.
std::vector<std::string> ReadFileLines(const std::filesystem::path& path);
