// Shared by the Wine tests of the dialogs: the real main window started with the devices that
// the test declared on the simulated bus enumerated as the program enumerates them (the other
// outside calls stay the shell's recording stand-ins), message boxes and the colour picker
// answered by stand-ins that note what was asked, and small helpers that drive controls with
// the messages a user's clicks send.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "app/control_learning.h"
#include "app/control_learning_win.h"
#include "app/device_settings_dialog.h"
#include "app/device_settings_dialog_win.h"
#include "app/dialog_ids.h"
#include "app/dialog_prompts_win.h"
#include "tests/app/shell_fixture.h"
#include "tests/hardware/fanatec_fixture.h"
#include "tests/support/test_mutexes.h"
#include "tests/support/window_screenshot.h"

// ---- the prompts

struct AskedBox {
    std::string text;
    std::string caption;
    UINT type;
    bool settingsLockFree;  // while the box waited for its answer
};
inline std::vector<AskedBox> askedBoxes;
inline int boxAnswer = IDOK;

inline int WINAPI AnswerBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    askedBoxes.push_back({text, caption, type, FreeForAnotherThread(wConfMutex)});
    return boxAnswer;
}

inline CHOOSECOLORA askedColour{};
inline COLORREF pickedColour = 0;
inline BOOL colourChosen = FALSE;

inline BOOL WINAPI AnswerColour(LPCHOOSECOLORA choice) {
    askedColour = *choice;
    if (colourChosen) choice->rgbResult = pickedColour;
    return colourChosen;
}

// ---- the devices

// A device of that kind on the bus, with the reports its kind declares.
inline SimHidInterface BusDevice(uint16_t vendorId, uint16_t productId, const char* serial) {
    return Interface(vendorId, productId, serial, "Test device");
}

// ---- the controls

inline HWND Item(HWND dialog, uint32_t id) { return GetDlgItem(dialog, static_cast<int>(id)); }

// A click as the user makes it: the button's own click handling, then its notification.
inline void Click(HWND dialog, uint32_t id) { SendMessageA(Item(dialog, id), BM_CLICK, 0, 0); }

inline void Notify(HWND dialog, uint32_t id, uint32_t code) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Item(dialog, id)));
}

inline std::vector<std::string> ListItems(HWND dialog, uint32_t id) {
    std::vector<std::string> items;
    const LRESULT count = SendDlgItemMessageA(dialog, static_cast<int>(id), LB_GETCOUNT, 0, 0);
    for (LRESULT k = 0; k < count; ++k) {
        char text[128] = "";
        SendDlgItemMessageA(dialog, static_cast<int>(id), LB_GETTEXT, k, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

inline std::string SelectedItem(HWND dialog, uint32_t id) {
    const LRESULT selection = SendDlgItemMessageA(dialog, static_cast<int>(id), LB_GETCURSEL, 0, 0);
    if (selection == LB_ERR) return "";
    char text[128] = "";
    SendDlgItemMessageA(dialog, static_cast<int>(id), LB_GETTEXT, selection, reinterpret_cast<LPARAM>(text));
    return text;
}

inline std::vector<std::string> SelectedItems(HWND dialog, uint32_t id) {
    std::vector<std::string> items = ListItems(dialog, id), selected;
    for (size_t k = 0; k < items.size(); ++k)
        if (SendDlgItemMessageA(dialog, static_cast<int>(id), LB_GETSEL, k, 0) > 0) selected.push_back(items[k]);
    return selected;
}

// Selects the item of that text in a single-selection list, as a user's click does.
inline void ChooseItem(HWND dialog, uint32_t id, const char* text) {
    const LRESULT item = SendDlgItemMessageA(dialog, static_cast<int>(id), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(text));
    ASSERT_NE(item, LB_ERR) << text;
    SendDlgItemMessageA(dialog, static_cast<int>(id), LB_SETCURSEL, item, 0);
    Notify(dialog, id, LBN_SELCHANGE);
}

// Toggles the item of that text in a multiple-selection list, as a user's click does.
inline void ToggleItem(HWND dialog, uint32_t id, const char* text) {
    const LRESULT item = SendDlgItemMessageA(dialog, static_cast<int>(id), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(text));
    ASSERT_NE(item, LB_ERR) << text;
    const LRESULT selected = SendDlgItemMessageA(dialog, static_cast<int>(id), LB_GETSEL, item, 0);
    SendDlgItemMessageA(dialog, static_cast<int>(id), LB_SETSEL, selected > 0 ? FALSE : TRUE, item);
    Notify(dialog, id, LBN_SELCHANGE);
}

inline bool Shown(HWND dialog, uint32_t id) { return (GetWindowLongA(Item(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }

inline std::string WindowText(HWND window) {
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

inline RECT WindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// The texts of a list view's row.
inline std::vector<std::string> ListViewRow(HWND list, int row, int columns) {
    std::vector<std::string> texts;
    for (int k = 0; k < columns; ++k) {
        char text[256] = "";
        LVITEMA item{};
        item.iSubItem = k;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
        texts.push_back(text);
    }
    return texts;
}

inline void SelectListViewRow(HWND list, int row) {
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

// Whether the main window was enabled when a watched window got its WM_DESTROY: a dialog that
// ends while its owner is still disabled hands the activation to another program's window.
inline HWND watchedWindow = nullptr;
inline int mainEnabledAtDestroy = -1;  // -1 until the watched window is destroyed

inline LRESULT CALLBACK NoteMainWindowAtDestroy(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT& message = *reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message.hwnd == watchedWindow && message.message == WM_DESTROY)
        mainEnabledAtDestroy = IsWindowEnabled(MainWindow) ? 1 : 0;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct DestroyWatch {
    HHOOK hook;
    explicit DestroyWatch(HWND window) {
        watchedWindow = window;
        mainEnabledAtDestroy = -1;
        hook = SetWindowsHookExA(WH_CALLWNDPROC, NoteMainWindowAtDestroy, nullptr, GetCurrentThreadId());
    }
    ~DestroyWatch() {
        UnhookWindowsHookEx(hook);
        watchedWindow = nullptr;
    }
};

// ---- the fixture

inline const ShellCalls DialogShellCalls = [] {
    ShellCalls calls = RecordingShellCalls;
    calls.EnumerateDevices = [](bool) { EnumerateDevices(false); };
    return calls;
}();

struct DialogWindowTest : ShellTest {
    DialogWindowTest() { calls = &DialogShellCalls; }

    void SetUp() override {
        ShellTest::SetUp();
        askedBoxes.clear();
        boxAnswer = IDOK;
        colourChosen = FALSE;
        askedColour = CHOOSECOLORA{};
        SetMessageBoxForTests(AnswerBox);
        SetColourPickerForTests(AnswerColour);
        SelectedGroup = SelectedPage = SelectedLed = SelectedDigit = 0;
        MovedControls.clear();
    }
    void TearDown() override {
        ShellTest::TearDown();
        DeviceDialogWindow = nullptr;
        LearnDialogWindow = nullptr;
        SetMessageBoxForTests(nullptr);
        SetColourPickerForTests(nullptr);
    }
    // The main window with the declared devices registered; their bus ids.
    std::vector<SimHidId> StartWith(std::initializer_list<SimHidInterface> devices) {
        std::vector<SimHidId> ids;
        for (const SimHidInterface& d : devices) ids.push_back(SimHidAdd(d));
        EXPECT_TRUE(Start());
        PumpMessages(50);
        ClearJournal();
        return ids;
    }
    // The device index the device of that serial registered with.
    static uint32_t IndexOf(const char* serial) {
        for (uint32_t i = 0; i < MaxDevices; ++i)
            if (DeviceSettingsTable[i] && std::strcmp(DeviceSettingsTable[i]->serial, serial) == 0) return i;
        ADD_FAILURE() << "no device " << serial;
        return 0;
    }
    // The device settings dialog of that device, shown and painted.
    HWND OpenDevice(const char* serial) {
        OpenDeviceSettingsDialog(IndexOf(serial));
        PumpMessages(100);
        ClearJournal();
        return DeviceDialogWindow;
    }
    static DeviceSettings& Edited() { return *DeviceSettingsTable[ConfiguredDeviceIndex]; }
};
