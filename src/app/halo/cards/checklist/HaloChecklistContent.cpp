/*
 * Turns a checklist and its answers into the text, flags and callbacks the card shows. make() sets
 * the header, converts the rows in order up to kShownRows through checklistRow, which uses
 * byline() and actions(), and then works out the overflow note. While the checklist has something
 * in flight, the ticks and actions of all its rows are disabled. The callbacks hold their own
 * copies of hooks, links and refs, so they do not need the checklist or the answers to stay alive.
 */
#include "halo/cards/checklist/HaloChecklistContent.h"

#include <algorithm>

#include "halo/cards/shared/HaloCardText.h"
#include "support/DateFormat.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

namespace {

const char* const kChecklistDealRiskPrefix = "Deal risk.";

HaloChecklistContent::Row checklistRow(const HaloChecklist::Row& row, bool inFlight,
                                       const HaloAnswers& answers) {
    const Whisper& whisper = row.whisper;
    HaloChecklistContent::Row shown;
    shown.ref = whisper.ref;
    shown.kind = whisper.kind;
    if (whisper.kind == Whisper::Kind::dealRisk) {
        shown.linePrefix = kChecklistDealRiskPrefix;
    }
    shown.lineText = whisper.text;
    shown.byline = HaloChecklistContent::byline(whisper, row.isDone);
    shown.isDone = row.isDone;
    shown.tickEnabled = !row.isDone && !inFlight;
    // The label is one string, prefix included: "Deal risk." and "No reply" give "Deal risk. No
    // reply".
    shown.tickLabel = shown.linePrefix ? *shown.linePrefix + " " + whisper.text : whisper.text;
    // A done row keeps an empty action list, so it offers neither a link nor a snooze.
    if (!row.isDone) {
        shown.actions = HaloChecklistContent::actions(row, answers.onOpenLink, answers.onSnooze);
        shown.actionsEnabled = !inFlight;
    }
    return shown;
}

}  // namespace

std::string HaloChecklistContent::titleFor(std::int64_t openCount) {
    // Only exactly 1 is singular; zero reads "0 open items".
    return openCount == 1 ? "1 open item" : std::to_string(openCount) + " open items";
}

std::optional<std::string> HaloChecklistContent::overflowNoteFor(std::int64_t notShown) {
    if (notShown <= 0) {
        return std::nullopt;
    }
    return std::to_string(notShown) + " more in Orvik";
}

std::optional<std::string> HaloChecklistContent::sourceDateText(
    const std::optional<std::string>& sourceDate) {
    // Both built once for the process; both read and write UTC, so the day is the
    // one written.
    static const DateFormat parser("yyyy-MM-dd");
    static const DateFormat printer("EEE d MMM");
    if (!sourceDate) {
        return std::nullopt;
    }
    // A date that does not parse is treated like a missing one: byline() leaves it out instead of
    // showing the raw text.
    const auto parsed = parser.parse(*sourceDate);
    if (!parsed) {
        return std::nullopt;
    }
    return printer.format(*parsed);
}

std::string HaloChecklistContent::byline(const Whisper& whisper, bool isDone) {
    std::vector<std::string> parts;
    // An overdue commitment reads "You" even when a speaker is set. For other kinds without a
    // speaker the part is left out.
    if (whisper.kind == Whisper::Kind::overdueCommitment) {
        parts.emplace_back("You");
    } else if (whisper.speaker) {
        parts.push_back(*whisper.speaker);
    }
    if (auto date = sourceDateText(whisper.sourceDate)) {
        parts.push_back(std::move(*date));
    }
    // This part is added in every case, so the byline is never empty; a done row shows "done
    // today" in place of the quote.
    parts.push_back(isDone ? std::string("done today") : "\u201C" + whisper.quote + "\u201D");
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The separator goes before each part but the first, so "You" and "done today" become "You
        // · done today".
        joined += (i == 0 ? "" : " \u00B7 ") + parts[i];
    }
    return joined;
}

std::vector<HaloChecklistContent::RowAction> HaloChecklistContent::actions(
    const HaloChecklist::Row& row, const std::function<void(const std::string&)>& onOpenLink,
    const std::function<void(const Whisper::Ref&)>& onSnooze) {
    std::vector<RowAction> result;
    if (row.link) {
        const std::string title = row.whisper.kind == Whisper::Kind::dealRisk ? "Open deal" : "Open task";
        // The link is copied into the lambda because row is only a reference for the length of
        // this call, while the click comes later.
        result.push_back({title, true, [onOpenLink, link = *row.link] {
                              if (hookInstalledOrLogged(onOpenLink, "opening a checklist item's link")) {
                                  onOpenLink(link);
                              }
                          }});
    }
    // Added with or without a link, so it is the only action of a row that has none. An empty
    // onSnooze makes the click do nothing.
    result.push_back({"Snooze", false, [onSnooze, ref = row.whisper.ref] {
                          if (onSnooze) {
                              onSnooze(ref);
                          }
                      }});
    return result;
}

HaloChecklistContent HaloChecklistContent::make(const HaloChecklist& checklist, const HaloAnswers& answers) {
    HaloChecklistContent content;
    content.title = titleFor(checklist.openCount());
    content.meta =
        checklist.nudge.title + " \u00B7 " + HaloCardText::countdownText(checklist.nudge.secondsUntilStart);
    const bool inFlight = checklist.inFlight.has_value();
    for (const auto& row : checklist.rows()) {
        // Done rows count towards the limit too, so they can push open ones off the card.
        if (content.rows.size() == kShownRows) {
            break;
        }
        content.rows.push_back(checklistRow(row, inFlight, answers));
    }
    content.showsError = checklist.showsError;
    // The header counts the open items; the note names those of them the card leaves out.
    const auto openShown =
        std::count_if(content.rows.begin(), content.rows.end(), [](const Row& row) { return !row.isDone; });
    // Only open rows are subtracted: 7 open items with 3 open rows among those shown leave 4 for
    // the note. If every open item is shown the difference is 0 and there is no note.
    content.overflowNote = overflowNoteFor(checklist.openCount() - openShown);
    return content;
}

}  // namespace ruzovired
