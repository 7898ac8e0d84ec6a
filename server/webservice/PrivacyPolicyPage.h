#pragma once
// The privacy policy the game links to: what the game and this server keep, why, for how
// long, and how to have it deleted. Plain HTML with its style inside, no scripts, nothing
// fetched from elsewhere.

#include <string>

namespace server {

class PrivacyPolicyPage {
 public:
    // `contact` is where deletion requests go (the setting "privacy.contact"); empty, the page
    // points to the support address of the game's store listing.
    static std::string Html(const std::string& contact);
    static std::string Escape(const std::string& text);
};

}  // namespace server
