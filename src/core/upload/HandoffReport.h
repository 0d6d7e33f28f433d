#pragma once

namespace ruzovired {

// What one quit hand-off did: transfers handed to the re-issue step, and cancelled transfers left to
// the next launch because their signed URL was too old. A plain value.
struct HandoffReport {
    int reissued = 0;
    int skipped = 0;

    friend bool operator==(const HandoffReport&, const HandoffReport&) = default;
};

}  // namespace ruzovired
