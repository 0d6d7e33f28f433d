/*
 * Writes a send block as JSON and reads it back; both directions must keep the same keys.
 */
#include "storage/SendBlock.h"

namespace ruzovired {

void SendBlock::encode(strictjson::ObjectWriter& out) const {
    out.date("at", at);
    out.enumeration("reason", reason);
}

SendBlock SendBlock::decode(const strictjson::ObjectReader& in) {
    return SendBlock{in.date("at"), in.enumeration<Reason>("reason")};
}

}  // namespace ruzovired
