/*
 * Exercises the overlay that lays confirmation cards over the recordings list. Presenting a
 * snapshot and a mode decides whether there is a card and which one; the tests then look up its
 * labels and buttons by text and click them. The overlay answers through callbacks, collected by a
 * recorder that must outlive it. Cards are fetched anew after each present, as a pointer from an
 * earlier one may no longer be valid.
 */
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QShortcut>
#include <QtWidgets/QLabel>

#include "app/kit/KitRendering.h"
#include "library/LibraryButton.h"
#include "library/sheets/LibraryCutoffSegment.h"
#include "library/sheets/LibrarySheetOverlay.h"

namespace ruzovired {
namespace {

// A transcript size of 0 means that the recording has none stored. Other fields keep their
// defaults.
LibraryRow sheetRow(std::int64_t transcriptBytes) {
    LibraryRow row{.id = Uuid::random()};
    row.transcriptBytes = transcriptBytes;
    row.onDiskBytes = 1'000'000;
    return row;
}

// The search goes through all levels below the card, and whole label texts are collected. A
// sentence therefore matches only if it is the complete text of one label.
QStringList sheetTexts(const QWidget& card) {
    QStringList texts;
    for (const auto* label : card.findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

// Matches the complete title and returns the first hit, or null when there is none. The children
// come back as non-const even from a const card, so the result can be clicked.
QAbstractButton* sheetButton(const QWidget& card, const QString& title) {
    for (auto* button : card.findChildren<QAbstractButton*>()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

// Records what the overlay reports.
struct SheetCalls {
    // One entry per confirmation, each with the full list of ids, so that separate confirmations
    // are not merged.
    std::vector<std::vector<Uuid>> deleted;
    std::vector<Uuid> transcripts;
    std::vector<LibraryCutoff> requested;
    int confirmedCutoffs = 0;
    std::vector<LibraryMode> selected;

    LibrarySheetOverlay::Callbacks callbacks() {
        return {.onConfirmDelete = [this](const std::vector<Uuid>& ids) { deleted.push_back(ids); },
                .onConfirmTranscriptDelete = [this](const Uuid& id) { transcripts.push_back(id); },
                .onRequestCutoff = [this](LibraryCutoff cutoff) { requested.push_back(cutoff); },
                .onConfirmCutoff = [this] { ++confirmedCutoffs; },
                .onSelect = [this](LibraryMode mode) { selected.push_back(std::move(mode)); }};
    }
};

TEST(LibrarySheetOverlay, TheDeleteCardCountsOnlyListedTranscriptsAndPassesEveryId) {
    const auto with = sheetRow(10);
    const auto without = sheetRow(0);
    // In no row of the snapshot: it adds nothing to the transcript count, yet it must still reach
    // the delete callback.
    const auto gone = Uuid::random();
    const LibrarySnapshot snapshot{.rows = {with, without}, .warningThresholdBytes = 1};
    SheetCalls calls;
    LibrarySheetOverlay overlay(calls.callbacks());
    overlay.resize(600, 400);
    const struct {
        const char* name;
        std::vector<Uuid> ids;
        std::optional<QString> transcripts;
    } cases[] = {
        {"no transcript among them", {without.id}, std::nullopt},
        {"one of two holds one",
         {with.id, without.id},
         QStringLiteral("Its stored transcript is deleted with it.")},
        {"a gone id is passed on",
         {with.id, gone},
         QStringLiteral("Its stored transcript is deleted with it.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The size on the card comes from the mode and not from the rows. The first case has a
        // single recording of 1'000'000 bytes, and the card still says 2 MB.
        overlay.present(snapshot,
                        LibraryMode{LibraryMode::ConfirmingDelete{.ids = c.ids, .bytes = 2'000'000}});
        ASSERT_NE(overlay.card(), nullptr);
        const auto texts = sheetTexts(*overlay.card());
        EXPECT_TRUE(texts.contains(QStringLiteral(
            "This permanently removes 2 MB of audio from this computer. It cannot be recovered.")));
        EXPECT_EQ(texts.contains(QStringLiteral("Its stored transcript is deleted with it.")),
                  c.transcripts.has_value());
        sheetButton(*overlay.card(), QStringLiteral("Delete permanently"))->click();
        EXPECT_EQ(calls.deleted.back(), c.ids);
    }
    sheetButton(*overlay.card(), QStringLiteral("Cancel"))->click();
    // Exactly one entry: cancelling asks for the default mode, and the three confirmations before
    // it asked for no change of mode.
    EXPECT_EQ(calls.selected, std::vector<LibraryMode>{LibraryMode{}});
}

TEST(LibrarySheetOverlay, TheCutoffCardAsksAgainForAnySegmentAndConfirmsOnlyAPlanThatDeletesSomething) {
    SheetCalls calls;
    LibrarySheetOverlay overlay(calls.callbacks());
    overlay.resize(600, 400);
    overlay.present(
        {}, LibraryMode{LibraryMode::ChoosingCutoff{LibraryCutoffPlan{.cutoff = LibraryCutoff::months6}}});
    ASSERT_NE(overlay.card(), nullptr);
    const auto segments = overlay.card()->findChildren<LibraryCutoffSegment*>();
    ASSERT_EQ(segments.size(), 4);
    QStringList titles;
    for (const auto* segment : segments) {
        titles << segment->text();
        EXPECT_EQ(segment->isSelected(), segment->text() == QStringLiteral("6 months"));
    }
    EXPECT_EQ(titles, (QStringList{"30 days", "90 days", "6 months", "1 year"}));
    // The third segment, 6 months, is already selected and is reported all the same; the overlay
    // does not filter out a repeated choice.
    segments[2]->click();
    segments[0]->click();
    EXPECT_EQ(calls.requested, (std::vector<LibraryCutoff>{LibraryCutoff::months6, LibraryCutoff::days30}));

    struct Case {
        const char* name;
        LibraryCutoffPlan plan;
        QString impact;
        QString button;
        bool enabled;
    };
    // The number of ids in the plan drives the wording and the button. With none, the button reads
    // "Delete 0 recordings" and is disabled; with one, the singular is used and it can be pressed.
    const Case cases[] = {
        {"nothing older", LibraryCutoffPlan{.cutoff = LibraryCutoff::months6},
         QStringLiteral("Nothing was recorded before this cut-off, so there is nothing to delete."),
         QStringLiteral("Delete 0 recordings"), false},
        {"one older",
         LibraryCutoffPlan{.cutoff = LibraryCutoff::year1, .ids = {Uuid::random()}, .bytes = 2'000'000},
         QStringLiteral("This deletes 1 recording and frees 2 MB. The audio cannot be recovered, "
                        "and Orvik does not hold a copy."),
         QStringLiteral("Delete 1 recording"), true},
    };
    for (const auto& c : cases) {
        overlay.present({}, LibraryMode{LibraryMode::ChoosingCutoff{c.plan}});
        ASSERT_NE(overlay.card(), nullptr) << c.name;
        EXPECT_TRUE(sheetTexts(*overlay.card()).contains(c.impact)) << c.name;
        auto* confirm = sheetButton(*overlay.card(), c.button);
        ASSERT_NE(confirm, nullptr) << c.name;
        EXPECT_EQ(confirm->isEnabled(), c.enabled) << c.name;
        const int before = calls.confirmedCutoffs;
        // QAbstractButton::click does nothing on a disabled button, so the count must stay the
        // same for the empty plan and rise by one for the other.
        confirm->click();
        EXPECT_EQ(calls.confirmedCutoffs, before + (c.enabled ? 1 : 0)) << c.name;
    }
}

TEST(LibrarySheetOverlay, BrowsingShowsNothingAndCardsKeepTheirMargins) {
    SheetCalls calls;
    LibrarySheetOverlay overlay(calls.callbacks());
    // Without a card the overlay still lies above the list, so it must let the mouse through. The
    // last check of this test shows that it takes the mouse again once a card is up.
    for (const auto& mode : {LibraryMode{}, LibraryMode{LibraryMode::Selecting{}}}) {
        overlay.present({}, mode);
        EXPECT_EQ(overlay.card(), nullptr);
        EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    const auto transcript =
        LibraryMode{LibraryMode::ConfirmingTranscriptDelete{.id = Uuid::random(), .bytes = 999}};
    // Pairs of overlay width and expected card width. At 600 the card is 430 wide and starts at
    // (600 - 430) / 2 = 85; at 400 it shrinks to 348, which leaves 26 on either side.
    const std::vector<std::pair<int, int>> widths{{600, 430}, {400, 348}};
    for (const auto& [area, card] : widths) {
        overlay.resize(area, 400);
        overlay.present({}, transcript);
        ASSERT_NE(overlay.card(), nullptr);
        EXPECT_EQ(overlay.card()->geometry().width(), card) << area;
        EXPECT_EQ(overlay.card()->geometry().top(), 22);
        EXPECT_EQ(overlay.card()->geometry().left(), (area - card) / 2) << area;
    }
    EXPECT_FALSE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
}

// A card is a dialog to the user: Escape dismisses it as Cancel does, from anywhere in the window,
// and does nothing to the window while no card shows.
TEST(LibrarySheetOverlay, EscapeDismissesACardAndOnlyWhileOneShows) {
    SheetCalls calls;
    LibrarySheetOverlay overlay(calls.callbacks());
    // The shortcut belongs to the overlay itself and exists before anything is presented. The same
    // object is then switched on and off as modes change.
    auto* escape = overlay.findChild<QShortcut*>();
    ASSERT_NE(escape, nullptr);
    EXPECT_EQ(escape->key(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(escape->context(), Qt::WindowShortcut);
    const std::vector<std::pair<LibraryMode, bool>> cases{
        {LibraryMode{}, false},
        {LibraryMode{LibraryMode::Selecting{}}, false},
        {LibraryMode{LibraryMode::ConfirmingTranscriptDelete{.id = Uuid::random(), .bytes = 9}}, true},
        {LibraryMode{LibraryMode::ChoosingCutoff{}}, true},
        {LibraryMode{LibraryMode::ConfirmingDelete{.ids = {Uuid::random()}}}, true},
    };
    for (const auto& [mode, dismissable] : cases) {
        overlay.present({}, mode);
        // On failure the index of the mode's variant alternative tells which case it was.
        EXPECT_EQ(escape->isEnabled(), dismissable) << mode.value.index();
    }
    calls.selected.clear();
    // Emitting the signal directly needs neither a visible window nor keyboard focus. The last
    // mode presented above is a delete confirmation, so a card is up at this point.
    emit escape->activated();
    ASSERT_EQ(calls.selected.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<LibraryMode::Browsing>(calls.selected.front().value));
}

TEST(LibrarySheetOverlay, EachCardRendersInBothAppearances) {
    const auto with = sheetRow(10);
    const LibrarySnapshot snapshot{.rows = {with}, .warningThresholdBytes = 1};
    const struct {
        const char* name;
        LibraryMode mode;
    } cards[] = {
        {"delete", LibraryMode{LibraryMode::ConfirmingDelete{.ids = {with.id}, .bytes = 1'350'000}}},
        {"transcript", LibraryMode{LibraryMode::ConfirmingTranscriptDelete{.id = with.id, .bytes = 2'500}}},
        {"cutoff", LibraryMode{LibraryMode::ChoosingCutoff{LibraryCutoffPlan{
                       .cutoff = LibraryCutoff::days90, .ids = {with.id}, .bytes = 1'000'000}}}},
    };
    // Saving an image does not create the folder. The pictures are there to be looked at; the test
    // itself only demands that rendering gives an image.
    QDir().mkpath(QStringLiteral("library-snapshots"));
    for (const auto& c : cards) {
        for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            SCOPED_TRACE(c.name);
            const auto image = testing::snapshotImage(
                [&] {
                    auto overlay = std::make_unique<LibrarySheetOverlay>(LibrarySheetOverlay::Callbacks{});
                    // The minimum also bounds later resizes, so the overlay cannot end up smaller
                    // than 520 by 300 when it is captured. It gets its size before present, as in
                    // the other tests.
                    overlay->setMinimumSize(520, 300);
                    overlay->resize(520, 300);
                    overlay->present(snapshot, c.mode);
                    return overlay;
                },
                520, scheme);
            ASSERT_FALSE(image.isNull());
            // Card and appearance make up the name, as in "sheet-delete-dark.png", so no picture
            // overwrites another.
            image.save(QStringLiteral("library-snapshots/sheet-") + c.name +
                       (scheme == ColorScheme::dark ? "-dark.png" : "-light.png"));
        }
    }
}

}  // namespace
}  // namespace ruzovired
