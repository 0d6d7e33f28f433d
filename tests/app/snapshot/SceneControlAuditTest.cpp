/*
 * Tries the control checks on a small made-up card, so that each rule about outlines and
 * switched-off controls has a case that passes or a case that is reported. A case gives the
 * control's two looks, whether it is switched off and how far an effect dims it; the card is
 * rendered as a one-off surface, its readables and its switched-on twin are collected from the
 * live widget, and the resulting faults are compared with the expected line starts. The greys and
 * the control's geometry are chosen together with the expected texts, so changing one means
 * working out the other again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QEvent>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QWidget>

#include "app/snapshot/SceneTextAudit.h"
#include "library/LibraryPalette.h"
#include "snapshot/Snapshot.h"

namespace ruzovired {
namespace {

// How the fixture's control draws itself, switched on and switched off.
struct ControlLook {
    QColor ring;
    QColor text;
    QColor frame;
    double ringWidth = 1.5;
    // A filled mark inside the ring, as a close button's cross.
    bool symbol = false;
};

// A control on a white card: a radio ring, a title and a frame around the title; switched off, it
// draws its other look, dimmed further by an opacity effect when it has one.
class FixtureControl final : public QAbstractButton {
  public:
    FixtureControl(ControlLook on, ControlLook off, std::optional<double> dimming, QWidget* parent)
        : QAbstractButton(parent), on_(on), off_(off), dimming_(dimming) {
        setText(QStringLiteral("Quarterly renewal"));
        // The card is 240 by 80, which leaves 20 points of white on each side. Positions in the
        // faults are the card's, so 20,20 is added to what the control paints at.
        setGeometry(20, 20, 200, 40);
    }

  protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && dimming_) {
            // Switching on passes null, which removes and deletes the installed effect; switching
            // off installs a new one that the widget then owns. The audit's twin switches the
            // control on and off again, so a dimmed case runs through both.
            auto* effect = isEnabled() ? nullptr : new QGraphicsOpacityEffect(this);
            if (effect != nullptr) {
                effect->setOpacity(*dimming_);
            }
            setGraphicsEffect(effect);
        }
        QAbstractButton::changeEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        const ControlLook& look = isEnabled() ? on_ : off_;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(look.ring, look.ringWidth));
        painter.setBrush(Qt::NoBrush);
        // The 1.5 point pen reaches 0.75 outside the ellipse, so the outline starts at 8,15 in the
        // control and at 28,35 on the card, the place the expected fault names.
        painter.drawEllipse(QRectF(8.75, 15.75, 8.5, 8.5));
        if (look.symbol) {
            QPainterPath cross;
            // This square from 11,18 to 15,22 lies well inside the ring, so the ring counts as
            // holding a mark and its own contrast is no longer asked for.
            cross.addRect(QRectF(11, 18, 4, 4));
            painter.fillPath(cross, look.text);
        }
        painter.setPen(QPen(look.frame, 1));
        // With half its pen the frame starts at 30,6, which is 50,26 on the card. The title is
        // centred inside it, so an enabled frame is left to the title.
        painter.drawRoundedRect(QRectF(30.5, 6.5, 160, 27), 6, 6);
        painter.setPen(look.text);
        painter.drawText(QRectF(30, 6, 161, 28), Qt::AlignCenter, text());
    }

  private:
    ControlLook on_;
    ControlLook off_;
    std::optional<double> dimming_;
};

class FixtureCard final : public QWidget {
  public:
    FixtureCard(ControlLook on, ControlLook off, bool switchedOff, std::optional<double> dimming) {
        auto* control = new FixtureControl(on, off, dimming, this);
        // The state is set once the control has its parent and effect setting, so the change event
        // can install the dimming at once.
        control->setEnabled(!switchedOff);
    }
    QSize sizeHint() const override { return {240, 80}; }

  protected:
    // Paints the whole card opaque, so the contrasts are measured against white whatever base
    // colour the pictures start from.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

struct AuditCase {
    const char* label;
    ControlLook on;
    ControlLook off;
    bool switchedOff;
    std::optional<double> dimming;
    // The start of each line the checks report, in order.
    std::vector<std::string> faults;
};

// Renders one case and returns what the control checks report. The text and contrast checks are
// not run here, so an expected list holds outline and switched-off faults only.
std::vector<std::string> auditedFaults(const AuditCase& c) {
    const Snapshot::Surface surface{
        "fixture",
        [&c] { return std::make_unique<FixtureCard>(c.on, c.off, c.switchedOff, c.dimming); },
        240,
        {},
        {}};
    testing::PaintedReadables readables;
    std::optional<testing::ScenePainting> twin;
    const auto bytes = Snapshot::pngData(surface, [&](QWidget& view) {
        // The readables are taken before the twin, while the control still has the state and the
        // effect the case asked for.
        readables = testing::paintedReadables(view);
        twin =
            testing::enabledTwin(view, Snapshot::kDevicePixelRatio, LibraryPalette::bgBase().resolved(&view));
    });
    if (!bytes) {
        // A failed rendering becomes a line of its own, which matches no expected list, not even
        // an empty one.
        return {"no picture"};
    }
    const QImage image = QImage::fromData(*bytes, "png");
    return testing::controlFaults(surface.name, testing::ScenePainting{readables, image}, twin,
                                  Snapshot::kDevicePixelRatio);
}

TEST(SceneControlAudit, ReportsFaintRingsAndSwitchedOffControlsThatReadAsSwitchedOn) {
    const QColor ink(40, 40, 40);
    const QColor mid(118, 118, 118);    // 4.5:1 on white
    const QColor dim(140, 140, 140);    // 3.4:1
    const QColor faint(170, 170, 170);  // 2.3:1
    const QColor pale(215, 215, 215);   // 1.45:1
    const QColor paler(232, 232, 232);  // 1.22:1
    const ControlLook strong{mid, ink, pale};
    // Against the strong look this passes the share rule: a frame at 1.44:1 allows at most 1 +
    // 0.44 × 2/3 + 0.02, about 1.31, and the paler one reads about 1.22.
    const ControlLook dimmed{faint, dim, paler};
    const std::vector<AuditCase> cases{
        {"a ring that stands out", strong, dimmed, false, std::nullopt, {}},
        {"a ring as pale as a hairline",
         {pale, ink, pale},
         dimmed,
         false,
         std::nullopt,
         {"fixture: the outline at 28,35 of \"Quarterly renewal\" in #d7d7d7 on #ffffff reads 1.44:1, below "
          "3.0:1"}},
        {"a frame around its own title is left to the title",
         {mid, ink, paler},
         dimmed,
         false,
         std::nullopt,
         {}},
        {"a ring around a symbol is left to the symbol",
         {pale, ink, pale, 1.5, true},
         dimmed,
         false,
         std::nullopt,
         {}},
        {"a rim under a point wide only finishes an edge",
         {pale, ink, pale, 0.5},
         dimmed,
         false,
         std::nullopt,
         {}},
        {"switched off and dimmer, text and frame", strong, dimmed, true, std::nullopt, {}},
        {"switched off and too faint to read",
         strong,
         {faint, faint, paler},
         true,
         std::nullopt,
         {"fixture: \"Quarterly renewal\" switched off in #aaaaaa on #ffffff reads 2.32:1, below 3.0:1"}},
        {"switched off yet its text as strong as switched on",
         strong,
         {faint, ink, paler},
         true,
         std::nullopt,
         {"fixture: \"Quarterly renewal\" is switched off yet reads"}},
        {"switched off yet its frame as strong as switched on",
         strong,
         {faint, dim, pale},
         true,
         std::nullopt,
         {"fixture: the outline at 50,26 of \"Quarterly renewal\" is switched off yet reads"}},
        {"switched off and dimmed by an effect too far to read",
         strong,
         strong,
         true,
         0.2,
         {"fixture: \"Quarterly renewal\" switched off in #282828 at 20% on #ffffff reads"}},
    };
    for (const auto& c : cases) {
        const auto faults = auditedFaults(c);
        // Both lists are indexed together below, so a different count ends the test and prints the
        // faults found.
        ASSERT_EQ(faults.size(), c.faults.size()) << c.label << ": " << ::testing::PrintToString(faults);
        for (std::size_t i = 0; i < faults.size(); ++i) {
            // Only the start is compared, which lets a case leave out the measured ratios at the
            // end of a line.
            EXPECT_EQ(faults[i].rfind(c.faults[i], 0), 0U) << c.label << ": " << faults[i];
        }
    }
}

}  // namespace
}  // namespace ruzovired
