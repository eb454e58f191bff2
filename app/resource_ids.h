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
constexpr uint32_t IdcLearnCarSwitch = 1065;
constexpr uint32_t IdcSave = 1030;
constexpr uint32_t IdcRestoreDefaults = 1062;
constexpr uint32_t IdcVersionLine = 1166;   // the separator right of the version text
constexpr uint32_t IdcInSimGroup = 1171;    // the connection panel's widest group
// The flash periods and percentages: read-only edits, each with its spinner.
constexpr uint32_t IdcShiftPeriod = 1001;
constexpr uint32_t IdcPitPeriod = 1002;
constexpr uint32_t IdcFuelPeriod = 1003;
constexpr uint32_t IdcFuelPercent = 1005;
constexpr uint32_t IdcRpmPercent = 1032;
constexpr uint32_t IdcShiftSpinner = 1010;
constexpr uint32_t IdcPitSpinner = 1011;
constexpr uint32_t IdcFuelSpinner = 1012;
constexpr uint32_t IdcFuelPercentSpinner = 1013;
constexpr uint32_t IdcRpmPercentSpinner = 1033;
// Check boxes.
constexpr uint32_t IdcRumbleBrakePedals = 1007;
constexpr uint32_t IdcRumbleBrakeWheel = 1008;
constexpr uint32_t IdcRumbleShift = 1009;
constexpr uint32_t IdcRumbleEngine = 1014;
constexpr uint32_t IdcFlashBrackets = 1031;
// The UDP proxy's part of the connection panel, shown only while the proxy is on.
constexpr uint32_t IdcProxyGroup = 1170;
constexpr uint32_t IdcProxyLabel = 1168;
constexpr uint32_t IdcProxyAddress = 1035;
constexpr uint32_t IdcProxyPort = 1063;
constexpr uint32_t FirstHiddenCheckBox = 1036;  // 1036 to 1044
constexpr uint32_t LastHiddenCheckBox = 1044;
constexpr uint32_t FirstHiddenStatic = 1045;  // 1045 to 1060
constexpr uint32_t LastHiddenStatic = 1060;

// Menu bar commands.
constexpr uint32_t CmdExit = 105;
constexpr uint32_t CmdStartWithWindows = 32788;
constexpr uint32_t CmdOpenSettingsFolder = 32786;
constexpr uint32_t CmdOpenPluginsFolder = 32785;
constexpr uint32_t CmdCarSettings = 32772;
constexpr uint32_t CmdCheckForUpdates = 32774;
constexpr uint32_t CmdShowReadme = 32778;
constexpr uint32_t CmdRunDiagnostic = 32784;
constexpr uint32_t CmdToggleEndlessDiagnostic = 32801;
constexpr uint32_t CmdSetupGames = 32787;

// The notification-area icon's callback message and its pop-up menu's commands.
constexpr uint32_t MsgTrayIcon = 0x404;
constexpr uint32_t CmdTrayAutoupdate = 34001;
constexpr uint32_t CmdTrayShow = 34002;
constexpr uint32_t CmdTrayExit = 34003;
constexpr uint32_t CmdTrayStartMinimized = 34004;
