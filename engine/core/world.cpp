/*
 * Drives a game world: it owns the objects, scenes and services and moves them through one frame
 * at a time. tick fixes the order of starts, hooks, timed calls, routines, destroys and scene
 * switches. Game code called from these steps may change the world under the running loop, so the
 * loops work on swapped-out batches, fixed counts or copies. Removal from the hook, timed call and
 * routine lists is first a mark, and the lists are cleaned later. Destroyed objects wait in
 * graveyard_ until the frame ends, which keeps raw pointers to them readable until then.
 */
#include "engine/core/world.h"

#include "engine/core/clone.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace engine {

// ---- private records ------------------------------------------------------------------------

struct World::TimedCall {
    // A plain pointer, so destroying the component has to cancel its calls before its memory goes.
    Component* host;
    Name operation;
    // Measured on the scaled clock time_.time; a repeating call moves it forward by its rate.
    double due;
    float rate;  // < 0: once
    // Breaks ties, so calls due at the same moment run in the order they were requested.
    std::uint64_t seq;
    bool cancelled = false;
};

// Bookkeeping for one coroutine. While running is set its frame is executing and must not be
// destroyed, so a stop is noted in stopRequested and carried out by resume. Once done is set the
// handle is empty and the entry waits for the end of tick to be erased.
struct World::RoutineEntry {
    int id;
    Component* host;
    Routine::Handle handle;
    std::int64_t suspendedFrame = 0;
    // Read against time_.time or realtimeSinceStartup, depending on the kind of wait.
    double due = 0;
    bool running = false;
    bool stopRequested = false;
    bool done = false;
};

// Holds a reference whose object() can turn null, so a target destroyed by another route in the
// meantime is simply dropped.
struct World::PendingDestroy {
    RefBase target;
    double due;
};

struct World::PendingLoad {
    int buildIndex;
    // Null for a plain loadScene, which has nobody to tell about the result.
    std::shared_ptr<SceneLoadOperation> operation;
};

// The mutex guards messages, which other threads may append to while the loop swaps them out.
struct World::ExternalQueue {
    std::mutex mutex;
    std::vector<ExternalMessage> messages;
};

namespace {

// Handlers found for one send; most sends reach one or two, so no heap is touched for them.
class HandlerBuffer {
public:
    struct Entry {
        Component* component;
        const OperationInfo* operation;
    };
    // The first eight entries go inline and the ninth becomes overflow_[0], which operator[] finds
    // as 8 - 8.
    void push(Entry e) {
        if (size_ < inline_.size()) inline_[size_] = e;
        else overflow_.push_back(e);
        ++size_;
    }
    std::size_t size() const { return size_; }
    const Entry& operator[](std::size_t i) const { return i < inline_.size() ? inline_[i] : overflow_[i - inline_.size()]; }

private:
    std::array<Entry, 8> inline_;
    std::vector<Entry> overflow_;
    std::size_t size_ = 0;
};

// Lists parents before their children, in sibling order. Callers work on the finished list, so
// callbacks may then change the hierarchy without upsetting the loop.
void collectSubtree(GameObject& g, std::vector<GameObject*>& out) {
    out.push_back(&g);
    for (Transform* c : g.transform().children()) collectSubtree(c->gameObject(), out);
}

}  // namespace

// ---- construction -----------------------------------------------------------------------------

World::World() : external_(std::make_unique<ExternalQueue>()) {
    // One scene exists from the start because activeScene() dereferences its lookup without a
    // check.
    auto scene = std::make_unique<Scene>();
    scene->name_ = "Untitled";
    scene->handle_ = nextSceneHandle_++;
    activeScene_ = scene->handle_;
    scenes_.push_back(std::move(scene));
}

World::~World() {
    // Destroy every object with its callbacks so components can release what they hold in services.
    std::vector<GameObject*> roots;
    // Copied, since destroyObjectNow takes each root out of the roots_ being read.
    for (const auto& s : scenes_) roots.insert(roots.end(), s->roots_.begin(), s->roots_.end());
    for (GameObject* r : roots) destroyObjectNow(*r);
    // Finished entries have an empty handle; the others need an explicit destroy to free their
    // coroutine frame.
    for (auto& r : routines_) {
        if (r->handle) r->handle.destroy();
    }
    routines_.clear();
    graveyard_.clear();
    objects_.clear();
    services_.clear();
}

// ---- frame ------------------------------------------------------------------------------------

void World::tick(float dt) {
    // A NaN, infinite or negative step counts as zero, so the clocks can neither be spoiled nor
    // run backwards.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    ++time_.frameCount;
    log_.setFrame(time_.frameCount);
    stats_.beginFrame();

    // Runs before the clocks move: handlers see the new frame count but still the time and
    // deltaTime of the previous frame.
    deliverExternalMessages();
    for (auto& s : services_) inService(*s, [&] { s->beginFrame(); });

    time_.unscaledDeltaTime = dt;
    time_.realtimeSinceStartup += dt;
    const float scaled = dt * time_.timeScale;
    time_.deltaTime = scaled;
    time_.time += scaled;

    // The cap limits how many fixed steps one slow frame can cause. With a maximum of 0.1 and a
    // fixed step of 0.02, a frame of 0.5 adds 0.1 and gives 5 steps instead of 25. The part of the
    // frame above the cap is not caught up later, though time_.time has moved on by the whole 0.5.
    fixedAccumulator_ += std::min(scaled, time_.maximumDeltaTime);
    const double fixed = time_.fixedDeltaTime;
    // The tolerance lets a step run when rounding leaves the sum a hair short, and the test for a
    // positive step length prevents an endless loop. A frame of 0.05 with steps of 0.02 runs two
    // and carries 0.01 over.
    while (fixed > 0 && fixedAccumulator_ >= fixed - 1e-7) {
        fixedAccumulator_ -= fixed;
        time_.inFixedStep = true;
        // Code inside a step reads the fixed length as its deltaTime; the frame's own value is put
        // back after the loop.
        time_.deltaTime = time_.fixedDeltaTime;
        runHook(FrameHook::FixedUpdate);
        for (auto& s : services_) inService(*s, [&] { s->physicsStep(time_.fixedDeltaTime); });
        time_.inFixedStep = false;
    }
    time_.deltaTime = scaled;

    // Comes before Update so that a component started here joins the hook lists in time for its
    // first Update in the same frame.
    runStarts();
    for (auto& s : services_) inService(*s, [&] { s->dispatchEvents(); });
    runHook(FrameHook::Update);
    runTimedCalls();
    // Waits other than end-of-frame ones are looked at here, after Update and the timed calls; the
    // second pass after LateUpdate takes the end-of-frame ones.
    resumeRoutines(false);
    for (auto& s : services_) inService(*s, [&] { s->animate(); });
    runHook(FrameHook::LateUpdate);
    resumeRoutines(true);
    // Destroys and scene switches wait until the frame's hooks and routines have run, so objects
    // queued during Update still get their LateUpdate. Destroys come first, then the switch takes
    // down what is left of the old scene.
    processDestroys();
    processSceneSwitch();
    for (auto& s : services_) inService(*s, [&] { s->endFrame(); });

    compactHookLists();
    // Must come before graveyard_ is cleared, because the test reads components that may be lying
    // in it.
    std::erase_if(pendingStarts_, [](Component* c) { return c->isDestroyed() || !c->startQueued_; });
    std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& r) { return r->done; });
    // Frees what was destroyed since the last clearing. Pointers to those objects and components
    // dangle from here on.
    graveyard_.clear();
    stats_.endFrame();
}

void World::run(int frames, float dt) {
    for (int i = 0; i < frames; ++i) tick(dt);
}

// Either pointer may be null: c when no component is to blame, e when the thrown value was not a
// std::exception. A full line reads "Start failed in Door on 'Gate': bad index".
void World::logFailure(const Component* c, const char* what, const std::exception* e) {
    std::string text = std::string(what) + " failed";
    if (c) {
        text += " in " + c->type().name;
        if (c->gameObject_) text += " on '" + c->gameObject_->name() + "'";
    }
    text += ": ";
    text += e ? e->what() : "unknown exception";
    log_.error(text);
}

// ---- lifecycle ----------------------------------------------------------------------------------

void World::bringUp(Component& c) {
    // Can be called again at any time: awoken_ limits Awake to once in a component's life, while
    // live_ limits OnEnable to once per stretch of being live. An inactive object's components are
    // left untouched, so their Awake waits for the first activation.
    if (c.isDestroyed() || !c.gameObject_->activeInHierarchy_) return;
    if (!c.awoken_) {
        // Set before the call, so that an awake() which leads back into bringUp does not run
        // twice.
        c.awoken_ = true;
        if (c.type_->has(HookAwake)) guarded(c, "Awake", [&] { c.awake(); });
    }
    // Checked afresh because awake() may have disabled or destroyed the component or deactivated
    // its object.
    if (c.enabled_ && !c.live_ && !c.isDestroyed() && c.gameObject_->activeInHierarchy_) {
        c.live_ = true;
        if (c.type_->has(HookOnEnable)) guarded(c, "OnEnable", [&] { c.onEnable(); });
        // onEnable() may have switched the component off again through bringDown, which has then
        // already undone everything.
        if (!c.live_) return;
        // A component that was started in an earlier live stretch skips the queue and rejoins its
        // hooks directly.
        if (c.started_) {
            addToHooks(c);
        } else if (!c.startQueued_ && (c.type_->hooks & (HookStart | HookUpdate | HookLateUpdate | HookFixedUpdate))) {
            // Queued even without a Start if it has a per-frame hook, since runStarts is what puts
            // a first-time component on the hook lists.
            c.startQueued_ = true;
            c.startFrame_ = time_.frameCount;
            pendingStarts_.push_back(&c);
        } else if (!c.startQueued_) {
            c.started_ = true;  // nothing to start and no per-frame hook
        }
    }
}

void World::bringDown(Component& c) {
    // Returning here keeps OnDisable paired with OnEnable: a component that is not live gets no
    // call. The flag is cleared before the callback, so a nested call from onDisable() ends here
    // as well.
    if (!c.live_) return;
    c.live_ = false;
    c.startQueued_ = false;  // made live again, it waits for the frame after that
    removeFromHooks(c);
    if (c.type_->has(HookOnDisable)) guarded(c, "OnDisable", [&] { c.onDisable(); });
}

void World::addToHooks(Component& c) {
    // Must follow the order of FrameHook, because runHook picks its list by the enumerator's
    // number.
    static constexpr Hook bits[kFrameHookCount] = {HookFixedUpdate, HookUpdate, HookLateUpdate};
    for (int h = 0; h < kFrameHookCount; ++h) {
        // A slot of 0 or more means the component is already listed, so adding it again does not
        // make its hook run twice.
        if (c.type_->has(bits[h]) && c.hookSlots_[h] < 0) {
            c.hookSlots_[h] = static_cast<int>(hookLists_[h].size());
            hookLists_[h].push_back(&c);
        }
    }
}

void World::removeFromHooks(Component& c) {
    for (int h = 0; h < kFrameHookCount; ++h) {
        if (c.hookSlots_[h] >= 0) {
            // The entry is blanked, not erased, because runHook may be walking this list and the
            // other components' slots are positions in it.
            hookLists_[h][static_cast<std::size_t>(c.hookSlots_[h])] = nullptr;
            c.hookSlots_[h] = -1;
            hookListsDirty_ = true;
        }
    }
}

// Closes the gaps and renumbers the slots: [A, null, C] becomes [A, C] and C's slot drops from 2
// to 1. It must not run while a hook is being walked, which is why tick calls it near the end.
void World::compactHookLists() {
    if (!hookListsDirty_) return;
    for (int h = 0; h < kFrameHookCount; ++h) {
        auto& list = hookLists_[h];
        std::erase(list, nullptr);
        for (std::size_t i = 0; i < list.size(); ++i) list[i]->hookSlots_[h] = static_cast<int>(i);
    }
    hookListsDirty_ = false;
}

// Swapping the list out lets start() bring up further components, which queue into the fresh list
// while this batch is walked.
void World::runStarts() {
    std::vector<Component*> batch;
    batch.swap(pendingStarts_);
    for (Component* c : batch) {
        // A component that was disabled and enabled again can be listed twice; the first entry
        // starts it and the second is skipped here.
        if (c->isDestroyed() || !c->startQueued_ || c->started_) continue;
        // Whatever a fixed step, a physics callback or a start made live in this frame waits for the next.
        if (c->startFrame_ >= time_.frameCount) {
            // Brought up in a fixed step of frame 12, a component has startFrame_ 12 and goes back
            // into the queue; frame 13 then starts it. One brought up in Update of frame 12 also
            // starts in 13.
            pendingStarts_.push_back(c);
            continue;
        }
        c->startQueued_ = false;
        if (!c->live_) continue;
        // Set before start(), so a component that turns itself off and on inside it goes straight
        // to the hook lists and is not queued for a second Start.
        c->started_ = true;
        if (c->type_->has(HookStart)) guarded(*c, "Start", [&] { c->start(); });
        // start() may have disabled or destroyed the component, and then it must not enter the
        // hook lists.
        if (c->live_ && !c->isDestroyed()) addToHooks(*c);
    }
}

// The length is taken once, so a component added to this list during the walk waits for the hook's
// next run. Entries blanked meanwhile show up as null and are passed over.
void World::runHook(FrameHook h) {
    auto& list = hookLists_[static_cast<int>(h)];
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->live_) continue;
        switch (h) {
            case FrameHook::FixedUpdate: guarded(*c, "FixedUpdate", [&] { c->fixedUpdate(); }); break;
            case FrameHook::Update: guarded(*c, "Update", [&] { c->update(); }); break;
            case FrameHook::LateUpdate: guarded(*c, "LateUpdate", [&] { c->lateUpdate(); }); break;
        }
    }
}

void World::componentAdded(Component& c) {
    if (c.gameObject_->activeInHierarchy_) bringUp(c);
}

void World::componentEnabledChanged(Component& c) {
    if (c.enabled_) bringUp(c);
    else bringDown(c);
}

// Applies a change of activity to an object and then to its children. The walk stops where the
// result stays the same: a child with activeSelf_ false was already inactive, so switching its
// parent off does nothing below it.
void World::setLive(GameObject& g, bool parentActive) {
    const bool now = g.activeSelf_ && parentActive;
    if (now == g.activeInHierarchy_) return;
    g.activeInHierarchy_ = now;
    if (now) {
        // Counted by index because a callback may add components and make the vector reallocate.
        for (std::size_t i = 0; i < g.components_.size(); ++i) bringUp(*g.components_[i]);
    } else {
        // bringDown leaves routines alone, so the ones on this object are stopped here, before the
        // OnDisable callbacks.
        stopRoutinesOf(g);
        for (std::size_t i = 0; i < g.components_.size(); ++i) bringDown(*g.components_[i]);
    }
    // A copy, as the callbacks may reparent or destroy children; the activity passed down is read
    // again for the same reason.
    const std::vector<Transform*> kids = g.transform().children();
    for (Transform* k : kids) {
        if (!k->isDestroyed()) setLive(k->gameObject(), g.activeInHierarchy_);
    }
}

// A root counts as having an active parent, so its own flag alone decides.
void World::objectActiveChanged(GameObject& g) {
    const Transform* p = g.transform().parent();
    setLive(g, !p || p->gameObject().activeInHierarchy_);
}

// A null oldParent means the object was a root and leaves its scene's list. An object that now has
// no parent joins the active scene, whichever scene it came from, and activity is worked out again
// under the new parent.
void World::objectReparented(GameObject& g, Transform* oldParent) {
    if (!oldParent) removeRoot(g);
    if (!g.transform().parent()) addRoot(g, activeScene_);
    objectActiveChanged(g);
}

void World::activateTree(GameObject& root) {
    // Flags first, so every creation step sees the whole tree's activity; then the steps in order.
    struct Flags {
        static void set(GameObject& g, bool parentActive) {
            g.activeInHierarchy_ = g.activeSelf_ && parentActive;
            for (Transform* k : g.transform().children()) set(k->gameObject(), g.activeInHierarchy_);
        }
    };
    const Transform* p = root.transform().parent();
    Flags::set(root, !p || p->gameObject().activeInHierarchy_);
    std::vector<GameObject*> order;
    collectSubtree(root, order);
    for (GameObject* g : order) {
        // Tested again for each object, because an earlier Awake or OnEnable in this loop may have
        // destroyed or deactivated it. Bringing up a component that is already live has no effect.
        if (g->isDestroyed() || !g->activeInHierarchy_) continue;
        for (std::size_t i = 0; i < g->components_.size(); ++i) bringUp(*g->components_[i]);
    }
}

// ---- objects ------------------------------------------------------------------------------------

void World::adoptObject(std::unique_ptr<GameObject> object) {
    // Takes ownership and enters the object in the name index and, if it has a tag, the tag index.
    // storageIndex_ must stay equal to its position in objects_, since destroyObjectNow uses it to
    // find the owner without a search.
    GameObject& g = *object;
    g.world_ = this;
    g.storageIndex_ = static_cast<int>(objects_.size());
    objects_.push_back(std::move(object));
    addBearer(g);
    // Untagged objects stay out of the index, so searches for that tag walk the hierarchy instead.
    if (g.tag_ != Name("Untagged")) tagIndex_[g.tag_.id()].push_back(&g);
}

// An unknown handle falls back to the active scene. An index below 0 or past the end appends; 0
// puts the object before the existing roots.
void World::addRoot(GameObject& g, int sceneHandle, int index) {
    Scene* s = sceneByHandle(sceneHandle);
    if (!s) s = &activeScene();
    g.sceneHandle_ = s->handle_;
    if (index < 0 || index > static_cast<int>(s->roots_.size())) s->roots_.push_back(&g);
    else s->roots_.insert(s->roots_.begin() + index, &g);
}

void World::removeRoot(GameObject& g) {
    if (Scene* s = sceneByHandle(g.sceneHandle_)) std::erase(s->roots_, &g);
    g.sceneHandle_ = -1;
}

GameObject& World::createObject(std::string name) {
    auto owned = std::make_unique<GameObject>(std::move(name));
    GameObject& g = *owned;
    adoptObject(std::move(owned));
    addRoot(g, activeScene_);
    activateTree(g);
    return g;
}

GameObject& World::instantiate(const GameObject& original, const InstantiateOptions& opts) {
    // The copies come without a world, so the placement below is finished before any of their
    // callbacks can run. The first entry is the root.
    std::vector<std::unique_ptr<GameObject>> made = cloneObjectTree(original, log_);
    GameObject* root = made.front().get();
    root->setName(original.name() + "(Clone)");

    Transform& rt = root->transform();
    const Transform& ot = original.transform();
    // The local placement of such an original is relative to its own parent, which the clone does
    // not share, so its world placement is used. For an original at local (2,0,0) under an
    // unrotated, unscaled parent at (3,0,0), the clone gets (5,0,0).
    const bool placedInWorld = original.world() && ot.parent();
    if (opts.parent) {
        if (opts.worldPositionStays || placedInWorld) {
            // The clone has no parent yet, so its local values are its world values, and setParent
            // with true then keeps them.
            rt.setLocalPosition(ot.position());
            rt.setLocalRotation(ot.rotation());
            rt.setLocalScale(ot.lossyScale());
            rt.setParent(opts.parent, true);
        } else {
            rt.setParent(opts.parent, false);
        }
    } else if (placedInWorld) {
        rt.setLocalPosition(ot.position());
        rt.setLocalRotation(ot.rotation());
        rt.setLocalScale(ot.lossyScale());
    }
    // Applied after parenting because these are world values; set earlier, a setParent that keeps
    // the local placement would shift them.
    if (opts.position) rt.setPosition(*opts.position);
    if (opts.rotation) rt.setRotation(*opts.rotation);

    // The whole tree is adopted before activateTree, so that Awake in one object can already find
    // the others by name or tag.
    for (auto& g : made) adoptObject(std::move(g));
    if (!opts.parent) addRoot(*root, activeScene_);
    activateTree(*root);
    return *root;
}

GameObject& World::instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
    InstantiateOptions o;
    o.position = position;
    o.rotation = rotation;
    o.parent = parent;
    return instantiate(original, o);
}

// Queues the destruction for processDestroys. An undelayed request marks the target, and repeats
// of it are ignored; a delayed one leaves no mark, so an earlier destroy can still overtake it.
// Objects outside a world and other kinds of Object are ignored.
void World::destroy(Object& target, float delay) {
    if (target.isDestroyed()) return;
    if (auto* g = dynamic_cast<GameObject*>(&target)) {
        if (!g->world_) return;
        if (delay <= 0 && g->destroyQueued_) return;
        if (delay <= 0) g->destroyQueued_ = true;
    } else if (auto* c = dynamic_cast<Component*>(&target)) {
        if (!c->hasWorld()) return;
        if (delay <= 0 && c->destroyQueued_) return;
        if (delay <= 0) c->destroyQueued_ = true;
    } else {
        return;
    }
    // Due on the scaled clock: a delay of 2 at time 10 gives 12, and the wait stands still while
    // timeScale is 0. A negative delay counts as zero.
    pendingDestroys_.push_back({RefBase(&target), time_.time + std::max(0.0f, delay)});
}

// Runs the callbacks and unlinks the target inside this call, though its memory lasts until
// graveyard_ is next cleared.
void World::destroyImmediate(Object& target) {
    if (target.isDestroyed()) return;
    if (auto* g = dynamic_cast<GameObject*>(&target)) {
        if (g->world_) destroyObjectNow(*g);
    } else if (auto* c = dynamic_cast<Component*>(&target)) {
        if (c->hasWorld()) destroyComponentNow(*c);
    }
}

void World::processDestroys() {
    // Destroy handlers may queue further destroys; those due now go in the same frame.
    for (int round = 0; round < 64 && !pendingDestroys_.empty(); ++round) {
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        for (auto& p : pendingDestroys_) {
            if (!p.target.object()) continue;
            (p.due <= time_.time ? due : later).push_back(std::move(p));
        }
        // Put back before any handler runs, so that a destroy() made by a handler lands in the
        // list the next round reads.
        pendingDestroys_ = std::move(later);
        if (due.empty()) break;
        for (auto& p : due) {
            // Looked up again, since destroying a parent earlier in this batch may already have
            // taken this target along.
            if (Object* o = p.target.object()) destroyImmediate(*o);
        }
    }
}

// Works in passes over the subtree: first everything is brought down, then the OnDestroy callbacks
// run, and after that the objects are unlinked from parent, indexes and storage. Each callback
// therefore still finds the tree in place.
void World::destroyObjectNow(GameObject& g) {
    if (g.isDestroyed()) return;
    std::vector<GameObject*> tree;
    collectSubtree(g, tree);
    for (GameObject* o : tree) {
        stopRoutinesOf(*o);
        // Cleared directly, which makes bringUp and startRoutine refuse this object while the
        // callbacks below run.
        o->activeInHierarchy_ = false;
        for (std::size_t i = 0; i < o->components_.size(); ++i) bringDown(*o->components_[i]);
    }
    for (GameObject* o : tree) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.isDestroyed()) continue;
            // A component that never woke gets no OnDestroy, as it had no chance to acquire
            // anything in Awake.
            if (c.awoken_ && c.type_->has(HookOnDestroy)) guarded(c, "OnDestroy", [&] { c.onDestroy(); });
            cancelInvoke(c);
        }
    }
    // A handler may itself have destroyed this object, and then the unlinking is already done.
    if (g.isDestroyed()) return;
    // Handlers may have added children meanwhile; they go too.
    tree.clear();
    collectSubtree(g, tree);
    Transform& t = g.transform();
    if (t.parent()) t.detachFromParent();
    else removeRoot(g);
    for (GameObject* o : tree) {
        stopRoutinesOf(*o);
        cancelInvoke(*o->transform_);
        if (o->tag_ != Name("Untagged")) {
            auto it = tagIndex_.find(o->tag_.id());
            if (it != tagIndex_.end()) std::erase(it->second, o);
        }
        // A bit is set while the transform waits on some channel's list, so unreported transforms
        // spare the search.
        if (o->transform_->reported_) {
            for (auto& list : changedTransforms_) std::erase(list, o->transform_);
        }
        for (auto& c : o->components_) {
            c->live_ = false;
            c->releaseAnchor();
        }
        o->releaseAnchor();
        const int idx = o->storageIndex_;
        if (idx >= 0 && idx < static_cast<int>(objects_.size()) && objects_[static_cast<std::size_t>(idx)].get() == o) {
            std::unique_ptr<GameObject> owned = std::move(objects_[static_cast<std::size_t>(idx)]);
            // The last object fills the gap. With five objects and index 1 removed, the one from
            // slot 4 moves to slot 1 and its storageIndex_ becomes 1. When the removed object is
            // itself the last, there is nothing to move.
            if (static_cast<std::size_t>(idx) + 1 != objects_.size()) {
                objects_[static_cast<std::size_t>(idx)] = std::move(objects_.back());
                objects_[static_cast<std::size_t>(idx)]->storageIndex_ = idx;
            }
            objects_.pop_back();
            o->storageIndex_ = -1;
            removeBearer(*o, o->name_);
            // Kept alive because loops further up the call stack may still hold pointers to it.
            graveyard_.push_back(std::move(owned));
        }
    }
}

void World::destroyComponentNow(Component& c) {
    if (c.isDestroyed()) return;
    GameObject& g = *c.gameObject_;
    // Other code dereferences an object's transform without a check, so it cannot go before the
    // object does.
    if (&c == g.transform_) {
        log_.error("Can't destroy the Transform of '" + g.name() + "': destroy its object instead");
        return;
    }
    bringDown(c);
    if (c.awoken_ && c.type_->has(HookOnDestroy)) guarded(c, "OnDestroy", [&] { c.onDestroy(); });
    cancelInvoke(c);
    // stopRoutine marks entries and does not erase them, so calling it inside this loop over
    // routines_ is fine.
    for (auto& r : routines_) {
        if (r->host == &c) stopRoutine(r->id);
    }
    c.releaseAnchor();
    auto it = std::find_if(g.components_.begin(), g.components_.end(),
                           [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
    if (it != g.components_.end()) {
        // The component may be destroying itself from one of its own methods, so its memory has to
        // outlast the call.
        graveyard_.push_back(std::move(*it));
        g.components_.erase(it);
    }
    g.forgetHandlers();
}

// Moves a root of this world into the persistent scene, which unloadAllBut spares. Children come
// along because they hang below the root, and that is also why a child cannot be moved alone.
void World::dontDestroyOnLoad(GameObject& g) {
    if (g.world_ != this || g.isDestroyed()) return;
    if (g.transform().parent()) {
        log_.warning("DontDestroyOnLoad only works for root objects: '" + g.name() + "' has a parent");
        return;
    }
    ensurePersistentScene();
    if (g.sceneHandle_ == persistentScene_) return;
    removeRoot(g);
    addRoot(g, persistentScene_);
}

void World::ensurePersistentScene() {
    if (persistentScene_ >= 0) return;
    auto s = std::make_unique<Scene>();
    s->name_ = "DontDestroyOnLoad";
    s->handle_ = nextSceneHandle_++;
    persistentScene_ = s->handle_;
    // Placed at the front, so name lookups and walks visit persistent objects before those of
    // other scenes.
    scenes_.insert(scenes_.begin(), std::move(s));
}

// ---- finds -------------------------------------------------------------------------------------

void World::forEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive) const {
    struct Walk {
        static void run(GameObject& g, bool inactive, const std::function<void(GameObject&)>& fn) {
            // An inactive object hides its whole subtree, since nothing below it can be active in
            // the hierarchy.
            if (!inactive && !g.activeInHierarchy()) return;
            fn(g);
            for (Transform* k : g.transform().children()) run(k->gameObject(), inactive, fn);
        }
    };
    for (const auto& s : scenes_) {
        // Roots are copied but scenes and children are not, so fn must not load scenes or add,
        // move or remove children during the walk.
        const std::vector<GameObject*> roots = s->roots_;
        for (GameObject* r : roots) Walk::run(*r, includeInactive, fn);
    }
}

// A plain name matches an active object at any depth. With a slash the first part must be a root:
// "A/B/C" looks for root A and then "B/C" below it, and "/A" accepts only a root named A.
GameObject* World::find(std::string_view nameOrPath) const {
    if (nameOrPath.empty()) return nullptr;
    const bool fromRoot = nameOrPath.front() == '/';
    if (fromRoot) nameOrPath.remove_prefix(1);
    const std::size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos && !fromRoot) {
        const auto bearers = bearers_.find(nameOrPath);
        if (bearers == bearers_.end()) return nullptr;
        // Every live object hangs below a scene root, so the walk would find a sole bearer exactly when
        // it is active in the hierarchy.
        if (bearers->second.size() == 1) {
            GameObject* only = bearers->second.front();
            return only->activeInHierarchy() ? only : nullptr;
        }
        // With several bearers the first in hierarchy order wins. The index cannot tell which that
        // is, because removeBearer shuffles its lists, so the scenes are walked.
        GameObject* found = nullptr;
        struct Walk {
            static GameObject* run(GameObject& g, std::string_view n) {
                if (!g.activeInHierarchy()) return nullptr;
                if (g.name() == n) return &g;
                for (Transform* k : g.transform().children()) {
                    if (GameObject* f = run(k->gameObject(), n)) return f;
                }
                return nullptr;
            }
        };
        for (const auto& s : scenes_) {
            for (GameObject* r : s->roots_) {
                if ((found = Walk::run(*r, nameOrPath))) return found;
            }
        }
        return nullptr;
    }
    const std::string_view rootName = nameOrPath.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : nameOrPath.substr(slash + 1);
    for (const auto& s : scenes_) {
        for (GameObject* r : s->roots_) {
            if (r->name() != rootName) continue;
            GameObject* g = r;
            if (!rest.empty()) {
                Transform* t = r->transform().find(rest);
                g = t ? &t->gameObject() : nullptr;
            }
            // An inactive match does not end the search; another root of the same name may still
            // lead to an active one.
            if (g && g->activeInHierarchy()) return g;
        }
    }
    return nullptr;
}

GameObject* World::findWithTag(std::string_view tag) const {
    const Name t(tag);
    auto it = tagIndex_.find(t.id());
    if (it != tagIndex_.end()) {
        for (GameObject* g : it->second) {
            if (g->activeInHierarchy()) return g;
        }
        // A tag whose list exists is fully indexed, so finding no active object there is the final
        // answer.
        return nullptr;
    }
    GameObject* found = nullptr;
    if (t == Name("Untagged")) {
        forEachObject([&](GameObject& g) {
            // forEachObject cannot be stopped early, so the first hit is kept and later ones are
            // ignored.
            if (!found && g.tagName() == t) found = &g;
        });
    }
    return found;
}

// Tagged objects come in the order they entered the index, untagged ones in hierarchy order.
std::vector<GameObject*> World::findGameObjectsWithTag(std::string_view tag) const {
    const Name t(tag);
    std::vector<GameObject*> out;
    auto it = tagIndex_.find(t.id());
    if (it != tagIndex_.end()) {
        for (GameObject* g : it->second) {
            if (g->activeInHierarchy()) out.push_back(g);
        }
    } else if (t == Name("Untagged")) {
        forEachObject([&](GameObject& g) {
            if (g.tagName() == t) out.push_back(&g);
        });
    }
    return out;
}

void World::objectRenamed(GameObject& g, const std::string& oldName) {
    // An object that is not in storage is not in the name index either, so there is nothing to
    // move.
    if (g.isDestroyed() || g.storageIndex_ < 0) return;
    removeBearer(g, oldName);
    addBearer(g);
}

void World::addBearer(GameObject& g) {
    std::vector<GameObject*>& list = bearers_[g.name_];
    g.bearerIndex_ = static_cast<int>(list.size());
    list.push_back(&g);
}

// The name is passed in because after a rename the entry still sits under the old one. The last
// bearer fills the gap: removing A from [A, B, C] leaves [C, B].
void World::removeBearer(GameObject& g, const std::string& name) {
    auto it = bearers_.find(name);
    if (it == bearers_.end() || g.bearerIndex_ < 0) return;
    std::vector<GameObject*>& list = it->second;
    const auto at = static_cast<std::size_t>(g.bearerIndex_);
    if (at >= list.size() || list[at] != &g) return;
    list[at] = list.back();
    list[at]->bearerIndex_ = g.bearerIndex_;
    list.pop_back();
    // Must follow the line that renumbers the moved entry: if g was the last bearer, that line
    // wrote g's own index.
    g.bearerIndex_ = -1;
    // Dropping empty lists lets find treat a missing key as "no such object".
    if (list.empty()) bearers_.erase(it);
}

void World::objectTagChanged(GameObject& g, Name oldTag) {
    if (g.isDestroyed()) return;
    if (oldTag != Name("Untagged")) {
        auto it = tagIndex_.find(oldTag.id());
        if (it != tagIndex_.end()) std::erase(it->second, &g);
    }
    if (g.tag_ != Name("Untagged")) tagIndex_[g.tag_.id()].push_back(&g);
}

// ---- messages ----------------------------------------------------------------------------------

namespace {
// Collects the matching handlers of active objects before any of them runs, so a handler that
// changes the hierarchy does not change who receives this message.
template <class Objects>
void gather(const Objects& objects, Name message, const Value& arg, HandlerBuffer& out) {
    for (GameObject* g : objects) {
        if (!g->activeInHierarchy() || g->isDestroyed()) continue;
        for (const MessageHandler& h : g->handlersFor(message, arg.kind())) out.push({h.component, h.operation});
    }
}
}  // namespace

// Returns how many handlers were called. Finding none is logged only under RequireReceiver.
template <class Targets>
int World::dispatch(const Targets& objects, Name message, const Value& arg, SendOptions opts) {
    HandlerBuffer handlers;
    gather(objects, message, arg, handlers);
    if (handlers.size() == 0) {
        if (opts == SendOptions::RequireReceiver) log_.error("SendMessage " + message.str() + " has no receiver!");
        return 0;
    }
    int ran = 0;
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        Component* c = handlers[i].component;
        const OperationInfo* op = handlers[i].operation;
        // An earlier handler of the same message may have destroyed this one's component.
        if (c->isDestroyed()) continue;
        guarded(*c, message, [&] { op->call(*c, arg); });
        ++ran;
    }
    return ran;
}

int World::sendMessage(GameObject& target, Name message, const Value& arg, SendOptions opts) {
    GameObject* one[1] = {&target};
    return dispatch(one, message, arg, opts);
}

// Starts with the object itself and goes up to its root, so the nearest handlers run first.
int World::sendMessageUpwards(GameObject& from, Name message, const Value& arg, SendOptions opts) {
    std::vector<GameObject*> chain;
    for (Transform* t = &from.transform(); t; t = t->parent()) chain.push_back(&t->gameObject());
    return dispatch(chain, message, arg, opts);
}

int World::broadcastMessage(GameObject& from, Name message, const Value& arg, SendOptions opts) {
    std::vector<GameObject*> tree;
    collectSubtree(from, tree);
    return dispatch(tree, message, arg, opts);
}

// Addresses one component directly and, unlike a sent message, does not ask whether its object is
// active. False means that it was destroyed or has no operation for this kind of argument.
bool World::callOperation(Component& target, Name operation, const Value& arg) {
    if (target.isDestroyed()) return false;
    const OperationInfo* op = target.type_->operation(operation, arg);
    if (!op) {
        log_.error("No operation " + operation.str() + " taking " + valueKindName(arg.kind()) + " on " +
                   target.type_->name + " of '" + target.name() + "'");
        return false;
    }
    guarded(target, operation, [&] { op->call(target, arg); });
    return true;
}

// May be called from other threads, as it touches nothing but the locked queue; delivery happens
// on the thread that calls tick.
void World::postExternalMessage(ExternalMessage message) {
    std::lock_guard lock(external_->mutex);
    external_->messages.push_back(std::move(message));
}

void World::deliverExternalMessages() {
    std::vector<ExternalMessage> batch;
    {
        std::lock_guard lock(external_->mutex);
        // The lock is held just for the swap. Handlers run without it, so one that posts another
        // message does not deadlock, and that message waits for the next tick.
        batch.swap(external_->messages);
    }
    for (ExternalMessage& m : batch) {
        GameObject* g = find(m.objectName);
        if (!g) {
            log_.error("SendMessage: object " + m.objectName + " not found!");
            continue;
        }
        // The text is passed as a string argument, so the operation must take a string.
        sendMessage(*g, Name(m.operation), Value(std::move(m.text)), SendOptions::RequireReceiver);
    }
}

// ---- timed calls ---------------------------------------------------------------------------------

void World::invoke(Component& host, Name operation, float delay, float repeatRate) {
    // A negative repeatRate means a single call. Invoked at time 3 with delay 2 and rate 0.5, the
    // operation falls due at 5, 5.5, 6 and so on.
    if (host.isDestroyed()) return;
    timedCalls_.push_back(std::make_unique<TimedCall>(
        TimedCall{&host, operation, time_.time + std::max(0.0f, delay), repeatRate, timedCallSeq_++}));
}

// Marks the entries without erasing them, because runTimedCalls may be holding pointers to them.
// The next run removes them.
void World::cancelInvoke(Component& host) {
    for (auto& t : timedCalls_) {
        if (t->host == &host) t->cancelled = true;
    }
}

void World::cancelInvoke(Component& host, Name operation) {
    for (auto& t : timedCalls_) {
        if (t->host == &host && t->operation == operation) t->cancelled = true;
    }
}

bool World::isInvoking(const Component& host) const {
    return std::any_of(timedCalls_.begin(), timedCalls_.end(),
                       [&](const auto& t) { return !t->cancelled && t->host == &host; });
}

bool World::isInvoking(const Component& host, Name operation) const {
    return std::any_of(timedCalls_.begin(), timedCalls_.end(), [&](const auto& t) {
        return !t->cancelled && t->host == &host && t->operation == operation;
    });
}

void World::runTimedCalls() {
    // Erased before the due list is built, when no pointers into timedCalls_ are held yet.
    std::erase_if(timedCalls_, [](const auto& t) { return t->cancelled; });
    // While time stands still nothing fires, not even a call with zero delay.
    if (time_.timeScale <= 0) return;
    std::vector<TimedCall*> due;
    for (auto& t : timedCalls_) {
        // Entries live behind unique_ptr, so these pointers stay good when an operation adds calls
        // and the vector grows.
        if (t->due <= time_.time + 1e-6) due.push_back(t.get());
    }
    std::sort(due.begin(), due.end(), [](const TimedCall* a, const TimedCall* b) {
        return a->due != b->due ? a->due < b->due : a->seq < b->seq;
    });
    for (TimedCall* t : due) {
        if (t->cancelled) continue;
        Component* host = t->host;
        const Name op = t->operation;
        // Rescheduled before the call, so the operation can cancel its own repetition. A repeat
        // fires at most once per frame: due at 1.0 with rate 0.1 and the clock at 1.5, it runs
        // once and moves to 1.1. The minimum advance makes a rate of 0 fire once a frame.
        if (t->rate >= 0) t->due += std::max(t->rate, 1e-6f);
        else t->cancelled = true;
        if (host->isDestroyed()) continue;
        const OperationInfo* info = host->type_->operation(op, ValueKind::None);
        // Timed calls carry no argument, so an operation that expects one is refused.
        if (!info || info->hasParam) {
            log_.error("Trying to Invoke method: " + host->type_->name + "." + op.str() + " couldn't be called.");
            continue;
        }
        guarded(*host, op, [&] { info->call(*host, Value()); });
    }
}

// ---- routines ------------------------------------------------------------------------------------

int World::startRoutine(Component& host, Routine routine) {
    if (!routine.valid()) return 0;
    // Inactivity of the object is what refuses a routine; a merely disabled component may start
    // one.
    if (host.isDestroyed() || !host.gameObject_->activeInHierarchy_) {
        log_.error("Routine couldn't be started because '" + host.name() + "' is inactive");
        return 0;
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = nextRoutineId_++;
    entry->host = &host;
    entry->handle = routine.release();
    RoutineEntry& r = *entry;
    routines_.push_back(std::move(entry));
    // Runs the routine up to its first wait before returning. The result is 0 if it already ended
    // there, as there is nothing left to stop. The reference r survives routines_ growing
    // meanwhile, since the entry is on the heap.
    resume(r);
    return r.done ? 0 : r.id;
}

int World::startRoutine(Component& host, Name operation, const Value& arg) {
    const OperationInfo* op = host.type_->operation(operation, arg);
    if (!op || !op->isRoutine) {
        log_.error("No routine " + operation.str() + " on " + host.type_->name + " of '" + host.name() + "'");
        return 0;
    }
    // Ids only grow, so after the call an unfinished entry of this host with an id of at least
    // this value must have been started by it.
    const int before = nextRoutineId_;
    guarded(host, operation, [&] { op->call(host, arg); });
    for (auto& r : routines_) {
        if (r->id >= before && r->host == &host && !r->done) return r->id;
    }
    return 0;
}

// Runs the routine to its next wait and returns false once it has ended, by finishing, throwing or
// being stopped from within.
bool World::resume(RoutineEntry& r) {
    r.running = true;
    {
        const StatsScope scope(stats_, r.host->type());
        r.handle.resume();
    }
    r.running = false;
    auto& promise = r.handle.promise();
    if (r.stopRequested || r.handle.done()) {
        // The error lives in the coroutine frame, so it has to be reported before the frame is
        // destroyed.
        if (promise.error) {
            try {
                std::rethrow_exception(promise.error);
            } catch (const std::exception& e) {
                logFailure(r.host, "Routine", &e);
            } catch (...) {
                logFailure(r.host, "Routine", nullptr);
            }
        }
        r.handle.destroy();
        r.handle = {};
        r.done = true;
        return false;
    }
    r.suspendedFrame = time_.frameCount;
    switch (promise.wait.kind) {
        // Seconds follow the scaled clock and stand still in a pause, whereas RealSeconds keep
        // counting.
        case RoutineWait::Kind::Seconds: r.due = time_.time + promise.wait.seconds; break;
        case RoutineWait::Kind::RealSeconds: r.due = time_.realtimeSinceStartup + promise.wait.seconds; break;
        default: break;
    }
    return true;
}

void World::resumeRoutines(bool endOfFrame) {
    // Routines started during this pass lie beyond n and are not visited until the next one.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry& r = *routines_[i];
        if (r.done || r.running) continue;
        const RoutineWait& w = r.handle.promise().wait;
        // A wait begun in this frame is not examined before the next, so even zero seconds cost a
        // frame. End-of-frame waits are exempt: one begun in Update ends in the same frame.
        const bool later = time_.frameCount > r.suspendedFrame;
        bool ready = false;
        if (endOfFrame) {
            ready = w.kind == RoutineWait::Kind::EndOfFrame;
        } else if (later) {
            switch (w.kind) {
                case RoutineWait::Kind::NextFrame: ready = true; break;
                case RoutineWait::Kind::Seconds: ready = time_.time + 1e-6 >= r.due; break;
                case RoutineWait::Kind::RealSeconds: ready = time_.realtimeSinceStartup + 1e-6 >= r.due; break;
                case RoutineWait::Kind::EndOfFrame: break;
                case RoutineWait::Kind::Until:
                    guarded(*r.host, "Routine condition", [&] { ready = w.condition(); });
                    break;
                case RoutineWait::Kind::Operation: ready = w.operation == nullptr || w.operation->isDone(); break;
            }
        }
        if (ready) resume(r);
    }
}

void World::stopRoutine(int id) {
    for (auto& r : routines_) {
        if (r->id != id || r->done) continue;
        // Destroying a coroutine that is executing is undefined behaviour, so a routine that stops
        // itself, directly or by destroying its host, is ended by resume once it gives up control.
        if (r->running) {
            r->stopRequested = true;
        } else {
            r->handle.destroy();
            r->handle = {};
            r->done = true;
        }
    }
}

void World::stopAllRoutines(Component& host) {
    for (auto& r : routines_) {
        if (r->host == &host && !r->done) stopRoutine(r->id);
    }
}

void World::stopRoutinesOf(GameObject& g) {
    for (auto& r : routines_) {
        if (!r->done && r->host->gameObject_ == &g) stopRoutine(r->id);
    }
}

// Timed calls and routines are counted as stored, including cancelled and finished ones not yet
// erased; runningRoutineCount leaves the finished ones out.
World::Census World::census() const {
    Census c{objects_.size(), 0, timedCalls_.size(), routines_.size()};
    for (const auto& g : objects_) c.components += g->components().size();
    return c;
}

int World::runningRoutineCount() const {
    return static_cast<int>(std::count_if(routines_.begin(), routines_.end(), [](const auto& r) { return !r->done; }));
}

// ---- scenes ----------------------------------------------------------------------------------------

Scene& World::activeScene() const {
    // Relies on activeScene_ naming a scene in scenes_. openScene switches it before unloadAllBut
    // removes the old ones, which keeps that true.
    Scene* s = sceneByHandle(activeScene_);
    return *s;
}

Scene* World::sceneByHandle(int handle) const {
    for (const auto& s : scenes_) {
        if (s->handle_ == handle) return s.get();
    }
    return nullptr;
}

int World::sceneIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < buildList_.size(); ++i) {
        if (buildList_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// Adds a scene beside the ones already open and makes it the active one.
Scene& World::addScene(SceneContent content, int buildIndex) {
    Scene& s = openScene(content.name, buildIndex);
    fillScene(s, std::move(content));
    return s;
}

Scene& World::openScene(const std::string& name, int buildIndex) {
    auto scene = std::make_unique<Scene>();
    scene->name_ = name;
    scene->buildIndex_ = buildIndex;
    scene->handle_ = nextSceneHandle_++;
    Scene& s = *scene;
    scenes_.push_back(std::move(scene));
    activeScene_ = s.handle_;
    return s;
}

void World::fillScene(Scene& s, SceneContent content) {
    // Everything is adopted and rooted before the first activation, so Awake in one root can find
    // objects under the others.
    for (auto& o : content.objects) adoptObject(std::move(o));
    // The file's objects come first; objects made while the last scene unloaded follow them.
    for (std::size_t i = 0; i < content.roots.size(); ++i) addRoot(*content.roots[i], s.handle_, static_cast<int>(i));
    for (GameObject* r : content.roots) {
        // Waking an earlier root may have destroyed this one.
        if (!r->isDestroyed()) activateTree(*r);
    }
    for (auto& svc : services_) svc->sceneLoaded(s);
}

void World::switchScene(SceneContent content, int buildIndex) {
    // The new scene is the active one before the others unload, so that what their destroy
    // callbacks create belongs to it.
    Scene& next = openScene(content.name, buildIndex);
    // Runs before the new content is adopted, so callbacks of the old objects cannot find the new
    // ones yet.
    unloadAllBut(next);
    fillScene(next, std::move(content));
}

// Produces the content without touching the open scenes, so a failed load leaves the current scene
// as it was.
bool World::buildScene(int buildIndex, SceneContent& out) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        log_.error("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
        return false;
    }
    if (!sceneBuilder_) {
        log_.error("No scene builder is installed: cannot load " + buildList_[static_cast<std::size_t>(buildIndex)].name);
        return false;
    }
    try {
        out = sceneBuilder_(*this, buildList_[static_cast<std::size_t>(buildIndex)]);
        return true;
    } catch (const std::exception& e) {
        log_.error(std::string("Scene ") + buildList_[static_cast<std::size_t>(buildIndex)].name +
                   " could not be loaded: " + e.what());
        return false;
    }
}

void World::unloadAllBut(const Scene& next) {
    ensurePersistentScene();
    std::vector<Scene*> doomed;
    for (const auto& s : scenes_) {
        if (s->handle_ != persistentScene_ && s.get() != &next) doomed.push_back(s.get());
    }
    for (Scene* s : doomed) {
        // A copy, because both removeRoot and destroyObjectNow shorten the list.
        const std::vector<GameObject*> roots = s->roots_;
        for (GameObject* r : roots) {
            // Objects flagged never to be saved or unloaded outlive every scene.
            if ((r->hideFlags_ & DontSaveInBuild) && (r->hideFlags_ & DontSaveInEditor)) {
                removeRoot(*r);
                addRoot(*r, persistentScene_);
                continue;
            }
            destroyObjectNow(*r);
        }
    }
    // The scene records go last, since removing their roots looks them up by handle.
    std::erase_if(scenes_, [&](const std::unique_ptr<Scene>& s) {
        return std::find(doomed.begin(), doomed.end(), s.get()) != doomed.end();
    });
}

// Only records the request; processSceneSwitch carries it out near the end of the tick. A later
// request replaces an earlier one.
bool World::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        log_.error("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
        return false;
    }
    // The replaced load is reported as done and failed, otherwise a routine waiting on it would
    // wait forever.
    if (pendingLoad_ && pendingLoad_->operation) {
        pendingLoad_->operation->failed_ = true;
        pendingLoad_->operation->done_ = true;
    }
    pendingLoad_ = std::make_unique<PendingLoad>(PendingLoad{buildIndex, nullptr});
    return true;
}

bool World::loadScene(std::string_view name) {
    const int index = sceneIndexOf(name);
    if (index < 0) {
        log_.error("Scene '" + std::string(name) + "' is not in the build list");
        return false;
    }
    return loadScene(index);
}

std::shared_ptr<SceneLoadOperation> World::loadSceneAsync(int buildIndex) {
    auto op = std::make_shared<SceneLoadOperation>();
    // A failure still returns an operation, already done, so the caller can wait on it without a
    // null check.
    if (!loadScene(buildIndex)) {
        op->failed_ = true;
        op->done_ = true;
        return op;
    }
    // Attached afterwards because loadScene has just created the pending entry without one.
    pendingLoad_->operation = op;
    return op;
}

std::shared_ptr<SceneLoadOperation> World::loadSceneAsync(std::string_view name) {
    const int index = sceneIndexOf(name);
    if (index < 0) {
        log_.error("Scene '" + std::string(name) + "' is not in the build list");
        auto op = std::make_shared<SceneLoadOperation>();
        op->failed_ = true;
        op->done_ = true;
        return op;
    }
    return loadSceneAsync(index);
}

void World::processSceneSwitch() {
    if (!pendingLoad_) return;
    // Taken out first, so a loadScene made by a callback during the switch is kept for the next
    // frame and does not mark this operation as failed.
    std::unique_ptr<PendingLoad> load = std::move(pendingLoad_);
    SceneContent content;
    const bool ok = buildScene(load->buildIndex, content);
    if (ok) switchScene(std::move(content), load->buildIndex);
    if (load->operation) {
        load->operation->failed_ = !ok;
        load->operation->done_ = true;
    }
}

// Switches inside the call, so objects of the old scene are destroyed before it returns. A pending
// loadScene is left in place.
bool World::loadSceneNow(int buildIndex) {
    SceneContent content;
    if (!buildScene(buildIndex, content)) return false;
    switchScene(std::move(content), buildIndex);
    return true;
}

bool World::loadSceneNow(std::string_view name) {
    const int index = sceneIndexOf(name);
    if (index < 0) {
        log_.error("Scene '" + std::string(name) + "' is not in the build list");
        return false;
    }
    return loadSceneNow(index);
}

// ---- layers --------------------------------------------------------------------------------------

int World::layerIndex(std::string_view name) const {
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < layerNames_.size(); ++i) {
        if (layerNames_[i] == name) return static_cast<int>(i);
    }
    return -1;
}

const std::string& World::layerName(int index) const {
    // Static because the function returns a reference, which must outlive the call for an index
    // out of range too.
    static const std::string none;
    return index >= 0 && index < 32 ? layerNames_[static_cast<std::size_t>(index)] : none;
}

void World::setLayerName(int index, std::string name) {
    if (index >= 0 && index < 32) layerNames_[static_cast<std::size_t>(index)] = std::move(name);
}

void World::setLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    const auto ua = static_cast<std::size_t>(a);
    const auto ub = static_cast<std::size_t>(b);
    // Both rows are written so that the table stays symmetric: joining layers 2 and 5 sets bit 5
    // in row 2 and bit 2 in row 5.
    if (collide) {
        layerCollisions_[ua] |= 1u << b;
        layerCollisions_[ub] |= 1u << a;
    } else {
        layerCollisions_[ua] &= ~(1u << b);
        layerCollisions_[ub] &= ~(1u << a);
    }
    ++layerCollisionVersion_;
}

bool World::layersCollide(int a, int b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return ((layerCollisions_[static_cast<std::size_t>(a)] >> b) & 1u) != 0;
}

// ---- transform channels -----------------------------------------------------------------------------

int World::addTransformChannel() {
    // Eight is the number of bits in a transform's watchers_ and reported_ masks.
    if (changedTransforms_.size() >= 8) throw std::logic_error("at most 8 transform channels");
    changedTransforms_.emplace_back();
    return static_cast<int>(changedTransforms_.size()) - 1;
}

void World::transformChanged(Transform& t) {
    for (std::size_t ch = 0; ch < changedTransforms_.size(); ++ch) {
        const auto bit = static_cast<std::uint8_t>(1u << ch);
        // Listed once per channel until drained, however often it changes; channel 2 uses the bit
        // with value 4.
        if ((t.watchers_ & bit) && !(t.reported_ & bit)) {
            t.reported_ |= bit;
            changedTransforms_[ch].push_back(&t);
        }
    }
}

// The channel must be a number returned by addTransformChannel, as it indexes the list unchecked.
// fn may move transforms: those changes go to the fresh list and wait for the next drain.
void World::drainChangedTransforms(int channel, const std::function<void(Transform&)>& fn) {
    auto& list = changedTransforms_[static_cast<std::size_t>(channel)];
    std::vector<Transform*> batch;
    batch.swap(list);
    const auto bit = static_cast<std::uint8_t>(1u << channel);
    for (Transform* t : batch) {
        // Cleared before fn runs, so a change that fn makes to this transform is reported again.
        t->reported_ &= static_cast<std::uint8_t>(~bit);
        if (!t->isDestroyed()) fn(*t);
    }
    // Hand the storage back so a busy channel does not reallocate every step.
    if (list.empty()) {
        batch.clear();
        list.swap(batch);
    }
}

}  // namespace engine
