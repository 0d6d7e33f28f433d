#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "auth/ClientBuild.h"
#include "auth/RuzoviredDirectory.h"
#include "auth/RuzoviredOrg.h"
#include "support/Url.h"

namespace ruzovired {

class HTTPTransport;

// Right after browser sign-in: which workspaces the signed-in user may use, and who they are. Sent
// directly through a transport (the computer has no device id or workspace yet).
namespace OrgDirectory {

// Why the directory could not be had. No user-facing text: the caller words each case.
struct FetchError {
    enum class Kind { unexpectedStatus, unreachable, unauthorized, malformedResponse, noWorkspaces };

    Kind kind;
    // The status of unexpectedStatus (-1 when the answer was not HTTP); 0 otherwise.
    int status = 0;

    static FetchError unexpectedStatus(int status) { return {Kind::unexpectedStatus, status}; }
    static FetchError unreachable() { return {Kind::unreachable, 0}; }
    static FetchError unauthorized() { return {Kind::unauthorized, 0}; }
    static FetchError malformedResponse() { return {Kind::malformedResponse, 0}; }
    static FetchError noWorkspaces() { return {Kind::noWorkspaces, 0}; }

    friend bool operator==(const FetchError&, const FetchError&) = default;
};

// Exactly one workspace is picked at once; otherwise the user chooses.
struct AutoSelect {
    RuzoviredOrg org;
    friend bool operator==(const AutoSelect&, const AutoSelect&) = default;
};
struct Choose {
    std::vector<RuzoviredOrg> orgs;
    friend bool operator==(const Choose&, const Choose&) = default;
};
using Resolution = std::variant<AutoSelect, Choose>;

using DirectoryResult = std::variant<RuzoviredDirectory, FetchError>;
using OrgsResult = std::variant<std::vector<RuzoviredOrg>, FetchError>;

// Never throws.
DirectoryResult fetchDirectory(const Url& apiBaseURL, const std::string& accessToken,
                               const std::optional<std::string>& protectionBypass, HTTPTransport& transport,
                               const std::optional<std::string>& clientBuild = ClientBuild::current(),
                               std::stop_token stop = {});

// The same call, with the success reduced to the workspaces.
OrgsResult fetch(const Url& apiBaseURL, const std::string& accessToken,
                 const std::optional<std::string>& protectionBypass, HTTPTransport& transport,
                 const std::optional<std::string>& clientBuild = ClientBuild::current(),
                 std::stop_token stop = {});

Resolution resolve(std::vector<RuzoviredOrg> orgs);

}  // namespace OrgDirectory
}  // namespace ruzovired
