#pragma once
// The share sheet: a picture file, a subject and a text handed to the system's sharing.
// The game never learns whether the player completed the share.

#include <string>

namespace host {

class Share {
 public:
    virtual ~Share() = default;
    // False when this device has no way to share at all.
    virtual bool IsAvailable() const = 0;
    // The app's temporary folder where a picture waits to be shared, created when needed;
    // empty (logged) when there is none.
    virtual std::string CacheFolder() = 0;
    // Hands the picture at `filePath` with `subject` and `text` to the share sheet; false
    // when the request could not be made (missing picture, nowhere to put it), logged.
    virtual bool ShareFile(const std::string& filePath, const std::string& subject,
                           const std::string& text) = 0;
};

}  // namespace host
