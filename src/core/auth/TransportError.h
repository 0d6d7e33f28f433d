#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace ruzovired {

// The failure of a transport to obtain any HTTP answer. The case tells whether the request
// provably never reached the server, which decides whether a spent refresh token may be reused.
class TransportError : public std::runtime_error {
  public:
    enum class Kind { unreachable, noResponse, nonHTTPResponse };

    static TransportError unreachable(std::string cause);
    static TransportError noResponse(std::string cause);
    static TransportError nonHTTPResponse();

    // A TransportError unchanged; anything else as noResponse with the error's own text.
    static TransportError classify(std::exception_ptr error);
    static TransportError classify(const std::exception& error);

    Kind kind() const { return kind_; }
    const std::string& cause() const { return cause_; }
    bool provesRequestNeverLanded() const { return kind_ == Kind::unreachable; }

    // The case name, then the quoted cause in parentheses: unreachable("URLError.-1003").
    std::string description() const { return what(); }

    friend bool operator==(const TransportError& a, const TransportError& b) {
        return a.kind_ == b.kind_ && a.cause_ == b.cause_;
    }

  private:
    TransportError(Kind kind, std::string cause);

    Kind kind_;
    std::string cause_;
};

}  // namespace ruzovired
