// The program's own version, as its window, tray icon and update check show it.
#pragma once

constexpr const char* ProgramVersion = "2.6g";
