/*
 * Filters a command line down to its URLs and tests a URL's raw text for the callback scheme.
 */
#include "launch/OpenedURLs.h"

#include "support/Url.h"

namespace ruzovired::OpenedURLs {

std::vector<std::string> fromArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> urls;
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        if (!arguments[index].starts_with("-") && Url::parse(arguments[index])) {
            urls.push_back(arguments[index]);
        }
    }
    return urls;
}

bool hasCallbackScheme(std::string_view url) {
    // The colon must follow directly: "orvik:x" passes, "orvikx:" and a bare "orvik" do not.
    return url.starts_with(callbackScheme) && url.substr(callbackScheme.size()).starts_with(":");
}

}  // namespace ruzovired::OpenedURLs
