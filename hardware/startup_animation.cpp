#include "hardware/startup_animation.h"

// The device records carry no reports yet, so there is nothing to animate.
void PlayStartupAnimation(bool, bool) {}
