// orvik-dev-server: the workspace server and the auth provider of a development run, on 127.0.0.1.
//
//   orvik-dev-server --api-port P1 --auth-port P2 --tls FOLDER --scenario FILE [--uploads FOLDER]
//                    [--secrets FILE] [--state FOLDER]
//
// Serves with the server certificate an earlier server left in FOLDER while it has a day to run, so
// that servers side by side share the authority their clients trust; otherwise makes a certificate
// authority that lives in this process alone and writes its certificate and a server certificate
// for 127.0.0.1 signed by it into FOLDER (see DevTlsFolder). Then it serves the
// workspace API over http on P1 and the auth provider with its realtime websocket over https on
// P2, playing the scenario FILE (see DevScenario); once the meeting's notes are ready it pings the
// joined meetings channel until they are collected (see DevMeetingsBroadcaster). With --uploads,
// the last upload of each channel is also kept in that folder (made when missing) as "me.aac" and
// "them.aac". With --secrets, every token, device secret and upload signature it hands out is
// written down in FILE (made afresh, mode 0600; see DevIssuedSecrets), for a harness that proves
// none of them leaks. With --state, the workspace's state is kept in that folder (made when missing)
// and a server started again over it carries on from it (see DevWorkspaceServer); a kept state it
// cannot read is said on the log and the server starts afresh. Once both listen it prints one line,
// "orvik-dev-server: ready", on standard output; everything else goes to standard error. SIGUSR1 starts the
// meeting's clock over, as if the server had just started (with "fromFirstPoll", at the next meetings
// request): a run that held the path up on purpose gets the meeting's time back. Ends on SIGTERM or SIGINT
// with status 0; a bad argument, scenario, folder or port gives status 1.
#include <csignal>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "servers/EndingSignals.h"
#include "servers/LoopbackAuthority.h"
#include "servers/LoopbackWebSocketServer.h"
#include "servers/dev/DevAuthProvider.h"
#include "servers/dev/DevMeetingsBroadcaster.h"
#include "servers/dev/DevScenario.h"
#include "servers/dev/DevServerLog.h"
#include "servers/dev/DevTlsFolder.h"
#include "servers/dev/DevWorkspaceServer.h"

namespace {

using namespace ruzovired::testing;

struct DevServerOptions {
    int apiPort = 0;
    int authPort = 0;
    std::filesystem::path tls;
    std::filesystem::path scenario;
    std::optional<std::filesystem::path> uploads;
    std::optional<std::filesystem::path> secrets;
    std::optional<std::filesystem::path> state;
};

std::optional<int> portNumber(const std::string& text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int port = std::stoi(text);
    return port > 0 && port < 65536 ? std::optional<int>(port) : std::nullopt;
}

std::optional<DevServerOptions> optionsOf(int argc, char** argv) {
    std::map<std::string, std::string> given;
    for (int i = 1; i + 1 < argc; i += 2) {
        given[argv[i]] = argv[i + 1];
    }
    const auto apiPort = portNumber(given["--api-port"]);
    const auto authPort = portNumber(given["--auth-port"]);
    DevServerOptions options{.apiPort = apiPort.value_or(0),
                             .authPort = authPort.value_or(0),
                             .tls = given["--tls"],
                             .scenario = given["--scenario"],
                             .uploads = std::nullopt,
                             .secrets = std::nullopt,
                             .state = std::nullopt};
    int expectedArguments = 9;
    for (const auto& [name, path] :
         {std::pair{"--uploads", &options.uploads}, std::pair{"--secrets", &options.secrets},
          std::pair{"--state", &options.state}}) {
        if (const auto found = given.find(name); found != given.end()) {
            if (found->second.empty()) {
                return std::nullopt;
            }
            *path = found->second;
            expectedArguments += 2;
        }
    }
    if (argc != expectedArguments || !apiPort || !authPort || options.tls.empty() ||
        options.scenario.empty()) {
        return std::nullopt;
    }
    return options;
}

// A channel join, by its topic and whether it carries an access token of the scenario's user; the
// token itself stays out of the log. A signed-in join's topic is where the meetings pings go.
void noteChannelJoin(const std::string& frame, const DevScenario::User& user,
                     DevMeetingsBroadcaster& broadcaster) {
    const auto text = [](const nlohmann::json& object, const char* key) {
        const auto found = object.is_object() ? object.find(key) : object.end();
        return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    const auto parsed = nlohmann::json::parse(frame, nullptr, false);
    if (text(parsed, "event") != "phx_join") {
        return;
    }
    const auto payload = parsed.find("payload");
    const std::string token = payload != parsed.end() ? text(*payload, "access_token") : std::string();
    const bool signedIn = DevAuthProvider::isAccessTokenOf(token, user);
    devServerLog("realtime join " + text(parsed, "topic") + ' ' + (signedIn ? "signed-in" : "unknown-token"));
    if (signedIn)
        broadcaster.joined(text(parsed, "topic"));
}

// The certificate a server before this one left in the folder, or a new authority's.
LoopbackCertificate serverCertificate(const std::filesystem::path& folder) {
    if (auto kept = DevTlsFolder::reuse(folder)) {
        return std::move(*kept);
    }
    const auto authority = LoopbackAuthority::make();
    auto certificate = authority.issueLoopbackLeaf();
    DevTlsFolder::write(folder, authority.certificatePem(), certificate);
    return certificate;
}

int serve(const DevServerOptions& options, const EndingSignals& endings) {
    const auto scenario = DevScenario::load(options.scenario);
    const auto certificate = serverCertificate(options.tls);

    if (options.uploads)
        std::filesystem::create_directories(*options.uploads);
    const auto secrets = options.secrets ? std::make_shared<DevIssuedSecrets>(*options.secrets)
                                         : std::shared_ptr<DevIssuedSecrets>();
    DevMeetingsBroadcaster broadcaster;
    DevWorkspaceServer workspace(scenario, options.apiPort, options.uploads, secrets,
                                 {.ready = [&broadcaster] { broadcaster.notesReady(); },
                                  .collected = [&broadcaster] { broadcaster.notesCollected(); }},
                                 options.state ? std::optional(DevStateFile(*options.state)) : std::nullopt);
    DevAuthProvider provider(scenario.user, workspace.baseURL() + "ruzovired/callback", secrets);
    LoopbackWebSocketServer auth(certificate, options.authPort);
    auth.setHeartbeatReplies(true);
    auth.respondToHttp([&provider](const RecordedRequest& request) {
        auto answer = provider.answer(request);
        devServerLog(request.method + ' ' + std::string(request.path()) + ' ' +
                     std::to_string(answer.status));
        return answer;
    });

    auth.observeFrames([&scenario, &broadcaster](const std::string& frame) {
        noteChannelJoin(frame, scenario.user, broadcaster);
    });
    // Declared last, so that it stops first: it sends through the auth provider's socket.
    const std::jthread pings([&broadcaster, &auth](std::stop_token stop) {
        broadcaster.run(stop, [&auth](const std::string& frame) { auth.sendText(frame); });
    });

    devServerLog("workspace API on " + workspace.baseURL() + ", auth provider on " + auth.baseURL() +
                 "/, certificates in " + options.tls.string());
    std::cout << "orvik-dev-server: ready" << std::endl;
    while (endings.wait() == SIGUSR1) {
        workspace.restartMeetingClock();
        devServerLog("the meeting's clock starts over");
    }
    devServerLog("stopping");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Every thread the servers start inherits the mask, so the endings reach the main thread alone.
    const EndingSignals endings({SIGUSR1});

    const auto options = optionsOf(argc, argv);
    if (!options) {
        std::cerr << "usage: orvik-dev-server --api-port P1 --auth-port P2 --tls FOLDER --scenario FILE"
                     " [--uploads FOLDER] [--secrets FILE] [--state FOLDER]"
                  << std::endl;
        return 1;
    }
    try {
        return serve(*options, endings);
    } catch (const std::exception& error) {
        devServerLog(error.what());
        return 1;
    }
}
