#pragma once

#include <string>

namespace ruzovired {

// Where the URLs that the desktop opens with this application go (the sign-in callback among them):
// those of this launch's command line and those a later launch hands over. Called on the Qt main
// thread with the URL's text as it came, once per URL, in order; the central model implements it.
class OpenURLHandling {
  public:
    virtual ~OpenURLHandling() = default;
    virtual void handleOpenURL(const std::string& url) = 0;
};

}  // namespace ruzovired
