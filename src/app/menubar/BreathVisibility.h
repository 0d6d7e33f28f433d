#pragma once

#include <set>

#include <QtCore/QObject>

namespace ruzovired {

// Why nobody can see the tray icon now, so the breathing can stop its frame timer: the screen is
// locked or the system sleeps. A tray never reports whether its icon is covered, so
// `menuBarHidden` keeps its rule without a source. Setting a reason that is present, or clearing
// one that is absent, notifies nobody. Main thread only.
class BreathVisibility : public QObject {
    Q_OBJECT

  public:
    enum class HiddenReason { screenLocked, displayAsleep, menuBarHidden };

    using QObject::QObject;

    const std::set<HiddenReason>& hiddenReasons() const { return hiddenReasons_; }
    bool isSeen() const { return hiddenReasons_.empty(); }
    void set(HiddenReason reason);
    void clear(HiddenReason reason);
    // The icon was seen: every reason goes.
    void clearAll();

  signals:
    void hiddenReasonsChanged();

  private:
    std::set<HiddenReason> hiddenReasons_;
};

}  // namespace ruzovired
