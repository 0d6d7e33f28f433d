#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "halo/HaloStopStage.h"
#include "halo/cards/HaloAnswers.h"
#include "halo/chrome/HaloButton.h"
#include "health/ChannelReading.h"
#include "health/HealthReason.h"
#include "health/SilentChannelAlert.h"

namespace ruzovired {

// What the stop card says at each stage: the headline, the sentence (in the confirmation, exactly
// what will be deleted), the answers in order and the spoken label. The elapsed time is the one of
// the controller's last render; nothing here ticks. A plain value.
struct HaloStop {
    // One answer: its title (its identity within the stage), look and action; a trailing answer
    // stands at the row's trailing edge.
    struct Answer {
        std::string title;
        HaloButton::Kind kind = HaloButton::Kind::quiet;
        std::function<void()> perform;
        bool trailing = false;
    };

    std::string title;
    std::int64_t elapsedSeconds = 0;
    HaloStopStage stage = HaloStopStage::ask;
    bool isCalendarMeeting = false;
    std::optional<SilentChannelAlert::Channel> silentChannel;
    std::optional<HealthReason> degradedReason;
    std::optional<VUMeterReadings> readings;

    bool operator==(const HaloStop&) const = default;

    std::string headline() const;
    std::string body() const;
    std::string spokenLabel() const;
    // The header's time ("m:ss", "h:mm:ss").
    std::string elapsedText() const;
    // The stage's answers in the order drawn, bound to the answers' callbacks.
    std::vector<Answer> answers(const HaloAnswers& answers) const;

    // "under a minute", "1 minute", or the whole minutes and " minutes".
    static std::string durationPhrase(std::int64_t elapsedSeconds);
    static std::string discardBody(const std::string& title, std::int64_t elapsedSeconds,
                                   bool isCalendarMeeting);
};

}  // namespace ruzovired
