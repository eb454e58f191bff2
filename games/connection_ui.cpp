#include "games/connection_ui.h"

#include <initializer_list>

#include "app/main_window.h"

#ifndef _WIN32
ConnectionUi MainWindowConnectionUi{};  // the host build has no window
#endif

namespace {

const ConnectionUi* activeUi = &MainWindowConnectionUi;

}  // namespace

void SetConnectionUi(const ConnectionUi* ui) { activeUi = ui ? ui : &MainWindowConnectionUi; }

void UiSetItemText(uint32_t controlId, const char* text) {
    if (activeUi->SetItemText) activeUi->SetItemText(controlId, text);
}

void UiEnableControl(uint32_t controlId, bool enable) {
    if (activeUi->EnableControl) activeUi->EnableControl(controlId, enable);
}

void UiEnableProfileList(bool enable) { UiEnableControl(IdcProfileList, enable); }

void UiSelectProfileRow(size_t row) {
    if (activeUi->SelectProfileRow) activeUi->SelectProfileRow(row);
}

size_t UiSelectedProfileRow() {
    return activeUi->SelectedProfileRow ? activeUi->SelectedProfileRow() : NoProfileRow;
}

void UiFitMainWindow(size_t row) {
    if (activeUi->FitMainWindow) activeUi->FitMainWindow(row);
}

void UiSettingsToControls() {
    if (activeUi->SettingsToControls) activeUi->SettingsToControls();
}

void EnableConnectionControls() {
    for (uint32_t id : {IdcInSimAddress, IdcInSimPort, IdcInSimPassword, IdcInSimEnabled, IdcOutSimAddress,
                        IdcOutSimPort, IdcOutGaugeAddress, IdcOutGaugePort})
        UiEnableControl(id, true);
}
