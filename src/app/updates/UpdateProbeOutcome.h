#pragma once

namespace ruzovired {

// What an information-only check found: a newer build, none, or no answer (an error, a refusal, or
// a check that ended without reporting).
enum class UpdateProbeOutcome { found, notFound, failed };

}  // namespace ruzovired
