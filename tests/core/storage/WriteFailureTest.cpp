/*
 * Tests how write errors are sorted into "disk full", "storage unavailable" or neither. The
 * helpers build the errors as exception pointers, alone or nested in plain wrappers, and
 * table-driven tests pass each one to both questions. An error number counts by its category as
 * well as its value, and the search through nested errors has a fixed limit.
 */
#include "storage/WriteFailure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "storage/RecordingStoreError.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

std::exception_ptr posix(int code) {
    return std::make_exception_ptr(std::system_error(code, std::generic_category(), "write"));
}

// `depth` errors: the innermost made by `innermost`, each outer one a plain error wrapping the next.
std::exception_ptr chain(int depth, const std::function<void()>& innermost) {
    // Calls itself, hence the named std::function. Level 1 is the outermost error: depth 3 gives
    // "level 1" around "level 2" around the error of `innermost`, and depth 1 has no wrapper.
    std::function<void(int)> raise = [&](int level) {
        if (level == depth) {
            innermost();
            return;
        }
        try {
            raise(level + 1);
        } catch (...) {
            // Has to be thrown inside the handler, because that is where the current exception is
            // picked up as the nested one.
            std::throw_with_nested(std::runtime_error("level " + std::to_string(level)));
        }
    };
    try {
        raise(1);
    } catch (...) {
        return std::current_exception();
    }
    // Reached only if `innermost` returns without throwing.
    return nullptr;
}

auto throwsPosix(int code) {
    return [code] { throw std::system_error(code, std::generic_category(), "write"); };
}

TEST(WriteFailure, ClassifiesErrorsByTheirErrorNumber) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool diskFull;
        bool unavailable;
    };
    // The same ENOSPC counts under the generic and the system category but not under the iostream
    // category, where the number has another meaning. A thrown int is never read as an error
    // number, and a null pointer means no error, so both answers are false.
    const Case cases[] = {
        {"ENOSPC", posix(ENOSPC), true, false},
        {"EDQUOT", posix(EDQUOT), true, false},
        {"ENOENT", posix(ENOENT), false, true},
        {"EIO", posix(EIO), false, true},
        {"EACCES", posix(EACCES), false, false},
        {"system category", std::make_exception_ptr(std::system_error(ENOSPC, std::system_category())), true,
         false},
        {"other category", std::make_exception_ptr(std::system_error(ENOSPC, std::iostream_category())),
         false, false},
        {"file error", std::make_exception_ptr(FileError(EDQUOT, "write", "/tmp/x")), true, false},
        {"filesystem error",
         std::make_exception_ptr(std::filesystem::filesystem_error(
             "create", std::make_error_code(std::errc::no_such_file_or_directory))),
         false, true},
        {"store notFound", std::make_exception_ptr(RecordingStoreError::notFound("ABC")), false, true},
        {"store io", std::make_exception_ptr(RecordingStoreError::io("x")), false, false},
        {"plain error", std::make_exception_ptr(std::runtime_error("x")), false, false},
        {"not a std::exception", std::make_exception_ptr(28), false, false},
        {"nothing", nullptr, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WriteFailure::isDiskFull(c.error), c.diskFull) << c.name;
        EXPECT_EQ(WriteFailure::isStorageUnavailable(c.error), c.unavailable) << c.name;
    }
}

TEST(WriteFailure, LooksThroughAtMostEightWrappedErrors) {
    struct Case {
        int depth;
        std::function<void()> innermost;
        bool diskFull;
        bool unavailable;
    };
    // The innermost error counts towards the limit. Depth 8 is seven wrappers with the error in
    // eighth place, which is still found; depth 9 puts it ninth, so both answers are false.
    const Case cases[] = {
        {2, throwsPosix(ENOSPC), true, false},
        {8, throwsPosix(ENOSPC), true, false},
        {9, throwsPosix(ENOSPC), false, false},
        {8, throwsPosix(EDQUOT), true, false},
        {9, throwsPosix(EDQUOT), false, false},
        {2, throwsPosix(EACCES), false, false},
        {8, throwsPosix(ENOENT), false, true},
        {9, throwsPosix(EIO), false, false},
        {3, [] { throw RecordingStoreError::notFound("gone"); }, false, true},
        {3, [] { throw 28; }, false, false},
    };
    for (const auto& c : cases) {
        const auto error = chain(c.depth, c.innermost);
        EXPECT_EQ(WriteFailure::isDiskFull(error), c.diskFull) << c.depth;
        EXPECT_EQ(WriteFailure::isStorageUnavailable(error), c.unavailable) << c.depth;
    }
    // A wrapper that itself says "disk full" needs no look beneath.
    try {
        try {
            throw std::runtime_error("inner");
        } catch (...) {
            // Here the outer error has the number and the inner one has none, the reverse of the
            // chains above.
            std::throw_with_nested(std::system_error(ENOSPC, std::generic_category()));
        }
    } catch (const std::exception& outer) {
        // Uses the overload for a caught exception, not for an exception pointer.
        EXPECT_TRUE(WriteFailure::isDiskFull(outer));
    }
}

}  // namespace
}  // namespace ruzovired
