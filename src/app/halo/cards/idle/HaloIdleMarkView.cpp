/*
 * Shows the mark on a platter and turns a left click into one call of the menu answer. present
 * stores the answers, the press handler arms the click, and the release handler decides it.
 */
#include "halo/cards/idle/HaloIdleMarkView.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

#include "halo/glass/HaloPlatter.h"
#include "library/LibraryPalette.h"
#include "menubar/OrvikMark.h"

namespace ruzovired {

namespace {

// The mark as the tray draws it at rest: the round crop in the scheme's label ink.
class HaloIdleMarkGlyph final : public QWidget {
  public:
    HaloIdleMarkGlyph() { setAttribute(Qt::WA_TransparentForMouseEvents); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double height = HaloIdleMarkView::kMarkHeight;
        // The width follows the crop's proportions: a window of 20 by 10 would give 18 * 20 / 10 =
        // 36, centred in a 44 px box with 4 px at each side.
        const double width = height * OrvikMark::window(OrvikMark::Crop::menuBar).width() /
                             OrvikMark::window(OrvikMark::Crop::menuBar).height();
        const QRectF box((this->width() - width) / 2, (this->height() - height) / 2, width, height);
        painter.fillPath(OrvikMark::path(OrvikMark::Crop::menuBar, box),
                         LibraryPalette::content().resolved(this));
    }
};

}  // namespace

HaloIdleMarkView::HaloIdleMarkView(QWidget* parent) : HaloCard(parent) {
    setFixedSize(kSide, kSide);
    setAccessibleName(QStringLiteral("Orvik"));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Half the side, 22, rounds the square platter into a circle, matching cornerRadius.
    layout->addWidget(new HaloPlatter(std::make_unique<HaloIdleMarkGlyph>(), kSide / 2.0));
}

void HaloIdleMarkView::present(const HaloCardInput& input) {
    answers_ = input.answers;
}

void HaloIdleMarkView::mousePressEvent(QMouseEvent* event) {
    // A press of another button disarms a left press still held.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

// Like a button: the release must land on the mark it was pressed on.
void HaloIdleMarkView::mouseReleaseEvent(QMouseEvent* event) {
    const bool clicked =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before the answer runs, so the click's state is already reset whatever the answer
    // sets off.
    pressed_ = false;
    event->accept();
    if (clicked)
        HaloAnswers::call(answers_.onOpenMenu);
}

}  // namespace ruzovired
