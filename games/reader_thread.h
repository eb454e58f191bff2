// The telemetry threads of a game connection (the reader and the InSim client): started with a
// plain procedure and joined by the UI thread, which keeps handling the window messages that
// the thread sends it while it waits, so a reader blocked in a synchronous message to the main
// window still gets to its end.
#pragma once

#include <cstdint>

using ThreadHandle = void*;
using ThreadProcedure = uint32_t (*)(void* argument);

constexpr uint32_t JoinWithoutLimit = 0xFFFFFFFFu;

// Null when the thread could not be created.
ThreadHandle StartThread(ThreadProcedure procedure, void* argument);

// Waits until the thread has ended or `limitMs` has passed (JoinWithoutLimit: until it has
// ended), handling the messages sent to this thread meanwhile. True when the thread has ended;
// a null handle counts as ended.
bool JoinThread(ThreadHandle thread, uint32_t limitMs);

// Closes the handle and clears it.
void CloseThread(ThreadHandle& thread);

// While set, StartThread creates nothing and returns null, as when the system refuses a
// thread: for the tests of the callers' failure paths.
void FailThreadStartsForTests(bool fail);
