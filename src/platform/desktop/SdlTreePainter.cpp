/*
 * Draws an element tree with SDL, through the renderer or straight into frame_. For incremental
 * frames a survey walk first records what each visible element would draw and where; Damage
 * compares those records with the last frame's, and a second walk redraws the areas that differ.
 * Both walks number elements by cursor_, so they must visit them in the same order. backdrop_
 * keeps the frame as it was before the first changing element, and composite_ the opaque picture
 * of a fading group. Renderer commands are queued while direct drawing acts at once, so SyncDirect
 * must come before direct access to the frame.
 */
#include "platform/desktop/SdlTreePainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "host/log.h"
#include "platform/desktop/SdlBlitter.h"

namespace desktop {

namespace {

constexpr float kPi = 3.14159265358979f;
// Bytes of rendered text and of shapes kept, the pictures kept for direct drawing
// included. The screens' shapes are a fixed set of about 83 (11 M texels, 88 MB with
// their pictures), which must all stay or every frame redraws them; texts are new with
// every question, and a few screens of them (a game screen shows 0.5 M texels) suffice.
constexpr size_t kTextBudget = 12u << 20;
constexpr size_t kShapeBudget = 96u << 20;
constexpr int kParticleTexture = 32;
constexpr size_t kTextSizesKept = 8192;     // text sizes the survey remembers
constexpr size_t kSpriteBudget = 6u << 20;  // texels of drawn-ahead particle sprites kept
constexpr int kSmallestLevel = 8;           // no halved copy of a picture below this side

// The picture at half its size, each pixel the mean of the two by two it covers, their
// colours weighted by their coverage so a transparent surround darkens no edge.
SDL_Surface* Halved(const SDL_Surface* src) {
    // A side of one pixel stays one. With a longer odd side the last row or column is left out: 5
    // pixels become 2, made from the first 4.
    const int w = std::max(1, src->w / 2), h = std::max(1, src->h / 2);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // Rows are read as 32-bit words, so src must be ARGB8888; Picture converts before calling.
    auto row = [](const SDL_Surface* s, int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                 static_cast<ptrdiff_t>(y) * s->pitch);
    };
    for (int y = 0; y < h; ++y) {
        const uint32_t* r0 = row(src, std::min(2 * y, src->h - 1));
        const uint32_t* r1 = row(src, std::min(2 * y + 1, src->h - 1));
        auto* d = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) +
                                              static_cast<ptrdiff_t>(y) * out->pitch);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(2 * x, src->w - 1), x1 = std::min(2 * x + 1, src->w - 1);
            uint32_t a = 0, r = 0, g = 0, b = 0;
            for (uint32_t p : {r0[x0], r0[x1], r1[x0], r1[x1]}) {
                const uint32_t pa = p >> 24;
                a += pa;
                r += ((p >> 16) & 0xFF) * pa;
                g += ((p >> 8) & 0xFF) * pa;
                b += (p & 0xFF) * pa;
            }
            if (a == 0) {
                d[x] = 0;
                continue;
            }
            // Alpha is the plain mean, colour the weighted one. Two opaque red pixels and two
            // clear ones sum to a = 510: alpha is (510 + 2) / 4 = 128, and red stays 255.
            d[x] = ((a + 2) / 4) << 24 | ((r + a / 2) / a) << 16 | ((g + a / 2) / a) << 8 |
                   ((b + a / 2) / a);
        }
    }
    return out;
}

// Treats 255 as one: a white opaque factor changes nothing, and 128 by 128 gives (16384 + 127) /
// 255 = 64.
host::Color Multiply(host::Color a, host::Color b) {
    auto m = [](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x * y + 127) / 255); };
    return host::Color{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

bool Near(float a, float b) { return std::fabs(a - b) < 0.5f; }

bool Empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

// Strict comparisons: rectangles that only share an edge do not meet, and an empty one meets
// nothing.
bool Meets(const SDL_Rect& a, const SDL_Rect& b) {
    return !Empty(a) && !Empty(b) && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
           b.y < a.y + a.h;
}

// An empty side is ignored, so a union can be gathered starting from {0, 0, 0, 0} without
// stretching to the origin.
SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

bool Same(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

int64_t Area(const SDL_Rect& r) { return Empty(r) ? 0 : int64_t{r.w} * r.h; }

// Areas closer than this are redrawn as one: a walk of the tree per area costs more
// than the few pixels between them.
constexpr int kMergeGap = 24;
constexpr size_t kMaxAreas = 6;
// Frames running that the same element must change before a holding backdrop is
// replaced by one under it.
constexpr uint32_t kDeeperStreak = 12;
// Past this share of the frame, one whole redraw is cheaper than clipped ones.
constexpr double kWholeShare = 0.55;

}  // namespace

// A frame in another pixel format is ignored: frame_ is then null and drawing goes through the
// renderer. The two caches are told to keep pictures by testing frame_, so frame_ must be declared
// before them in the class, as members are initialised in declaration order.
SdlTreePainter::SdlTreePainter(SDL_Renderer* renderer, SdlFontCache& fonts, PictureLoader pictures,
                               SDL_Surface* frame)
    : renderer_(renderer),
      frame_(frame && frame->format->format == SDL_PIXELFORMAT_ARGB8888 ? frame : nullptr),
      fonts_(fonts),
      pictures_(std::move(pictures)),
      text_(renderer, kTextBudget, frame_ != nullptr),
      shapes_(renderer, kShapeBudget, frame_ != nullptr),
      sprites_(kSpriteBudget) {}

// Flushes queued renderer commands before frame_ is read or written directly. Without it a direct
// copy would miss them, and they would land later over newer pixels. Calls with nothing queued
// cost one test.
void SdlTreePainter::SyncDirect() {
    if (!queued_) return;
    SDL_RenderFlush(renderer_);
    queued_ = false;
}

void SdlTreePainter::FillRect(const SDL_FRect& r, host::Color c) {
    if (c.a == 0) return;
    if (pass_ == Pass::Survey) return Extend(r);
    if (frame_) {
        SyncDirect();
        // Both edges are rounded, not the width, so rectangles sharing an edge neither gap nor
        // overlap: one from 10.4 to 15.6 fills 10 to 16, and its neighbour starts at 16.
        int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
        int x1 = static_cast<int>(std::lround(r.x + r.w)),
            y1 = static_cast<int>(std::lround(r.y + r.h));
        SdlBlitter::Fill(frame_, SDL_Rect{x0, y0, x1 - x0, y1 - y0}, c, clips_.back());
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &r);
    Queued();
}

// The frame-sized surfaces live outside the caches, so ClearCaches leaves them for this
// destructor.
SdlTreePainter::~SdlTreePainter() {
    ClearCaches();
    for (SDL_Surface* surface : groupSurfaces_)
        if (surface) SDL_FreeSurface(surface);
    for (SDL_Surface* surface : {backdrop_, composite_})
        if (surface) SDL_FreeSurface(surface);
}

void SdlTreePainter::ClearCaches() {
    text_.Clear();
    shapes_.Clear();
    textSizes_.clear();
    for (auto& [k, p] : picturesCache_) {
        if (p.texture) SDL_DestroyTexture(p.texture);
        for (const PictureEntry::Level& level : p.smaller) SDL_DestroyTexture(level.texture);
    }
    picturesCache_.clear();
    for (auto& [k, t] : particleTextures_) SDL_DestroyTexture(t);
    particleTextures_.clear();
    // Sprites are looked up by the address of their source surface, so they must go with the
    // surfaces freed below: a new surface at an old address could otherwise be given the old
    // sprites.
    sprites_.Clear();
    for (auto& [k, surface] : particleSurfaces_)
        if (surface) SDL_FreeSurface(surface);
    particleSurfaces_.clear();
    for (auto& [k, surface] : particlePictures_)
        if (surface) SDL_FreeSurface(surface);
    particlePictures_.clear();
}

// Returns whether anything was drawn; false means the frame already shows this tree and was not
// touched. The steps depend on one another: survey, hiding of covered elements, comparison, choice
// of what to keep as backdrop, then drawing, either whole or area by area.
bool SdlTreePainter::Paint(const host::Element& root, const SDL_Rect& viewport, bool incremental) {
    int tw = 0, th = 0;
    SDL_GetRendererOutputSize(renderer_, &tw, &th);
    const SDL_Rect output{0, 0, tw, th};
    const float s = viewport.w / design_.x;
    // The scale follows the scaling of elements on the way down, while the base stays at the
    // viewport's scale. Shapes and text are built at base and stretched by scale / base, so an
    // animated size needs no new ones. A viewport 960 wide on a design 1920 wide starts both at
    // 0.5.
    const Transform xf{s, float(viewport.x), float(viewport.y), s};
    const host::Rect frame{0, 0, design_.x, design_.y};
    // A parentless tree spans the frame; a subtree is drawn where it hangs.
    const host::Rect rect = root.Parent() ? root.WorldRect(frame) : frame;
    const SDL_FRect view{float(viewport.x), float(viewport.y), float(viewport.w),
                         float(viewport.h)};
    const bool covers = CoversFrame(root, frame);
    const host::Color black{0, 0, 0, 255};
    report_ = PaintReport{};
    report_.drew = true;

    // The survey: what every element would draw, and where. A frame drawn whole on
    // request skips it; the next incremental one then starts afresh.
    checking_ = frame_ != nullptr && incremental;
    if (!checking_) {
        // With no records left, the next incremental frame has nothing to compare with and is
        // drawn whole.
        records_.clear();
        previous_.clear();
        hidden_ = 0;
    }
    bool retained = false;
    std::vector<SDL_Rect> areas;
    uint32_t first = 0;
    if (checking_) {
        previous_.swap(records_);
        records_.clear();
        // The output at the bottom of the stack gives clips_.back() something to return throughout
        // the walk.
        clips_.assign(1, output);
        PushClip(view);
        pass_ = Pass::Survey;
        cursor_ = 0;
        view_ = SDL_Rect{viewport.x, viewport.y, viewport.w, viewport.h};
        cover_ = 0;
        openGroups_ = 0;
        Draw(root, rect, xf, Style{});
        pass_ = Pass::Draw;
        report_.elements = records_.size();
        // Must precede Damage, which would otherwise report changes that nobody can see.
        HideCovered();
        // A moved viewport or resized output shifts the picture, so the old frame serves only when
        // both are unchanged. Damage runs last and may still ask for a whole frame.
        retained = incremental && !previous_.empty() && Same(viewport, lastViewport_) &&
                   Same(output, lastOutput_) && Damage(areas, first);
        if (retained && areas.empty()) {
            clips_.clear();
            SDL_RenderSetClipRect(renderer_, nullptr);
            report_.drew = false;
            return false;
        }
    }
    lastViewport_ = viewport;
    lastOutput_ = output;
    // What lies under a change may not end inside a group: a group's beneath is the frame
    // before its first element, not part of the way through it.
    for (uint32_t i = 0; retained && i < first && i < records_.size(); ++i)
        if (records_[i].group && records_[i].end > first) {
            // The first match is the outermost group, since parents come before children: a change
            // at 14 inside a group spanning 10 to 19 moves first to 10.
            first = i;
            break;
        }
    // A backdrop that includes a changed element shows its old look. Dropping it also raises the
    // generation, which makes composite_, built over it, unusable.
    if (!retained || backdropRecords_ > first) {
        if (backdropRecords_ > 0) ++backdropGeneration_;
        backdropRecords_ = 0;
    }

    // The same element changing twice running (an animation under way), or a group
    // starting to fade, is worth a picture of everything drawn before it. A backdrop that
    // holds already is only replaced by a deeper one for an animation that goes on: a
    // short one above it costs less than drawing the whole frame again.
    firstStreak_ = retained && first == lastFirst_ ? firstStreak_ + 1 : 1;
    // UINT32_MAX matches no index, so the count restarts after a frame that could not be retained.
    lastFirst_ = retained ? first : UINT32_MAX;
    const bool fading = first < records_.size() && records_[first].group;
    // EnsureSurface stands last so that memory is taken only when a backdrop is wanted. Making one
    // forces the whole-frame branch below, which is why an animation must first run for some
    // frames.
    const bool keepBackdrop =
        retained && first > backdropRecords_ &&
        (backdropRecords_ == 0 ? firstStreak_ >= 2 || fading : firstStreak_ >= kDeeperStreak) &&
        EnsureSurface(backdrop_);

    clips_.assign(1, output);
    SDL_RenderSetClipRect(renderer_, nullptr);
    // Draw leaves out subtrees that end at or before skipBelow_ and elements from stopAt_ on;
    // together they select a slice of the drawing order.
    skipBelow_ = hidden_;
    stopAt_ = UINT32_MAX;
    if (!retained || keepBackdrop) {
        if (covers) {
            // Only the letterbox bars need clearing; the background overwrites the rest.
            const SDL_Rect bars[4] = {
                {0, 0, tw, viewport.y},
                {0, viewport.y + viewport.h, tw, th - viewport.y - viewport.h},
                {0, viewport.y, viewport.x, viewport.h},
                {viewport.x + viewport.w, viewport.y, tw - viewport.x - viewport.w, viewport.h}};
            for (const SDL_Rect& b : bars)
                if (b.w > 0 && b.h > 0)
                    FillRect(SDL_FRect{float(b.x), float(b.y), float(b.w), float(b.h)}, black);
        } else {
            FillRect(SDL_FRect{0, 0, float(tw), float(th)}, black);
        }
        PushClip(view);
        if (keepBackdrop) {
            // Two walks: the first draws what comes before the change and is copied into
            // backdrop_, the second draws the rest on top, so the frame is complete although it
            // was interrupted.
            stopAt_ = first;
            DrawTree(root, rect, xf);
            SyncDirect();
            SdlBlitter::CopyArea(backdrop_, frame_, output);
            backdropRecords_ = first;
            ++backdropGeneration_;
            stopAt_ = UINT32_MAX;
            skipBelow_ = std::max(first, hidden_);
        }
        DrawTree(root, rect, xf);
        report_.whole = true;
    } else {
        PushClip(view);
        for (const SDL_Rect& a : areas) {
            PushClip(SDL_FRect{float(a.x), float(a.y), float(a.w), float(a.h)});
            const SDL_Rect& clip = clips_.back();
            if (backdropRecords_ > 0 && ComposeFromCache(clip)) {
                // The fading group is mixed from the backdrop and its kept picture; only
                // what lies above it is drawn.
                skipBelow_ = std::max(records_[backdropRecords_].end, hidden_);
                ++report_.fromComposite;
            } else if (backdropRecords_ > 0) {
                SyncDirect();
                // Putting the backdrop back wipes out the old look of whatever changed, so drawing
                // can resume with the first element above it.
                SdlBlitter::CopyArea(frame_, backdrop_, clip);
                skipBelow_ = std::max(backdropRecords_, hidden_);
            } else {
                skipBelow_ = hidden_;
            }
            // Nothing opaque is known to lie below, so without the black old pixels would show
            // through and translucent parts would add up frame after frame.
            if (backdropRecords_ == 0 && !covers) {
                FillRect(SDL_FRect{float(clip.x), float(clip.y), float(clip.w), float(clip.h)},
                         black);
            }
            DrawTree(root, rect, xf);
            PopClip();
            ++report_.areas;
            report_.pixels += Area(clip);
        }
        report_.fromBackdrop = backdropRecords_;
    }
    skipBelow_ = 0;
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    // The last queued commands must reach frame_ before the caller reads it.
    SyncDirect();
    return true;
}

// Tries to fill the area by mixing backdrop_ with the kept picture of the group that sits directly
// above it. The tests that can fail come before the first write, so on false the frame is
// untouched and Paint falls back to copying the backdrop.
bool SdlTreePainter::ComposeFromCache(const SDL_Rect& area) {
    const uint32_t b = backdropRecords_;
    if (b == 0 || b >= records_.size() || !composite_) return false;
    const Record& rec = records_[b];
    // The kept picture is the group at full opacity: it also serves the frame where a
    // fade-in ends, the group then drawn as it is.
    const bool opaque = !rec.group && rec.element->alpha >= 1.0f;
    if ((!rec.group && !opaque) || rec.element != compositeOf_ ||
        compositeBackdrop_ != backdropGeneration_)
        return false;
    // The picture must hold all of the group that falls in the area; outside the group
    // the area is the backdrop.
    SDL_Rect inside{0, 0, 0, 0}, reach{0, 0, 0, 0}, held{0, 0, 0, 0};
    SDL_IntersectRect(&area, &rec.reach, &reach);
    SDL_IntersectRect(&reach, &compositeArea_, &held);
    if (!Same(held, reach)) return false;
    // A change inside the window makes the picture stale. The group's opacity is not part of this
    // hash and is not handed down to its children, so fading alone leaves it equal.
    if (SubtreeContent(b) != compositeContent_) return false;
    SyncDirect();
    if (!SDL_IntersectRect(&area, &compositeArea_, &inside) || !Same(inside, area))
        SdlBlitter::CopyArea(frame_, backdrop_, area);
    if (Empty(reach)) return true;
    if (opaque)
        SdlBlitter::CopyArea(frame_, composite_, reach);
    else
        SdlBlitter::Mix(frame_, backdrop_, composite_, reach, rec.element->alpha);
    return true;
}

void SdlTreePainter::DrawTree(const host::Element& root, const host::Rect& rect,
                              const Transform& xf) {
    cursor_ = 0;
    Draw(root, rect, xf, Style{});
}

// Finds the rectangles in which this frame differs from the last. True with no areas means nothing
// visible changed; false means a whole redraw is needed. first is the earliest index that differs,
// below which both frames draw the same.
bool SdlTreePainter::Damage(std::vector<SDL_Rect>& areas, uint32_t& first) const {
    areas.clear();
    const size_t n = std::min(records_.size(), previous_.size());
    first = 0;
    while (first < n && records_[first].element == previous_[first].element &&
           records_[first].look == previous_[first].look)
        ++first;
    if (first == records_.size() && first == previous_.size()) return true;
    auto add = [&areas](const SDL_Rect& r) {
        if (!Empty(r)) areas.push_back(r);
    };
    // With the same elements in the same order, indices correspond and only looks need comparing.
    bool sameElements = records_.size() == previous_.size();
    for (size_t i = first; sameElements && i < records_.size(); ++i)
        sameElements = records_[i].element == previous_[i].element;
    // A fading group's pixels are its whole subtree's, though only its own look changes.
    auto changed = [&add](const Record& before, const Record& now) {
        // Both the old and the new place count: the one must be cleaned, the other drawn.
        const bool group = before.group || now.group;
        add(group ? before.reach : before.bounds);
        add(group ? now.reach : now.bounds);
    };
    if (sameElements) {
        for (size_t i = first; i < records_.size(); ++i)
            if (records_[i].look != previous_[i].look) changed(previous_[i], records_[i]);
    } else {
        // Elements came or went: match the rest by element. One that moved among the
        // others changes what covers what, which only a whole frame gets right.
        std::unordered_map<const host::Element*, uint32_t> before;
        before.reserve(previous_.size() - first);
        for (uint32_t j = first; j < previous_.size(); ++j) before.emplace(previous_[j].element, j);
        std::vector<bool> matched(previous_.size(), false);
        uint32_t last = first;
        for (size_t i = first; i < records_.size(); ++i) {
            auto it = before.find(records_[i].element);
            if (it == before.end()) {
                // Descendants of a new element have records of their own, so its own bounds are
                // enough.
                add(records_[i].bounds);
                continue;
            }
            const uint32_t j = it->second;
            // Surviving elements must keep their relative order. If A B C becomes A C B, C is
            // found at 2 and then B at 1, which is less, so the search for areas is given up.
            if (j < last) return false;
            last = j;
            matched[j] = true;
            if (records_[i].look != previous_[j].look) changed(previous_[j], records_[i]);
        }
        for (uint32_t j = first; j < previous_.size(); ++j)
            if (!matched[j]) add(previous_[j].bounds);
    }
    // Merge what overlaps or nearly touches, then cap the count.
    for (bool merged = true; merged;) {
        // Each merge restarts the search, since the larger area may now reach one already passed.
        merged = false;
        for (size_t i = 0; i < areas.size() && !merged; ++i)
            for (size_t j = i + 1; j < areas.size(); ++j) {
                // Growing one of the two by the gap finds near neighbours: areas 10 pixels apart
                // are joined, 30 apart are not.
                SDL_Rect grown{areas[i].x - kMergeGap, areas[i].y - kMergeGap,
                               areas[i].w + 2 * kMergeGap, areas[i].h + 2 * kMergeGap};
                if (!Meets(grown, areas[j])) continue;
                areas[i] = Union(areas[i], areas[j]);
                areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
                break;
            }
    }
    int64_t total = 0;
    for (const SDL_Rect& a : areas) total += Area(a);
    // Too many areas, or too much of the viewport, collapse into their bounding box, and a box
    // that is itself too large into the viewport. lastViewport_ can be used here because Paint has
    // already checked that it equals the current one.
    if (areas.size() > kMaxAreas || total > kWholeShare * double(Area(lastViewport_))) {
        SDL_Rect all{0, 0, 0, 0};
        for (const SDL_Rect& a : areas) all = Union(all, a);
        if (Area(all) > kWholeShare * double(Area(lastViewport_))) all = lastViewport_;
        areas.assign(1, all);
    }
    return true;
}

// Adds a rectangle about to be drawn to the bounds of the element being surveyed. center is
// measured from the rectangle's top left corner, null meaning its middle, and rotation is in
// degrees, as in SDL's rotated copies; so a 100 by 20 bar turned by 90 covers 20 by 100 before the
// margin.
void SdlTreePainter::Extend(const SDL_FRect& r, float rotation, const SDL_FPoint* center) {
    float x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    if (rotation != 0) {
        const float cx = r.x + (center ? center->x : r.w * 0.5f);
        const float cy = r.y + (center ? center->y : r.h * 0.5f);
        const float a = rotation * kPi / 180, c = std::cos(a), sn = std::sin(a);
        const float xs[4] = {r.x, r.x + r.w, r.x, r.x + r.w};
        const float ys[4] = {r.y, r.y, r.y + r.h, r.y + r.h};
        x0 = y0 = 1e30f;
        x1 = y1 = -1e30f;
        for (int i = 0; i < 4; ++i) {
            const float dx = xs[i] - cx, dy = ys[i] - cy;
            const float px = cx + dx * c - dy * sn, py = cy + dx * sn + dy * c;
            x0 = std::min(x0, px);
            x1 = std::max(x1, px);
            y0 = std::min(y0, py);
            y1 = std::max(y1, py);
        }
    }
    // A pixel of margin for filtering at fractional positions.
    const int ix0 = static_cast<int>(std::floor(x0)) - 1,
              iy0 = static_cast<int>(std::floor(y0)) - 1;
    const int ix1 = static_cast<int>(std::ceil(x1)) + 1, iy1 = static_cast<int>(std::ceil(y1)) + 1;
    SDL_Rect b{ix0, iy0, ix1 - ix0, iy1 - iy0}, out;
    // What the clip cuts off does not reach the frame, so it must not count as damage either.
    if (Empty(b) || !SDL_IntersectRect(&b, &clips_.back(), &out)) return;
    Record& rec = records_[current_];
    rec.bounds = Union(rec.bounds, out);
}

// Tells whether the first active child is an opaque picture over the whole frame, in which case
// Paint need not clear beneath it. Later children are not looked at: the loop returns at the first
// active one. A false answer costs only the clearing, so doubtful cases answer false.
bool SdlTreePainter::CoversFrame(const host::Element& root, const host::Rect& frame) {
    if (!root.Active() || root.alpha < 1 || root.scale != 1 || root.tint.a != 255 || root.Parent())
        return false;
    for (auto& c : root.Children()) {
        if (!c->Active()) continue;
        if (c->Type() != host::ElementType::Image || c->alpha < 1 || c->scale != 1 ||
            c->rotation != 0 || c->tint.a != 255 || !c->Children().empty())
            return false;
        auto& im = static_cast<const host::Image&>(*c);
        bool rect = im.shape == host::Shape::Rect || im.shape == host::Shape::VerticalGradient;
        bool gradient = im.gradientFill || im.shape == host::Shape::VerticalGradient;
        bool filled = im.fillMethod == host::FillMethod::None || im.FillAmount() >= 1;
        if (!im.Sprite().empty() || !rect || !filled || im.GetColor().a != 255 ||
            (gradient && im.color2.a != 255))
            return false;
        host::Rect r = im.LocalRect(frame);
        return r.x <= 0 && r.y <= 0 && r.x + r.w >= frame.w && r.y + r.h >= frame.h;
    }
    return false;
}

// Serves both passes. The survey appends a record, lets DrawOwn report its bounds and fills in end
// and reach on the way back; the drawing pass uses these to jump over subtrees. Rectangles are in
// design units, turned to pixels by xf, and xf and st are copies, so changes made here reach the
// children but not the siblings.
void SdlTreePainter::Draw(const host::Element& e, const host::Rect& r, Transform xf, Style st) {
    if (!e.Active()) return;
    const float alpha = st.alpha * e.alpha;
    // Returns before taking an index, as for inactive elements, so both passes leave the same ones
    // unnumbered.
    if (alpha < 1.0f / 255) return;
    if (e.scale != 1.0f) {
        // Moves the origin so that the pivot stays put. With the pivot at 100, ox 0, xf.scale 2
        // and an element scale of 0.5, ox becomes 100 and the scale 1: the pivot is at 200 before
        // and after.
        float px = r.x + r.w * e.pivot.x, py = r.y + r.h * e.pivot.y;
        xf.ox += px * (1 - e.scale) * xf.scale;
        xf.oy += py * (1 - e.scale) * xf.scale;
        xf.scale *= e.scale;
    }
    // A translucent element with children fades as one picture: its subtree is drawn
    // opaque and then mixed with what lay beneath (on the software frame, where the
    // mixing is done), so overlapping parts of a fading window do not show through
    // each other.
    const bool group = frame_ && e.alpha < 1.0f && !e.Children().empty();
    // A group's own alpha is withheld from its children and applied once, by the Mix at the end.
    if (!group) st.alpha = alpha;
    st.tint = Multiply(st.tint, e.tint);
    const uint32_t index = cursor_++;
    SDL_Rect groupArea{0, 0, 0, 0};
    SDL_Surface* below = nullptr;
    if (pass_ == Pass::Survey) {
        // The look joins the element's own state with its place, transform, inherited alpha, tint
        // and clip. Something that alters the pixels but is missing here would change without
        // being redrawn.
        host::Fingerprint m{host::ElementLook(e)};
        for (float f : {r.x, r.y, r.w, r.h, xf.scale, xf.ox, xf.oy, xf.base, st.alpha}) m.Float(f);
        m.Col(st.tint);
        const SDL_Rect& c = clips_.back();
        m.Mix((uint64_t(uint32_t(c.x)) << 32) | uint32_t(c.y));
        m.Mix((uint64_t(uint32_t(c.w)) << 32) | uint32_t(c.h));
        // Pushed before the children, so the position in records_ equals index; end and reach are
        // filled in once they are known.
        records_.push_back(Record{&e, m.h, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, group});
        current_ = index;
        DrawOwn(e, r, xf, st);
        // The last such picture wins, as it hides the most. Inside a fading group even an opaque
        // one is mixed with what lies under it, so it hides nothing there.
        if (openGroups_ == 0 && alpha >= 1 && CoversView(e, xf.Map(r), st)) cover_ = index;
        if (group) ++openGroups_;
    } else {
        const Record* rec = checking_ ? &records_[index] : nullptr;
        // A whole subtree is passed over when it starts at or after stopAt_, lies wholly in what
        // is already on the frame, or has no pixel in the clip.
        if (rec &&
            (index >= stopAt_ || rec->end <= skipBelow_ || !Meets(rec->reach, clips_.back()))) {
            // Jumping to end keeps the numbering in step with the survey, as if the subtree had
            // been walked.
            cursor_ = rec->end;
            return;
        }
        if (group) {
            // Without records the extent of the group is unknown, so the whole clip is saved and
            // mixed.
            groupArea = clips_.back();
            if (rec && !SDL_IntersectRect(&clips_.back(), &rec->reach, &groupArea)) {
                cursor_ = rec->end;
                return;
            }
            // A group inside a group needs a surface of its own, since the outer one's saved
            // pixels are still in use.
            below = GroupSurface(groupDepth_);
            if (!below) {  // no memory for it: the group is left out of this frame
                if (rec) cursor_ = rec->end;
                return;
            }
            SyncDirect();
            SdlBlitter::CopyArea(below, frame_, groupArea);
            ++groupDepth_;
        }
        // An element below skipBelow_ can have descendants above it: with index 3, end 9 and
        // skipBelow_ 5, element 3 is not drawn again but its descendants from 5 on are.
        if (!rec || (index >= skipBelow_ && Meets(rec->bounds, clips_.back())))
            DrawOwn(e, r, xf, st);
    }
    bool clip = e.Type() == host::ElementType::ScrollGrid;
    if (clip) PushClip(xf.Map(r));
    for (auto& c : e.Children())
        if (c->Active()) Draw(*c, c->LocalRect(r), xf, st);
    if (clip) PopClip();
    if (pass_ == Pass::Survey) {
        if (group) --openGroups_;
        // Taken only now: the children's push_back may have moved the records, so a reference from
        // before would dangle.
        Record& rec = records_[index];
        rec.end = cursor_;
        SDL_Rect reach = rec.bounds;
        // Steps from child to child by end; each child's reach already holds its own descendants.
        for (uint32_t j = index + 1; j < rec.end; j = records_[j].end)
            reach = Union(reach, records_[j].reach);
        rec.reach = reach;
    } else if (below) {
        --groupDepth_;
        SyncDirect();
        // Drawn straight over the backdrop, the opaque picture of a fading window is worth
        // keeping: while only its opacity changes, each frame is one mix of the two.
        if (checking_ && index == skipBelow_ && index == backdropRecords_ &&
            e.Type() == host::ElementType::Element && EnsureSurface(composite_)) {
            SdlBlitter::CopyArea(composite_, frame_, groupArea);
            compositeOf_ = &e;
            // The hash leaves out the group's own record. That suffices because only a plain
            // Element gets here, and DrawOwn draws nothing for one.
            compositeContent_ = SubtreeContent(index);
            compositeArea_ = groupArea;
            compositeBackdrop_ = backdropGeneration_;
        }
        // frame_ now holds the group at full strength, and below what was there before; at alpha
        // 0.25 a quarter of the first joins three quarters of the second.
        SdlBlitter::Mix(frame_, below, frame_, groupArea, e.alpha);
    }
}

// Looks beyond the image itself: the clip must hold the view as well, or part of the picture would
// be cut away and what lies behind would still show.
bool SdlTreePainter::CoversView(const host::Element& e, const SDL_FRect& dst,
                                const Style& st) const {
    if (e.Type() != host::ElementType::Image || e.rotation != 0) return false;
    auto& im = static_cast<const host::Image&>(e);
    const bool rect = im.shape == host::Shape::Rect || im.shape == host::Shape::VerticalGradient;
    const bool gradient = im.gradientFill || im.shape == host::Shape::VerticalGradient;
    const bool filled = im.fillMethod == host::FillMethod::None || im.FillAmount() >= 1;
    // A translucent rim lets the background through at the edges; an opaque rim, or one with no
    // alpha at all, does not count against the picture.
    const bool rim = im.outlineWidth > 0 && im.outlineColor.a > 0 && im.outlineColor.a < 255;
    if (!im.Sprite().empty() || !rect || !filled || rim || st.tint.a != 255 ||
        im.GetColor().a != 255 || (gradient && im.color2.a != 255))
        return false;
    const SDL_Rect& clip = clips_.back();
    const auto holds = [this](float x0, float y0, float x1, float y1) {
        return x0 <= float(view_.x) && y0 <= float(view_.y) && x1 >= float(view_.x + view_.w) &&
               y1 >= float(view_.y + view_.h);
    };
    return holds(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h) &&
           holds(float(clip.x), float(clip.y), float(clip.x + clip.w), float(clip.y + clip.h));
}

void SdlTreePainter::HideCovered() {
    // Whatever is drawn before an opaque picture over the whole view never shows: it is
    // neither drawn nor compared, so an animation under a full screen costs nothing.
    hidden_ = cover_;
    for (uint32_t i = 0; i < hidden_ && i < records_.size(); ++i) {
        Record& rec = records_[i];
        // A fixed look and empty bounds make hidden elements compare equal from frame to frame and
        // add no damage.
        rec.look = 0;
        rec.bounds = SDL_Rect{0, 0, 0, 0};
        // An ancestor of the covering picture ends after it and keeps its reach; emptying that
        // would make Draw pass over the whole subtree, the visible part included.
        if (rec.end <= hidden_) rec.reach = SDL_Rect{0, 0, 0, 0};
    }
}

uint64_t SdlTreePainter::SubtreeContent(uint32_t index) const {
    host::Fingerprint f;
    for (uint32_t j = index + 1; j < records_[index].end; ++j) {
        f.Mix(reinterpret_cast<uintptr_t>(records_[j].element));
        f.Mix(records_[j].look);
    }
    return f.h;
}

SDL_Surface* SdlTreePainter::GroupSurface(size_t depth) {
    if (groupSurfaces_.size() <= depth) groupSurfaces_.resize(depth + 1, nullptr);
    return EnsureSurface(groupSurfaces_[depth]) ? groupSurfaces_[depth] : nullptr;
}

// Makes the surface match the frame's size, replacing one of another size. A new surface holds
// none of the old pixels, so callers must fill it before reading.
bool SdlTreePainter::EnsureSurface(SDL_Surface*& surface) {
    if (!frame_) return false;
    if (surface && (surface->w != frame_->w || surface->h != frame_->h)) {
        SDL_FreeSurface(surface);
        surface = nullptr;
    }
    if (!surface)
        surface =
            SDL_CreateRGBSurfaceWithFormat(0, frame_->w, frame_->h, 32, SDL_PIXELFORMAT_ARGB8888);
    return surface != nullptr;
}

// Draws the element without its children. Both passes come through here; in the survey the helpers
// end in Extend and leave the frame alone.
void SdlTreePainter::DrawOwn(const host::Element& e, const host::Rect& r, const Transform& xf,
                             const Style& st) {
    switch (e.Type()) {
        case host::ElementType::Image: {
            auto& im = static_cast<const host::Image&>(e);
            DrawImage(im, im.Sprite(), im.GetColor(), r, xf, st, e.rotation, e.pivot);
            break;
        }
        case host::ElementType::Button: {
            auto& b = static_cast<const host::Button&>(e);
            DrawImage(b, b.CurrentSprite(), b.CurrentColor(), r, xf, st, e.rotation, e.pivot);
            break;
        }
        case host::ElementType::InputField:
            DrawField(static_cast<const host::InputField&>(e), r, xf, st);
            break;
        case host::ElementType::Label:
            DrawLabel(static_cast<const host::Label&>(e), r, xf, st);
            break;
        case host::ElementType::ParticleEffect:
            DrawParticles(static_cast<const host::ParticleEffect&>(e), r, xf, st);
            break;
        case host::ElementType::ScrollGrid:
        case host::ElementType::Element:
            break;
    }
}

// Tries the sprite, then a plain filled rectangle, then a shape from the cache. A sprite whose
// picture is missing falls through to the element's shape.
void SdlTreePainter::DrawImage(const host::Image& im, const std::string& sprite, host::Color color,
                               const host::Rect& r, const Transform& xf, const Style& st,
                               float rotation, const host::Vec2& pivot) {
    SDL_FRect dst = xf.Map(r);
    if (dst.w <= 0 || dst.h <= 0) return;
    SDL_FPoint center{dst.w * pivot.x, dst.h * pivot.y};
    if (!sprite.empty()) {
        int w = 0, h = 0;
        if (SDL_Texture* tex = Picture(sprite, w, h)) {
            if (im.preserveAspect && w > 0 && h > 0) {
                // The smaller factor fits the picture inside the box, and the pivot shares out the
                // spare room. A 200 by 100 picture in a 100 by 100 box has k = 0.5, becomes 100 by
                // 50 and, with pivot.y 0.5, moves down 25.
                float k = std::min(dst.w / w, dst.h / h);
                float nw = w * k, nh = h * k;
                dst.x += (dst.w - nw) * pivot.x;
                dst.y += (dst.h - nh) * pivot.y;
                dst.w = nw;
                dst.h = nh;
                // Measured from the new corner, this is still the pivot of the element's box.
                center = SDL_FPoint{nw * pivot.x, nh * pivot.y};
            }
            // The larger of the two factors decides, so a halved copy is not taken when one axis
            // still needs the detail. The second Picture call also replaces w and h, which Copy
            // needs as the source size.
            const float scale = w > 0 && h > 0 ? std::max(dst.w / w, dst.h / h) : 1.0f;
            if (scale <= 0.5f) tex = Picture(sprite, w, h, scale);
            SdlTextureCache::Entry e{tex, w, h, false, 0};
            Copy(e, dst, Multiply(color, st.tint), st.alpha, rotation, &center, im.fillMethod,
                 im.FillAmount());
            return;
        }
    }
    if (im.shape == host::Shape::None) return;
    host::Color tinted = Multiply(color, st.tint);
    bool plain = im.shape == host::Shape::Rect && !im.gradientFill &&
                 (im.outlineWidth <= 0 || im.outlineColor.a == 0) && rotation == 0 &&
                 im.fillMethod != host::FillMethod::Radial360;
    if (plain) {
        float amount = im.fillMethod == host::FillMethod::None ? 1.0f : im.FillAmount();
        if (amount <= 0) return;
        if (im.fillMethod == host::FillMethod::Horizontal) dst.w *= amount;
        if (im.fillMethod == host::FillMethod::Vertical) {
            dst.y += dst.h * (1 - amount);
            dst.h *= amount;
        }
        // FillRect takes only a colour, so the inherited alpha is folded in here.
        tinted.a = static_cast<uint8_t>(std::lround(tinted.a * st.alpha));
        FillRect(dst, tinted);
        return;
    }
    SdlShapeRenderer::Params params;
    params.shape = im.shape;
    // Built at base, not scale: the cached shape stays the same while the element grows or
    // shrinks.
    params.width = static_cast<int>(std::lround(r.w * xf.base));
    params.height = static_cast<int>(std::lround(r.h * xf.base));
    if (params.width <= 0 || params.height <= 0) return;
    // Where a shape goes does not depend on its picture: the survey neither names nor
    // builds it.
    if (pass_ == Pass::Survey) {
        // Copy returns from the survey before it looks at the entry, so one empty entry serves for
        // all shapes.
        static const SdlTextureCache::Entry kSized{};
        return Copy(kSized, dst, st.tint, st.alpha, rotation, &center, im.fillMethod,
                    im.FillAmount());
    }
    params.fill = color;
    params.fill2 = im.color2;
    params.gradient = im.gradientFill || im.shape == host::Shape::VerticalGradient;
    params.outline = im.outlineColor;
    params.outlineWidth = im.outlineWidth * xf.base;
    params.radius = im.cornerRadius * xf.base;
    std::string key = SdlShapeRenderer::Key(params);
    const SdlTextureCache::Entry* tex = shapes_.Find(key);
    // The rebuild function captures params by value, since the cache may call it long after this
    // call has returned.
    if (!tex)
        tex = shapes_.Insert(key, SdlShapeRenderer::Build(params), SdlShapeRenderer::Opaque(params),
                             0, [params] { return SdlShapeRenderer::Build(params); });
    if (!tex) return;
    // shapes_ is passed as owner so that Copy can ask it for a texture when the entry has only its
    // picture.
    Copy(*tex, dst, st.tint, st.alpha, rotation, &center, im.fillMethod, im.FillAmount(), &shapes_);
}

void SdlTreePainter::DrawLabel(const host::Label& l, const host::Rect& r, const Transform& xf,
                               const Style& st) {
    if (l.Text().empty()) return;
    // Cut before upper-casing, which keeps the number of characters, so a long text costs
    // no more each frame than a text at the limit.
    std::string cut;
    std::string_view bounded = SdlTextLayout::Bounded(l.Text(), cut);
    if (bounded.size() != l.Text().size()) NoteCut(l.Text());
    std::string upper;
    if (l.upperCase) upper = SdlTextLayout::Upper(bounded);
    std::string_view text = l.upperCase ? std::string_view(upper) : bounded;
    // Layout uses the size at rest, so a label that is scaling keeps its line breaks; k then
    // stretches the finished picture. With base 2 and scale 3, k is 1.5.
    int boxW = static_cast<int>(std::lround(r.w * xf.base)),
        boxH = static_cast<int>(std::lround(r.h * xf.base));
    float k = xf.scale / xf.base;
    SDL_FRect box = xf.Map(r);
    // Shadow and text are separate textures, each in its own colour; each is drawn as
    // soon as it is fetched, since fetching the other may evict it.
    auto place = [&](const SdlTextureCache::Entry& tex, float off) {
        SDL_FRect dst{box.x + off, box.y + off, tex.width * k, tex.height * k};
        if (l.hAlign == host::HAlign::Center) dst.x += (box.w - dst.w) * 0.5f;
        if (l.hAlign == host::HAlign::Right) dst.x += box.w - dst.w;
        if (l.vAlign == host::VAlign::Middle) dst.y += (box.h - dst.h) * 0.5f;
        if (l.vAlign == host::VAlign::Bottom) dst.y += box.h - dst.h;
        // The pivot belongs to the element's box, but Copy wants it relative to the text's corner,
        // which alignment has moved.
        SDL_FPoint center{box.x + box.w * l.pivot.x - dst.x, box.y + box.h * l.pivot.y - dst.y};
        Copy(tex, dst, st.tint, st.alpha, l.rotation, &center, host::FillMethod::None, 1, &text_);
    };
    const host::Label::FontSizes sizes = l.DrawnFontSizes();
    const bool wraps = l.Wraps();
    auto text_of = [&](host::Color c) {
        return Text(text, l.font, sizes.preferred * xf.base, sizes.smallest * xf.base, boxW, boxH,
                    wraps, l.hAlign, l.lineSpacing, c);
    };
    // The shadow goes first so that the text covers it. Its offset is 6% of the font size but at
    // least one pixel: 3 pixels at size 50, then stretched by k.
    if (l.shadow.a > 0)
        if (const SdlTextureCache::Entry* sh = text_of(l.shadow))
            place(*sh, std::max(1.0f, sizes.preferred * xf.base * 0.06f) * k);
    if (const SdlTextureCache::Entry* tex = text_of(l.color)) place(*tex, 0);
}

void SdlTreePainter::DrawField(const host::InputField& f, const host::Rect& r, const Transform& xf,
                               const Style& st) {
    DrawImage(f, f.Sprite(), f.GetColor(), r, xf, st, f.rotation, f.pivot);
    const float pad = 24;
    // The padding is 24 units at each side and half that above and below; a field too small for it
    // shows its background alone.
    host::Rect inner{r.x + pad, r.y + pad * 0.5f, r.w - 2 * pad, r.h - pad};
    if (inner.w <= 0 || inner.h <= 0) return;
    bool empty = f.Text().empty();
    std::string cut;
    std::string_view text = SdlTextLayout::Bounded(empty ? f.placeholder : f.Text(), cut);
    if (!empty && text.size() != f.Text().size()) NoteCut(f.Text());
    host::Color color = empty ? f.placeholderColor : f.textColor;
    int boxW = static_cast<int>(std::lround(inner.w * xf.base)),
        boxH = static_cast<int>(std::lround(inner.h * xf.base));
    // A smallest size of 0 turns shrinking off, so typed text keeps its size and runs past the box
    // instead.
    const SdlTextureCache::Entry* tex = text.empty()
                                            ? nullptr
                                            : Text(text, f.font, f.fontSize * xf.base, 0, boxW,
                                                   boxH, f.multiLine, host::HAlign::Left, 1, color);
    float k = xf.scale / xf.base;
    SDL_FRect box = xf.Map(inner);
    PushClip(xf.Map(r));
    float lineH = f.fontSize * 1.2f * xf.scale;
    float textH = tex ? tex->height * k : lineH;
    float y = f.multiLine ? box.y : box.y + (box.h - textH) * 0.5f;
    if (tex) {
        SDL_FRect dst{box.x, y, tex->width * k, tex->height * k};
        // A long single line keeps its end, where the typing happens, in view.
        if (!f.multiLine && dst.w > box.w && !empty) dst.x -= dst.w - box.w;
        // Effect of the shift above: 500 pixels of text in a box of 300 start 200 further left, so
        // both right edges meet.
        Copy(*tex, dst, st.tint, st.alpha, 0, nullptr, host::FillMethod::None, 1, &text_);
    }
    if (f.focused) {
        float caretX = box.x;
        // extra is the width of the last line, so the caret stands after its last character; the
        // limit keeps it at the box's edge when a long line was shifted.
        if (tex && !empty) caretX = std::min(box.x + tex->extra * k, box.x + box.w);
        SDL_FRect caret{caretX + 2 * xf.scale, y + textH - lineH, std::max(2.0f, 3 * xf.scale),
                        lineH};
        host::Color c = Multiply(f.textColor, st.tint);
        c.a = static_cast<uint8_t>(std::lround(c.a * st.alpha));
        FillRect(caret, c);
    }
    PopClip();
}

void SdlTreePainter::DrawParticles(const host::ParticleEffect& p, const host::Rect& r,
                                   const Transform& xf, const Style& st) {
    if (p.Particles().empty()) return;
    using PK = host::ParticleEffect::Kind;
    SdlShapeRenderer::Particle shape = SdlShapeRenderer::Particle::Dot;
    if (p.kind == PK::Money) shape = SdlShapeRenderer::Particle::Note;
    if (p.kind == PK::Confetti) shape = SdlShapeRenderer::Particle::Square;
    if (p.kind == PK::Sparkle) shape = SdlShapeRenderer::Particle::Star;
    // On the software frame each particle is a drawn-ahead sprite copied in one pass; the
    // renderer draws them elsewhere, where turning and scaling cost the hardware nothing.
    const SDL_Surface* source = nullptr;
    SDL_Texture* tex = nullptr;
    int texW = kParticleTexture, texH = kParticleTexture;
    if (frame_) {
        if (p.kind == PK::Money && !p.sprite.empty()) source = ParticlePicture(p.sprite);
        if (!source) source = ParticleSurface(shape);
        if (!source) return;
        texW = source->w;
        texH = source->h;
    } else {
        if (p.kind == PK::Money && !p.sprite.empty()) tex = Picture(p.sprite, texW, texH);
        if (!tex) {
            tex = ParticleTexture(shape);
            texW = texH = kParticleTexture;
        }
        if (!tex) return;
    }
    const bool glow = p.kind == PK::Firework || p.kind == PK::Sparkle;
    const bool spins = p.kind == PK::Money || p.kind == PK::Confetti;
    if (tex) SDL_SetTextureBlendMode(tex, glow ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    SDL_FRect box = xf.Map(r);
    for (const auto& q : p.Particles()) {
        // A maxLife of 0 gives f = 0, and with it a fade of 0 for each kind, so the particle is
        // passed over below.
        float f = q.maxLife > 0 ? std::clamp(q.life / q.maxLife, 0.0f, 1.0f) : 0;
        float fade;
        switch (p.kind) {
            case PK::Firework:
                fade = f;
                break;
            case PK::Sparkle:
                fade = std::sin(kPi * f);
                break;
            default:
                // Full strength until f drops below a quarter, then down to nothing: f = 0.1 gives
                // 0.4.
                fade = std::min(1.0f, f * 4);
                break;
        }
        float a = st.alpha * fade * q.color.a / 255.0f;
        if (a < 1.0f / 255) continue;
        float size = q.size * xf.scale;
        if (p.kind == PK::Sparkle) size *= 0.6f + 0.4f * fade;
        const float cx = box.x + q.x * xf.scale, cy = box.y + q.y * xf.scale;
        host::Color c = Multiply(q.color, st.tint);
        const auto alpha = static_cast<uint8_t>(std::lround(a * 255));
        if (source) {
            // Size and angle go through Quantise and Turn before the survey branches off, so the
            // surveyed box belongs to the sprite that will be drawn.
            const int w = SdlParticleSprites::Quantise(size);
            int h = w;
            if (p.kind == PK::Confetti) h = std::max(1, static_cast<int>(std::lround(w * 0.6f)));
            // Keeps the picture's proportions: a 200 by 100 source at width 40 is 20 high.
            if (p.kind == PK::Money)
                h = std::max(1, static_cast<int>(std::lround(float(w) * texH / std::max(texW, 1))));
            const int turn = spins ? SdlParticleSprites::Turn(q.angle) : 0;
            if (pass_ == Pass::Survey) {
                // The turned box holds the sprite, which need not be built for the survey
                // (nor ever, when something covers it).
                int boxW = 0, boxH = 0;
                SdlParticleSprites::Box(w, h, turn, boxW, boxH);
                const float x = std::round(cx - boxW * 0.5f), y = std::round(cy - boxH * 0.5f);
                Extend(SDL_FRect{x, y, float(boxW), float(boxH)});
                continue;
            }
            // The source's address serves as part of the sprite's key, so the source must outlive
            // its sprites.
            const SdlParticleSprites::Sprite* sprite =
                sprites_.Get(reinterpret_cast<uintptr_t>(source), source, w, h, turn);
            if (!sprite || !sprite->pixels) continue;
            const int x = sprite->X(cx), y = sprite->Y(cy);
            const SDL_Rect from{0, 0, sprite->pixels->w, sprite->pixels->h};
            SyncDirect();
            const host::Color tint{c.r, c.g, c.b, alpha};
            if (glow)
                SdlBlitter::AddTinted(frame_, sprite->pixels, from, x, y, tint, clips_.back());
            else
                SdlBlitter::OverTinted(frame_, sprite->pixels, from, x, y, tint, clips_.back());
            continue;
        }
        float w = size, h = size;
        if (p.kind == PK::Confetti) h = size * 0.6f;
        if (p.kind == PK::Money && texW > 0) h = size * texH / std::max(texW, 1);
        SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, w, h};
        if (pass_ == Pass::Survey) {
            Extend(dst, spins ? float(q.angle) : 0.0f);
            continue;
        }
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, alpha);
        Queued();
        if (spins)
            SDL_RenderCopyExF(renderer_, tex, nullptr, &dst, q.angle, nullptr, SDL_FLIP_NONE);
        else
            SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
    }
    // Leaves the shared texture with ordinary blending for its next user.
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
}

// Returns an entry for the text, built if needed, or null when it is invisible or cannot be made.
// During the survey the entry may hold sizes alone, with neither texture nor picture, which Copy
// accepts there because it returns before using them.
const SdlTextureCache::Entry* SdlTreePainter::Text(std::string_view text, host::Font font,
                                                   float size, float minSize, int boxW, int boxH,
                                                   bool wrap, host::HAlign align, float lineSpacing,
                                                   host::Color color) {
    if (color.a == 0) return nullptr;
    // Whole pixels, at least 4. minPx stays 0 when no smallest size is asked for, and TextTexture
    // then does not shrink the text.
    int px = std::max(4, static_cast<int>(std::lround(size)));
    int minPx = minSize > 0 ? std::max(4, static_cast<int>(std::lround(minSize))) : 0;
    // The survey only needs a text's size: it asks the sizes it has seen before naming the
    // texture, which costs more than the rest of surveying the label.
    host::Fingerprint fp;
    fp.Text(text);
    for (int v :
         {static_cast<int>(font), px, minPx, boxW, boxH, wrap ? 1 : 0, static_cast<int>(align)})
        fp.Mix(uint64_t(uint32_t(v)));
    fp.Float(lineSpacing);
    fp.Col(color);
    if (pass_ == Pass::Survey) {
        auto seen = textSizes_.find(fp.h);
        if (seen != textSizes_.end()) return &seen->second;
    }
    const SdlTextureCache::Entry* found =
        TextTexture(text, font, px, minPx, boxW, boxH, wrap, align, lineSpacing, color);
    if (found) {
        if (textSizes_.size() >= kTextSizesKept) textSizes_.clear();
        SdlTextureCache::Entry sized;
        sized.width = found->width;
        sized.height = found->height;
        sized.extra = found->extra;
        textSizes_[fp.h] = sized;
    }
    return found;
}

const SdlTextureCache::Entry* SdlTreePainter::TextTexture(std::string_view text, host::Font font,
                                                          int px, int minPx, int boxW, int boxH,
                                                          bool wrap, host::HAlign align,
                                                          float lineSpacing, host::Color color) {
    char head[96];
    // The key names only what shapes the picture. The box width counts when wrapping or shrinking,
    // the height only when shrinking, so otherwise equal labels in different boxes share a
    // picture. The text comes last, after the bar, so its contents cannot be read as one of the
    // numbers.
    std::snprintf(head, sizeof head, "T%d:%d:%d:%d:%dx%d:%d:%ld:%02x%02x%02x%02x|",
                  static_cast<int>(font), px, minPx, wrap ? boxW : 0, minPx ? boxW : 0,
                  minPx ? boxH : 0, static_cast<int>(align), std::lround(lineSpacing * 100),
                  color.r, color.g, color.b, color.a);
    std::string key = head;
    key += text;
    if (const SdlTextureCache::Entry* hit = text_.Find(key)) return hit;
    TTF_Font* f = fonts_.Get(font, px);
    if (!f) return nullptr;
    int wrapW = wrap ? boxW : 0;
    int fittedPx = px;
    SdlTextLayout::Lines lines = SdlTextLayout::Wrap(f, text, wrapW, lineSpacing);
    auto fits = [&](const SdlTextLayout::Lines& l) { return l.height <= boxH && l.width <= boxW; };
    if (minPx > 0 && minPx < px && !fits(lines)) {
        // The largest size from the minimum up that fits; the minimum when none does.
        int lo = minPx, hi = px - 1;
        // A binary search that relies on smaller sizes fitting wherever a larger one does. lo is
        // the size to use so far and bestLines its layout. With 20 to 39 open and 27 the largest
        // that fits, it tries 30, 25, 27 and 28 and ends at 27.
        TTF_Font* best = fonts_.Get(font, lo);
        SdlTextLayout::Lines bestLines =
            best ? SdlTextLayout::Wrap(best, text, wrapW, lineSpacing) : lines;
        while (lo < hi) {
            // Rounding up makes lo = mid an advance; rounded down, lo 26 and hi 27 would try 26
            // forever.
            int mid = (lo + hi + 1) / 2;
            TTF_Font* m = fonts_.Get(font, mid);
            if (!m) break;
            SdlTextLayout::Lines ml = SdlTextLayout::Wrap(m, text, wrapW, lineSpacing);
            if (fits(ml)) {
                lo = mid;
                best = m;
                bestLines = std::move(ml);
            } else {
                hi = mid - 1;
            }
        }
        if (best) {
            f = fonts_.Get(font, lo);
            fittedPx = lo;
            lines = std::move(bestLines);
        }
    }
    if (!f) return nullptr;
    SDL_Surface* surface = SdlTextLayout::Render(f, lines, align, color);
    if (!surface) return nullptr;
    // Read before lines is moved into the rebuild function below; DrawField places its caret by
    // it.
    const int last = lines.widths.empty() ? 0 : lines.widths.back();
    // The rebuild function keeps the font's size instead of its pointer and asks fonts_ again when
    // it runs. It keeps the finished lines too, so the texture made later matches the picture
    // without another wrap.
    return text_.Insert(key, surface, false, last,
                        [this, font, size = fittedPx, lines = std::move(lines), align, color] {
                            TTF_Font* again = fonts_.Get(font, size);
                            return again ? SdlTextLayout::Render(again, lines, align, color)
                                         : nullptr;
                        });
}

// Takes size and wrapWidth as pixels, without the viewport's scale, and goes through the same cut
// and wrap as drawing. Empty text or a missing font gives the default TextSize.
host::TextSize SdlTreePainter::Measure(host::Font font, float size, std::string_view text,
                                       float wrapWidth) {
    host::TextSize out;
    if (text.empty()) return out;
    TTF_Font* f = fonts_.Get(font, std::max(4, static_cast<int>(std::lround(size))));
    if (!f) return out;
    std::string cut;
    SdlTextLayout::Lines lines =
        SdlTextLayout::Wrap(f, SdlTextLayout::Bounded(text, cut),
                            wrapWidth > 0 ? static_cast<int>(std::lround(wrapWidth)) : 0, 1.0f);
    out.width = float(lines.width);
    out.height = float(lines.height);
    out.lines = static_cast<int>(lines.lines.size());
    return out;
}

void SdlTreePainter::NoteCut(std::string_view text) {
    size_t hash = std::hash<std::string_view>{}(text);
    // Labels are drawn frame after frame; remembering the hash keeps the warning from being
    // repeated for the same text.
    if (!cutTexts_.insert(hash).second) return;
    size_t end = std::min<size_t>(text.size(), 60);
    // Steps back to the start of a character so that the excerpt does not end inside one: if byte
    // 60 continues a character begun at 59, the excerpt stops before 59.
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    host::Log::Warning(
        "Screen", "a text of " + std::to_string(text.size()) + " bytes is drawn cut to its first " +
                      std::to_string(SdlTextLayout::kMaxCharacters) + " characters: \"" +
                      std::string(text.substr(0, end)) + "...\"");
}

// Places an entry with colour, opacity, turn and partial fill. It takes the cheapest way that can
// do the job: nothing but bounds in the survey, a direct copy when there is a frame, a kept
// picture and no rotation, and the renderer for the rest.
void SdlTreePainter::Copy(const SdlTextureCache::Entry& tex, const SDL_FRect& dstIn,
                          host::Color color, float alpha, float rotation, const SDL_FPoint* center,
                          host::FillMethod fill, float amount, SdlTextureCache* owner) {
    if (fill == host::FillMethod::None) amount = 1;
    if (amount <= 0) return;
    auto a = static_cast<uint8_t>(std::lround(color.a * std::clamp(alpha, 0.0f, 1.0f)));
    if (a == 0) return;
    // A partial fill is surveyed as the full rectangle, which may redraw too much but not too
    // little.
    if (pass_ == Pass::Survey) return Extend(dstIn, rotation, center);
    SDL_FRect dst = dstIn;
    SDL_Rect src{0, 0, tex.width, tex.height};

    if (fill == host::FillMethod::Radial360 && amount < 1 && frame_ && tex.pixels &&
        rotation == 0) {
        SyncDirect();
        SdlBlitter::OverRadial(frame_, tex.pixels, src, dst,
                               host::Color{color.r, color.g, color.b, a}, amount, clips_.back());
        return;
    }
    // Past the direct copies only the renderer draws: an entry kept as a picture alone gets
    // its texture now.
    const bool direct = frame_ && tex.pixels && rotation == 0 &&
                        !(fill == host::FillMethod::Radial360 && amount < 1);
    SDL_Texture* t = tex.texture;
    // t may stay null in the direct case, where each way out lies before the renderer calls that
    // use it.
    if (!t && !direct) t = owner ? owner->Texture(tex) : nullptr;
    if (!t && !direct) return;
    if (fill == host::FillMethod::Radial360 && amount < 1) {
        // A fan from the centre, clockwise from the top, cut along the texture's edges:
        // the corners are fan points too, so every triangle edge is a straight cut.
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        float sweep = amount * 2 * kPi;
        // The fan's edges: the start, each corner of the square passed on the way, and the end.
        // Half filled, they are at 0, 45, 135 and 180 degrees, which makes three triangles.
        std::vector<float> angles{0};
        for (float corner : {kPi / 4, 3 * kPi / 4, 5 * kPi / 4, 7 * kPi / 4})
            if (corner < sweep) angles.push_back(corner);
        angles.push_back(sweep);
        SDL_Color vc{color.r, color.g, color.b, a};
        // A turned fan (a wheel's sector) turns about the element's pivot as a copy would.
        const float turn = rotation * kPi / 180, tc = std::cos(turn), ts = std::sin(turn);
        const SDL_FPoint pivot = center ? SDL_FPoint{dst.x + center->x, dst.y + center->y}
                                        : SDL_FPoint{dst.x + dst.w * 0.5f, dst.y + dst.h * 0.5f};
        auto place = [&](float x, float y) {
            const float rx = x - pivot.x, ry = y - pivot.y;
            return SDL_FPoint{pivot.x + rx * tc - ry * ts, pivot.y + rx * ts + ry * tc};
        };
        auto point = [&](float ang) {
            float dx = std::sin(ang), dy = -std::cos(ang);
            // Stretches the direction until it touches the unit square. At 45 degrees dx is 0.707
            // and k is 0.707, giving u = 1 and v = 0, the top right corner.
            float k = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
            float u = 0.5f + dx * k, v = 0.5f + dy * k;
            return SDL_Vertex{place(dst.x + u * dst.w, dst.y + v * dst.h), vc, SDL_FPoint{u, v}};
        };
        SDL_Vertex mid{place(dst.x + dst.w * 0.5f, dst.y + dst.h * 0.5f), vc,
                       SDL_FPoint{0.5f, 0.5f}};
        std::vector<SDL_Vertex> verts;
        for (size_t i = 0; i + 1 < angles.size(); ++i) {
            verts.push_back(mid);
            verts.push_back(point(angles[i]));
            verts.push_back(point(angles[i + 1]));
        }
        SDL_RenderGeometry(renderer_, t, verts.data(), static_cast<int>(verts.size()), nullptr, 0);
        Queued();
        return;
    }
    if (fill == host::FillMethod::Horizontal && amount < 1) {
        // Source and destination shrink together, so the picture is uncovered, not squeezed. At
        // least one column is kept, as an empty source would have nothing to copy.
        src.w = std::max(1, static_cast<int>(std::lround(tex.width * amount)));
        dst.w *= amount;
    } else if (fill == host::FillMethod::Vertical && amount < 1) {
        int keep = std::max(1, static_cast<int>(std::lround(tex.height * amount)));
        // Fills from the bottom: of 80 rows at a quarter, keep is 20 and src starts at row 60,
        // while the destination starts three quarters of the way down.
        src.y = tex.height - keep;
        src.h = keep;
        dst.y += dst.h * (1 - amount);
        dst.h *= amount;
    }
    bool unscaled = Near(dst.w, float(src.w)) && Near(dst.h, float(src.h));
    if (frame_ && tex.pixels && unscaled && rotation == 0) {
        SyncDirect();
        SdlBlitter::OverTinted(frame_, tex.pixels, src, static_cast<int>(std::lround(dst.x)),
                               static_cast<int>(std::lround(dst.y)),
                               host::Color{color.r, color.g, color.b, a}, clips_.back());
        return;
    }
    if (frame_ && tex.pixels && rotation == 0) {
        // A picture growing or shrinking (a pulse, a window scaling in) is stretched here
        // too: through the renderer each such copy costs several times as much.
        SyncDirect();
        SdlBlitter::OverScaled(frame_, tex.pixels, src, dst,
                               host::Color{color.r, color.g, color.b, a}, clips_.back());
        return;
    }
    // The texture keeps the last values set, and other elements may draw with it too, so they are
    // set for each copy.
    SDL_SetTextureColorMod(t, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(t, a);
    SDL_SetTextureBlendMode(t, tex.opaque && a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    Queued();
    if (rotation != 0) {
        SDL_RenderCopyExF(renderer_, t, &src, &dst, rotation, center, SDL_FLIP_NONE);
        return;
    }
    // At rest a texture is drawn at the size it was built for: a whole-pixel copy with no
    // filtering.
    if (unscaled) {
        SDL_Rect d{static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)),
                   src.w, src.h};
        SDL_RenderCopy(renderer_, t, &src, &d);
    } else {
        SDL_RenderCopyF(renderer_, t, &src, &dst);
    }
}

// Gives the picture's texture and, through w and h, the size of the one chosen. The first request
// loads it and builds halved copies; a failed load is remembered too, so it is not tried again
// each frame.
SDL_Texture* SdlTreePainter::Picture(const std::string& path, int& w, int& h, float scale) {
    auto it = picturesCache_.find(path);
    if (it == picturesCache_.end()) {
        PictureEntry pe;
        SDL_Surface* s = pictures_ ? pictures_(path) : nullptr;
        if (s) {
            pe.texture = SDL_CreateTextureFromSurface(renderer_, s);
            pe.w = s->w;
            pe.h = s->h;
            if (pe.texture) {
                SDL_SetTextureBlendMode(pe.texture, SDL_BLENDMODE_BLEND);
                SDL_Surface* level = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
                // Stops before a side would drop below 8: 200 by 100 gives 100 by 50, 50 by 25 and
                // 25 by 12.
                while (level && level->w >= 2 * kSmallestLevel && level->h >= 2 * kSmallestLevel) {
                    SDL_Surface* half = Halved(level);
                    SDL_FreeSurface(level);
                    level = half;
                    SDL_Texture* t =
                        level ? SDL_CreateTextureFromSurface(renderer_, level) : nullptr;
                    // level may be null here or a surface that got no texture; the check after the
                    // loop frees it in the latter case.
                    if (!t) break;
                    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                    pe.smaller.push_back({t, level->w, level->h});
                }
                if (level) SDL_FreeSurface(level);
            }
            SDL_FreeSurface(s);
        }
        // A missing picture is reported once and then drawn as the element's shape.
        if (!pe.texture) host::Log::Warning("Screen", "picture \"" + path + "\" not found");
        it = picturesCache_.emplace(path, pe).first;
    }
    const PictureEntry& pe = it->second;
    w = pe.w;
    h = pe.h;
    SDL_Texture* tex = pe.texture;
    // The copies run from large to small, and the last one that still covers the needed size is
    // taken. For 200 by 100 at scale 0.3, 60 by 30 is needed: 100 by 50 serves, 50 by 25 is too
    // small.
    for (const PictureEntry::Level& level : pe.smaller) {
        if (level.w < pe.w * scale || level.h < pe.h * scale) break;
        tex = level.texture;
        w = level.w;
        h = level.h;
    }
    return tex;
}

// The painter owns the surface. A failed build leaves null in the slot and is tried again on the
// next call.
const SDL_Surface* SdlTreePainter::ParticleSurface(SdlShapeRenderer::Particle kind) {
    SDL_Surface*& s = particleSurfaces_[static_cast<int>(kind)];
    if (!s) s = SdlShapeRenderer::BuildParticle(kind, kParticleTexture);
    return s;
}

// Loads a particle picture as an ARGB8888 surface for direct drawing, where Picture makes
// textures. A failure is stored as null and not tried again until the caches are cleared.
const SDL_Surface* SdlTreePainter::ParticlePicture(const std::string& path) {
    auto it = particlePictures_.find(path);
    if (it == particlePictures_.end()) {
        SDL_Surface* s = pictures_ ? pictures_(path) : nullptr;
        SDL_Surface* argb = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (s) SDL_FreeSurface(s);
        // A missing picture is reported once and then drawn as the particle's shape.
        if (!argb) host::Log::Warning("Screen", "picture \"" + path + "\" not found");
        it = particlePictures_.emplace(path, argb).first;
    }
    return it->second;
}

// Unlike in ParticleSurface, a failure is stored and returned from then on until the caches are
// cleared.
SDL_Texture* SdlTreePainter::ParticleTexture(SdlShapeRenderer::Particle kind) {
    int k = static_cast<int>(kind);
    auto it = particleTextures_.find(k);
    if (it != particleTextures_.end()) return it->second;
    SDL_Surface* s = SdlShapeRenderer::BuildParticle(kind, kParticleTexture);
    SDL_Texture* t = s ? SDL_CreateTextureFromSurface(renderer_, s) : nullptr;
    if (s) SDL_FreeSurface(s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    particleTextures_[k] = t;
    return t;
}

// Rounds outward, so a pixel partly inside stays drawable: 10.4 to 15.2 becomes x 10, width 6. The
// result is cut by the clip already in force, so a child cannot widen it. Both the renderer and
// clips_ are set, as direct drawing takes its clip from the latter.
void SdlTreePainter::PushClip(const SDL_FRect& r) {
    SDL_Rect c{static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
               static_cast<int>(std::ceil(r.x + r.w) - std::floor(r.x)),
               static_cast<int>(std::ceil(r.y + r.h) - std::floor(r.y))};
    if (!clips_.empty()) {
        SDL_Rect out;
        if (!SDL_IntersectRect(&c, &clips_.back(), &out))
            out = SDL_Rect{clips_.back().x, clips_.back().y, 0, 0};
        c = out;
    }
    clips_.push_back(c);
    SDL_RenderSetClipRect(renderer_, &c);
}

// Undoes one PushClip, so calls must be paired; with the stack empty the renderer draws unclipped.
void SdlTreePainter::PopClip() {
    if (!clips_.empty()) clips_.pop_back();
    if (clips_.empty())
        SDL_RenderSetClipRect(renderer_, nullptr);
    else
        SDL_RenderSetClipRect(renderer_, &clips_.back());
}

}  // namespace desktop
