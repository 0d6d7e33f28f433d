/*
 * Maps each action to its button's text, kind, enabled state and spoken name. The spoken name adds
 * the row's title, since the visible text is the same in every row.
 */
#include "library/rows/LibraryStuckRowAction.h"

#include "library/LibraryCopy.h"

namespace ruzovired {

LibraryStuckRowButton LibraryStuckRowButton::of(LibraryStuckRowAction action, std::string_view rowTitle) {
    using Kind = LibraryButtonStyle::Kind;
    const std::string title(rowTitle);
    switch (action) {
        case LibraryStuckRowAction::retry:
            return {LibraryCopy::retryUploadButton, Kind::normal, true, "Retry upload of " + title};
        case LibraryStuckRowAction::retrying:
            // Disabled, so a retry under way cannot be started again from this button.
            return {LibraryCopy::retryingUploadButton, Kind::normal, false, "Retrying upload of " + title};
        case LibraryStuckRowAction::export_:
            return {LibraryCopy::exportAudioButton, Kind::normal, true, "Export audio of " + title};
        case LibraryStuckRowAction::delete_:
            return {LibraryCopy::deleteRowButton, Kind::danger, true, "Delete " + title};
    }
    // Reached only by a value outside the enumerators, which is treated as retry.
    return {LibraryCopy::retryUploadButton, Kind::normal, true, "Retry upload of " + title};
}

}  // namespace ruzovired
