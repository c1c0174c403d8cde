/*
 * Checks how a device in the world is unlocked, used over time and tied to its target. The player
 * stands in the device's zone and presses use. A key is spent if the lock asks for one, a one
 * second use runs, and the device then sends its message to the target and lets the player go. A
 * listener or a door serves as target, and a device given none takes the player inside it. Keys
 * and refusals are settled within the press itself, while prompts, the bar and the final message
 * need frames.
 */
#include "devices_fixture.h"

namespace devices_test {
namespace {

class Devices : public DevicesWorld {
protected:
    void SetUp() override { spawn(); }
    // The character steps into the device's zone and presses use.
    void useAt(PrUsableDevice& d) {
        // The device has to be known to the inventory before the press, hence the two frames. No
        // frame follows the press, so callers see the state it leaves at once.
        body().setPosition(d.transform().position());
        frames(2);
        ASSERT_EQ(inventory->UsableObject.get(), &d.gameObject());
        inventory->OnBtnClickUse();
    }
};

TEST_F(Devices, AMasterKeyOpensARedLockAndTheDeviceNeedsNoKeyAfterwards) {
    Listener& target = listener("Target");
    PrUsableDevice& d = device({0, 0, 3}, &target.gameObject());
    d.KeyType = PrUsableDevice::Key::Red;
    inventory->FullKeys = 1;
    useAt(d);
    EXPECT_TRUE(d.InUse);
    // The only key held was the master key, so that is the one spent.
    EXPECT_EQ(inventory->FullKeys, 0);
    EXPECT_EQ(d.KeyType, PrUsableDevice::Key::None);
    // The red lock coloured the target when the device started, and the spent key reset it. Action
    // is not there yet because the use has only begun.
    EXPECT_EQ(target.heard, (std::vector<std::string>{"SetKeyColors 3", "ResetActiveColor"}));
}

TEST_F(Devices, TheOwnColourIsTakenBeforeTheMasterKey) {
    Listener& target = listener("Target");
    PrUsableDevice& d = device({0, 0, 3}, &target.gameObject());
    d.KeyType = PrUsableDevice::Key::Yellow;
    inventory->YellowKeys = 1;
    inventory->FullKeys = 1;
    useAt(d);
    EXPECT_TRUE(d.InUse);
    EXPECT_EQ(inventory->YellowKeys, 0);
    // Both keys would open the lock, so the untouched master key shows which is tried first.
    EXPECT_EQ(inventory->FullKeys, 1);
}

TEST_F(Devices, ARefusedUseSendsOnlyStopUseAndKeepsTheLock) {
    Listener& target = listener("Target");
    PrUsableDevice& d = device({0, 0, 3}, &target.gameObject());
    d.KeyType = PrUsableDevice::Key::Red;
    useAt(d);
    EXPECT_FALSE(d.InUse);
    EXPECT_FALSE(d.User);
    EXPECT_FALSE(inventory->UsingObject) << "the StopUse released the player";
    EXPECT_TRUE(controller->m_CanMove);
    EXPECT_EQ(d.KeyType, PrUsableDevice::Key::Red);
    // Twice the length of a use, so a message still on its way would have arrived.
    run(2);
    EXPECT_EQ(target.heard, (std::vector<std::string>{"SetKeyColors 3"}));
}

TEST_F(Devices, ThePromptNamesTheDevicesOwnColourAndCountsTheMasterKey) {
    struct Case {
        PrUsableDevice::Key key;
        int blue, red, full;
        std::string text;
        engine::Color color;
    };
    // After the key come the counts of blue, red and master keys held. The first and last rows
    // hold the wrong colour, which must neither open the lock nor change the colour the prompt
    // names.
    const std::vector<Case> cases{
        {PrUsableDevice::Key::Blue, 0, 1, 0, "Need Blue Key", {0, 0, 1, 1}},
        {PrUsableDevice::Key::Blue, 1, 0, 0, "Use", engine::Color::white()},
        {PrUsableDevice::Key::Red, 0, 0, 1, "Use", engine::Color::white()},
        {PrUsableDevice::Key::Red, 1, 0, 0, "Need Red Key", {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PrUsableDevice& d = device({0, 0, 3}, nullptr);
        d.KeyType = c.key;
        inventory->BlueKeys = c.blue;
        inventory->RedKeys = c.red;
        inventory->FullKeys = c.full;
        body().setPosition({0, 0, 3});
        frames(2);
        ASSERT_TRUE(d.UseText);
        EXPECT_TRUE(d.MeshSelector->activeSelf());
        EXPECT_EQ(d.UseText->text, c.text);
        EXPECT_EQ(d.UseText->color, c.color);
        body().setPosition({0, 0, -10});
        frames(2);
        EXPECT_FALSE(d.MeshSelector->activeSelf());
        // The next pass puts its device on the same spot, so this one is removed and a frame run
        // first.
        world.destroy(d.gameObject());
        frames(1);
    }
}

TEST_F(Devices, AUseTakesItsDelayWithTheBarGrowingThenSendsItsMessageAndReleasesTheUser) {
    Listener& target = listener("Target");
    PrUsableDevice& d = device({0, 0, 3}, &target.gameObject());
    frames(1);
    ASSERT_TRUE(d.UseBarParent);
    // The bar's parent is found when the device starts and stays hidden until a use begins.
    EXPECT_FALSE(d.UseBarParent->activeSelf());
    useAt(d);
    EXPECT_TRUE(d.UseBarParent->activeSelf());
    EXPECT_TRUE(inventory->UsingObject);
    run(0.5f);
    // Half of the one second use has run, so the bar is at half its length; 0.03 allows for about
    // one frame either way.
    EXPECT_NEAR(d.UseBar->transform().localScale().x, 0.5f, 0.03f);
    EXPECT_NEAR(d.UseBar->transform().localScale().y, 0.6f, 1e-5f);
    // Leaving does not stop a device that has its own target.
    body().setPosition({0, 0, -10});
    int framesToMessage = 0;
    // The limit of 100 frames lets a message that does not come fail the checks below, where an
    // open loop would hang.
    while (std::count(target.heard.begin(), target.heard.end(), "Action") == 0 && framesToMessage < 100) {
        world.tick(inventory_test::kDt);
        ++framesToMessage;
    }
    // One second of use (50 frames, give or take the float sum), then the message in the next frame.
    EXPECT_GE(framesToMessage, 26);
    // 25 of the 50 frames have already run. The other 25 and the one that sends the message make
    // 26, or 27 if rounding adds a frame.
    EXPECT_LE(framesToMessage, 27);
    EXPECT_FALSE(d.InUse);
    EXPECT_FALSE(d.UseBarParent->activeSelf());
    // The bar goes back to zero length, ready for the next use.
    EXPECT_EQ(d.UseBar->transform().localScale(), (engine::Vector3{0, 1, 1}));
    EXPECT_FALSE(inventory->UsingObject);
    EXPECT_FALSE(d.User);
}

TEST_F(Devices, EachCompletionTogglesTheDoor) {
    engine::GameObject& g = world.createObject("Door");
    g.transform().setPosition({20, 0, 20});
    auto* door = g.addComponent<PrDoorManager>();
    PrUsableDevice& d = device({0, 0, 3}, &g);
    // The device sends whatever message it is given, so here each finished use flips the door's
    // lock.
    d.MessageToSend = "SetActive";
    d.KeyType = PrUsableDevice::Key::Blue;
    inventory->BlueKeys = 1;
    frames(1);
    // A blue lock sends key 1, whose blue part is 0.8, and the door keeps it as its inactive
    // colour.
    EXPECT_NEAR(door->InactiveColor.b, 0.8f, 1e-5f) << "the keyed device coloured its door";
    const bool first = door->IsActive;
    for (int use = 1; use <= 3; ++use) {
        SCOPED_TRACE(use);
        useAt(d);
        run(1.2f);
        // Odd uses leave the door flipped and even ones restore it. Over three uses the lock goes
        // flipped, restored, flipped.
        EXPECT_EQ(door->IsActive, use % 2 == 0 ? first : !first);
    }
    // The first use clears the lock, so the second and third go through with no key held.
    EXPECT_EQ(inventory->BlueKeys, 0) << "one key for the first use only";
}

TEST_F(Devices, AUseWhoseTargetGoesIsCancelledAndFreesThePlayer) {
    // Without a target of its own the device addresses the player inside; pushed out mid-use, the
    // target is cleared and the use would hold the player still for ever.
    PrUsableDevice& d = device({0, 0, 3}, nullptr);
    useAt(d);
    ASSERT_TRUE(d.InUse);
    ASSERT_FALSE(controller->m_CanMove);
    body().setPosition({0, 0, -10});
    // Well short of the one second use, so the release below comes from the cancel and not from
    // finishing.
    run(0.2f);
    EXPECT_FALSE(d.AffectedTarget);
    EXPECT_FALSE(d.InUse);
    EXPECT_FALSE(inventory->UsingObject);
    EXPECT_TRUE(controller->m_CanMove);
}

TEST_F(Devices, WithoutATargetThePlayerStandingInItIsTheTarget) {
    PrUsableDevice& d = device({0, 0, 3}, nullptr);
    body().setPosition({0, 0, 3});
    frames(2);
    EXPECT_EQ(d.AffectedTarget.get(), &inventory->gameObject());
    body().setPosition({0, 0, -10});
    frames(2);
    EXPECT_FALSE(d.AffectedTarget);
}

}  // namespace
}  // namespace devices_test
