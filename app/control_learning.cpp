#include "app/control_learning.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "hardware/learned_controls.h"
#include "settings/profile.h"
#include "settings/settings_state.h"
#include "settings/xml.h"

uint32_t LearnMode = 0;
uint32_t LearnListIndex = 0;
std::vector<MovedControl> MovedControls;

namespace {

// Copies a text into a field of `size` characters, cut to fit.
void CopyText(char* field, size_t size, const char* text) {
    const size_t length = strnlen(text, size - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

template <size_t N>
void CopyText(char (&field)[N], const char* text) {
    CopyText(field, N, text);
}

const char* DeviceTextOf(const UiCommand& event) { return event.text; }
const char* ProductNameOf(const UiCommand& event) { return event.text + UiEventTextLength; }

bool IsPageStepOpener(uint32_t mode) {
    return mode == LearnLeftBack || mode == LearnLeftForward || mode == LearnRightBack || mode == LearnRightForward ||
           mode == LearnLcdBack || mode == LearnLcdForward;
}

// The openers whose dialog takes buttons and axes, and those that take buttons only.
bool CollectsBothKinds(uint32_t mode) {
    return mode == LearnLeftSwitches || mode == LearnRightSwitches || mode == LearnLcdSwitches;
}
bool CollectsButtonsOnly(uint32_t mode) {
    return mode == LearnLeftButtons || mode == LearnRightButtons || mode == LearnLcdButtons;
}

MovedControl* FindMovedControl(const UiCommand& event, uint32_t kind) {
    for (auto it = MovedControls.rbegin(); it != MovedControls.rend(); ++it) {
        if (std::strncmp(it->deviceText, DeviceTextOf(event), MovedTextLength) != 0 || it->kind != kind) continue;
        if (kind == ControlKindAxis && it->controlIndex != event.parameter) continue;
        return &*it;
    }
    return nullptr;
}

void SortSteps(MovedControl& control) {
    std::stable_sort(control.steps.begin(), control.steps.end(), CompareControlSteps);
}

}  // namespace

LearnRoute RouteOfEvent(uint32_t learnMode, uint32_t kind, uint32_t value) {
    const bool button = kind == ControlKindButton;
    if (learnMode == LearnCarSwitch) return button ? LearnRoute::StoreCarSwitch : LearnRoute::Ignore;
    if (IsPageStepOpener(learnMode)) return button ? LearnRoute::StorePageStep : LearnRoute::Ignore;
    if (learnMode == LearnBrightness) return button ? LearnRoute::Ignore : LearnRoute::Collect;
    if (CollectsBothKinds(learnMode) || CollectsButtonsOnly(learnMode)) {
        if (button) return value > 0 ? LearnRoute::Collect : LearnRoute::Ignore;
        return CollectsBothKinds(learnMode) ? LearnRoute::Collect : LearnRoute::Ignore;
    }
    return LearnRoute::Ignore;
}

uint32_t RegisterMovedControl(const UiCommand& event, uint32_t kind) {
    MovedControl* control = FindMovedControl(event, kind);
    if (!control) {
        MovedControl added{};
        added.id = static_cast<uint32_t>(MovedControls.size());
        CopyText(added.deviceText, DeviceTextOf(event));
        CopyText(added.productName, ProductNameOf(event));
        added.kind = kind;
        added.controlIndex = event.parameter;
        MovedControls.push_back(added);
        control = &MovedControls.back();
    }
    if (kind == ControlKindAxis) {
        control->current = event.value;
    } else {
        control->current = event.parameter;
        control->controlIndex = 0;
    }
    const bool seen = std::any_of(control->steps.begin(), control->steps.end(), [&](const ControlStep& step) {
        return step.controlIndex == event.parameter && step.value == event.value;
    });
    if (!seen) {
        ControlStep step{};
        CopyText(step.deviceText, DeviceTextOf(event));
        CopyText(step.productName, ProductNameOf(event));
        step.kind = kind;
        step.controlIndex = event.parameter;
        step.value = event.value;
        control->steps.push_back(step);
    }
    return control->id;
}

bool CompareControlSteps(const ControlStep& a, const ControlStep& b) {
    return a.controlIndex < b.controlIndex || (a.controlIndex == b.controlIndex && a.value < b.value);
}

MovedControlNumbers NumbersOf(const MovedControl& control) {
    MovedControlNumbers numbers{0, 0, control.current, static_cast<uint32_t>(control.steps.size())};
    bool first = true;
    for (const ControlStep& step : control.steps) {
        const uint32_t position = control.kind == ControlKindButton ? step.controlIndex : step.value;
        numbers.min = first ? position : std::min(numbers.min, position);
        numbers.max = first ? position : std::max(numbers.max, position);
        first = false;
    }
    return numbers;
}

void StoreCarSwitchControl(const UiCommand& event) {
    CopyText(CarSwitchControlName, DeviceTextOf(event));
    CarSwitchControlId = event.parameter;
    XmlElement* settings = ProfileElementForWrite(ProfileSettingsElement);
    XmlSetAttribute(settings, "joyIDCar", CarSwitchControlName);
    XmlSetAttribute(settings, "buttonIDCar", CarSwitchControlId);
}

void StorePageStepControl(DeviceSettings& record, uint32_t learnMode, const UiCommand& event) {
    // In the order of StepControls: left back, left forward, right back, right forward, LCD
    // back, LCD forward.
    constexpr uint32_t Openers[StepControlCount] = {LearnLeftBack,     LearnLeftForward, LearnRightBack,
                                                    LearnRightForward, LearnLcdBack,     LearnLcdForward};
    const std::array<StepControlRef, StepControlCount> steps = StepControls(record);
    for (int k = 0; k < StepControlCount; ++k) {
        if (Openers[k] != learnMode) continue;
        CopyText(steps[k].joy, DeviceTextLength, DeviceTextOf(event));
        *steps[k].index = static_cast<int32_t>(event.parameter);
    }
}

void AssignBrightnessControl(DeviceSettings& record, size_t row) {
    if (row >= MovedControls.size() || MovedControls[row].steps.empty()) return;
    MovedControl& control = MovedControls[row];
    SortSteps(control);
    const ControlStep& largest = control.steps.back();
    CopyText(record.br_joy, control.deviceText);
    record.br_axel = static_cast<int32_t>(largest.controlIndex);
    record.br_max = static_cast<int32_t>(largest.value);
}

void AssignPageControls(DeviceSettings& record, const std::vector<size_t>& rows, bool append, void (*stored)()) {
    const uint32_t group = std::min<uint32_t>(LearnListIndex, MappingGroupCount - 1);
    uint64_t start = append ? std::min<uint32_t>(record.slotCount[group], SlotsPerGroup) : 0;
    for (size_t row : rows) {
        if (row >= MovedControls.size()) continue;  // a row the list kept from before: no record
        MovedControl& control = MovedControls[row];
        const uint64_t n = control.steps.size();
        if (n > 0 && start + n < SlotsPerGroup) {
            SortSteps(control);
            record.slotCount[group] = static_cast<uint32_t>(start + n);
            for (uint64_t i = 0; i < n; ++i) {
                const ControlStep& step = control.steps[i];
                ControlMapping& slot = record.slots[group][start + i];
                CopyText(slot.joy, step.deviceText);
                CopyText(slot.joyname, step.productName);
                slot.type = step.kind;
                slot.index = step.controlIndex;
                slot.value = step.value;
            }
            if (stored) stored();
        }
        start += n;
    }
}
