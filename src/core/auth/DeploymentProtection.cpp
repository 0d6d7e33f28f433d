/*
 * Adds the bypass headers to outgoing requests and recognises an HTML page that came back where
 * JSON was expected. The two halves share no state: apply works on a request before it is sent,
 * diagnose on the body of an answer.
 */
#include "auth/DeploymentProtection.h"

#include <algorithm>
#include <cctype>

#include "auth/URLRequest.h"

namespace ruzovired {

namespace {

// Enough for the longer prefix tested in diagnose, "<!doctype", which has 9 characters.
constexpr std::size_t kSniffLength = 16;

constexpr std::string_view kHtmlDiagnosis =
    "the server replied with HTML, not JSON \u2014 this is what Vercel's deployment-protection login page "
    "looks like to an API client. The build is probably missing its bypass: set ORVIK_DEV_VERCEL_BYPASS when "
    "running make-app.sh, or point it at a host that is not protected.";

bool isSkippedBlank(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

}  // namespace

void DeploymentProtection::apply(const std::optional<std::string>& bypass, URLRequest& request) {
    if (!bypass || bypass->empty()) {
        return;
    }
    request.setHeader(bypassHeader, *bypass);
    request.setHeader(setBypassCookieHeader, "false");
}

std::optional<std::string> DeploymentProtection::diagnose(std::string_view body) {
    const auto start = std::find_if_not(body.begin(), body.end(), isSkippedBlank);
    // The length is capped by what is left, so a short body is not read past its end. A body
    // "\n<!DOCTYPE html><html>" gives the head "<!doctype html><", which matches.
    const auto available = static_cast<std::size_t>(body.end() - start);
    std::string head(start, start + static_cast<std::ptrdiff_t>(std::min(kSniffLength, available)));
    // Only ASCII letters matter for the two prefixes; other bytes are left as they are.
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(c < 0x80 ? std::tolower(c) : c); });
    if (head.starts_with("<!doctype") || head.starts_with("<html")) {
        return std::string(kHtmlDiagnosis);
    }
    return std::nullopt;
}

}  // namespace ruzovired
