#pragma once

#include <string>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/text_anchor.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"

namespace engine {

template <class T> struct TypeBuilder;
class Mesh;

// A picture for UI images: a region of a PNG under content/ (the desktop loads the pixels). Loaded
// from a JSON asset file: {"type": "Sprite", "fields": {"texture": "sprites/joystick.png",
// "rect": [0, 0, 128, 128]}}. An empty rect means the whole texture. A sprite without a texture may
// name a `model` instead ({"model": {"asset": "meshes/pistol"}}): the desktop pictures it from the
// side, so an icon always shows the model as it is drawn in the world.
class Sprite : public Asset {
public:
    std::string texture;
    Rect rect;
    Vector2 pivot{0.5f, 0.5f};
    Ref<Mesh> model;

    static void reflect(TypeBuilder<Sprite>& t);
};

// Something drawn on a canvas. Raycast targets take pointer events (and block those below them)
// when they are enabled on an active object, whatever their colour's alpha.
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;

    static void reflect(TypeBuilder<Graphic>& t);
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image : public Graphic {
public:
    Ref<Sprite> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;  // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; radial: the start edge
    bool fillClockwise = true;
    bool preserveAspect = false;

    static void reflect(TypeBuilder<Image>& t);

    // How much of a Filled image shows, in [0, 1] (content values are clamped on reading too).
    float fillAmount() const;
    // Clamped to [0, 1]; NaN reads as 0.
    void setFillAmount(float amount);

private:
    float fillAmount_ = 1;
};

// A label. With richText, <color=...>, <b>, <i> and <size=...> tags style the text where it is
// drawn; "\n" breaks lines.
class Text : public Graphic {
public:
    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1;
    bool richText = true;

    static void reflect(TypeBuilder<Text>& t);
};

}  // namespace engine
