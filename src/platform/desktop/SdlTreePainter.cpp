#include "platform/desktop/SdlTreePainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/log.h"
#include "platform/desktop/SdlBlitter.h"

namespace desktop {

namespace {

constexpr float kDesignW = 1080, kDesignH = 1920;
constexpr float kPi = 3.14159265358979f;
constexpr size_t kTextBudget = 24u << 20;   // texels of rendered text kept
constexpr size_t kShapeBudget = 48u << 20;  // texels of shapes kept
constexpr int kParticleTexture = 32;

host::Color Multiply(host::Color a, host::Color b) {
    auto m = [](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x * y + 127) / 255); };
    return host::Color{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

bool Near(float a, float b) { return std::fabs(a - b) < 0.5f; }

}  // namespace

SdlTreePainter::SdlTreePainter(SDL_Renderer* renderer, SdlFontCache& fonts, PictureLoader pictures,
                               SDL_Surface* frame)
    : renderer_(renderer),
      frame_(frame && frame->format->format == SDL_PIXELFORMAT_ARGB8888 ? frame : nullptr),
      fonts_(fonts),
      pictures_(std::move(pictures)),
      text_(renderer, kTextBudget, frame_ != nullptr),
      shapes_(renderer, kShapeBudget, frame_ != nullptr) {}

void SdlTreePainter::SyncDirect() {
    if (!queued_) return;
    SDL_RenderFlush(renderer_);
    queued_ = false;
}

void SdlTreePainter::FillRect(const SDL_FRect& r, host::Color c) {
    if (c.a == 0) return;
    if (frame_) {
        SyncDirect();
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

SdlTreePainter::~SdlTreePainter() { ClearCaches(); }

void SdlTreePainter::ClearCaches() {
    text_.Clear();
    shapes_.Clear();
    for (auto& [k, p] : picturesCache_)
        if (p.texture) SDL_DestroyTexture(p.texture);
    picturesCache_.clear();
    for (auto& [k, t] : particleTextures_) SDL_DestroyTexture(t);
    particleTextures_.clear();
}

void SdlTreePainter::Paint(const host::Element& root, const SDL_Rect& viewport) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    clips_.clear();
    int tw = 0, th = 0;
    SDL_GetRendererOutputSize(renderer_, &tw, &th);
    clips_.push_back(SDL_Rect{0, 0, tw, th});
    const host::Color black{0, 0, 0, 255};
    if (CoversFrame(root)) {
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
    PushClip(SDL_FRect{float(viewport.x), float(viewport.y), float(viewport.w), float(viewport.h)});
    float s = viewport.w / kDesignW;
    Transform xf{s, float(viewport.x), float(viewport.y), s};
    host::Rect frame{0, 0, kDesignW, kDesignH};
    // A parentless tree spans the frame; a subtree is drawn where it hangs.
    Draw(root, root.Parent() ? root.WorldRect(frame) : frame, xf, Style{});
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SyncDirect();
}

bool SdlTreePainter::CoversFrame(const host::Element& root) {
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
        host::Rect r = im.LocalRect(host::Rect{0, 0, kDesignW, kDesignH});
        return r.x <= 0 && r.y <= 0 && r.x + r.w >= kDesignW && r.y + r.h >= kDesignH;
    }
    return false;
}

void SdlTreePainter::Draw(const host::Element& e, const host::Rect& r, Transform xf, Style st) {
    if (!e.Active()) return;
    float alpha = st.alpha * e.alpha;
    if (alpha < 1.0f / 255) return;
    if (e.scale != 1.0f) {
        float px = r.x + r.w * e.pivot.x, py = r.y + r.h * e.pivot.y;
        xf.ox += px * (1 - e.scale) * xf.scale;
        xf.oy += py * (1 - e.scale) * xf.scale;
        xf.scale *= e.scale;
    }
    st.alpha = alpha;
    st.tint = Multiply(st.tint, e.tint);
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
    bool clip = e.Type() == host::ElementType::ScrollGrid;
    if (clip) PushClip(xf.Map(r));
    for (auto& c : e.Children())
        if (c->Active()) Draw(*c, c->LocalRect(r), xf, st);
    if (clip) PopClip();
}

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
                float k = std::min(dst.w / w, dst.h / h);
                float nw = w * k, nh = h * k;
                dst.x += (dst.w - nw) * pivot.x;
                dst.y += (dst.h - nh) * pivot.y;
                dst.w = nw;
                dst.h = nh;
                center = SDL_FPoint{nw * pivot.x, nh * pivot.y};
            }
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
        tinted.a = static_cast<uint8_t>(std::lround(tinted.a * st.alpha));
        FillRect(dst, tinted);
        return;
    }
    SdlShapeRenderer::Params params;
    params.shape = im.shape;
    params.width = static_cast<int>(std::lround(r.w * xf.base));
    params.height = static_cast<int>(std::lround(r.h * xf.base));
    if (params.width <= 0 || params.height <= 0) return;
    params.fill = color;
    params.fill2 = im.color2;
    params.gradient = im.gradientFill || im.shape == host::Shape::VerticalGradient;
    params.outline = im.outlineColor;
    params.outlineWidth = im.outlineWidth * xf.base;
    params.radius = im.cornerRadius * xf.base;
    std::string key = SdlShapeRenderer::Key(params);
    const SdlTextureCache::Entry* tex = shapes_.Find(key);
    if (!tex)
        tex = shapes_.Insert(key, SdlShapeRenderer::Build(params), SdlShapeRenderer::Opaque(params));
    if (!tex) return;
    Copy(*tex, dst, st.tint, st.alpha, rotation, &center, im.fillMethod, im.FillAmount());
}

void SdlTreePainter::DrawLabel(const host::Label& l, const host::Rect& r, const Transform& xf,
                               const Style& st) {
    if (l.Text().empty()) return;
    std::string upper;
    if (l.upperCase) upper = SdlTextLayout::Upper(l.Text());
    const std::string& text = l.upperCase ? upper : l.Text();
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
        SDL_FPoint center{box.x + box.w * l.pivot.x - dst.x, box.y + box.h * l.pivot.y - dst.y};
        Copy(tex, dst, st.tint, st.alpha, l.rotation, &center, host::FillMethod::None, 1);
    };
    auto text_of = [&](host::Color c) {
        return Text(text, l.font, l.fontSize * xf.base, l.minFontSize * xf.base, boxW, boxH, l.wrap,
                    l.hAlign, l.lineSpacing, c);
    };
    if (l.shadow.a > 0)
        if (const SdlTextureCache::Entry* sh = text_of(l.shadow))
            place(*sh, std::max(1.0f, l.fontSize * xf.base * 0.06f) * k);
    if (const SdlTextureCache::Entry* tex = text_of(l.color)) place(*tex, 0);
}

void SdlTreePainter::DrawField(const host::InputField& f, const host::Rect& r, const Transform& xf,
                               const Style& st) {
    DrawImage(f, f.Sprite(), f.GetColor(), r, xf, st, f.rotation, f.pivot);
    const float pad = 24;
    host::Rect inner{r.x + pad, r.y + pad * 0.5f, r.w - 2 * pad, r.h - pad};
    if (inner.w <= 0 || inner.h <= 0) return;
    bool empty = f.Text().empty();
    const std::string& text = empty ? f.placeholder : f.Text();
    host::Color color = empty ? f.placeholderColor : f.textColor;
    int boxW = static_cast<int>(std::lround(inner.w * xf.base)),
        boxH = static_cast<int>(std::lround(inner.h * xf.base));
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
        Copy(*tex, dst, st.tint, st.alpha, 0, nullptr, host::FillMethod::None, 1);
    }
    if (f.focused) {
        float caretX = box.x;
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
    SDL_Texture* tex = nullptr;
    int texW = kParticleTexture, texH = kParticleTexture;
    if (p.kind == PK::Money && !p.sprite.empty()) tex = Picture(p.sprite, texW, texH);
    if (!tex) {
        SdlShapeRenderer::Particle shape = SdlShapeRenderer::Particle::Dot;
        if (p.kind == PK::Money) shape = SdlShapeRenderer::Particle::Note;
        if (p.kind == PK::Confetti) shape = SdlShapeRenderer::Particle::Square;
        if (p.kind == PK::Sparkle) shape = SdlShapeRenderer::Particle::Star;
        tex = ParticleTexture(shape);
        texW = texH = kParticleTexture;
    }
    if (!tex) return;
    bool glow = p.kind == PK::Firework || p.kind == PK::Sparkle;
    SDL_SetTextureBlendMode(tex, glow ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    SDL_FRect box = xf.Map(r);
    for (const auto& q : p.Particles()) {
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
                fade = std::min(1.0f, f * 4);
                break;
        }
        float a = st.alpha * fade * q.color.a / 255.0f;
        if (a < 1.0f / 255) continue;
        float size = q.size * xf.scale;
        if (p.kind == PK::Sparkle) size *= 0.6f + 0.4f * fade;
        float w = size, h = size;
        if (p.kind == PK::Confetti) h = size * 0.6f;
        if (p.kind == PK::Money && texW > 0) h = size * texH / std::max(texW, 1);
        SDL_FRect dst{box.x + q.x * xf.scale - w * 0.5f, box.y + q.y * xf.scale - h * 0.5f, w, h};
        host::Color c = Multiply(q.color, st.tint);
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, static_cast<uint8_t>(std::lround(a * 255)));
        bool spins = p.kind == PK::Money || p.kind == PK::Confetti;
        Queued();
        if (spins)
            SDL_RenderCopyExF(renderer_, tex, nullptr, &dst, q.angle, nullptr, SDL_FLIP_NONE);
        else
            SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
}

const SdlTextureCache::Entry* SdlTreePainter::Text(const std::string& text, host::Font font,
                                                   float size, float minSize, int boxW, int boxH,
                                                   bool wrap, host::HAlign align, float lineSpacing,
                                                   host::Color color) {
    if (color.a == 0) return nullptr;
    int px = std::max(4, static_cast<int>(std::lround(size)));
    int minPx = minSize > 0 ? std::max(4, static_cast<int>(std::lround(minSize))) : 0;
    char head[96];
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
    SdlTextLayout::Lines lines = SdlTextLayout::Wrap(f, text, wrapW, lineSpacing);
    auto fits = [&](const SdlTextLayout::Lines& l) { return l.height <= boxH && l.width <= boxW; };
    if (minPx > 0 && minPx < px && !fits(lines)) {
        // The largest size from the minimum up that fits; the minimum when none does.
        int lo = minPx, hi = px - 1;
        TTF_Font* best = fonts_.Get(font, lo);
        SdlTextLayout::Lines bestLines =
            best ? SdlTextLayout::Wrap(best, text, wrapW, lineSpacing) : lines;
        while (lo < hi) {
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
            lines = std::move(bestLines);
        }
    }
    if (!f) return nullptr;
    SDL_Surface* surface = SdlTextLayout::Render(f, lines, align, color);
    if (!surface) return nullptr;
    return text_.Insert(key, surface, false, lines.widths.empty() ? 0 : lines.widths.back());
}

host::TextSize SdlTreePainter::Measure(host::Font font, float size, std::string_view text,
                                       float wrapWidth) {
    host::TextSize out;
    if (text.empty()) return out;
    TTF_Font* f = fonts_.Get(font, std::max(4, static_cast<int>(std::lround(size))));
    if (!f) return out;
    SdlTextLayout::Lines lines = SdlTextLayout::Wrap(
        f, text, wrapWidth > 0 ? static_cast<int>(std::lround(wrapWidth)) : 0, 1.0f);
    out.width = float(lines.width);
    out.height = float(lines.height);
    out.lines = static_cast<int>(lines.lines.size());
    return out;
}

void SdlTreePainter::Copy(const SdlTextureCache::Entry& tex, const SDL_FRect& dstIn,
                          host::Color color, float alpha, float rotation, const SDL_FPoint* center,
                          host::FillMethod fill, float amount) {
    if (fill == host::FillMethod::None) amount = 1;
    if (amount <= 0) return;
    auto a = static_cast<uint8_t>(std::lround(color.a * std::clamp(alpha, 0.0f, 1.0f)));
    if (a == 0) return;
    SDL_Texture* t = tex.texture;
    SDL_FRect dst = dstIn;
    SDL_Rect src{0, 0, tex.width, tex.height};

    if (fill == host::FillMethod::Radial360 && amount < 1) {
        // A fan from the centre, clockwise from the top, cut along the texture's edges:
        // the corners are fan points too, so every triangle edge is a straight cut.
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        float sweep = amount * 2 * kPi;
        std::vector<float> angles{0};
        for (float corner : {kPi / 4, 3 * kPi / 4, 5 * kPi / 4, 7 * kPi / 4})
            if (corner < sweep) angles.push_back(corner);
        angles.push_back(sweep);
        SDL_Color vc{color.r, color.g, color.b, a};
        auto point = [&](float ang) {
            float dx = std::sin(ang), dy = -std::cos(ang);
            float k = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
            float u = 0.5f + dx * k, v = 0.5f + dy * k;
            return SDL_Vertex{SDL_FPoint{dst.x + u * dst.w, dst.y + v * dst.h}, vc,
                              SDL_FPoint{u, v}};
        };
        SDL_Vertex mid{SDL_FPoint{dst.x + dst.w * 0.5f, dst.y + dst.h * 0.5f}, vc,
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
        src.w = std::max(1, static_cast<int>(std::lround(tex.width * amount)));
        dst.w *= amount;
    } else if (fill == host::FillMethod::Vertical && amount < 1) {
        int keep = std::max(1, static_cast<int>(std::lround(tex.height * amount)));
        src.y = tex.height - keep;
        src.h = keep;
        dst.y += dst.h * (1 - amount);
        dst.h *= amount;
    }
    bool unscaled = Near(dst.w, float(src.w)) && Near(dst.h, float(src.h));
    bool plain = color.r == 255 && color.g == 255 && color.b == 255 && a == 255;
    if (frame_ && tex.pixels && unscaled && plain && rotation == 0) {
        SyncDirect();
        SdlBlitter::Over(frame_, tex.pixels, src, static_cast<int>(std::lround(dst.x)),
                         static_cast<int>(std::lround(dst.y)), clips_.back());
        return;
    }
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

SDL_Texture* SdlTreePainter::Picture(const std::string& path, int& w, int& h) {
    auto it = picturesCache_.find(path);
    if (it == picturesCache_.end()) {
        PictureEntry pe;
        SDL_Surface* s = pictures_ ? pictures_(path) : nullptr;
        if (s) {
            pe.texture = SDL_CreateTextureFromSurface(renderer_, s);
            pe.w = s->w;
            pe.h = s->h;
            SDL_FreeSurface(s);
            if (pe.texture) SDL_SetTextureBlendMode(pe.texture, SDL_BLENDMODE_BLEND);
        }
        // A missing picture is reported once and then drawn as the element's shape.
        if (!pe.texture) host::Log::Warning("Screen", "picture \"" + path + "\" not found");
        it = picturesCache_.emplace(path, pe).first;
    }
    w = it->second.w;
    h = it->second.h;
    return it->second.texture;
}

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

void SdlTreePainter::PopClip() {
    if (!clips_.empty()) clips_.pop_back();
    if (clips_.empty())
        SDL_RenderSetClipRect(renderer_, nullptr);
    else
        SDL_RenderSetClipRect(renderer_, &clips_.back());
}

}  // namespace desktop
