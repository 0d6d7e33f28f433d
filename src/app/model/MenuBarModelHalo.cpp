#include <algorithm>

#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"

namespace ruzovired {

bool MenuBarModel::haloPauseEnabled() const {
    return parts_->haloPauseEnabled_;
}

void MenuBarModel::setShowHaloStopCard(std::function<void()> hook) {
    parts_->haloShowStopCard_ = std::move(hook);
}

std::optional<Url> MenuBarModel::apiBaseURL() const {
    if (!parts_->env_)
        return std::nullopt;
    return parts_->env_->apiBaseURL();
}

// The first meeting of the list that is neither skipped nor recorded, as the status menu names it.
std::optional<std::string> MenuBarModel::nextMeetingExternalId() const {
    const std::vector<UpcomingMeetingRow> rows = parts_->meetings_.rows();
    const auto next = std::find_if(rows.begin(), rows.end(), [](const UpcomingMeetingRow& row) {
        return !row.isSkipped && !row.isRecorded;
    });
    if (next == rows.end())
        return std::nullopt;
    return next->meetingExternalId;
}

}  // namespace ruzovired
