// The window utilities on real controls under Wine: the logo PNG decoded into a static or a
// button, balloon tooltips, and a static turned into a hyperlink.
#include "app/window_utils_win.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/program_win.h"
#include "app/resource_ids.h"
#include "tests/settings/settings_fixture.h"

namespace {

constexpr uint32_t BrokenPng = 9999;   // a "PNG" resource of the tests that is no PNG
constexpr uint32_t MissingPng = 4242;  // no such resource
constexpr int LinkId = 1029;
constexpr int OtherStaticId = 1030;
constexpr int PictureId = 1145;
constexpr int ButtonId = 1146;

std::vector<UINT> parentCommands;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) parentCommands.push_back(LOWORD(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

struct WindowUtilsTest : SettingsTest {
    HWND parent = nullptr;

    void SetUp() override {
        SettingsTest::SetUp();
        AppInstance = GetModuleHandleA(nullptr);
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = ParentProc;
        windowClass.hInstance = AppInstance;
        windowClass.lpszClassName = "VorneluxUtilsTest";
        RegisterClassA(&windowClass);
        parent = CreateWindowExA(0, "VorneluxUtilsTest", "", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr, AppInstance,
                                 nullptr);
        ASSERT_NE(parent, nullptr);
        Child("STATIC", "Visit the web site", SS_LEFT, LinkId);
        Child("STATIC", "plain", SS_LEFT, OtherStaticId);
        Child("STATIC", "", SS_BITMAP, PictureId);
        Child("BUTTON", "", BS_PUSHBUTTON | BS_BITMAP, ButtonId);
        parentCommands.clear();
    }
    void TearDown() override {
        DestroyWindow(parent);
        SettingsTest::TearDown();
    }
    void Child(const char* windowClass, const char* text, DWORD style, int id) {
        HWND child = CreateWindowExA(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 120, 20, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), AppInstance, nullptr);
        SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    }
    HWND Control(int id) const { return GetDlgItem(parent, id); }
    HBITMAP StaticImage(int id) const {
        return reinterpret_cast<HBITMAP>(SendMessageA(Control(id), STM_GETIMAGE, IMAGE_BITMAP, 0));
    }
};

TEST_F(WindowUtilsTest, TheLogoIsDecodedIntoTheStatic) {
    LoadPngIntoControl(parent, PngLogo, PictureId, false);
    HBITMAP image = StaticImage(PictureId);
    ASSERT_NE(image, nullptr);
    BITMAP bitmap{};
    ASSERT_EQ(GetObjectA(image, sizeof bitmap, &bitmap), static_cast<int>(sizeof bitmap));
    EXPECT_EQ(bitmap.bmWidth, 240);
    EXPECT_EQ(bitmap.bmHeight, 64);
    EXPECT_EQ(bitmap.bmBitsPixel, 32);

    // Painting calls it again: the image stays.
    LoadPngIntoControl(parent, PngLogo, PictureId, false);
    EXPECT_EQ(StaticImage(PictureId), image);
    EXPECT_TRUE(Logged("8: HBITMAP already set"));
    // With the replace flag a new image takes its place.
    LoadPngIntoControl(parent, PngLogo, PictureId, true);
    EXPECT_NE(StaticImage(PictureId), nullptr);
}

TEST_F(WindowUtilsTest, TheTargetMayBeTheWindowItselfOrAButton) {
    LoadPngIntoControl(Control(PictureId), PngLogo, 0, false);
    EXPECT_NE(StaticImage(PictureId), nullptr);
    LoadPngIntoControl(parent, PngLogo, ButtonId, false);
    EXPECT_NE(SendMessageA(Control(ButtonId), BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
}

TEST_F(WindowUtilsTest, ImagesThatCannotBeLoadedLeaveTheControlEmpty) {
    struct Case {
        uint32_t pngId;
        const char* line;
    } cases[] = {{MissingPng, "2: Failed creating bitmap stream"}, {BrokenPng, "2: Failed loading bitmap stream"}};
    for (const Case& c : cases) {
        LoadPngIntoControl(parent, c.pngId, PictureId, false);
        EXPECT_EQ(StaticImage(PictureId), nullptr) << c.pngId;
        EXPECT_TRUE(Logged(c.line)) << c.pngId;
    }
    LoadPngIntoControl(parent, PngLogo, 4711, false);  // no such control: nothing
}

TEST_F(WindowUtilsTest, BalloonTooltips) {
    const char* text = "First part.\r\rSecond part.";
    EXPECT_EQ(CreateToolTip(0, parent, text), nullptr);
    EXPECT_EQ(CreateToolTip(LinkId, nullptr, text), nullptr);
    EXPECT_EQ(CreateToolTip(LinkId, parent, nullptr), nullptr);
    EXPECT_EQ(CreateToolTip(4711, parent, text), nullptr) << "no such control";

    HWND tip = CreateToolTip(LinkId, parent, text);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(GetWindow(tip, GW_OWNER), parent);
    EXPECT_NE(GetWindowLongA(tip, GWL_STYLE) & TTS_BALLOON, 0);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), 800);
    char stored[128] = "";
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = parent;
    tool.uId = reinterpret_cast<UINT_PTR>(Control(LinkId));
    tool.lpszText = stored;
    SendMessageA(tip, TTM_GETTEXTA, sizeof stored, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(stored, text) << "the tooltip keeps its own copy";
}

TEST_F(WindowUtilsTest, AHyperlinkIsColouredUnderlinedUnderTheMouseAndClickable) {
    HWND link = Control(LinkId);
    auto originalFont = reinterpret_cast<HFONT>(SendMessageA(link, WM_GETFONT, 0, 0));
    MakeHyperlink(link);
    MakeHyperlink(Control(OtherStaticId));  // a second link leaves the parent's procedure in place once
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC)), HyperlinkParentProc);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetPropA(parent, "_Hyperlink_Original_Proc_")), ParentProc);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(link, GWLP_WNDPROC)), HyperlinkProc);
    EXPECT_NE(GetWindowLongA(link, GWL_STYLE) & SS_NOTIFY, 0);
    EXPECT_EQ(GetPropA(link, "_Hyperlink_From_Static_"), reinterpret_cast<HANDLE>(1));

    HDC dc = CreateCompatibleDC(nullptr);
    SetTextColor(dc, RGB(0, 0, 0));
    SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(link));
    EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(0x00CC7323));
    DeleteDC(dc);

    EXPECT_EQ(SendMessageA(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link), HTCLIENT), TRUE);
    auto underline = static_cast<HFONT>(GetPropA(link, "_Hyperlink_Underline_Font_"));
    ASSERT_NE(underline, nullptr);
    LOGFONTA description{};
    GetObjectA(underline, sizeof description, &description);
    EXPECT_TRUE(description.lfUnderline);

    SendMessageA(link, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(link, WM_GETFONT, 0, 0)), underline);
    EXPECT_EQ(GetCapture(), link);
    SendMessageA(link, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-500), static_cast<WORD>(-500)));
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(link, WM_GETFONT, 0, 0)), originalFont);
    EXPECT_NE(GetCapture(), link);

    SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_NE(std::find(parentCommands.begin(), parentCommands.end(), static_cast<UINT>(LinkId)), parentCommands.end())
        << "a click reaches the parent as a command";

    DestroyWindow(link);
    EXPECT_EQ(GetObjectType(underline), 0u) << "the underlined font goes with the link";
}

}  // namespace
