// The upload state as a real store keeps it in "meta.json": written back as read, identities in
// upper case, whole seconds, and a state that does not read makes its recording corrupt.
#include <gtest/gtest.h>

#include <string>

#include "StoreTestKit.h"

namespace ruzovired {
namespace {

using testing::readText;
using testing::writeText;

// Works on the stored JSON as text instead of through the store's types, so the tests pin what is
// in the record itself.
class StoredUploadStateTest : public ::testing::Test, protected testing::StoreFixture {
  protected:
    // A recording whose "meta.json" carries this upload fragment as written by hand.
    Uuid recordingWithUpload(const std::string& uploadJson) {
        // The store writes a valid record first, and the fragment then goes in before the last
        // closing brace, which ends the outermost object. The leading comma relies on that object
        // already having a member.
        const auto id = store->begin("evt-1", std::nullopt).id;
        auto text = meta(id);
        text.insert(text.rfind('}'), R"(,"upload":)" + uploadJson);
        writeText(file(id, "meta.json"), text);
        return id;
    }
    // The "upload" fragment of the stored record, after the store has written it again.
    std::string rewrittenUpload(const Uuid& id) {
        // Changing the role is a way to make the store read the record and write it again; the
        // upload part itself is not touched by the call.
        store->setRole(RecordingRole::elected, id);
        const auto text = meta(id);
        const auto start = text.find(R"("upload":)");
        if (start == std::string::npos) {
            return {};
        }
        // Counts braces from the first one after the key until the depth is back to 0. With a
        // nested "me" object it goes 1, 2, 1, 0, so the inner brace does not end the fragment.
        // Braces inside strings would be counted too, so the fragments must hold none.
        int depth = 0;
        for (auto at = text.find('{', start); at < text.size(); ++at) {
            depth += text[at] == '{' ? 1 : text[at] == '}' ? -1 : 0;
            if (depth == 0) {
                return text.substr(start, at + 1 - start);
            }
        }
        return {};
    }
};

TEST_F(StoredUploadStateTest, WritesAMinimalStateBackExactlyAsItWasRead) {
    const auto id = recordingWithUpload(R"({"phase":"pending","attempt":0})");
    EXPECT_EQ(store->item(id).upload, UploadState{});
    EXPECT_EQ(rewrittenUpload(id), R"("upload":{"phase":"pending","attempt":0})");
}

TEST_F(StoredUploadStateTest, KeepsANegativeAttemptFromADamagedRecordReadable) {
    const auto id = recordingWithUpload(R"({"phase":"awaitingReupload","attempt":-2})");
    EXPECT_EQ(store->item(id).upload->attempt, -2);
    EXPECT_EQ(rewrittenUpload(id), R"("upload":{"phase":"awaitingReupload","attempt":-2})");
}

TEST_F(StoredUploadStateTest, WritesALowerCaseUploadIdBackInUpperCase) {
    const auto id = recordingWithUpload(
        R"({"phase":"uploading","me":{"uploadId":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","bytesUploaded":5,"isFinalized":false},"attempt":1})");
    EXPECT_EQ(
        rewrittenUpload(id),
        R"("upload":{"phase":"uploading","me":{"uploadId":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","bytesUploaded":5,"isFinalized":false},"attempt":1})");
}

TEST_F(StoredUploadStateTest, KeepsTheNextTryInWholeSeconds) {
    const auto id = store->begin("evt-1", std::nullopt).id;
    UploadState state;
    state.phase = UploadPhase::awaitingReupload;
    state.attempt = 1;
    // The stored time is cut, not rounded: 10:00:00.700 becomes 10:00:00, where rounding would
    // give 10:00:01.
    state.notBefore =
        UploadState::Instant(std::chrono::seconds(1'767'607'200)) + std::chrono::milliseconds(700);
    store->setUploadState(state, id);
    EXPECT_NE(meta(id).find(R"("notBefore":"2026-01-05T10:00:00Z")"), std::string::npos) << meta(id);
    EXPECT_EQ(store->item(id).upload->notBefore, UploadState::Instant(std::chrono::seconds(1'767'607'200)));
}

TEST_F(StoredUploadStateTest, AStateThatDoesNotReadMakesItsRecordingCorrupt) {
    // One fault each: an attempt given as a string, a "me" upload without isFinalized, and a phase
    // the reader does not know.
    const char* const unreadable[] = {
        R"({"phase":"pending","attempt":"1"})",
        R"({"phase":"pending","attempt":0,"me":{"uploadId":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","bytesUploaded":0}})",
        R"({"phase":"queued","attempt":0})",
    };
    for (const char* upload : unreadable) {
        const auto id = recordingWithUpload(upload);
        // Recordings of earlier rounds stay in the same store, so the test searches for this id
        // instead of comparing the whole list.
        const auto listing = store->list();
        EXPECT_NE(std::find(listing.corruptItemIds.begin(), listing.corruptItemIds.end(), id),
                  listing.corruptItemIds.end())
            << upload;
        for (const auto& item : listing.items) {
            EXPECT_NE(item.id, id) << upload;
        }
    }
}

}  // namespace
}  // namespace ruzovired
