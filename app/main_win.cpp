// Program entry: the per-user folder becomes the working directory (the log, global.xml and
// the profiles live there), then the log and the game table are set up.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>

#include "app/log.h"
#include "games/game_table.h"

HINSTANCE AppInstance = nullptr;
char UserDataFolder[MAX_PATH] = "";

namespace {

bool EnterUserDataFolder() {
    char appData[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) return false;
    std::snprintf(UserDataFolder, sizeof UserDataFolder, "%s\\Vornelux", appData);
    CreateDirectoryA(UserDataFolder, nullptr);  // an existing folder is fine
    return SetCurrentDirectoryA(UserDataFolder) != 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    AppInstance = instance;
    if (!EnterUserDataFolder()) {
        MessageBoxA(nullptr,
                    "Unable to set the working directory to load and save profiles.\r\n"
                    "Please make sure you have rights in your users folder.\r\n\r\nVornelux will now exit.",
                    "No profiles directory", MB_OK | MB_ICONERROR);
        return 0;
    }
    OpenLog(4);
    BuildGameTable();
    FreeGameTable();
    return 0;
}
