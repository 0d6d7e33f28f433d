#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string_view>

namespace ruzovired {

// Opens a web page in the user's browser with "xdg-open", the URL its one argument, started
// without a shell. Only http and https URLs with a host (scheme in any letter case) are opened;
// anything else is refused and logged by its scheme alone. The browser gets no credential of ours,
// so plain http opens as https does. `open` starts it detached and is callable from any thread;
// `openReporting` keeps it as a child to hear whether a browser opened, on the main thread.
namespace XdgOpenURL {

using Start = std::function<bool(const QString& program, const QStringList& arguments)>;
// Told once that no browser opened; never from within the call that opened.
using Failed = std::function<void()>;

// QProcess::startDetached.
bool startDetached(const QString& program, const QStringList& arguments);

// Whether the URL may be given to the browser.
bool isBrowsable(std::string_view url);

// True when xdg-open was started for the URL.
bool open(std::string_view url, const Start& start = startDetached);

// Calls `failed` when the URL is refused, the opener cannot start, or it ends by a signal or with
// a status other than 0 (xdg-open's status for "no browser", and a sandbox's portal refusing the
// request). Needs the main thread's event loop; a sandboxed xdg-open asks the desktop portal.
void openReporting(std::string_view url, Failed failed, const QString& program = QStringLiteral("xdg-open"));

}  // namespace XdgOpenURL

}  // namespace ruzovired
