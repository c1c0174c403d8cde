/*
 * Gives the reflection registry the names under which content refers to UI enumerations,
 * components and the Sprite asset. One function does it all, a single time per process, after
 * asking the input module to register its own.
 */
#include "engine/ui/register.h"

#include "engine/core/text_anchor.h"

#include "engine/core/reflect.h"
#include "engine/input/register.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "engine/ui/layout.h"

namespace engine {

void registerUITypes() {
    // The initializer of a local static runs on the first call only, and concurrent first callers
    // wait for it. Later calls find it set and register nothing again. If a registration throws,
    // the static stays uninitialized and the next call starts over from the top.
    static const bool done = [] {
        registerInputTypes();
        // The names are listed by hand, here and in the tables below, so an enumerator added to a
        // header needs its pair here as well. Renaming a string changes what content has to say.
        registerEnum<CanvasRenderMode>("CanvasRenderMode", {{"ScreenSpaceOverlay", CanvasRenderMode::ScreenSpaceOverlay},
                                                            {"WorldSpace", CanvasRenderMode::WorldSpace}});
        registerEnum<CanvasScaleMode>("CanvasScaleMode", {{"ConstantPixelSize", CanvasScaleMode::ConstantPixelSize},
                                                          {"ScaleWithScreenSize", CanvasScaleMode::ScaleWithScreenSize}});
        registerEnum<ImageType>("ImageType", {{"Simple", ImageType::Simple},
                                              {"Sliced", ImageType::Sliced},
                                              {"Tiled", ImageType::Tiled},
                                              {"Filled", ImageType::Filled}});
        registerEnum<FillMethod>("FillMethod", {{"Horizontal", FillMethod::Horizontal},
                                                {"Vertical", FillMethod::Vertical},
                                                {"Radial90", FillMethod::Radial90},
                                                {"Radial180", FillMethod::Radial180},
                                                {"Radial360", FillMethod::Radial360}});
        registerTextAnchor();
        registerEnum<CallArgument>("CallArgument", {{"None", CallArgument::None},
                                                    {"Int", CallArgument::Int},
                                                    {"Float", CallArgument::Float},
                                                    {"Bool", CallArgument::Bool},
                                                    {"String", CallArgument::String},
                                                    {"Object", CallArgument::Object},
                                                    {"Component", CallArgument::Component}});
        registerType<Component>("Component");
        registerType<Sprite>("Sprite");
        registerType<Canvas>("Canvas");
        registerType<RectTransform>("RectTransform");
        // Graphic goes in ahead of Image and Text, whose reflect functions name it as their base.
        registerType<Graphic>("Graphic");
        registerType<Image>("Image");
        registerType<Text>("Text");
        registerType<Button>("Button");
        registerType<PointerEvents>("PointerEvents");
        return true;
    }();
    (void)done;
}

}  // namespace engine
