// The debug view's texts on a real window: a value static set by a synchronous message.
#include "app/debug_view.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "app/main_window.h"

namespace {

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MsgSetItemText)
        return SetDlgItemTextA(window, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(DebugView, ValueStaticTakesTheText) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ViewProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "VorneluxTestDebugView";
    RegisterClassA(&windowClass);
    HWND view = CreateWindowExA(0, "VorneluxTestDebugView", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(view, nullptr);
    CreateWindowExA(0, "STATIC", "Static", WS_CHILD, 0, 0, 50, 20, view, reinterpret_cast<HMENU>(1167),
                    GetModuleHandleA(nullptr), nullptr);
    SendDebugViewText(1167, "1.5000");  // no window yet: nothing
    char text[32] = "";
    GetDlgItemTextA(view, 1167, text, sizeof text);
    EXPECT_STREQ(text, "Static");
    DebugViewWindow = view;
    SendDebugViewText(1167, "1.5000");
    GetDlgItemTextA(view, 1167, text, sizeof text);
    EXPECT_STREQ(text, "1.5000");
    DebugViewWindow = nullptr;
    DestroyWindow(view);
}

}  // namespace
