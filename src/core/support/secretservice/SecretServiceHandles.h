#pragma once

// Owning holders for the GLib and libsecret objects that the keyring adapters use, and the one
// item schema that the credentials and the recording key share. Include only from .cpp files.

#include <libsecret/secret.h>

#include <memory>

namespace ruzovired::secretservice {

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// Items carry the attributes "service" and "account" under the schema "ai.brenvale.ruzovired".
const SecretSchema* schema();

}  // namespace ruzovired::secretservice
