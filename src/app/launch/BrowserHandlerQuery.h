#pragma once

#include <functional>
#include <string>

namespace ruzovired {

// Asks the desktop whether any application opens links of a URL scheme, so that a link nothing
// would open is known at once: a desktop's opener may report success with no browser behind it.
// `unknown` means the desktop could not be asked; the caller then tries to open the link anyway.
// Main thread; `answered` runs exactly once, on the main thread, never from within `ask`.
class BrowserHandlerQuery {
  public:
    enum class Answer { handled, unhandled, unknown };
    using Answered = std::function<void(Answer)>;

    virtual ~BrowserHandlerQuery() = default;

    // `scheme` in lower case, without the colon ("https").
    virtual void ask(const std::string& scheme, Answered answered) = 0;
};

}  // namespace ruzovired
