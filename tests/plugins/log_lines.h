// The lines of a plug-in log as a list, whatever line ends the C library wrote.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

inline std::vector<std::string> LogLines(const std::filesystem::path& path = "VorneluxPlugin.log") {
    return ReadFileLines(path);
}
