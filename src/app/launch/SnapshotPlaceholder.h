#pragma once

#include <string>
#include <vector>

namespace ruzovired {

// Stands in for the snapshot renderer's entry until it exists: answers true, rendering nothing, when
// the arguments hold "--snapshot", so such a launch ends before anything else runs.
bool runSnapshotPlaceholder(const std::vector<std::string>& arguments);

}  // namespace ruzovired
