/*
 * Joins a library model to one of two list views, chosen by style. List actions go out as calls on
 * the model, and the model's changed signal comes back to present, which refreshes the error band
 * and hands the view a full set of inputs. The meetings list takes a longer path: present asks the
 * calendar observer, which calls presentMeetings with the turned-on calendars. Showing the host
 * reloads the model and starts its refresh, and hiding it stops playback and refresh.
 */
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
#include "library/marks/CompanyMarkCache.h"
#include "library/meetings/MeetingsListView.h"
#include "library/model/LibraryWindowModel.h"
#include "library/model/MeetingsFeedMonitor.h"
#include "library/window/ObservingVisibleCalendars.h"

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

// Both lists offer the same recording actions under the same names; each becomes a call on the model.
template <typename Callbacks>
void wireRecordingActions(Callbacks& callbacks, LibraryWindowModel& model) {
    // The callbacks hold a plain pointer and do not own the model, so they may be called only
    // while the model lives.
    auto* target = &model;
    callbacks.onPlay = [target](const Uuid& id) { target->play(id); };
    // The model's stop takes no id, so whichever row asks, the current playback is what stops.
    callbacks.onStop = [target](const Uuid& /*id*/) { target->stop(); };
    callbacks.onRequestDelete = [target](const std::vector<Uuid>& ids) { target->requestDelete(ids); };
    callbacks.onConfirmDelete = [target](const std::vector<Uuid>& ids) { target->confirmDelete(ids); };
    callbacks.onRequestTranscriptDelete = [target](const Uuid& id) { target->requestTranscriptDelete(id); };
    callbacks.onConfirmTranscriptDelete = [target](const Uuid& id) { target->confirmTranscriptDelete(id); };
    // The clock is read when the cut-off is requested, not when the callbacks are wired, so each
    // plan is measured from the moment of the choice.
    callbacks.onRequestCutoff = [target](LibraryCutoff cutoff) {
        target->requestCutoff(cutoff, std::chrono::system_clock::now());
    };
    callbacks.onConfirmCutoff = [target] { target->confirmCutoff(); };
    callbacks.onSelect = [target](LibraryMode mode) { target->setMode(std::move(mode)); };
    callbacks.onRetryUpload = [target](const Uuid& id) { target->retryUpload(id); };
    callbacks.onExport = [target](const Uuid& id) { target->chooseFolderAndExport(id); };
}

}  // namespace

// Passes empty sources: no feed monitor and no calendars model.
LibraryWindow::LibraryWindow(const ModelFactory& makeModel, bool fillsWidth, Style style, QWidget* parent)
    : LibraryWindow(makeModel, fillsWidth, style, MeetingsSources{}, parent) {}

LibraryWindow::LibraryWindow(const ModelFactory& makeModel, bool fillsWidth, Style style,
                             MeetingsSources sources, QWidget* parent)
    : QWidget(parent),
      model_(makeModel()),
      style_(style),
      fillsWidth_(fillsWidth),
      showsMeetingsFooter_(style == Style::meetingsList),
      feed_(sources.feed),
      visibleCalendars_(sources.visibleCalendars) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* band = new LibraryErrorBand(this);
    auto* bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(15, 9, 15, 9);
    // The label must be a direct child of the band, because present shows and hides the band
    // through the label's parent.
    errorLine_ = new PaletteLabel(QString(), KitFonts::font(11), LibraryPalette::statusRiskInk(), true, band);
    bandLayout->addWidget(errorLine_);
    column->addWidget(band);
    column->addWidget(makeList(), 1);
    connect(model_.get(), &LibraryWindowModel::changed, this, &LibraryWindow::present);
    // Has to come after makeList, which sets meetingsView_. The library list does not use the
    // feed, so that style does not listen to it.
    if (feed_ && meetingsView_ != nullptr) {
        connect(feed_, &MeetingsFeedMonitor::changed, this, &LibraryWindow::present);
    }
    // Fills the list from what the model already holds, without waiting for the first show and its
    // reload.
    present();
}

LibraryWindow::~LibraryWindow() {
    // A host destroyed while visible does not reach its own hideEvent, since ~QWidget runs after
    // this class is gone, so the refresh is stopped here too.
    model_->stopAutoRefresh();
}

// Sets the view pointer for the style and leaves the other null; present uses these pointers to
// decide what to update.
QWidget* LibraryWindow::makeList() {
    switch (style_) {
        case Style::library:
            libraryView_ = makeLibraryView();
            return libraryView_;
        case Style::meetingsList:
            meetingsView_ = makeMeetingsListView();
            // Created after the view, because presentMeetings uses meetingsView_ without a check.
            // Creating the observer does not call back yet; the first call comes from present.
            calendars_ = new ObservingVisibleCalendars(
                visibleCalendars_, [this](const auto& turnedOn) { presentMeetings(turnedOn); }, this);
            return meetingsView_;
    }
    // Reached only by a value outside the enumerators; the column still gets a widget and both
    // view pointers stay null.
    return new QWidget(this);
}

LibraryView* LibraryWindow::makeLibraryView() {
    LibraryView::Callbacks callbacks;
    wireRecordingActions(callbacks, *model_);
    return new LibraryView(std::move(callbacks), this);
}

MeetingsListView* LibraryWindow::makeMeetingsListView() {
    auto* model = model_.get();
    // The callbacks below keep this reference, so hiding() must go on returning the same object
    // for as long as the view can call them.
    auto& hiding = model->hiding();
    MeetingsListView::Callbacks callbacks;
    wireRecordingActions(callbacks, *model);
    callbacks.onOpen = [model](const Uuid& id) { model->open(id); };
    callbacks.onHide = [model](const Uuid& id) { model->hide(id); };
    callbacks.onUndoHide = [&hiding] { hiding.undo(); };
    // Only clears the notice; the meeting stays hidden, unlike with the undo above.
    callbacks.onDismissHideNotice = [&hiding] { hiding.setNotice(std::nullopt); };
    callbacks.onShowHidden = [&hiding] { hiding.loadHidden(); };
    callbacks.onRestore = [&hiding](const std::string& meetingId) { hiding.restore(meetingId); };
    return new MeetingsListView({}, std::move(callbacks), this);
}

// Runs through the calendar observer, either from present or straight from a calendar change; the
// latter leaves the error band as it was.
void LibraryWindow::presentMeetings(const std::vector<VisibleCalendar>& turnedOn) {
    auto& hiding = model_->hiding();
    // Read for each build, so a bump of the marks revision asks the cache again.
    auto lookup = [cache = model_->markCache()](const std::string& url) -> std::optional<QImage> {
        // Without a cache each lookup simply finds no image.
        return cache ? cache->image(url) : std::nullopt;
    };
    // Passes every input each time, so nothing from an earlier build has to be merged. A missing
    // feed, or one destroyed since, is given as already polled.
    meetingsView_->setInputs({.snapshot = model_->meetingsSnapshot(),
                              .now = std::chrono::system_clock::now(),
                              .calendar = ZoneCalendar::current(),
                              .mode = model_->mode(),
                              .playingId = model_->playingId(),
                              .scrollsRows = !AppearanceService::isSnapshotRendering(this),
                              .markImage = std::move(lookup),
                              .feed = feed_ ? feed_->state() : MeetingsFeedState{.everPolled = true},
                              .turnedOnCalendars = turnedOn,
                              .hideNotice = hiding.notice(),
                              .hideError = hiding.errorLine(),
                              .hiddenMeetings = hiding.hidden(),
                              .selfUserId = hiding.selfUserId(),
                              .roster = hiding.roster(),
                              .retryingIds = model_->retryingIds()});
}

void LibraryWindow::present() {
    const auto& error = model_->loadError();
    errorLine_->setText(error ? QString::fromStdString(*error) : QString());
    // Hides the whole band rather than just the label, so its padding goes as well and the list
    // gets the height.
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
    // Set only in the meetings style; this call comes back through presentMeetings with the
    // current calendars.
    if (calendars_ != nullptr) {
        calendars_->present();
    }
}

void LibraryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored, and must not start another reload.
    if (event->spontaneous()) {
        return;
    }
    // Reloads after the show, as its own step, so the host is on screen first.
    QTimer::singleShot(0, this, [self = QPointer<LibraryWindow>(this)] {
        // The host may have been hidden or destroyed before this step runs. Starting the refresh
        // then would undo the stop that hideEvent has already made.
        if (self && self->isVisible()) {
            self->model_->reload();
            self->model_->startAutoRefresh(kRefreshInterval);
        }
    });
}

void LibraryWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising the window leaves playback and refresh running; only a hide made by the program
    // stops them.
    if (event->spontaneous()) {
        return;
    }
    model_->stop();
    // The next show starts the refresh again, but playback stays stopped.
    model_->stopAutoRefresh();
}

void LibraryWindow::paintEvent(QPaintEvent* /*event*/) {
    // Filling here would cover the glass.
    if (AppearanceService::glassBackdropIsBehind(this)) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), LibraryPalette::bgBase().resolved(this));
}

}  // namespace ruzovired
