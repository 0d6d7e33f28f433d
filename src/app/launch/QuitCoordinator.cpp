/*
 * Splits the quit across two threads: the model steps run on the caller's, the waits and the
 * hand-off on a jthread, and a queued call brings the end of the loop back.
 */
#include "launch/QuitCoordinator.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace ruzovired {

QuitCoordinator::QuitCoordinator(QuitSequence sequence, std::function<void()> endLoop, QObject* parent)
    : QObject(parent), sequence_(std::move(sequence)), endLoop_(std::move(endLoop)) {
    if (!endLoop_) {
        endLoop_ = [] { QCoreApplication::quit(); };
    }
}

// handoff_ is declared last, so it is joined first, while the sequence_ its thread uses still
// exists.
QuitCoordinator::~QuitCoordinator() = default;

void QuitCoordinator::requestQuit() {
    if (quitting_) {
        return;
    }
    quitting_ = true;
    const QuitSequence::Wait sealed = sequence_.settle();
    QPointer<QuitCoordinator> self(this);
    handoff_ = std::jthread([this, self, sealed] {
        // Only a sealed recording is left behind: the uploads wait for it.
        if (sealed) {
            sealed();
        }
        sequence_.handOff();
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self) {
                    self->endLoop_();
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace ruzovired
