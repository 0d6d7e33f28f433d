/*
 * Forwards calendar changes to a callback: each changed signal, or a direct present, runs content_
 * with the current list. The constructor only connects, so the owner must make the first call, as
 * LibraryWindow::present does.
 */
#include "library/window/ObservingVisibleCalendars.h"

#include "settings/calendars/VisibleCalendarsModel.h"

namespace ruzovired {

ObservingVisibleCalendars::ObservingVisibleCalendars(VisibleCalendarsModel* model, Content content,
                                                     QObject* parent)
    : QObject(parent), model_(model), content_(std::move(content)) {
    if (model != nullptr) {
        connect(model, &VisibleCalendarsModel::changed, this, &ObservingVisibleCalendars::present);
    }
}

std::vector<VisibleCalendar> ObservingVisibleCalendars::turnedOn() const {
    return model_ ? model_->state().turnedOn() : std::vector<VisibleCalendar>{};
}

void ObservingVisibleCalendars::present() const {
    content_(turnedOn());
}

}  // namespace ruzovired
