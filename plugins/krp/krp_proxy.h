// Kart Racing Pro plug-in "proxy.dlo": the game's exports, declared from its published
// interface (plain C, cdecl, each record passed with its size), and the image of the block
// "Local\\KRPProxyObject" that every change copies into the mapping.
#pragma once

#include <cstdint>

#include "shared/kart_block.h"

#ifdef _WIN32
#define KART_EXPORT extern "C" __declspec(dllexport)
#define KART_CALL __cdecl
#else
#define KART_EXPORT extern "C"
#define KART_CALL
#endif

extern KartProxyBlock KartImage;
extern void* KartView;  // the mapped block, null when there is none

// The record sizes the block keeps; a shorter record is zero-filled up to them.
constexpr int KartLapRecordSize = 12;    // three s32
constexpr int KartSplitRecordSize = 12;  // three s32

// Startup's result from the "sample_rate" setting: 10 Hz -> 3, 20 -> 2, 50 -> 1, else 0 (100 Hz).
int KartRateCode(int sampleRate);
constexpr int KartDefaultSampleRate = 10;
constexpr int KartDisabled = -1;

// Zeroed image with its marker set, state "started".
void KartStartImage();
void KartSetState(KartProxyState state);
// Copies the whole image into the mapping when there is one.
void KartWriteImage();

KART_EXPORT const char* KART_CALL GetModID();
KART_EXPORT int KART_CALL GetModDataVersion();
KART_EXPORT int KART_CALL GetInterfaceVersion();
KART_EXPORT int KART_CALL Startup(char* savePath);
KART_EXPORT void KART_CALL Shutdown();
KART_EXPORT void KART_CALL EventInit(void* data, int size);
KART_EXPORT int KART_CALL RunInit(void* data, int size);
KART_EXPORT void KART_CALL RunDeinit();
KART_EXPORT void KART_CALL RunStart();
KART_EXPORT void KART_CALL RunStop();
KART_EXPORT void KART_CALL RunLap(void* data, int size);
KART_EXPORT void KART_CALL RunSplit(void* data, int size);
KART_EXPORT void KART_CALL RunTelemetry(void* data, int size, float time, float position);
