/*
 * Turns the client library's asynchronous introspection calls into blocking reads that return
 * plain structs. A public function starts its call through PulseConnection::await and passes the
 * address of a reply on the waiting thread's stack as userdata. The callback copies what the
 * library lends it into that reply and completes it, and the waiting thread then takes the result
 * out. A server error travels through the callback as an int and becomes a CaptureCoreError only
 * after the wait. List calls and lookups share one callback template and differ in what an empty
 * answer means to them.
 */
#include "capture/pulse/PulseQueries.h"

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>

#include <optional>
#include <utility>
#include <vector>

#include "capture/CaptureCoreError.h"
#include "capture/pulse/PulseConnection.h"

namespace ruzovired::pulse {
namespace {

// Gathers the entries of one call over several callbacks. Nothing may read the values before the
// reply is complete.
template <class Value>
struct ListReply : PulseConnection::Reply {
    using Reply::Reply;
    std::vector<Value> values;
    int error = 0;  // set when the server answered with an error
};

// For a call whose callback comes once with a single struct. An empty value, not the error code,
// is what marks a failure.
template <class Value>
struct ValueReply : PulseConnection::Reply {
    using Reply::Reply;
    std::optional<Value> value;
    int error = 0;
};

// The library's strings last only as long as the callback, so they are copied here. Null becomes
// an empty string, since a std::string must not be built from a null pointer.
std::string text(const char* value) {
    return value != nullptr ? std::string(value) : std::string();
}

// Tries the keys from the most specific identity to the least and takes the first with text. With
// no application id, no portal id and the binary "player", the answer is "player". A null property
// list gives an empty string.
std::string identityOf(const pa_proplist* properties) {
    for (const char* key :
         {PA_PROP_APPLICATION_ID, "pipewire.access.portal.app_id", PA_PROP_APPLICATION_PROCESS_BINARY}) {
        const char* value = properties != nullptr ? pa_proplist_gets(properties, key) : nullptr;
        // A key that is set but empty counts as unset, so the next one still gets its turn.
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

// The library marks a source that monitors nothing with its invalid index, 0xFFFFFFFF. That equals
// kInvalidIndex, so the field is copied as it is and isMonitor() works on it.
SourceEntry sourceEntry(const pa_source_info& info) {
    return SourceEntry{info.index, text(info.name), text(info.description), info.monitor_of_sink,
                       (info.flags & PA_SOURCE_HARDWARE) != 0};
}

ClientStreamEntry streamEntry(const pa_source_output_info& info) {
    return ClientStreamEntry{info.index,
                             info.source,
                             info.corked != 0,
                             info.sample_spec.rate,
                             info.sample_spec.channels,
                             identityOf(info.proplist)};
}

// Same name as the record-stream overload: the Info type given to collect picks between them. Here
// deviceIndex holds a sink's index, so it must not be looked up among sources.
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
    // The cast is unchecked: userdata has to be a ListReply of the same Value that the surrounding
    // introspect call was made with.
    auto* reply = static_cast<ListReply<Value>*>(userdata);
    // The error code is read inside the callback, because the context keeps only its latest one.
    if (eol < 0) {
        reply->error = pa_context_errno(context);
    } else if (eol == 0 && info != nullptr) {
        reply->values.push_back(convert(*info));
        // More calls follow an entry, so the reply stays open. For three entries there are four
        // calls, and the fourth completes it.
        return;
    }
    // The end of the list and an error both finish here; without this the waiting thread would not
    // learn that the answer is in.
    reply->complete();
}

void throwIfFailed(const char* call, int error) {
    if (error != 0) {
        throw CaptureCoreError::soundServer(call, error);
    }
}

// Unlike the list calls this comes once, with no end marker. Null info means the call failed, and
// it is reported as PA_ERR_NODATA.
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

// What an introspection call answered: its entries, or the server's error.
template <class Value>
struct Listed {
    std::vector<Value> values;
    int error = 0;
};

// Runs one introspection call, which hands each entry to `collect`, and waits for the list.
template <class Value, class Start>
Listed<Value> introspect(PulseConnection& connection, const char* call, Start start) {
    // The reply lives in this frame and the callback writes to it through its address, so it has
    // to stay in place until await is done.
    ListReply<Value> reply(connection);
    connection.await(call, reply, [&](pa_context* context) { return start(context, &reply); });
    return Listed<Value>{std::move(reply.values), reply.error};
}

// The whole list of a list call; its failure thrown.
template <class Value>
std::vector<Value> everyEntry(Listed<Value>& reply, const char* call) {
    // The error is checked first, so entries that arrived before a failure are dropped rather than
    // returned as if they were the whole list.
    throwIfFailed(call, reply.error);
    return std::move(reply.values);
}

// The one entry of a lookup by index; nothing when there is no such entry.
template <class Value>
std::optional<Value> entryIfAny(Listed<Value>& reply, const char* call) {
    // A missing entry shows up as PA_ERR_NOENTITY or as a list that ended without entries. Both
    // give nothing, while another error, such as a lost connection, is thrown below.
    if (reply.error == PA_ERR_NOENTITY || (reply.error == 0 && reply.values.empty())) {
        return std::nullopt;
    }
    throwIfFailed(call, reply.error);
    // The list has at least one entry here: an empty one without an error returned above, and an
    // error was thrown.
    return reply.values.front();
}

}  // namespace

// Either name can come back empty when the server has no such default, so callers check before
// using one.
ServerDefaults serverDefaults(PulseConnection& connection) {
    ValueReply<ServerDefaults> reply(connection);
    connection.await("pa_context_get_server_info", reply, [&](pa_context* context) {
        return pa_context_get_server_info(context, serverInfoArrived, &reply);
    });
    if (!reply.value) {
        throw CaptureCoreError::soundServer("pa_context_get_server_info", reply.error);
    }
    return *reply.value;
}

// A missing sink is a failure here, unlike in the lookups by index: an empty answer is thrown as
// PA_ERR_NOENTITY, so the caller always gets a real entry.
SinkEntry sinkByName(PulseConnection& connection, const std::string& name) {
    constexpr const char* call = "pa_context_get_sink_info_by_name";
    auto reply = introspect<SinkEntry>(connection, call, [&](pa_context* context, void* userdata) {
        return pa_context_get_sink_info_by_name(context, name.c_str(),
                                                collect<pa_sink_info, SinkEntry, sinkEntry>, userdata);
    });
    throwIfFailed(call, reply.error);
    if (reply.values.empty()) {
        throw CaptureCoreError::soundServer(call, PA_ERR_NOENTITY);
    }
    return reply.values.front();
}

// Monitors are listed along with real inputs; callers tell them apart with isMonitor().
std::vector<SourceEntry> sources(PulseConnection& connection) {
    constexpr const char* call = "pa_context_get_source_info_list";
    auto reply = introspect<SourceEntry>(connection, call, [](pa_context* context, void* userdata) {
        return pa_context_get_source_info_list(context, collect<pa_source_info, SourceEntry, sourceEntry>,
                                               userdata);
    });
    return everyEntry(reply, call);
}

// An empty result means the source is gone, which can happen between learning an index and asking
// for it.
std::optional<SourceEntry> sourceByIndex(PulseConnection& connection, std::uint32_t index) {
    constexpr const char* call = "pa_context_get_source_info_by_index";
    auto reply = introspect<SourceEntry>(connection, call, [&](pa_context* context, void* userdata) {
        return pa_context_get_source_info_by_index(
            context, index, collect<pa_source_info, SourceEntry, sourceEntry>, userdata);
    });
    return entryIfAny(reply, call);
}

// Corked streams and streams without an identity are included; filtering is left to the caller.
std::vector<ClientStreamEntry> sourceOutputs(PulseConnection& connection) {
    constexpr const char* call = "pa_context_get_source_output_info_list";
    auto reply = introspect<ClientStreamEntry>(connection, call, [](pa_context* context, void* userdata) {
        return pa_context_get_source_output_info_list(
            context, collect<pa_source_output_info, ClientStreamEntry, streamEntry>, userdata);
    });
    return everyEntry(reply, call);
}

std::vector<ClientStreamEntry> sinkInputs(PulseConnection& connection) {
    constexpr const char* call = "pa_context_get_sink_input_info_list";
    auto reply = introspect<ClientStreamEntry>(connection, call, [](pa_context* context, void* userdata) {
        return pa_context_get_sink_input_info_list(
            context, collect<pa_sink_input_info, ClientStreamEntry, streamEntry>, userdata);
    });
    return everyEntry(reply, call);
}

std::optional<ClientStreamEntry> sourceOutputByIndex(PulseConnection& connection, std::uint32_t index) {
    constexpr const char* call = "pa_context_get_source_output_info";
    auto reply = introspect<ClientStreamEntry>(connection, call, [&](pa_context* context, void* userdata) {
        return pa_context_get_source_output_info(
            context, index, collect<pa_source_output_info, ClientStreamEntry, streamEntry>, userdata);
    });
    return entryIfAny(reply, call);
}

}  // namespace ruzovired::pulse
