#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ruzovired {

// Why a company mark was not taken: a status outside 200 to 299, a body over the limit, an address
// that is not https, or a body that is no image. The message is the case's name, with its number
// in parentheses for the first two ("badStatus(404)").
class CompanyMarkRefusal : public std::runtime_error {
  public:
    enum class Kind { badStatus, tooLarge, notHTTPS, notAnImage };

    static CompanyMarkRefusal badStatus(std::int64_t status) { return {Kind::badStatus, status}; }
    static CompanyMarkRefusal tooLarge(std::int64_t bytes) { return {Kind::tooLarge, bytes}; }
    static CompanyMarkRefusal notHTTPS() { return {Kind::notHTTPS, 0}; }
    static CompanyMarkRefusal notAnImage() { return {Kind::notAnImage, 0}; }

    Kind kind() const { return kind_; }
    std::int64_t number() const { return number_; }

    bool operator==(const CompanyMarkRefusal& other) const {
        return kind_ == other.kind_ && number_ == other.number_;
    }

  private:
    CompanyMarkRefusal(Kind kind, std::int64_t number);
    static std::string describe(Kind kind, std::int64_t number);

    Kind kind_;
    std::int64_t number_;
};

}  // namespace ruzovired
