#pragma once

#include <string>
#include <vector>

#include "library/AdaptiveColor.h"
#include "library/LibraryRow.h"
#include "library/rows/LibraryStuckRowAction.h"

namespace ruzovired {

// What one row of the recordings list shows for its row value and the list's four flags: the
// leading control, which trailing buttons exist, the action line, the chip, the alignment and the
// background. Decided by pure rules; a plain value, usable without a display.
struct LibraryRowLook {
    struct Inputs {
        // A blank row until the list gives one.
        LibraryRow row{.id = Uuid(Uuid::Bytes{})};
        bool isSelecting = false;
        bool isChecked = false;
        bool isPlaying = false;
        bool isRetrying = false;
        bool operator==(const Inputs&) const = default;
    };

    enum class Leading { emptySquare, checkbox, stop, unreadableMarker, play };
    enum class Background { none, checkedTint, hoverSurface };

    static constexpr double kLeadingSide = 29;
    Leading leading = Leading::play;
    bool isChecked = false;
    bool showsTranscriptDelete = false;
    bool showsTrash = false;
    bool showsReason = false;
    std::vector<LibraryStuckRowAction> actions;
    std::string chipText;
    std::string chipTooltip;
    // Items aligned to their tops (a given-up row) rather than centred; the size and the buttons
    // then stand beside the title, so the lines below it run the row's whole width.
    bool alignsTop = false;

    static LibraryRowLook of(const Inputs& inputs);
    // The background for whether the pointer is over the row.
    Background background(bool hovering) const;
    // The spoken label of the leading control, or empty when it says nothing.
    std::string leadingAccessibleName(const std::string& title) const;

    bool operator==(const LibraryRowLook&) const = default;
};

// The status chip: its text (the label when given, else the status's own) and its tone, which
// follows the status whatever the label says.
struct LibraryStatusChipLook {
    std::string text;
    AdaptiveColor ink;
    AdaptiveColor base;

    static LibraryStatusChipLook of(LibraryRowStatus status, const std::optional<std::string>& label);
};

}  // namespace ruzovired
