#include "auth/LibsecretCalls.h"

#include <libsecret/secret.h>

#include <memory>

#include "auth/CredentialStoreError.h"
#include "support/secretservice/SecretServiceFailure.h"
#include "support/secretservice/SecretServiceHandles.h"

namespace ruzovired {
namespace {

using namespace secretservice;

CredentialStoreError errorFor(const GError& error) {
    switch (classify(error)) {
        case SecretServiceFailure::locked:
            return CredentialStoreError::keyringLocked();
        case SecretServiceFailure::unreachable:
            return CredentialStoreError::keyringUnreachable();
        case SecretServiceFailure::failed:
            break;
    }
    return CredentialStoreError::unexpectedStatus(error.code);
}

[[noreturn]] void fail(ErrorPtr error) {
    if (!error) {
        throw CredentialStoreError::unexpectedStatus(0);
    }
    throw errorFor(*error);
}

ServicePtr connect() {
    GError* raw = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
    if (!service) {
        fail(ErrorPtr(raw));
    }
    return service;
}

// The table borrows the two texts; they must outlive it.
AttributesPtr attributesFor(const std::string& service, const std::string& account) {
    AttributesPtr table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    return table;
}

SecretServiceCalls::FoundItem found(SecretItem* item) {
    SecretServiceCalls::FoundItem result;
    result.locked = secret_item_get_locked(item) != FALSE;
    ValuePtr value(secret_item_get_secret(item));
    if (value) {
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        result.secret = std::string(bytes, length);
    }
    return result;
}

}  // namespace

void LibsecretCalls::store(const std::string& service, const std::string& account, const std::string& label,
                           std::string_view secret) {
    ServicePtr connection = connect();
    AttributesPtr attributes = attributesFor(service, account);
    ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    GError* raw = nullptr;
    if (!secret_service_store_sync(connection.get(), schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                   label.c_str(), value.get(), nullptr, &raw)) {
        fail(ErrorPtr(raw));
    }
}

std::vector<SecretServiceCalls::FoundItem> LibsecretCalls::search(const std::string& service,
                                                                  const std::string& account) {
    ServicePtr connection = connect();
    AttributesPtr attributes = attributesFor(service, account);
    auto flags =
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    GError* raw = nullptr;
    GList* items =
        secret_service_search_sync(connection.get(), schema(), attributes.get(), flags, nullptr, &raw);
    if (raw != nullptr) {
        g_list_free_full(items, g_object_unref);
        fail(ErrorPtr(raw));
    }
    std::vector<FoundItem> result;
    for (GList* node = items; node != nullptr; node = node->next) {
        result.push_back(found(SECRET_ITEM(node->data)));
    }
    g_list_free_full(items, g_object_unref);
    return result;
}

void LibsecretCalls::clear(const std::string& service, const std::string& account) {
    ServicePtr connection = connect();
    AttributesPtr attributes = attributesFor(service, account);
    GError* raw = nullptr;
    // FALSE without an error means nothing matched, which is no failure.
    if (!secret_service_clear_sync(connection.get(), schema(), attributes.get(), nullptr, &raw) &&
        raw != nullptr) {
        fail(ErrorPtr(raw));
    }
}

}  // namespace ruzovired
