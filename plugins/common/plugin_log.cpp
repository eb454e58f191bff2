#include "plugins/common/plugin_log.h"

#include <cstdio>

void WritePluginLog(const char* mode, const char* text) {
    FILE* file = std::fopen(PluginLogName, mode);
    if (!file) return;
    std::fprintf(file, "%s\n", text);
    std::fclose(file);
}

void DeletePluginLog() {
    std::remove(PluginLogName);
}
