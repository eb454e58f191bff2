// The process of the program: the per-user working folder, the named mutexes, the global
// settings that take effect at start-up, the main window and the debug view, and the message
// loop that drives every timer and dialog. All of it on the one UI thread.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int ProgramPathLength = MAX_PATH;  // 260

extern HINSTANCE AppInstance;
extern char UserDataFolder[ProgramPathLength];
extern HWND ActiveDialog;  // given to dialog navigation by the message loop
extern float ScreenDpi;    // 96 until measured, after the main window exists

// WinMain's work: the working folder, the log, the mutexes, the windows, the message loop.
// Returns the process exit code.
int RunProgram(HINSTANCE instance);

// Makes "<application data>\Vornelux" and the current directory. False when that fails.
bool EnterUserDataFolder();
// "WCONFMUTEX" and "VORNHARDWAREMUTEX"; a failure is logged and the run goes on.
void CreateProgramMutexes();
// Once at start: the InSim client's mutex and state, and what the end of the process releases
// (the InSim mutex, the SDK wheels).
void PrepareAtExitWork();
// From the global settings to a shown (or hidden) main window: loads global.xml, applies the
// "debug" level and the UDP proxy settings, creates the main dialog and the optional debug
// view. False (logged "Form not created") when the main dialog could not be created.
bool StartMainWindow();
// Runs until a quit message; returns its code.
int RunMessageLoop();

// The number of running processes of this program, the caller included; 0 when the process
// list cannot be read.
uint32_t CountRunningInstances();
// The running executable's folder without a trailing backslash, into a buffer of 260.
void GetProgramFolder(char (&folder)[ProgramPathLength]);

// Opens a folder or a web page with the shell's "open" verb, shown normally.
void OpenWithShell(const char* target);
