#include "settings/calendars/VisibleCalendarsModel.h"

namespace ruzovired {

VisibleCalendarsModel::VisibleCalendarsModel(VisibleCalendarsState fixed,
                                             std::optional<TeamConfirm> confirming, QObject* parent)
    : QObject(parent), state_(std::move(fixed)), confirming_(std::move(confirming)) {}

void VisibleCalendarsModel::setState(VisibleCalendarsState state) {
    state_ = std::move(state);
    emit changed();
}

void VisibleCalendarsModel::setConfirming(std::optional<TeamConfirm> confirming) {
    confirming_ = std::move(confirming);
    emit changed();
}

}  // namespace ruzovired
