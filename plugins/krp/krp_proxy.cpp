#include "plugins/krp/krp_proxy.h"

#include <cstddef>
#include <cstring>

static_assert(sizeof(KartProxyBlock::LapValues) == KartLapRecordSize);
static_assert(sizeof(KartProxyBlock::SplitValues) == KartSplitRecordSize);

KartProxyBlock KartImage{};
void* KartView = nullptr;

namespace {

// Never reads more than the game passed: the first min(size, capacity) bytes, the rest zero.
void CopyRecord(void* target, size_t capacity, const void* data, int size) {
    size_t count = data && size > 0 ? static_cast<size_t>(size) : 0;
    if (count > capacity) count = capacity;
    if (count) std::memcpy(target, data, count);
    std::memset(static_cast<unsigned char*>(target) + count, 0, capacity - count);
}

}  // namespace

int KartRateCode(int sampleRate) {
    switch (sampleRate) {
    case 10: return 3;
    case 20: return 2;
    case 50: return 1;
    default: return 0;
    }
}

void KartStartImage() {
    KartImage = KartProxyBlock{};
    KartImage.Marker = 1;
    KartImage.State = KartStateStarted;
}

void KartSetState(KartProxyState state) {
    KartImage.State = state;
}

void KartWriteImage() {
    if (KartView) std::memcpy(KartView, &KartImage, sizeof KartImage);
}

KART_EXPORT const char* KART_CALL GetModID() {
    return "krp";
}

KART_EXPORT int KART_CALL GetModDataVersion() {
    return 1;
}

KART_EXPORT int KART_CALL GetInterfaceVersion() {
    return 7;
}

KART_EXPORT void KART_CALL EventInit(void* data, int size) {
    CopyRecord(KartImage.EventRecord, sizeof KartImage.EventRecord, data, size);
    KartWriteImage();
}

KART_EXPORT int KART_CALL RunInit(void* data, int size) {
    CopyRecord(KartImage.RunRecord, sizeof KartImage.RunRecord, data, size);
    std::memset(KartImage.LapValues, 0, sizeof KartImage.LapValues);
    KartWriteImage();
    return 0;
}

KART_EXPORT void KART_CALL RunDeinit() {
    KartSetState(KartStateStarted);
    KartWriteImage();
}

KART_EXPORT void KART_CALL RunStart() {}

KART_EXPORT void KART_CALL RunStop() {
    KartSetState(KartStateRunStopped);
    KartWriteImage();
}

KART_EXPORT void KART_CALL RunLap(void* data, int size) {
    CopyRecord(KartImage.LapValues, KartLapRecordSize, data, size);
    KartImage.LastWasSplit = 0;
    KartWriteImage();
}

KART_EXPORT void KART_CALL RunSplit(void* data, int size) {
    CopyRecord(KartImage.SplitValues, KartSplitRecordSize, data, size);
    KartImage.LastWasSplit = 1;
    KartWriteImage();
}

KART_EXPORT void KART_CALL RunTelemetry(void* data, int size, float, float) {
    KartSetState(KartStateTelemetry);
    CopyRecord(KartImage.TelemetryRecord, sizeof KartImage.TelemetryRecord, data, size);
    KartWriteImage();
}
