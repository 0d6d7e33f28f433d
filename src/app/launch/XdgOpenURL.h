#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string_view>

namespace ruzovired {

// Opens a web page in the user's browser with "xdg-open", the URL its one argument, started
// detached without a shell. Only http and https URLs with a host (scheme in any letter case) are
// opened; anything else is refused and logged by its scheme alone. The browser gets no credential
// of ours, so plain http opens as https does. Callable from any thread.
namespace XdgOpenURL {

using Start = std::function<bool(const QString& program, const QStringList& arguments)>;

// QProcess::startDetached.
bool startDetached(const QString& program, const QStringList& arguments);

// Whether the URL may be given to the browser.
bool isBrowsable(std::string_view url);

// True when xdg-open was started for the URL.
bool open(std::string_view url, const Start& start = startDetached);

}  // namespace XdgOpenURL

}  // namespace ruzovired
