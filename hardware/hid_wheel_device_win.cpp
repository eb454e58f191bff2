// The G923 path's Win32 edge: the vendor's wheel SDK, loaded at run time from where the
// vendor installs it and bound by export name, and DirectInput 8, which lists the attached
// game controllers for the SDK to open.
#include "hardware/hid_wheel_device_win.h"

#include <shlobj.h>
#include <softpub.h>
#include <wintrust.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/main_window_win.h"

namespace {

// The 32-bit library, under the 32-bit program files folder, as the vendor's installer lays
// it. Only this absolute path is loaded: never a library of that name from the working
// directory or the search path.
constexpr const wchar_t* VendorSdkRelativePath = L"\\Logitech\\TRUEFORCE SDK\\LogiTrueForceSdk_x86.dll";

// The exports the program calls, as the SDK declares them.
using SupportedByDirectInputFn = uint32_t (*)(void* device, uint32_t* sdkIndex);
using OpenByDirectInputFn = uint32_t (*)(void* device);
using PlayLedsFn = uint32_t (*)(uint32_t sdkIndex, float current, float firstLed, float redLine);
using CloseFn = uint32_t (*)(uint32_t sdkIndex);

struct WheelSdk {
    HMODULE module = nullptr;
    SupportedByDirectInputFn supportedByDirectInput = nullptr;
    OpenByDirectInputFn openByDirectInput = nullptr;
    PlayLedsFn playLeds = nullptr;
    CloseFn close = nullptr;
};

WheelSdk Sdk;
std::wstring TestLibraryPath;
bool TestChecksSignature = true;

bool IsAbsolutePath(const std::wstring& path) {
    bool drive = path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    bool unc = path.size() > 2 && path[0] == L'\\' && path[1] == L'\\';
    return drive || unc;
}

std::wstring VendorLibraryPath() {
    PWSTR folder = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFilesX86, 0, nullptr, &folder)) && folder)
        path = std::wstring(folder) + VendorSdkRelativePath;
    CoTaskMemFree(folder);
    return path;
}

// The library's Authenticode signature; 0 when it checks. Revocation lists are not fetched.
uint32_t VerifySignature(const std::wstring& path) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    auto window = static_cast<HWND>(INVALID_HANDLE_VALUE);
    LONG result = WinVerifyTrust(window, &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(window, &action, &data);
    return static_cast<uint32_t>(result);
}

template <typename Fn>
Fn Export(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool HasIndex(const HidWheelRegistryRecord& registry, uint32_t sdkIndex) {
    return std::find(registry.sdkIndices.begin(), registry.sdkIndices.end(), sdkIndex) != registry.sdkIndices.end();
}

}  // namespace

void SetWheelSdkLibraryForTests(const wchar_t* absolutePath, bool checkSignature) {
    TestLibraryPath = absolutePath ? absolutePath : L"";
    TestChecksSignature = checkSignature;
}

uint32_t WheelSdkInitialise() {
    if (Sdk.module) return WheelSdkAlreadyInitialised;
    bool test = !TestLibraryPath.empty();
    std::wstring path = test ? TestLibraryPath : VendorLibraryPath();
    if (!IsAbsolutePath(path) || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return WheelSdkNotRegistered;
    if (!test || TestChecksSignature) {
        uint32_t signature = VerifySignature(path);
        if (signature != 0) return signature;
    }
    // The library's own dependencies are looked for beside it and in the system folder, never
    // in the working directory.
    HMODULE module =
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return WheelSdkNotRegistered;
    Sdk.module = module;
    Sdk.supportedByDirectInput = Export<SupportedByDirectInputFn>(module, "logiWheelSupportedByDirectInputA");
    Sdk.openByDirectInput = Export<OpenByDirectInputFn>(module, "logiWheelOpenByDirectInputA");
    Sdk.playLeds = Export<PlayLedsFn>(module, "logiWheelPlayLeds");
    Sdk.close = Export<CloseFn>(module, "logiWheelClose");
    return WheelSdkOk;
}

uint32_t WheelSdkShutDown() {
    if (!Sdk.module) return WheelSdkNotInitialised;
    FreeLibrary(Sdk.module);
    Sdk = WheelSdk{};
    return WheelSdkOk;
}

uint32_t WheelSdkPlayLeds(uint32_t sdkIndex, float current, float firstLed, float redLine) {
    if (!Sdk.module) return WheelSdkNotInitialised;
    return Sdk.playLeds ? Sdk.playLeds(sdkIndex, current, firstLed, redLine) : WheelSdkNotRegistered;
}

uint32_t WheelSdkClose(uint32_t sdkIndex) {
    if (!Sdk.module) return WheelSdkNotInitialised;
    return Sdk.close ? Sdk.close(sdkIndex) : WheelSdkNotRegistered;
}

namespace {

uint32_t SupportedByDirectInput(IDirectInputDevice8A* device, uint32_t* sdkIndex) {
    if (!Sdk.module) return WheelSdkNotInitialised;
    return Sdk.supportedByDirectInput ? Sdk.supportedByDirectInput(device, sdkIndex) : WheelSdkNotRegistered;
}

uint32_t OpenByDirectInput(IDirectInputDevice8A* device) {
    if (!Sdk.module) return WheelSdkNotInitialised;
    return Sdk.openByDirectInput ? Sdk.openByDirectInput(device) : WheelSdkNotRegistered;
}

}  // namespace

BOOL CALLBACK EnumLogitechWheelsCallback(LPCDIDEVICEINSTANCEA instance, LPVOID context) {
    auto* enumeration = static_cast<WheelEnumeration*>(context);
    IDirectInputDevice8A* device = nullptr;
    if (FAILED(enumeration->input->CreateDevice(instance->guidInstance, &device, nullptr)) || !device)
        return DIENUM_CONTINUE;
    HidWheelRegistryRecord& registry = *enumeration->registry;
    uint32_t sdkIndex = 0;
    if (SupportedByDirectInput(device, &sdkIndex) == WheelSdkOk && !HasIndex(registry, sdkIndex) &&
        OpenByDirectInput(device) == WheelSdkOk) {
        // The cooperative level belongs to a window of this process: the program's own.
        device->SetCooperativeLevel(MainWindow, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
        device->SetDataFormat(&c_dfDIJoystick);
        device->Acquire();
        registry.sdkIndices.push_back(sdkIndex);
        registry.directInputDevices.push_back(device);
    } else {
        device->Release();
    }
    return DIENUM_CONTINUE;
}

bool EnumerateDirectInputWheels(HidWheelRegistryRecord& registry) {
    IDirectInput8A* input = nullptr;
    if (FAILED(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                  reinterpret_cast<void**>(&input), nullptr)) ||
        !input) {
        std::printf("Direct input create failed\n");
        return false;
    }
    WheelEnumeration enumeration{input, &registry};
    input->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumLogitechWheelsCallback, &enumeration, DIEDFL_ATTACHEDONLY);
    input->Release();
    return true;
}

void ReleaseDirectInputDevice(void* device) {
    auto* directInput = static_cast<IDirectInputDevice8A*>(device);
    if (!directInput) return;
    directInput->Unacquire();
    directInput->Release();
}
