// The debug view's real dialog under Wine: its fourteen rows, the texts the engine sends it by
// synchronous message, and its close box.
#include "app/debug_view.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/debug_view_win.h"
#include "app/main_window.h"
#include "app/program_win.h"

namespace {

struct Row {
    std::string label;
    int valueId;
    std::string value;
    bool operator==(const Row&) const = default;
};

// The dialog's children in template order: each label static is followed by its value static.
std::vector<Row> Rows(HWND view) {
    std::vector<Row> rows;
    for (HWND child = GetWindow(view, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char text[64] = "";
        GetWindowTextA(child, text, sizeof text);
        int id = GetDlgCtrlID(child);
        if (id == 0xFFFF || id == -1) {
            rows.push_back({text, 0, ""});
        } else if (!rows.empty()) {
            rows.back().valueId = id;
            rows.back().value = text;
        }
    }
    return rows;
}

struct DebugViewTest : ::testing::Test {
    void SetUp() override {
        AppInstance = GetModuleHandleA(nullptr);
        CreateDebugView(nullptr);
    }
    void TearDown() override {
        if (IsWindow(static_cast<HWND>(DebugViewWindow))) DestroyWindow(static_cast<HWND>(DebugViewWindow));
        DebugViewWindow = nullptr;
        DebugViewVisible = 0;
    }
    HWND View() const { return static_cast<HWND>(DebugViewWindow); }
};

TEST_F(DebugViewTest, FourteenRowsShowTheirTemplateTextUntilTheFirstUpdate) {
    ASSERT_NE(View(), nullptr);
    EXPECT_TRUE(IsWindowVisible(View()));
    EXPECT_EQ(DebugViewVisible, 1);
    const char* labels[] = {"Gforce X",    "Gforce Y", "Gforce Z", "Wheelslip 0", "Wheelslip 1",
                            "Wheelslip 2", "Wheelslip 3", "yaw",   "pitch",       "roll",
                            "11",          "12",          "13",    "14"};
    std::vector<Row> expected;
    for (int i = 0; i < 14; ++i) expected.push_back({labels[i], 1167 + i, "Static"});
    EXPECT_EQ(Rows(View()), expected);
}

TEST_F(DebugViewTest, ValuesArriveByMessage) {
    SendDebugViewText(1170, "0.2500");
    char text[32] = "";
    GetDlgItemTextA(View(), 1170, text, sizeof text);
    EXPECT_STREQ(text, "0.2500");
    EXPECT_EQ(SendMessageA(View(), MsgSetItemText, 1180, reinterpret_cast<LPARAM>("1.0000")), TRUE);
    EXPECT_EQ(SendMessageA(View(), MsgSetItemText, 999, reinterpret_cast<LPARAM>("x")), FALSE) << "no such static";
}

TEST_F(DebugViewTest, TheCloseBoxEndsTheViewForTheRun) {
    HWND view = View();
    SendMessageA(view, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindow(view));
    EXPECT_EQ(DebugViewVisible, 0);
    EXPECT_EQ(DebugViewWindow, view) << "the handle is kept";
    SendDebugViewText(1167, "1.0000");  // a late text goes nowhere
}

}  // namespace
