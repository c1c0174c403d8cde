/*
 * A spawner places numbered copies of its template beneath itself on a repeating timer; the mortal
 * component waits out its lifetime, sends "Died" up the hierarchy, where a spawner counts it, and
 * destroys its object. The spinner works apart from both.
 */
#include "desktop/demo/demo_components.h"

#include "desktop/demo/sandbox_props.h"

#include <cmath>

namespace demo {

void DemoSpawner::reflect(engine::TypeBuilder<DemoSpawner>& t) {
    t.field("prefab", &DemoSpawner::prefab);
    t.field("interval", &DemoSpawner::interval);
    t.field("radius", &DemoSpawner::radius);
    // start() schedules "Spawn" and DemoMortal sends "Died" as text, so these names must change
    // together with those strings.
    t.operation("Spawn", &DemoSpawner::Spawn);
    t.operation("Died", &DemoSpawner::Died);
}

void DemoSpawner::start() { invokeRepeating("Spawn", 0, interval); }

void DemoSpawner::Spawn() {
    engine::Random& r = world().random();
    const engine::Vector3 at{r.range(-radius, radius), 0, r.range(-radius, radius)};
    engine::GameObject& g = world().instantiate(*prefab, at, engine::Quaternion::identity(), &transform());
    g.setName("Crate_" + std::to_string(++spawned));
    log().info("spawned " + g.name());
}

void DemoSpawner::Died() {
    ++died;
    log().info("counted " + std::to_string(died) + " of " + std::to_string(spawned));
}

void DemoMortal::reflect(engine::TypeBuilder<DemoMortal>& t) { t.field("lifetime", &DemoMortal::lifetime); }

void DemoMortal::start() { startRoutine(Live()); }

engine::Routine DemoMortal::Live() {
    co_await engine::seconds(lifetime);
    // The message goes out first, while this object still hangs below its spawner.
    sendMessageUpwards("Died");
    destroy(gameObject());
}

void DemoSpinner::reflect(engine::TypeBuilder<DemoSpinner>& t) {
    t.field("degreesPerSecond", &DemoSpinner::degreesPerSecond);
}

void DemoSpinner::update() {
    transform().rotate(engine::Vector3::up(), degreesPerSecond * deltaTime());
    reportTimer += deltaTime();
    if (reportTimer >= 1) {
        // Subtracting keeps the overshoot: a timer at 1.02 goes on from 0.02, so reports stay one
        // second apart on average instead of drifting later.
        reportTimer -= 1;
        log().info(name() + " heading " + std::to_string(static_cast<int>(std::lround(transform().eulerAngles().y))));
    }
}

void registerDemoTypes() {
    engine::registerType<DemoSpawner>("DemoSpawner");
    engine::registerType<DemoMortal>("DemoMortal");
    engine::registerType<DemoSpinner>("DemoSpinner");
    engine::registerType<SandboxWeaponStand>("SandboxWeaponStand");
    engine::registerType<SandboxHostileDummy>("SandboxHostileDummy");
}

}  // namespace demo
