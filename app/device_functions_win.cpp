// The device settings dialog's LED and digit buttons over the device picture, its two function
// lists, the LCD colour, the brightness trackbar and the preview timer.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "app/device_functions.h"
#include "app/device_settings_dialog.h"
#include "app/device_settings_dialog_win.h"
#include "app/dialog_ids.h"
#include "app/dialog_prompts_win.h"
#include "app/program_win.h"
#include "app/window_utils_win.h"

namespace {

constexpr int ButtonTextLength = 260;
constexpr int MaxSelectedItems = 64;
constexpr int ListTextLength = 64;  // the lists' items are function names of at most 31 characters

HWND Control(HWND dialog, uint32_t id) { return GetDlgItem(dialog, static_cast<int>(id)); }

LRESULT SendTo(HWND dialog, uint32_t id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageA(dialog, static_cast<int>(id), message, wParam, lParam);
}

std::string ItemText(HWND dialog, uint32_t list, WPARAM item) {
    const LRESULT length = SendTo(dialog, list, LB_GETTEXTLEN, item);
    if (length == LB_ERR || length >= ListTextLength) return {};
    char text[ListTextLength] = "";
    SendTo(dialog, list, LB_GETTEXT, item, reinterpret_cast<LPARAM>(text));
    return text;
}

// The picture's top-left within the dialog's window rectangle, used as the client position of
// the buttons' offsets. Taken before the layout moves the SimDash picture.
POINT PictureOrigin(HWND dialog) {
    RECT frame{}, picture{};
    GetWindowRect(dialog, &frame);
    GetWindowRect(Control(dialog, IdcPicture), &picture);
    return {picture.left - frame.left, picture.top - frame.top};
}

// Gives a digit or LED button its image; one it shows already is not decoded again. The
// button keeps the PNG id it shows as its user data.
void ShowButtonImage(HWND dialog, uint32_t buttonId, uint16_t pngId) {
    HWND button = Control(dialog, buttonId);
    if (!button || GetWindowLongPtrA(button, GWLP_USERDATA) == pngId) return;
    LoadPngIntoControl(dialog, pngId, buttonId, true);
    SetWindowLongPtrA(button, GWLP_USERDATA, pngId);
}

void CreateImageButton(HWND dialog, const char* text, uint32_t id, POINT origin, int x, int y, int width, int height) {
    CreateWindowExA(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | BS_BITMAP, origin.x + x, origin.y + y, width, height,
                    dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AppInstance, nullptr);
}

// Every digit button of the picture with its images.
template <typename Visit>
void ForEachDigitButton(const DialogDevice& device, Visit visit) {
    for (const DigitButtonRow& row : device.picture.digits)
        for (uint32_t k = 0; k < row.count; ++k) visit(row, k, row.firstDigit + k);
}

const DigitImages& ImagesOf(const DialogDevice& device, const DigitButtonRow& row, uint32_t digit) {
    return DigitImagesOf(*device.layout, row, digit);
}

void OnSegmentFunctionChosen(HWND dialog, DeviceSettings& record) {
    // A notice without a selection chose nothing: neither "(none)" nor a row without a name.
    const LRESULT selection = SendTo(dialog, IdcSegmentList, LB_GETCURSEL);
    if (selection == LB_ERR) return;
    const std::string text = ItemText(dialog, IdcSegmentList, selection);
    const FunctionChange change =
        ChooseDisplayMode(record, SelectedGroup, SelectedPage, SelectedDigit, FindDisplayModeByName(text.c_str()));
    if (change == FunctionChange::SlotFull)
        ShowMessageBox(dialog, "Max functions reached for device", "Maxed out", MB_OK);
    UpdateDigitMarkers(dialog);
    SendDeviceCodeCommand(record, DevCmdBlankDevice);
    ShowDigitFunctions(dialog, DigitButtonFirst + SelectedDigit);
}

void OnLedFunctionsChosen(HWND dialog, DeviceSettings& record) {
    int items[MaxSelectedItems] = {};
    const LRESULT count = SendTo(dialog, IdcLedList, LB_GETSELITEMS, MaxSelectedItems, reinterpret_cast<LPARAM>(items));
    std::vector<std::string> selected;
    for (LRESULT k = 0; k < count && k < MaxSelectedItems; ++k)
        selected.push_back(ItemText(dialog, IdcLedList, items[k]));
    SetLedFunctions(record, SelectedLed, selected);
    SelectLed(dialog, SelectedLed);
}

void OnBackgroundColour(HWND dialog, DeviceSettings& record) {
    COLORREF custom[16] = {};
    CHOOSECOLORA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = dialog;
    choice.rgbResult = RGB(record.lcdR & 0xFF, record.lcdG & 0xFF, record.lcdB & 0xFF);
    choice.lpCustColors = custom;
    choice.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!PickColour(&choice)) return;
    record.lcdR = GetRValue(choice.rgbResult);
    record.lcdG = GetGValue(choice.rgbResult);
    record.lcdB = GetBValue(choice.rgbResult);
    SendLcdColour(record);
}

}  // namespace

DialogDevice CurrentDialogDevice() {
    DeviceSettings* record = ConfiguredDevice();
    if (!record) return {nullptr, &FullDialogLayout, FullDialogLayout.picture};
    const DeviceLayout* layout = DeviceDialogFactsOf(record->productId).layout;
    return {record, layout, PictureWithRim(*layout, record->rimId)};
}

void CreateDigitButtons(HWND dialog) {
    const DialogDevice device = CurrentDialogDevice();
    const POINT origin = PictureOrigin(dialog);
    ForEachDigitButton(device, [&](const DigitButtonRow& row, uint32_t k, uint32_t digit) {
        CreateImageButton(dialog, "", DigitButtonFirst + digit, origin, row.x + static_cast<int>(k) * row.step, row.y,
                          row.width, row.height);
    });
}

void CreateLedButtons(HWND dialog) {
    const DialogDevice device = CurrentDialogDevice();
    const POINT origin = PictureOrigin(dialog);
    for (size_t i = 0; i < device.picture.LedCount(); ++i) {
        const LedButtonPlace& led = device.picture.Led(i);
        CreateImageButton(dialog, led.name, LedButtonFirst + static_cast<uint32_t>(i), origin, led.x, led.y,
                          LedButtonSize, LedButtonSize);
    }
    UpdateLedButtonImages(dialog, 0);
}

void UpdateDigitMarkers(HWND dialog) {
    const DialogDevice device = CurrentDialogDevice();
    if (!device.record) return;
    ForEachDigitButton(device, [&](const DigitButtonRow& row, uint32_t, uint32_t digit) {
        const DigitImages& images = ImagesOf(device, row, digit);
        uint16_t image = images.inactive;
        if (DigitOnGroupDisplay(*device.layout, SelectedGroup, digit))
            image = device.record->digitUsed[digit] ? images.activeUsed : images.activeFree;
        ShowButtonImage(dialog, DigitButtonFirst + digit, image);
    });
}

void UpdateLedButtonImages(HWND dialog, uint32_t selectedLed) {
    const DialogDevice device = CurrentDialogDevice();
    for (size_t i = 0; i < device.picture.LedCount(); ++i)
        ShowButtonImage(dialog, LedButtonFirst + static_cast<uint32_t>(i),
                        LedButtonImage(device.picture.Led(i).colour, i == selectedLed));
}

void ShowDigitFunctions(HWND dialog, uint32_t buttonId) {
    const DialogDevice device = CurrentDialogDevice();
    const uint32_t digit = buttonId - DigitButtonFirst;
    if (!device.record || digit >= DisplayDigitCount) return;
    if (!DigitOnGroupSide(*device.layout, SelectedGroup, digit)) return;
    SendTo(dialog, IdcSegmentList, LB_RESETCONTENT);
    SendTo(dialog, IdcSegmentList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(NoFunctionItem));
    const int32_t free = FreeDigitCount(*device.layout, SelectedGroup, digit);
    for (const DisplayMode* row : OfferedDisplayModes(device.record->productId, SelectedGroup, free))
        SendTo(dialog, IdcSegmentList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row->name));
    if (device.record->digitUsed[digit]) return;
    SelectedDigit = digit;
    UpdateDigitMarkers(dialog);
    ForEachDigitButton(device, [&](const DigitButtonRow& row, uint32_t, uint32_t d) {
        if (d == digit) ShowButtonImage(dialog, buttonId, ImagesOf(device, row, d).selected);
    });
    // Whole names only: "[3] Speed" must not pick "[3] Speed (no zeros)".
    bool selected = false;
    for (const DisplayMode* row : DisplayModesAt(device.record->slots[SelectedGroup][SelectedPage], digit)) {
        const LRESULT item = SendTo(dialog, IdcSegmentList, LB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>(row->name));
        if (item == LB_ERR || item == 0) continue;
        SendTo(dialog, IdcSegmentList, LB_SETCURSEL, static_cast<WPARAM>(item));
        selected = true;
    }
    if (!selected) SendTo(dialog, IdcSegmentList, LB_SETCURSEL, 0);
}

void SelectLed(HWND dialog, uint32_t led) {
    DeviceSettings* record = ConfiguredDevice();
    if (!record || led >= ExternalLedCount) return;
    SelectedLed = led;
    UpdateLedButtonImages(dialog, led);
    char name[ButtonTextLength] = "";
    GetDlgItemTextA(dialog, static_cast<int>(LedButtonFirst + led), name, sizeof name);
    SetDlgItemTextA(dialog, IdcSelectedLed, name);
    SendTo(dialog, IdcLedList, LB_SETSEL, FALSE, -1);
    if (record->ledlight[led] == 0 && record->ledlight2[led] == 0) {
        SendTo(dialog, IdcLedList, LB_SETSEL, TRUE, 0);
        return;
    }
    const LRESULT count = SendTo(dialog, IdcLedList, LB_GETCOUNT);
    for (LRESULT item = 0; item < count; ++item)
        if (LedHasFunction(*record, led, ItemText(dialog, IdcLedList, item).c_str()))
            SendTo(dialog, IdcLedList, LB_SETSEL, TRUE, item);
}

bool HandleDeviceFunctionCommand(HWND dialog, uint32_t controlId, uint32_t notification) {
    DeviceSettings* record = ConfiguredDevice();
    if (!record || controlId >= DialogButtonsEnd) return false;
    if (controlId >= LedButtonFirst) {
        if (notification != 1) SelectLed(dialog, controlId - LedButtonFirst);
        return true;
    }
    if (controlId >= DigitButtonFirst) {
        if (notification != 1) ShowDigitFunctions(dialog, controlId);
        return true;
    }
    if (controlId == IdcSegmentList && notification == LBN_SELCHANGE) {
        OnSegmentFunctionChosen(dialog, *record);
        return true;
    }
    if (controlId == IdcLedList && notification == LBN_SELCHANGE) {
        OnLedFunctionsChosen(dialog, *record);
        return true;
    }
    if (controlId == IdcBackgroundColour) {
        OnBackgroundColour(dialog, *record);
        return true;
    }
    return false;
}

void HandleBrightnessScroll(HWND dialog, HWND trackbar) {
    DeviceSettings* record = ConfiguredDevice();
    if (!record || trackbar != Control(dialog, IdcBrightness)) return;
    SetDeviceBrightness(*record, static_cast<uint32_t>(SendMessageA(trackbar, TBM_GETPOS, 0, 0)));
}

void HandleDevicePreviewTimer() {
    DeviceSettings* record = ConfiguredDevice();
    if (!record) return;
    LedPreviewBlink = !LedPreviewBlink;
    SendLedPreview(*record, SelectedLed, LedPreviewBlink);
}

void SetDeviceBrightness(DeviceSettings& record, uint32_t brightness) {
    if (!ChangeBrightness(record, brightness)) return;
    if (HWND trackbar = ActiveDialog ? Control(ActiveDialog, IdcBrightness) : nullptr)
        SendMessageA(trackbar, TBM_SETPOS, TRUE, static_cast<LPARAM>(brightness));
    SendBrightness(record);
}
