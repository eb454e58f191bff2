// What the code outside the application shell needs to know of the main window: the numbers
// of its messages and controls and where its Hardware menu is. The handles are in
// main_window_win.h.
#pragma once

#include <cstdint>

// Messages the main window handles; UI commands forward under the same numbers.
constexpr uint32_t MsgSetItemText = 0x403;  // wParam control id, lParam the text
constexpr uint32_t MsgButtonEvent = 0x405;  // lParam a UiCommand
constexpr uint32_t MsgSetToolTip = 0x407;   // wParam control id, lParam the text
constexpr uint32_t MsgValueEvent = 0x409;   // lParam a UiCommand

// Status texts of the main window.
constexpr uint32_t IdcWheel = 1017;
constexpr uint32_t IdcPedals = 1018;
constexpr uint32_t IdcDisplay = 1019;
constexpr uint32_t IdcStatus = 1015;  // connection state: "Idle", "Waiting", "Running"
constexpr uint32_t IdcGame = 1016;    // the running game's name

// The profile list: one row per GameTable record, in table order.
constexpr uint32_t IdcProfileList = 1034;

// The connection panel.
constexpr uint32_t IdcInSimPort = 1020;
constexpr uint32_t IdcInSimPassword = 1021;
constexpr uint32_t IdcInSimAddress = 1022;
constexpr uint32_t IdcInSimEnabled = 1025;
constexpr uint32_t IdcOutGaugePort = 1023;
constexpr uint32_t IdcOutGaugeAddress = 1024;
constexpr uint32_t IdcOutSimPort = 1026;
constexpr uint32_t IdcOutSimAddress = 1027;

// Every device entry of the Hardware menu carries this command id; the entry's leading number
// says which device it is.
constexpr uint32_t CmdDeviceEntry = 34004;
// The Hardware menu is this sub-menu of the menu bar.
constexpr int HardwareMenuPosition = 2;
