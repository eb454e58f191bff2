// Learning wheel and button-box controls, apart from the dialog's window
// (control_learning_win.cpp): which events the open dialog takes by what opened it, the controls
// moved since it was activated, and what "Assign" stores from them: the page switches of a
// mapping group, the brightness axis, a page step or the car switch. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/dialog_ids.h"
#include "hardware/ui_command.h"
#include "settings/device_settings.h"

// The identifier of the button that opened the learning dialog.
extern uint32_t LearnMode;
// The mapping group (0 to 5) that "Assign" fills; set by the "Learn switches" and "Learn
// buttons" buttons, kept otherwise.
extern uint32_t LearnListIndex;

// The buttons that open the dialog: the main window's car-switch "Learn" and the device settings
// dialog's learn buttons.
enum LearnOpener : uint32_t {
    LearnCarSwitch = 1065,
    LearnLeftBack = IdcLeftBack,
    LearnBrightness = IdcLearnBrightness,
    LearnLeftSwitches = IdcLearnFirst,  // to IdcLearnLast: the mapping groups 0 to 5
    LearnLeftButtons = IdcLearnFirst + 1,
    LearnRightButtons = IdcLearnFirst + 2,
    LearnRightSwitches = IdcLearnFirst + 3,
    LearnLcdSwitches = IdcLearnFirst + 4,
    LearnLcdButtons = IdcLearnLast,
    LearnLeftForward = IdcLeftForward,
    LearnRightBack = IdcRightBack,
    LearnRightForward = IdcRightForward,
    LearnLcdBack = IdcLcdBack,
    LearnLcdForward = IdcLcdForward,
};

constexpr int MovedTextLength = 256;

// One distinct position of a moved control: a button pressed, an axis value seen.
struct ControlStep {
    char deviceText[DeviceTextLength];
    char productName[DeviceTextLength];
    uint32_t kind;
    uint32_t controlIndex;  // button index or axis usage
    uint32_t value;
};

// All buttons of one device (kind 1), or one axis of one device (kind 0).
struct MovedControl {
    uint32_t id;  // its place in MovedControls, and its row in the list
    char deviceText[MovedTextLength];
    char productName[MovedTextLength];
    uint32_t kind;
    uint32_t current;       // the last button index, or the last raw value
    uint32_t controlIndex;  // the axis usage; 0 for buttons
    std::vector<ControlStep> steps;
};

// The controls moved since the dialog was last activated or deactivated, in order of first
// appearance.
extern std::vector<MovedControl> MovedControls;

// What the open dialog does with an event, by LearnMode.
enum class LearnRoute { Ignore, Collect, StoreCarSwitch, StorePageStep };
LearnRoute RouteOfEvent(uint32_t learnMode, uint32_t kind, uint32_t value);

// Adds the event's control or step (a kind-1 event is a button, kind 0 an axis); returns the id
// of the control it belongs to.
uint32_t RegisterMovedControl(const UiCommand& event, uint32_t kind);
// Ascending by control index, then by value.
bool CompareControlSteps(const ControlStep& a, const ControlStep& b);

// The numbers of a control's row: smallest and largest step (button index or value), current,
// step count.
struct MovedControlNumbers {
    uint32_t min;
    uint32_t max;
    uint32_t current;
    uint32_t steps;
};
MovedControlNumbers NumbersOf(const MovedControl& control);

// The button of the event as the car switch, also in the loaded profile's settings.
void StoreCarSwitchControl(const UiCommand& event);
// The button of the event as the page-step control that `learnMode` names.
void StorePageStepControl(DeviceSettings& record, uint32_t learnMode, const UiCommand& event);

// "Assign" in brightness mode: the row's control with its largest value becomes the brightness
// axis. A row beyond MovedControls stores nothing.
void AssignBrightnessControl(DeviceSettings& record, size_t row);
// "Assign" in the other modes: the rows' steps fill slots of group LearnListIndex from 0, or
// after the used ones when appending. A row whose steps would reach slot 128 is skipped and so
// is every later one; a row beyond MovedControls has no steps. `stored` runs after each row
// that was stored.
void AssignPageControls(DeviceSettings& record, const std::vector<size_t>& rows, bool append, void (*stored)());
