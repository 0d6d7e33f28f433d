#pragma once

#include <functional>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "settings/calendars/VisibleCalendar.h"

namespace ruzovired {

class VisibleCalendarsModel;

// Hands the turned-on calendars to its content now and again after every change of the observed
// model, so the list redraws as soon as a calendar is turned on or off. Without a model (or once it
// is gone) the content gets an empty list. Does not own the model. Main thread only.
class ObservingVisibleCalendars final : public QObject {
    Q_OBJECT

  public:
    using Content = std::function<void(const std::vector<VisibleCalendar>&)>;

    ObservingVisibleCalendars(VisibleCalendarsModel* model, Content content, QObject* parent = nullptr);

    std::vector<VisibleCalendar> turnedOn() const;
    // Builds the content again from the model's present state.
    void present() const;

  private:
    QPointer<VisibleCalendarsModel> model_;
    Content content_;
};

}  // namespace ruzovired
