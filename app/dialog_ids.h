// The numbers of the device settings, cars overview and control-learning dialogs
// (resources/vornelux.rc), of their controls and of the images they show.
#pragma once

#include <cstdint>

constexpr uint32_t DlgLearnControls = 104;
constexpr uint32_t DlgCars = 129;
constexpr uint32_t DlgDeviceSettings = 131;

// ---- the device settings dialog

constexpr uint32_t IdcPageListFirst = 1119;  // the page list of group g is 1119 + g
constexpr uint32_t IdcLearnFirst = 1125;     // "Learn switches" / "Learn buttons" of group g: 1125 + g
constexpr uint32_t IdcLearnLast = 1130;
constexpr uint32_t IdcLeftBack = 1078;
constexpr uint32_t IdcLeftForward = 1151;
constexpr uint32_t IdcRightBack = 1153;
constexpr uint32_t IdcRightForward = 1154;
constexpr uint32_t IdcLcdBack = 1175;
constexpr uint32_t IdcLcdForward = 1178;
constexpr uint32_t IdcLearnBrightness = 1081;
constexpr uint32_t IdcLeftPageCount = 1141;
constexpr uint32_t IdcRightPageCount = 1155;
constexpr uint32_t IdcLcdPageCount = 1176;
constexpr uint32_t IdcSetLeftPages = 1152;
constexpr uint32_t IdcSetRightPages = 1157;
constexpr uint32_t IdcSetLcdPages = 1177;
constexpr uint32_t IdcLeftProfiles = 1132;  // group box, "Profiles" on single-display devices
constexpr uint32_t IdcSwitchLeftLabel = 1133;
constexpr uint32_t IdcPeekLeftLabel = 1134;
constexpr uint32_t IdcPeekRightLabel = 1135;
constexpr uint32_t IdcSwitchRightLabel = 1136;
constexpr uint32_t IdcRightProfiles = 1138;     // group box
constexpr uint32_t IdcSegmentFunctions = 1131;  // group box
constexpr uint32_t IdcSegmentList = 1084;
constexpr uint32_t IdcSelectedPage = 1160;
constexpr uint32_t IdcPageControl = 1161;
constexpr uint32_t IdcSelectedLabel = 1162;
constexpr uint32_t IdcControlLabel = 1163;
constexpr uint32_t IdcLedList = 1100;
constexpr uint32_t IdcSelectedLed = 1158;
constexpr uint32_t IdcPicture = 1148;
constexpr uint32_t IdcExternalLedsLabel = 1164;
constexpr uint32_t IdcLcdLedsLabel = 1165;
constexpr uint32_t IdcLcdBackgroundGroup = 1166;
constexpr uint32_t IdcBackgroundColour = 1149;
constexpr uint32_t IdcBrightnessGroup = 1168;
constexpr uint32_t IdcBrightness = 1108;
constexpr uint32_t IdcForgetBrightness = 1150;
constexpr uint32_t IdcCurrentSettings = 1172;  // group box
constexpr uint32_t IdcRevLightStyle = 1103;
constexpr uint32_t IdcUnusedTrackbar = 1109;
constexpr uint32_t IdcRestoreDeviceDefaults = 1106;
constexpr uint32_t IdcOutputEnabled = 1144;
constexpr uint32_t IdcClearControls = 1170;
constexpr uint32_t IdcClockEnabled = 1147;
constexpr uint32_t IdcCloseDeviceSettings = 2;  // IDCANCEL: the Close button and Esc

constexpr uint32_t DigitButtonFirst = 5000;  // + digit position
constexpr uint32_t LedButtonFirst = 6000;    // + LED index
constexpr uint32_t DialogButtonsEnd = 7000;  // identifiers from here on are no buttons of ours

constexpr uint32_t DeviceDialogTimer = 1000;  // on the dialog's own window
constexpr uint32_t DeviceDialogTimerMs = 500;

// ---- the cars overview

constexpr uint32_t IdcCarName = 1066;
constexpr uint32_t IdcCarFirst = 1067;
constexpr uint32_t IdcCarSecond = 1068;
constexpr uint32_t IdcCarThird = 1079;
constexpr uint32_t IdcCarLast = 1069;
constexpr uint32_t IdcCarShift = 1070;
constexpr uint32_t IdcCarFinal = 1071;
constexpr uint32_t IdcCarThreshold = 1073;
constexpr uint32_t IdcCarAngle = 1072;
constexpr uint32_t IdcCarSave = 1074;
constexpr uint32_t IdcCarDelete = 1076;
constexpr uint32_t IdcCarRows = 1075;
constexpr uint32_t MsgSortCarList = 0x0406;  // WM_USER + 6

// ---- the control-learning dialog

constexpr uint32_t IdcLearnedControls = 1137;
constexpr uint32_t IdcAppendControls = 1143;
constexpr uint32_t IdcAssign = 1139;
