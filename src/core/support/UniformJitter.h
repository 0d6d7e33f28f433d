#pragma once

namespace ruzovired {

// A number drawn uniformly from the closed range [lower, upper], both ends reachable, from a
// per-thread engine seeded by the system random source. Safe from any thread.
double uniformJitter(double lower, double upper);

}  // namespace ruzovired
