/*
 * Derives the number of open items and the card's rows from the nudge and the done and snoozed
 * sets, changing none of them.
 */
#include "halo/surface/HaloChecklist.h"

#include <algorithm>

namespace ruzovired {

std::int64_t HaloChecklist::openCount() const {
    Refs present;
    for (const auto& whisper : nudge.whispers) {
        present.insert(whisper.ref);
    }
    // Merging into one set counts an item that is both done and snoozed once.
    Refs handled = done;
    handled.insert(snoozed.begin(), snoozed.end());
    const auto hidden = std::count_if(handled.begin(), handled.end(),
                                      [&](const Whisper::Ref& ref) { return present.contains(ref); });
    // With `openItemCount` 5, three whispers, one of them done and another snoozed, 5 - 2 leaves
    // 3.
    const auto items = std::max<std::int64_t>(nudge.openItemCount, std::ssize(nudge.whispers));
    return std::max<std::int64_t>(items - hidden, 0);
}

std::vector<HaloChecklist::Row> HaloChecklist::rows() const {
    std::vector<Row> result;
    for (auto& whisper : visibleRows(nudge.whispers, snoozed)) {
        // Done items keep their row and are only marked. Both flags read the reference before the
        // whisper is moved into the row.
        const bool isDone = done.contains(whisper.ref);
        const bool isInFlight = inFlight == whisper.ref;
        result.push_back(Row{std::move(whisper), isDone, isInFlight, nudge.openPath});
    }
    return result;
}

std::vector<Whisper> HaloChecklist::visibleRows(const std::vector<Whisper>& whispers, const Refs& snoozed) {
    std::vector<Whisper> visible;
    std::copy_if(whispers.begin(), whispers.end(), std::back_inserter(visible),
                 [&](const Whisper& whisper) { return !snoozed.contains(whisper.ref); });
    return visible;
}

}  // namespace ruzovired
