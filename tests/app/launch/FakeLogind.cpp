/*
 * Plays the sleep-inhibitor side of logind over a private bus, using pipes to follow who still
 * holds an inhibitor. Inhibit keeps a pipe's read end and replies with the write end;
 * heldInhibitors later polls the kept ends. A holder releases its inhibitor just by closing the
 * descriptor, with no further call.
 */
#include "FakeLogind.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include "servers/dbus/PrivateSystemBus.h"

namespace ruzovired::testing {

namespace {

PrivateSystemBus& privateSystemBus = PrivateSystemBus::install();

}  // namespace

const QString& privateSystemBusAddress() {
    return privateSystemBus.address();
}

// The object's address goes into the connection name because Qt shares connections by name; two
// fakes alive together thus get separate ones.
FakeLogind::FakeLogind(const QString& busAddress)
    : bus_(QDBusConnection::connectToBus(
          busAddress, QStringLiteral("fake-logind-%1").arg(reinterpret_cast<quintptr>(this)))) {
    // The object is exported before the service name is claimed, so a client that sees the name
    // already finds the manager behind it.
    registered_ = bus_.registerObject("/org/freedesktop/login1", this,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
                  bus_.registerService("org.freedesktop.login1");
}

FakeLogind::~FakeLogind() {
    bus_.unregisterService("org.freedesktop.login1");
    bus_.unregisterObject("/org/freedesktop/login1");
    QDBusConnection::disconnectFromBus(bus_.name());
}

int FakeLogind::heldInhibitors() const {
    int held = 0;
    for (const auto& readEnd : readEnds_) {
        // With a timeout of 0 the poll returns at once, and 0 events means a writer is still open.
        // POLLHUP is reported even though it is not asked for.
        pollfd watched{readEnd.get(), POLLIN, 0};
        // Every write end closed: the read end hangs up.
        if (::poll(&watched, 1, 0) == 0 || (watched.revents & POLLHUP) == 0) {
            ++held;
        }
    }
    return held;
}

QDBusUnixFileDescriptor FakeLogind::Inhibit(const QString& what, const QString& who, const QString& why,
                                            const QString& mode) {
    calls_.push_back({what, who, why, mode});
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return {};
    }
    readEnds_.emplace_back(ends[0]);
    // Closes this side's write end on return; left open, it would keep the pipe from ever hanging
    // up and the inhibitor would count as held for good.
    const FileDescriptor writeEnd(ends[1]);
    // The descriptor object keeps a copy of its own until the reply is sent.
    return QDBusUnixFileDescriptor(writeEnd.get());
}

}  // namespace ruzovired::testing
