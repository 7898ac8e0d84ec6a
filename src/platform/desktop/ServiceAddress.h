#pragma once
// The base address of one of the game's online services, as the settings give it.

#include <string>
#include <string_view>

namespace desktop {

// The address without blanks around it or slashes at its end. Only the web's own schemes are
// taken: anything else (a settings typo, a file: address) is logged under `tag` as leaving
// `service` unreachable, and gives the empty text, which the clients read as "no service".
std::string NormaliseServiceAddress(std::string base, std::string_view tag,
                                    std::string_view service);

}  // namespace desktop
