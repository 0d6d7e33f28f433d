#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updates/UpdateCandidate.h"

namespace ruzovired {

// The releases of a verified update feed:
//   <updates><release build="4100" version="0.5.0">
//     <archive arch="x86_64" url="https://…" length="…" signature="…"/>
//   </release></updates>
// A release or archive that does not decode (a build that is not digits only, no version, an
// address that is neither https nor http to this computer, a length that is not a positive number,
// a signature that is not 64 bytes in base64) is left out; the rest stand. An immutable value.
class UpdateFeed {
  public:
    struct Release {
        std::string build;
        std::string version;
        std::vector<UpdateArchive> archives;

        bool operator==(const Release&) const = default;
    };

    // Only ever given bytes whose signature was checked. Throws UpdateFetchError (NotAFeed) when
    // the text is not XML with an <updates> element at its top.
    static UpdateFeed parse(std::string_view verifiedXml);

    // The release with the highest build that has an archive for the machine, when that build is
    // strictly above the running one; nothing otherwise (nothing is newer than a running build that
    // is not digits only).
    std::optional<UpdateCandidate> candidate(std::string_view machine, std::string_view runningBuild) const;

    const std::vector<Release>& releases() const { return releases_; }

    // uname's machine name ("x86_64", "aarch64").
    static std::string runningMachine();

  private:
    explicit UpdateFeed(std::vector<Release> releases) : releases_(std::move(releases)) {}

    std::vector<Release> releases_;
};

// Whether the text is a build number: one or more ASCII digits and nothing else.
bool isBuildNumber(std::string_view text);

// Compares two build numbers by value (leading zeros do not count): below zero, zero or above zero.
int compareBuildNumbers(std::string_view left, std::string_view right);

}  // namespace ruzovired
