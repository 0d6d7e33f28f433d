/*
 * Turns transport failures into one error type whose kind and cause text drive later decisions.
 * The factories fix the kind, the constructor builds the what() text from both, and the predicates
 * read them back, with the time-out and refusal tests comparing the cause against exact code
 * strings. classify() brings other exceptions into this form as noResponse, the kind that does not
 * claim the request stayed unsent.
 */
#include "auth/TransportError.h"

#include <utility>

namespace ruzovired {

namespace {

std::string describe(TransportError::Kind kind, const std::string& cause) {
    switch (kind) {
        case TransportError::Kind::unreachable:
            return "unreachable(\"" + cause + "\")";
        case TransportError::Kind::noResponse:
            return "noResponse(\"" + cause + "\")";
        case TransportError::Kind::answerTooLarge:
            return "answerTooLarge(\"" + cause + "\")";
        case TransportError::Kind::nonHTTPResponse:
            break;
    }
    return "nonHTTPResponse";
}

}  // namespace

// The base is initialised before the members, so describe() reads cause before it is moved into
// cause_.
TransportError::TransportError(Kind kind, std::string cause)
    : std::runtime_error(describe(kind, cause)), kind_(kind), cause_(std::move(cause)) {}

TransportError TransportError::unreachable(std::string cause) {
    return {Kind::unreachable, std::move(cause)};
}

TransportError TransportError::noResponse(std::string cause) {
    return {Kind::noResponse, std::move(cause)};
}

TransportError TransportError::nonHTTPResponse() {
    return {Kind::nonHTTPResponse, {}};
}

// A host that is not found, URLError.-1003, is also unreachable but gives false here, so
// retryCanSucceed() stays true for it.
bool TransportError::refusedBeforeSending() const {
    // The loading-system codes of a bad URL (-1000) and of an unsupported one (-1002).
    return kind_ == Kind::unreachable && (cause_ == "URLError.-1000" || cause_ == "URLError.-1002");
}

bool TransportError::timedOut() const {
    // The loading-system code of a time-out (-1001).
    return kind_ == Kind::noResponse && cause_ == "URLError.-1001";
}

TransportError TransportError::answerTooLarge(std::size_t limitBytes) {
    return {Kind::answerTooLarge, "the answer is larger than " + std::to_string(limitBytes) + " bytes"};
}

bool TransportError::retryCanSucceed() const {
    return kind_ != Kind::answerTooLarge && !refusedBeforeSending();
}

TransportError TransportError::classify(const std::exception& error) {
    if (const auto* transport = dynamic_cast<const TransportError*>(&error)) {
        return *transport;
    }
    return noResponse(error.what());
}

TransportError TransportError::classify(std::exception_ptr error) {
    // std::rethrow_exception must not be given a null pointer, so that case is answered first.
    if (!error) {
        return noResponse("unknown error");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return classify(e);
    } catch (...) {
        return noResponse("unknown error");
    }
}

}  // namespace ruzovired
