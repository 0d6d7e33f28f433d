/*
 * Fetches the workspace list with one GET and turns each way it can end into a value instead of an
 * exception. fetchDirectory sends the request and sorts the outcome by status, and decodeEnvelope
 * checks a 200 body and builds the directory. fetch narrows that result to the workspaces, and
 * resolve decides whether the user has to choose among them.
 */
#include "auth/OrgDirectory.h"

#include <nlohmann/json.hpp>

#include "auth/DeploymentProtection.h"
#include "auth/HTTPTransport.h"
#include "auth/TransportError.h"
#include "auth/URLRequest.h"
#include "support/JsonNesting.h"

namespace ruzovired::OrgDirectory {
namespace {

URLRequest makeRequest(const Url& apiBaseURL, const std::string& accessToken,
                       const std::optional<std::string>& protectionBypass,
                       const std::optional<std::string>& clientBuild) {
    URLRequest request;
    request.url = joinURL(apiBaseURL, "api/ruzovired/orgs").string();
    request.method = "GET";
    request.timeoutInterval = 60;
    request.setHeader("Authorization", "Bearer " + accessToken);
    request.setHeader("Accept", "application/json");
    DeploymentProtection::apply(protectionBypass, request);
    ClientBuild::apply(clientBuild, request);
    return request;
}

DirectoryResult decodeEnvelope(const std::string& body) {
    auto envelope = parseBoundedJson(body);
    if (!envelope.is_object()) {
        return FetchError::malformedResponse();
    }
    auto orgs = envelope.find("orgs");
    if (orgs == envelope.end() || !orgs->is_array()) {
        return FetchError::malformedResponse();
    }
    RuzoviredDirectory directory;
    // A single undecodable entry rejects the whole answer: two good workspaces and one bad one
    // give malformedResponse, not a list of two.
    for (const auto& entry : *orgs) {
        auto org = RuzoviredOrg::decode(entry);
        if (!org) {
            return FetchError::malformedResponse();
        }
        directory.orgs.push_back(std::move(*org));
    }
    // A well-formed but empty list is an error of its own, so a successful directory holds at
    // least one workspace.
    if (directory.orgs.empty()) {
        return FetchError::noWorkspaces();
    }
    // The identity is optional: without "me" the directory still counts as a success.
    if (auto me = envelope.find("me"); me != envelope.end()) {
        directory.identity = RuzoviredIdentity::decode(*me);
    }
    return directory;
}

}  // namespace

DirectoryResult fetchDirectory(const Url& apiBaseURL, const std::string& accessToken,
                               const std::optional<std::string>& protectionBypass, HTTPTransport& transport,
                               const std::optional<std::string>& clientBuild, std::stop_token stop) {
    HTTPResponse response;
    try {
        // The request is built inside the try block too, so an exception from building it also
        // ends as a FetchError.
        response = transport.send(makeRequest(apiBaseURL, accessToken, protectionBypass, clientBuild), stop);
    } catch (const TransportError& error) {
        // An answer arrived but was not HTTP, so there is no status to report and -1 takes its
        // place.
        if (error.kind() == TransportError::Kind::nonHTTPResponse) {
            return FetchError::unexpectedStatus(-1);
        }
        return FetchError::unreachable();
    } catch (...) {
        // This also covers the CancellationError of a stop, which the caller therefore sees as
        // unreachable.
        return FetchError::unreachable();
    }
    if (response.status == 200) {
        return decodeEnvelope(response.body);
    }
    if (response.status == 401 || response.status == 403) {
        return FetchError::unauthorized();
    }
    return FetchError::unexpectedStatus(response.status);
}

OrgsResult fetch(const Url& apiBaseURL, const std::string& accessToken,
                 const std::optional<std::string>& protectionBypass, HTTPTransport& transport,
                 const std::optional<std::string>& clientBuild, std::stop_token stop) {
    auto result = fetchDirectory(apiBaseURL, accessToken, protectionBypass, transport, clientBuild, stop);
    // The workspaces are moved out of the local result, which is not used again on this path.
    if (auto* directory = std::get_if<RuzoviredDirectory>(&result)) {
        return std::move(directory->orgs);
    }
    return std::get<FetchError>(result);
}

// One workspace gives AutoSelect and two give Choose. An empty list would give an empty Choose,
// but fetch reports that case as noWorkspaces beforehand.
Resolution resolve(std::vector<RuzoviredOrg> orgs) {
    if (orgs.size() == 1) {
        return AutoSelect{std::move(orgs.front())};
    }
    return Choose{std::move(orgs)};
}

}  // namespace ruzovired::OrgDirectory
