/*
 * Composes the library's sentences and turns a stored upload error into a reason a user can read.
 * The error path works by matching phrases: givenUpReason looks for known fragments, and
 * triesCount then splits the text into words to find the number before "times". Changing the
 * wording of those errors therefore changes which reason appears, with the generic one as the
 * fallback.
 */
#include "library/LibraryCopy.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <vector>

#include "library/LibraryFormat.h"

namespace ruzovired::LibraryCopy {

namespace {

// Only a count of exactly 1 takes the singular, so 0 reads as a plural.
std::string libraryCopyCounted(std::int64_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

// Maximal runs of letters and numbers, in the Unicode sense.
std::vector<std::string_view> libraryCopyWords(std::string_view text) {
    // The views point into the given text, so they are valid only as long as it is.
    std::vector<std::string_view> words;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t index = 0;
    std::int32_t start = -1;
    while (index < length) {
        // U8_NEXT moves index past the character, so its first byte is remembered here; a word
        // starts or ends at that position.
        const auto before = index;
        UChar32 character = 0;
        U8_NEXT(bytes, index, length, character);
        // Malformed UTF-8 yields a negative character, which separates words just as a space or
        // punctuation does.
        const bool inWord = character >= 0 && (U_GET_GC_MASK(character) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
        if (inWord && start < 0) {
            start = before;
        } else if (!inWord && start >= 0) {
            words.push_back(
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(before - start)));
            start = -1;
        }
    }
    // A word that reaches the end of the text meets no separator, so it is added here.
    if (start >= 0) {
        words.push_back(text.substr(static_cast<std::size_t>(start)));
    }
    return words;
}

}  // namespace

std::string retentionLine(std::int64_t thresholdBytes) {
    return "Recordings are never deleted automatically. Warn me above " +
           LibraryFormat::size(thresholdBytes) + ".";
}

std::string thresholdWarning(std::int64_t totalBytes, std::int64_t thresholdBytes) {
    return "Recordings are using " + LibraryFormat::size(totalBytes) + ", above your " +
           LibraryFormat::size(thresholdBytes) +
           " warning. Orvik has not deleted anything and never will \u2014 clear space when you want to.";
}

std::string exportPanelMessage(std::string_view title) {
    return "Choose a folder for the audio of \u201c" + std::string(title) + "\u201d.";
}

std::string selectionSummary(std::int64_t count, std::int64_t bytes) {
    return std::to_string(count) + " selected \u00b7 " + LibraryFormat::size(bytes);
}

std::string deleteSelectionButton(std::int64_t count) {
    // The ellipsis belongs to the noun forms because it must follow the noun directly.
    return "Delete " + libraryCopyCounted(count, "recording\u2026", "recordings\u2026");
}

// The reason is inserted unchanged with another sentence after it, so it has to bring its own
// closing punctuation.
std::string partialDeleteLine(std::int64_t deleted, std::int64_t freedBytes, std::string_view reason) {
    return "Deleted " + libraryCopyCounted(deleted, "recording", "recordings") + " and freed " +
           LibraryFormat::size(freedBytes) + " before this stopped it: " + std::string(reason) +
           " Everything else is still on this computer.";
}

std::string givenUpReason(const std::optional<std::string>& lastError) {
    if (!lastError || lastError->empty()) {
        return std::string(givenUpGenericReason);
    }
    // Tested before the retry phrases, so a missing authorization wins when an error mentions
    // both.
    if (lastError->find("no usable authorization") != std::string::npos) {
        return std::string(consentRecordGoneReason);
    }
    if (lastError->find("attempts exhausted") != std::string::npos ||
        lastError->find("times; giving up") != std::string::npos) {
        // An error can match without a readable number, for instance when it says only "attempts
        // exhausted"; the wording below then leaves the number out.
        if (const auto tries = triesCount(*lastError)) {
            return "Orvik refused it after " + std::to_string(*tries) + " tries";
        }
        return "Orvik refused it too many times";
    }
    return std::string(givenUpGenericReason);
}

// For "failed 5 times; giving up" the words are failed, 5, times, giving and up, which gives 5.
// Only the first "times" is considered: if no number stands before it, the search ends without a
// result.
std::optional<std::int64_t> triesCount(std::string_view text) {
    const auto words = libraryCopyWords(text);
    for (std::size_t index = 0; index < words.size(); ++index) {
        if (words[index] != "times") {
            continue;
        }
        if (index == 0) {
            return std::nullopt;
        }
        const auto word = words[index - 1];
        std::int64_t count = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), count);
        // The whole word has to be digits, so "5x" is rejected, and so is a number too large for
        // 64 bits. Digits outside ASCII count as word characters but do not parse.
        if (error != std::errc{} || end != word.data() + word.size()) {
            return std::nullopt;
        }
        return count;
    }
    return std::nullopt;
}

}  // namespace ruzovired::LibraryCopy
