#include "halo/cards/stuck/HaloStuckContent.h"

#include "library/LibraryCopy.h"
#include "notifications/notices/StuckUploadCopy.h"

namespace ruzovired {

std::string HaloStuckContent::headline(std::int64_t failedCount) {
    return StuckUploadCopy::headline(failedCount);
}

namespace {

// The library words most of its reasons as a row's line, without a full stop; one of them is already
// sentences of its own. On the card every reason ends a sentence.
std::string endedSentence(std::string text) {
    const char last = text.back();
    if (last != '.' && last != '!' && last != '?') {
        text += '.';
    }
    return text;
}

}  // namespace

std::string HaloStuckContent::detailAfterTitle(const LibraryRow& row) {
    std::string detail = " \u00B7 " + row.subtitle + ".";
    if (row.reason && !row.reason->empty()) {
        // Named outright: after a second line that ends "meeting transcript stored", an "It" would
        // read as the transcript.
        detail += " The recording is safe on this computer; " + endedSentence(*row.reason);
    }
    return detail;
}

std::vector<HaloStuckContent::Answer> HaloStuckContent::answersFor(const LibraryRow& row,
                                                                   const HaloAnswers& answers) {
    using Kind = HaloButton::Kind;
    std::vector<Answer> result;
    if (!row.isRemintRefused) {
        result.push_back(
            {std::string(LibraryCopy::retryUploadButton), Kind::prominent, answers.onRetry, false});
    }
    result.push_back({"Open Meetings\u2026", row.isRemintRefused ? Kind::prominent : Kind::quiet,
                      answers.onOpenMeetings, false});
    result.push_back({"Later", Kind::ghost, answers.onLater, true});
    return result;
}

HaloStuckContent HaloStuckContent::make(const HaloStuckRecording& stuck, const HaloAnswers& answers) {
    HaloStuckContent content;
    content.headlineText = headline(stuck.failedCount);
    content.title = stuck.row.title;
    content.detail = detailAfterTitle(stuck.row);
    content.spokenLabel = content.headlineText + ". " + content.title + content.detail;
    content.answers = answersFor(stuck.row, answers);
    return content;
}

std::vector<std::string> HaloStuckContent::answerTitles() const {
    std::vector<std::string> titles;
    for (const auto& answer : answers) {
        titles.push_back(answer.title);
    }
    return titles;
}

}  // namespace ruzovired
