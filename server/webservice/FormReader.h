#pragma once
// The checked fields of a URL-encoded form request, as the game's client sends them. Each
// field must come exactly once; a missing, repeated, overlong or malformed field is an
// ApiError 400 naming it, so a refused request stores nothing.

#include <cstdint>
#include <string>

#include "core/HttpService.h"

namespace server {

class FormReader {
 public:
    explicit FormReader(const ApiRequest& request) : request_(request) {}

    // Valid UTF-8 of at most `maxBytes`, without control characters (line breaks and tabs
    // are allowed where `multiLine`), blanks at both ends trimmed. Empty only where
    // `allowEmpty`.
    std::string Text(const char* name, size_t maxBytes, bool allowEmpty = false,
                     bool multiLine = false) const;
    // A decimal integer (an optional minus sign and digits) within [min, max].
    int64_t Integer(const char* name, int64_t min, int64_t max) const;
    // One of the game's edition codes.
    std::string Edition(const char* name) const;

    static bool ValidUtf8(const std::string& text);

 private:
    std::string Raw(const char* name) const;

    const ApiRequest& request_;
};

}  // namespace server
