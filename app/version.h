// The program's own version, as its window, tray icon and update check show it, and the
// addresses of the maker's services: the update host that the update check asks and the web
// site that the window's link, the readme and the download page open.
#pragma once

constexpr const char* ProgramVersion = "2.6g";

constexpr const char* UpdateHost = "https://update.vornelux.example";
constexpr const char* MakerWebSite = "https://www.vornelux.example";
constexpr const char* ReadmePath = "/readme";
constexpr const char* DownloadPath = "/download/latest";
