#pragma once
// The desktop screen: an SDL2 window (accelerated renderer when there is graphics hardware,
// else the off-screen frame copied onto the window) or a headless off-screen surface drawn
// by the same code. The 1080x1920
// design frame is scaled to fit and letterboxed; input is mapped back to design units.

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "host/screen.h"

namespace host {
class Resources;
}

namespace desktop {

class SdlFontCache;
class SdlTreePainter;

struct SdlScreenOptions {
    bool headless = true;
    int width = 1080, height = 1920;       // window or off-screen size in pixels
    std::vector<std::string> dataFolders;  // searched for fonts/ and pictures; empty: the build's
    const host::Resources* resources =
        nullptr;  // pictures by path, when given (before the folders)
    std::string title = "Velquor";
    bool vsync = true;
    bool software = false;  // the off-screen frame even when a window could be accelerated
};

class SdlScreen : public host::Screen {
 public:
    explicit SdlScreen(const SdlScreenOptions& options);
    ~SdlScreen() override;
    SdlScreen(const SdlScreen&) = delete;
    SdlScreen& operator=(const SdlScreen&) = delete;

    // False when nothing could be set up to draw on (logged); every call is then harmless.
    bool Ok() const { return renderer_ != nullptr; }
    bool Headless() const override { return headless_; }
    int PixelWidth() const override { return pixelW_; }
    int PixelHeight() const override { return pixelH_; }
    host::Rect Viewport() const override { return FitViewport(pixelW_, pixelH_); }

    void PollEvents(std::vector<host::InputEvent>& out) override;
    bool WaitForInput(double seconds) override;
    bool Render(const host::Element& root, bool force = false) override;
    bool SaveScreenshot(const std::string& path, int topRows = 0) override;
    bool SavePicture(const host::Element& root, int width, int height, const std::string& path,
                     int topRows = 0) override;
    host::TextSize MeasureText(host::Font font, float size, std::string_view text,
                               float wrapWidth) override;
    void StartTextInput() override;
    void StopTextInput() override;

    bool Accelerated() const { return accelerated_; }
    std::string RendererName() const;
    // Frames actually drawn (Render calls that found something changed, or were forced).
    uint64_t DrawnFrames() const { return drawn_; }
    const SdlTreePainter& Painter() const { return *painter_; }
    // The drawn frame's viewport pixels as a new ARGB8888 surface the caller frees;
    // nullptr on failure.
    SDL_Surface* ReadFrame();

    // The design frame a picture of that shape shows: 1080x1920 grown in width for a wider
    // picture, in height for a taller one.
    static host::Vec2 DesignFrameFor(int pixelWidth, int pixelHeight);
    // The largest rectangle of the design's aspect centred in a pixel area.
    static host::Rect FitViewport(int pixelWidth, int pixelHeight);
    // A pixel position in design units, given the viewport.
    static host::Vec2 ToDesign(const host::Rect& viewport, float px, float py);
    // One SDL event as the game's input; false for events the game does not take.
    // `pixelsPerPoint` converts window coordinates to renderer pixels (high-DPI windows).
    static bool Translate(const SDL_Event& event, const host::Rect& viewport, int windowW,
                          int windowH, float pixelsPerPoint, bool textInput, host::InputEvent& out);

 private:
    bool SetUpWindow(const SdlScreenOptions& o);
    bool SetUpHeadless(int w, int h);
    void UpdateSize();
    void MakePainter();
    // A frame of that many pixels for a window drawn as off screen, with its renderer; on
    // failure (logged) the old ones stay.
    bool MakeWindowFrame(int w, int h);
    SDL_Surface* LoadPicture(const std::string& path) const;

    bool headless_ = true;
    bool ownFrame_ = false;  // a window drawn into surface_ as off screen
    bool accelerated_ = false;
    bool ownsVideo_ = false;
    bool textInput_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // headless target, or the window's own frame
    SDL_Texture* frame_ = nullptr;    // windowed: the frame, kept for screenshots
    int pixelW_ = 0, pixelH_ = 0;
    std::vector<std::string> folders_;
    const host::Resources* resources_ = nullptr;
    std::unique_ptr<SdlFontCache> fonts_;
    std::unique_ptr<SdlTreePainter> painter_;
    uint64_t lastSignature_ = 0;
    bool sizeChanged_ = true;
    uint64_t drawn_ = 0;
};

}  // namespace desktop
