#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QRegion>
#include <QtGui/QScreen>

#include "appearance/AppearanceService.h"
#include "common/MaskedPanelPixels.h"
#include "halo/cards/recording/HaloPillView.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/glass/HaloMaterial.h"
#include "halo/live/HaloObservedLevelBars.h"
#include "halo/window/HaloPanel.h"

namespace ruzovired {
namespace {

// The Halo's panel hosting the recording pill on the offscreen platform, with or without a
// compositor; the scheme and the reduce-transparency probe are restored afterwards.
class HaloPanelPaint : public ::testing::Test {
  protected:
    void TearDown() override {
        HaloMaterial::setCompositorAbsentProbe(nullptr);
        HaloMaterial::displayOptionsChanged();
        AppearanceService::instance().setApplicationAppearance(RuzoviredAppearance::system);
    }

    static HaloPill pill(bool warning) {
        HaloPill value;
        value.title = "Standup";
        value.marker = HaloPill::Marker::orvik;
        value.elapsedSeconds = 761;
        if (warning) {
            value.silentChannel = SilentChannelAlert::Channel::me;
        }
        return value;
    }

    // A shown panel over the pill, its compositor answering `composited`.
    std::unique_ptr<HaloPanel> shownPanel(bool composited, const HaloPill& value) {
        HaloMaterial::setCompositorAbsentProbe([composited] { return !composited; });
        HaloMaterial::displayOptionsChanged();
        auto panel = std::make_unique<HaloPanel>(false, [composited] { return composited; });
        auto view = std::make_unique<HaloPillView>();
        pill_ = view.get();
        view->setValue(value, HaloAnswers{});
        panel->setContent(std::move(view));
        panel->applyFrame(QRect(QPoint(100, 33), panel->content()->sizeHint()), false);
        panel->orderFront();
        return panel;
    }

    HaloPillView* pill_ = nullptr;
};

// Without a compositor the X server shows a window's pixels as they are: where the mask lets one
// through that the platter left partly transparent, the window's black shows as a dark fringe.
TEST_F(HaloPanelPaint, WithoutACompositorThePlatterPaintsEveryPixelTheMaskLetsThroughOpaque) {
    struct Case {
        const char* name;
        RuzoviredAppearance scheme;
        bool warning;
    };
    const std::vector<Case> cases = {
        {"light", RuzoviredAppearance::light, false},
        {"dark", RuzoviredAppearance::dark, false},
        {"dark, in warning", RuzoviredAppearance::dark, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppearanceService::instance().setApplicationAppearance(c.scheme);
        const auto panel = shownPanel(false, pill(c.warning));
        ASSERT_FALSE(panel->mask().isEmpty());
        EXPECT_EQ(maskedPixelsLeftTranslucent(*panel), 0)
            << "pixels inside the mask that show the window's black through";
    }
}

// The offscreen platform keeps a window's pixels from one repaint to the next without clearing them,
// as a backing store may: the clock's and the bars' own repaints must leave behind them exactly the
// platter the first paint left in the gaps of the row.
TEST_F(HaloPanelPaint, OverACompositorTheTickingClockAndBarsSitOnThePlattersOwnColour) {
    AppearanceService::instance().setApplicationAppearance(RuzoviredAppearance::light);
    HaloPill value = pill(false);
    value.readings = VUMeterReadings{ChannelReading::level(0.6F), ChannelReading::level(0.3F)};
    const auto panel = shownPanel(true, value);
    QCoreApplication::processEvents();
    for (int tick = 1; tick <= 8; ++tick) {
        value.elapsedSeconds = 761 + tick;
        value.readings =
            VUMeterReadings{ChannelReading::level(tick % 2 ? 0.05F : 0.6F), ChannelReading::level(0.3F)};
        pill_->setValue(value, HaloAnswers{});
        QCoreApplication::processEvents();
    }
    const QImage shown = panel->screen()->grabWindow(panel->winId()).toImage();
    auto at = [&](int x, int y) { return shown.pixelColor(x, y).name(QColor::HexArgb).toStdString(); };
    auto inPanel = [&](const QWidget& widget) {
        return QRect(widget.mapTo(panel.get(), QPoint(0, 0)), widget.size());
    };
    const QRect clock = inPanel(pill_->clock());
    const QRect bars = inPanel(pill_->bars());
    // Right of the clock's text, between the first two bars, and the gaps the row leaves.
    const int y = clock.center().y();
    const std::string gap = at((clock.right() + bars.left()) / 2, y);
    EXPECT_EQ(at(clock.right() - 1, y), gap) << "behind the clock";
    EXPECT_EQ(at(bars.left() + 4, bars.top()), gap) << "behind the bars";
    EXPECT_EQ(at(bars.right() + 4, y), gap) << "after the bars";
}

}  // namespace
}  // namespace ruzovired
