#include "temp_dir.h"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

ScopedTempDir::ScopedTempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (;;) {
        fs::path candidate = fs::temp_directory_path() /
                             ("vornelux-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            path = candidate;
            return;
        }
    }
}

ScopedTempDir::~ScopedTempDir() {
    std::error_code error;
    fs::remove_all(path, error);
}

ScopedWorkingDir::ScopedWorkingDir() : previous(fs::current_path()) {
    fs::current_path(dir.path);
}

ScopedWorkingDir::~ScopedWorkingDir() {
    std::error_code error;
    fs::current_path(previous, error);
}

std::string ReadFileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFileText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> ReadFileLines(const fs::path& path) {
    std::string text = ReadFileText(path);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}
