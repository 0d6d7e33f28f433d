#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEvent>
#include <QtGui/QImage>
#include <QtGui/QScreen>

#include "PaintCounter.h"
#include "appearance/AppearanceService.h"
#include "halo/cards/recording/HaloOrvikMarker.h"
#include "halo/cards/recording/HaloPillView.h"
#include "halo/cards/recording/HaloPulseRing.h"
#include "halo/cards/recording/HaloStatusDot.h"
#include "halo/doubles/RecordingBlitScreen.h"
#include "halo/glass/HaloMaterial.h"
#include "halo/glass/HaloPlatter.h"
#include "halo/live/HaloObservedLevelBars.h"
#include "halo/window/HaloPanel.h"

namespace ruzovired {
namespace {

// How two pictures differ: their sizes, or the pixels that differ and the first of them; empty
// when they are the same.
std::string blitDifference(const QImage& shown, const QImage& painted) {
    if (shown.size() != painted.size() || shown.format() != painted.format()) {
        return "sizes or formats differ";
    }
    int differing = 0;
    std::string first;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != painted.pixel(x, y)) {
                if (differing++ == 0) {
                    first = QStringLiteral(" pixels differ, first at %1,%2: %3 against %4")
                                .arg(x)
                                .arg(y)
                                .arg(shown.pixel(x, y), 8, 16)
                                .arg(painted.pixel(x, y), 8, 16)
                                .toStdString();
                }
            }
        }
    }
    return differing == 0 ? std::string() : std::to_string(differing) + first;
}

// The Halo's panel hosting a healthy recording pill on the offscreen platform, with the blit
// screen replaced by the recording double; the scheme is restored afterwards.
class HaloPillBlit : public ::testing::Test {
  protected:
    void TearDown() override {
        HaloMaterial::setCompositorAbsentProbe(nullptr);
        HaloMaterial::displayOptionsChanged();
        AppearanceService::instance().setApplicationAppearance(RuzoviredAppearance::system);
    }

    static VUMeterReadings reading(float me, float them) {
        return {ChannelReading::level(me), ChannelReading::level(them)};
    }

    // A shown panel over the pill, its compositor answering `composited`.
    void show(HaloPill::Marker marker, bool composited = true) {
        HaloMaterial::setCompositorAbsentProbe([composited] { return !composited; });
        HaloMaterial::displayOptionsChanged();
        panel_ = std::make_unique<HaloPanel>(false, [composited] { return composited; });
        auto view = std::make_unique<HaloPillView>();
        pill_ = view.get();
        value_.title = "Standup";
        value_.marker = marker;
        value_.elapsedSeconds = 761;
        value_.readings = reading(0.6F, 0.3F);
        view->setValue(value_, HaloAnswers{});
        panel_->setContent(std::move(view));
        panel_->applyFrame(QRect(QPoint(100, 33), panel_->content()->sizeHint()), false);
        panel_->orderFront();
        QCoreApplication::processEvents();
    }

    HaloPulseRing& ring() const {
        const auto& ring = value_.marker == HaloPill::Marker::orvik ? pill_->orvikMarker().ring()
                                                                    : pill_->statusDot().ring();
        return const_cast<HaloPulseRing&>(ring);
    }

    void setReadings(const VUMeterReadings& readings) {
        value_.readings = readings;
        pill_->setValue(value_, HaloAnswers{});
    }

    // The widget's rectangle of the window as a full repaint of the window leaves it; the offscreen
    // platform gives its pixels without their alpha, as a window of depth 24 shows them.
    QImage repainted(const QWidget& widget) const {
        panel_->repaint();
        const QImage whole =
            panel_->screen()->grabWindow(panel_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return whole.copy(QRect(inPanel(widget), widget.size()));
    }

    // The widget's rectangle of the window as the window renders it, alpha and all.
    QImage rendered(const QWidget& widget) const {
        return panel_->grab(QRect(inPanel(widget), widget.size()))
            .toImage()
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    // The last frame put differs from neither the repaint nor the rendering of the widget's area.
    std::string lastPutAgainstThePainted(const QWidget& widget) const {
        const QImage& put = screen_.puts.back().frame;
        // The same bits read as opaque, as the offscreen platform reads its window's.
        const QImage opaque =
            QImage(put.constBits(), put.width(), put.height(), put.bytesPerLine(), QImage::Format_RGB32)
                .copy();
        return blitDifference(opaque, repainted(widget)) + blitDifference(put, rendered(widget));
    }

    QPoint inPanel(const QWidget& widget) const { return widget.mapTo(panel_.get(), QPoint(0, 0)); }

    RecordingBlitScreen screen_;
    std::unique_ptr<HaloPanel> panel_;
    HaloPillView* pill_ = nullptr;
    HaloPill value_;
};

// What goes to the screen for a step of the pulse or a change of the bars is exactly what a full
// repaint of the window would show there: the platter under them, the marker over the ring.
TEST_F(HaloPillBlit, EachPulseStepAndLevelChangePutsWhatAFullRepaintOfThePillShows) {
    struct Case {
        const char* name;
        RuzoviredAppearance scheme;
        HaloPill::Marker marker;
        bool composited;
    };
    const std::vector<Case> cases = {
        {"light, unplanned", RuzoviredAppearance::light, HaloPill::Marker::orvik, true},
        {"dark, unplanned", RuzoviredAppearance::dark, HaloPill::Marker::orvik, true},
        {"dark, calendar meeting, no compositor", RuzoviredAppearance::dark, HaloPill::Marker::dot, false},
        {"light, calendar meeting", RuzoviredAppearance::light, HaloPill::Marker::dot, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppearanceService::instance().setApplicationAppearance(c.scheme);
        show(c.marker, c.composited);
        ASSERT_TRUE(ring().isAnimating());
        for (const int step : {0, 1, 9, 33, 50, 65}) {
            SCOPED_TRACE(step);
            screen_.puts.clear();
            ring().showFrame(step);
            ASSERT_EQ(screen_.puts.size(), 1U);
            EXPECT_EQ(screen_.puts.back().window, panel_.get());
            EXPECT_EQ(screen_.puts.back().devicePosition, inPanel(ring()));
            EXPECT_EQ(lastPutAgainstThePainted(ring()), "");
        }
        for (const auto& levels : {reading(0.01F, 0.9F), reading(0.9F, 0.0F), reading(0.2F, 0.05F)}) {
            screen_.puts.clear();
            setReadings(levels);
            ASSERT_EQ(screen_.puts.size(), 1U);
            EXPECT_EQ(screen_.puts.back().devicePosition, inPanel(pill_->bars()));
            EXPECT_EQ(lastPutAgainstThePainted(pill_->bars()), "");
        }
    }
}

// A step of the pulse or of the bars touches the ring's square or the bars' rectangle on screen
// and repaints no widget of the window; a reading that leaves the steps where they are puts nothing.
TEST_F(HaloPillBlit, APulseStepOrALevelChangeRepaintsNothingAndPutsOnlyItsOwnRectangle) {
    show(HaloPill::Marker::orvik);
    // Each frame is rendered from the window's painting the first time it shows.
    for (int step = 0; step < HaloPulseRing::kFramesPerPeriod; ++step) {
        ring().showFrame(step);
    }
    setReadings(reading(0.01F, 0.9F));
    setReadings(reading(0.9F, 0.01F));
    QCoreApplication::processEvents();
    PaintCounter counter;
    const auto& platter = pill_->platter();
    for (QWidget* widget : std::vector<QWidget*>{panel_.get(), const_cast<HaloPlatter*>(&platter), &ring(),
                                                 const_cast<HaloOrvikMarker*>(&pill_->orvikMarker()),
                                                 const_cast<HaloObservedLevelBars*>(&pill_->bars())}) {
        widget->installEventFilter(&counter);
    }
    screen_.puts.clear();
    for (int step = 1; step <= 20; ++step) {
        ring().showFrame(step);
        setReadings(step % 2 ? reading(0.01F, 0.9F) : reading(0.9F, 0.01F));
        setReadings(step % 2 ? reading(0.01F, 0.89F) : reading(0.89F, 0.01F));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);
    const QRect ringRect(inPanel(ring()), ring().size());
    const QRect barsRect(inPanel(pill_->bars()), pill_->bars().size());
    int ringPuts = 0;
    int barsPuts = 0;
    for (const auto& put : screen_.puts) {
        const QRect touched(put.devicePosition, put.frame.size());
        ringPuts += touched == ringRect ? 1 : 0;
        barsPuts += touched == barsRect ? 1 : 0;
    }
    EXPECT_GE(ringPuts, 20);
    EXPECT_EQ(barsPuts, 20) << "one per change of the steps";
    EXPECT_EQ(ringPuts + barsPuts, static_cast<int>(screen_.puts.size())) << "nothing else is put";
}

// The frames are rendered once per look: a second pulse reuses them, and a change of the scheme or
// of the platter's tint renders them again in the new look.
TEST_F(HaloPillBlit, TheFramesAreRenderedOncePerLookAndAgainWhenTheLookChanges) {
    AppearanceService::instance().setApplicationAppearance(RuzoviredAppearance::light);
    show(HaloPill::Marker::orvik);
    for (int step = 0; step < 2 * HaloPulseRing::kFramesPerPeriod; ++step) {
        ring().showFrame(step);
    }
    EXPECT_EQ(ring().frames().frameCount(), static_cast<std::size_t>(HaloPulseRing::kFramesPerPeriod));
    const QImage light = screen_.puts.back().frame;

    AppearanceService::instance().setApplicationAppearance(RuzoviredAppearance::dark);
    QCoreApplication::processEvents();
    ring().showFrame(HaloPulseRing::kFramesPerPeriod - 1);
    EXPECT_LE(ring().frames().frameCount(), 2U) << "the light frames are dropped (the clock may show one)";
    EXPECT_NE(screen_.puts.back().frame, light);
    EXPECT_EQ(lastPutAgainstThePainted(ring()), "");

    setReadings(reading(0.9F, 0.9F));
    const QImage untinted = screen_.puts.back().frame;
    setReadings(reading(0.01F, 0.01F));
    value_.degradedReason = HealthReason::callAudioOutOfStep;
    setReadings(reading(0.9F, 0.9F));
    EXPECT_NE(screen_.puts.back().frame, untinted) << "the warning's tint shows behind the bars";
    EXPECT_EQ(lastPutAgainstThePainted(pill_->bars()), "");
}

// Once a pulse's frames are rendered, the pulse wakes only for the steps that change what shows:
// the faded end of each pulse puts nothing and is slept through.
TEST_F(HaloPillBlit, ThePulseSkipsTheStepsThatWouldPutTheSamePixelsAgain) {
    show(HaloPill::Marker::orvik);
    for (int step = 0; step < HaloPulseRing::kFramesPerPeriod; ++step) {
        ring().showFrame(step);
    }
    screen_.puts.clear();
    QElapsedTimer clock;
    clock.start();
    // Two pulses by the ring's own clock.
    while (clock.elapsed() < 2 * HaloPulseRing::kPeriodMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ASSERT_GE(screen_.puts.size(), 2U);
    for (std::size_t n = 1; n < screen_.puts.size(); ++n) {
        EXPECT_NE(screen_.puts[n].frame, screen_.puts[n - 1].frame) << "put " << n << " shows nothing new";
    }
    EXPECT_LT(screen_.puts.size(), 2U * HaloPulseRing::kFramesPerPeriod);
}

// Where the screen cannot take a frame (another platform, a window not shown) the ring and the
// bars repaint as any widget does.
TEST_F(HaloPillBlit, WhereTheScreenCannotTakeAFrameTheRingAndTheBarsRepaint) {
    show(HaloPill::Marker::orvik);
    screen_.available = false;
    PaintCounter ringPaints;
    PaintCounter barsPaints;
    ring().installEventFilter(&ringPaints);
    const_cast<HaloObservedLevelBars&>(pill_->bars()).installEventFilter(&barsPaints);
    ring().showFrame(12);
    setReadings(reading(0.01F, 0.9F));
    QCoreApplication::processEvents();
    EXPECT_GE(ringPaints.paints, 1);
    EXPECT_GE(barsPaints.paints, 1);
    EXPECT_TRUE(screen_.puts.empty());
}

}  // namespace
}  // namespace ruzovired
