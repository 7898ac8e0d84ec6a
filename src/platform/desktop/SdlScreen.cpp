/*
 * Draws the game's element tree to an SDL window or an off-screen surface, turns SDL events into
 * host input and writes PNG pictures. The constructor settles on a headless surface, a window fed
 * from a software-drawn surface, or a window with an SDL renderer and a texture that keeps the
 * frame. Render and ReadFrame branch on which of window_, surface_ and frame_ exist. pixelW_ and
 * pixelH_ give the viewport, which decides both where the painter draws and how pointer positions
 * map back to design units. The painter's textures belong to renderer_, so the painter has to go
 * first.
 */
#include "platform/desktop/SdlScreen.h"

#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "host/log.h"
#include "host/resources.h"
#include "platform/desktop/SdlFontCache.h"
#include "platform/desktop/SdlTreePainter.h"

namespace desktop {

namespace {

constexpr int kDesignW = 1080, kDesignH = 1920;

bool EndsWithPng(const std::string& path) {
    if (path.size() < 5) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ext == ".png";
}

// Picture paths come from layouts and presenters: relative, and never climbing out of
// the data folder.
bool SafeDataPath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    // Whole path parts are compared: "a/../b" is refused even though it would end inside the
    // folder, while "a..b/c" passes.
    for (const auto& part : std::filesystem::path(path))
        if (part == "..") return false;
    return true;
}

SDL_Rect ToSdl(const host::Rect& r) {
    return SDL_Rect{static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                    static_cast<int>(std::lround(r.w)), static_cast<int>(std::lround(r.h))};
}

// px and py are renderer pixels, so Translate applies pixelsPerPoint before calling. Positions in
// the letterbox bars are kept and come out below 0 or beyond 1080 or 1920.
host::InputEvent Pointer(host::InputEvent::Type type, const host::Rect& viewport, float px,
                         float py) {
    host::InputEvent e;
    e.type = type;
    host::Vec2 d = SdlScreen::ToDesign(viewport, px, py);
    e.x = d.x;
    e.y = d.y;
    return e;
}

// Without a render node the graphics library can only rasterise in software, and its renderer
// then costs more than the game's own frame: some 60 MB of shader compiler and driver mapped
// in, every picture held again as a texture, and every frame drawn whole.
bool GraphicsHardware() {
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (forced && *forced && std::string(forced) != "0") return false;
    // The error_code form turns a missing /dev/dri into an empty loop instead of an exception, and
    // the answer is then false. A node such as renderD128 is enough; card0 alone does not count.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

}  // namespace

SdlScreen::SdlScreen(const SdlScreenOptions& o) : resources_(o.resources) {
    folders_ = o.dataFolders;
    if (folders_.empty()) {
#ifdef VELQUOR_GEN_DATA_DIR
        folders_.emplace_back(VELQUOR_GEN_DATA_DIR);
#endif
#ifdef VELQUOR_SOURCE_DATA_DIR
        folders_.emplace_back(VELQUOR_SOURCE_DATA_DIR);
#endif
#ifdef VELQUOR_INSTALL_DATA_DIR
        folders_.emplace_back(VELQUOR_INSTALL_DATA_DIR);
#endif
    }
    int imgFlags = IMG_INIT_PNG | IMG_INIT_JPG;
    if ((IMG_Init(imgFlags) & IMG_INIT_PNG) == 0)
        host::Log::Error("Screen", std::string("PNG support unavailable: ") + IMG_GetError());
    // Scaled copies (animated scale, letterboxed shots) look better filtered.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    bool ok = o.headless ? SetUpHeadless(o.width, o.height) : SetUpWindow(o);
    // A failed SetUpWindow leaves window_, renderer_ and surface_ null, so the off-screen attempt
    // starts afresh.
    if (!ok && !o.headless) {
        host::Log::Error("Screen", "no window could be opened; drawing off-screen instead");
        ok = SetUpHeadless(o.width, o.height);
    }
    if (!ok) return;
    fonts_ = std::make_unique<SdlFontCache>(folders_);
    MakePainter();
}

// Binds a new painter to the current renderer_ and surface_, with LoadPicture as its source of
// pictures. SetUpWindow runs before fonts_ exists, so a call from there does nothing and the
// constructor makes the first painter afterwards.
void SdlScreen::MakePainter() {
    if (!fonts_) return;
    painter_ = std::make_unique<SdlTreePainter>(
        renderer_, *fonts_, [this](const std::string& p) { return LoadPicture(p); }, surface_);
}

// Builds the new surface and renderer completely before touching the old pair, so a failure leaves
// the screen drawable at its former size. On success painter_ is gone: until MakePainter runs,
// Render returns false without drawing.
bool SdlScreen::MakeWindowFrame(int w, int h) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 1), std::max(h, 1), 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        host::Log::Error("Screen", std::string("window frame not created: ") + SDL_GetError());
        if (surface) SDL_FreeSurface(surface);
        return false;
    }
    // The painter's textures and frame belong to the renderer and surface going away.
    painter_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = surface;
    renderer_ = renderer;
    pixelW_ = surface->w;
    pixelH_ = surface->h;
    // The new surface holds no picture yet, so the next Render must draw even if the tree's
    // signature is unchanged.
    sizeChanged_ = true;
    return true;
}

// Goes from users to owners: painter textures and frame_ belong to the renderer, and the renderer
// draws into the window or surface. The video subsystem closes last, and only if SetUpWindow
// opened it and kept it.
SdlScreen::~SdlScreen() {
    painter_.reset();
    fonts_.reset();
    if (frame_) SDL_DestroyTexture(frame_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (surface_) SDL_FreeSurface(surface_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A software renderer on a plain surface needs neither a window nor the video subsystem, so this
// also works after SetUpWindow has failed. The size is fixed from here on, because UpdateSize
// returns early without a window.
bool SdlScreen::SetUpHeadless(int w, int h) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        host::Log::Error("Screen",
                         std::string("off-screen surface not created: ") + SDL_GetError());
        return false;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        host::Log::Error("Screen", std::string("software renderer not created: ") + SDL_GetError());
        SDL_FreeSurface(surface_);
        surface_ = nullptr;
        return false;
    }
    headless_ = true;
    accelerated_ = false;
    pixelW_ = w;
    pixelH_ = h;
    return true;
}

// Opens the window and one of two ways of drawing in it. A failure releases what was opened and
// clears ownsVideo_, so the destructor does not quit the subsystem a second time and the
// constructor can still go off screen.
bool SdlScreen::SetUpWindow(const SdlScreenOptions& o) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        host::Log::Error("Screen", std::string("video unavailable: ") + SDL_GetError());
        return false;
    }
    ownsVideo_ = true;
    // Decided before the window exists, because the hint has to be set before SDL first makes the
    // window's surface.
    ownFrame_ = o.software || !GraphicsHardware();
    // The window's own surface, not a texture of a hidden accelerated renderer.
    if (ownFrame_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(o.width, 1), std::max(o.height, 1),
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        host::Log::Error("Screen", std::string("window not created: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ownsVideo_ = false;
        return false;
    }
    if (ownFrame_) {
        // Drawn as off screen, into a frame of the window's pixels that is then copied onto
        // the window: only what changed is drawn again.
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(window_, &w, &h);
        MakeWindowFrame(w, h);
    } else {
        // Target textures are asked for because UpdateSize keeps the frame in one. The software
        // fallback is created without vsync.
        Uint32 flags = SDL_RENDERER_TARGETTEXTURE | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        renderer_ = SDL_CreateRenderer(window_, -1, flags | SDL_RENDERER_ACCELERATED);
        if (!renderer_)
            renderer_ =
                SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!renderer_) {
        host::Log::Error("Screen", std::string("renderer not created: ") + SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ownsVideo_ = false;
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0)
        accelerated_ = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    headless_ = false;
    // SDL starts with text input on; the game turns it on for a focused field only.
    SDL_StopTextInput();
    // With an SDL renderer this first call sets the pixel size and creates frame_. With an own
    // frame, MakeWindowFrame has done that work and the call returns unless the size has changed
    // since.
    UpdateSize();
    host::Log::Info("Screen", "window " + std::to_string(pixelW_) + "x" + std::to_string(pixelH_) +
                                  " drawn by " + RendererName());
    return true;
}

void SdlScreen::UpdateSize() {
    if (!window_ || !renderer_) return;
    int w = 0, h = 0;
    if (ownFrame_) {
        SDL_GetWindowSizeInPixels(window_, &w, &h);
        if (w <= 0 || h <= 0 || (w == pixelW_ && h == pixelH_)) return;
        // On failure the frame keeps its size: drawn letterboxed into part of the window.
        if (MakeWindowFrame(w, h)) MakePainter();
        return;
    }
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
    // The frame_ test lets a texture that could not be created be tried again at the same size.
    // The renderer outlives a resize in this mode, so the painter is kept.
    if (w == pixelW_ && h == pixelH_ && frame_) return;
    pixelW_ = w;
    pixelH_ = h;
    sizeChanged_ = true;
    if (frame_) SDL_DestroyTexture(frame_);
    frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!frame_)
        host::Log::Warning("Screen",
                           std::string("no frame texture, so no screenshots: ") + SDL_GetError());
}

std::string SdlScreen::RendererName() const {
    if (!renderer_) return "none";
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) != 0) return "unknown";
    return info.name ? info.name : "unknown";
}

// The smaller of the two scales wins and the remainder becomes bars. For 1920x1080 that is
// min(1.78, 0.5625) = 0.5625: the width 607.5 rounds to 608, the height is 1080, and x is (1920 -
// 608) / 2 = 656. An empty area gives an empty rectangle, which ToDesign and ReadFrame test for.
host::Rect SdlScreen::FitViewport(int pixelWidth, int pixelHeight) {
    if (pixelWidth <= 0 || pixelHeight <= 0) return host::Rect{};
    double s = std::min(double(pixelWidth) / kDesignW, double(pixelHeight) / kDesignH);
    double w = std::round(kDesignW * s), h = std::round(kDesignH * s);
    double x = std::floor((pixelWidth - w) / 2), y = std::floor((pixelHeight - h) / 2);
    return host::Rect{float(x), float(y), float(w), float(h)};
}

// One side of the design stays fixed and the other follows the picture's aspect. 1080x2400 has
// aspect 0.45, below 0.5625, so the frame is 1080 by 1080 / 0.45 = 2400; 1920x1080 gives about
// 3413x1920.
host::Vec2 SdlScreen::DesignFrameFor(int pixelWidth, int pixelHeight) {
    if (pixelWidth <= 0 || pixelHeight <= 0) return host::Vec2{float(kDesignW), float(kDesignH)};
    const double aspect = double(pixelWidth) / pixelHeight;
    if (aspect > double(kDesignW) / kDesignH) return host::Vec2{float(kDesignH * aspect), kDesignH};
    return host::Vec2{float(kDesignW), float(kDesignW / aspect)};
}

// With a 608x1080 viewport at x 656, pixel (960, 540) becomes (304 * 1080 / 608, 540 * 1920 /
// 1080) = (540, 960), the middle of the design. Nothing is clamped, and an empty viewport returns
// early to avoid dividing by zero.
host::Vec2 SdlScreen::ToDesign(const host::Rect& viewport, float px, float py) {
    if (viewport.w <= 0 || viewport.h <= 0) return host::Vec2{};
    return host::Vec2{(px - viewport.x) * kDesignW / viewport.w,
                      (py - viewport.y) * kDesignH / viewport.h};
}

// Depends on its arguments alone, which is why the window size and text state are passed in. When
// it returns false, out holds just a default event and PollEvents drops it.
bool SdlScreen::Translate(const SDL_Event& ev, const host::Rect& viewport, int windowW, int windowH,
                          float pixelsPerPoint, bool textInput, host::InputEvent& out) {
    using T = host::InputEvent::Type;
    out = host::InputEvent{};
    switch (ev.type) {
        case SDL_QUIT:
            out.type = T::Quit;
            return true;
        case SDL_APP_WILLENTERBACKGROUND:
            out.type = T::Pause;
            return true;
        case SDL_APP_DIDENTERFOREGROUND:
            out.type = T::Resume;
            return true;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out.type = T::Pause;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out.type = T::Resume;
                    return true;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out.type = T::Resize;
                    return true;
                default:
                    return false;
            }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches also arrive as mouse clicks; the finger events carry them.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT)
                return false;
            out = Pointer(ev.type == SDL_MOUSEBUTTONDOWN ? T::PointerDown : T::PointerUp, viewport,
                          ev.button.x * pixelsPerPoint, ev.button.y * pixelsPerPoint);
            return true;
        case SDL_MOUSEMOTION:
            // Only drags matter to the game; a hovering mouse would only cost redraws.
            if (ev.motion.which == SDL_TOUCH_MOUSEID || (ev.motion.state & SDL_BUTTON_LMASK) == 0)
                return false;
            out = Pointer(T::PointerMove, viewport, ev.motion.x * pixelsPerPoint,
                          ev.motion.y * pixelsPerPoint);
            return true;
        case SDL_MOUSEWHEEL: {
            if (ev.wheel.which == SDL_TOUCH_MOUSEID) return false;
            // The amount travels in the event's text: dy = 1 becomes "-120.000000". A flipped
            // direction means SDL's sign is reversed, so it is turned back first.
            float dy = ev.wheel.preciseY;
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            out = Pointer(T::Wheel, viewport, ev.wheel.mouseX * pixelsPerPoint,
                          ev.wheel.mouseY * pixelsPerPoint);
            // Wheel notches scroll a fifth of a cell row; away from the user scrolls up.
            out.text = std::to_string(-dy * 120.0f);
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // Finger positions run from 0 to 1 across the window, so they are scaled to points and
            // then to pixels: 0.5 in a 540-point window at 2 pixels per point is pixel 540.
            T t = ev.type == SDL_FINGERDOWN ? T::PointerDown
                  : ev.type == SDL_FINGERUP ? T::PointerUp
                                            : T::PointerMove;
            out = Pointer(t, viewport, ev.tfinger.x * windowW * pixelsPerPoint,
                          ev.tfinger.y * windowH * pixelsPerPoint);
            return true;
        }
        case SDL_KEYDOWN:
            switch (ev.key.keysym.sym) {
                case SDLK_ESCAPE:
                case SDLK_AC_BACK:
                    // Repeats are dropped, so holding the key sends a single Back. Enter is
                    // treated alike, while Backspace lets repeats through.
                    if (ev.key.repeat) return false;
                    out.type = T::Back;
                    return true;
                case SDLK_BACKSPACE:
                    out.type = T::Backspace;
                    return true;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    if (ev.key.repeat) return false;
                    out.type = T::Enter;
                    return true;
                default:
                    // Letter keys by name, for the developer tools' shortcuts.
                    if (ev.key.repeat || ev.key.keysym.sym < SDLK_a || ev.key.keysym.sym > SDLK_z)
                        return false;
                    out.type = T::Key;
                    // SDLK_a to SDLK_z are consecutive, so the offset picks the letter: SDLK_d
                    // gives "D", with or without Shift. While text input is on, the same key press
                    // can also bring a Text event.
                    out.text = std::string(1, char('A' + (ev.key.keysym.sym - SDLK_a)));
                    return true;
            }
        case SDL_TEXTINPUT:
            if (!textInput) return false;
            out.type = T::Text;
            out.text = ev.text.text;
            return true;
        default:
            return false;
    }
}

void SdlScreen::PollEvents(std::vector<host::InputEvent>& out) {
    // Off screen there is no window and so no events: input comes from the console.
    if (headless_ || !window_) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        // The resize is handled first, so the viewport and scale used below already fit the new
        // size, for this event and for later ones in the same batch.
        if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            UpdateSize();
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        float ppp = ww > 0 ? float(pixelW_) / ww : 1.0f;
        host::InputEvent e;
        if (Translate(ev, Viewport(), ww, wh, ppp, textInput_, e)) out.push_back(std::move(e));
    }
}

// True means an event is waiting; it is not consumed. Off screen nothing can arrive, so the call
// sleeps the full time and returns false.
bool SdlScreen::WaitForInput(double seconds) {
    if (headless_ || !window_) {
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return false;
    }
    // A null event leaves what arrived in the queue for PollEvents.
    const double ms = std::ceil(std::clamp(seconds, 0.0, 3600.0) * 1000);
    // Rounding up makes a wait of 0.0004 s one millisecond, so only zero or negative waits poll
    // and a short deadline does not become a busy loop. The clamp to an hour, 3,600,000 ms, keeps
    // the cast to int in range.
    if (ms <= 0) {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
    }
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)) == 1;
}

bool SdlScreen::Render(const host::Element& root, bool force) {
    if (!painter_) return false;
    uint64_t sig = host::TreeSignature(root);
    // An unchanged tree costs one signature and no drawing. The first frame, a new size and force
    // all go past this test.
    if (!force && !sizeChanged_ && drawn_ > 0 && sig == lastSignature_) return false;
    SDL_Rect vp = ToSdl(Viewport());
    // The texture keeps its pixels between calls, which redrawing only the changed parts relies
    // on; a window's back buffer need not survive being presented.
    if (window_ && frame_) SDL_SetRenderTarget(renderer_, frame_);
    // (A new size is a new viewport: the painter then draws the whole frame by itself.)
    const bool changed = painter_->Paint(root, vp, !force);
    if (!changed) {
        // Something moved that draws nothing (all of it hidden or clipped away).
        if (window_ && frame_) SDL_SetRenderTarget(renderer_, nullptr);
        // Stored so that the next call with the same tree stops at the signature test. drawn_ and
        // sizeChanged_ stay as they were, since no frame was produced.
        lastSignature_ = sig;
        return false;
    }
    if (window_ && ownFrame_) {
        // The renderer batches its commands, so they must reach surface_ before its pixels are
        // copied. The window surface is fetched anew for each frame because SDL invalidates it
        // when the window is resized.
        SDL_RenderFlush(renderer_);
        SDL_Surface* shown = SDL_GetWindowSurface(window_);
        SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
        if (!shown || SDL_BlitSurface(surface_, nullptr, shown, nullptr) != 0 ||
            SDL_UpdateWindowSurface(window_) != 0)
            host::Log::Error("Screen", std::string("frame not shown: ") + SDL_GetError());
    } else if (window_) {
        if (frame_) {
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
        }
        SDL_RenderPresent(renderer_);
    } else {
        SDL_RenderFlush(renderer_);
    }
    lastSignature_ = sig;
    sizeChanged_ = false;
    ++drawn_;
    return true;
}

// Cuts out the viewport without the letterbox bars. surface_ serves the headless and own-frame
// screens, frame_ the SDL renderer; with neither, it logs and returns nullptr.
SDL_Surface* SdlScreen::ReadFrame() {
    SDL_Rect vp = ToSdl(Viewport());
    if (vp.w <= 0 || vp.h <= 0) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, vp.w, vp.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    if (surface_) {
        SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
        if (SDL_BlitSurface(surface_, &vp, out, nullptr) == 0) return out;
    } else if (frame_) {
        // Pixels are read from the current render target, so frame_ is selected for the read and
        // the window restored after it.
        SDL_SetRenderTarget(renderer_, frame_);
        int rc =
            SDL_RenderReadPixels(renderer_, &vp, SDL_PIXELFORMAT_ARGB8888, out->pixels, out->pitch);
        SDL_SetRenderTarget(renderer_, nullptr);
        if (rc == 0) return out;
    }
    host::Log::Error("Screen", std::string("frame not read back: ") + SDL_GetError());
    SDL_FreeSurface(out);
    return nullptr;
}

// Reads back the last drawn frame instead of drawing one, so a Render must have succeeded before.
// The file is 1080 pixels wide whatever the window's size: a 608x1080 viewport, for example, is
// stretched to 1080x1920.
bool SdlScreen::SaveScreenshot(const std::string& path, int topRows) {
    if (!painter_ || drawn_ == 0) {
        host::Log::Error("Screen", "no frame drawn yet, so no screenshot " + path);
        return false;
    }
    if (!EndsWithPng(path)) {
        host::Log::Error("Screen", "a screenshot is a .png file, not " + path);
        return false;
    }
    SDL_Surface* frame = ReadFrame();
    if (!frame) return false;
    if (frame->w != kDesignW || frame->h != kDesignH) {
        SDL_Surface* design =
            SDL_CreateRGBSurfaceWithFormat(0, kDesignW, kDesignH, 32, SDL_PIXELFORMAT_ARGB8888);
        if (design && SDL_SoftStretchLinear(frame, nullptr, design, nullptr) != 0) {
            SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
            SDL_BlitScaled(frame, nullptr, design, nullptr);
        }
        SDL_FreeSurface(frame);
        frame = design;
        if (!frame) return false;
    }
    // Applied after scaling, so topRows counts design rows; 0 or less means all of them, and more
    // than 1920 is cut to 1920.
    int rows = topRows > 0 ? std::min(topRows, kDesignH) : kDesignH;
    SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, kDesignW, rows, 24, SDL_PIXELFORMAT_RGB24);
    bool ok = false;
    if (rgb) {
        SDL_Rect src{0, 0, kDesignW, rows};
        SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
        ok = SDL_BlitSurface(frame, &src, rgb, nullptr) == 0 && IMG_SavePNG(rgb, path.c_str()) == 0;
        if (!ok)
            host::Log::Error("Screen", "screenshot " + path + " not written: " + IMG_GetError());
        SDL_FreeSurface(rgb);
    }
    SDL_FreeSurface(frame);
    return ok;
}

// Draws the tree once at the asked size, apart from the screen: the last signature, the frame
// count and the window stay untouched. It needs fonts_ but no earlier Render.
bool SdlScreen::SavePicture(const host::Element& root, int width, int height,
                            const std::string& path, int topRows) {
    auto fail = [&](const std::string& why) {
        host::Log::Error("Screen", "picture " + path + " not written: " + why);
        return false;
    };
    if (!fonts_) return fail("nothing to draw with");
    if (!EndsWithPng(path)) return fail("a picture is a .png file");
    // The limit keeps one picture under a quarter of a gigabyte of pixels.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return fail("a picture is 1 to 8192 pixels on each side, not " + std::to_string(width) +
                    "x" + std::to_string(height));
    SDL_Surface* target =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!target) return fail(std::string("no surface: ") + SDL_GetError());
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    if (!renderer) {
        SDL_FreeSurface(target);
        return fail(std::string("no renderer: ") + SDL_GetError());
    }
    {
        // A painter of its own: its textures belong to this renderer, and the screen's
        // painter keeps its record of the last frame for the next incremental one.
        SdlTreePainter painter(
            renderer, *fonts_, [this](const std::string& p) { return LoadPicture(p); }, target);
        const host::Vec2 design = DesignFrameFor(width, height);
        painter.SetDesignSize(design.x, design.y);
        painter.Paint(root, SDL_Rect{0, 0, width, height}, false);
        SDL_RenderFlush(renderer);
    }
    // The painter ended with the block above, so its textures are released before their renderer,
    // and the renderer before its surface.
    SDL_DestroyRenderer(renderer);
    // Here topRows counts pixels of the picture, not design rows as in SaveScreenshot.
    const int rows = topRows > 0 ? std::min(topRows, height) : height;
    SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, width, rows, 24, SDL_PIXELFORMAT_RGB24);
    bool ok = false;
    if (rgb) {
        SDL_Rect top{0, 0, width, rows};
        SDL_SetSurfaceBlendMode(target, SDL_BLENDMODE_NONE);
        ok =
            SDL_BlitSurface(target, &top, rgb, nullptr) == 0 && IMG_SavePNG(rgb, path.c_str()) == 0;
        SDL_FreeSurface(rgb);
    }
    SDL_FreeSurface(target);
    if (!ok) return fail(IMG_GetError());
    return true;
}

host::TextSize SdlScreen::MeasureText(host::Font font, float size, std::string_view text,
                                      float wrapWidth) {
    if (!painter_) return host::TextSize{};
    return painter_->Measure(font, size, text, wrapWidth);
}

void SdlScreen::StartTextInput() {
    textInput_ = true;
    if (window_) SDL_StartTextInput();
}

void SdlScreen::StopTextInput() {
    textInput_ = false;
    if (window_) SDL_StopTextInput();
}

// Asks resources_ first, kept pictures before loaded ones. Bytes that do not decode fall through
// to the folders, and nullptr means that no source had a usable picture.
SDL_Surface* SdlScreen::LoadPicture(const std::string& path) const {
    if (!SafeDataPath(path)) {
        host::Log::Error("Screen", "picture path refused: " + path);
        return nullptr;
    }
    if (resources_) {
        auto bytes = resources_->KeptPicture(path);
        if (!bytes) bytes = resources_->LoadPicture(path);
        if (bytes) {
            // SDL reads straight from bytes without copying them, so they must outlive the load.
            // The 1 makes IMG_Load_RW close the reader, on failure too.
            SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
            if (SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr) return s;
        }
    }
    for (const std::string& folder : folders_) {
        // A folder is tried with all three endings before the next one: "ui/coin" in "data" means
        // data/ui/coin, data/ui/coin.png, then data/ui/coin.jpg. A file that fails to decode does
        // not end the search.
        for (const char* ext : {"", ".png", ".jpg"}) {
            std::string file = folder + "/" + path + ext;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) continue;
            if (SDL_Surface* s = IMG_Load(file.c_str())) return s;
        }
    }
    return nullptr;
}

}  // namespace desktop
