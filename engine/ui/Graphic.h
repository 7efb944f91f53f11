// Things that draw in a canvas and can catch the pointer: the base Graphic (draws nothing, so on
// its own it is an invisible touch area), Image and Text.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/tween/Tween.h"
#include "engine/ui/LayoutMath.h"
#include "engine/ui/MeshModifier.h"

namespace engine::render {
class TextureCache;
struct Image;
}  // namespace engine::render

namespace engine::ui {

class RectTransform;

struct DrawContext {
    render::DrawList& list;
    render::TextureCache& textures;
    float alpha = 1.0f;  // product of the canvas groups above
};

render::Rgba toRgba(Color c, float alphaFactor = 1.0f);
// The four world corners of a rect in `t`'s local space, as a quad of the whole picture.
render::Quad worldQuad(const Transform& t, const Rect& r);

class Graphic : public Behaviour, public AlphaTarget {
public:
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    float alpha() const override { return color_.a; }
    void setAlpha(float a) override { color_.a = a < 0 ? 0 : (a > 1 ? 1 : a); }
    // Multiplies the colour; buttons use it for their pressed and disabled looks.
    Color tint() const { return tint_; }
    void setTint(Color c) { tint_ = c; }
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool v) { raycastTarget_ = v; }
    // Drawn without colour (the gray material of a picture, greyed colours of a text).
    bool gray() const { return gray_; }
    void setGray(bool g) { gray_ = g; }

    RectTransform& rectTransform() const;
    Color drawColor(float groupAlpha) const;

    // A vertical two-colour gradient that replaces the colour of every vertex: `top` at the
    // rect's top edge, `bottom` at its bottom edge, per byte; the group alpha still applies.
    void setVerticalGradient(render::Rgba top, render::Rgba bottom);
    void clearGradient() { gradient_ = false; }
    bool hasGradient() const { return gradient_; }
    render::Rgba gradientAt(float fromTop, float alphaFactor) const;

    virtual void draw(DrawContext& ctx);
    // Whether the pointer hits: given in this object's pivot-relative space, with the object's
    // lossy scale (the raycast carries both down the tree).
    virtual bool raycastHit(Point localPoint, Vec3 lossyScale) const;

protected:
    // Whether an enabled mesh modifier sits on this object.
    bool hasMeshModifier() const;
    // Hands the quads drawn from `firstQuad` on to the object's mesh modifiers as one triangle
    // list and writes their answer back; `groupAlpha` is applied after them.
    void applyMeshModifiers(DrawContext& ctx, size_t firstQuad, float groupAlpha);

private:
    Color color_ = Color::white();
    Color tint_ = Color::white();
    bool raycastTarget_ = true;
    bool gray_ = false;
    bool gradient_ = false;
    render::Rgba gradTop_, gradBottom_;
    std::vector<UIVertex> mesh_;  // kept between frames so redrawing allocates nothing
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial };

    const std::string& sprite() const { return sprite_; }
    void setSprite(std::string path);
    Type type() const { return type_; }
    void setType(Type t) { type_ = t; }
    // Nine-slice borders in the picture's pixels (left, top, right, bottom).
    const render::Borders& border() const { return border_; }
    void setBorder(render::Borders b) { border_ = b; }
    FillMethod fillMethod() const { return fillMethod_; }
    void setFillMethod(FillMethod m) { fillMethod_ = m; }
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float a) { fillAmount_ = clamp01(a); }
    // 0: fills from the left / bottom / top clockwise; 1: from the right / top.
    int fillOrigin() const { return fillOrigin_; }
    void setFillOrigin(int o) { fillOrigin_ = o; }
    bool preserveAspect() const { return preserveAspect_; }
    void setPreserveAspect(bool p) { preserveAspect_ = p; }

    // Resizes the rect to the picture's own size.
    void setNativeSize();
    // The decoded picture, or null without a sprite.
    const render::Image* picture() const;

    void draw(DrawContext& ctx) override;

private:
    void drawMesh(DrawContext& ctx);
    void drawSliced(DrawContext& ctx, const render::Image& img, render::Rgba tint);
    void drawFilled(DrawContext& ctx, const render::Image* img, render::Rgba tint);
    void emit(DrawContext& ctx, const Rect& local, float u0, float v0, float u1, float v1,
              render::ImageId id, render::Rgba tint);

    // Vector pictures are rasterised at the size they are shown (in steps, so that a list of
    // varying rects does not make a picture per pixel).
    const render::Image* pictureAt(const Rect& r);

    std::string sprite_;
    mutable const render::Image* picture_ = nullptr;
    const render::Image* sized_ = nullptr;
    bool inGradient_ = false;
    int sizedW_ = 0, sizedH_ = 0;
    int lastW_ = 0, lastH_ = 0;  // the rect's size at the previous draw, in whole units
    Type type_ = Type::Simple;
    render::Borders border_;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    float fillAmount_ = 1.0f;
    int fillOrigin_ = 0;
    bool preserveAspect_ = false;
};

class Text : public Graphic {
public:
    Text();

    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    render::TextStyle& style() { return style_; }
    const render::TextStyle& style() const { return style_; }
    float fontSize() const { return style_.size; }
    void setFontSize(float s) { style_.size = s; }
    void setAlignment(Alignment a);
    Alignment alignment() const;
    void setOutline(Color c, float width);
    void setShadow(Color c, Point offset);

    // Size the text needs at the rect's width.
    Point preferredSize() const;

    void draw(DrawContext& ctx) override;

private:
    std::string text_;
    render::TextStyle style_;
};

}  // namespace engine::ui
