#pragma once

namespace ruzovired {

// Where one recording kept on this computer stands, as the recordings list sums it up. Declared in
// its list order; the library's rules choose the case.
enum class LibraryRowStatus {
    analysed,
    pendingUpload,
    uploadGivenUp,
    sent,
    capturing,
    unmatched,
    observer,
    standDown,
    unreadable,
};

}  // namespace ruzovired
