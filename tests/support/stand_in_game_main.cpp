// Sleeps until it is killed. Tests copy it under a game's executable name so that process
// detection finds a "running game".
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    for (;;) Sleep(1000);
}
