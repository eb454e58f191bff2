#include "app/debug_view.h"

#ifdef _WIN32
#include <windows.h>

#include "app/main_window.h"
#endif

std::atomic<uint8_t> DebugViewVisible{0};
void* DebugViewWindow = nullptr;

void SendDebugViewText(uint32_t controlId, const char* text) {
#ifdef _WIN32
    if (DebugViewWindow)
        SendMessageA(static_cast<HWND>(DebugViewWindow), MsgSetItemText, controlId, reinterpret_cast<LPARAM>(text));
#else
    (void)controlId;
    (void)text;
#endif
}
