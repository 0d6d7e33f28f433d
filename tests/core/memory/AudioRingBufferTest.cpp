/*
 * Checks a byte ring that keeps the newest bytes written and hands them out oldest first without
 * consuming them. The table writes one or more chunks into a ring of 8 and peeks twice, so a peek
 * that moved the ring's state would show in the second result. The last test runs a writer and a
 * reader on one ring at the same time.
 */
#include "memory/AudioRingBuffer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace ruzovired {
namespace {

// Both ends are included: counting(3, 10) gives the 8 bytes from 3 to 10. "to" must not be below
// "from".
std::vector<std::uint8_t> counting(std::uint8_t from, std::uint8_t to) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(to - from + 1));
    std::iota(bytes.begin(), bytes.end(), from);
    return bytes;
}

struct RingCase {
    const char* name;
    std::vector<std::vector<std::uint8_t>> writes;
    std::ptrdiff_t maxCount;
    std::vector<std::uint8_t> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RingCase. Without it a failure prints the raw bytes of the struct.
void PrintTo(const RingCase& c, std::ostream* out) {
    *out << c.name;
}

class AudioRingBufferCases : public ::testing::TestWithParam<RingCase> {};

TEST_P(AudioRingBufferCases, KeepsTheNewestBytesOfCapacityEight) {
    AudioRingBuffer ring(8);
    for (const auto& bytes : GetParam().writes) {
        ring.write(bytes);
    }
    EXPECT_EQ(ring.peekLatest(GetParam().maxCount), GetParam().expected);
    // Peeking leaves the ring as it was.
    EXPECT_EQ(ring.peekLatest(GetParam().maxCount), GetParam().expected);
}

// Ten bytes in a ring of 8 lose the first two, leaving 3 to 10, and thirty leave 23 to 30. Asking
// for more than is there returns what there is.
INSTANTIATE_TEST_SUITE_P(
    Rings, AudioRingBufferCases,
    ::testing::Values(RingCase{"new ring", {}, 100, {}}, RingCase{"max count zero", {counting(1, 5)}, 0, {}},
                      RingCase{"partly filled", {counting(1, 5)}, 100, counting(1, 5)},
                      RingCase{"wrapped once", {counting(1, 10)}, 100, counting(3, 10)},
                      RingCase{"newest two", {counting(1, 10)}, 2, counting(9, 10)},
                      RingCase{"wrap across writes", {counting(1, 6), counting(7, 10)}, 5, counting(6, 10)},
                      RingCase{"wraps more than once", {counting(1, 30)}, 100, counting(23, 30)},
                      RingCase{"exactly full", {counting(1, 8)}, 8, counting(1, 8)}),
    [](const auto& info) {
        // GoogleTest doesn't allow spaces in parameterised test names.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(AudioRingBuffer, ReportsItsCapacityAndToleratesConcurrentWritersAndReaders) {
    AudioRingBuffer ring(262144);
    EXPECT_EQ(ring.capacityBytes(), 262144);
    const std::vector<std::uint8_t> chunk(4800, 0x5A);
    // Declared after the ring and the chunk, so the jthread joins before either is destroyed. Its
    // 200 writes of 4800 bytes make 960,000, enough to go round the ring three times.
    std::jthread writer([&] {
        for (int i = 0; i < 200; ++i) {
            ring.write(chunk);
        }
    });
    for (int i = 0; i < 200; ++i) {
        const auto latest = ring.peekLatest(1000);
        // all_of holds for an empty range, so a peek before the first write passes too. Any other
        // byte would mean that unwritten memory was read.
        EXPECT_TRUE(std::all_of(latest.begin(), latest.end(), [](auto b) { return b == 0x5A; }));
    }
}

}  // namespace
}  // namespace ruzovired
