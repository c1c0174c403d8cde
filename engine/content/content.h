#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"

namespace engine {

// A content file that cannot be used; the message names the file and the place in it.
class ContentError : public std::runtime_error {
public:
    explicit ContentError(const std::string& what) : std::runtime_error(what) {}
};

// Scenes, templates and assets read from the JSON files of a content folder. One per world; the
// templates and assets it loads are shared by every reader and live as long as the world.
class Content : public WorldService {
public:
    using AssetLoader = std::function<std::unique_ptr<Asset>(Content&, const std::filesystem::path& file,
                                                             std::string_view assetPath)>;

    explicit Content(World& world);
    ~Content() override;
    int order() const override { return -100; }

    // Reads build.json (scene list, layer names) and lets the world load scenes from this folder.
    void install(std::filesystem::path root);
    const std::filesystem::path& root() const { return root_; }

    // A template's inert root object, loaded once. Throws ContentError.
    GameObject& loadTemplate(std::string_view path);
    // An asset of the given type (or a subtype), loaded once. Throws ContentError.
    Asset& loadAsset(std::string_view path, const TypeInfo& type);
    template <class T>
    T& asset(std::string_view path) {
        return static_cast<T&>(loadAsset(path, *typeOf<T>()));
    }

    SceneContent buildScene(const SceneEntry& entry);
    // Builds scene objects from JSON text; `label` names the text in error messages.
    SceneContent buildSceneFromText(std::string_view label, std::string_view text);
    // Reads reflected fields of `type` from JSON text into `target` (the type's own pointer).
    void readFieldsFromText(const TypeInfo& type, void* target, std::string_view label, std::string_view text);

    // Asset kinds with a format of their own (controllers, clips, sprites) register a loader; the
    // file is the asset path plus the extension. Reflected asset types without one load from
    // `{"type": ..., "fields": {...}}` JSON files.
    static void registerLoader(const TypeInfo& type, std::string extension, AssetLoader loader);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path root_;
};

// The folder content is read from: $OUTPOST_CONTENT when set, else the source tree's content/.
std::filesystem::path defaultContentRoot();

// Sets a world up to run from a content folder and returns its content service.
Content& installContent(World& world, const std::filesystem::path& root = defaultContentRoot());

}  // namespace engine
