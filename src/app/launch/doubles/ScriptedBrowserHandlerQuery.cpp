/*
 * Records the scheme at once but posts the answer through a zero timer, so a test must run the
 * event loop before `answered` goes up.
 */
#include "launch/doubles/ScriptedBrowserHandlerQuery.h"

#include <QCoreApplication>
#include <QTimer>

namespace ruzovired {

void ScriptedBrowserHandlerQuery::ask(const std::string& scheme, Answered answered) {
    asked_.push_back(scheme);
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [this, answered = std::move(answered), answer = answer_] {
                           answered(answer);
                           ++answered_;
                       });
}

}  // namespace ruzovired
