/*
 * Writes a bus configuration into a temporary folder, runs dbus-daemon on it as a child process
 * and keeps the address the daemon prints, so a constructed object has a bus to connect to.
 */
#include "servers/dbus/PrivateBus.h"

#include <fstream>
#include <stdexcept>

namespace ruzovired::testing {

PrivateBus::PrivateBus(const QString& serviceFolder) {
    const auto config = folder_ / "bus.conf";
    std::ofstream out(config);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir="
        << folder_.path().string() << "</listen>";
    if (!serviceFolder.isEmpty())
        out << "<servicedir>" << serviceFolder.toStdString() << "</servicedir>";
    out << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    // Closing flushes the file, which the daemon reads as soon as it starts.
    out.close();
    // With --nofork the daemon stays the direct child that the destructor stops, and
    // --print-address=1 sends its address to standard output.
    daemon_.start("dbus-daemon",
                  {QStringLiteral("--config-file=%1").arg(QString::fromStdString(config.string())),
                   "--nofork", "--nopidfile", "--print-address=1"});
    if (!daemon_.waitForStarted(-1)) {
        throw std::runtime_error("dbus-daemon did not start");
    }
    // A read may bring only part of a line, so this waits for a whole one; the wait fails when the
    // daemon exits first.
    while (!daemon_.canReadLine()) {
        if (!daemon_.waitForReadyRead(-1)) {
            throw std::runtime_error("dbus-daemon printed no address");
        }
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    daemon_.terminate();
    if (!daemon_.waitForFinished(10'000)) {
        daemon_.kill();
        daemon_.waitForFinished(10'000);
    }
}

}  // namespace ruzovired::testing
