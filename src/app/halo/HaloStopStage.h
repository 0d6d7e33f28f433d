#pragma once

namespace ruzovired {

// The stop card over the recording pill: the question, then the discard confirmation.
enum class HaloStopStage { ask, confirm };

}  // namespace ruzovired
