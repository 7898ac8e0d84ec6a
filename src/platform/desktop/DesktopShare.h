#pragma once
// Sharing on a desktop: the picture is copied into the user's share folder under a
// time-stamped name with the subject and text in a .txt beside it, and the picture is
// shown with the desktop's handler so the player can pass it on.

#include <string>

#include "host/share.h"

namespace desktop {

class DesktopShare : public host::Share {
 public:
    struct Options {
        std::string shareFolder;  // created when needed, e.g. <data dir>/shared
        // Show the shared picture with xdg-open (only when a desktop session is present).
        bool openWithHandler = true;
    };

    explicit DesktopShare(Options options);

    bool IsAvailable() const override { return !options_.shareFolder.empty(); }
    bool ShareFile(const std::string& filePath, const std::string& subject,
                   const std::string& text) override;

    // The picture written by the last successful share, empty before.
    const std::string& LastSharedPicture() const { return lastPicture_; }

 private:
    Options options_;
    std::string lastPicture_;
};

}  // namespace desktop
