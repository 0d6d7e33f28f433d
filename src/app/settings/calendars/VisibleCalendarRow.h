#pragma once

#include <functional>

#include <QtWidgets/QWidget>

#include "settings/calendars/VisibleCalendarsCardContent.h"

class QAbstractButton;

namespace ruzovired {

class PaletteLabel;
class SettingsButton;
class SettingsSwitch;
class SharingChoice;

// One calendar of the visible-calendars card: its dot, name, "Primary" tag and note, the sharing
// control while it is read, its switch, and under it the confirmation strip of a pending Team
// choice. Shown again in place from each new look; the switch and the sharing control report to
// the actions and keep showing the look's values. Names are plain text. Main thread only.
class VisibleCalendarRow final : public QWidget {
    Q_OBJECT

  public:
    struct Actions {
        std::function<void(bool)> setVisible;
        std::function<void(CalendarSharing)> chooseSharing;
        std::function<void()> cancel;
        std::function<void()> share;
    };

    explicit VisibleCalendarRow(Actions actions, QWidget* parent = nullptr);

    void present(const VisibleCalendarsCardContent::Row& look);
    const VisibleCalendarsCardContent::Row& look() const { return look_; }

    SettingsSwitch& visibleSwitch() const { return *switch_; }
    SharingChoice& sharing() const { return *sharing_; }
    const PaletteLabel& name() const { return *name_; }
    const PaletteLabel& primaryTag() const { return *primary_; }
    const PaletteLabel& note() const { return *note_; }
    QWidget& strip() const { return *strip_; }
    const PaletteLabel& stripSentence() const { return *sentence_; }
    QAbstractButton& cancelButton() const;
    QAbstractButton& shareButton() const { return *share_; }
    // The dot's fill as drawn, opacity included.
    QColor dotColour() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void keepNoteLinesWhole();
    Actions actions_;
    VisibleCalendarsCardContent::Row look_;
    QWidget* dot_ = nullptr;
    PaletteLabel* name_ = nullptr;
    PaletteLabel* primary_ = nullptr;
    PaletteLabel* note_ = nullptr;
    SharingChoice* sharing_ = nullptr;
    SettingsSwitch* switch_ = nullptr;
    QWidget* strip_ = nullptr;
    QWidget* stripFrame_ = nullptr;
    PaletteLabel* sentence_ = nullptr;
    SettingsButton* cancel_ = nullptr;
    QAbstractButton* share_ = nullptr;
};

}  // namespace ruzovired
