#pragma once
// The game's eighteen language editions, by the codes the client sends as "language". A
// report or suggestion names the edition whose questions it is about, so anything else is
// refused rather than stored where no moderator looks.

#include <array>
#include <string_view>

namespace server {

class Editions {
 public:
    static constexpr std::array<std::string_view, 18> kCodes = {
        "EN", "BR", "CO", "DE", "ES", "FR", "GB",  "GR",  "HU",
        "IT", "NL", "PL", "PR", "RO", "RU", "TRI", "VIE", "CZ"};

    static bool Known(std::string_view code);
};

}  // namespace server
