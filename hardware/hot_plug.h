// The hot-plug check that the main window's timer 2 runs after a device arrival or removal
// notice: when the supported devices changed, every device is closed, its settings record
// freed and the devices are enumerated again. UI thread only.
#pragma once

constexpr unsigned HotPlugLockWaitMs = 20;  // so that the UI thread never waits on a running update

// Compares the devices present with those in use without any lock (only the UI thread changes
// either), so telemetry updates go on meanwhile. On a change it takes wConfMutex, then
// HardwareMutex, each within 20 ms, for the closing, freeing and enumerating again: the
// telemetry engine reads the device settings records under the first and the output pass the
// device records under the second, so neither sees one that is being freed or registered
// again. Then timer 2 stops and timer 6 (input polling) starts again. False when a lock was
// not free: nothing is done and timer 2 keeps running, so the check is repeated on its next
// tick.
bool RunHotPlugCheck();
