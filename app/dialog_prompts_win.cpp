#include "app/dialog_prompts_win.h"

namespace {

MessageBoxFunction messageBox = MessageBoxA;
ColourPickerFunction colourPicker = ChooseColorA;

}  // namespace

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    return messageBox(owner, text, caption, type);
}

BOOL PickColour(CHOOSECOLORA* choice) { return colourPicker(choice); }

void SetMessageBoxForTests(MessageBoxFunction box) { messageBox = box ? box : MessageBoxA; }

void SetColourPickerForTests(ColourPickerFunction picker) { colourPicker = picker ? picker : ChooseColorA; }
