#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>

#include "notifications/vocabulary/NotificationRequest.h"

namespace ruzovired {

// The arguments of one org.freedesktop.Notifications.Notify call for a notice: the application's
// name and icon, the category's buttons (and "default" where a click on the notice itself means
// something), the sound hints and the body, escaped when the server reads markup. Pure.
struct NotifyArguments {
    static constexpr const char* appName = "Orvik";
    static constexpr const char* soundName = "message-new-instant";

    QString icon;
    std::uint32_t replacesId = 0;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;

    // `replacesId` is the server's id of the shown notice this one takes the place of, 0 for none.
    static NotifyArguments make(const NotificationRequest& request, std::uint32_t replacesId,
                                bool bodyMarkup);
    // The body with "&", "<" and ">" written as entities.
    static QString escapeMarkup(const QString& text);

    // In the order Notify takes them; the notice stays until the server's own policy ends it.
    QList<QVariant> toCallArguments() const;
};

}  // namespace ruzovired
