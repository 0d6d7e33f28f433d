/*
 * Shows a summary of the calendar model's state beside a button that runs the given action. The
 * text is worked out from the model once in the constructor, then again by showState on each
 * changed signal, so the row keeps no copy of the state.
 */
#include "settings/panes/VisibleCalendarsRow.h"

#include <utility>

#include <QtWidgets/QVBoxLayout>

#include "settings/calendars/VisibleCalendarsModel.h"
#include "settings/kit/SettingsButton.h"
#include "settings/kit/SettingsRow.h"
#include "settings/panes/GeneralPaneText.h"

namespace ruzovired {

VisibleCalendarsRow::VisibleCalendarsRow(VisibleCalendarsModel& model, std::function<void()> onOpenCalendars,
                                         QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    choose_ = new SettingsButton(QString::fromUtf8("Choose\u2026"));
    // The connection owns the action, and an empty one makes the click do nothing.
    connect(choose_, &QAbstractButton::clicked, this, [open = std::move(onOpenCalendars)] {
        if (open) {
            open();
        }
    });
    // The first text is read directly, since the signal connected below reports only later
    // changes.
    row_ = new SettingsRow("Visible calendars",
                           QString::fromStdString(GeneralPaneText::calendarsDetail(model_.state())), false,
                           choose_, this);
    layout->addWidget(row_);
    connect(&model_, &VisibleCalendarsModel::changed, this, &VisibleCalendarsRow::showState);
}

void VisibleCalendarsRow::showState() {
    row_->setDetail(QString::fromStdString(GeneralPaneText::calendarsDetail(model_.state())));
}

}  // namespace ruzovired
