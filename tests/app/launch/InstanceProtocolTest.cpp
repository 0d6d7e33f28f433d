/*
 * Feeds hand-over messages to a Reader, whole and byte by byte, and expects the same status and
 * URLs both ways. The messages written out here show the form: a version line, one URL to a line,
 * then an empty line as the end. The table sits on both sides of the limits, with 16 and 17 URLs
 * and with 8192 and 8193 bytes in one URL. Where a case is built with encode, writer and reader
 * are checked against each other.
 */
#include "launch/InstanceProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruzovired {
namespace {

using Status = InstanceProtocol::Reader::Status;

struct HandOverCase {
    const char* name;
    std::string message;
    Status status;
    std::vector<std::string> urls;
};

class InstanceProtocolMessages : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(InstanceProtocolMessages, areReadToTheirStatusWhetherTheyArriveWholeOrByteByByte) {
    const auto& which = GetParam();
    InstanceProtocol::Reader whole;
    EXPECT_EQ(whole.feed(which.message), which.status);
    // URLs are compared for complete messages alone; the empty lists in the other cases are
    // fillers, not expectations.
    if (which.status == Status::complete) {
        EXPECT_EQ(whole.urls(), which.urls);
    }

    InstanceProtocol::Reader trickled;
    // Feeding goes on after a refusal, so a refused reader must stay refused whatever follows. In
    // "anotherVersion", for instance, a well-formed URL and end line still come after the bad
    // version.
    for (const char byte : which.message) {
        trickled.feed(std::string_view(&byte, 1));
    }
    EXPECT_EQ(trickled.status(), which.status);
    if (which.status == Status::complete) {
        EXPECT_EQ(trickled.urls(), which.urls);
    }
}

// Writes as many URLs as count says, whatever the name suggests: 17 gives the message that is one
// past the limit. The last newline added is the empty line that ends the message.
std::string sixteenURLs(int count) {
    std::string message = "orvik-instance 1\n";
    for (int index = 0; index < count; ++index) {
        message += "https://a.example/" + std::to_string(index) + "\n";
    }
    return message + "\n";
}

// Numbers its URLs as sixteenURLs does, from 0 to count - 1, so the two have to change together.
std::vector<std::string> expectedURLs(int count) {
    std::vector<std::string> urls;
    for (int index = 0; index < count; ++index) {
        urls.push_back("https://a.example/" + std::to_string(index));
    }
    return urls;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, InstanceProtocolMessages,
    ::testing::Values(
        HandOverCase{"oneCallback",
                     InstanceProtocol::encode({"orvik://auth-callback?code=x&state=y"}),
                     Status::complete,
                     {"orvik://auth-callback?code=x&state=y"}},
        HandOverCase{"noURLs", InstanceProtocol::encode({}), Status::complete, {}},
        HandOverCase{"sixteenURLs", sixteenURLs(16), Status::complete, expectedURLs(16)},
        HandOverCase{"seventeenURLs", sixteenURLs(17), Status::refused, {}},
        HandOverCase{"aURLOfEightKiB",
                     "orvik-instance 1\n" + std::string(8 * 1024, 'a') + "\n\n",
                     Status::complete,
                     {std::string(8 * 1024, 'a')}},
        HandOverCase{"aURLPastEightKiB",
                     "orvik-instance 1\n" + std::string(8 * 1024 + 1, 'a') + "\n\n",
                     Status::refused,
                     {}},
        HandOverCase{"anotherVersion", "orvik-instance 2\nhttps://a.example/\n\n", Status::refused, {}},
        HandOverCase{"noVersionLine", "https://a.example/\n\n", Status::refused, {}},
        HandOverCase{"unfinished", "orvik-instance 1\nhttps://a.example/\n", Status::incomplete, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty URL would read as the empty line that ends the message, and a newline inside one would
// split it into two lines. The last check is one byte past the limit, 8193.
TEST(InstanceProtocol, onlyOneLineOfBoundedTextIsSendable) {
    EXPECT_TRUE(InstanceProtocol::isSendable("https://a.example/x"));
    EXPECT_FALSE(InstanceProtocol::isSendable(""));
    EXPECT_FALSE(InstanceProtocol::isSendable("https://a.example/\nx"));
    EXPECT_FALSE(InstanceProtocol::isSendable(std::string(8 * 1024 + 1, 'a')));
}

TEST(InstanceProtocol, bytesAfterACompleteMessageChangeNothing) {
    InstanceProtocol::Reader reader;
    reader.feed(InstanceProtocol::encode({"https://a.example/1"}));
    // Taken alone, these bytes are another URL and an end line, so a reader still collecting would
    // add a second entry. The status must stay complete and the first list unchanged.
    EXPECT_EQ(reader.feed("https://a.example/2\n\n"), Status::complete);
    EXPECT_EQ(reader.urls(), std::vector<std::string>{"https://a.example/1"});
}

}  // namespace
}  // namespace ruzovired
