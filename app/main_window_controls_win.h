// The main window's controls: what the initialisation sets up on them, how they show the
// settings state, the car list, the window's width, and the handlers of their messages, of the
// menu bar's commands beyond Exit and start with Windows, and of the wheel and button-box
// events. Every change made in the window goes at once into the settings state and the
// documents in memory; only "Save settings to active profile" writes files. UI thread only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/spinners.h"

// The window icon, the units, temperature and pressure lists, the profile list (one row per
// game, row 0 selected, ActiveGame its record), the spinners' memory, the tooltips and the
// hyperlink.
void SetUpMainWindowControls();
// After the tray icon: the brake-threshold tooltip, the settings shown, the car list disabled
// and emptied, and the window fitted to the default profile.
void FinishMainWindowControls();

// Shows the settings state and the global units in the controls and refills the car list;
// the flash phases and holds start again from 0.
void SettingsToControls();
// The car list: the loaded profile's cars, sorted, the first one chosen as CurrentCarName;
// disabled (with the learn button) for a game that names its cars itself.
void FillCarCombo();
// The window's width for the game of that GameTable row: the connection panel is shown for
// the OutGauge and OutSim games and whenever the UDP proxy is on, hidden otherwise.
void FitMainWindow(size_t gameIndex);

// One report of a spinner on the edit beside it: the edit's number a step up or down within
// the range (the flash periods' by default), written back when it changed; the report is
// remembered in the spinner's slot. Returns the edit's new number.
int32_t StepSpinnerValue(HWND window, uint32_t editId, int slot, uint32_t report,
                         const SpinnerRange& range = FlashPeriodRange);

// A message of the main dialog that the shell leaves to the controls; FALSE when none of
// them handles it.
INT_PTR HandleMainWindowControls(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A pick in the menu bar other than Exit and start with Windows.
void HandleMenuCommand(HMENU menu, int position);

// State of the window.
extern uint8_t ConnectionPanelHidden;  // starts 1
extern uint8_t InitialFitDone;         // starts 0
extern uint8_t EndlessDiagnostic;      // timer 7 runs
extern uint8_t SettingsChanged;        // a switch or a list was changed since the start
// The start values of the above and of the spinners' memory (tests only).
void ResetMainWindowControlsForTests();

// The controls' values, shared by the handlers.
std::string MainControlText(uint32_t controlId, int limit = 256);  // at most limit - 1 characters
void SetMainControlNumber(uint32_t controlId, int64_t value);
bool MainControlChecked(uint32_t controlId);
// An IP address control as "%i.%i.%i.%i", the highest byte first.
std::string MainAddressText(uint32_t controlId);
// A drop-down list's row, whole; empty for a row that is not there.
std::string MainListRowText(uint32_t listId, int row);
int MainListSelection(uint32_t listId);  // -1 without one
bool SelectMainListRow(uint32_t listId, int row);  // false for a row that is not there
