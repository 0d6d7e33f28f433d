#include "auth/CredentialStore.h"

namespace ruzovired {

void CredentialStore::deleteAll() {
    for (CredentialItem item : kAllCredentialItems) {
        deleteItem(item);
    }
}

}  // namespace ruzovired
