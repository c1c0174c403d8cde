/*
 * Moves a world between the scenes of a three-entry build list and checks which objects die, which
 * survive and when the switch happens. The fixture's builder gives a scene one root named after
 * it, so a lookup of "StartRoot" or "my001Root" tells whose content is alive. loadSceneNow
 * switches within the call, while loadScene and loadSceneAsync only ask for the switch and a tick
 * carries it out.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"

#include <functional>

namespace engine {
namespace {

struct Loader : Component {
    std::shared_ptr<SceneLoadOperation> op;
    std::vector<std::string> seen;
    Routine Load(std::string scene) {
        op = world().loadSceneAsync(scene);
        seen.push_back("begun");
        while (!op->isDone()) {
            seen.push_back(world().activeScene().name());
            co_await nextFrame();
        }
        seen.push_back("done in " + world().activeScene().name());
    }
};

// Counts its frames.
struct FrameCounter : Component {
    int frames = 0;
    void update() override { ++frames; }
};

// Leaves an object behind when it goes, as effects spawned on death do.
struct LeavesAnObject : Component {
    void onDestroy() override { world().createObject("Leftover").addComponent<FrameCounter>(); }
};

class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        // Positions in this list are the build indexes: Start 0, my001 1, Broken 2.
        world.setBuildList({{"Start", ""}, {"my001", ""}, {"Broken", ""}});
        world.setSceneBuilder([](World&, const SceneEntry& e) {
            if (e.name == "Broken") throw std::runtime_error("bad file");
            SceneContent c;
            c.name = e.name;
            c.objects.push_back(std::make_unique<GameObject>(e.name + "Root"));
            // The raw pointer refers to the object that the unique_ptr in objects owns; moving the
            // owner leaves the object in place, so the pointer stays good.
            c.roots.push_back(c.objects.back().get());
            return c;
        });
        ASSERT_TRUE(world.loadSceneNow(0));
    }
    World world;
};

TEST_F(Scenes, AsyncLoadIsPolledOverFramesAndKeptObjectsSurvive) {
    GameObject& kept = world.createObject("mysdk");
    world.dontDestroyOnLoad(kept);
    auto* loader = kept.addComponent<Loader>();
    // A Ref turns false once its object is gone, where a plain pointer would dangle after the
    // load.
    Ref<GameObject> oldRoot(world.find("StartRoot"));
    loader->startRoutine(loader->Load("my001"));
    EXPECT_EQ(loader->seen, (std::vector<std::string>{"begun", "Start"}));
    world.tick(0.02f);  // the switch happens at the end of this frame
    EXPECT_TRUE(loader->op->isDone());
    EXPECT_FALSE(oldRoot);
    // The routine polled in the last frame before the switch, so it finds the operation done only
    // now.
    world.tick(0.02f);
    EXPECT_EQ(loader->seen.back(), "done in my001");
    EXPECT_NE(world.find("my001Root"), nullptr);
    EXPECT_EQ(world.find("mysdk"), &kept);
    EXPECT_EQ(world.activeScene().buildIndex(), 1);
}

TEST_F(Scenes, SynchronousLoadWaitsForTheEndOfTheFrame) {
    // True means the load was accepted, not that it has happened.
    EXPECT_TRUE(world.loadScene("my001"));
    EXPECT_EQ(world.activeScene().name(), "Start");
    world.tick(0.02f);
    EXPECT_EQ(world.activeScene().name(), "my001");
    EXPECT_EQ(world.find("StartRoot"), nullptr);
}

TEST_F(Scenes, AFailedLoadKeepsTheCurrentSceneAndSaysWhy) {
    auto op = world.loadSceneAsync("Broken");
    world.tick(0.02f);
    // A failed load also counts as done; otherwise a routine polling isDone() would wait forever.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_NE(world.find("StartRoot"), nullptr);
    EXPECT_TRUE(world.log().contains("bad file"));
    EXPECT_FALSE(world.loadScene("Nowhere"));
    // The list ends at index 2, so 7 is refused at the call, as is the unknown name above.
    EXPECT_FALSE(world.loadScene(7));
}

TEST_F(Scenes, WhatAnUnloadingSceneCreatesBelongsToTheSceneThatLoads) {
    struct Case {
        const char* what;
        std::function<void(World&)> load;
    };
    const Case cases[] = {
        {"at once", [](World& w) { w.loadSceneNow("my001"); }},
        {"at the end of a frame",
         [](World& w) {
             w.loadScene("my001");
             w.tick(0.02f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the fixture's world, so each starts by going back to Start.
        ASSERT_TRUE(world.loadSceneNow("Start"));
        world.find("StartRoot")->addComponent<LeavesAnObject>();
        c.load(world);
        ASSERT_EQ(world.activeScene().name(), "my001");
        GameObject* leftover = world.find("Leftover");
        ASSERT_NE(leftover, nullptr);
        EXPECT_EQ(leftover->scene(), &world.activeScene());
        // The scene file's own objects come first.
        EXPECT_EQ(world.activeScene().rootObjects(),
                  (std::vector<GameObject*>{world.find("my001Root"), leftover}));
        // Two frames giving two updates show that the leftover runs in the new scene and is not
        // merely listed there.
        world.run(2, 0.02f);
        EXPECT_EQ(leftover->getComponent<FrameCounter>()->frames, 2);
        // It goes with the scene it belongs to.
        Ref<GameObject> ref(leftover);
        world.loadSceneNow("Start");
        EXPECT_FALSE(ref);
    }
}

TEST_F(Scenes, HiddenNeverSavedObjectsOutliveLoads) {
    GameObject& receiver = world.createObject("YundoGameObject4Platform");
    // The flags alone keep the object; dontDestroyOnLoad is not called.
    receiver.setHideFlags(HideAndDontSave);
    world.loadSceneNow(1);
    EXPECT_EQ(world.find("YundoGameObject4Platform"), &receiver);
}

}  // namespace
}  // namespace engine
