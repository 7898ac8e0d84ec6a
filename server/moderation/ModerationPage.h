#pragma once
// The moderation page: plain HTML, its style sheet and a small script, served from the server
// itself (no framework, nothing fetched from elsewhere). The script keeps the admin token in
// the tab's sessionStorage and sends it as a bearer token to /admin/api/; every text from the
// players is put on the page as text, never as markup.

#include <string_view>

namespace server {

class ModerationPage {
 public:
    static std::string_view Html();
    static std::string_view Css();
    static std::string_view Script();
};

}  // namespace server
