/*
 * Appends without filtering, so repeated and empty URLs are kept.
 */
#include "launch/doubles/RecordingOpenURLHandler.h"

namespace ruzovired {

void RecordingOpenURLHandler::handleOpenURL(const std::string& url) {
    urls_.push_back(url);
}

}  // namespace ruzovired
