// What the application's entry does with the snapshot mode, over two small fixture surfaces: the
// snapshot tests start it as a separate process to see its output, files and exit status.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include "chrome/KitFonts.h"
#include "diagnostics/QtLeakSuppressions.h"
#include "halo/glass/HaloMaterial.h"
#include "library/LibraryPalette.h"
#include "snapshot/Snapshot.h"

namespace {

// A card that draws a panel colour, an accent bar and a line of text, as tall as half its width.
class RunnerFixtureCard final : public QWidget {
  public:
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width / 2; }

  protected:
    void paintEvent(QPaintEvent*) override {
        using namespace ruzovired;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LibraryPalette::panelSurface().resolved(this));
        painter.drawRoundedRect(rect().adjusted(8, 8, -8, -8), 22, 22);
        painter.setBrush(LibraryPalette::accent().resolved(this));
        painter.drawRect(QRect(24, 24, 40, 6));
        painter.setPen(LibraryPalette::content().resolved(this));
        painter.setFont(KitFonts::font(13.04, KitFonts::Weight::semibold));
        painter.drawText(QRect(24, 40, width() - 48, 20), Qt::AlignLeft,
                         QStringLiteral("Weekly sync — 10:00"));
    }
};

std::vector<ruzovired::Snapshot::Surface> runnerSurfaces() {
    using ruzovired::Snapshot::Surface;
    const auto card = [] { return std::unique_ptr<QWidget>(std::make_unique<RunnerFixtureCard>()); };
    const char* asked = std::getenv("ORVIK_SNAPSHOT_RUNNER_SURFACES");
    const std::string which = asked ? asked : "";
    if (which == "empty") {
        return {};
    }
    // A view that fails while it is built, after one file is written: with a standard exception or
    // with another value.
    if (which == "throws-standard" || which == "throws-other") {
        const bool standard = which == "throws-standard";
        const auto failing = [standard]() -> std::unique_ptr<QWidget> {
            if (standard) {
                throw std::runtime_error("the view could not be built");
            }
            throw 7;
        };
        return {Surface{"runner-first", card, 260, {}, {}}, Surface{"runner-failing", failing, 260, {}, {}}};
    }
    return {Surface{"runner-first", card, 260, {}, {}}, Surface{"runner-wide", card, 520, {}, {}}};
}

}  // namespace

int main(int argc, char** argv) {
    if (ruzovired::Snapshot::runIfRequested(argc, argv, runnerSurfaces)) {
        // For the tests: what the entry left in the process-wide override.
        const auto override = ruzovired::HaloMaterial::reduceTransparencyOverride();
        std::printf("reduce-transparency override: %s\n",
                    !override ? "none" : (*override ? "true" : "false"));
        return 0;
    }
    // Not requested: the application would start normally here.
    return 3;
}
