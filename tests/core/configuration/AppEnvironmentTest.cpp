/*
 * Checks how AppEnvironment::from turns a plist dictionary into a configuration value, or into a
 * LoadError whose text names the first wrong entry. The cases start from one valid dictionary and
 * replace or drop single keys of it, so a failure points at the changed key. Failures are compared
 * as text through a helper that answers "accepted" when nothing was thrown. The rest covers the
 * sign-in URLs derived from the Supabase address, and the text match that decides which hosts
 * count as loopback.
 */
#include "configuration/AppEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ruzovired {
namespace {

// Holds the five required keys and leaves out the two optional ones, so a test that reads the
// organization id or the bypass from it must find them absent.
PlistDictionary validPlist() {
    return {
        {"CFBundleIdentifier", "ai.brenvale.ruzovired"},
        {"ORVIKAPIBaseURL", "https://api.example.test"},
        {"ORVIKUpdateFeedURL", "https://updates.example.test/appcast.xml"},
        {"ORVIKSupabaseURL", "https://project.supabase.example.test"},
        {"ORVIKSupabaseAnonKey", "anon.key.value"},
    };
}

// The dictionary is taken by value, so the caller's copy stays as it was and calls can be nested
// to change two keys. The old entry is erased first because emplace would leave an existing one in
// place. Without a value the key is simply gone.
PlistDictionary with(PlistDictionary plist, const std::string& key, std::optional<PlistValue> value) {
    plist.erase(key);
    if (value) {
        plist.emplace(key, *value);
    }
    return plist;
}

// Only a LoadError becomes text here; another exception leaves the helper and fails the test that
// called it.
std::string failureOf(const PlistDictionary& plist) {
    try {
        AppEnvironment::from(plist);
    } catch (const AppEnvironment::LoadError& error) {
        return error.description();
    }
    return "accepted";
}

TEST(AppEnvironmentFrom, BuildsTheValueFromAValidDictionary) {
    const auto env = AppEnvironment::from(validPlist());
    EXPECT_EQ(env.apiBaseURL().string(), "https://api.example.test");
    EXPECT_EQ(env.appcastURL().string(), "https://updates.example.test/appcast.xml");
    EXPECT_EQ(env.supabaseURL().string(), "https://project.supabase.example.test");
    EXPECT_EQ(env.supabaseAnonKey(), "anon.key.value");
    EXPECT_EQ(env.defaultOrgId(), std::nullopt);
    EXPECT_EQ(env.devVercelBypass(), std::nullopt);
    EXPECT_EQ(env.bundleIdentifier(), "ai.brenvale.ruzovired");
    EXPECT_EQ(env, AppEnvironment::from(validPlist()));
    // Equality covers the optional fields too: one added organization id makes the two values
    // differ.
    EXPECT_NE(env, AppEnvironment::from(with(validPlist(), "ORVIKDefaultOrgId", "org-1")));
}

// The name becomes the last part of the test's name, so it must be unique in the list and made of
// letters, digits or underscores.
struct Failure {
    const char* name;
    PlistDictionary plist;
    std::string description;
};

class AppEnvironmentFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(AppEnvironmentFailure, ReportsTheFirstWrongEntry) {
    EXPECT_EQ(failureOf(GetParam().plist), GetParam().description);
}

// An absent key, an empty text and a value that is not text all end in this same message. The
// key's name is appended straight after the trailing space.
const std::string kMissing = "Info.plist is missing required key ";

// The last three cases each have two wrong entries and pin the order of checks: the bundle
// identifier before the API base, the feed before the Supabase URL, the API base before the anon
// key. Plain http on a loopback host is still refused for the feed and for Supabase. Messages
// quote the value as written: "FTP" keeps its capitals, and " not a url " keeps its leading space,
// hence two spaces after the colon. "localhost:3000" counts as malformed, not as a URL with the
// scheme "localhost".
INSTANTIATE_TEST_SUITE_P(
    Cases, AppEnvironmentFailure,
    ::testing::Values(
        Failure{"EmptyDictionary", {}, kMissing + "CFBundleIdentifier"},
        Failure{"EmptyBundleIdentifier", with(validPlist(), "CFBundleIdentifier", ""),
                kMissing + "CFBundleIdentifier"},
        Failure{"NumericBundleIdentifier", with(validPlist(), "CFBundleIdentifier", 7),
                kMissing + "CFBundleIdentifier"},
        Failure{"NumberAsApiBase", with(validPlist(), "ORVIKAPIBaseURL", 42), kMissing + "ORVIKAPIBaseURL"},
        Failure{"EmptyApiBase", with(validPlist(), "ORVIKAPIBaseURL", ""), kMissing + "ORVIKAPIBaseURL"},
        Failure{"MissingFeed", with(validPlist(), "ORVIKUpdateFeedURL", std::nullopt),
                kMissing + "ORVIKUpdateFeedURL"},
        Failure{"MissingSupabase", with(validPlist(), "ORVIKSupabaseURL", std::nullopt),
                kMissing + "ORVIKSupabaseURL"},
        Failure{"OtherLoopbackAddress", with(validPlist(), "ORVIKAPIBaseURL", "http://127.0.0.2"),
                "Info.plist key ORVIKAPIBaseURL uses scheme http; https is required"},
        Failure{"HostOnlyStartingWithLocalhost",
                with(validPlist(), "ORVIKAPIBaseURL", "http://localhost.example.com"),
                "Info.plist key ORVIKAPIBaseURL uses scheme http; https is required"},
        Failure{"FtpSchemeAsWritten", with(validPlist(), "ORVIKAPIBaseURL", "FTP://files.example.test"),
                "Info.plist key ORVIKAPIBaseURL uses scheme FTP; https is required"},
        Failure{"HostAndPortWithoutScheme", with(validPlist(), "ORVIKAPIBaseURL", "localhost:3000"),
                "Info.plist key ORVIKAPIBaseURL is not a valid URL: localhost:3000"},
        Failure{"SingleSlashAfterScheme", with(validPlist(), "ORVIKAPIBaseURL", "https:/path/only"),
                "Info.plist key ORVIKAPIBaseURL is not a valid URL: https:/path/only"},
        Failure{"NotAUrlAtAll", with(validPlist(), "ORVIKSupabaseURL", " not a url "),
                "Info.plist key ORVIKSupabaseURL is not a valid URL:  not a url "},
        Failure{"LoopbackHttpFeed",
                with(validPlist(), "ORVIKUpdateFeedURL", "http://localhost:3000/appcast.xml"),
                "Info.plist key ORVIKUpdateFeedURL uses scheme http; https is required"},
        Failure{"LoopbackHttpSupabase", with(validPlist(), "ORVIKSupabaseURL", "http://[::1]"),
                "Info.plist key ORVIKSupabaseURL uses scheme http; https is required"},
        Failure{"BlankAnonKey", with(validPlist(), "ORVIKSupabaseAnonKey", "  \n\t "),
                kMissing + "ORVIKSupabaseAnonKey"},
        Failure{"NumericAnonKey", with(validPlist(), "ORVIKSupabaseAnonKey", 1),
                kMissing + "ORVIKSupabaseAnonKey"},
        Failure{"MissingAnonKey", with(validPlist(), "ORVIKSupabaseAnonKey", std::nullopt),
                kMissing + "ORVIKSupabaseAnonKey"},
        Failure{
            "ApiBaseBeforeAnonKey",
            with(with(validPlist(), "ORVIKAPIBaseURL", "ftp://x.example.test"), "ORVIKSupabaseAnonKey", " "),
            "Info.plist key ORVIKAPIBaseURL uses scheme ftp; https is required"},
        Failure{"FeedBeforeSupabase",
                with(with(validPlist(), "ORVIKUpdateFeedURL", std::nullopt), "ORVIKSupabaseURL", "x"),
                kMissing + "ORVIKUpdateFeedURL"},
        Failure{"BundleIdentifierFirst",
                with(with(validPlist(), "CFBundleIdentifier", std::nullopt), "ORVIKAPIBaseURL", 1),
                kMissing + "CFBundleIdentifier"}),
    [](const auto& info) { return std::string(info.param.name); });

// The host and the scheme are matched without regard to case, yet the stored URL is not
// normalized: "HTTPS" and "LOCALHOST" come back in capitals.
TEST(AppEnvironmentFrom, AcceptsPlainHttpOnlyForALoopbackApiBaseAndKeepsTheUrlAsWritten) {
    for (const char* url :
         {"http://localhost:3000", "http://localhost", "http://LOCALHOST/", "http://a.localhost",
          "http://127.0.0.1:8080/api", "http://[::1]", "http://[::1]:3000", "HTTPS://API.Example.test"}) {
        SCOPED_TRACE(url);
        const auto plist = with(validPlist(), "ORVIKAPIBaseURL", url);
        // Stops the test with the failure's text in the message, where the next line would only
        // end in an exception.
        ASSERT_EQ(failureOf(plist), "accepted");
        EXPECT_EQ(AppEnvironment::from(plist).apiBaseURL().string(), url);
    }
}

TEST(AppEnvironmentFrom, TrimsOptionalTextsAndTheKeyButNotTheBundleIdentifier) {
    auto plist = validPlist();
    plist.insert_or_assign("ORVIKSupabaseAnonKey", "  key.with.spaces \n");
    plist.insert_or_assign("ORVIKDefaultOrgId", "\t org-7  ");
    plist.insert_or_assign("ORVIKDevVercelBypass", "bypass-value");
    // The spaces around the identifier are kept, so it would not compare equal to the trimmed
    // text.
    plist.insert_or_assign("CFBundleIdentifier", " ai.brenvale.ruzovired ");
    const auto env = AppEnvironment::from(plist);
    EXPECT_EQ(env.supabaseAnonKey(), "key.with.spaces");
    EXPECT_EQ(env.defaultOrgId(), "org-7");
    EXPECT_EQ(env.devVercelBypass(), "bypass-value");
    EXPECT_EQ(env.bundleIdentifier(), " ai.brenvale.ruzovired ");

    // Blank or not text: absent, never a failure.
    for (const auto& value : {PlistValue("  \n"), PlistValue(""), PlistValue(12), PlistValue(true)}) {
        // The same value goes under both optional keys, so each one is tried with a blank text, an
        // empty text, a number and a boolean.
        const auto blank = AppEnvironment::from(
            with(with(validPlist(), "ORVIKDefaultOrgId", value), "ORVIKDevVercelBypass", value));
        EXPECT_EQ(blank.defaultOrgId(), std::nullopt);
        EXPECT_EQ(blank.devVercelBypass(), std::nullopt);
    }
}

TEST(AppEnvironmentFrom, ErrorsCompareByCaseAndPayload) {
    using LoadError = AppEnvironment::LoadError;
    try {
        AppEnvironment::from(with(validPlist(), "ORVIKAPIBaseURL", "localhost:3000"));
        FAIL() << "accepted";
    } catch (const LoadError& error) {
        EXPECT_EQ(error, LoadError::malformedURL("ORVIKAPIBaseURL", "localhost:3000"));
        // One changed digit in the value, another kind of error for the same key, and another kind
        // with the same key and value must each compare unequal.
        EXPECT_NE(error, LoadError::malformedURL("ORVIKAPIBaseURL", "localhost:3001"));
        EXPECT_NE(error, LoadError::missingKey("ORVIKAPIBaseURL"));
        EXPECT_NE(error, LoadError::insecureScheme("ORVIKAPIBaseURL", "localhost:3000"));
    }
}

// Only scheme, host and port of the configured URL survive. With "/base?x=1#f" after the host, the
// path, the query and the fragment are dropped and "/auth/v1/authorize" follows the host directly,
// while the port 8443 of the last case is kept.
TEST(AppEnvironmentDerivedUrls, GoOnTheProviderHostWhateverItsPathOrTrailingSlash) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://project.supabase.example.test", "https://project.supabase.example.test"},
        {"https://project.supabase.example.test/", "https://project.supabase.example.test"},
        {"https://project.supabase.example.test/base?x=1#f", "https://project.supabase.example.test"},
        {"https://auth.example.test:8443", "https://auth.example.test:8443"},
    };
    for (const auto& [supabaseURL, root] : cases) {
        SCOPED_TRACE(supabaseURL);
        const auto env = AppEnvironment::from(with(validPlist(), "ORVIKSupabaseURL", supabaseURL));
        EXPECT_EQ(env.supabaseAuthorizeURL().string(), std::string(root) + "/auth/v1/authorize");
        EXPECT_EQ(env.supabaseTokenURL().string(), std::string(root) + "/auth/v1/token");
        EXPECT_TRUE(env.supabaseAuthorizeURL().query().empty());
    }
}

TEST(IsLoopbackHost, MatchesTheLoopbackNamesAsText) {
    const std::pair<std::optional<std::string_view>, bool> cases[] = {
        {std::nullopt, false},
        {"localhost", true},
        {"LocalHost", true},
        {"a.localhost", true},
        {"deep.app.LOCALHOST", true},
        {"127.0.0.1", true},
        {"::1", true},
        {"[::1]", true},
        {"", false},
        {"127.0.0.2", false},
        {"127.1", false},
        {"0.0.0.0", false},
        {"::ffff:127.0.0.1", false},
        {"localhost.example.com", false},
        {"notlocalhost", false},
        {"localhost.", false},
    };
    for (const auto& [host, expected] : cases) {
        SCOPED_TRACE(host.value_or("<absent>"));
        EXPECT_EQ(isLoopbackHost(host), expected);
    }
}

}  // namespace
}  // namespace ruzovired
