#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "halo/cards/HaloAnswers.h"
#include "halo/chrome/HaloButton.h"
#include "halo/surface/HaloStuckRecording.h"

namespace ruzovired {

// What the stuck-upload card says and offers for one stuck recording: the headline over the count,
// the recording's title and the detail after it, the spoken label and the answers in the order
// drawn. A plain value; the answers carry the card's callbacks.
struct HaloStuckContent {
    // One answer button; told apart by its title.
    struct Answer {
        std::string title;
        HaloButton::Kind kind = HaloButton::Kind::quiet;
        HaloAnswers::Action perform{};
        // Pushed to the row's trailing edge.
        bool trailing = false;
    };

    std::string headlineText;
    std::string title;
    std::string detail;
    std::string spokenLabel;
    std::vector<Answer> answers;

    static HaloStuckContent make(const HaloStuckRecording& stuck, const HaloAnswers& answers = {});

    // "Orvik couldn't send 1 recording" up to a count of 1 (also 0 and below), else the count and
    // "recordings".
    static std::string headline(std::int64_t failedCount);
    // " · ", the row's second line and "."; then the reason, when there is one, behind "The recording
    // is safe on this computer; " and ended with a full stop unless it ends a sentence already.
    static std::string detailAfterTitle(const LibraryRow& row);
    // Retry (not for a recording the server refused to authorize again), "Open Meetings…" (the
    // prominent one when retry is missing) and "Later" at the trailing edge.
    static std::vector<Answer> answersFor(const LibraryRow& row, const HaloAnswers& answers);

    std::vector<std::string> answerTitles() const;
};

}  // namespace ruzovired
