/*
 * Builds single-line crash records and installs the two routes that write them. For an uncaught
 * exception, the terminate handler reads the log and texts from a shared, mutex-guarded state,
 * formats a line from the exception type and the call stack, records it with a bounded wait, then
 * hands over to the earlier handler. For a fatal signal, the start of the line is composed at
 * install time and passed on with the crash log's path. Path-like words are scrubbed from the
 * texts on both routes.
 */
#include "CrashBreadcrumb.h"

#include <cxxabi.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>

#include "CallStackSymbols.h"
#include "RuzoviredCrashSignal.h"
#include "support/Text.h"

namespace ruzovired {
namespace {

constexpr std::size_t kMaxBuildPartLength = 40;

// Splits on Unicode white space, decoding UTF-8 one character at a time. Ill-formed bytes decode
// to a negative value and stay in the word, so nothing but white space is lost; runs of white
// space yield no empty words.
std::vector<std::string> whitespaceSeparatedWords(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    const auto length = static_cast<int32_t>(text.size());
    int32_t index = 0;
    while (index < length) {
        const int32_t start = index;
        UChar32 character = 0;
        U8_NEXT(text.data(), index, length, character);
        if (character >= 0 && u_isUWhiteSpace(character)) {
            if (!current.empty()) {
                words.push_back(std::move(current));
                current.clear();
            }
        } else {
            current.append(
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(index - start)));
        }
    }
    if (!current.empty()) {
        words.push_back(std::move(current));
    }
    return words;
}

// File paths and home folders give away user names: such words never reach a breadcrumb.
bool looksLikePath(std::string_view word) {
    return word.starts_with("/") || word.starts_with("~/") ||
           word.find("/Users/") != std::string_view::npos || word.find("/home/") != std::string_view::npos;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string joined;
    for (const auto& part : parts) {
        if (!joined.empty()) {
            joined += separator;
        }
        joined += part;
    }
    return joined;
}

// Also turns runs of white space, line breaks included, into single spaces, which keeps the
// breadcrumb on one line. For example, "at /Users/x/a.cpp in run" becomes "at in run".
std::string scrub(std::string_view text) {
    std::vector<std::string> kept;
    for (auto& word : whitespaceSeparatedWords(text)) {
        if (!looksLikePath(word)) {
            kept.push_back(std::move(word));
        }
    }
    return join(kept, " ");
}

// Underscores keep a value of several words as one token in the space-separated line: "Version
// 14.5" becomes "Version_14.5".
std::string scrubbedWithUnderscores(std::string_view text) {
    std::string scrubbed = scrub(text);
    std::replace(scrubbed.begin(), scrubbed.end(), ' ', '_');
    return scrubbed;
}

std::optional<std::string> keptBuildPart(const std::optional<std::string>& part) {
    if (!part) {
        return std::nullopt;
    }
    // Length is measured after trimming and in graphemes, not bytes, so 40 accented letters still
    // pass, while 41 drop the whole part instead of cutting it.
    std::string trimmed = trimWhitespace(*part);
    if (trimmed.empty() || graphemeCount(trimmed) > kMaxBuildPartLength) {
        return std::nullopt;
    }
    return trimmed;
}

// Set by installObjCHandler, read by the terminate handler on whichever thread is dying.
struct ObjCState {
    std::mutex mutex;
    std::shared_ptr<RotatingFileLog> log;
    std::string build = "unknown";
    std::string os = "unknown";
    std::chrono::steady_clock::duration wait = RotatingFileLog::breadcrumbWait;
    bool installed = false;
    std::terminate_handler previous = nullptr;
};

ObjCState& objcState() {
    // Never destroyed: the terminate handler may still run while static objects are torn down.
    static ObjCState* const state = new ObjCState();
    return *state;
}

void writeExceptionBreadcrumb() noexcept {
    try {
        // Null when terminate was reached without an exception in flight, such as by a direct call
        // to std::terminate; no line is written then.
        const std::type_info* type = abi::__cxa_current_exception_type();
        if (type == nullptr) {
            return;
        }
        const std::vector<std::string> frames = callStackSymbols(CrashBreadcrumb::maxFrames);
        auto& state = objcState();
        // Copies the settings and unlocks before recording, so the wait for the log does not hold
        // up another thread that needs this state.
        std::unique_lock lock(state.mutex);
        const std::shared_ptr<RotatingFileLog> log = state.log;
        const std::string build = state.build;
        const std::string os = state.os;
        const auto wait = state.wait;
        lock.unlock();
        if (log) {
            log->record(CrashBreadcrumb::format(demangledTypeName(*type), frames, build, os,
                                                std::chrono::system_clock::now()),
                        wait);
        }
    } catch (...) {
        // Best effort: the process is going down either way.
    }
}

// The line is written first because the previous handler is not expected to return. That handler
// is called outside the lock, and abort covers the cases where there is none or it does return.
[[noreturn]] void onTerminate() {
    writeExceptionBreadcrumb();
    std::terminate_handler previous = nullptr;
    {
        auto& state = objcState();
        std::lock_guard lock(state.mutex);
        previous = state.previous;
    }
    if (previous != nullptr) {
        previous();
    }
    std::abort();
}

void emptyIfOversized(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // A missing file sets error and is left alone; a file of exactly crashLogLimit bytes is kept.
    if (!error && size > CrashBreadcrumb::crashLogLimit) {
        std::filesystem::resize_file(file, 0, error);
    }
}

}  // namespace

std::string CrashBreadcrumb::buildString(const std::optional<std::string>& shortVersion,
                                         const std::optional<std::string>& build) {
    const auto version = keptBuildPart(shortVersion);
    const auto number = keptBuildPart(build);
    if (version && number) {
        return *version + "+" + *number;
    }
    return version.value_or(number.value_or("unknown"));
}

std::string CrashBreadcrumb::format(std::string_view exceptionName,
                                    const std::vector<std::string>& callStackSymbols, std::string_view build,
                                    std::string_view os, std::chrono::system_clock::time_point now) {
    std::vector<std::string> frames;
    // The limit applies before scrubbing, so a frame that scrubs to nothing is dropped without a
    // later one taking its place.
    const std::size_t considered = std::min(callStackSymbols.size(), maxFrames);
    for (std::size_t i = 0; i < considered; ++i) {
        std::string frame = scrub(callStackSymbols[i]);
        if (!frame.empty()) {
            frames.push_back(std::move(frame));
        }
    }
    return join({"[ruzovired.crash] source=objc", "at=" + RotatingFileLog::timestamp(now),
                 "build=" + scrubbedWithUnderscores(build), "os=" + scrubbedWithUnderscores(os),
                 "name=" + scrub(exceptionName), "frames=" + join(frames, " | ")},
                " ");
}

// The time is that of launch, since this text is prepared before a signal arrives; what differs
// per signal has to follow "sig=".
std::string CrashBreadcrumb::signalPrefix(std::string_view build, std::string_view os,
                                          std::chrono::system_clock::time_point launched) {
    return "[ruzovired.crash] source=signal launched=" + RotatingFileLog::timestamp(launched) +
           " build=" + scrubbedWithUnderscores(build) + " os=" + scrubbedWithUnderscores(os) + " sig=";
}

bool CrashBreadcrumb::installObjCHandler(std::shared_ptr<RotatingFileLog> log, std::string build,
                                         std::string os, std::chrono::steady_clock::duration wait) {
    auto& state = objcState();
    std::lock_guard lock(state.mutex);
    state.log = std::move(log);
    state.build = std::move(build);
    state.os = std::move(os);
    state.wait = wait;
    // Registering a second time would make std::set_terminate return onTerminate itself as the
    // previous handler, and the chain would then call itself without end.
    if (!state.installed) {
        state.installed = true;
        state.previous = std::set_terminate(&onTerminate);
    }
    return std::get_terminate() != nullptr;
}

bool CrashBreadcrumb::installSignalHandlers(const std::filesystem::path& crashLogURL, std::string_view build,
                                            std::string_view os,
                                            std::chrono::system_clock::time_point launched) {
    emptyIfOversized(crashLogURL);
    const std::string prefix = signalPrefix(build, os, launched);
    return orvik_crash_signal_install(crashLogURL.c_str(), prefix.c_str()) == 0;
}

}  // namespace ruzovired
