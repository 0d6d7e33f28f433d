/*
 * Follows a recording's row from its data to its widget. Pure functions first turn a row and the
 * list's flags into a look: the leading control, trailing buttons, actions, tooltip and tint. The
 * widget tests then present such inputs to a row view, click its controls and read the recorded
 * callbacks. Presenting again updates the same view in place, so several tests check what must
 * survive an update and what must go. The last one compares rendered pixels with colours computed
 * from the palette.
 */
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QLayout>

#include "app/kit/KitRendering.h"
#include "library/LibraryButton.h"
#include "library/LibraryPalette.h"
#include "library/rows/LibraryPlayButton.h"
#include "library/rows/LibraryRowGlyphButton.h"
#include "library/rows/LibraryRowView.h"
#include "library/rows/LibraryStatusChip.h"
#include "library/rows/LibraryUnreadableMarker.h"

namespace ruzovired {
namespace {

using Leading = LibraryRowLook::Leading;
using Action = LibraryStuckRowAction;

// Only a given-up row gets a reason here, and the transcript size is left at its default. Tests
// that want a transcript button set the size themselves.
LibraryRow rowLookRow(LibraryRowStatus status) {
    LibraryRow row{.id = Uuid::random(), .title = "Weekly sync", .subtitle = "Today, 14:05 \u00b7 32 min"};
    row.status = status;
    row.sizeText = "1.4 MB";
    if (status == LibraryRowStatus::uploadGivenUp) {
        row.reason = "Orvik refused it after 5 tries";
    }
    return row;
}

// The table fills these fields by position, so their order matters. The actions are compared as a
// sequence: the right buttons in the wrong order fail too.
struct RowLookCase {
    const char* name;
    LibraryRowLook::Inputs inputs;
    Leading leading;
    bool transcriptDelete;
    bool trash;
    std::vector<Action> actions;
};

// A plain function pointer is enough because the adjusting lambdas capture nothing; null leaves
// the row as built.
LibraryRowLook::Inputs rowLookInputs(LibraryRowStatus status, bool selecting, bool playing,
                                     void (*adjust)(LibraryRow&) = nullptr) {
    auto row = rowLookRow(status);
    if (adjust) {
        adjust(row);
    }
    return {.row = row, .isSelecting = selecting, .isPlaying = playing};
}

TEST(LibraryRowLook, TheControlsFollowTheRowAndTheListsFlags) {
    const auto inFlight = [](LibraryRow& row) { row.isInFlight = true; };
    const auto transcript = [](LibraryRow& row) { row.transcriptBytes = 1; };
    const auto refused = [](LibraryRow& row) { row.isRemintRefused = true; };
    // Retrying is a flag of the inputs and not of the row, so an adjusting function, which sees
    // just the row, cannot set it.
    auto retrying = rowLookInputs(LibraryRowStatus::uploadGivenUp, false, false);
    retrying.isRetrying = true;
    // The cases pin down which condition wins. While selecting, the leading control is a checkbox,
    // or an empty square for a row in flight, and trailing buttons and actions go away. While
    // browsing, stop beats the unreadable marker, which beats play. The trash is also withheld
    // from a row in flight and from a refused re-link, whose delete action takes its place.
    const RowLookCase cases[] = {
        {"in flight while selecting: the empty square and nothing trailing",
         rowLookInputs(LibraryRowStatus::capturing, true, false, inFlight),
         Leading::emptySquare,
         false,
         false,
         {}},
        {"in flight while browsing: play but no trailing buttons",
         rowLookInputs(LibraryRowStatus::capturing, false, false, inFlight),
         Leading::play,
         false,
         false,
         {}},
        {"unreadable: the marker, and the trash",
         rowLookInputs(LibraryRowStatus::unreadable, false, false),
         Leading::unreadableMarker,
         false,
         true,
         {}},
        {"unreadable while selecting can be checked",
         rowLookInputs(LibraryRowStatus::unreadable, true, false),
         Leading::checkbox,
         false,
         false,
         {}},
        {"playing shows stop even when unreadable",
         rowLookInputs(LibraryRowStatus::unreadable, false, true),
         Leading::stop,
         false,
         true,
         {}},
        {"playing while selecting shows the box",
         rowLookInputs(LibraryRowStatus::sent, true, true),
         Leading::checkbox,
         false,
         false,
         {}},
        {"a transcript of one byte gets its button",
         rowLookInputs(LibraryRowStatus::analysed, false, false, transcript),
         Leading::play,
         true,
         true,
         {}},
        {"given up: retry then export, and the trash",
         rowLookInputs(LibraryRowStatus::uploadGivenUp, false, false),
         Leading::play,
         false,
         true,
         {Action::retry, Action::export_}},
        {"given up while retrying: the disabled retrying button first",
         retrying,
         Leading::play,
         false,
         true,
         {Action::retrying, Action::export_}},
        {"refused re-link: export and delete, no trash",
         rowLookInputs(LibraryRowStatus::uploadGivenUp, false, false, refused),
         Leading::play,
         false,
         false,
         {Action::export_, Action::delete_}},
        {"given up while selecting keeps no actions",
         rowLookInputs(LibraryRowStatus::uploadGivenUp, true, false),
         Leading::checkbox,
         false,
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto look = LibraryRowLook::of(c.inputs);
        EXPECT_EQ(look.leading, c.leading);
        EXPECT_EQ(look.showsTranscriptDelete, c.transcriptDelete);
        EXPECT_EQ(look.showsTrash, c.trash);
        EXPECT_EQ(look.actions, c.actions);
    }
}

TEST(LibraryRowLook, AGivenUpRowIsTopAlignedWithItsReasonRepeatedInTheChipTooltip) {
    // Selecting on purpose: the actions disappear in that mode, but the reason, the top alignment
    // and the tooltip must not go with them.
    const auto givenUp = LibraryRowLook::of(rowLookInputs(LibraryRowStatus::uploadGivenUp, true, false));
    EXPECT_TRUE(givenUp.alignsTop);
    EXPECT_TRUE(givenUp.showsReason) << "selection keeps the reason";
    EXPECT_EQ(givenUp.chipTooltip, "Orvik refused it after 5 tries");

    const auto sent = LibraryRowLook::of(rowLookInputs(LibraryRowStatus::sent, false, false));
    EXPECT_FALSE(sent.alignsTop);
    EXPECT_FALSE(sent.showsReason);
    EXPECT_EQ(sent.chipTooltip, "");
}

TEST(LibraryRowLook, ACheckedRowKeepsItsTintWhateverThePointerDoes) {
    auto inputs = rowLookInputs(LibraryRowStatus::sent, true, false);
    // Being checked is a separate flag from selecting, so it is set on top of it. The argument of
    // background says whether the pointer is over the row; the checked tint is chosen first, then
    // the hover surface, then nothing.
    inputs.isChecked = true;
    const auto checked = LibraryRowLook::of(inputs);
    EXPECT_EQ(checked.background(true), LibraryRowLook::Background::checkedTint);
    EXPECT_EQ(checked.background(false), LibraryRowLook::Background::checkedTint);
    const auto plain = LibraryRowLook::of(rowLookInputs(LibraryRowStatus::sent, false, false));
    EXPECT_EQ(plain.background(true), LibraryRowLook::Background::hoverSurface);
    EXPECT_EQ(plain.background(false), LibraryRowLook::Background::none);
}

TEST(LibraryStatusChipLook, TheTextFollowsTheLabelAndTheToneFollowsTheStatus) {
    namespace P = LibraryPalette;
    // Without a label the text comes from the status; a label replaces the text but not the ink.
    // The last case has both, and its warn ink still comes from the given-up status.
    const struct {
        const char* name;
        LibraryRowStatus status;
        std::optional<std::string> label;
        std::string text;
        AdaptiveColor ink;
    } cases[] = {
        {"analysed without a label", LibraryRowStatus::analysed, std::nullopt, "analyzed", P::statusOkInk()},
        {"pending without a label", LibraryRowStatus::pendingUpload, std::nullopt, "not yet sent to Orvik",
         P::contentMuted()},
        {"stand-down without a label", LibraryRowStatus::standDown, std::nullopt,
         "kept on this computer \u2014 not transcribed", P::contentMuted()},
        {"unreadable in the risk tone", LibraryRowStatus::unreadable, std::nullopt,
         "metadata damaged \u2014 cannot play, can still delete", P::statusRiskInk()},
        {"a refused re-link keeps the warn tone", LibraryRowStatus::uploadGivenUp, "Can't be sent",
         "Can't be sent", P::statusWarnInk()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto look = LibraryStatusChipLook::of(c.status, c.label);
        EXPECT_EQ(look.text, c.text);
        EXPECT_EQ(look.ink, c.ink);
    }
}

TEST(LibraryStuckRowButton, EachActionHasItsTitleLookAndSpokenLabel) {
    using Kind = LibraryButtonStyle::Kind;
    // The expected values are positional: title, kind, whether it is enabled, spoken name. Only
    // retrying is disabled and only delete has the danger kind. The recording's name appears in
    // the spoken name and not in the visible title, so that rows sound different to a screen
    // reader.
    const struct {
        Action action;
        LibraryStuckRowButton expected;
    } cases[] = {
        {Action::retry, {"Retry upload", Kind::normal, true, "Retry upload of Sync"}},
        {Action::retrying, {"Retrying\u2026", Kind::normal, false, "Retrying upload of Sync"}},
        {Action::export_, {"Export audio\u2026", Kind::normal, true, "Export audio of Sync"}},
        {Action::delete_, {"Delete\u2026", Kind::danger, true, "Delete Sync"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.accessibleName);
        EXPECT_EQ(LibraryStuckRowButton::of(c.action, "Sync"), c.expected);
    }
}

// Records which of the row's callbacks ran.
struct RowViewCalls {
    std::vector<std::string> calls;
    LibraryRowView::Callbacks callbacks() {
        // Each callback keeps a pointer to this recorder, so the recorder must outlive the view
        // and stay where it is. The name is copied into the inner lambda because the parameter
        // ends with the outer call.
        const auto note = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        // Designated initialisers have to follow the order in which the callbacks are declared.
        return {.onPlay = note("play"),
                .onStop = note("stop"),
                .onDelete = note("delete"),
                .onDeleteTranscript = note("transcript"),
                .onToggle = note("toggle"),
                .onRetryUpload = note("retry"),
                .onExport = note("export")};
    }
};

// Keeps the order in which the view returns its buttons, so comparing with a list checks their
// order as well.
QStringList rowViewTitles(const LibraryRowView& view) {
    QStringList titles;
    for (auto* button : view.visibleActionButtons()) {
        titles << button->text();
    }
    return titles;
}

TEST(LibraryRowView, ARefusedRowOffersExportAndDeleteAndTheirClicksLeaveThroughTheCallbacks) {
    RowViewCalls calls;
    LibraryRowView view(calls.callbacks());
    auto inputs = rowLookInputs(LibraryRowStatus::uploadGivenUp, false, false);
    inputs.row.isRemintRefused = true;
    view.present(inputs);
    // The status is still given up, but the refusal flag changes the chip's text.
    EXPECT_EQ(view.chip()->text(), QStringLiteral("Can't be sent"));
    EXPECT_EQ(rowViewTitles(view),
              (QStringList{QStringLiteral("Export audio\u2026"), QStringLiteral("Delete\u2026")}));
    EXPECT_TRUE(view.trashButton()->isHidden());
    // Clicked in the order shown. The trash is hidden, so the "delete" recorded below comes from
    // the action button, which shares the trash's callback.
    for (auto* button : view.visibleActionButtons()) {
        button->click();
    }
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"export", "delete"}));
}

TEST(LibraryRowView, AGivenUpRowsSubtitleRunsBeneathTheSizeWhileTheSizesStayInOneColumn) {
    const QString subtitle =
        QStringLiteral("Yesterday, 1:20 PM \u00b7 47 min \u00b7 meeting transcript stored");
    // A button's position is relative to its parent, so its right corner is mapped into the row.
    // The two x values can be compared because both rows are laid out 600 wide.
    const auto trashRight = [](const LibraryRowView& view) {
        return view.trashButton()->mapTo(&view, view.trashButton()->rect().topRight()).x();
    };
    // The order of steps matters. The row is shown, so that its layouts run, though not on screen.
    // The first round of posted requests brings the nested layouts up to date, and only then is
    // sizeHint asked for the height at a width of 600. Resizing can post further requests, so they
    // are sent again, and activate completes the row's own layout before positions are read.
    const auto laidOut = [&](LibraryRowView& view, LibraryRowStatus status) {
        auto inputs = rowLookInputs(status, false, false);
        inputs.row.subtitle = subtitle.toStdString();
        // With a transcript stored, both rows have the same trailing buttons, so their right edges
        // can be compared.
        inputs.row.transcriptBytes = 48'000;
        view.present(inputs);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        // The nested layouts hear of their new texts through posted layout requests.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        view.resize(600, view.sizeHint().height());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        view.layout()->activate();
    };
    RowViewCalls calls;
    LibraryRowView sent(calls.callbacks());
    laidOut(sent, LibraryRowStatus::sent);
    LibraryRowView givenUp(calls.callbacks());
    laidOut(givenUp, LibraryRowStatus::uploadGivenUp);

    EXPECT_EQ(givenUp.shownSubtitle(), subtitle) << "cut while the row has room";
    EXPECT_FALSE(givenUp.trashButton()->isHidden());
    EXPECT_EQ(trashRight(givenUp), trashRight(sent)) << "the trailing items line up";

    // Updated in place to a row that was sent, it takes its items back to the row's end.
    laidOut(givenUp, LibraryRowStatus::sent);
    EXPECT_EQ(trashRight(givenUp), trashRight(sent));
    // The reason and the action buttons must give up their space as well, or the updated row would
    // stay taller than one that was sent from the start.
    EXPECT_EQ(givenUp.height(), sent.height());
}

TEST(LibraryRowView, UpdatesInPlaceKeepTheHoverAndSwapPlayForStop) {
    RowViewCalls calls;
    LibraryRowView view(calls.callbacks());
    auto inputs = rowLookInputs(LibraryRowStatus::sent, false, false);
    // A nonzero transcript size is what brings in the transcript button, which is clicked further
    // down.
    inputs.row.transcriptBytes = 20;
    view.present(inputs);
    // Revealed is not the opposite of hidden: the trash belongs to this row from the start, but it
    // shows itself only while the row is hovered.
    EXPECT_FALSE(view.trashButton()->isRevealed()) << "trailing buttons wait for the pointer";
    // Sets the hover directly, so the test does not depend on a real pointer. The second present
    // must leave it on.
    view.setHoveringForDisplay(true);
    auto* play = qobject_cast<LibraryPlayButton*>(view.leadingControl());
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->accessibleName(), QStringLiteral("Play Weekly sync"));
    play->click();

    inputs.isPlaying = true;
    view.present(inputs);
    EXPECT_TRUE(view.isHovering());
    EXPECT_TRUE(view.trashButton()->isRevealed());
    EXPECT_TRUE(view.transcriptButton()->isRevealed());
    // Compares the pointers: the update must change the existing button and not replace it. The
    // test relies on this too, as it goes on to click through the same pointer.
    ASSERT_EQ(view.leadingControl(), play) << "the same button now stops";
    EXPECT_EQ(play->symbol(), QStringLiteral("stop.fill"));
    EXPECT_EQ(play->accessibleName(), QStringLiteral("Stop Weekly sync"));
    play->click();
    view.transcriptButton()->click();
    view.trashButton()->click();
    // The first click ran onPlay and the second onStop, though both were on one button.
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"play", "stop", "transcript", "delete"}));
}

TEST(LibraryRowView, SelectionSwapsTheLeadingControlAndDropsTrailingButtonsAndActions) {
    RowViewCalls calls;
    LibraryRowView view(calls.callbacks());
    auto inputs = rowLookInputs(LibraryRowStatus::uploadGivenUp, true, false);
    inputs.isChecked = true;
    view.present(inputs);
    // The cast gives null for a control of another class, so this also proves that the play button
    // was exchanged for the checkbox.
    auto* box = qobject_cast<LibraryRowGlyphButton*>(view.leadingControl());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isBoxChecked());
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Select Weekly sync"));
    EXPECT_TRUE(view.trashButton()->isHidden());
    EXPECT_TRUE(view.visibleActionButtons().empty());
    // The reason stays visible although the action buttons are gone.
    EXPECT_EQ(view.reasonText(), QStringLiteral("Orvik refused it after 5 tries"));
    box->click();
    EXPECT_EQ(calls.calls, std::vector<std::string>{"toggle"});

    // A row can go in flight while it is being selected; it then stops being selectable.
    inputs.row.isInFlight = true;
    view.present(inputs);
    // The empty square is neither a checkbox nor a play button, so both casts give null. They
    // would do so for a missing control too.
    EXPECT_EQ(qobject_cast<LibraryRowGlyphButton*>(view.leadingControl()), nullptr);
    EXPECT_EQ(qobject_cast<LibraryPlayButton*>(view.leadingControl()), nullptr);
}

TEST(LibraryRowView, RecordingTextsStayPlainTextInTheRowAndItsTooltip) {
    LibraryRowView view({});
    auto inputs = rowLookInputs(LibraryRowStatus::uploadGivenUp, false, false);
    inputs.row.subtitle = "";
    // Qt tooltips interpret text that looks like HTML, so the reason has to be escaped there:
    // "<b>" becomes "&lt;b&gt;". The label in the row keeps the raw characters, and escaping it as
    // well would put the entities in front of the user.
    inputs.row.reason = "<b>server</b> said no";
    view.present(inputs);
    EXPECT_TRUE(view.chip()->toolTip().contains(QStringLiteral("&lt;b&gt;server&lt;/b&gt; said no")));
    EXPECT_EQ(view.reasonText(), QStringLiteral("<b>server</b> said no"));
    EXPECT_EQ(view.subtitleText(), QString()) << "an empty subtitle leaves the chip alone";
    ASSERT_FALSE(view.visibleActionButtons().empty());
    view.visibleActionButtons().front()->click();  // no callback given: nothing happens
}

TEST(LibraryRowView, AnUnreadableRowShowsTheMarkerAndNoPlayButton) {
    LibraryRowView view({});
    // Not playing and not selecting, since either one would take precedence over the marker. The
    // trash must remain, because such a recording can still be deleted.
    view.present(rowLookInputs(LibraryRowStatus::unreadable, false, false));
    EXPECT_NE(qobject_cast<LibraryUnreadableMarker*>(view.leadingControl()), nullptr);
    EXPECT_EQ(view.chip()->text(), QStringLiteral("metadata damaged \u2014 cannot play, can still delete"));
    EXPECT_FALSE(view.trashButton()->isHidden());
}

TEST(LibraryRowView, TheRowIsTintedForItsStateAndRuledAlongItsBottom) {
    namespace P = LibraryPalette;
    const auto base = P::bgBase().light();
    const struct {
        const char* name;
        bool checked;
        bool hovering;
        QColor background;
    } cases[] = {
        {"plain", false, false, base},
        {"hovered", false, true, P::surface().light()},
        {"checked and hovered", true, true, testing::composited(P::accent().light(), 0.14, base)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = testing::snapshotImage(
            [&c] {
                auto view = std::make_unique<LibraryRowView>(LibraryRowView::Callbacks{});
                // Selecting is switched on together with checked, since a row is checked in
                // selection mode.
                auto inputs = rowLookInputs(LibraryRowStatus::sent, c.checked, false);
                inputs.isChecked = c.checked;
                view->present(inputs);
                view->setHoveringForDisplay(c.hovering);
                return std::unique_ptr<QWidget>(std::move(view));
            },
            600, ColorScheme::light);
        ASSERT_FALSE(image.isNull());
        // A point near the top left corner, away from the row's controls and texts, shows the bare
        // background.
        EXPECT_TRUE(testing::near(image.pixelColor(4, 4), c.background))
            << image.pixelColor(4, 4).name().toStdString();
        // The hairline is translucent, so its expected colour is worked out over this case's
        // background and differs from case to case. It is read in the image's last pixel row.
        const auto rule =
            testing::composited(P::hairline().light(), P::hairline().light().alphaF(), c.background);
        EXPECT_TRUE(testing::near(image.pixelColor(4, image.height() - 1), rule))
            << image.pixelColor(4, image.height() - 1).name().toStdString();
    }
}

}  // namespace
}  // namespace ruzovired
