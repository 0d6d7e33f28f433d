/*
 * Turns the list's inputs into the values LibraryView shows, without touching a widget. of decides
 * the whole look in one pass, starting from a default look in which the optional parts are absent
 * and filling in those the snapshot and mode call for. toggled and rowInputs apply the same test
 * for selection mode to a single row.
 */
#include "library/list/LibraryViewLook.h"

#include "library/LibraryCopy.h"
#include "library/list/LibraryListVeil.h"

namespace ruzovired {

LibraryViewLook LibraryViewLook::of(const Inputs& inputs) {
    const auto& snapshot = inputs.snapshot;
    LibraryViewLook look;
    look.showsEmptyState = snapshot.isEmpty();
    look.showsBanner = !snapshot.isEmpty() && snapshot.isOverThreshold();
    if (look.showsBanner) {
        look.bannerText =
            LibraryCopy::thresholdWarning(snapshot.totalBytes(), snapshot.warningThresholdBytes);
    }
    const auto* selecting = std::get_if<LibraryMode::Selecting>(&inputs.mode.value);
    // An empty snapshot has no bar even in selection mode, since the empty state takes its place.
    if (selecting && !snapshot.isEmpty()) {
        const auto count = static_cast<std::int64_t>(selecting->ids.size());
        // With nothing chosen the bar still shows, but its delete button is disabled. The ids come
        // from a set, so the list has no repeats.
        look.bulkBar = BulkBar{LibraryCopy::selectionSummary(count, bytesOf(snapshot, selecting->ids)),
                               LibraryCopy::deleteSelectionButton(count), count > 0,
                               std::vector<Uuid>(selecting->ids.begin(), selecting->ids.end())};
    }
    look.contentOpacity = LibraryListVeil::confirms(inputs.mode) ? kDimmedOpacity : 1.0;
    if (inputs.showsMeetingsFooter) {
        look.footerSummary = std::string(LibraryCopy::windowTitle) + " \u00b7 " + snapshot.totalText() +
                             " \u00b7 " + snapshot.countText();
        if (const auto oldest = snapshot.oldestText(inputs.calendar)) {
            look.footerOldest = "Oldest " + *oldest;
        }
    }
    return look;
}

// Walks the rows, not the ids: for A of 100 bytes and B of 50, the ids A and X give 100.
std::int64_t LibraryViewLook::bytesOf(const LibrarySnapshot& snapshot, const std::set<Uuid>& ids) {
    std::int64_t total = 0;
    for (const auto& row : snapshot.rows) {
        if (ids.contains(row.id)) {
            total += row.onDiskBytes;
        }
    }
    return total;
}

std::optional<LibraryMode> LibraryViewLook::toggled(const LibraryMode& mode, const Uuid& id) {
    const auto* selecting = std::get_if<LibraryMode::Selecting>(&mode.value);
    if (selecting == nullptr) {
        return std::nullopt;
    }
    auto ids = selecting->ids;
    // erase returns how many ids it removed, so 0 means the id was not chosen and is added. From
    // A, B, toggling B leaves A and toggling C gives A, B, C. The given mode is not changed, as
    // this is a copy.
    if (!ids.erase(id)) {
        ids.insert(id);
    }
    return LibraryMode{LibraryMode::Selecting{std::move(ids)}};
}

LibraryRowLook::Inputs LibraryViewLook::rowInputs(const LibraryRow& row, const Inputs& inputs) {
    const auto* selecting = std::get_if<LibraryMode::Selecting>(&inputs.mode.value);
    return {.row = row,
            .isSelecting = selecting != nullptr,
            .isChecked = selecting != nullptr && selecting->ids.contains(row.id),
            .isPlaying = inputs.playingId == row.id,
            .isRetrying = inputs.retryingIds.contains(row.id)};
}

}  // namespace ruzovired
