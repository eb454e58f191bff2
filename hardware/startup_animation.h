// The start-up animation that shows every connected output device working.
#pragma once

// Without `force` it does nothing while the global setting "quickstart" is "true";
// `testPattern` makes the displays show their test pattern.
void PlayStartupAnimation(bool force, bool testPattern);
