/*
 * Turns one state of the hidden meetings into labels and buttons. Everything is built in the
 * constructor, which branches on the state's kind; the class has no way to update itself, so a new
 * state needs a new widget. The static text functions work from their arguments alone, and addRow
 * feeds them the stored calendar, own id and roster. Restore only reports the meeting's id and
 * leaves the row where it is.
 */
#include "library/meetings/MeetingsHiddenList.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"
#include "library/LibraryFormat.h"
#include "library/MeetingsList.h"
#include "settings/kit/SettingsButton.h"
#include "settings/kit/SettingsInk.h"
#include "support/Text.h"

namespace ruzovired {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString meetingsHiddenText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

MeetingsHiddenList::MeetingsHiddenList(MeetingHideModel::HiddenState state, ZoneCalendar calendar,
                                       std::optional<std::string> selfId, MeetingHideModel::Roster roster,
                                       std::function<void(const std::string&)> onRestore, QWidget* parent)
    : QWidget(parent),
      state_(std::move(state)),
      calendar_(calendar),
      selfId_(std::move(selfId)),
      roster_(std::move(roster)),
      onRestore_(std::move(onRestore)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
    using Kind = MeetingHideModel::HiddenState::Kind;
    switch (state_.kind) {
        // A load not yet started looks the same as one under way.
        case Kind::idle:
        case Kind::loading: {
            auto* spinner = new QProgressBar(this);
            // An equal minimum and maximum of 0 puts QProgressBar in its busy mode, which shows
            // movement without a percentage.
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setFixedSize(60, 6);
            layout->addSpacing(30);
            layout->addWidget(spinner, 0, Qt::AlignHCenter);
            layout->addSpacing(30);
            break;
        }
        case Kind::failed:
            addQuietLine(*layout, couldntLoad);
            break;
        case Kind::list:
            // After the quiet line the loop below has nothing to go over, so an empty list gets
            // the line and no rows.
            if (state_.meetings.empty()) {
                addQuietLine(*layout, noHidden);
            }
            for (const auto& meeting : state_.meetings) {
                addRow(*layout, meeting);
            }
            break;
    }
    // Takes the spare height, so the content stays at the top.
    layout->addStretch(1);
}

void MeetingsHiddenList::addQuietLine(QVBoxLayout& layout, std::string_view text) {
    auto* line = new PaletteLabel(meetingsHiddenText(text), KitFonts::font(11.76),
                                  SettingsInk::adaptive(&SettingsInk::contentFaint), false, this);
    line->setAlignment(Qt::AlignHCenter);
    layout.addSpacing(30);
    layout.addWidget(line);
    layout.addSpacing(30);
}

void MeetingsHiddenList::addRow(QVBoxLayout& layout, const HiddenMeeting& meeting) {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(28, 9, 28, 9);
    line->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new PaletteLabel(QString::fromStdString(title(meeting)),
                                      KitFonts::font(13.04, KitFonts::Weight::semibold),
                                      SettingsInk::adaptive(&SettingsInk::content), false, row));
    texts->addWidget(new PaletteLabel(QString::fromStdString(subtitle(meeting, calendar_, selfId_, roster_)),
                                      KitFonts::font(11.76),
                                      SettingsInk::adaptive(&SettingsInk::contentFaint), false, row));
    // The texts take the spare width, which pushes the button to the trailing end.
    line->addLayout(texts, 1);
    auto* restore = new SettingsButton(meetingsHiddenText(restoreText), false, row);
    // The id is copied because `meeting` is a reference and the click comes later. With `this` as
    // context the connection ends with the list. onRestore_ must hold a function, since calling an
    // empty std::function throws.
    connect(restore, &QAbstractButton::clicked, this, [this, id = meeting.id] { onRestore_(id); });
    line->addWidget(restore, 0, Qt::AlignVCenter);
    layout.addWidget(row);
}

// A missing title, an empty one and one of whitespace alone all give the fallback text.
std::string MeetingsHiddenList::title(const HiddenMeeting& meeting) {
    const auto trimmed = meeting.title ? trimWhitespace(*meeting.title) : std::string();
    return trimmed.empty() ? std::string(untitledMeeting) : trimmed;
}

std::optional<std::string> MeetingsHiddenList::hiddenByText(const HiddenMeeting& meeting,
                                                            const std::optional<std::string>& selfId,
                                                            const MeetingHideModel::Roster& roster) {
    const auto hider = meeting.hiddenBy ? trimWhitespace(*meeting.hiddenBy) : std::string();
    // A blank name counts as no name, so subtitle drops both this part and its separator.
    if (hider.empty()) {
        return std::nullopt;
    }
    return MeetingHideModel::hiddenByText(hider, selfId, roster);
}

std::string MeetingsHiddenList::subtitle(const HiddenMeeting& meeting, const ZoneCalendar& calendar,
                                         const std::optional<std::string>& selfId,
                                         const MeetingHideModel::Roster& roster) {
    std::string text;
    if (meeting.startsAt) {
        text = LibraryFormat::dayAndTime(*meeting.startsAt, calendar);
    }
    if (const auto by = hiddenByText(meeting, selfId, roster)) {
        // The separator goes in only between two parts: a start time alone or a hider alone stands
        // without it. With neither, the result is empty.
        text += (text.empty() ? "" : std::string(MeetingsList::separator)) + *by;
    }
    return text;
}

}  // namespace ruzovired
