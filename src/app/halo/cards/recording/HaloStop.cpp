/*
 * Derives the stop card's words and answers from the value's fields, with the stage choosing
 * between the question and the discard confirmation. The spoken label is joined from headline()
 * and body(), so it follows what the card shows.
 */
#include "halo/cards/recording/HaloStop.h"

#include "health/ElapsedFormatter.h"

namespace ruzovired {

std::string HaloStop::durationPhrase(std::int64_t elapsedSeconds) {
    // Whole minutes, rounded down: 119 s is "1 minute", 120 s "2 minutes" and an hour "60
    // minutes". The sign is tested separately because -90 / 60 is -1, which the zero test would
    // miss.
    const std::int64_t minutes = elapsedSeconds / 60;
    if (elapsedSeconds < 0 || minutes == 0) {
        return "under a minute";
    }
    if (minutes == 1) {
        return "1 minute";
    }
    return std::to_string(minutes) + " minutes";
}

std::string HaloStop::discardBody(const std::string& title, std::int64_t elapsedSeconds,
                                  bool isCalendarMeeting) {
    // For 150 s of "Standup" this begins "2 minutes of Standup will be deleted from this
    // computer."
    std::string body = durationPhrase(elapsedSeconds) + " of " + title + " will be deleted " +
                       "from this computer. " + "Nothing from this recording has been sent to Orvik.";
    if (isCalendarMeeting) {
        body += " The meeting stays in Orvik, where you can upload a transcript.";
    }
    return body;
}

std::string HaloStop::headline() const {
    return stage == HaloStopStage::ask ? "Stop recording?" : "Discard this recording?";
}

std::string HaloStop::body() const {
    if (stage == HaloStopStage::ask) {
        return "Orvik writes the notes up after the meeting. The recording stays on this computer.";
    }
    return discardBody(title, elapsedSeconds, isCalendarMeeting);
}

std::string HaloStop::spokenLabel() const {
    return headline() + " " + body();
}

std::string HaloStop::elapsedText() const {
    return ElapsedFormatter::string(elapsedSeconds);
}

std::vector<HaloStop::Answer> HaloStop::answers(const HaloAnswers& answers) const {
    using Kind = HaloButton::Kind;
    // HaloStopView finds buttons by these titles, so they must differ within a stage. The trailing
    // flag takes "Discard…" out of the leading row and puts it at the far edge.
    if (stage == HaloStopStage::ask) {
        return {{"Stop & write up", Kind::prominent, answers.onWriteUp, false},
                {"Keep recording", Kind::quiet, answers.onKeepRecording, false},
                {"Discard\u2026", Kind::ghost, answers.onDiscardRequested, true}};
    }
    return {{"Discard", Kind::prominentRisk, answers.onDiscardConfirmed, false},
            {"Keep it", Kind::quiet, answers.onDiscardDeclined, false}};
}

}  // namespace ruzovired
