// The rev-light styles a rev-light element carries in its argument: the device's stored
// revledtype plus 99, so the numbers never change.
#pragma once

#include <cstdint>

enum RevLightStyle : uint32_t {
    RevStyleBar = 99,               // LEDs from the first on
    RevStyleFromBothEnds = 100,     // a bar from each end towards the middle
    RevStyleThirds = 101,           // three blocks
    RevStyleSingle = 102,           // one moving LED
    RevStyleClosingPair = 103,      // two LEDs moving in from the ends
    RevStyleEvenThirds = 104,       // the even LEDs of the three blocks
    RevStyleUnchanged = 105,        // draws nothing
    RevStyleKers = 106,             // the KERS share, then the upper blocks
    RevStyleThrustmasterBar = 140,  // a stored revledtype of 41, drawn as the bar on the Thrustmaster
};

constexpr uint32_t RevLightStyleBase = RevStyleBar;  // revledtype 0
constexpr uint32_t FirstRevLightStyle = RevStyleBar;
constexpr uint32_t LastRevLightStyle = RevStyleKers;

// In place of a style: the element's mask carries the LEDs of the car's custom rev table.
constexpr uint32_t RevLightCustomMask = 1000;

constexpr bool IsRevLightStyle(uint32_t style) { return style >= FirstRevLightStyle && style <= LastRevLightStyle; }
