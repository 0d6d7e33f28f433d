// Every decoder of the service's answers, each given the same body: anything either decodes or is
// refused in that decoder's own way (nothing, a decoding error, a malformed-response result).
#include <cstdint>
#include <string>

#include "auth/ClientTooOld.h"
#include "auth/DeviceRegistration.h"
#include "auth/HTTPResponse.h"
#include "auth/OrgDirectory.h"
#include "auth/doubles/StubTransport.h"
#include "consent/ConsentRejection.h"
#include "consent/RecordingAuthorization.h"
#include "consent/Revocation.h"
#include "meetings/MeetingTimestamp.h"
#include "support/StrictJson.h"
#include "support/Url.h"

namespace {

template <class Decode>
void decodeStrictly(Decode&& decode) {
    try {
        decode();
    } catch (const ruzovired::strictjson::DecodingError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ruzovired;
    const std::string body(reinterpret_cast<const char*>(data), size);
    DeviceRegistration::ResponseBody::decode(body);
    ClientTooOld::decode(HTTPResponse{426, body, {{"Retry-After", body}}});
    HTTPResponse{400, body, {}}.errorMessage();
    ConsentRejection::retryAfterSeconds(body);
    MeetingTimestamp::parse(body);
    decodeStrictly([&] { RecordingAuthorization::decode(body); });
    decodeStrictly([&] { Revocation::decode(body); });
    StubTransport transport(HTTPResponse{200, body, {}});
    OrgDirectory::fetchDirectory(*Url::parse("https://api.example.com/"), "access", std::nullopt, transport);
    return 0;
}
