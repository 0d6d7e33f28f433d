/*
 * Loads the file, runs the settings check on it, discards the settings and returns the message of
 * whichever step failed.
 */
#include "configuration/InfoPlistValidation.h"

#include "configuration/AppEnvironment.h"
#include "configuration/InfoPlist.h"

namespace ruzovired::InfoPlistValidation {

std::optional<std::string> failure(const std::optional<std::filesystem::path>& file) {
    try {
        // An absent file takes the same route and fails on the bundle identifier, the first entry
        // checked.
        AppEnvironment::from(file ? InfoPlist::load(*file) : PlistDictionary{});
        return std::nullopt;
    } catch (const AppEnvironment::LoadError& error) {
        return error.description();
    } catch (const InfoPlistError& error) {
        return std::string(error.what());
    }
}

std::string refusal(std::string_view reason) {
    return std::string(refusalPrefix) + std::string(reason) + ". " + std::string(rebuildAdvice);
}

}  // namespace ruzovired::InfoPlistValidation
