/*
 * Checks the validation that decides whether the program may start with a given Info.plist. Each
 * file test writes a document to a temporary folder and asks for the failure: no value means the
 * file passes, otherwise the text gives the reason. Most documents derive from one valid set of
 * entries with a single change, so a reported reason can be traced to that change. The last test
 * covers the message that wraps such a reason.
 */
#include "configuration/InfoPlistValidation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/TempDir.h"

namespace ruzovired {
namespace {

// A complete, valid Info.plist with one entry replaced (or left out when the value is empty).
std::string validationPlist(const std::string& replacedKey = "", const std::string& value = "") {
    // Every entry needed to pass must stand here. If validation starts to require another key, the
    // table needs it too, or the complete file stops passing.
    const std::pair<const char*, const char*> entries[] = {
        {"CFBundleIdentifier", "ai.brenvale.ruzovired"},
        {"ORVIKAPIBaseURL", "https://api.a.example"},
        {"ORVIKSupabaseURL", "https://auth.a.example"},
        {"ORVIKSupabaseAnonKey", "anon-key"},
        {"ORVIKUpdateFeedURL", "https://updates.a.example/appcast.xml"},
    };
    std::string body;
    for (const auto& [key, text] : entries) {
        // A replacedKey that is not in the table changes nothing, so a mistyped key yields the
        // valid file.
        if (key == replacedKey && value.empty()) {
            continue;
        }
        // The value is inserted without XML escaping, so a caller must escape characters such as &
        // and < itself.
        body +=
            "<key>" + std::string(key) + "</key><string>" + (key == replacedKey ? value : text) + "</string>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + body +
           "</dict></plist>";
}

class InfoPlistValidationFiles : public ::testing::Test {
  protected:
    std::filesystem::path write(const std::string& text) {
        const auto file = folder / "Info.plist";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is handed on.
        std::ofstream(file) << text;
        return file;
    }
    testing::TempDir folder;
};

TEST_F(InfoPlistValidationFiles, aCompleteFilePasses) {
    EXPECT_EQ(InfoPlistValidation::failure(write(validationPlist())), std::nullopt);
}

// An empty value leaves the entry out of the file instead of writing it empty.
struct ValidationFailureCase {
    const char* name;
    const char* key;
    const char* value;
    const char* reason;
};

// Takes the parameter through WithParamInterface because the file fixture already derives from
// Test; TestWithParam would bring in a second Test base.
class InfoPlistValidationFailures : public InfoPlistValidationFiles,
                                    public ::testing::WithParamInterface<ValidationFailureCase> {};

TEST_P(InfoPlistValidationFailures, namesTheFirstEntryThatIsWrong) {
    const auto& which = GetParam();
    EXPECT_EQ(InfoPlistValidation::failure(write(validationPlist(which.key, which.value))), which.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, InfoPlistValidationFailures,
    ::testing::Values(ValidationFailureCase{"missingApiBase", "ORVIKAPIBaseURL", "",
                                            "Info.plist is missing required key ORVIKAPIBaseURL"},
                      // The auth provider has no loopback exception: only the API base may be plain http.
                      ValidationFailureCase{
                          "plainHttpAuthProviderOnLoopback", "ORVIKSupabaseURL", "http://127.0.0.1:9",
                          "Info.plist key ORVIKSupabaseURL uses scheme http; https is required"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InfoPlistValidationFiles, noFileIsAnEmptyDictionary) {
    // Having no file is not a separate error: each key counts as missing, and the identifier is
    // the first one reported.
    EXPECT_EQ(InfoPlistValidation::failure(std::nullopt),
              "Info.plist is missing required key CFBundleIdentifier");
}

TEST_F(InfoPlistValidationFiles, anUnreadableFileIsRefusedWithTheReadingError) {
    const auto reason = InfoPlistValidation::failure(write("not a property list"));
    ASSERT_TRUE(reason);
    // The wording belongs to the reader, so the test asks just for some text.
    EXPECT_FALSE(reason->empty());
}

TEST(InfoPlistValidation, theRefusalNamesTheReasonAndTheRebuild) {
    // The reason is passed without a final full stop, as the message adds its own before the
    // rebuild advice.
    EXPECT_EQ(
        InfoPlistValidation::refusal("Info.plist is missing required key ORVIKAPIBaseURL"),
        "Refusing to launch: the bundled Info.plist failed validation — Info.plist is missing required key "
        "ORVIKAPIBaseURL. Rebuild with CMake, which checks the same rules when it builds.");
}

}  // namespace
}  // namespace ruzovired
