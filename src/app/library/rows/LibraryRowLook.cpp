/*
 * Turns a row value and the list's flags into one comparable value that says what the row shows,
 * without touching a widget. The leading control and the action line come from two helpers, and
 * `of` settles the rest. The background is asked for separately because it also depends on hover,
 * which is not among the inputs. The chip's tone is chosen on its own, from the status.
 */
#include "library/rows/LibraryRowLook.h"

#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

// The order of the tests is the rule: selecting beats playing, and playing beats unreadable. A
// playing row therefore shows a checkbox, not stop, while the list is selecting.
LibraryRowLook::Leading rowLeading(const LibraryRowLook::Inputs& in) {
    using Leading = LibraryRowLook::Leading;
    if (in.isSelecting) {
        // A row in flight gets no box to tick.
        return in.row.isInFlight ? Leading::emptySquare : Leading::checkbox;
    }
    if (in.isPlaying) {
        return Leading::stop;
    }
    return in.row.status == LibraryRowStatus::unreadable ? Leading::unreadableMarker : Leading::play;
}

std::vector<LibraryStuckRowAction> rowActions(const LibraryRowLook::Inputs& in) {
    using Action = LibraryStuckRowAction;
    if (!in.row.reason || in.isSelecting) {
        return {};
    }
    if (in.row.isRemintRefused) {
        // `showsTrash` is false for such a row, so its deletion is offered here instead.
        return {Action::export_, Action::delete_};
    }
    return {in.isRetrying ? Action::retrying : Action::retry, Action::export_};
}

}  // namespace

LibraryRowLook LibraryRowLook::of(const Inputs& in) {
    LibraryRowLook look;
    look.leading = rowLeading(in);
    look.isChecked = in.isChecked;
    const bool trailing = !in.isSelecting && !in.row.isInFlight;
    // A transcript of 0 bytes gets no delete button.
    look.showsTranscriptDelete = trailing && in.row.transcriptBytes >= 1;
    look.showsTrash = trailing && !in.row.isRemintRefused;
    look.showsReason = in.row.reason.has_value();
    look.actions = rowActions(in);
    look.chipText = in.row.statusLabel();
    // The whole reason, which the row itself may cut.
    look.chipTooltip = in.row.reason.value_or(std::string());
    look.alignsTop = in.row.status == LibraryRowStatus::uploadGivenUp;
    return look;
}

LibraryRowLook::Background LibraryRowLook::background(bool hovering) const {
    // Checked wins over hover, so a ticked row keeps its tint under the pointer.
    if (isChecked) {
        return Background::checkedTint;
    }
    return hovering ? Background::hoverSurface : Background::none;
}

std::string LibraryRowLook::leadingAccessibleName(const std::string& title) const {
    switch (leading) {
        case Leading::checkbox:
            return "Select " + title;
        case Leading::play:
            return "Play " + title;
        case Leading::stop:
            return "Stop " + title;
        case Leading::emptySquare:
        case Leading::unreadableMarker:
            return {};
    }
    return {};
}

LibraryStatusChipLook LibraryStatusChipLook::of(LibraryRowStatus status,
                                                const std::optional<std::string>& label) {
    namespace P = LibraryPalette;
    std::string text = label.value_or(std::string(statusDetail(status)));
    switch (status) {
        case LibraryRowStatus::analysed:
        case LibraryRowStatus::sent:
        case LibraryRowStatus::capturing:
            return {std::move(text), P::statusOkInk(), P::statusOk()};
        case LibraryRowStatus::uploadGivenUp:
        case LibraryRowStatus::unmatched:
            return {std::move(text), P::statusWarnInk(), P::statusWarn()};
        case LibraryRowStatus::unreadable:
            return {std::move(text), P::statusRiskInk(), P::statusRisk()};
        case LibraryRowStatus::pendingUpload:
        case LibraryRowStatus::observer:
        case LibraryRowStatus::standDown:
            break;
    }
    // Statuses that break out of the switch end here with the muted tone.
    return {std::move(text), P::contentMuted(), P::contentMuted()};
}

}  // namespace ruzovired
