/*
 * Fetches the list of workspaces over real HTTP from a loopback server, then checks how it is
 * decoded, how failures are told apart and which workspace is picked. A fetch gives either a
 * directory or an error in one variant, so the tests check which alternative it holds before they
 * read it. The user's identity travels in the same answer but is optional: a bad one is dropped
 * without losing the workspaces. The last tests cover how that identity is stored, cleared and
 * printed, using an in-memory store.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

#include "auth/OrgDirectory.h"
#include "auth/URLSessionTransport.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "servers/LoopbackServer.h"

namespace ruzovired {
namespace {

using testing::LoopbackAnswer;
using testing::LoopbackServer;

constexpr const char* kOrgsPath = "/api/ruzovired/orgs";
const RuzoviredOrg kAcme{"org-1", "Acme", "admin", true};
const RuzoviredOrg kGlobex{"org-2", "Globex", "member", false};
constexpr const char* kAcmeJson = R"({"id":"org-1","name":"Acme","role":"admin","recordingEnabled":true})";
constexpr const char* kGlobexJson =
    R"({"id":"org-2","name":"Globex","role":"member","recordingEnabled":false})";

// The suffix is appended to the server's address as it stands, so a test can vary the form of the
// base URL. The token, bypass value and build number are fixed here and looked for again in the
// recorded request.
OrgDirectory::DirectoryResult fetchFrom(LoopbackServer& server, HTTPTransport& transport,
                                        const std::string& suffix = "") {
    return OrgDirectory::fetchDirectory(*Url::parse(server.baseURL() + suffix), "access-1", "bypass",
                                        transport, std::string("77"));
}

TEST(OrgDirectoryTest, DirectoryArrivesInTheServersOrderWithTheIdentity) {
    LoopbackServer server;
    // Globex comes first on purpose: sorting by id or by name would put Acme first and fail the
    // comparison.
    server.script(
        "GET", kOrgsPath,
        LoopbackAnswer::json(200, std::string(R"({"orgs":[)") + kGlobexJson + "," + kAcmeJson +
                                      R"(],"me":{"displayName":"Ada","email":"ada@example.com"}})"));
    URLSessionTransport transport;
    auto result = fetchFrom(server, transport);
    ASSERT_TRUE(std::holds_alternative<RuzoviredDirectory>(result));
    EXPECT_EQ(
        std::get<RuzoviredDirectory>(result),
        (RuzoviredDirectory{{kGlobex, kAcme}, RuzoviredIdentity{"Ada", "ada@example.com", std::nullopt}}));

    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, kOrgsPath);
    EXPECT_EQ(request.header("Authorization"), "Bearer access-1");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("x-vercel-protection-bypass"), "bypass");
    EXPECT_EQ(request.header("X-Orvik-Platform"), "linux");
    EXPECT_EQ(request.header("X-Orvik-Build"), "77");
    // The fetch is given no org and no device, so neither header may appear.
    EXPECT_EQ(request.header("X-Orvik-Org"), std::nullopt);
    EXPECT_EQ(request.header("X-Orvik-Device"), std::nullopt);
    EXPECT_TRUE(request.body.empty());
}

TEST(OrgDirectoryTest, BaseWithOrWithoutTrailingSlashOrPathReachesTheSameEndpoint) {
    LoopbackServer server;
    server.script("GET", kOrgsPath,
                  LoopbackAnswer::json(200, std::string(R"({"orgs":[)") + kAcmeJson + "]}"));
    URLSessionTransport transport;
    // The path of the base is replaced, not extended: with "/app/" the request still goes to
    // /api/ruzovired/orgs and not to /app/api/ruzovired/orgs.
    for (const std::string suffix : {"", "/", "/app/"}) {
        EXPECT_TRUE(std::holds_alternative<RuzoviredDirectory>(fetchFrom(server, transport, suffix)))
            << suffix;
    }
    ASSERT_EQ(server.requests().size(), 3u);
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.target, kOrgsPath);
    }
}

TEST(OrgDirectoryTest, AnswersThatAreNoDirectory) {
    using Error = OrgDirectory::FetchError;
    struct Case {
        LoopbackAnswer answer;
        Error expected;
    };
    // An empty list is well formed and has an error of its own, while one bad entry, such as a
    // missing recordingEnabled or an empty id, spoils the whole answer. In the raw strings the
    // escapes reach the client as JSON and become CR, LF or DEL only when decoded; an org id is
    // also used as a header value, where a line break would start another header. A valid body
    // with 201 is still refused, and a redirect is reported by its status instead of being
    // followed.
    const std::vector<Case> cases = {
        {LoopbackAnswer::json(200, R"({"orgs":[]})"), Error::noWorkspaces()},
        {LoopbackAnswer::json(200, R"({"orgs":[{"id":"o","name":"n","role":"r"}]})"),
         Error::malformedResponse()},
        {LoopbackAnswer::json(200, R"({"orgs":[{"id":"","name":"n","role":"r","recordingEnabled":true}]})"),
         Error::malformedResponse()},
        {LoopbackAnswer::json(
             200, R"({"orgs":[{"id":"o\r\nX-Injected: 1","name":"n","role":"r","recordingEnabled":true}]})"),
         Error::malformedResponse()},
        {LoopbackAnswer::json(200,
                              R"({"orgs":[{"id":"o\u007f","name":"n","role":"r","recordingEnabled":true}]})"),
         Error::malformedResponse()},
        {LoopbackAnswer::json(200, R"({"me":{}})"), Error::malformedResponse()},
        {LoopbackAnswer::json(200, "[]"), Error::malformedResponse()},
        {LoopbackAnswer::json(200, "<!doctype html>"), Error::malformedResponse()},
        {LoopbackAnswer::withStatus(401), Error::unauthorized()},
        {LoopbackAnswer::withStatus(403), Error::unauthorized()},
        {LoopbackAnswer::json(201, std::string(R"({"orgs":[)") + kAcmeJson + "]}"),
         Error::unexpectedStatus(201)},
        {LoopbackAnswer::withStatus(302).withHeader("Location", "https://elsewhere.example/"),
         Error::unexpectedStatus(302)},
        {LoopbackAnswer::dropped(), Error::unreachable()},
    };
    URLSessionTransport transport;
    for (const auto& c : cases) {
        // A new server for each case keeps one scripted answer from serving the next, while the
        // transport is shared by all of them.
        LoopbackServer server;
        server.script("GET", kOrgsPath, c.answer);
        auto result = fetchFrom(server, transport);
        ASSERT_TRUE(std::holds_alternative<Error>(result)) << c.answer.status << " " << c.answer.body;
        EXPECT_EQ(std::get<Error>(result), c.expected) << c.answer.status << " " << c.answer.body;
    }
}

TEST(OrgDirectoryTest, IdentityThatDoesNotDecodeLeavesTheDirectoryIntact) {
    // Left without its closing brace so that each case can add its "me" member. With an empty
    // addition the body becomes {"orgs":[...]}, an answer with no identity at all.
    const std::string orgs = std::string(R"({"orgs":[)") + kAcmeJson + "]";
    struct Case {
        std::string me;
        std::optional<RuzoviredIdentity> identity;
    };
    // A wrongly typed email discards the whole identity, even the readable name beside it, but a
    // wrongly typed avatarUrl only leaves that one value out. The fourth case therefore gives an
    // identity that is present with nothing in it, which is not the same as std::nullopt.
    const std::vector<Case> cases = {
        {R"(,"me":{"displayName":"Ada","email":5})", std::nullopt},
        {R"(,"me":null)", std::nullopt},
        {"", std::nullopt},
        {R"(,"me":{"avatarUrl":3})", RuzoviredIdentity{}},
        {R"(,"me":{"displayName":null,"avatarUrl":"https://a.example/x.png"})",
         RuzoviredIdentity{std::nullopt, std::nullopt, "https://a.example/x.png"}},
    };
    URLSessionTransport transport;
    for (const auto& c : cases) {
        LoopbackServer server;
        server.script("GET", kOrgsPath, LoopbackAnswer::json(200, orgs + c.me + "}"));
        auto result = fetchFrom(server, transport);
        ASSERT_TRUE(std::holds_alternative<RuzoviredDirectory>(result)) << c.me;
        EXPECT_EQ(std::get<RuzoviredDirectory>(result).identity, c.identity) << c.me;
    }
    LoopbackServer server;
    server.script("GET", kOrgsPath, LoopbackAnswer::json(200, orgs + "}"));
    // fetch returns the workspaces alone, without the identity, and works with neither a bypass
    // value nor a build number.
    EXPECT_EQ(OrgDirectory::fetch(*Url::parse(server.baseURL()), "a", std::nullopt, transport, std::nullopt),
              OrgDirectory::OrgsResult(std::vector<RuzoviredOrg>{kAcme}));
}

TEST(OrgDirectoryTest, ResolveAutoSelectsOnlyASingleWorkspace) {
    // With exactly one workspace there is nothing to ask. Two are offered in the order given, and
    // none gives an empty choice instead of an error.
    EXPECT_EQ(OrgDirectory::resolve({kAcme}), OrgDirectory::Resolution(OrgDirectory::AutoSelect{kAcme}));
    EXPECT_EQ(OrgDirectory::resolve({kGlobex, kAcme}),
              OrgDirectory::Resolution(OrgDirectory::Choose{{kGlobex, kAcme}}));
    EXPECT_EQ(OrgDirectory::resolve({}), OrgDirectory::Resolution(OrgDirectory::Choose{{}}));
}

TEST(RuzoviredIdentityTest, WriteRuleStoresPresentValuesAndDeletesBlankOnes) {
    InMemoryCredentialStore store;
    // Whitespace counts only in deciding whether a value is blank: "  \n" is not stored, while "
    // Ada " keeps its spaces.
    RuzoviredIdentity{" Ada ", "  \n", std::nullopt}.save(store);
    EXPECT_EQ(store.load(CredentialItem::identityDisplayName), " Ada ") << "stored untrimmed";
    EXPECT_EQ(store.load(CredentialItem::identityEmail), std::nullopt);
    EXPECT_EQ(RuzoviredIdentity::load(store), (RuzoviredIdentity{" Ada ", std::nullopt, std::nullopt}));

    // An identity without values removes the name saved above. Loading then gives std::nullopt,
    // not an identity with three absent members.
    RuzoviredIdentity::persist(RuzoviredIdentity{}, store);
    EXPECT_EQ(RuzoviredIdentity::load(store), std::nullopt);

    RuzoviredIdentity{"Ada", "ada@example.com", "https://a.example/x.png"}.save(store);
    // Having no identity clears all three items as well, so values saved earlier cannot outlive
    // it.
    RuzoviredIdentity::persist(std::nullopt, store);
    EXPECT_EQ(RuzoviredIdentity::load(store), std::nullopt);
}

TEST(RuzoviredIdentityTest, PrintedFormsNeverShowTheValues) {
    // One present and two absent members show that the output still tells the two apart: a present
    // value prints as <redacted>, an absent one as nil. Workspace fields are printed in full.
    RuzoviredIdentity onlyEmail{std::nullopt, "ada@example.com", std::nullopt};
    EXPECT_EQ(onlyEmail.description(),
              "RuzoviredIdentity(displayName: nil, email: <redacted>, avatarUrl: nil)");
    std::ostringstream printed;
    printed << RuzoviredDirectory{{kAcme}, onlyEmail};
    EXPECT_EQ(printed.str(),
              "RuzoviredDirectory(orgs: [RuzoviredOrg(id: \"org-1\", name: \"Acme\", role: \"admin\", "
              "recordingEnabled: true)], identity: RuzoviredIdentity(displayName: nil, email: <redacted>, "
              "avatarUrl: nil))");
    // Holds whatever the exact format is, so it still guards the email if the expected text above
    // is changed.
    EXPECT_EQ(printed.str().find("ada@"), std::string::npos);
    EXPECT_EQ(RuzoviredDirectory{}.description(), "RuzoviredDirectory(orgs: [], identity: nil)");
}

}  // namespace
}  // namespace ruzovired
