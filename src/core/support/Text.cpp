/*
 * Counts, cuts, case-maps and trims UTF-8 text. Grapheme and case work goes through ICU with the
 * root locale, which keeps results independent of user settings. Counting and case mapping convert
 * to UTF-16 first, while cutting and trimming work on byte offsets and so return the original
 * bytes unchanged. The ASCII helpers use no ICU at all. The functions share no state.
 */
#include "support/Text.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace ruzovired {

namespace {

icu::UnicodeString icuTextOf(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string utf8TextOf(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::size_t graphemeCount(std::string_view utf8) {
    if (utf8.empty()) {
        return 0;
    }
    auto text = icuTextOf(utf8);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) {
        // Without an iterator the count falls back to code points, so "e" followed by a combining
        // accent counts as 2 instead of 1.
        return static_cast<std::size_t>(text.countChar32());
    }
    characters->setText(text);
    std::size_t count = 0;
    characters->first();
    // first() stands at the start of the text and each next() moves to the end of one more
    // cluster, so the number of successful steps is the count.
    while (characters->next() != icu::BreakIterator::DONE) {
        ++count;
    }
    return count;
}

std::string firstGraphemes(std::string_view utf8, std::size_t count) {
    if (utf8.empty() || count == 0) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    // Over UTF-8 directly, so that the boundaries are byte offsets into `utf8`.
    std::unique_ptr<UText, decltype(&utext_close)> text(
        utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status), &utext_close);
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // When ICU cannot set up the text or the iterator, the whole text comes back uncut.
    if (U_FAILURE(status) || !text || !characters) {
        return std::string(utf8);
    }
    characters->setText(text.get(), status);
    if (U_FAILURE(status)) {
        return std::string(utf8);
    }
    characters->first();
    int32_t end = 0;
    // For "éab" with é stored as two bytes and a count of 2, next() gives 2 and then 3, so the
    // first three bytes are kept. Running out of clusters leaves `end` at the end of the text.
    for (std::size_t taken = 0; taken < count; ++taken) {
        const int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE) {
            break;
        }
        end = next;
    }
    return std::string(utf8.substr(0, static_cast<std::size_t>(end)));
}

std::string uppercased(std::string_view utf8) {
    return utf8TextOf(icuTextOf(utf8).toUpper(icu::Locale::getRoot()));
}

std::string lowercased(std::string_view utf8) {
    return utf8TextOf(icuTextOf(utf8).toLower(icu::Locale::getRoot()));
}

std::string trimWhitespace(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    auto length = static_cast<int32_t>(utf8.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        // U8_NEXT sets a negative code point for ill-formed bytes; they stop the trim and stay in
        // the result.
        if (c < 0 || !u_isUWhiteSpace(c)) {
            break;
        }
        start = next;
    }
    int32_t end = length;
    // Going no further back than `start` makes text of nothing but white space end with both
    // offsets equal, which gives an empty string.
    while (end > start) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            break;
        }
        end = previous;
    }
    return std::string(utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

// The result is a view into the caller's buffer and is valid only as long as that buffer is.
std::string_view trimAsciiWhitespace(std::string_view text) {
    constexpr std::string_view kAsciiSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kAsciiSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    // A kept character exists by now, so the backward search cannot fail. For " ab\n" the offsets
    // are 1 and 2, which gives length 2.
    return text.substr(first, text.find_last_not_of(kAsciiSpace) - first + 1);
}

std::string asciiLowercase(std::string text) {
    for (char& c : text) {
        // No byte of a multi-byte UTF-8 sequence falls in A-Z, so non-ASCII characters stay whole.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace ruzovired
