/*
 * Turns library snapshots and modes into what the recordings list shows, checked first as plain
 * values and then as live widgets. The LibraryViewLook tests hand inputs from listInputs to static
 * functions and compare the answers, so they build no widget. The LibraryView tests present the
 * same kind of inputs to a real widget, click its controls and read the reports gathered in
 * ListCalls. In the click test a control only reports a wish; the list moves on when the test
 * presents new inputs.
 */
#include <gtest/gtest.h>

#include <QtWidgets/QScrollArea>

#include "library/LibraryButton.h"
#include "library/list/LibraryView.h"
#include "library/rows/LibraryRowGlyphButton.h"
#include "library/rows/LibraryRowView.h"
#include "library/sheets/LibrarySheetOverlay.h"

namespace ruzovired {
namespace {

using Instant = std::chrono::system_clock::time_point;

// The id is new on every call, so rows of equal size stay distinct. sizeText holds the bare
// digits, "1500" for 1500 bytes, so a text such as "2 KB" in a look cannot have been copied from
// it.
LibraryRow listRow(std::int64_t bytes, std::optional<Instant> createdAt = std::nullopt) {
    LibraryRow row{.id = Uuid::random(), .title = "Call"};
    row.onDiskBytes = bytes;
    row.sizeText = std::to_string(bytes);
    row.createdAt = createdAt;
    return row;
}

// UTC is fixed here so that expected dates do not depend on the machine's time zone. The default
// mode is plain browsing.
LibraryViewLook::Inputs listInputs(std::vector<LibraryRow> rows, std::int64_t threshold,
                                   LibraryMode mode = {}) {
    return {.snapshot = {.rows = std::move(rows), .warningThresholdBytes = threshold},
            .calendar = *ZoneCalendar::named("UTC"),
            .mode = std::move(mode)};
}

// The comparison is strict: 600 + 400 equals the threshold of 1000 and shows nothing, while 601 +
// 400 = 1001 does. In the last case the total of 0 is above -1, so the empty list has to suppress
// the banner by itself.
TEST(LibraryViewLook, TheBannerShowsOnlyAboveTheThresholdAndNeverOnAnEmptyList) {
    const struct {
        const char* name;
        std::vector<LibraryRow> rows;
        std::int64_t threshold;
        bool banner;
        bool empty;
    } cases[] = {
        {"exactly at the threshold", {listRow(600), listRow(400)}, 1000, false, false},
        {"one byte over", {listRow(601), listRow(400)}, 1000, true, false},
        {"empty, with a threshold below zero", {}, -1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto look = LibraryViewLook::of(listInputs(c.rows, c.threshold));
        EXPECT_EQ(look.showsBanner, c.banner);
        EXPECT_EQ(look.showsEmptyState, c.empty);
        if (c.banner) {
            EXPECT_TRUE(look.bannerText.starts_with("Recordings are using 1 KB")) << look.bannerText;
        }
    }
}

// The count comes from the chosen ids and the size from the listed rows, so the two can disagree.
// With one kept row of 1500 bytes and one id that has left the list, the bar says 2 selected but
// still 2 KB, which is 1.5 KB rounded up. The ids passed on for deletion include the missing one.
TEST(LibraryViewLook, TheBulkBarSumsOnlyRowsStillListedButCountsEveryChosenId) {
    const auto kept = listRow(1'500);
    const auto gone = Uuid::random();
    const struct {
        const char* name;
        std::set<Uuid> chosen;
        std::string summary;
        std::string deleteTitle;
        bool enabled;
    } cases[] = {
        {"nothing chosen", {}, "0 selected \u00b7 0 B", "Delete 0 recordings\u2026", false},
        {"one listed", {kept.id}, "1 selected \u00b7 2 KB", "Delete 1 recording\u2026", true},
        {"one listed, one gone",
         {kept.id, gone},
         "2 selected \u00b7 2 KB",
         "Delete 2 recordings\u2026",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto look =
            LibraryViewLook::of(listInputs({kept}, 1'000'000, LibraryMode{LibraryMode::Selecting{c.chosen}}));
        ASSERT_TRUE(look.bulkBar.has_value());
        EXPECT_EQ(look.bulkBar->summary, c.summary);
        EXPECT_EQ(look.bulkBar->deleteTitle, c.deleteTitle);
        EXPECT_EQ(look.bulkBar->deleteEnabled, c.enabled);
        EXPECT_EQ(look.bulkBar->ids.size(), c.chosen.size());
    }
    EXPECT_FALSE(
        LibraryViewLook::of(listInputs({}, 1, LibraryMode{LibraryMode::Selecting{}})).bulkBar.has_value())
        << "an empty list has no bulk bar, even while selecting";
}

// EXPECT_EQ compares doubles exactly, so 0.4 and 1.0 have to be the very values the look holds.
TEST(LibraryViewLook, ConfirmationsDimTheListAndOtherModesDoNot) {
    const auto row = listRow(10);
    const struct {
        const char* name;
        LibraryMode mode;
        double opacity;
    } cases[] = {
        {"browsing", {}, 1.0},
        {"selecting", LibraryMode{LibraryMode::Selecting{}}, 1.0},
        {"confirming a delete", LibraryMode{LibraryMode::ConfirmingDelete{{row.id}, 10}}, 0.4},
        {"confirming a transcript delete", LibraryMode{LibraryMode::ConfirmingTranscriptDelete{row.id, 3}},
         0.4},
        {"choosing a cut-off", LibraryMode{LibraryMode::ChoosingCutoff{}}, 0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LibraryViewLook::of(listInputs({row}, 100, c.mode)).contentOpacity, c.opacity);
    }
}

TEST(LibraryViewLook, TheFooterNamesTheOldestDateOnlyWhenSomeRowHasOne) {
    // sys_days is midnight UTC, so this is 09:00 on 3 March 2026. The other dated row falls on 5
    // March and stands first, which means the footer must search for the earliest date and not
    // take the first row's.
    const Instant march = std::chrono::sys_days(std::chrono::year{2026} / 3 / 3) + std::chrono::hours(9);
    const struct {
        const char* name;
        std::vector<LibraryRow> rows;
        std::optional<std::string> oldest;
    } cases[] = {
        {"dated rows",
         {listRow(2'000, march + std::chrono::days(2)), listRow(500, march)},
         "Oldest 3 Mar 2026"},
        {"undated rows", {listRow(2'000)}, std::nullopt},
        {"no rows", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto inputs = listInputs(c.rows, 1'000'000);
        // The footer has to be asked for. With this flag an empty list still gets a summary, and
        // without it, as in the last check of this test, there is none.
        inputs.showsMeetingsFooter = true;
        const auto look = LibraryViewLook::of(inputs);
        ASSERT_TRUE(look.footerSummary.has_value());
        EXPECT_TRUE(look.footerSummary->starts_with("Recordings on this computer \u00b7 "))
            << *look.footerSummary;
        EXPECT_EQ(look.footerOldest, c.oldest);
    }
    EXPECT_FALSE(LibraryViewLook::of(listInputs({}, 1)).footerSummary.has_value());
}

// The row's id is put into one input at a time while another id, or another mode, fills the rest.
// A different playing id leaves the row not playing, and an id held by a delete confirmation does
// not count as a tick.
TEST(LibraryViewLook, ARowIsPlayingCheckedOrRetryingOnlyByItsOwnId) {
    const auto row = listRow(10);
    auto inputs = listInputs({row}, 100, LibraryMode{LibraryMode::Selecting{{row.id}}});
    inputs.playingId = Uuid::random();
    inputs.retryingIds = {row.id};
    auto flags = LibraryViewLook::rowInputs(row, inputs);
    EXPECT_TRUE(flags.isSelecting);
    EXPECT_TRUE(flags.isChecked);
    EXPECT_FALSE(flags.isPlaying);
    EXPECT_TRUE(flags.isRetrying);

    inputs.mode = LibraryMode{LibraryMode::ConfirmingDelete{{row.id}, 10}};
    inputs.playingId = row.id;
    flags = LibraryViewLook::rowInputs(row, inputs);
    EXPECT_FALSE(flags.isSelecting);
    EXPECT_FALSE(flags.isChecked) << "only a selection checks rows";
    EXPECT_TRUE(flags.isPlaying);
}

// Outside a selection the answer is nullopt rather than an unchanged mode, even when the
// confirmation already holds the id. Inside one, adding b to {a} gives {a, b}, and toggling a in
// {a, b} leaves {b}.
TEST(LibraryViewLook, ToggleChangesOnlyASelection) {
    const auto a = Uuid::random();
    const auto b = Uuid::random();
    EXPECT_EQ(LibraryViewLook::toggled(LibraryMode{}, a), std::nullopt);
    EXPECT_EQ(LibraryViewLook::toggled(LibraryMode{LibraryMode::ConfirmingDelete{{a}, 1}}, a), std::nullopt);
    EXPECT_EQ(LibraryViewLook::toggled(LibraryMode{LibraryMode::Selecting{{a}}}, b),
              (LibraryMode{LibraryMode::Selecting{{a, b}}}));
    EXPECT_EQ(LibraryViewLook::toggled(LibraryMode{LibraryMode::Selecting{{a, b}}}, a),
              (LibraryMode{LibraryMode::Selecting{{b}}}));
}

// Records what the list asks of its host.
struct ListCalls {
    // One inner vector is one request, so a bulk delete and a single row's trash button are
    // recorded in the same form.
    std::vector<std::vector<Uuid>> requestedDeletes;
    std::vector<LibraryCutoff> cutoffs;
    // Whole modes the list asks its host to switch to, in the order of the clicks.
    std::vector<LibraryMode> selected;
    std::vector<Uuid> played;

    // The lambdas keep a pointer to this object, so it must stay in place and outlive the view.
    // The tests declare it before the view, which is therefore destroyed first.
    LibraryView::Callbacks callbacks() {
        return {.onPlay = [this](const Uuid& id) { played.push_back(id); },
                .onRequestDelete = [this](const std::vector<Uuid>& ids) { requestedDeletes.push_back(ids); },
                .onRequestCutoff = [this](LibraryCutoff cutoff) { cutoffs.push_back(cutoff); },
                .onSelect = [this](LibraryMode mode) { selected.push_back(std::move(mode)); }};
    }
};

TEST(LibraryView, ARefreshKeepsEachRecordingsRowAndFollowsTheSnapshotsOrder) {
    ListCalls calls;
    LibraryView view(calls.callbacks());
    const auto first = listRow(10);
    const auto second = listRow(20);
    const auto third = listRow(30);
    view.present(listInputs({first, second, third}, 1'000));
    auto* secondView = view.rowView(second.id);
    ASSERT_NE(secondView, nullptr);
    // Hovering is state that lives in the row widget and not in the inputs. It would be lost if
    // the refresh built a new widget for the same recording.
    secondView->setHoveringForDisplay(true);

    // The copy keeps the id and changes only the title, so the row has to be matched by id. The
    // new list also drops the first recording and puts the third ahead of the second.
    auto renamed = second;
    renamed.title = "Renamed";
    view.present(listInputs({third, renamed}, 1'000));
    EXPECT_EQ(view.rowView(second.id), secondView);
    EXPECT_TRUE(secondView->isHovering());
    EXPECT_EQ(secondView->inputs().row.title, "Renamed");
    EXPECT_EQ(view.rowView(first.id), nullptr);
    const auto ordered = view.rowViews();
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered[0]->inputs().row.id, third.id);
    EXPECT_EQ(ordered[1], secondView);
}

TEST(LibraryView, RowsBannerAndBulkBarReportTheirIntents) {
    ListCalls calls;
    LibraryView view(calls.callbacks());
    const auto row = listRow(2'000);
    // 2000 bytes against a threshold of 1000 brings up the banner, and an empty selection brings
    // up the bulk bar with its delete button disabled. The checks use isHidden because the view is
    // never shown, and isVisible would be false for its children in any case.
    view.present(listInputs({row}, 1'000, LibraryMode{LibraryMode::Selecting{}}));
    ASSERT_FALSE(view.banner()->isHidden());
    ASSERT_FALSE(view.bulkBar()->isHidden());
    EXPECT_FALSE(view.bulkDeleteButton()->isEnabled());

    view.bannerButton()->click();
    // Cancel reports the browsing mode, but the view keeps the empty selection it was given. The
    // tick that follows therefore still asks for a selection holding just this row.
    view.bulkCancelButton()->click();
    auto* box = qobject_cast<LibraryRowGlyphButton*>(view.rowView(row.id)->leadingControl());
    ASSERT_NE(box, nullptr);
    box->click();
    EXPECT_EQ(calls.cutoffs, std::vector<LibraryCutoff>{LibraryCutoff::days90});
    EXPECT_EQ(calls.selected,
              (std::vector<LibraryMode>{LibraryMode{}, LibraryMode{LibraryMode::Selecting{{row.id}}}}));

    // The selection has to be presented with the row in it first, because click() does nothing on
    // a disabled button.
    view.present(listInputs({row}, 1'000, LibraryMode{LibraryMode::Selecting{{row.id}}}));
    view.bulkDeleteButton()->click();
    view.present(listInputs({row}, 1'000));
    view.rowView(row.id)->trashButton()->click();
    EXPECT_EQ(calls.requestedDeletes, (std::vector<std::vector<Uuid>>{{row.id}, {row.id}}));
}

TEST(LibraryView, AConfirmingModeDimsTheListUnderAFullOpacityCard) {
    LibraryView view({});
    view.resize(600, 500);
    const auto row = listRow(10);
    view.present(listInputs({row}, 100, LibraryMode{LibraryMode::ConfirmingDelete{{row.id}, 10}}));
    EXPECT_DOUBLE_EQ(view.contentOpacity(), 0.4);
    ASSERT_NE(view.overlay()->card(), nullptr);
    // A graphics effect applies to a widget together with its children. The overlay must have
    // none, or the card would fade along with the list.
    EXPECT_EQ(view.overlay()->graphicsEffect(), nullptr);
    view.present(listInputs({}, 100, LibraryMode{LibraryMode::ChoosingCutoff{}}));
    EXPECT_FALSE(view.emptyState()->isHidden());
    EXPECT_NE(view.overlay()->card(), nullptr) << "the card shows over an empty list too";
}

TEST(LibraryView, BesideAndBelowAnOpenCardTheRowsStillTakeThePointer) {
    LibraryView view({});
    const auto first = listRow(10);
    std::vector<LibraryRow> rows{first};
    // Twelve more rows make thirteen, so that rows reach below the card. Their sizes add up to 88
    // bytes, far under the threshold, which keeps the banner out of the layout.
    for (int index = 0; index < 12; ++index) {
        rows.push_back(listRow(index + 1));
    }
    view.present(listInputs(rows, 1'000'000, LibraryMode{LibraryMode::ConfirmingDelete{{first.id}, 10}}));
    // This lets show() lay out the widgets without a window appearing. The card's geometry is read
    // only after that.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(600, 900);
    view.show();
    auto* card = view.overlay()->card();
    ASSERT_NE(card, nullptr);
    // childAt returns the innermost widget, perhaps a label within the card, so the parents are
    // walked up to find out whether it belongs to the ancestor. A null widget counts as outside.
    const auto isInside = [](QWidget* widget, QWidget* ancestor) {
        for (; widget != nullptr; widget = widget->parentWidget()) {
            if (widget == ancestor) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(isInside(view.childAt(card->geometry().center()), card));
    // The card's geometry is in its parent's coordinates and childAt takes the view's. Using one
    // for the other holds while that parent starts at the view's top left corner.
    const QPoint below(300, card->geometry().bottom() + 40);
    const QPoint beside(5, card->geometry().center().y());
    for (const auto& point : {below, beside}) {
        auto* hit = view.childAt(point);
        EXPECT_FALSE(isInside(hit, view.overlay())) << point.x() << "," << point.y();
    }
}

TEST(LibraryView, TheWidthIsFixedUnlessTheHostAsksToFill) {
    LibraryView view({});
    view.present(listInputs({listRow(1)}, 100));
    EXPECT_EQ(view.minimumWidth(), 600);
    EXPECT_EQ(view.maximumWidth(), 600);
    auto filling = listInputs({listRow(1)}, 100);
    filling.fillsWidth = true;
    // The same view is presented again, so the limits of 600 set by the first call have to be
    // lifted and not merely left unset.
    view.present(filling);
    EXPECT_EQ(view.minimumWidth(), 0);
    EXPECT_GT(view.maximumWidth(), 600);
}

TEST(LibraryView, WithoutScrollingTheRowsTakeTheirFullHeight) {
    LibraryView view({});
    auto inputs = listInputs({listRow(1), listRow(2), listRow(3)}, 100);
    inputs.scrollsRows = false;
    view.present(inputs);
    EXPECT_EQ(view.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // With the scroll bar off, any row beyond the area's height would be out of reach. The bound
    // is a minimum because spacing or margins may add to the three rows.
    EXPECT_GE(view.scrollArea()->minimumHeight(), 3 * view.rowViews().front()->sizeHint().height());
}

}  // namespace
}  // namespace ruzovired
