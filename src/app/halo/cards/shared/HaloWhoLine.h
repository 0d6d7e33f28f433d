#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "auth/RuzoviredIdentity.h"
#include "halo/cards/shared/HaloAvatar.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {

class AvatarImageCache;
class HaloElidedLabel;

// The foot of the consent and countdown faces: a hairline, then the account's avatar and line
// (cut in the middle) and, at the trailing end, when consent was acknowledged. Hidden when there is
// neither an account nor an acknowledgement. Asks the avatar cache for the picture and follows it
// until it arrives. Main thread only; the cache must outlive the line.
class HaloWhoLine : public QWidget {
    Q_OBJECT

  public:
    using Instant = std::chrono::system_clock::time_point;

    struct Value {
        std::optional<std::string> workspaceName;
        std::optional<RuzoviredIdentity> identity;
        std::optional<Instant> acknowledgedAt;
        ZoneCalendar calendar;
        HaloAvatar::Style avatarStyle = HaloAvatar::Style::accent;
        double avatarDiameter = 18;
    };

    explicit HaloWhoLine(AvatarImageCache* avatars, QWidget* parent = nullptr);

    void setValue(Value value);
    // Whether it draws anything for a value.
    static bool isShown(const Value& value);
    // "Consent acknowledged 09:05", when acknowledged.
    static std::optional<std::string> acknowledgement(const Value& value);

    // What shows, for tests.
    const HaloAvatar* avatar() const { return avatar_; }
    const HaloElidedLabel* account() const { return account_; }
    const HaloElidedLabel* acknowledged() const { return acknowledged_; }

  private:
    void refresh();

    QPointer<AvatarImageCache> avatars_;
    std::optional<Value> value_;
    HaloAvatar* avatar_;
    HaloElidedLabel* account_;
    HaloElidedLabel* acknowledged_;
};

}  // namespace ruzovired
