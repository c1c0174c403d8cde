#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/frame_stats.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace engine {

class World;

// An engine service that lives in a world (physics, navigation, input, UI, audio...). The frame
// loop calls each phase on every service, lower order() first.
class WorldService {
public:
    explicit WorldService(World& world) : world_(world) {}
    virtual ~WorldService() = default;
    virtual int order() const { return 0; }

    virtual void beginFrame() {}            // input sampling, before anything else this frame
    virtual void physicsStep(float /*fixedDt*/) {}  // after fixedUpdate, once per fixed step
    virtual void dispatchEvents() {}        // UI pointer events, after start
    virtual void animate() {}               // navigation and animators, after routines
    virtual void endFrame() {}              // after destroys and scene switches
    virtual void sceneLoaded(class Scene&) {}

    World& world() const { return world_; }

private:
    World& world_;
};

// A message from another thread (the platform side), delivered to the object of that name at the
// start of the next frame.
struct ExternalMessage {
    std::string objectName;
    std::string operation;
    std::string text;
};

// Produces the built objects of a scene file, or throws with a message naming file and place.
using SceneBuilder = std::function<SceneContent(World&, const SceneEntry&)>;

struct InstantiateOptions {
    std::optional<Vector3> position;
    std::optional<Quaternion> rotation;
    Transform* parent = nullptr;
    bool worldPositionStays = true;  // with a parent and no position: keep the original's world placement
};

// One running game: objects, scenes, time, random numbers, log and the engine services.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- frame ----
    void tick(float dt);
    void run(int frames, float dt = 1.0f / 60.0f);
    void setTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }
    const Time& time() const { return time_; }
    Time& mutableTime() { return time_; }
    Random& random() { return random_; }
    Log& log() { return log_; }
    FrameStats& stats() { return stats_; }
    bool quitRequested() const { return quitRequested_; }
    void quit() { quitRequested_ = true; }

    // ---- objects ----
    // A new empty top-level object in the active scene: active, identity placement, untagged.
    GameObject& createObject(std::string name = "GameObject");
    // Clones a template or live object with its children; the clone's creation steps run before
    // this returns. References into the original tree point at the clone's counterparts.
    GameObject& instantiate(const GameObject& original, const InstantiateOptions& opts = {});
    GameObject& instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    template <class T>
    T& instantiate(const T& originalComponent, const InstantiateOptions& opts = {});

    // Destroys at the end of the frame (or once `delay` game seconds have passed).
    void destroy(Object& target, float delay = 0);
    // Destroys now: callbacks run and references empty before this returns.
    void destroyImmediate(Object& target);
    void dontDestroyOnLoad(GameObject& object);

    // ---- finds (active objects only unless said otherwise) ----
    // By name, or by a path of names from a root ("My/BullitPoint/point1").
    GameObject* find(std::string_view nameOrPath) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) const;
    template <class T> T* findObjectOfType(bool includeInactive = false) const;
    template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
    // Every live object in hierarchy order, scene by scene (the kept-alive scene first).
    void forEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive = false) const;
    std::size_t objectCount() const { return objects_.size(); }
    // What the world's registries hold now: live objects, their components (transforms included),
    // timed calls and routines (finished or cancelled ones until they are swept out).
    struct Census {
        std::size_t objects = 0;
        std::size_t components = 0;
        std::size_t timedCalls = 0;
        std::size_t routines = 0;
    };
    Census census() const;

    // ---- messages ----
    // Returns how many handlers ran.
    int sendMessage(GameObject& target, Name message, const Value& arg = {},
                    SendOptions opts = SendOptions::DontRequireReceiver);
    int sendMessageUpwards(GameObject& from, Name message, const Value& arg = {},
                           SendOptions opts = SendOptions::DontRequireReceiver);
    int broadcastMessage(GameObject& from, Name message, const Value& arg = {},
                         SendOptions opts = SendOptions::DontRequireReceiver);
    // Calls an operation by name on one component (UI listeners, animation events).
    bool callOperation(Component& target, Name operation, const Value& arg = {});
    // Thread-safe: queued and delivered (as a message with the text) at the start of the next frame.
    void postExternalMessage(ExternalMessage message);

    // ---- timed calls ----
    void invoke(Component& host, Name operation, float delay, float repeatRate = -1);
    void cancelInvoke(Component& host);
    void cancelInvoke(Component& host, Name operation);
    bool isInvoking(const Component& host) const;
    bool isInvoking(const Component& host, Name operation) const;

    // ---- routines ----
    int startRoutine(Component& host, Routine routine);
    int startRoutine(Component& host, Name operation, const Value& arg = {});
    void stopRoutine(int id);
    void stopAllRoutines(Component& host);
    int runningRoutineCount() const;

    // ---- scenes ----
    void setBuildList(std::vector<SceneEntry> entries) { buildList_ = std::move(entries); }
    const std::vector<SceneEntry>& buildList() const { return buildList_; }
    void setSceneBuilder(SceneBuilder builder) { sceneBuilder_ = std::move(builder); }
    // Replaces the loaded scenes at the end of this frame; false when the scene is unknown.
    bool loadScene(int buildIndex);
    bool loadScene(std::string_view name);
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(int buildIndex);
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(std::string_view name);
    // Loads now, outside any frame (start-up and tests). False with a logged error on failure.
    bool loadSceneNow(int buildIndex);
    bool loadSceneNow(std::string_view name);
    // Adds built objects as a new scene and makes it the active one.
    Scene& addScene(SceneContent content, int buildIndex = -1);
    Scene& activeScene() const;
    Scene* sceneByHandle(int handle) const;
    int sceneIndexOf(std::string_view name) const;

    // ---- screen ----
    // Size in pixels of what the game is shown on (the desktop window; a fixed size when headless).
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void setScreenSize(int width, int height) {
        screenWidth_ = width > 0 ? width : 1;
        screenHeight_ = height > 0 ? height : 1;
    }

    // ---- layers and tags (project settings) ----
    // -1 when no layer has that name.
    int layerIndex(std::string_view name) const;
    const std::string& layerName(int index) const;
    void setLayerName(int index, std::string name);
    // Which layer pairs collide (every pair unless content says otherwise); the physics follows
    // changes before its next step.
    void setLayersCollide(int a, int b, bool collide);
    bool layersCollide(int a, int b) const;
    int layerCollisionVersion() const { return layerCollisionVersion_; }

    // ---- services ----
    template <class S> S& service();
    template <class S> S* findService() const;

    // ---- transform change channels (engine services that mirror placements) ----
    int addTransformChannel();
    void drainChangedTransforms(int channel, const std::function<void(Transform&)>& fn);
    bool hasChangedTransforms(int channel) const { return !changedTransforms_[static_cast<std::size_t>(channel)].empty(); }

    // ---- used by components and the engine modules ----
    void componentEnabledChanged(Component& c);
    void componentAdded(Component& c);
    void objectTagChanged(GameObject& g, Name oldTag);
    void objectRenamed(GameObject& g, const std::string& oldName);
    void objectActiveChanged(GameObject& g);
    void objectReparented(GameObject& g, Transform* oldParent);
    void transformChanged(Transform& t);
    // Runs fn, catching and logging what it throws with the component's type and object name.
    template <class F> void guarded(const Component& c, const char* what, F&& fn);
    template <class F> void guarded(const Component& c, Name what, F&& fn);
    void logFailure(const Component* c, const char* what, const std::exception* e);
    const std::vector<Component*>& hookList(FrameHook h) const { return hookLists_[static_cast<int>(h)]; }

private:
    struct TimedCall;
    struct RoutineEntry;
    struct PendingDestroy;
    struct PendingLoad;

    template <class F>
    void inService(const WorldService& s, F&& fn) {
        const StatsScope scope(stats_, s);
        fn();
    }
    void ensurePersistentScene();
    void adoptObject(std::unique_ptr<GameObject> object);
    void activateTree(GameObject& root);
    void setLive(GameObject& g, bool live);
    void bringUp(Component& c);
    void bringDown(Component& c);
    void addToHooks(Component& c);
    void removeFromHooks(Component& c);
    void runStarts();
    void runHook(FrameHook h);
    void runTimedCalls();
    void resumeRoutines(bool endOfFrame);
    bool resume(RoutineEntry& r);
    void stopRoutinesOf(GameObject& g);
    void processDestroys();
    void destroyObjectNow(GameObject& g);
    void destroyComponentNow(Component& c);
    void processSceneSwitch();
    bool buildScene(int buildIndex, SceneContent& out);
    Scene& openScene(const std::string& name, int buildIndex);
    void fillScene(Scene& s, SceneContent content);
    void switchScene(SceneContent content, int buildIndex);
    void unloadAllBut(const Scene& next);
    void deliverExternalMessages();
    void compactHookLists();
    template <class Targets> int dispatch(const Targets& objects, Name message, const Value& arg, SendOptions opts);
    void addBearer(GameObject& g);
    void removeBearer(GameObject& g, const std::string& name);
    void addRoot(GameObject& g, int sceneHandle, int index = -1);
    void removeRoot(GameObject& g);

    std::array<std::string, 32> layerNames_{"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    std::array<std::uint32_t, 32> layerCollisions_ = [] {
        std::array<std::uint32_t, 32> m{};
        m.fill(0xFFFFFFFFu);
        return m;
    }();
    int layerCollisionVersion_ = 0;
    int screenWidth_ = 1280;
    int screenHeight_ = 720;
    Time time_;
    Random random_;
    Log log_;
    FrameStats stats_;
    bool quitRequested_ = false;
    double fixedAccumulator_ = 0;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    int activeScene_ = -1;
    int persistentScene_ = -1;
    int nextSceneHandle_ = 0;
    std::unordered_map<std::uint32_t, std::vector<GameObject*>> tagIndex_;
    // The live objects bearing each name (in no order): a find by a name that none or one of them bears
    // (a camera a scene does not have, a parent made once) answers without walking every object.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, std::vector<GameObject*>, NameHash, std::equal_to<>> bearers_;

    std::vector<Component*> hookLists_[kFrameHookCount];
    bool hookListsDirty_ = false;
    std::vector<Component*> pendingStarts_;

    std::vector<std::unique_ptr<TimedCall>> timedCalls_;
    std::uint64_t timedCallSeq_ = 0;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    int nextRoutineId_ = 1;

    std::vector<PendingDestroy> pendingDestroys_;
    std::vector<std::unique_ptr<Object>> graveyard_;

    std::vector<SceneEntry> buildList_;
    SceneBuilder sceneBuilder_;
    std::unique_ptr<PendingLoad> pendingLoad_;

    std::vector<std::unique_ptr<WorldService>> services_;
    std::unordered_map<std::type_index, WorldService*> servicesByType_;

    std::vector<std::vector<Transform*>> changedTransforms_;

    struct ExternalQueue;
    std::unique_ptr<ExternalQueue> external_;
};

// ---- templates ------------------------------------------------------------------------------

template <class T>
T& World::instantiate(const T& originalComponent, const InstantiateOptions& opts) {
    const GameObject& src = originalComponent.gameObject();
    // The clone's counterpart sits at the same place on the cloned root.
    std::size_t compIndex = 0;
    while (src.components()[compIndex].get() != &originalComponent) ++compIndex;
    GameObject& clone = instantiate(src, opts);
    return static_cast<T&>(*clone.components()[compIndex]);
}

template <class T>
T* World::findObjectOfType(bool includeInactive) const {
    T* found = nullptr;
    forEachObject(
        [&](GameObject& g) {
            if (!found) found = g.getComponent<T>();
        },
        includeInactive);
    return found;
}

template <class T>
std::vector<T*> World::findObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    forEachObject([&](GameObject& g) { g.getComponents<T>(out); }, includeInactive);
    return out;
}

template <class S>
S& World::service() {
    auto it = servicesByType_.find(typeid(S));
    if (it != servicesByType_.end()) return static_cast<S&>(*it->second);
    auto owned = std::make_unique<S>(*this);
    S& s = *owned;
    servicesByType_[typeid(S)] = owned.get();
    auto pos = services_.begin();
    while (pos != services_.end() && (*pos)->order() <= s.order()) ++pos;
    services_.insert(pos, std::move(owned));
    return s;
}

template <class S>
S* World::findService() const {
    auto it = servicesByType_.find(typeid(S));
    return it == servicesByType_.end() ? nullptr : static_cast<S*>(it->second);
}

template <class F>
void World::guarded(const Component& c, Name what, F&& fn) {
    const StatsScope scope(stats_, c.type());
    try {
        fn();
    } catch (const std::exception& e) {
        logFailure(&c, what.str().c_str(), &e);
    } catch (...) {
        logFailure(&c, what.str().c_str(), nullptr);
    }
}

template <class F>
void World::guarded(const Component& c, const char* what, F&& fn) {
    const StatsScope scope(stats_, c.type());
    try {
        fn();
    } catch (const std::exception& e) {
        logFailure(&c, what, &e);
    } catch (...) {
        logFailure(&c, what, nullptr);
    }
}

}  // namespace engine
