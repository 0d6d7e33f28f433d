/*
 * Asks the PulseAudio server for its defaults, sinks, sources and client streams and returns the
 * answers as plain values. Each query keeps a reply object on its own stack, hands it to the
 * connection's await with a lambda that issues the introspection call, then reads what the
 * callback left in it. The callbacks copy the library's structs into owned entries, record errors
 * in the reply and complete it. Errors turn into CaptureCoreError only back in the querying
 * function, and the two lookups by index treat a missing entry as an ordinary empty result.
 */
#include "capture/PulseQueries.h"

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>

#include "capture/CaptureCoreError.h"
#include "capture/PulseConnection.h"

namespace ruzovired::pulse {
namespace {

// Gathers a reply that arrives over several callback calls. It lives on the querying function's
// stack and the callback reaches it through a raw pointer, so no callback may run once that
// function has returned.
template <class Value>
struct ListReply : PulseConnection::Reply {
    using Reply::Reply;
    std::vector<Value> values;
    int error = 0;  // set when the server answered with an error
};

// For calls answered by a single callback: the value stays absent until the answer arrives, and
// absence afterwards is what marks the failure.
template <class Value>
struct ValueReply : PulseConnection::Reply {
    using Reply::Reply;
    std::optional<Value> value;
    int error = 0;
};

// Copies, because the library's strings are valid only during the callback. A null pointer becomes
// an empty string, as constructing std::string from null is undefined.
std::string text(const char* value) {
    return value != nullptr ? std::string(value) : std::string();
}

// The first key with a non-empty value wins, so the order of the list is the order of preference.
// With an empty application id, no portal id and the binary "player", the result is "player". A
// null property list or no usable key gives an empty string.
std::string identityOf(const pa_proplist* properties) {
    for (const char* key :
         {PA_PROP_APPLICATION_ID, "pipewire.access.portal.app_id", PA_PROP_APPLICATION_PROCESS_BINARY}) {
        const char* value = properties != nullptr ? pa_proplist_gets(properties, key) : nullptr;
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

// For a source that is not a monitor, the library sets monitor_of_sink to PA_INVALID_INDEX, and
// that value is passed on unchanged.
SourceEntry sourceEntry(const pa_source_info& info) {
    return SourceEntry{info.index, text(info.name), text(info.description), info.monitor_of_sink,
                       (info.flags & PA_SOURCE_HARDWARE) != 0};
}

// The second field holds a source index here and a sink index in the overload below. The two are
// not interchangeable, so a caller has to remember which query an entry came from.
ClientStreamEntry streamEntry(const pa_source_output_info& info) {
    return ClientStreamEntry{info.index,
                             info.source,
                             info.corked != 0,
                             info.sample_spec.rate,
                             info.sample_spec.channels,
                             identityOf(info.proplist)};
}

// Shares its name with the overload above; collect picks the right one from the exact function
// pointer type of its template parameter.
ClientStreamEntry streamEntry(const pa_sink_input_info& info) {
    return ClientStreamEntry{info.index,
                             info.sink,
                             info.corked != 0,
                             info.sample_spec.rate,
                             info.sample_spec.channels,
                             identityOf(info.proplist)};
}

// The list callback of every introspection call: one call per entry, then one with eol set.
template <class Info, class Value, Value (*convert)(const Info&)>
void collect(pa_context* context, const Info* info, int eol, void* userdata) {
    // The cast must match the object passed as userdata: each query has to give collect the same
    // Value type as its ListReply, since nothing checks this at run time.
    auto* reply = static_cast<ListReply<Value>*>(userdata);
    // A negative eol means the call failed. The code is read at once, because the context keeps
    // only its latest error, and it is stored rather than thrown so that no exception crosses the
    // C library's frames.
    if (eol < 0) {
        reply->error = pa_context_errno(context);
    } else if (eol == 0 && info != nullptr) {
        // Returns without completing, as more calls follow. A list of two entries arrives as eol
        // 0, 0 and then a positive value, and only that third call completes the reply.
        reply->values.push_back(convert(*info));
        return;
    }
    reply->complete();
}

void throwIfFailed(const char* call, int error) {
    if (error != 0) {
        throw CaptureCoreError::osStatus(call, error);
    }
}

// Server information comes in one call with no end marker, so this completes the reply each time.
// A null info is the only sign of failure and is recorded as PA_ERR_NODATA.
void serverInfoArrived(pa_context* /*context*/, const pa_server_info* info, void* userdata) {
    auto* reply = static_cast<ValueReply<ServerDefaults>*>(userdata);
    if (info != nullptr) {
        reply->value = ServerDefaults{text(info->default_sink_name), text(info->default_source_name)};
    } else {
        reply->error = PA_ERR_NODATA;
    }
    reply->complete();
}

SinkEntry sinkEntry(const pa_sink_info& info) {
    return SinkEntry{info.index, text(info.name), text(info.monitor_source_name), info.sample_spec.rate,
                     info.sample_spec.channels};
}

}  // namespace

ServerDefaults serverDefaults(PulseConnection& connection) {
    ValueReply<ServerDefaults> reply(connection);
    connection.await("pa_context_get_server_info", reply, [&](pa_context* context) {
        return pa_context_get_server_info(context, serverInfoArrived, &reply);
    });
    if (!reply.value) {
        throw CaptureCoreError::osStatus("pa_context_get_server_info", reply.error);
    }
    return *reply.value;
}

// An unknown name is an error here, unlike in the lookups by index: an answer without entries is
// thrown as PA_ERR_NOENTITY, which also ensures front() has an element to return.
SinkEntry sinkByName(PulseConnection& connection, const std::string& name) {
    ListReply<SinkEntry> reply(connection);
    connection.await("pa_context_get_sink_info_by_name", reply, [&](pa_context* context) {
        return pa_context_get_sink_info_by_name(context, name.c_str(),
                                                collect<pa_sink_info, SinkEntry, sinkEntry>, &reply);
    });
    throwIfFailed("pa_context_get_sink_info_by_name", reply.error);
    if (reply.values.empty()) {
        throw CaptureCoreError::osStatus("pa_context_get_sink_info_by_name", PA_ERR_NOENTITY);
    }
    return reply.values.front();
}

std::vector<SourceEntry> sources(PulseConnection& connection) {
    ListReply<SourceEntry> reply(connection);
    connection.await("pa_context_get_source_info_list", reply, [&](pa_context* context) {
        return pa_context_get_source_info_list(context, collect<pa_source_info, SourceEntry, sourceEntry>,
                                               &reply);
    });
    throwIfFailed("pa_context_get_source_info_list", reply.error);
    // The move is needed because values is a member of a local object, which a plain return would
    // copy.
    return std::move(reply.values);
}

std::optional<SourceEntry> sourceByIndex(PulseConnection& connection, std::uint32_t index) {
    ListReply<SourceEntry> reply(connection);
    connection.await("pa_context_get_source_info_by_index", reply, [&](pa_context* context) {
        return pa_context_get_source_info_by_index(context, index,
                                                   collect<pa_source_info, SourceEntry, sourceEntry>, &reply);
    });
    // The entry may vanish before the server handles the request, so both forms of "not there",
    // the NOENTITY error and an empty answer without error, give nothing. Other errors still throw
    // below.
    if (reply.error == PA_ERR_NOENTITY || (reply.error == 0 && reply.values.empty())) {
        return std::nullopt;
    }
    throwIfFailed("pa_context_get_source_info_by_index", reply.error);
    return reply.values.front();
}

std::vector<ClientStreamEntry> sourceOutputs(PulseConnection& connection) {
    ListReply<ClientStreamEntry> reply(connection);
    connection.await("pa_context_get_source_output_info_list", reply, [&](pa_context* context) {
        return pa_context_get_source_output_info_list(
            context, collect<pa_source_output_info, ClientStreamEntry, streamEntry>, &reply);
    });
    throwIfFailed("pa_context_get_source_output_info_list", reply.error);
    return std::move(reply.values);
}

std::vector<ClientStreamEntry> sinkInputs(PulseConnection& connection) {
    ListReply<ClientStreamEntry> reply(connection);
    connection.await("pa_context_get_sink_input_info_list", reply, [&](pa_context* context) {
        return pa_context_get_sink_input_info_list(
            context, collect<pa_sink_input_info, ClientStreamEntry, streamEntry>, &reply);
    });
    throwIfFailed("pa_context_get_sink_input_info_list", reply.error);
    return std::move(reply.values);
}

std::optional<ClientStreamEntry> sourceOutputByIndex(PulseConnection& connection, std::uint32_t index) {
    ListReply<ClientStreamEntry> reply(connection);
    connection.await("pa_context_get_source_output_info", reply, [&](pa_context* context) {
        return pa_context_get_source_output_info(
            context, index, collect<pa_source_output_info, ClientStreamEntry, streamEntry>, &reply);
    });
    // Same rule as in sourceByIndex: a stream that has already ended is an empty result, not a
    // failure.
    if (reply.error == PA_ERR_NOENTITY || (reply.error == 0 && reply.values.empty())) {
        return std::nullopt;
    }
    throwIfFailed("pa_context_get_source_output_info", reply.error);
    return reply.values.front();
}

}  // namespace ruzovired::pulse
