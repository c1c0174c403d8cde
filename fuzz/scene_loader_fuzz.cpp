// Feeds arbitrary bytes to the scene loader: it must either build the scene or throw ContentError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/content/content.h"

namespace {

enum class Kind { A, B };

struct Part : engine::Component {
    int count = 0;
    float speed = 1;
    bool flag = false;
    std::string label;
    Kind kind = Kind::A;
    engine::Vector3 offset;
    engine::Color tint;
    engine::AnimationCurve curve;
    std::vector<engine::Ref<engine::GameObject>> links;
    engine::Ref<Part> peer;
    static void reflect(engine::TypeBuilder<Part>& t) {
        t.field("count", &Part::count);
        t.field("speed", &Part::speed);
        t.field("flag", &Part::flag);
        t.field("label", &Part::label);
        t.field("kind", &Part::kind);
        t.field("offset", &Part::offset);
        t.field("tint", &Part::tint);
        t.field("curve", &Part::curve);
        t.field("links", &Part::links);
        t.field("peer", &Part::peer);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        engine::registerEnum<Kind>("Kind", {{"A", Kind::A}, {"B", Kind::B}});
        engine::registerType<Part>("Part");
        return true;
    }();
    (void)registered;
    engine::World world;
    engine::Content& content = world.service<engine::Content>();
    try {
        world.addScene(content.buildSceneFromText("fuzz.json", std::string_view(reinterpret_cast<const char*>(data), size)));
        world.tick(0.02f);
    } catch (const engine::ContentError&) {
    }
    return 0;
}
