#pragma once

#include <QObject>
#include <functional>
#include <thread>

#include "launch/QuitSequence.h"

namespace ruzovired {

// Carries out the one quit of the process: the sequence's model steps at once on the main thread,
// then, on a thread of its own so the event loop keeps turning while it waits, the wait for the
// stopped recording's seal and the upload hand-off; then it ends the loop from the main thread. Every request
// after the first is ignored. Lives on the main thread; its destructor waits for a hand-off still under way.
class QuitCoordinator final : public QObject {
    Q_OBJECT

  public:
    // `endLoop` runs on the main thread once the quit may proceed; QCoreApplication::quit by default.
    explicit QuitCoordinator(QuitSequence sequence, std::function<void()> endLoop = {},
                             QObject* parent = nullptr);
    ~QuitCoordinator() override;

    void requestQuit();
    bool isQuitting() const { return quitting_; }

  private:
    QuitSequence sequence_;
    std::function<void()> endLoop_;
    bool quitting_ = false;
    std::jthread handoff_;
};

}  // namespace ruzovired
