// Screenshots of the program's windows as test artefacts: a PNG per window in the folder
// "screenshots" beside the test executable, in the build tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The window as the screen shows it (it must be visible and in front), as 32-bit BGRA rows from
// the top; empty when it can't be read.
struct WindowPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};
WindowPixels CaptureWindow(void* window);

// Writes the capture as "<name>.png"; returns its path, or an empty text when it failed.
std::string SaveWindowScreenshot(void* window, const std::string& name);
