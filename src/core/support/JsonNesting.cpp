/*
 * Scans the text once with a depth counter and two string flags, without recursion, so deep input
 * costs no stack.
 */
#include "support/JsonNesting.h"

namespace ruzovired {

bool nestsTooDeep(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 64th open bracket still passes; the 65th ends the scan.
            if (++depth > kDocumentNestingLimit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closing bracket at depth 0 is ignored, since the unsigned counter would wrap
            // round to a huge depth.
            --depth;
        }
    }
    return false;
}

}  // namespace ruzovired
