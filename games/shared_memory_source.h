// The shared-memory telemetry source: the named mapping that a game or its plug-in writes, and
// its data event where the game record names one. Games without an event are read on every
// tick of timer 4 on the UI thread; games with one are read by the event thread, which the
// first tick starts. Each read is decoded by game id into CurrentTelemetry and followed by one
// telemetry engine update on the same thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/telemetry_record.h"

constexpr uint32_t SharedMemoryTimerPeriodMs = 10;
constexpr uint32_t SharedMemoryEventWaitMs = 100;
// The two further pages of the Assetto Corsa titles.
constexpr const char* AcStaticPageName = "acpmf_static";
constexpr const char* AcGraphicsPageName = "acpmf_graphics";

struct SharedMemorySource {
    uint8_t Open;      // an open was attempted; the close releases what is below
    uint8_t HasEvent;  // the record's HasDataEvent
    const char* MappingName;
    const char* EventName;
    void* SharedMemoryMapping;
    void* SharedMemoryEvent;
    const uint8_t* SharedMemoryView;
    size_t SharedMemoryViewSize;  // bytes readable through the view: the bound of every decode
    // The two further pages of the Assetto Corsa titles.
    void* AcStaticMapping;
    const uint8_t* AcStaticView;
    size_t AcStaticViewSize;
    void* AcGraphicsMapping;
    const uint8_t* AcGraphicsView;
    size_t AcGraphicsViewSize;
    uint8_t LayoutWarned;  // the warning about pages the game's layout does not fit was logged
};

extern SharedMemorySource SharedMemory;

// Opens the mapping read-only and, with `hasEvent`, the data event for waiting (and, with
// `resetEvent`, for resetting it: the OMSI plug-in leaves its event set until the reader
// resets it). Nothing is inheritable. On a failure it logs the step, closes what it opened and
// returns false.
bool OpenSharedMemoryTelemetry(const char* mappingName, const char* eventName, uint8_t hasEvent,
                               bool resetEvent);

// Opens "acpmf_static" and "acpmf_graphics", the Assetto Corsa titles' further pages. On a
// failure it logs the step, closes the whole source and returns false.
bool OpenAssettoCorsaPages();

// Closes the event, the views and the mappings and clears the source. Only once no reader runs.
void CloseSharedMemoryTelemetry();

// Decodes the source's pages for game `gameId` into the record: the games' own layouts with
// their readers, the plug-in and older games' blocks with DecodeSharedMemoryBlock. Pages that
// the game's layout does not fit give DataValid 0 and one warning per connection; a Project
// CARS block of another layout version sets the status text "Version mismatch" at every read.
void ReadSharedMemoryBlock(uint32_t gameId, SharedMemorySource& source, TelemetryRecord& record);

// Timer 4, on the UI thread.
void PollSharedMemoryTelemetry();

// The event thread; the argument is the GameRecord it reads. Runs while TelemetryThreadRun is
// set and that record is ActiveGame; ends with 0.
uint32_t SharedMemoryEventThread(void* game);
