/*
 * Checks the length and characters of the encrypted store's two secrets, pass phrase first, and
 * returns a message for the first that fails, or an empty string when both pass.
 */
#include "host/secure_prefs.h"

namespace host {

namespace {
bool Ascii(std::string_view s) {
    // An empty view passes, so the callers' length test is what rejects it.
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}
}  // namespace

std::string CheckSecretShape(std::string_view passPhrase, std::string_view salt) {
    if (passPhrase.size() != SecurePrefs::kPassPhraseLength || !Ascii(passPhrase))
        return "the encrypted store's pass phrase must be 13 printable ASCII characters (setting "
               "secure.passPhrase has " +
               std::to_string(passPhrase.size()) + ")";
    if (salt.size() != SecurePrefs::kSaltLength || !Ascii(salt))
        return "the encrypted store's salt must be 10 printable ASCII characters (setting "
               "secure.salt has " +
               std::to_string(salt.size()) + ")";
    return {};
}

}  // namespace host
