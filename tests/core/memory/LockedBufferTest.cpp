/*
 * Checks a buffer whose pages are locked in memory, and the two helpers that lend such memory to a
 * function for one call. An allocation gives an empty result when the size is below one byte, and
 * the helper that takes a size passes this on as nullopt without running its body. A refused lock
 * is different: the memory is still handed out, marked as unlocked. That case is produced by
 * swapping the lock call for one that fails, which has to be undone afterwards.
 */
#include "memory/LockedBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruzovired {
namespace {

TEST(LockedBuffer, AllocatesZeroFilledLockedMemoryAndNothingBelowOneByte) {
    auto buffer = LockedBuffer::allocateLocked(4096);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->size(), 4096U);
    EXPECT_TRUE(std::all_of(buffer->data(), buffer->data() + buffer->size(), [](auto b) { return b == 0; }));

    // The size is signed, so a negative count is refused as such and not turned into a huge
    // unsigned one.
    EXPECT_FALSE(LockedBuffer::allocateLocked(0));
    EXPECT_FALSE(LockedBuffer::allocateLocked(-1));

    // The move hands over the ownership, and the source is left with a null pointer, so one block
    // can't be released twice.
    LockedBuffer moved = std::move(*buffer);
    EXPECT_EQ(moved.size(), 4096U);
    EXPECT_EQ(buffer->data(), nullptr);
}

TEST(LockedBuffer, WithLockedBytesRunsTheBodyOnlyWhenMemoryExistsAndPassesErrorsOn) {
    EXPECT_EQ(LockedBuffer::withLockedBytes(16, [](void* p) { return p != nullptr ? 7 : 0; }), 7);
    bool called = false;
    EXPECT_EQ(LockedBuffer::withLockedBytes(0,
                                            [&](void*) {
                                                // Must stay false: with no memory to give, the body
                                                // would have nothing to work on.
                                                called = true;
                                                return 1;
                                            }),
              std::nullopt);
    EXPECT_FALSE(called);
    // The body's own exception comes through unchanged and isn't turned into nullopt, which stands
    // for missing memory.
    EXPECT_THROW(LockedBuffer::withLockedBytes(16, [](void*) -> int { throw std::runtime_error("body"); }),
                 std::runtime_error);
}

TEST(LockedBuffer, WithLockedCopyOfDataHandsOverACopyAndEmptyDataAsAnEmptyView) {
    const std::vector<std::uint8_t> data{1, 2, 3, 4, 5};
    std::vector<std::uint8_t> seen;
    const std::uint8_t* where = nullptr;
    EXPECT_TRUE(LockedBuffer::withLockedCopyOfData(data, [&](std::span<const std::uint8_t> view) {
        // The contents are copied out during the call and just the address is kept, to be compared
        // and not read. A different address proves that the body saw a copy.
        seen.assign(view.begin(), view.end());
        where = view.data();
    }));
    EXPECT_EQ(seen, data);
    EXPECT_NE(where, data.data());

    bool calledWithEmpty = false;
    // Empty data is no failure here, unlike a size of 0 above: the body runs with an empty view
    // and the result is true.
    EXPECT_TRUE(LockedBuffer::withLockedCopyOfData(
        {}, [&](std::span<const std::uint8_t> view) { calledWithEmpty = view.empty(); }));
    EXPECT_TRUE(calledWithEmpty);

    EXPECT_THROW(LockedBuffer::withLockedCopyOfData(
                     data, [](std::span<const std::uint8_t>) { throw std::runtime_error("body"); }),
                 std::runtime_error);
}

// Fails in the way mlock does, with -1 and errno set, so the code under test can report the errno.
int refuseLock(const void* /*address*/, std::size_t /*length*/) {
    errno = ENOMEM;
    return -1;
}

TEST(LockedBuffer, ARefusedLockIsReportedOnceAndTheMemoryStillServesUnlocked) {
    // The replaced call is put back before the first assertion, because a failing ASSERT returns
    // at once and would leave later tests with a lock that is refused.
    const auto previous = LockedBuffer::setMemoryLockCallForTesting(refuseLock);
    ::testing::internal::CaptureStderr();
    auto buffer = LockedBuffer::allocateLocked(65536);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    LockedBuffer::setMemoryLockCallForTesting(previous);

    ASSERT_TRUE(buffer);
    EXPECT_FALSE(buffer->isLocked());
    EXPECT_EQ(buffer->size(), 65536U);
    // Writes to the last byte, to show that the whole block is usable without the lock.
    buffer->data()[65535] = 1;
    // The whole captured text is compared, so a second report or any additional output fails the
    // test.
    EXPECT_EQ(printed, "LockedBuffer.mlock failed errno=" + std::to_string(ENOMEM) + " bytes=65536\n");
}

}  // namespace
}  // namespace ruzovired
