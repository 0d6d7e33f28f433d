/*
 * Checks that a press on a child of an attached widget becomes a reported drag at three pixels and
 * stays an ordinary click below that. Synthetic mouse events go to a button inside the card, while
 * the object under test is attached to the card itself. Its two callbacks append to a
 * DragMoveReports, which the tests compare with the global points they sent.
 */
#include <gtest/gtest.h>

#include <vector>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QPushButton>

#include "halo/window/HaloDragToMove.h"

namespace ruzovired {
namespace {

struct DragMoveReports {
    std::vector<QPointF> changed;
    std::vector<QPointF> ended;
};

// The local position stays at (5, 5) whatever the global point is, so the reported points can only
// come from global coordinates. A move names no button of its own; held buttons go in the buttons
// argument.
void dragMoveSend(QWidget& target, QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(5, 5), global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &event);
}

TEST(HaloDragToMove, ReportsGlobalPointsOnlyOnceThePointerIsThreePixelsFromThePress) {
    QWidget card;
    auto* button = new QPushButton(QStringLiteral("Stop"), &card);
    DragMoveReports reports;
    HaloDragToMove drag([&](QPointF at) { reports.changed.push_back(at); },
                        [&](QPointF at) { reports.ended.push_back(at); });
    drag.attach(&card);

    dragMoveSend(*button, QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
    // Two pixels from the press at x 100 stay silent; the next move, at 103, is exactly three away
    // and is itself the first point reported.
    dragMoveSend(*button, QEvent::MouseMove, QPointF(102, 100), Qt::LeftButton);
    EXPECT_TRUE(reports.changed.empty()) << "2 px is a click";
    dragMoveSend(*button, QEvent::MouseMove, QPointF(103, 100), Qt::LeftButton);
    dragMoveSend(*button, QEvent::MouseMove, QPointF(150, 120), Qt::LeftButton);
    dragMoveSend(*button, QEvent::MouseButtonRelease, QPointF(150, 120), Qt::NoButton);
    EXPECT_EQ(reports.changed, (std::vector<QPointF>{{103, 100}, {150, 120}}));
    EXPECT_EQ(reports.ended, std::vector<QPointF>{QPointF(150, 120)});
}

TEST(HaloDragToMove, AClickReportsNothingAndTheButtonStillGetsIt) {
    QWidget card;
    auto* button = new QPushButton(QStringLiteral("Stop"), &card);
    // QPushButton emits clicked for a release inside its rectangle, so its size has to hold the
    // fixed local point (5, 5).
    button->resize(60, 30);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    DragMoveReports reports;
    HaloDragToMove drag([&](QPointF at) { reports.changed.push_back(at); },
                        [&](QPointF at) { reports.ended.push_back(at); });
    drag.attach(&card);
    dragMoveSend(*button, QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
    dragMoveSend(*button, QEvent::MouseButtonRelease, QPointF(101, 100), Qt::NoButton);
    EXPECT_TRUE(reports.changed.empty());
    EXPECT_TRUE(reports.ended.empty());
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace ruzovired
