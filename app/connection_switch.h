// Timer 3, once a second: the Fanatec rim check, then the connection switch that follows the
// running game: it connects a game found running, loading its profile when another profile
// was loaded last, retries a start that failed, stops the connection of a game that ended, and
// shows the idle state once no game runs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The idle texts have been shown, or a connection attempt is under way; cleared so that the
// next tick shows the idle state or retries.
extern uint8_t IdleShown;
// The GameTable index whose profile file was loaded last (the default profile at start-up).
extern uint32_t LoadedProfileIndex;

// The tick of timer 3.
void GamePollTick();
// The connection switch alone.
void SwitchGameConnection();

// Each flash timer (shift light, pit limiter, fuel) runs with the loaded profile's period;
// a period of 0 stops it and makes its phase steady (shift and fuel on, pit limiter off).
void RearmFlashTimers();
// One flash timer: started with the period, or stopped with its phase byte set steady.
void RearmFlashTimer(uint32_t timerId, uint32_t periodMs, std::atomic<uint8_t>& phase, uint8_t steadyPhase);
