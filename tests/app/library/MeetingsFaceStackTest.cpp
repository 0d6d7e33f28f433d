/*
 * Tests the overlapping faces of a meeting's other attendees, alone and inside a meeting row. The
 * stack is built from a list of names and draws at most three faces plus a count, while its
 * accessible name and its list of people cover everyone. Hover opens that list as a popover, and a
 * forced form has a permanent one for snapshots. The row tests check that the stack and the row's
 * more button share the width without the button covering a drawn face.
 */
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QEnterEvent>
#include <QtWidgets/QVBoxLayout>

#include "app/kit/KitRendering.h"
#include "library/meetings/MeetingsFace.h"
#include "library/meetings/MeetingsFaceStack.h"
#include "library/meetings/MeetingsPeopleList.h"
#include "library/meetings/MeetingsRowView.h"

namespace ruzovired {
namespace {

std::vector<std::string> faceStackNames(int count) {
    std::vector<std::string> names;
    for (int index = 0; index < count; ++index) {
        names.push_back("Person " + std::to_string(index + 1));
    }
    return names;
}

// Counts the face widgets at any depth below the list, which holds one for each person.
int faceStackPeopleShown(const QWidget& list) {
    return static_cast<int>(list.findChildren<MeetingsFace*>().size());
}

TEST(MeetingsFaceStack, AtMostThreeFacesShowAndTheRestAreCounted) {
    struct Case {
        const char* name;
        int names;
        int faces;
        std::optional<QString> overflow;
    };
    // The count is what remains after three faces: ten names give 10 - 3 = +7, and exactly three
    // names give no count at all rather than +0.
    const std::vector<Case> cases{
        {"one name", 1, 1, std::nullopt},
        {"three names", 3, 3, std::nullopt},
        {"four names", 4, 3, QStringLiteral("+1")},
        {"ten names", 10, 3, QStringLiteral("+7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingsFaceStack stack(faceStackNames(c.names), false, 0);
        EXPECT_EQ(stack.faceCount(), c.faces);
        EXPECT_EQ(stack.overflowText(), c.overflow);
    }
}

TEST(MeetingsFaceStack, EachLaterFaceOverlapsTheOneBeforeByTwoPoints) {
    MeetingsFaceStack stack(faceStackNames(5), false, 0);
    // Faces 20 wide that overlap by 2 start 18 apart. The third starts at 36 and ends at 56, so a
    // size hint wider than 56 leaves room for the +2 of five names.
    EXPECT_EQ(stack.faceOffsets(), (std::vector<int>{0, 18, 36}));
    EXPECT_EQ(stack.sizeHint().height(), MeetingsFaceStack::kFaceSize);
    EXPECT_GT(stack.sizeHint().width(), 56) << "the overflow count follows the faces";
}

TEST(MeetingsFaceStack, TheAccessibleLabelNamesEveryoneEvenBeyondThreeFaces) {
    MeetingsFaceStack two({"Ann Lee", "Bo Chan"}, false, 0);
    // The user is not in the list of names, so the text counts two others and adds you.
    EXPECT_EQ(two.accessibleName(), QStringLiteral("2 others + you: Ann Lee, Bo Chan"));
    MeetingsFaceStack five(faceStackNames(5), false, 0);
    EXPECT_TRUE(five.accessibleName().endsWith(QStringLiteral("Person 4, Person 5")));
}

TEST(MeetingsFaceStack, HoverOpensThePeopleListAtOnceAndLeavingClosesIt) {
    MeetingsFaceStack stack(faceStackNames(10), false, 0);
    stack.resize(stack.sizeHint());
    EXPECT_FALSE(stack.isHovering());
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // sendEvent delivers the event before it returns and no event loop runs here, so the hover has
    // to take effect without a timer.
    QCoreApplication::sendEvent(&stack, &enter);
    ASSERT_TRUE(stack.isHovering());
    // Qt::ToolTip shares bits with Qt::Popup, and testFlag wants all of them, so a plain popup
    // window does not pass.
    EXPECT_TRUE(stack.popover()->windowFlags().testFlag(Qt::ToolTip)) << "the popover takes no grab";
    EXPECT_EQ(faceStackPeopleShown(*stack.popover()), 10) << "the popover lists every name";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&stack, &leave);
    EXPECT_FALSE(stack.isHovering());
    EXPECT_EQ(stack.popover(), nullptr);
}

TEST(MeetingsFaceStack, ThePermanentListIsOnlyForSnapshots) {
    MeetingsFaceStack live(faceStackNames(2), false, 0);
    EXPECT_EQ(live.snapshotList(), nullptr);
    MeetingsFaceStack forced(faceStackNames(2), true, 0);
    ASSERT_NE(forced.snapshotList(), nullptr);
    EXPECT_EQ(faceStackPeopleShown(*forced.snapshotList()), 2);
    EXPECT_GE(forced.snapshotList()->minimumWidth(), MeetingsPeopleList::kMinimumWidth);
}

MeetingsList::Entry faceStackEntry(std::vector<std::string> names, bool withDetail) {
    LibraryRow row{.id = Uuid::random(), .title = "Weekly sync"};
    row.attendeeNames = std::move(names);
    MeetingsList::Entry entry{.row = std::move(row)};
    entry.title = "Weekly sync";
    entry.timeText = "9:00 AM";
    if (withDetail) {
        entry.detail.push_back(MeetingsList::CompanyPart{"Acme"});
    }
    return entry;
}

TEST(MeetingsRowView, TheFacesFollowTheAttendeesAndKeepASlotForTheOverlayMoreButton) {
    struct Case {
        const char* name;
        std::vector<std::string> names;
        bool withDetail;
        std::optional<MeetingsRowView::Highlight> forced;
        bool faces;
        double slot;
        bool slotTaken;
    };
    // With a detail line the slot is 26 at rest, on hover and on press, and just the taken flag
    // changes. The forced people state, and a hovered row without a detail line, report 0 with the
    // slot taken.
    const std::vector<Case> cases{
        {"no one else attended", {}, true, std::nullopt, false, 26, false},
        {"a row at rest", {"Ann"}, true, std::nullopt, true, 26, false},
        {"forced hover over a detail line", {"Ann"}, true, MeetingsRowView::Highlight::hover, true, 26, true},
        {"forced press over a detail line",
         {"Ann"},
         true,
         MeetingsRowView::Highlight::pressed,
         true,
         26,
         true},
        {"forced people", {"Ann"}, true, MeetingsRowView::Highlight::people, true, 0, true},
        {"hover without a detail line", {"Ann"}, false, MeetingsRowView::Highlight::hover, true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingsRowView row(faceStackEntry(c.names, c.withDetail), false, false, {}, c.forced, {});
        ASSERT_EQ(row.faces() != nullptr, c.faces);
        EXPECT_EQ(row.facesMoreSlot(), c.slot);
        if (row.faces() != nullptr) {
            EXPECT_EQ(row.faces()->moreSlot(), c.slot);
            EXPECT_EQ(row.faces()->isMoreSlotTaken(), c.slotTaken);
            EXPECT_EQ(row.faces()->snapshotList() != nullptr, c.forced == MeetingsRowView::Highlight::people);
        }
    }
}

// Where the faces and their count are drawn, whole, in the row's coordinates.
QRect faceStackDrawnRect(const MeetingsRowView& row) {
    const auto* faces = row.faces();
    // contentRect is fractional and in the stack's own coordinates. toAlignedRect rounds outwards,
    // so a face that touches part of a pixel claims the whole pixel in the overlap checks.
    return faces->contentRect().translated(faces->mapTo(&row, QPoint(0, 0))).toAlignedRect();
}

TEST(MeetingsRowView, TheMoreButtonNeverCoversTheFacesThatAreDrawn) {
    enum class Pointer { away, over };
    struct Case {
        const char* name;
        bool withDetail;
        std::optional<MeetingsRowView::Highlight> forced;
        Pointer pointer;
        bool moreShown;
        // Without a detail line the button has its own slot: it stays clear of the whole stack.
        bool clearOfWholeStack;
    };
    using Highlight = MeetingsRowView::Highlight;
    const std::vector<Case> cases{
        {"no detail line, at rest", false, std::nullopt, Pointer::away, false, true},
        {"no detail line, pointer over it", false, std::nullopt, Pointer::over, true, true},
        {"no detail line, forced hover", false, Highlight::hover, Pointer::away, true, true},
        {"no detail line, forced people", false, Highlight::people, Pointer::away, true, true},
        {"detail line, at rest", true, std::nullopt, Pointer::away, false, false},
        {"detail line, pointer over it", true, std::nullopt, Pointer::over, true, false},
        {"detail line, forced press", true, Highlight::pressed, Pointer::away, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingsRowView row(faceStackEntry(faceStackNames(5), c.withDetail), false, false, {}, c.forced, {});
        // The row is shown so that it lays out and places its button, and the attribute keeps it
        // from appearing on the screen.
        row.setAttribute(Qt::WA_DontShowOnScreen);
        row.resize(520, row.sizeHint().height());
        row.show();
        if (c.pointer == Pointer::over) {
            QEnterEvent enter(QPointF(40, 10), QPointF(40, 10), QPointF(40, 10));
            QCoreApplication::sendEvent(&row, &enter);
        }
        ASSERT_NE(row.faces(), nullptr);
        EXPECT_EQ(row.isMoreShown(), c.moreShown);
        const QRect more = row.moreButton().geometry();
        EXPECT_TRUE(row.rect().contains(more)) << "the button stays inside the row";
        // The drawn faces must fit in the stack's widget, since Qt clips painting at a widget's
        // edges and a face that stuck out would be cut off.
        EXPECT_TRUE(QRect(row.faces()->mapTo(&row, QPoint(0, 0)), row.faces()->size())
                        .contains(faceStackDrawnRect(row)))
            << "every face is drawn whole";
        if (c.moreShown) {
            EXPECT_FALSE(more.intersects(faceStackDrawnRect(row)));
        }
        // Without a detail line the button is 24 high and stays off the whole stack widget, empty
        // parts included. Over a detail line it is 18 high and may overlap the widget where no
        // face is drawn.
        if (c.clearOfWholeStack) {
            const QRect whole(row.faces()->mapTo(&row, QPoint(0, 0)), row.faces()->size());
            EXPECT_FALSE(more.intersects(whole));
            EXPECT_EQ(more.height(), 24);
        } else {
            EXPECT_EQ(more.height(), 18);
            // QRect::right is the last column inside the rectangle, one less than left plus width.
            // At a width of 520 with an inset of 8 that is column 511.
            EXPECT_EQ(more.right(), row.width() - 8 - 1) << "over the content's trailing edge";
        }
    }
}

TEST(MeetingsFaceStack, AForcedPeopleRowRendersInBothAppearances) {
    QDir().mkpath(QStringLiteral("library-snapshots"));
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget frame;
        // Both settings go on the frame before the row is made, so they are in place when the
        // row's constructor runs with the frame as its parent.
        AppearanceService::forceScheme(&frame, scheme);
        AppearanceService::setSnapshotRendering(&frame, true);
        auto* column = new QVBoxLayout(&frame);
        column->addWidget(
            new MeetingsRowView(faceStackEntry({"Ann Lee", "Bo Chan", "Cy Diaz", "Dee Evans", "  "}, false),
                                false, false, {}, MeetingsRowView::Highlight::people, {}, &frame));
        // Room below the row for the list that opens beside the faces.
        column->addStretch(1);
        const auto image = testing::liveImage(frame, QSize(520, 260));
        ASSERT_FALSE(image.isNull());
        image.save(QStringLiteral("library-snapshots/meetings-faces") +
                   (scheme == ColorScheme::dark ? "-dark.png" : "-light.png"));
    }
}

}  // namespace
}  // namespace ruzovired
