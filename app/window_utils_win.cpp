#include "app/window_utils_win.h"

#include <commctrl.h>
#include <objbase.h>
#include <wincodec.h>

#include <cstring>

#include "app/log.h"
#include "app/program_win.h"

namespace {

constexpr const char* OriginalProcProperty = "_Hyperlink_Original_Proc_";
constexpr const char* OriginalFontProperty = "_Hyperlink_Original_Font_";
constexpr const char* UnderlineFontProperty = "_Hyperlink_Underline_Font_";
constexpr const char* FromStaticProperty = "_Hyperlink_From_Static_";
constexpr int MaxTipWidth = 800;
static_assert(sizeof(TTTOOLINFOA) == 48, "the tool is added in its 48-byte form");

template <typename Interface>
void Release(Interface*& object) {
    if (object) object->Release();
    object = nullptr;
}

HBITMAP CurrentImage(HWND target) {
    auto image = reinterpret_cast<HBITMAP>(SendMessageA(target, STM_GETIMAGE, IMAGE_BITMAP, 0));
    if (!image) image = reinterpret_cast<HBITMAP>(SendMessageA(target, BM_GETIMAGE, IMAGE_BITMAP, 0));
    return image;
}

// A stream over a copy of the resource's bytes, which frees the copy when it is released.
IStream* OpenResourceStream(uint32_t pngId) {
    HRSRC found = FindResourceA(AppInstance, MAKEINTRESOURCEA(pngId), "PNG");
    HGLOBAL loaded = found ? LoadResource(AppInstance, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    DWORD size = found ? SizeofResource(AppInstance, found) : 0;
    if (!bytes || size == 0) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return nullptr;
    void* target = GlobalLock(copy);
    if (!target) {
        GlobalFree(copy);
        return nullptr;
    }
    std::memcpy(target, bytes, size);
    GlobalUnlock(copy);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(copy, TRUE, &stream))) {
        GlobalFree(copy);
        return nullptr;
    }
    return stream;
}

// The stream's single frame as 32-bit premultiplied BGRA, or null.
IWICBitmapSource* DecodePng(IStream* stream) {
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICBitmapSource* converted = nullptr;
    UINT frames = 0;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICPngDecoder, nullptr, CLSCTX_INPROC_SERVER, IID_IWICBitmapDecoder,
                                   reinterpret_cast<void**>(&decoder))) &&
        SUCCEEDED(decoder->Initialize(stream, WICDecodeMetadataCacheOnLoad)) &&
        SUCCEEDED(decoder->GetFrameCount(&frames)) && frames == 1 && SUCCEEDED(decoder->GetFrame(0, &frame)))
        WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame, &converted);
    Release(frame);
    Release(decoder);
    return converted;
}

HBITMAP CreateBitmapFrom(IWICBitmapSource* image) {
    UINT width = 0, height = 0;
    if (FAILED(image->GetSize(&width, &height)) || width == 0 || height == 0) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!bitmap) return nullptr;
    UINT stride = width * 4;
    if (FAILED(image->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(pixels)))) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

HANDLE Property(HWND window, const char* name) { return GetPropA(window, name); }

WNDPROC OriginalProc(HWND window) { return reinterpret_cast<WNDPROC>(Property(window, OriginalProcProperty)); }

void SetFontAndRedraw(HWND window, HANDLE font) {
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

void Subclass(HWND window, WNDPROC procedure) {
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    SetPropA(window, OriginalProcProperty, reinterpret_cast<HANDLE>(previous));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

void Unsubclass(HWND window, WNDPROC original) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropA(window, OriginalProcProperty);
}

}  // namespace

INT_PTR AnswerDialogMessage(HWND dialog, LRESULT result) {
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

void LoadPngIntoControl(HWND window, uint32_t pngId, uint32_t controlId, bool replace) {
    HWND target = controlId ? GetDlgItem(window, static_cast<int>(controlId)) : window;
    if (!target) return;
    if (HBITMAP current = CurrentImage(target)) {
        if (!replace) {
            LogLine(8, "HBITMAP already set");
            return;
        }
        DeleteObject(current);
    }
    IStream* stream = OpenResourceStream(pngId);
    if (!stream) {
        LogLine(2, "Failed creating bitmap stream");
        return;
    }
    IWICBitmapSource* image = DecodePng(stream);
    if (!image) {
        LogLine(2, "Failed loading bitmap stream");
        Release(stream);
        return;
    }
    HBITMAP bitmap = CreateBitmapFrom(image);
    Release(image);
    Release(stream);
    // A 32-bit image with alpha is copied by the control, which then owns its copy.
    SendMessageA(target, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    SendMessageA(target, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    if (bitmap) DeleteObject(bitmap);
}

HWND CreateToolTip(uint32_t controlId, HWND dialog, const char* text) {
    if (!controlId || !dialog || !text) return nullptr;
    HWND control = GetDlgItem(dialog, static_cast<int>(controlId));
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_BALLOON, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, AppInstance, nullptr);
    if (!control || !tip) return nullptr;
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_CENTERTIP | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<char*>(text);
    SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, MaxTipWidth);
    return tip;
}

void CreateToolTips(HWND dialog, std::span<const ToolTipText> tips) {
    for (const ToolTipText& tip : tips) CreateToolTip(tip.controlId, dialog, tip.text);
}

void MakeHyperlink(HWND staticControl) {
    HWND parent = GetParent(staticControl);
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC)) != HyperlinkParentProc)
        Subclass(parent, HyperlinkParentProc);
    SetWindowLongPtrA(staticControl, GWL_STYLE, GetWindowLongPtrA(staticControl, GWL_STYLE) | SS_NOTIFY);
    Subclass(staticControl, HyperlinkProc);
    auto font = reinterpret_cast<HFONT>(SendMessageA(staticControl, WM_GETFONT, 0, 0));
    SetPropA(staticControl, OriginalFontProperty, font);
    LOGFONTA description{};
    GetObjectA(font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
    description.lfUnderline = TRUE;
    SetPropA(staticControl, UnderlineFontProperty, CreateFontIndirectA(&description));
    SetPropA(staticControl, FromStaticProperty, reinterpret_cast<HANDLE>(1));
}

LRESULT CALLBACK HyperlinkParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC original = OriginalProc(window);
    if (message == WM_DESTROY) {
        Unsubclass(window, original);
    } else if (message == WM_CTLCOLORSTATIC && Property(reinterpret_cast<HWND>(lParam), FromStaticProperty)) {
        LRESULT brush = CallWindowProcA(original, window, message, wParam, lParam);
        SetTextColor(reinterpret_cast<HDC>(wParam), HyperlinkColour);
        return brush;
    }
    return CallWindowProcA(original, window, message, wParam, lParam);
}

LRESULT CALLBACK HyperlinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC original = OriginalProc(window);
    switch (message) {
    case WM_SETCURSOR: {
        HCURSOR hand = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));  // IDC_HAND
        SetCursor(hand ? hand : LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));  // IDC_ARROW
        return TRUE;
    }
    case WM_MOUSEMOVE:
        if (GetCapture() == window) {
            POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ClientToScreen(window, &point);
            RECT frame{};
            GetWindowRect(window, &frame);
            if (!PtInRect(&frame, point)) {
                SetFontAndRedraw(window, Property(window, OriginalFontProperty));
                ReleaseCapture();
            }
        } else {
            SetFontAndRedraw(window, Property(window, UnderlineFontProperty));
            SetCapture(window);
        }
        break;
    case WM_DESTROY: {
        Unsubclass(window, original);
        SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(Property(window, OriginalFontProperty)), FALSE);
        RemovePropA(window, OriginalFontProperty);
        DeleteObject(static_cast<HGDIOBJ>(Property(window, UnderlineFontProperty)));
        RemovePropA(window, UnderlineFontProperty);
        RemovePropA(window, FromStaticProperty);
        break;
    }
    default: break;
    }
    return CallWindowProcA(original, window, message, wParam, lParam);
}
