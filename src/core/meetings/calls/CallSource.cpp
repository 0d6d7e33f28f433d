/*
 * Sorts the identities of programs using audio into call sources: one per conferencing platform,
 * plus a single one for all browsers together. Browser questions go through one static table of
 * names and identities, platform questions to the functions of ConferencingPlatform. first and
 * holding walk the same ordered list from all(), so that order decides which source wins when
 * several are active. The tables and lists are built on first use and never change afterwards.
 */
#include "meetings/calls/CallSource.h"

#include <algorithm>

#include "meetings/calls/IdentityMatch.h"
#include "support/Text.h"

namespace ruzovired {
namespace {

// The views point at string literals, so copies of them stay valid for the whole run of the
// program.
struct BrowserRow {
    std::string_view name;
    std::vector<std::string_view> bundleIDs;
    std::vector<std::string_view> linuxIdentities;
};

// In search order; a new browser, or a new build of one, is one line.
const std::vector<BrowserRow>& browserRows() {
    static const std::vector<BrowserRow> rows{
        {"Chrome", {"com.google.Chrome"}, {"chrome"}},
        {"Arc", {"company.thebrowser.Browser"}, {}},
        {"Safari", {"com.apple.Safari"}, {}},
        {"Edge", {"com.microsoft.edgemac"}, {"msedge", "com.microsoft.Edge"}},
        {"Brave", {"com.brave.Browser"}, {"brave"}},
        {"Firefox", {"org.mozilla.firefox"}, {"firefox", "firefox-esr", "firefox-bin"}},
        {"Chromium", {}, {"chromium", "chromium-browser", "org.chromium.Chromium"}},
        {"Vivaldi", {}, {"vivaldi-bin", "com.vivaldi.Vivaldi"}},
        {"Opera", {}, {"opera", "com.opera.Opera"}},
    };
    return rows;
}

// A difference in letter case alone never hides a browser.
bool browserMatchesAny(const std::vector<std::string_view>& known, const std::string& lowered) {
    return std::any_of(known.begin(), known.end(), [&lowered](std::string_view identity) {
        // The known identity is lowered here and the caller has lowered the other side; both are
        // needed, as the table holds mixed case such as "com.google.Chrome".
        return identityMatches(lowered, asciiLowercase(std::string(identity)));
    });
}

bool rowMatches(const BrowserRow& row, const std::string& lowered) {
    return browserMatchesAny(row.bundleIDs, lowered) || browserMatchesAny(row.linuxIdentities, lowered);
}

const BrowserRow* browserRowOf(std::string_view bundleID) {
    const std::string lowered = asciiLowercase(std::string(bundleID));
    const auto& rows = browserRows();
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&lowered](const BrowserRow& row) { return rowMatches(row, lowered); });
    // The pointer leads into the static table, so it outlives this call; null means no browser
    // matched.
    return found == rows.end() ? nullptr : &*found;
}

}  // namespace

const std::vector<CallSource>& CallSource::all() {
    static const std::vector<CallSource> sources = [] {
        std::vector<CallSource> list;
        for (const auto platform : allCases<ConferencingPlatform>()) {
            list.push_back(CallSource::platform(platform));
        }
        // The browser comes last, so an application is found before it: for "zoom" and "firefox"
        // together, first() gives Zoom, and the browser only once Zoom is excluded.
        list.push_back(CallSource::browser());
        return list;
    }();
    return sources;
}

const std::set<std::string>& CallSource::browserBundleIDs() {
    static const std::set<std::string> ids = [] {
        std::set<std::string> set;
        // Rows without bundle identifiers (Chromium, Vivaldi, Opera) add nothing, so absence from
        // this set does not mean "not a browser"; isBrowser answers that.
        for (const auto& row : browserRows()) {
            set.insert(row.bundleIDs.begin(), row.bundleIDs.end());
        }
        return set;
    }();
    return ids;
}

bool CallSource::isBrowser(std::string_view bundleID) {
    return browserRowOf(bundleID) != nullptr;
}

std::optional<std::string_view> CallSource::browserName(std::string_view bundleID) {
    const auto* row = browserRowOf(bundleID);
    return row == nullptr ? std::nullopt : std::optional(row->name);
}

bool CallSource::isActive(const std::set<std::string>& ids) const {
    if (platform_) {
        // Qualified because the member of the same name hides the free function. This branch is
        // case-sensitive and the browser branch is not: "FIREFOX" counts as a browser, "ZOOM" not
        // as Zoom.
        return ruzovired::isActive(*platform_, ids);
    }
    return std::any_of(ids.begin(), ids.end(), [](const std::string& id) { return isBrowser(id); });
}

// Excluding the browser source rules out every browser at once, since the value does not say which
// one it was.
std::optional<CallSource> CallSource::first(const std::set<std::string>& ids,
                                            const std::set<CallSource>& excluding) {
    for (const auto& source : all()) {
        if (excluding.count(source) == 0 && source.isActive(ids)) {
            return source;
        }
    }
    return std::nullopt;
}

// Unlike first, does not stop at a match: "zoom" and "firefox" together give both Zoom and the
// browser. An empty set of identities gives an empty result.
std::set<CallSource> CallSource::holding(const std::set<std::string>& ids) {
    std::set<CallSource> sources;
    for (const auto& source : all()) {
        if (source.isActive(ids)) {
            sources.insert(source);
        }
    }
    return sources;
}

}  // namespace ruzovired
