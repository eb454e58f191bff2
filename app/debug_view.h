// The debug view: a small window of motion values that the telemetry engine fills after every
// update while it is visible. The dialog itself is created by the application shell.
#pragma once

#include <atomic>
#include <cstdint>

// 1 from the view's creation until its close box; the engine reads it on its own thread.
extern std::atomic<uint8_t> DebugViewVisible;
// The view's window (an HWND); it keeps its value after the window is destroyed.
extern void* DebugViewWindow;

// Sets the text of one of the view's value statics by a synchronous MsgSetItemText, so the
// caller waits until the UI thread has set it. Nothing without a window.
void SendDebugViewText(uint32_t controlId, const char* text);
