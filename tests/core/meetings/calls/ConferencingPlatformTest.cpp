// Which program's identity names which call source, and what the call is called.

#include "meetings/calls/ConferencingPlatform.h"

#include <gtest/gtest.h>

#include "meetings/calls/CallSource.h"
#include "meetings/calls/HeldCall.h"

namespace ruzovired {
namespace {

using P = ConferencingPlatform;
// `CallSource::platform` wraps one conferencing platform. Browsers share the single
// `CallSource::browser()`, so Chrome and Firefox rows below expect the same value and only
// `browserName` tells them apart.
const CallSource kZoomSource = CallSource::platform(P::zoom);
const CallSource kBrowserSource = CallSource::browser();

// The source that holds input when only this identity does.
std::optional<CallSource> sourceOf(const std::string& identity) {
    // The second argument lists sources to skip. Left empty, it lets a null result mean only that
    // the identity matched nothing.
    return CallSource::first({identity}, {});
}

// An identity matches when it equals a known one or continues it after a dot:
// `com.microsoft.teams2.x` is Teams, while `com.microsoft.teams2x` and the shorter `com.microsoft`
// are nothing. Case matters for platforms but not for browsers, so `US.ZOOM.XOS` fails where
// `COM.GOOGLE.CHROME` passes.
TEST(ConferencingPlatform, KnowsEachPlatformByItsIdentitiesAndHelperProcesses) {
    struct Case {
        std::string identity;
        std::optional<CallSource> expected;
    };
    for (const Case& c : {
             Case{"com.microsoft.teams2", CallSource::platform(P::teams)},
             Case{"com.microsoft.teams", CallSource::platform(P::teams)},
             Case{"com.microsoft.teams2.x", CallSource::platform(P::teams)},
             Case{"com.microsoft.teams2x", std::nullopt},
             Case{"com.microsoft", std::nullopt},
             Case{"us.zoom.xos", kZoomSource},
             Case{"US.ZOOM.XOS", std::nullopt},
             Case{"COM.GOOGLE.CHROME", kBrowserSource},
             Case{"com.google.Chrome.helper", kBrowserSource},
             Case{"com.google.meet", CallSource::platform(P::googleMeet)},
             Case{"com.tinyspeck.slackmacgap", CallSource::platform(P::slack)},
             Case{"Cisco-Systems.Spark", CallSource::platform(P::webex)},
             Case{"com.apple.FaceTime", CallSource::platform(P::facetime)},
             Case{"", std::nullopt},
         }) {
        EXPECT_EQ(sourceOf(c.identity), c.expected) << c.identity;
    }
}

// Bare executable names follow the same rules as bundle ids. `Zoom` fails because platforms are
// case-sensitive, `FIREFOX-ESR` passes because browsers are not, and `chromebook` fails because no
// dot follows `chrome`.
TEST(ConferencingPlatform, KnowsTheLinuxClientsByApplicationIdFlatpakIdOrExecutable) {
    struct Case {
        std::string identity;
        std::optional<CallSource> expected;
        // Stays null for platform rows too, so a conferencing client that also gained a browser
        // name would fail here.
        std::optional<std::string_view> browserName;
    };
    for (const Case& c : {
             Case{"zoom", kZoomSource, std::nullopt},
             Case{"us.zoom.Zoom", kZoomSource, std::nullopt},
             Case{"Zoom", std::nullopt, std::nullopt},
             Case{"teams-for-linux", CallSource::platform(P::teams), std::nullopt},
             Case{"com.github.IsmaelMartinez.teams_for_linux", CallSource::platform(P::teams), std::nullopt},
             Case{"CiscoCollabHost", CallSource::platform(P::webex), std::nullopt},
             Case{"com.slack.Slack", CallSource::platform(P::slack), std::nullopt},
             Case{"FIREFOX-ESR", kBrowserSource, "Firefox"},
             Case{"firefox-bin", kBrowserSource, "Firefox"},
             Case{"org.mozilla.firefox", kBrowserSource, "Firefox"},
             Case{"chromium", kBrowserSource, "Chromium"},
             Case{"chrome", kBrowserSource, "Chrome"},
             Case{"msedge", kBrowserSource, "Edge"},
             Case{"brave", kBrowserSource, "Brave"},
             Case{"vivaldi-bin", kBrowserSource, "Vivaldi"},
             Case{"opera", kBrowserSource, "Opera"},
             Case{"com.opera.Opera", kBrowserSource, "Opera"},
             Case{"chromebook", std::nullopt, std::nullopt},
             Case{"electron", std::nullopt, std::nullopt},
         }) {
        EXPECT_EQ(sourceOf(c.identity), c.expected) << c.identity;
        EXPECT_EQ(CallSource::browserName(c.identity), c.browserName) << c.identity;
    }
}

TEST(ConferencingPlatform, PlatformLookupsWalkTheDeclarationOrder) {
    EXPECT_EQ(platformForBundleID("com.microsoft.teams2.x"), P::teams);
    // A browser identity is no platform. It becomes a source only through `CallSource`, which adds
    // the browser to the platforms.
    EXPECT_EQ(platformForBundleID("chrome"), std::nullopt);
    EXPECT_TRUE(isActive(P::teams, {"org.example.other", "com.microsoft.teams2.x"}));
    EXPECT_FALSE(isActive(P::zoom, {}));
    // The set iterates `teams` before `us.zoom.xos`, so getting Zoom first below proves that the
    // platforms' order decides, not the order of the identities.
    const std::set<std::string> both{"us.zoom.xos", "teams"};
    EXPECT_EQ(outputting(both, {}), P::zoom);
    // The second argument excludes platforms: with Zoom skipped the search goes on to Teams, and
    // with both skipped it ends in null rather than falling back to an excluded one.
    EXPECT_EQ(outputting(both, {P::zoom}), P::teams);
    EXPECT_EQ(outputting(both, {P::zoom, P::teams}), std::nullopt);
}

TEST(ConferencingPlatform, EachPlatformHasItsNamesAndIdentities) {
    EXPECT_EQ(displayName(P::googleMeet), "Google Meet");
    EXPECT_EQ(callNoun(P::slack), "Slack huddle");
    EXPECT_EQ(callNoun(P::facetime), "FaceTime call");
    // Comparing whole vectors fixes the order as well as the content, so adding or moving an
    // identity means updating this expectation.
    EXPECT_EQ(bundleIDs(P::webex),
              (std::vector<std::string_view>{"Cisco-Systems.Spark", "com.cisco.webexmeetingsapp"}));
    EXPECT_TRUE(linuxIdentities(P::googleMeet).empty());
    // Raw values are matched exactly, unlike join providers, which ignore case.
    EXPECT_EQ(fromRawValue<P>("googleMeet"), P::googleMeet);
    EXPECT_EQ(fromRawValue<P>("GoogleMeet"), std::nullopt);
}

// Provider names are a vocabulary of their own. `googleMeet` is a valid raw value yet no provider,
// because ignoring case still leaves it without the underscore of `google_meet`. FaceTime and
// Slack are platforms but have no provider name, so they give null, as does an absent provider.
TEST(ConferencingPlatform, AJoinProviderNamesOnlyTheServicesTheFeedUses) {
    struct Case {
        std::optional<std::string_view> provider;
        std::optional<P> expected;
    };
    for (const Case& c : {
             Case{"zoom", P::zoom},
             Case{"GOOGLE_MEET", P::googleMeet},
             Case{"google_meet", P::googleMeet},
             Case{"Teams", P::teams},
             Case{"webex", P::webex},
             Case{"facetime", std::nullopt},
             Case{"slack", std::nullopt},
             Case{"googleMeet", std::nullopt},
             Case{std::nullopt, std::nullopt},
         }) {
        // The fallback text gives the row without a provider something to print, since an empty
        // optional has no value to stream.
        EXPECT_EQ(platformForJoinProvider(c.provider), c.expected) << c.provider.value_or("(none)");
    }
}

// `first` returns one source and `holding` returns them all. Chrome sorts ahead of Zoom in the
// identity set, yet Zoom wins because platforms are searched before the browser.
TEST(CallSource, FirstAndHoldingFollowTheSearchOrder) {
    const std::set<std::string> zoomAndChrome{"us.zoom.xos", "com.google.Chrome"};
    EXPECT_EQ(CallSource::first(zoomAndChrome, {}), kZoomSource);
    EXPECT_EQ(CallSource::first(zoomAndChrome, {kZoomSource}), kBrowserSource);
    EXPECT_EQ(CallSource::first(zoomAndChrome, {kZoomSource, kBrowserSource}), std::nullopt);
    EXPECT_EQ(CallSource::holding(zoomAndChrome), (std::set<CallSource>{kZoomSource, kBrowserSource}));
    EXPECT_EQ(CallSource::first({}, {}), std::nullopt);
    EXPECT_TRUE(CallSource::holding({}).empty());
    // With no identities at all, no source may count as active; otherwise silence would look like
    // a call.
    for (const auto& source : CallSource::all()) {
        EXPECT_FALSE(source.isActive({})) << source.logName();
    }
}

TEST(CallSource, ListsEverySourceOnceWithItsLogName) {
    std::vector<std::string_view> names;
    for (const auto& source : CallSource::all()) {
        names.push_back(source.logName());
    }
    // This sequence is also the search order, with the browser last. Reordering it changes which
    // source wins when several hold input.
    EXPECT_EQ(names, (std::vector<std::string_view>{"zoom", "teams", "facetime", "webex", "googleMeet",
                                                    "slack", "browser"}));
    EXPECT_EQ(CallSource::browserBundleIDs().size(), 6U);
    EXPECT_EQ(CallSource::browserBundleIDs().count("org.mozilla.firefox"), 1U);
}

// Lookup ignores case and accepts a dotted suffix, but returns the table's own spelling:
// `COM.MICROSOFT.EDGEMAC` gives `Edge`.
TEST(CallSource, BrowserNamesFollowTheTableWhateverTheCase) {
    EXPECT_EQ(CallSource::browserName("org.mozilla.firefox.x"), "Firefox");
    EXPECT_EQ(CallSource::browserName("COM.MICROSOFT.EDGEMAC"), "Edge");
    EXPECT_EQ(CallSource::browserName("org.example.browser"), std::nullopt);
    EXPECT_TRUE(CallSource::isBrowser("Company.TheBrowser.Browser"));
    EXPECT_FALSE(CallSource::isBrowser("us.zoom.xos"));
}

TEST(HeldCall, NamesTheFirstSourceAndTheBrowserProcessAsReported) {
    // The process is recorded only for browser calls. A platform already names the application, so
    // its second field stays null even though Chrome also holds input.
    EXPECT_EQ(HeldCall::in({"com.google.Chrome", "us.zoom.xos"}), (HeldCall{kZoomSource, std::nullopt}));
    // The process keeps the spelling it was reported with, helper suffix and capitals included,
    // instead of the matching table entry. `pacat` matches no source and is passed over; alone, it
    // yields no call.
    EXPECT_EQ(HeldCall::in({"org.mozilla.firefox", "Com.Google.Chrome.helper", "pacat"}),
              (HeldCall{kBrowserSource, "Com.Google.Chrome.helper"}));
    EXPECT_EQ(HeldCall::in({"pacat"}), std::nullopt);
}

// For a browser call the provider is tried first, then the name of the browser process. An
// unrecognised provider such as `jitsi` falls through to `Chrome`, and with neither a provider nor
// a process there is no name. A platform call ignores the provider, so Zoom stays `Zoom` even
// beside `teams`.
TEST(HeldCall, ShowsTheMeetingServiceOfABrowserCallElseTheBrowser) {
    struct Case {
        std::string name;
        HeldCall call;
        std::optional<std::string_view> joinProvider;
        std::optional<std::string> expected;
    };
    for (const Case& c : {
             Case{"Meet in Chrome", {kBrowserSource, "com.google.Chrome"}, "google_meet", "Google Meet"},
             Case{"Chrome without a provider", {kBrowserSource, "com.google.Chrome"}, std::nullopt, "Chrome"},
             Case{
                 "Chrome with an unknown provider", {kBrowserSource, "com.google.Chrome"}, "jitsi", "Chrome"},
             Case{
                 "a browser without its process", {kBrowserSource, std::nullopt}, std::nullopt, std::nullopt},
             Case{"a platform whatever the provider", {kZoomSource, std::nullopt}, "teams", "Zoom"},
         }) {
        EXPECT_EQ(c.call.displayName(c.joinProvider), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace ruzovired
