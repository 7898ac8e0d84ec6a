/*
 * Matches codes exactly and case-sensitively, so "en" is not known.
 */
#include "webservice/Editions.h"

#include <algorithm>

namespace server {

bool Editions::Known(std::string_view code) {
    return std::find(kCodes.begin(), kCodes.end(), code) != kCodes.end();
}

}  // namespace server
