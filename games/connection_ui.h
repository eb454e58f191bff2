// What game detection, the connection and the connection switch ask of the main window: status
// texts, enabling controls, the profile list's row, the window's width and the controls
// refilled after a profile load (its timers go through app/main_timers.h). The program uses
// the main window's own calls; tests install a table that records them. A null entry is
// skipped.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t NoProfileRow = static_cast<size_t>(-1);

struct ConnectionUi {
    // Sets a control's text by the synchronous MsgSetItemText; may be called on any thread.
    void (*SetItemText)(uint32_t controlId, const char* text);
    // The rest run on the UI thread.
    void (*EnableControl)(uint32_t controlId, bool enable);
    void (*SelectProfileRow)(size_t row);
    size_t (*SelectedProfileRow)();  // NoProfileRow when no row is selected
    void (*FitMainWindow)(size_t row);
    void (*SettingsToControls)();
};

// The main window's calls (Win32 on MainWindow; nothing in the host build). The main window
// fills in FitMainWindow and SettingsToControls, which are its own.
extern ConnectionUi MainWindowConnectionUi;

// Null restores MainWindowConnectionUi.
void SetConnectionUi(const ConnectionUi* ui);

void UiSetItemText(uint32_t controlId, const char* text);
void UiEnableControl(uint32_t controlId, bool enable);
void UiEnableProfileList(bool enable);
void UiSelectProfileRow(size_t row);
size_t UiSelectedProfileRow();
void UiFitMainWindow(size_t row);
void UiSettingsToControls();

// Enables every address, port, password and InSim switch control of the connection panel; the
// connection start then disables those of the kind it starts.
void EnableConnectionControls();
