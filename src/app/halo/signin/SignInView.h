#pragma once

#include <string>
#include <vector>

#include "auth/RuzoviredOrg.h"

namespace ruzovired::SignInView {

// Where the browser sign-in and the pairing of this computer stands. A plain value: two phases are
// equal when they are the same case with equal payloads (a workspace list compares in order, a
// device id byte-wise). Only the central model's pairing operations write the live one.
class Phase {
  public:
    enum class Kind { signedOut, waitingForBrowser, pickOrg, registering, paired };

    static Phase signedOut() { return Phase(Kind::signedOut); }
    static Phase waitingForBrowser() { return Phase(Kind::waitingForBrowser); }
    static Phase pickOrg(std::vector<RuzoviredOrg> orgs);
    static Phase registering() { return Phase(Kind::registering); }
    static Phase paired(std::string deviceId);

    Kind kind() const { return kind_; }
    // The workspaces to pick from; empty in every other case.
    const std::vector<RuzoviredOrg>& orgs() const { return orgs_; }
    // The registered device's id; empty in every other case.
    const std::string& deviceId() const { return deviceId_; }
    // Waiting for the browser, picking a workspace or registering.
    bool isSignInInProgress() const;

    bool operator==(const Phase&) const = default;

  private:
    explicit Phase(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::vector<RuzoviredOrg> orgs_;
    std::string deviceId_;
};

}  // namespace ruzovired::SignInView
