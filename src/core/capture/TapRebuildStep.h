#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// The steps of rebuilding the call-audio capture, in the order every re-tap runs them.
enum class TapRebuildStep {
    audioDeviceStop,                      // stop delivering; open the gap
    audioDeviceDestroyIOProcID,           // remove the reader
    audioHardwareDestroyAggregateDevice,  // release the record stream
    audioHardwareDestroyProcessTap,       // forget the resolved output and its monitor
    createTap,                            // resolve the default output's monitor and read the tap format
    createAggregate,                      // create the record stream and read the delivered format
    createIOProc,                         // install the converting bridge and the reader
    audioDeviceStart,                     // connect and start delivering; close the gap
    rereadTapFormat,                      // nothing beyond the checks
};

template <>
struct RawValues<TapRebuildStep> {
    static constexpr auto entries = std::to_array<std::pair<TapRebuildStep, std::string_view>>({
        {TapRebuildStep::audioDeviceStop, "audioDeviceStop"},
        {TapRebuildStep::audioDeviceDestroyIOProcID, "audioDeviceDestroyIOProcID"},
        {TapRebuildStep::audioHardwareDestroyAggregateDevice, "audioHardwareDestroyAggregateDevice"},
        {TapRebuildStep::audioHardwareDestroyProcessTap, "audioHardwareDestroyProcessTap"},
        {TapRebuildStep::createTap, "createTap"},
        {TapRebuildStep::createAggregate, "createAggregate"},
        {TapRebuildStep::createIOProc, "createIOProc"},
        {TapRebuildStep::audioDeviceStart, "audioDeviceStart"},
        {TapRebuildStep::rereadTapFormat, "rereadTapFormat"},
    });
};

}  // namespace ruzovired
