/*
 * Measures what the engine's core costs: reaching a handler by name, finding objects by tag,
 * ticking idle objects, cloning a template and holding objects on the heap. Each benchmark builds
 * its own World, so no objects carry over from one to the next. Setup stays outside the timed loop
 * except in the memory benchmark, whose result is heap growth, not time. The message benchmark
 * times both call paths side by side through bench::compare, while the others loop over the
 * benchmark state directly.
 */
#include <benchmark/benchmark.h>

#include <malloc.h>

#include "bench/ratio.h"
#include "engine/core/world.h"
#include "engine/math/mathf.h"

namespace {

using namespace engine;

// The same handler reached two ways: a named message and a direct virtual call.
struct Damageable : Component {
    virtual void takeDamage(int d) {
        health -= d;
        // Wraps instead of running down without end, however many rounds are made: a hit of 1 at
        // health 0 gives -1, then 999999.
        if (health < 0) health += 1000000;
    }
    void ApplyDamage(int d) { takeDamage(d); }
    int health = 1000000;
    static void reflect(TypeBuilder<Damageable>& t) { t.operation("ApplyDamage", &Damageable::ApplyDamage); }
};

// A handler shaped like the game's damage handlers: guards, arithmetic, a few fields written.
struct Soldier : Component {
    int health = 1000000;
    float damagedTimer = 0, barScale = 1, temperature = 1;
    bool dead = false;
    int hits = 0;
    virtual void takeDamage(int d) {
        if (dead) return;
        health -= d;
        damagedTimer = 1.0f;
        barScale = mathf::clamp01(static_cast<float>(health) / 1000000.0f);
        temperature = mathf::lerp(temperature, 1.0f, 0.1f);
        // Every 64th hit leaves the timer at 0.5 instead of 1, which adds a seldom-taken branch to
        // the handler.
        if (++hits % 64 == 0) damagedTimer *= 0.5f;
        // Refilling here rather than setting dead keeps the guard at the top passing, so later
        // calls still do the full work.
        if (health <= 0) health = 1000000;
    }
    void ApplyDamage(int d) { takeDamage(d); }
    static void reflect(TypeBuilder<Soldier>& t) { t.operation("ApplyDamage", &Soldier::ApplyDamage); }
};

// Its operation has a different name from the one sent, so the message has to get past a component
// that doesn't answer it.
struct Decoy : Component {
    void OtherThing(int) {}
    static void reflect(TypeBuilder<Decoy>& t) { t.operation("OtherThing", &Decoy::OtherThing); }
};

// The handler reached by a named message on an object that also carries another component with
// operations, against the same handler called straight through its virtual function. A round makes
// 10,000 calls each way.
template <class Handler>
void BM_SendMessageOverVirtualCall(benchmark::State& state) {
    World world;
    GameObject& g = world.createObject("target");
    g.addComponent<Decoy>();
    Handler* h = g.addComponent<Handler>();
    // The volatile pointer is read again for each direct call, which keeps the compiler from
    // assuming the object's type and turning the virtual call into an inlined one.
    Handler* volatile target = h;
    // Built once, outside the timed lambda, so making the name from its text isn't counted as part
    // of sending.
    static const Name kApplyDamage("ApplyDamage");
    bench::compare(state, bench::side([&] { world.sendMessage(g, kApplyDamage, 1); }),
                   bench::side([&] { target->takeDamage(1); }), 10000);
    benchmark::DoNotOptimize(h->health);
}
BENCHMARK(BM_SendMessageOverVirtualCall<Damageable>)->Name("BM_SendMessageOverVirtualCall/trivial");
BENCHMARK(BM_SendMessageOverVirtualCall<Soldier>)->Name("BM_SendMessageOverVirtualCall/typical");

void BM_FindWithTag(benchmark::State& state) {
    World world;
    const int total = static_cast<int>(state.range(0));
    for (int i = 0; i < total; ++i) {
        GameObject& g = world.createObject("o");
        // Tags 100 objects at either size: the stride is 10 for 1,000 objects and 1,000 for
        // 100,000. The matches stay constant while the crowd grows. A total below 100 would make
        // the stride zero and the remainder invalid, so keep the arguments at 100 or more.
        if (i % (total / 100) == 0) g.setTag("Enemy");
    }
    for (auto _ : state) benchmark::DoNotOptimize(world.findGameObjectsWithTag("Enemy"));
    state.counters["objects"] = total;
}
BENCHMARK(BM_FindWithTag)->Arg(1000)->Arg(100000);

struct Idle : Component {
    int value = 0;
};

void BM_FrameOverIdleObjects(benchmark::State& state) {
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) world.createObject("idle").addComponent<Idle>();
    // One tick before timing keeps first-frame work out of the measurement.
    world.tick(0.016f);
    for (auto _ : state) world.tick(0.016f);
    // The inverted rate is time divided by objects times iterations, in seconds: a 1 ms frame over
    // 10,000 objects gives 1e-7, or 100 ns each.
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOverIdleObjects)->Arg(10000);

struct Part : Component {
    Ref<GameObject> link;
    float a = 1, b = 2;
    static void reflect(TypeBuilder<Part>& t) {
        t.field("link", &Part::link);
        t.field("a", &Part::a);
        t.field("b", &Part::b);
    }
};

// A 30-object template with 60 components (one Part per object besides its transform), each part
// linking to its parent so the clone has references to remap.
std::vector<std::unique_ptr<GameObject>> makeTemplate() {
    std::vector<std::unique_ptr<GameObject>> objs;
    for (int i = 0; i < 30; ++i) {
        objs.push_back(std::make_unique<GameObject>("part" + std::to_string(i)));
        Part* p = objs.back()->addComponent<Part>();
        if (i > 0) {
            // Index (i - 1) / 2 forms a binary tree: parts 1 and 2 hang under 0, part 29 under 14.
            // The parent is always made earlier, and its address holds when the vector grows
            // because only the owning pointers move.
            objs.back()->transform().setParent(&objs[static_cast<std::size_t>((i - 1) / 2)]->transform(), false);
            p->link = objs[static_cast<std::size_t>((i - 1) / 2)].get();
        }
    }
    return objs;
}

void BM_InstantiateTemplate(benchmark::State& state) {
    World world;
    auto tpl = makeTemplate();
    std::vector<GameObject*> made;
    for (auto _ : state) {
        made.push_back(&world.instantiate(*tpl.front()));
        // Clones are cleared in batches of 256, with the clock stopped, so the world doesn't keep
        // growing with the iteration count. The list is emptied too, as its pointers are dead
        // after the destruction.
        if (made.size() == 256) {
            state.PauseTiming();
            for (GameObject* g : made) world.destroyImmediate(*g);
            made.clear();
            world.tick(0);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_InstantiateTemplate)->Unit(benchmark::kMicrosecond);

void BM_MemoryPerObject(benchmark::State& state) {
    for (auto _ : state) {
        World world;
        // Read after the World is built, so its own allocations aren't charged to the objects.
        const std::size_t before = mallinfo2().uordblks;
        for (int i = 0; i < 10000; ++i) world.createObject("o");
        const std::size_t objects = mallinfo2().uordblks;
        std::vector<GameObject*> all;
        // Collects the pointers first, so components aren't added while the world is being walked.
        world.forEachObject([&](GameObject& g) { all.push_back(&g); });
        for (GameObject* g : all) g->addComponent<Idle>();
        const std::size_t comps = mallinfo2().uordblks;
        state.counters["bytes_per_object"] = static_cast<double>(objects - before) / 10000.0;
        state.counters["bytes_per_component"] = static_cast<double>(comps - objects) / 10000.0;
    }
}
BENCHMARK(BM_MemoryPerObject)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
