/*
 * Builds the exception for a refused company image, with a text such as badStatus(404); kinds
 * without a number leave it out.
 */
#include "library/marks/CompanyMarkRefusal.h"

namespace ruzovired {

// describe runs before kind_ and number_ are set, so it must use only its arguments.
CompanyMarkRefusal::CompanyMarkRefusal(Kind kind, std::int64_t number)
    : std::runtime_error(describe(kind, number)), kind_(kind), number_(number) {}

std::string CompanyMarkRefusal::describe(Kind kind, std::int64_t number) {
    switch (kind) {
        case Kind::badStatus:
            return "badStatus(" + std::to_string(number) + ")";
        case Kind::tooLarge:
            return "tooLarge(" + std::to_string(number) + ")";
        case Kind::notHTTPS:
            return "notHTTPS";
        case Kind::notAnImage:
            return "notAnImage";
    }
    return {};
}

}  // namespace ruzovired
