/*
 * Ties the field names that content uses for sprites, images and labels to their members, and
 * keeps an Image's fill fraction usable whatever was stored in it.
 */
#include "engine/ui/graphics.h"

#include <cmath>

#include "engine/core/reflect.h"
#include "engine/math/mathf.h"
#include "engine/render/mesh.h"

namespace engine {

void Sprite::reflect(TypeBuilder<Sprite>& t) {
    t.field("texture", &Sprite::texture);
    t.field("rect", &Sprite::rect);
    t.field("pivot", &Sprite::pivot);
    t.field("model", &Sprite::model);
}

void Graphic::reflect(TypeBuilder<Graphic>& t) {
    t.field("color", &Graphic::color);
    t.field("raycastTarget", &Graphic::raycastTarget);
}

void Image::reflect(TypeBuilder<Image>& t) {
    t.base<Graphic>();
    t.field("sprite", &Image::sprite);
    t.field("type", &Image::type);
    t.field("fillMethod", &Image::fillMethod);
    t.field("fillOrigin", &Image::fillOrigin);
    t.field("fillClockwise", &Image::fillClockwise);
    // Bound to the private member itself, so a loaded value bypasses setFillAmount and may lie
    // outside [0, 1] until fillAmount() reads it.
    t.field("fillAmount", &Image::fillAmount_);
    t.field("preserveAspect", &Image::preserveAspect);
}

// A stored 1.5 reads as 1 and -0.2 as 0. NaN is tested first because it compares false with both
// ends of the range.
float Image::fillAmount() const { return std::isnan(fillAmount_) ? 0.0f : mathf::clamp01(fillAmount_); }

void Image::setFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.0f : mathf::clamp01(amount); }

void Text::reflect(TypeBuilder<Text>& t) {
    t.base<Graphic>();
    t.field("text", &Text::text);
    t.field("fontSize", &Text::fontSize, {1, 1000});
    t.field("alignment", &Text::alignment);
    t.field("lineSpacing", &Text::lineSpacing);
    t.field("richText", &Text::richText);
}

}  // namespace engine
