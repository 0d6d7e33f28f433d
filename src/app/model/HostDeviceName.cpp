/*
 * Finds a name for this computer by asking the system bus and the kernel, then taking the first
 * usable answer. Both are asked each time, even when the first would do.
 */
#include "model/HostDeviceName.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <array>

#include "support/Text.h"

namespace ruzovired::HostDeviceName {
namespace {

std::optional<std::string> prettyHostname() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
    // Waits at most 2000 ms, so a silent service delays the caller by two seconds.
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // A value that is no string becomes an empty one, which `choose` passes over.
    return reply.arguments().first().value<QDBusVariant>().variant().toString().toStdString();
}

std::optional<std::string> kernelHostname() {
    // Only 255 of the 256 zeroed bytes are offered, so even a cut-off name ends in a zero.
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0)
        return std::nullopt;
    return std::string(name.data());
}

}  // namespace

std::optional<std::string> choose(const std::optional<std::string>& pretty,
                                  const std::optional<std::string>& host) {
    for (const auto* candidate : {&pretty, &host}) {
        // Trimming serves the test only; the name is returned untrimmed.
        if (*candidate && !trimWhitespace(**candidate).empty())
            return **candidate;
    }
    return std::nullopt;
}

std::optional<std::string> read() {
    return choose(prettyHostname(), kernelHostname());
}

}  // namespace ruzovired::HostDeviceName
