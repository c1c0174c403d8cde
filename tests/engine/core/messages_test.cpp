/*
 * Sends messages by operation name through a chain of four objects and compares the exact list of
 * handlers that ran. Handlers append "object:what" lines to one namespace-wide list, so a single
 * comparison shows who was reached, in which order and that nobody else answered. The fixture
 * empties that list and rebuilds the chain before each test. The last two tests use the world's
 * external queue instead, where posting only stores a message and a tick delivers it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/world.h"

namespace engine {
namespace {

std::vector<std::string> heard;

struct Listener : Component {
    std::string tagText;
    void ApplyDamage(int d) { heard.push_back(name() + ":damage " + std::to_string(d)); }
    void EnemyDead() { heard.push_back(name() + ":dead"); }
    void SetSpeed(float f) { heard.push_back(name() + ":speed " + std::to_string(static_cast<int>(f))); }
    static void reflect(TypeBuilder<Listener>& t) {
        t.operation("ApplyDamage", &Listener::ApplyDamage);
        t.operation("EnemyDead", &Listener::EnemyDead);
        t.operation("SetSpeed", &Listener::SetSpeed);
    }
};

struct Second : Component {
    void EnemyDead() { heard.push_back(name() + ":second"); }
    static void reflect(TypeBuilder<Second>& t) { t.operation("EnemyDead", &Second::EnemyDead); }
};

// Destroys its victim in the middle of a send. The victim is dereferenced without a test, so it
// must be set before the message goes out.
struct Suicidal : Component {
    Ref<GameObject> victim;
    void EnemyDead() {
        heard.push_back(name() + ":kills");
        world().destroyImmediate(*victim);
    }
    static void reflect(TypeBuilder<Suicidal>& t) { t.operation("EnemyDead", &Suicidal::EnemyDead); }
};

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        heard.clear();
        // setup > spawner > enemy > part
        setup = &make("setup", nullptr);
        spawner = &make("spawner", setup);
        enemy = &make("enemy", spawner);
        part = &make("part", enemy);
    }
    GameObject& make(const std::string& n, GameObject* parent) {
        GameObject& g = world.createObject(n);
        if (parent) g.transform().setParent(&parent->transform());
        // Listener goes on first, so its line comes before that of any component a test adds to
        // the same object.
        g.addComponent<Listener>();
        return g;
    }
    World world;
    GameObject* setup;
    GameObject* spawner;
    GameObject* enemy;
    GameObject* part;
};

TEST_F(Messages, ModesReachTheirObjectsInOrder) {
    struct Case {
        const char* mode;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"to", {"enemy:dead"}},
        {"upwards", {"enemy:dead", "spawner:dead", "setup:dead"}},
        {"broadcast", {"enemy:dead", "part:dead"}},
    };
    for (const Case& c : cases) {
        heard.clear();
        const std::string mode = c.mode;
        if (mode == "to") enemy->sendMessage("EnemyDead");
        else if (mode == "upwards") enemy->sendMessageUpwards("EnemyDead");
        else enemy->broadcastMessage("EnemyDead");
        EXPECT_EQ(heard, c.expected) << mode;
    }
}

TEST_F(Messages, ComponentsOnOneObjectAnswerInTheirOrderEvenWhenDisabled) {
    enemy->addComponent<Second>()->setEnabled(false);
    enemy->sendMessage("EnemyDead");
    EXPECT_EQ(heard, (std::vector<std::string>{"enemy:dead", "enemy:second"}));
}

TEST_F(Messages, InactiveObjectsAreNotReached) {
    // Enemy and part hang below spawner and go inactive with it. The send starts at the inactive
    // part and still climbs, so setup, above the switched-off branch, answers alone.
    spawner->setActive(false);
    part->sendMessageUpwards("EnemyDead");
    EXPECT_EQ(heard, (std::vector<std::string>{"setup:dead"}));
}

TEST_F(Messages, ArgumentsMustMatchTheParameterButPlainOperationsAnswerAny) {
    enemy->sendMessage("ApplyDamage", 5);
    enemy->sendMessage("ApplyDamage", 2.5f);   // no int → nobody
    enemy->sendMessage("SetSpeed", 3.0f);
    enemy->sendMessage("EnemyDead", 7);        // no parameter: answers anyway
    EXPECT_EQ(heard, (std::vector<std::string>{"enemy:damage 5", "enemy:speed 3", "enemy:dead"}));
    // A send that finds no matching handler is silent unless a receiver was required, so the float
    // for ApplyDamage leaves no log entry.
    EXPECT_EQ(world.log().entries().size(), 0u);
}

TEST_F(Messages, ReceiverRequiredLogsAnErrorOnlyWhenNobodyAnswers) {
    // Of these three sends only the first both demands a receiver and finds none; the second finds
    // none but does not ask, and the third is answered.
    enemy->sendMessage("MakeNoise", 1.0f, SendOptions::RequireReceiver);
    enemy->sendMessage("Unheard", 1.0f);
    enemy->sendMessage("EnemyDead", {}, SendOptions::RequireReceiver);
    ASSERT_EQ(world.log().count(LogLevel::Error), 1);
    EXPECT_NE(world.log().entries()[0].text.find("MakeNoise"), std::string::npos);
}

TEST_F(Messages, TargetsAreSnapshottedSoHandlersMayDestroyLaterOnes) {
    auto* s = spawner->addComponent<Suicidal>();
    s->victim = setup;  // destroys setup (and everything under it) while the upward send is under way
    // The targets are part, enemy, spawner and setup. Suicidal runs after spawner's Listener and
    // removes the whole chain, itself included, so setup was a target but must stay silent.
    part->sendMessageUpwards("EnemyDead");
    EXPECT_EQ(heard, (std::vector<std::string>{"part:dead", "enemy:dead", "spawner:dead", "spawner:kills"}));
}

TEST_F(Messages, ExternalMessagesArriveAtTheStartOfTheNextFrame) {
    struct Receiver : Component {
        std::vector<std::string> got;
        void OnMessage(std::string s) { got.push_back(s); }
        static void reflect(TypeBuilder<Receiver>& t) { t.operation("OnMessage", &Receiver::OnMessage); }
    };
    auto* r = world.createObject("Receiver").addComponent<Receiver>();
    world.postExternalMessage({"Receiver", "OnMessage", "one"});
    world.postExternalMessage({"Receiver", "OnMessage", "two"});
    EXPECT_TRUE(r->got.empty());
    world.tick(0.02f);
    EXPECT_EQ(r->got, (std::vector<std::string>{"one", "two"}));
}

TEST_F(Messages, ExternalMessagesFromManyThreadsAllArriveInOrderPerThread) {
    struct Counter : Component {
        std::vector<int> next = std::vector<int>(4, 0);
        bool inOrder = true;
        int received = 0;
        void Receive(std::string s) {
            // For "2:17" the sender is 2 and the number 17, which must equal next[2] before that
            // goes up to 18. Only one digit is read for the sender.
            const int sender = s[0] - '0';
            // After the first mismatch && skips the right side and the counters stand still, but
            // received goes on counting, so order and loss are judged apart.
            inOrder = inOrder && std::stoi(s.substr(2)) == next[static_cast<std::size_t>(sender)]++;
            ++received;
        }
        static void reflect(TypeBuilder<Counter>& t) { t.operation("Receive", &Counter::Receive); }
    };
    auto* c = world.createObject("Counter").addComponent<Counter>();
    constexpr int perSender = 500;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < 4; ++s) {
        // s is copied because the loop changes it while threads run; the rest is shared by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, s] {
            for (int i = 0; i < perSender; ++i)
                world.postExternalMessage({"Counter", "Receive", std::to_string(s) + ":" + std::to_string(i)});
            // Raised after the sender's last post, so at 4 all messages have been posted.
            ++finished;
        });
    }
    while (finished < 4) world.tick(0.001f);
    for (std::thread& t : threads) t.join();
    // Picks up messages posted after the loop's last tick had emptied the queue.
    world.tick(0.001f);
    EXPECT_TRUE(c->inOrder);
    EXPECT_EQ(c->received, 4 * perSender);
}

}  // namespace
}  // namespace engine
