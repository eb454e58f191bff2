// The exit work of the program, run once from the exit path on the UI thread.
#pragma once

// Stops the game connection (its reader threads have ended when it returns and every device
// is off), kills the main loop's timers, waits for a telemetry update that still holds
// wConfMutex and closes that mutex, closes every device and frees the game table. Saves
// nothing.
void ShutdownApplication();
