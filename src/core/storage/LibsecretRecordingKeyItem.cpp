/*
 * Looks up, stores and removes the key item through libsecret's blocking calls and turns each
 * outcome into a KeychainStatus. The public methods share their opening steps: connect reaches the
 * service, defaultCollectionState checks the collection, and attributesFor builds the table that
 * selects the item. Errors pass through failed, which logs the text and returns only a code. No
 * connection is kept between calls.
 */
#include "storage/LibsecretRecordingKeyItem.h"

#include <libsecret/secret.h>

#include <memory>
#include <string_view>

#include <fmt/format.h>

#include "support/SystemLog.h"
#include "support/secretservice/SecretServiceFailure.h"
#include "support/secretservice/SecretServiceHandles.h"

namespace ruzovired {
namespace {

using namespace secretservice;

// Drops the list's reference on each item and then frees the nodes, so an item needs a reference
// of its own to outlive the list.
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using CollectionPtr = std::unique_ptr<SecretCollection, ObjectUnref>;
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

const SystemLog& log() {
    static const SystemLog instance("recording-store");
    return instance;
}

KeychainStatus statusOf(const GError* error) {
    // A libsecret call can come back empty-handed without setting an error, and classify needs one
    // to look at.
    if (error == nullptr) {
        return KeychainStatus::serviceFailed;
    }
    switch (classify(*error)) {
        case SecretServiceFailure::locked:
            return KeychainStatus::collectionLocked;
        case SecretServiceFailure::unreachable:
            return KeychainStatus::serviceUnreachable;
        case SecretServiceFailure::failed:
            break;
    }
    return KeychainStatus::serviceFailed;
}

KeychainStatus failed(std::string_view step, GError* raw) {
    // Takes over the error and frees it on return, so callers must not touch raw afterwards.
    ErrorPtr error(raw);
    log().error(fmt::format("keyring: {} failed: {}", step, error ? error->message : "no error given"));
    return statusOf(error.get());
}

KeychainStatus connect(ServicePtr& service) {
    GError* raw = nullptr;
    service.reset(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
    if (!service) {
        // Called for its log line and to free the error; its status is dropped, since having no
        // connection counts as unreachable whatever the cause.
        failed("connecting to the Secret Service", raw);
        return KeychainStatus::serviceUnreachable;
    }
    return KeychainStatus::success;
}

// success when the default collection is there and unlocked. Asking only reads its state: nothing
// here can bring up an unlock prompt.
KeychainStatus defaultCollectionState(SecretService* service) {
    GError* raw = nullptr;
    CollectionPtr collection(secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                              SECRET_COLLECTION_NONE, nullptr, &raw));
    // Checked before the pointer, because a null collection has two meanings: with an error the
    // read failed, without one the alias names no collection.
    if (raw != nullptr) {
        return failed("reading the default collection", raw);
    }
    if (!collection) {
        return KeychainStatus::noDefaultCollection;
    }
    return secret_collection_get_locked(collection.get()) ? KeychainStatus::collectionLocked
                                                          : KeychainStatus::success;
}

// The table borrows the two texts; they must outlive it.
AttributesPtr attributesFor(const std::string& service, const std::string& account) {
    // Made without free functions, so the table leaves keys and values alone when it goes. The
    // const_casts only meet the untyped signature.
    AttributesPtr table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    return table;
}

// Takes the first unlocked item that has a secret. Failing that, a locked item outweighs one
// without a secret: one of each gives collectionLocked, while an empty list gives itemNotFound.
KeyringLookup fromItems(GList* items) {
    bool sawLocked = false;
    for (GList* node = items; node != nullptr; node = node->next) {
        auto* item = SECRET_ITEM(node->data);
        if (secret_item_get_locked(item)) {
            sawLocked = true;
            continue;
        }
        ValuePtr value(secret_item_get_secret(item));
        if (value) {
            gsize length = 0;
            // The explicit length keeps zero bytes inside a binary key. The bytes belong to value,
            // so they are copied before it is released.
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(value.get(), &length));
            return {KeychainStatus::success, std::vector<std::uint8_t>(bytes, bytes + length)};
        }
    }
    if (sawLocked) {
        return {KeychainStatus::collectionLocked, std::nullopt};
    }
    return {items != nullptr ? KeychainStatus::itemWithoutSecret : KeychainStatus::itemNotFound,
            std::nullopt};
}

}  // namespace

LibsecretRecordingKeyItem::LibsecretRecordingKeyItem(std::string service, std::string account)
    : service_(std::move(service)), account_(std::move(account)) {}

KeyringLookup LibsecretRecordingKeyItem::lookup() const {
    ServicePtr service;
    if (auto status = connect(service); status != KeychainStatus::success) {
        return {status, std::nullopt};
    }
    // Without a default collection there may still be an item elsewhere; a locked one stops here.
    if (auto status = defaultCollectionState(service.get()); status == KeychainStatus::collectionLocked ||
                                                             status == KeychainStatus::serviceUnreachable ||
                                                             status == KeychainStatus::serviceFailed) {
        return {status, std::nullopt};
    }
    auto attributes = attributesFor(service_, account_);
    GError* raw = nullptr;
    // SECRET_SEARCH_ALL returns every match, which lets fromItems pass over an unusable one. No
    // unlock flag is set, so locked items come back still locked.
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
    ItemListPtr items(
        secret_service_search_sync(service.get(), schema(), attributes.get(), flags, nullptr, &raw));
    // No match is a null list without an error, so only raw tells a failed search from an empty
    // one.
    if (raw != nullptr) {
        return {failed("searching for the recording key", raw), std::nullopt};
    }
    return fromItems(items.get());
}

KeychainStatus LibsecretRecordingKeyItem::store(std::span<const std::uint8_t> secret) const {
    ServicePtr service;
    if (auto status = connect(service); status != KeychainStatus::success) {
        return status;
    }
    // Stricter than lookup: a missing default collection stops here too, since the item is to be
    // stored in it.
    if (auto status = defaultCollectionState(service.get()); status != KeychainStatus::success) {
        return status;
    }
    auto attributes = attributesFor(service_, account_);
    // The value gets its own copy of the bytes, and the explicit size lets zero bytes through.
    ValuePtr value(secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                    static_cast<gssize>(secret.size()), "application/octet-stream"));
    // The label is for people browsing the keyring; items are matched by attributes alone.
    const auto label = service_ + " " + account_;
    GError* raw = nullptr;
    if (!secret_password_storev_binary_sync(schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                            label.c_str(), value.get(), nullptr, &raw)) {
        return failed("storing the recording key", raw);
    }
    return KeychainStatus::success;
}

KeychainStatus LibsecretRecordingKeyItem::remove() const {
    ServicePtr service;
    if (auto status = connect(service); status != KeychainStatus::success) {
        return status;
    }
    // Only a locked collection stops the removal. Without a default one the item may still lie
    // elsewhere, and after a failed check the call below reports its own error.
    if (defaultCollectionState(service.get()) == KeychainStatus::collectionLocked) {
        return KeychainStatus::collectionLocked;
    }
    auto attributes = attributesFor(service_, account_);
    GError* raw = nullptr;
    // FALSE without an error means nothing matched, which is no failure.
    if (!secret_service_clear_sync(service.get(), schema(), attributes.get(), nullptr, &raw) &&
        raw != nullptr) {
        return failed("removing the recording key", raw);
    }
    return KeychainStatus::success;
}

}  // namespace ruzovired
