#include "tests/support/window_screenshot.h"

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

namespace {

template <typename Interface>
void Release(Interface* object) {
    if (object) object->Release();
}

std::string ScreenshotFolder() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path);
    folder = folder.substr(0, folder.rfind('\\')) + "\\screenshots";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

bool EncodePng(const WindowPixels& capture, const std::string& path) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::wstring widePath(path.begin(), path.end());
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    UINT stride = static_cast<UINT>(capture.width) * 4;
    bool written =
        SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromFilename(widePath.c_str(), GENERIC_WRITE)) &&
        SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
        SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
        SUCCEEDED(frame->SetSize(static_cast<UINT>(capture.width), static_cast<UINT>(capture.height))) &&
        SUCCEEDED(frame->SetPixelFormat(&format)) && format == GUID_WICPixelFormat32bppBGRA &&
        SUCCEEDED(frame->WritePixels(static_cast<UINT>(capture.height), stride, stride * capture.height,
                                     reinterpret_cast<BYTE*>(const_cast<uint32_t*>(capture.pixels.data())))) &&
        SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    Release(frame);
    Release(encoder);
    Release(stream);
    Release(factory);
    return written;
}

}  // namespace

WindowPixels CaptureWindow(void* handle) {
    HWND window = static_cast<HWND>(handle);
    WindowPixels capture;
    RECT frame{};
    if (!GetWindowRect(window, &frame)) return capture;
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    if (width <= 0 || height <= 0) return capture;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        // What the screen shows of the window (its children included), once it has painted.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        HDC source = GetDC(nullptr);
        bool copied = BitBlt(memory, 0, 0, width, height, source, frame.left, frame.top, SRCCOPY) != FALSE;
        ReleaseDC(nullptr, source);
        if (copied) {
            GdiFlush();
            const uint32_t* pixels = static_cast<const uint32_t*>(bits);
            capture.width = width;
            capture.height = height;
            capture.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
            for (uint32_t& pixel : capture.pixels) pixel |= 0xFF000000u;  // the window is opaque
        }
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    return capture;
}

std::string SaveWindowScreenshot(void* window, const std::string& name) {
    WindowPixels capture = CaptureWindow(window);
    if (capture.pixels.empty()) return "";
    std::string path = ScreenshotFolder() + "\\" + name + ".png";
    return EncodePng(capture, path) ? path : "";
}
