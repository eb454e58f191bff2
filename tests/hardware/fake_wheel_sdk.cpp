// A library of our own in place of the vendor's wheel SDK, for the G923 path's test under
// Wine: it exports the functions the program binds by name, answers as a test tells it and
// records every call as a text line. Unsigned, so the loader must be told not to check it.
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::string Calls;
bool Supports = false;
uint32_t SupportedIndex = 0;

void Record(const char* format, ...) {
    char line[128];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    Calls += line;
    Calls += '\n';
}

}  // namespace

extern "C" {

__declspec(dllexport) uint32_t logiWheelSupportedByDirectInputA(void*, uint32_t* sdkIndex) {
    Record("supported");
    if (!Supports) return 0x80000001;
    *sdkIndex = SupportedIndex;
    return 0;
}

__declspec(dllexport) uint32_t logiWheelOpenByDirectInputA(void*) {
    Record("open");
    return 0;
}

__declspec(dllexport) uint32_t logiWheelPlayLeds(uint32_t sdkIndex, float current, float firstLed, float redLine) {
    Record("leds %u %g %g %g", sdkIndex, current, firstLed, redLine);
    return 0;
}

__declspec(dllexport) uint32_t logiWheelClose(uint32_t sdkIndex) {
    Record("close %u", sdkIndex);
    return 0;
}

// The test's controls.
__declspec(dllexport) void FakeWheelSdkSupport(int supports, uint32_t sdkIndex) {
    Supports = supports != 0;
    SupportedIndex = sdkIndex;
}

__declspec(dllexport) const char* FakeWheelSdkCalls() { return Calls.c_str(); }

__declspec(dllexport) void FakeWheelSdkReset() {
    Calls.clear();
    Supports = false;
    SupportedIndex = 0;
}
}
