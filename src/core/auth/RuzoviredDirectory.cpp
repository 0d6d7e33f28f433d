/*
 * Builds the printable form of a directory by joining the descriptions of its orgs and its
 * identity, and streams that same text.
 */
#include "auth/RuzoviredDirectory.h"

#include <ostream>

namespace ruzovired {

std::string RuzoviredDirectory::description() const {
    std::string text = "RuzoviredDirectory(orgs: [";
    for (std::size_t i = 0; i < orgs.size(); ++i) {
        text += (i == 0 ? "" : ", ") + orgs[i].description();
    }
    // An absent identity prints as "nil".
    text += "], identity: " + (identity ? identity->description() : std::string("nil")) + ")";
    return text;
}

std::ostream& operator<<(std::ostream& out, const RuzoviredDirectory& directory) {
    return out << directory.description();
}

}  // namespace ruzovired
