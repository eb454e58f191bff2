#include "app/update_check_win.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "app/log.h"
#include "app/main_window_win.h"
#include "app/registry_win.h"
#include "app/shell_calls.h"
#include "app/update_check.h"
#include "app/version.h"
#include "games/game_table.h"

uint8_t UpdatePrompted = 0;

namespace {

constexpr int PromptTextLength = 260;

bool GameConnected() { return ActiveGame && ActiveGame->Id != DefaultGameId; }

// A game or a video in front, covering the whole primary screen.
bool FullScreenWindowInFront() {
    HWND front = GetForegroundWindow();
    RECT rect{};
    if (!front || !GetWindowRect(front, &rect)) return false;
    return rect.right - rect.left == GetSystemMetrics(SM_CXSCREEN) &&
           rect.bottom - rect.top == GetSystemMetrics(SM_CYSCREEN);
}

bool AutoupdateAllowed() {
    uint32_t value = 0;
    return ReadSettingsDword("Autoupdate", value, "Autoupdater: Can't open reg",
                             "Autoupdater: Can't read reg or value missing") &&
           value == 1;
}

void OfferUpdate(const VersionParts& newest) {
    // A later check may offer it; nothing is logged meanwhile.
    if (GameConnected() || FullScreenWindowInFront()) return;
    if (!AutoupdateAllowed() || UpdatePrompted) return;
    UpdatePrompted = 1;
    char text[PromptTextLength];
    std::snprintf(text, sizeof text,
                  "There is a new version of Vornelux available: %u.%u%c\n\r\n\rPress OK to download the update "
                  "now.\n\rPress Cancel to update later.                        \n\r\n\rIf you choose OK the "
                  "program will exit allowing you to install the new version immediately.",
                  newest.major, newest.minor, newest.letter);
    if (MessageBoxA(MainWindow, text, "Autoupdater", MB_OKCANCEL | MB_ICONINFORMATION) == IDCANCEL) {
        LogCritical("Autoupdater: Newer version is available, cancelled upon user request.");
        return;
    }
    if (Shell().OpenWithShell) Shell().OpenWithShell((std::string(MakerWebSite) + DownloadPath).c_str());
    SendMessageA(MainWindow, WM_CLOSE, 0, 0);
}

}  // namespace

// The version is compared once, on the body's first four bytes however they arrived, after the
// transfer has ended: so the offer, and the exit that may follow it, never run inside it.
void CheckForUpdate() {
    UpdateBodyStart start{};
    FetchUpdateBodyStart(BuildUpdateUrl(), start);
    VersionParts newest{};
    if (start.length > 0 && IsNewerVersion(start, newest)) OfferUpdate(newest);
}
