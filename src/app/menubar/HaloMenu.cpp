/*
 * Builds the status menu as a flat list of item values from the identity, notice, status block and
 * meetings. The member items() calls the static one, which appends the groups in order, then adds
 * the record-now note to the finished list. Entries that ask for something carry a text key, such
 * as "hide." followed by a meeting's id; nothing here runs an action. The identity texts are made
 * here too, with initials falling back on headerName.
 */
#include "menubar/HaloMenu.h"

#include "configuration/UpdateChannel.h"
#include "library/MeetingsList.h"
#include "menubar/RecordNowHotKey.h"
#include "support/Text.h"

namespace ruzovired {

namespace {

std::string haloMenuTrimmed(const std::optional<std::string>& text) {
    return text ? trimWhitespace(*text) : std::string();
}

HaloMenuItem haloMenuEntry(std::string title, std::string key, bool enabled = true) {
    HaloMenuItem item;
    item.title = std::move(title);
    item.key = std::move(key);
    item.enabled = enabled;
    return item;
}

HaloMenuItem haloMenuStatusItem(const HaloMenuStatus& block) {
    std::string title = block.headline;
    for (const auto& line : block.lines)
        title += " \u2014 " + line.text;
    auto item = haloMenuEntry(std::move(title), "status", false);
    item.view = HaloMenuItem::View::status;
    return item;
}

// The row has a view of its own, but its submenu is built by the same function as that of the
// listed meetings.
HaloMenuItem haloMenuNextItem(const HaloMenuMeetings::Next& next) {
    auto item = haloMenuEntry(next.item.title, "next");
    item.view = HaloMenuItem::View::next;
    if (!next.item.offersRecord && trimWhitespace(next.item.id).empty())
        item.enabled = false;
    else
        item.submenu = HaloMenu::meetingSubmenu(next.item);
    return item;
}

void haloMenuAppendMeetings(std::vector<HaloMenuItem>& items, const HaloMenuMeetings::Sections& meetings) {
    // Leaving before the separator matters: the fixed rows open with their own, and an empty group
    // would put two in a row.
    if (meetings.isEmpty())
        return;
    items.push_back(HaloMenuItem::separator());
    if (meetings.next)
        items.push_back(haloMenuNextItem(*meetings.next));
    // The pairs hold pointers so that the meeting lists are not copied. A day without meetings
    // gets no heading.
    for (const auto& [header, list] :
         {std::pair{"Today", &meetings.today}, std::pair{"Tomorrow", &meetings.tomorrow}}) {
        if (list->empty())
            continue;
        auto title = haloMenuEntry(header, "", false);
        title.styling = HaloMenuItem::Styling::sectionHeader;
        items.push_back(std::move(title));
        for (const auto& meeting : *list)
            items.push_back(HaloMenu::meetingItem(meeting));
    }
}

void haloMenuAppendRows(std::vector<HaloMenuItem>& items, const std::optional<HaloMenuStatus>& block,
                        bool testBuild) {
    using Row = HaloMenuStatus::Row;
    // Without a status block the full set of rows is shown, and none is disabled on the block's
    // account.
    const auto& rows = block ? block->rows : HaloMenuStatus::allRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row row = rows[i];
        // One condition covers both the start of the rows and the start of a group, so a list that
        // begins with openOrvik still gets a single separator there.
        if (i == 0 || row == Row::openOrvik || row == Row::signOut || row == Row::quit)
            items.push_back(HaloMenuItem::separator());
        auto item = haloMenuEntry(HaloMenuStatus::title(row), std::string(rawValue(row)),
                                  !(block && block->disabledRows.contains(row)));
        item.shortcut = HaloMenu::shortcut(row);
        if (row == Row::signOut)
            item.styling = HaloMenuItem::Styling::risk;
        // In a test build the update row keeps its key and place but becomes a disabled line of
        // text, even if the block would enable it.
        if (testBuild && row == Row::checkForUpdates) {
            item.title = std::string(UpdateChannel::testBuildLine);
            item.enabled = false;
        }
        items.push_back(std::move(item));
    }
}

}  // namespace

std::vector<HaloMenuItem> HaloMenu::items() const {
    auto entries = items(identity, workspaceName, notice, block, meetings, testBuild);
    if (recordNowNote) {
        const std::string key(rawValue(Row::recordNow));
        // The row is found by the key haloMenuAppendRows gave it. Status actions cannot match, as
        // their keys begin with "action.". If the block leaves the row out, the note is not shown.
        for (auto& entry : entries) {
            if (entry.key == key)
                entry.subtitle = recordNowNote;
        }
    }
    return entries;
}

std::vector<HaloMenuItem> HaloMenu::items(const std::optional<RuzoviredIdentity>& identity,
                                          const std::optional<std::string>& workspaceName,
                                          const std::optional<std::string>& notice,
                                          const std::optional<HaloMenuStatus>& block,
                                          const HaloMenuMeetings::Sections& meetings, bool testBuild) {
    std::vector<HaloMenuItem> items;
    // The block can hide the identity header; without a block the header is always there.
    if (!block || block->showsIdentity) {
        auto header = haloMenuEntry(headerName(identity, workspaceName), "", false);
        header.view = HaloMenuItem::View::header;
        items.push_back(std::move(header));
    }
    if (notice)
        items.push_back(haloMenuEntry(*notice, "unsendableNotice", false));
    if (block) {
        items.push_back(haloMenuStatusItem(*block));
        for (const auto action : block->actions) {
            // A title the block supplies for an action wins over the action's standard one.
            const auto titled = block->actionTitles.find(action);
            items.push_back(haloMenuEntry(
                titled != block->actionTitles.end() ? titled->second : HaloMenuStatus::title(action),
                "action." + std::string(rawValue(action))));
        }
    }
    haloMenuAppendMeetings(items, meetings);
    haloMenuAppendRows(items, block, testBuild);
    return items;
}

HaloMenuItem HaloMenu::meetingItem(const HaloMenuMeetings::Item& meeting) {
    auto item = haloMenuEntry(meeting.title, "");
    item.subtitle = meeting.subtitle;
    item.badge = meeting.badge;
    if (meeting.isSkipped)
        item.styling = HaloMenuItem::Styling::muted;
    // This repeats the conditions under which meetingSubmenu adds an entry, so that an enabled
    // meeting never opens an empty submenu. Change both together.
    const bool offers = meeting.offersRecord || (meeting.isSkipped && !meeting.isRecorded);
    if (!offers && trimWhitespace(meeting.id).empty())
        item.enabled = false;
    else
        item.submenu = meetingSubmenu(meeting);
    return item;
}

// A skipped, unrecorded meeting can be taken back, and one that offers recording can be recorded
// and perhaps skipped. Hiding needs an id that is not blank, since the id is what the key carries.
std::vector<HaloMenuItem> HaloMenu::meetingSubmenu(const HaloMenuMeetings::Item& meeting) {
    std::vector<HaloMenuItem> entries;
    if (meeting.isSkipped && !meeting.isRecorded)
        entries.push_back(haloMenuEntry("Record it after all", "unskip." + meeting.id));
    if (meeting.offersRecord) {
        // A promoted meeting uses the general action key without an id; another one names itself,
        // so id "m7" gives "meeting.m7".
        entries.push_back(haloMenuEntry(
            "Record now", meeting.isPromoted ? "action.recordMeeting" : "meeting." + meeting.id));
        if (meeting.offersSkip)
            entries.push_back(haloMenuEntry("Don't record", "action.skipMeeting"));
    }
    if (!trimWhitespace(meeting.id).empty())
        entries.push_back(haloMenuEntry(std::string(MeetingsList::hideFromOrvik), "hide." + meeting.id));
    return entries;
}

std::string HaloMenu::shortcut(Row row) {
    switch (row) {
        case Row::openOrvik:
            return "Ctrl+O";
        case Row::meetings:
            return "Ctrl+L";
        case Row::recordNow:
            return std::string(RecordNowHotKey::chord);
        case Row::settings:
            return "Ctrl+,";
        case Row::quit:
            return "Ctrl+Q";
        // Rows without a chord, such as signOut, end here, and so would a newly added row.
        default:
            return "";
    }
}

std::string HaloMenu::headerName(const std::optional<RuzoviredIdentity>& identity,
                                 const std::optional<std::string>& workspaceName) {
    // Without an identity only the workspace name can be chosen before the fixed fallback.
    for (const auto& candidate : {identity ? identity->displayName : std::nullopt, workspaceName,
                                  identity ? identity->email : std::nullopt}) {
        auto trimmed = haloMenuTrimmed(candidate);
        if (!trimmed.empty()) {
            return trimmed;
        }
    }
    return "Orvik";
}

std::string HaloMenu::initials(const std::optional<RuzoviredIdentity>& identity,
                               const std::optional<std::string>& workspaceName) {
    const std::string name = haloMenuTrimmed(identity ? identity->displayName : std::nullopt);
    // The display name is blank here, so headerName yields the workspace name, the e-mail or
    // "Orvik", which gives "O".
    if (name.empty()) {
        return uppercased(firstGraphemes(headerName(identity, workspaceName), 1));
    }
    std::string letters;
    int words = 0;
    std::size_t at = 0;
    // For "Ada Maria Lovelace" the first pass takes "Ada" and moves to 3, the second takes "Maria"
    // and reaches two words, so the result is "AM". A single word sets the position to the end of
    // the name and stops the loop.
    while (at < name.size() && words < 2) {
        const auto start = name.find_first_not_of(" \t", at);
        if (start == std::string::npos) {
            break;
        }
        const auto end = name.find_first_of(" \t", start);
        const auto word = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Taking a grapheme instead of a byte keeps an accented letter or a combined character
        // whole.
        letters += firstGraphemes(word, 1);
        ++words;
        at = end == std::string::npos ? name.size() : end;
    }
    return uppercased(letters);
}

}  // namespace ruzovired
