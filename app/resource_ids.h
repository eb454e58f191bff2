// The numbers of the program's resources (resources/vornelux.rc) and of the shell's controls,
// commands and messages beyond those the other subsystems use (main_window.h).
#pragma once

#include <cstdint>

#include "app/main_window.h"

constexpr uint32_t DlgDebugView = 101;
constexpr uint32_t DlgMain = 103;
constexpr uint32_t IconProgram = 108;
constexpr uint32_t MenuMain = 109;
constexpr uint32_t PngLogo = 136;

// Main window controls.
constexpr uint32_t IdcLogo = 1145;
constexpr uint32_t IdcVersion = 1165;
constexpr uint32_t IdcHyperlink = 1029;
constexpr uint32_t IdcUnits = 1004;
constexpr uint32_t IdcTemps = 1167;
constexpr uint32_t IdcPressure = 1006;
constexpr uint32_t IdcCarList = 1082;
constexpr uint32_t IdcBrakeThreshold = 1061;
constexpr uint32_t FirstHiddenCheckBox = 1036;  // 1036 to 1044
constexpr uint32_t LastHiddenCheckBox = 1044;
constexpr uint32_t FirstHiddenStatic = 1045;  // 1045 to 1060
constexpr uint32_t LastHiddenStatic = 1060;

// Menu bar commands the shell carries out itself.
constexpr uint32_t CmdExit = 105;
constexpr uint32_t CmdStartWithWindows = 32788;

// The notification-area icon's callback message and its pop-up menu's commands.
constexpr uint32_t MsgTrayIcon = 0x404;
constexpr uint32_t CmdTrayAutoupdate = 34001;
constexpr uint32_t CmdTrayShow = 34002;
constexpr uint32_t CmdTrayExit = 34003;
constexpr uint32_t CmdTrayStartMinimized = 34004;
