#pragma once
// Draws an element tree onto an SDL renderer: the design frame mapped into a viewport,
// shapes and text from texture caches, sprites from the data folders, particles.
// Textures are built at the pixel size they are drawn at, so a still frame is a series
// of unscaled copies; animated scale stretches the same textures until it settles.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/screen.h"
#include "platform/desktop/SdlFontCache.h"
#include "platform/desktop/SdlParticleSprites.h"
#include "platform/desktop/SdlShapeRenderer.h"
#include "platform/desktop/SdlTextLayout.h"
#include "platform/desktop/SdlTextureCache.h"

namespace desktop {

class SdlTreePainter {
 public:
    // Loads a picture by its data path ("FlagIcons/EN"); nullptr when there is none.
    using PictureLoader = std::function<SDL_Surface*(const std::string& path)>;

    // `frame`, when given, is the surface the (software) renderer draws on: unscaled
    // copies and fills then go straight into it, the rest through the renderer.
    SdlTreePainter(SDL_Renderer* renderer, SdlFontCache& fonts, PictureLoader pictures,
                   SDL_Surface* frame = nullptr);
    ~SdlTreePainter();
    SdlTreePainter(const SdlTreePainter&) = delete;
    SdlTreePainter& operator=(const SdlTreePainter&) = delete;

    // What the last Paint did.
    struct PaintReport {
        bool drew = false;        // false: nothing drawn had changed
        bool whole = false;       // the whole frame was drawn afresh
        int areas = 0;            // changed areas redrawn, when not whole
        int64_t pixels = 0;       // pixels in those areas
        size_t fromBackdrop = 0;  // elements restored from the backdrop, not drawn
        int fromComposite = 0;    // areas mixed from a fading group's kept picture
        size_t elements = 0;      // elements in the drawn part of the tree
    };

    // The design frame the tree spans, 1080x1920 unless a picture of another shape is drawn.
    void SetDesignSize(float width, float height) { design_ = host::Vec2{width, height}; }
    host::Vec2 DesignSize() const { return design_; }

    // Draws the design frame into `viewport` (pixels), with black around it. With
    // `incremental` on a retained software frame, only the areas where something
    // changed since the last Paint are drawn again; returns false when nothing had.
    bool Paint(const host::Element& root, const SDL_Rect& viewport, bool incremental = false);
    const PaintReport& LastPaint() const { return report_; }
    // Text as a label of that size lays it out, in design units.
    host::TextSize Measure(host::Font font, float size, std::string_view text, float wrapWidth);
    void ClearCaches();

    const SdlTextureCache& TextCache() const { return text_; }
    const SdlTextureCache& ShapeCache() const { return shapes_; }
    const SdlParticleSprites& ParticleSprites() const { return sprites_; }

 private:
    // pixel = design * scale + origin; `base` is the scale of the layout at rest (the
    // viewport's), which textures are built for.
    struct Transform {
        float scale = 1, ox = 0, oy = 0, base = 1;
        SDL_FRect Map(const host::Rect& r) const {
            return SDL_FRect{r.x * scale + ox, r.y * scale + oy, r.w * scale, r.h * scale};
        }
    };
    struct Style {
        float alpha = 1;
        host::Color tint{255, 255, 255, 255};
    };

    // One element as it was last drawn: where its pixels went, and a fingerprint of
    // everything that decided them. A frame is compared with the last one record by
    // record; the records come in drawing order, a subtree after its root.
    struct Record {
        const host::Element* element = nullptr;
        uint64_t look = 0;
        SDL_Rect bounds{0, 0, 0, 0};  // the element's own pixels
        SDL_Rect reach{0, 0, 0, 0};   // ... and its subtree's
        uint32_t end = 0;             // one past the subtree's last record
        bool group = false;           // drawn opaque, then mixed at its opacity
    };
    // Surveying walks the tree as drawing does but only records what would be drawn.
    enum class Pass { Draw, Survey };

    // Draws `e` in its rectangle `r` (design units) and its subtree.
    void Draw(const host::Element& e, const host::Rect& r, Transform xf, Style st);
    void DrawOwn(const host::Element& e, const host::Rect& r, const Transform& xf, const Style& st);
    // The whole tree from the root, under the current clip.
    void DrawTree(const host::Element& root, const host::Rect& rect, const Transform& xf);
    // The areas that differ from the last frame, merged; false when the order of what is
    // drawn changed, so that only a whole frame is right. `first` is the first record
    // that differs.
    bool Damage(std::vector<SDL_Rect>& areas, uint32_t& first) const;
    // Grows the surveyed element's bounds by what a copy or fill to `r` touches.
    void Extend(const SDL_FRect& r, float rotation = 0, const SDL_FPoint* center = nullptr);
    // A surface of the frame's size and format, made when missing or of another size.
    bool EnsureSurface(SDL_Surface*& surface);
    // Where a group at this nesting depth keeps what lay beneath it.
    SDL_Surface* GroupSurface(size_t depth);
    // Whether `e`, drawn at `dst`, is an opaque picture over the whole view.
    bool CoversView(const host::Element& e, const SDL_FRect& dst, const Style& st) const;
    // Marks the records drawn before the last such picture as drawing nothing.
    void HideCovered();
    // A fingerprint of what the subtree under record `index` draws.
    uint64_t SubtreeContent(uint32_t index) const;
    // Mixes the fading group just above the backdrop from the backdrop and the group's
    // kept opaque picture, over `area`; false when that picture does not hold.
    bool ComposeFromCache(const SDL_Rect& area);
    void DrawImage(const host::Image& im, const std::string& sprite, host::Color color,
                   const host::Rect& r, const Transform& xf, const Style& st, float rotation,
                   const host::Vec2& pivot);
    void DrawLabel(const host::Label& l, const host::Rect& r, const Transform& xf, const Style& st);
    void DrawField(const host::InputField& f, const host::Rect& r, const Transform& xf,
                   const Style& st);
    void DrawParticles(const host::ParticleEffect& p, const host::Rect& r, const Transform& xf,
                       const Style& st);
    // A fitted, wrapped text texture; nullptr for no text.
    const SdlTextureCache::Entry* Text(std::string_view text, host::Font font, float size,
                                       float minSize, int boxW, int boxH, bool wrap,
                                       host::HAlign align, float lineSpacing, host::Color color);
    // The same, the sizes already whole pixels: the texture cache's side of Text.
    const SdlTextureCache::Entry* TextTexture(std::string_view text, host::Font font, int px,
                                              int minPx, int boxW, int boxH, bool wrap,
                                              host::HAlign align, float lineSpacing,
                                              host::Color color);
    // Whether the first thing drawn is an opaque picture over the whole frame, so the
    // frame need not be cleared first.
    static bool CoversFrame(const host::Element& root, const host::Rect& frame);
    void Copy(const SdlTextureCache::Entry& tex, const SDL_FRect& dst, host::Color color,
              float alpha, float rotation, const SDL_FPoint* center, host::FillMethod fill,
              float amount, SdlTextureCache* owner = nullptr);
    // A picture and the size of the copy returned: as stored, or, for a picture drawn at
    // `scale` of that, the smallest halved copy still at least as large as it is drawn.
    SDL_Texture* Picture(const std::string& path, int& w, int& h, float scale = 1);
    SDL_Texture* ParticleTexture(SdlShapeRenderer::Particle kind);
    // The straight-alpha pictures the software frame's particle sprites are drawn from.
    const SDL_Surface* ParticleSurface(SdlShapeRenderer::Particle kind);
    const SDL_Surface* ParticlePicture(const std::string& path);
    void PushClip(const SDL_FRect& r);
    void PopClip();
    // Renderer commands are queued; direct writes must wait until they have run.
    void Queued() { queued_ = true; }
    void SyncDirect();
    void FillRect(const SDL_FRect& r, host::Color c);
    // Logs a text cut to the longest laid out, once for each such text.
    void NoteCut(std::string_view text);

    SDL_Renderer* renderer_;
    SDL_Surface* frame_;
    host::Vec2 design_{1080, 1920};
    bool queued_ = false;
    SdlFontCache& fonts_;
    PictureLoader pictures_;
    SdlTextureCache text_;
    SdlTextureCache shapes_;
    struct PictureEntry {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        // Each half the size of the one before, averaged from it: a picture drawn at half
        // its size or less is sampled from the nearest of these at least as large as it is
        // drawn, so its detail does not break into moiré.
        struct Level {
            SDL_Texture* texture;
            int w, h;
        };
        std::vector<Level> smaller;
    };
    std::unordered_map<std::string, PictureEntry> picturesCache_;
    std::unordered_map<int, SDL_Texture*> particleTextures_;
    std::unordered_map<int, SDL_Surface*> particleSurfaces_;
    // The sizes of the texts drawn, by a fingerprint of the text and how it is laid out.
    std::unordered_map<uint64_t, SdlTextureCache::Entry> textSizes_;
    std::unordered_map<std::string, SDL_Surface*> particlePictures_;
    SdlParticleSprites sprites_;
    std::vector<SDL_Rect> clips_;
    std::unordered_set<size_t> cutTexts_;

    // Change tracking (software frame only).
    Pass pass_ = Pass::Draw;
    std::vector<Record> records_, previous_;
    uint32_t cursor_ = 0;           // the next element's record
    uint32_t current_ = 0;          // the record being surveyed
    uint32_t skipBelow_ = 0;        // records below this are already on the frame
    uint32_t stopAt_ = UINT32_MAX;  // records from this one on are not drawn
    bool checking_ = false;         // drawing consults the records
    SDL_Rect view_{0, 0, 0, 0};     // the viewport being surveyed
    uint32_t cover_ = 0;            // the last record seen that covers the view
    uint32_t hidden_ = 0;           // records below this are covered: never drawn
    int openGroups_ = 0;            // fading groups the survey is inside
    // What lies under the element that keeps changing, so an animation above a still
    // screen costs a copy and the animation, not the screen beneath it.
    SDL_Surface* backdrop_ = nullptr;
    uint32_t backdropRecords_ = 0;  // records [0, this) are in the backdrop; 0: none
    uint32_t lastFirst_ = UINT32_MAX;
    uint32_t firstStreak_ = 0;         // frames running whose first change was lastFirst_
    uint64_t backdropGeneration_ = 0;  // moves whenever the backdrop changes
    std::vector<SDL_Surface*> groupSurfaces_;
    size_t groupDepth_ = 0;
    // The opaque picture of the fading group above the backdrop, over compositeArea_.
    SDL_Surface* composite_ = nullptr;
    const host::Element* compositeOf_ = nullptr;
    uint64_t compositeContent_ = 0;
    SDL_Rect compositeArea_{0, 0, 0, 0};
    uint64_t compositeBackdrop_ = 0;
    SDL_Rect lastViewport_{0, 0, 0, 0};
    SDL_Rect lastOutput_{0, 0, 0, 0};
    PaintReport report_;
};

}  // namespace desktop
