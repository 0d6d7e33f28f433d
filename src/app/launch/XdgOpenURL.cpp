#include "launch/XdgOpenURL.h"

#include <QProcess>
#include <algorithm>
#include <string>

#include "support/SystemLog.h"
#include "support/Text.h"
#include "support/Url.h"

namespace ruzovired::XdgOpenURL {

namespace {

bool isSchemeCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// The scheme as written before the first ":", never more of the URL than that; text that is no
// scheme at all is named as such rather than quoted.
std::string refusedScheme(std::string_view url) {
    constexpr std::size_t kLongestLoggedScheme = 32;
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) {
        return "(none)";
    }
    const auto scheme = url.substr(0, colon);
    const bool wellFormed = !scheme.empty() && scheme.size() <= kLongestLoggedScheme &&
                            std::all_of(scheme.begin(), scheme.end(), isSchemeCharacter);
    return wellFormed ? std::string(scheme) : "(malformed)";
}

}  // namespace

bool startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

bool isBrowsable(std::string_view url) {
    const auto parsed = Url::parse(url);
    if (!parsed || parsed->host().empty()) {
        return false;
    }
    const std::string scheme = asciiLowercase(parsed->scheme());
    return scheme == "http" || scheme == "https";
}

bool open(std::string_view url, const Start& start) {
    const SystemLog log("openURL");
    if (!isBrowsable(url)) {
        log.warning("openURL: refused a URL of scheme " + refusedScheme(url));
        return false;
    }
    if (!start(QStringLiteral("xdg-open"), {QString::fromStdString(std::string(url))})) {
        log.error("openURL: xdg-open could not be started");
        return false;
    }
    return true;
}

}  // namespace ruzovired::XdgOpenURL
