/*
 * Writes begin, end and event lines whose ids come from one process-wide counter, so an interval's
 * two lines can be paired.
 */
#include "diagnostics/PerfSignposts.h"

#include <atomic>
#include <utility>

#include <fmt/format.h>
#include <QtCore/QLoggingCategory>

#include "support/SystemLog.h"

namespace ruzovired::PerfSignposts {
namespace {

Q_LOGGING_CATEGORY(perfSignpostCategory, "ai.brenvale.ruzovired.perf", QtInfoMsg)

const SystemLog& perfLog() {
    static const SystemLog log("perf");
    return log;
}

std::uint64_t nextSignpostId() {
    // Starts at 1 because id 0 marks an interval with nothing to end.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

}  // namespace

bool isEnabled() {
    return perfSignpostCategory().isDebugEnabled();
}

Interval::Interval(std::string name) : name_(std::move(name)) {
    if (isEnabled()) {
        id_ = nextSignpostId();
        perfLog().debug(fmt::format("begin \"{}\" id {}", name_, id_));
    }
}

Interval::~Interval() {
    end();
}

void Interval::end() {
    // Tests the id and not the category, so an interval begun while enabled still logs its end
    // after a switch-off.
    if (id_ != 0) {
        perfLog().debug(fmt::format("end \"{}\" id {}", name_, std::exchange(id_, 0)));
    }
}

void event(const std::string& name) {
    if (isEnabled()) {
        perfLog().debug(fmt::format("event \"{}\" id {}", name, nextSignpostId()));
    }
}

}  // namespace ruzovired::PerfSignposts
