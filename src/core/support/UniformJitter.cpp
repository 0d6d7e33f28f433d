#include "support/UniformJitter.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace ruzovired {

double uniformJitter(double lower, double upper) {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    // The upper end is part of the range.
    std::uniform_real_distribution<double> distribution(lower, std::nextafter(upper, upper + 1));
    return std::min(distribution(engine), upper);
}

}  // namespace ruzovired
