#include "platform/desktop/ServiceAddress.h"

#include "host/log.h"

namespace desktop {

std::string NormaliseServiceAddress(std::string base, std::string_view tag,
                                    std::string_view service) {
    while (!base.empty() && (base.back() == '/' || base.back() == ' ')) base.pop_back();
    while (!base.empty() && base.front() == ' ') base.erase(base.begin());
    // Blank or slash-only text leaves here without an error, so only an address with another
    // scheme is logged.
    if (base.empty()) return base;
    if (base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0) {
        host::Log::Error(std::string(tag), "the " + std::string(service) + " address " + base +
                                               " is not an http:// or https:// address; no " +
                                               std::string(service));
        return {};
    }
    return base;
}

}  // namespace desktop
