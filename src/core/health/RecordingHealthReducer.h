#pragma once

#include "health/RecordingHealthEvent.h"
#include "health/RecordingHealthState.h"

namespace ruzovired {

namespace RecordingHealthReducer {

// The state after the event; an event that does not apply in the state leaves it unchanged.
RecordingHealthState reduce(const RecordingHealthState& state, const RecordingHealthEvent::Any& event);

}  // namespace RecordingHealthReducer

}  // namespace ruzovired
