/*
 * Turns a notice request into the arguments of one D-Bus Notify call. `make` fills the fields from
 * the request's content, with the buttons looked up by category, and `toCallArguments` then packs
 * those fields into the variant list that goes on the bus. Nothing is kept between calls.
 */
#include "notifications/NotifyArguments.h"

#include <algorithm>

#include "notifications/vocabulary/MeetingNotificationCategories.h"
#include "support/BundleIdentifier.h"

namespace ruzovired {
namespace {

QString notifyText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Only the notes-ready and stuck-upload notices do something when clicked.
bool routesClick(const std::string& category) {
    return category == MeetingNotificationCategories::notesReadyIdentifier ||
           category == MeetingNotificationCategories::stuckCategory;
}

// Builds a flat list of key and label pairs, as Notify expects: two buttons give four strings, and
// the click entry adds two more. No category gives an empty list, and an unknown one adds no
// buttons.
QStringList notifyActions(const std::optional<std::string>& category) {
    QStringList actions;
    if (!category)
        return actions;
    const auto categories = MeetingNotificationCategories::categories();
    const auto found =
        std::find_if(categories.begin(), categories.end(),
                     [&](const NotificationCategory& known) { return known.identifier == *category; });
    if (found != categories.end()) {
        for (const auto& action : found->actions) {
            actions << notifyText(action.identifier) << notifyText(action.title);
        }
    }
    // The key "default" stands for a click on the notice itself, so its label can stay empty.
    if (routesClick(*category))
        actions << QStringLiteral("default") << QString();
    return actions;
}

}  // namespace

NotifyArguments NotifyArguments::make(const NotificationRequest& request, std::uint32_t replacesId,
                                      bool bodyMarkup) {
    const auto& content = request.content;
    NotifyArguments arguments;
    arguments.icon = notifyText(kBundleIdentifier);
    arguments.replacesId = replacesId;
    arguments.summary = notifyText(content.title);
    const auto body = notifyText(content.body);
    // A server that doesn't read markup would show the entities as literal text.
    arguments.body = bodyMarkup ? escapeMarkup(body) : body;
    arguments.actions = notifyActions(content.category);
    arguments.hints.insert(QStringLiteral("desktop-entry"), notifyText(kBundleIdentifier));
    // Normal urgency for time-sensitive notices too: servers keep critical ones until dismissed.
    arguments.hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(1)));
    if (content.sound) {
        arguments.hints.insert(QStringLiteral("sound-name"), QString::fromLatin1(soundName));
    } else {
        // Without this hint the server may play a sound of its own.
        arguments.hints.insert(QStringLiteral("suppress-sound"), true);
    }
    return arguments;
}

// Looks at each character once, so the ampersand that starts a written entity isn't escaped again.
QString NotifyArguments::escapeMarkup(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

// D-Bus checks argument types: the id has to travel as an unsigned 32-bit integer and the final
// timeout as a signed one.
QList<QVariant> NotifyArguments::toCallArguments() const {
    return {QString::fromLatin1(appName),
            QVariant::fromValue(static_cast<uint>(replacesId)),
            icon,
            summary,
            body,
            actions,
            hints,
            -1};
}

}  // namespace ruzovired
