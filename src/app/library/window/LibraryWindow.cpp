#include "library/window/LibraryWindow.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QHideEvent>
#include <QtGui/QPainter>
#include <QtGui/QShowEvent>
#include <QtWidgets/QBoxLayout>

#include "appearance/AppearanceService.h"
#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"
#include "library/LibraryPalette.h"
#include "library/list/LibraryView.h"
#include "library/model/LibraryWindowModel.h"

namespace ruzovired {

namespace {

// The error line fills its band: a widget that paints the band behind the label.
class LibraryErrorBand final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), LibraryPalette::riskQuiet().resolved(this));
    }
};

}  // namespace

LibraryWindow::LibraryWindow(const ModelFactory& makeModel, bool fillsWidth, Style style, QWidget* parent)
    : QWidget(parent),
      model_(makeModel()),
      style_(style),
      fillsWidth_(fillsWidth),
      showsMeetingsFooter_(style == Style::meetingsList) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* band = new LibraryErrorBand(this);
    auto* bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(15, 9, 15, 9);
    errorLine_ = new PaletteLabel(QString(), KitFonts::font(11), LibraryPalette::statusRiskInk(), true, band);
    bandLayout->addWidget(errorLine_);
    column->addWidget(band);
    column->addWidget(makeList(), 1);
    connect(model_.get(), &LibraryWindowModel::changed, this, &LibraryWindow::present);
    present();
}

LibraryWindow::~LibraryWindow() {
    model_->stopAutoRefresh();
}

QWidget* LibraryWindow::makeList() {
    switch (style_) {
        case Style::library:
            libraryView_ = makeLibraryView();
            return libraryView_;
        case Style::meetingsList:
            break;
    }
    // The meetings list is built by its own view; until it is placed here the host shows nothing.
    return new QWidget(this);
}

LibraryView* LibraryWindow::makeLibraryView() {
    auto* model = model_.get();
    return new LibraryView(
        {.onPlay = [model](const Uuid& id) { model->play(id); },
         .onStop = [model](const Uuid& /*id*/) { model->stop(); },
         .onRequestDelete = [model](const std::vector<Uuid>& ids) { model->requestDelete(ids); },
         .onConfirmDelete = [model](const std::vector<Uuid>& ids) { model->confirmDelete(ids); },
         .onRequestTranscriptDelete = [model](const Uuid& id) { model->requestTranscriptDelete(id); },
         .onConfirmTranscriptDelete = [model](const Uuid& id) { model->confirmTranscriptDelete(id); },
         .onRequestCutoff =
             [model](LibraryCutoff cutoff) {
                 model->requestCutoff(cutoff, std::chrono::system_clock::now());
             },
         .onConfirmCutoff = [model] { model->confirmCutoff(); },
         .onSelect = [model](LibraryMode mode) { model->setMode(std::move(mode)); },
         .onRetryUpload = [model](const Uuid& id) { model->retryUpload(id); },
         .onExport = [model](const Uuid& id) { model->chooseFolderAndExport(id); }},
        this);
}

void LibraryWindow::present() {
    const auto& error = model_->loadError();
    errorLine_->setText(error ? QString::fromStdString(*error) : QString());
    errorLine_->parentWidget()->setVisible(error.has_value());
    if (libraryView_ != nullptr) {
        libraryView_->present({.snapshot = model_->snapshot(),
                               .calendar = ZoneCalendar::current(),
                               .mode = model_->mode(),
                               .playingId = model_->playingId(),
                               .scrollsRows = !AppearanceService::isSnapshotRendering(this),
                               .fillsWidth = fillsWidth_,
                               .showsMeetingsFooter = showsMeetingsFooter_,
                               .retryingIds = model_->retryingIds()});
    }
}

void LibraryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    // Reloads after the show, as its own step, so the host is on screen first.
    QTimer::singleShot(0, this, [self = QPointer<LibraryWindow>(this)] {
        if (self && self->isVisible()) {
            self->model_->reload();
            self->model_->startAutoRefresh(kRefreshInterval);
        }
    });
}

void LibraryWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) {
        return;
    }
    model_->stop();
    model_->stopAutoRefresh();
}

void LibraryWindow::paintEvent(QPaintEvent* /*event*/) {
    if (AppearanceService::glassBackdropIsBehind(this)) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), LibraryPalette::bgBase().resolved(this));
}

}  // namespace ruzovired
