#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "launch/BrowserHandlerQuery.h"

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

// Calls `failed` when the URL is refused, the desktop answers that nothing opens links of its
// scheme (the opener is then not started: some report success with no browser behind them), the
// opener cannot start, or it ends by a signal or with a status other than 0 (xdg-open's status for
// "no browser", and a sandbox's portal refusing the request). A desktop that cannot be asked leaves
// it to the opener. The query must outlive its answer. Needs the main thread's event loop; a
// sandboxed xdg-open asks the desktop portal.
void openReporting(std::string_view url, Failed failed, BrowserHandlerQuery& handlers,
                   const QString& program = QStringLiteral("xdg-open"));

// What opens the pages whose failure the user is shown (the sign-in, the web application's pages):
// `openReporting` over the given query, which it keeps.
using ReportingOpener = std::function<void(const std::string& url, std::function<void()> failed)>;
ReportingOpener reportingOpener(std::shared_ptr<BrowserHandlerQuery> handlers,
                                const QString& program = QStringLiteral("xdg-open"));

}  // namespace XdgOpenURL

}  // namespace ruzovired
