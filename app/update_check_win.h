// The update check: ten seconds after start-up, every four hours after that and on the Help
// menu's "Check for updates", one HTTPS GET asks the maker's update service for the newest
// version, telling it which device models are registered. A newer version may be offered once
// per run, while no game is connected, no full-screen window is in front and the registry
// value "Autoupdate" is 1; accepting the offer opens the download page and ends the program.
// Runs on the UI thread and blocks it for the transfer (at most its 4000 ms time-out).
#pragma once

#include <cstdint>

// The offer has been shown in this run; it is never shown twice.
extern uint8_t UpdatePrompted;

void CheckForUpdate();
