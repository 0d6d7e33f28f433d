#pragma once

#include <QString>
#include <chrono>

#include "launch/BrowserHandlerQuery.h"

namespace ruzovired {

// Asks "xdg-mime query default x-scheme-handler/<scheme>", started without a shell, for the
// desktop's default application of the scheme: a name on its output means one is set, an empty
// output with status 0 that none is. A query that cannot start, ends otherwise, or outlasts its
// limit (it is then killed) answers `unknown`, and says so in the log. The query runs as a child
// of the application; callable on the main thread with its event loop running.
class XdgMimeHandlerQuery final : public BrowserHandlerQuery {
  public:
    // xdg-mime reads a few small files; a desktop that takes longer is stuck, not slow.
    static constexpr std::chrono::milliseconds defaultLimit{3'000};

    explicit XdgMimeHandlerQuery(QString program = QStringLiteral("xdg-mime"),
                                 std::chrono::milliseconds limit = defaultLimit);

    void ask(const std::string& scheme, Answered answered) override;

  private:
    QString program_;
    std::chrono::milliseconds limit_;
};

}  // namespace ruzovired
