#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "halo/cards/HaloAnswers.h"
#include "halo/surface/HaloChecklist.h"

namespace ruzovired {

// What the checklist card shows of a meeting's open items: the header's count
// and meta, the first five rows with their line, byline, tick and links (what
// is enabled), the error line and the overflow note. A plain value; the row
// actions carry the card's callbacks.
struct HaloChecklistContent {
    static constexpr std::size_t kShownRows = 5;

    // One text link of a row; told apart by its title.
    struct RowAction {
        std::string title;
        bool isPrimary = false;
        std::function<void()> perform{};
    };

    struct Row {
        Whisper::Ref ref;
        Whisper::Kind kind = Whisper::Kind::overdueCommitment;
        // "Deal risk." before the text of a deal risk; none otherwise.
        std::optional<std::string> linePrefix;
        std::string lineText;
        std::string byline;
        bool isDone = false;
        bool tickEnabled = false;
        // The tick's spoken label: the line as it reads.
        std::string tickLabel;
        // None for a done row.
        std::vector<RowAction> actions;
        bool actionsEnabled = false;
    };

    std::string title;
    std::string meta;
    std::vector<Row> rows;
    bool showsError = false;
    std::optional<std::string> overflowNote;

    static HaloChecklistContent make(const HaloChecklist& checklist, const HaloAnswers& answers = {});

    // "1 open item", else "N open items".
    static std::string titleFor(std::int64_t openCount);
    // "N more in Orvik" for the open items the card does not show; nothing when
    // it shows them all.
    static std::optional<std::string> overflowNoteFor(std::int64_t notShown);
    // "Tue 3 Mar" of a "yyyy-MM-dd" date, read and written in UTC; nothing for
    // anything else.
    static std::optional<std::string> sourceDateText(const std::optional<std::string>& sourceDate);
    // Who ("You" for an overdue commitment), when, then "done today" or the quote
    // in curly quotes.
    static std::string byline(const Whisper& whisper, bool isDone);
    // "Open deal" or "Open task" when the row has a link, then "Snooze".
    static std::vector<RowAction> actions(const HaloChecklist::Row& row,
                                          const std::function<void(const std::string&)>& onOpenLink,
                                          const std::function<void(const Whisper::Ref&)>& onSnooze);
};

}  // namespace ruzovired
