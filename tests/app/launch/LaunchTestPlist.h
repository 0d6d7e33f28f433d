#pragma once

#include <string>

namespace ruzovired::testing {

// An Info.plist with every entry the launch requires, the API base left out when asked, and extra
// entries appended.
inline std::string launchTestPlist(bool withApiBase, const std::string& extra = "") {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>") +
           "<key>CFBundleIdentifier</key><string>ai.brenvale.ruzovired</string>" +
           (withApiBase ? "<key>ORVIKAPIBaseURL</key><string>https://api.a.example</string>" : "") +
           "<key>ORVIKSupabaseURL</key><string>https://auth.a.example</string>"
           "<key>ORVIKSupabaseAnonKey</key><string>anon</string>"
           "<key>ORVIKUpdateFeedURL</key><string>https://updates.a.example/appcast.xml</string>" +
           extra + "</dict></plist>";
}

}  // namespace ruzovired::testing
