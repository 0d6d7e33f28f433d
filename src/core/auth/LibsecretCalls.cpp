/*
 * Turns store, search and clear into blocking libsecret calls. Each obtains the service through
 * connect(), builds the attribute table that identifies the item, and lets fail() convert a GError
 * into a CredentialStoreError. A search runs in stages: it collects item paths, tries to unlock
 * the locked ones, then fetches the secrets of the unlocked paths in one call. No state is kept
 * between calls.
 */
#include "auth/LibsecretCalls.h"

// The item-path calls read a secret in three requests to the keyring where the item objects take ten.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/CredentialStoreError.h"
#include "support/secretservice/SecretServiceFailure.h"
#include "support/secretservice/SecretServiceHandles.h"

namespace ruzovired {
namespace {

using namespace secretservice;

// Locked and unreachable keyrings get their own error so that callers can tell them apart; the
// rest keeps only the numeric GError code.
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

// Takes ownership of the error, which is freed as the exception leaves. A call that failed without
// setting an error is reported as status 0.
[[noreturn]] void fail(ErrorPtr error) {
    if (!error) {
        throw CredentialStoreError::unexpectedStatus(0);
    }
    throw errorFor(*error);
}

ServicePtr connect() {
    GError* raw = nullptr;
    // The open session is requested here because secrets can only be transferred to or from the
    // keyring within one.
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

struct StrvFree {
    void operator()(gchar** strings) const { g_strfreev(strings); }
};
using StrvPtr = std::unique_ptr<gchar*, StrvFree>;

// Copies the texts and frees the list on return. A null list, as left by a call that found nothing
// or failed, gives an empty vector.
std::vector<std::string> strings(StrvPtr list) {
    std::vector<std::string> result;
    for (gchar** each = list.get(); each != nullptr && *each != nullptr; ++each) {
        result.emplace_back(*each);
    }
    return result;
}

// Two paths give three pointers, the last one null, which is how libsecret finds the end. The
// pointers borrow from `paths`, so that vector must stay unchanged while the result is in use.
std::vector<const gchar*> nullTerminated(const std::vector<std::string>& paths) {
    std::vector<const gchar*> result;
    for (const auto& path : paths) {
        result.push_back(path.c_str());
    }
    result.push_back(nullptr);
    return result;
}

// Asks the keyring to open the locked items (it may prompt); those it opens join `unlocked`.
void unlock(SecretService* connection, std::vector<std::string>& unlocked, std::vector<std::string>& locked) {
    gchar** opened = nullptr;
    GError* raw = nullptr;
    const auto asked = nullTerminated(locked);
    // Only a negative count is an error. Zero means that nothing was opened, for instance after a
    // dismissed prompt, and the paths then simply stay in `locked`.
    if (secret_service_unlock_dbus_paths_sync(connection, const_cast<const gchar**>(asked.data()), nullptr,
                                              &opened, &raw) < 0) {
        fail(ErrorPtr(raw));
    }
    // `asked` points into `locked`, so `locked` may change only after the call has returned. Each
    // path is erased there before it is moved away, since the erase still compares against it.
    for (auto& path : strings(StrvPtr(opened))) {
        std::erase(locked, path);
        unlocked.push_back(std::move(path));
    }
}

// Item path to secret value; both freed with the table.
using SecretsPtr = std::unique_ptr<GHashTable, HashTableUnref>;

std::optional<std::string> secretOf(GHashTable* secrets, const std::string& path) {
    auto* value = static_cast<SecretValue*>(g_hash_table_lookup(secrets, path.c_str()));
    if (value == nullptr) {
        return std::nullopt;
    }
    // The explicit length keeps any zero bytes inside the secret.
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    return std::string(bytes, length);
}

}  // namespace

void LibsecretCalls::store(const std::string& service, const std::string& account, const std::string& label,
                           std::string_view secret) {
    ServicePtr connection = connect();
    AttributesPtr attributes = attributesFor(service, account);
    // The size is passed along because a string_view need not end in a zero byte.
    ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    GError* raw = nullptr;
    // libsecret updates an item whose attributes already match, so saving again does not add a
    // second one.
    if (!secret_service_store_sync(connection.get(), schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                   label.c_str(), value.get(), nullptr, &raw)) {
        fail(ErrorPtr(raw));
    }
}

// The unlocked items first, with their secrets, then those that stay locked.
std::vector<SecretServiceCalls::FoundItem> LibsecretCalls::search(const std::string& service,
                                                                  const std::string& account) {
    ServicePtr connection = connect();
    AttributesPtr attributes = attributesFor(service, account);
    gchar** unlockedRaw = nullptr;
    gchar** lockedRaw = nullptr;
    GError* raw = nullptr;
    const bool searched =
        secret_service_search_for_dbus_paths_sync(connection.get(), schema(), attributes.get(), nullptr,
                                                  &unlockedRaw, &lockedRaw, &raw) != FALSE;
    // Both lists get an owner before the result is checked, so they are freed even when fail()
    // throws.
    std::vector<std::string> unlocked = strings(StrvPtr(unlockedRaw));
    std::vector<std::string> locked = strings(StrvPtr(lockedRaw));
    if (!searched) {
        fail(ErrorPtr(raw));
    }
    if (!locked.empty()) {
        unlock(connection.get(), unlocked, locked);
    }
    std::vector<FoundItem> result;
    if (!unlocked.empty()) {
        const auto paths = nullTerminated(unlocked);
        // `raw` can be reused because the search succeeded and left it null, as GLib requires of
        // an error argument on entry.
        SecretsPtr secrets(secret_service_get_secrets_for_dbus_paths_sync(
            connection.get(), const_cast<const gchar**>(paths.data()), nullptr, &raw));
        if (!secrets) {
            fail(ErrorPtr(raw));
        }
        for (const auto& path : unlocked) {
            result.push_back(FoundItem{.locked = false, .secret = secretOf(secrets.get(), path)});
        }
    }
    // Each path still locked yields an entry without a secret. The caller can thus tell a locked
    // item from an absent one, for which the result is empty.
    for (std::size_t i = 0; i < locked.size(); ++i) {
        result.push_back(FoundItem{.locked = true, .secret = std::nullopt});
    }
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
