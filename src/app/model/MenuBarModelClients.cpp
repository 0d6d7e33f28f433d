/*
 * Builds the server clients over one shared API client and connects the ad hoc client to the store
 * of owed work. buildServerClients needs apiClient_ and authorizations_ to be set beforehand. It
 * passes the ad hoc client through setAdhocClient, which also updates the paired state, installs
 * or removes the drain and starts it.
 */
#include "auth/APIError.h"
#include "auth/CredentialStore.h"
#include "calendars/CalendarSelectionsClient.h"
#include "consent/AdhocMeetingClient.h"
#include "consent/AdhocOwedDrain.h"
#include "consent/AdhocOwedStore.h"
#include "consent/AuthorizationClient.h"
#include "consent/AuthorizationStore.h"
#include "consent/RevocationOwedStore.h"
#include "meetings/clients/ItemActionClient.h"
#include "meetings/clients/RuzoviredDealsClient.h"
#include "meetings/hidden/MeetingHideClient.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"

namespace ruzovired {

// Every client of a build works over the one API client; the re-mint uses the authorization
// client of the same build, so a later build never answers with an earlier build's device.
void MenuBarModel::buildServerClients(const std::optional<std::string>& deviceId) {
    authorizationClient_ = std::make_shared<AuthorizationClient>(apiClient_, *authorizations_, deviceId);
    // The lambda owns its client, so replacing authorizationClient_ later does not change what
    // this closure uses.
    remintAuthorization_ = [client = std::shared_ptr<const AuthorizationClient>(authorizationClient_)](
                               const std::string& meetingExternalId,
                               const std::string& originalAuthorizationId) {
        if (!client)
            throw APIError::repairRequired();
        return client->reassert(meetingExternalId, originalAuthorizationId, std::nullopt);
    };
    setAdhocClient(std::make_shared<AdhocMeetingClient>(apiClient_));
    dealsClient_ = std::make_shared<RuzoviredDealsClient>(apiClient_);
    itemActionClient_ = std::make_shared<ItemActionClient>(apiClient_);
    calendarSelectionsClient_ = std::make_shared<CalendarSelectionsClient>(apiClient_);
    meetingHideClient_ = std::make_shared<MeetingHideClient>(apiClient_);
}

void MenuBarModel::setAdhocClient(std::shared_ptr<AdhocMeetingClient> client) {
    adhocClient_ = std::move(client);
    // Set before the early returns, so the snapshot follows the client even when no drain can be
    // built.
    haloCallSnapshot_->setPaired(adhocClient_ != nullptr);
    if (!adhocClient_) {
        owed_->setDrain(nullptr);
        return;
    }
    std::filesystem::path root;
    // Without a state folder there is no place for the owed files, so the drain is removed while
    // the client stays usable.
    try {
        root = stateRoot();
    } catch (const std::exception&) {
        owed_->setDrain(nullptr);
        return;
    }
    owed_->setDrain(std::make_shared<AdhocOwedDrain>(AdhocOwedStore(root / "adhoc-owed.json"),
                                                     RevocationOwedStore(root / "revocation-owed.json")));
    // Kicked only after the new drain is installed, so that work left from an earlier run is
    // handled by this build's drain.
    deps_.flows->kickAdhocOwedDrain(AdhocOwedDrain::Scope::launch());
}

}  // namespace ruzovired
