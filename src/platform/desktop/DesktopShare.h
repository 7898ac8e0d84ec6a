#pragma once
// Sharing on a desktop: the picture is copied into the user's share folder under a
// time-stamped name with the subject and text in a .txt beside it, put on the clipboard when
// the desktop has a tool that takes a picture there (xclip on X11, wl-copy on Wayland), and
// the folder is opened so the player can pass the picture on.

#include <functional>
#include <string>
#include <vector>

#include "host/share.h"

namespace desktop {

class DesktopShare : public host::Share {
 public:
    struct Options {
        std::string shareFolder;  // created when needed, e.g. <data dir>/shared
        std::string cacheFolder;  // created when needed, e.g. <data dir>/cache
        // Opens a link ("file:///.../shared") with the app's link opening; false when
        // nothing could open it. Unset, the folder is not opened.
        std::function<bool(const std::string& url)> openLink;
        // Put the picture on the desktop's clipboard too.
        bool copyToClipboard = true;
    };

    explicit DesktopShare(Options options);

    bool IsAvailable() const override { return !options_.shareFolder.empty(); }
    std::string CacheFolder() override;
    bool ShareFile(const std::string& filePath, const std::string& subject,
                   const std::string& text) override;

    // The picture written by the last successful share, empty before.
    const std::string& LastSharedPicture() const { return lastPicture_; }

    // The command that puts a PNG file on this desktop's clipboard, read from its standard
    // input ("xclip -selection clipboard -t image/png -i" or "wl-copy --type image/png"); empty
    // when the session has none or the tool is not installed. SDL's clipboard takes text only.
    static std::vector<std::string> ClipboardCommand();

 private:
    Options options_;
    std::string lastPicture_;
};

}  // namespace desktop
