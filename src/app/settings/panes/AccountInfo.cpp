/*
 * Collects the stored identity and device dates into one value; the caller supplies the computer's
 * name, so `read` does no host lookup.
 */
#include "settings/panes/AccountInfo.h"

#include "auth/DeviceRegistration.h"
#include "model/HostDeviceName.h"

namespace ruzovired {

AccountInfo AccountInfo::read(CredentialStore& store, std::string deviceName) {
    const DeviceDates dates = DeviceRegistration::loadDates(store);
    return AccountInfo{RuzoviredIdentity::load(store), std::nullopt, std::move(deviceName),
                       dates.registeredAt, dates.lastSeenAt};
}

std::string AccountInfo::thisDeviceName() {
    return HostDeviceName::read().value_or("computer");
}

}  // namespace ruzovired
