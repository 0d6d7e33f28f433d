/*
 * Searches the arguments for one exact match; an empty list answers false.
 */
#include "launch/SnapshotPlaceholder.h"

#include <algorithm>

namespace ruzovired {

bool runSnapshotPlaceholder(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "--snapshot") != arguments.end();
}

}  // namespace ruzovired
