#pragma once

#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>

namespace ruzovired {

// The failure of a transport to obtain any HTTP answer, or one it can take (answerTooLarge). The case
// tells whether the request provably never reached the server, which decides whether a spent
// refresh token may be reused, and whether sending it again can succeed.
class TransportError : public std::runtime_error {
  public:
    enum class Kind { unreachable, noResponse, nonHTTPResponse, answerTooLarge };

    static TransportError unreachable(std::string cause);
    static TransportError noResponse(std::string cause);
    static TransportError nonHTTPResponse();
    // The answer's body grew beyond `limitBytes`; the transfer was ended there.
    static TransportError answerTooLarge(std::size_t limitBytes);

    // A TransportError unchanged; anything else as noResponse with the error's own text.
    static TransportError classify(std::exception_ptr error);
    static TransportError classify(const std::exception& error);

    Kind kind() const { return kind_; }
    const std::string& cause() const { return cause_; }
    bool provesRequestNeverLanded() const { return kind_ == Kind::unreachable; }
    // No answer came within the request's idle limit or deadline: a server that is slow now is
    // likely slow again at once, unlike one that refused the connection.
    bool timedOut() const;
    // The transport refused the request itself before sending anything (a malformed URL, method or
    // header, or a scheme it does not speak): sending it again can never succeed.
    bool refusedBeforeSending() const;
    // Whether the same request sent again may get an answer: false when it was refused before
    // sending or its answer was too large.
    bool retryCanSucceed() const;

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
