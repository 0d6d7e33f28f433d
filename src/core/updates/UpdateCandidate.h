#pragma once

#include <cstdint>
#include <string>

#include "support/Url.h"
#include "updates/UpdatePublicKey.h"

namespace ruzovired {

// One archive a release of the feed offers: for which machine, where, how long and its signature.
struct UpdateArchive {
    std::string arch;
    Url url;
    std::uint64_t length = 0;
    UpdatePublicKey::Signature signature{};

    bool operator==(const UpdateArchive&) const = default;
};

// The newer build a verified feed offers this machine, with the archive to fetch: the build is
// digits only, the archive https (or http to this computer).
struct UpdateCandidate {
    std::string build;
    std::string version;
    UpdateArchive archive;

    bool operator==(const UpdateCandidate&) const = default;
};

}  // namespace ruzovired
