#include "engine/platform/android_bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::ExternalMessage;
using engine::ExternalMessageQueue;

TEST(NoJavaBridgeTest, HasNoActivityAndAnswersEmpty) {
    engine::NoJavaBridge bridge;
    engine::JavaBridge& java = bridge;
    EXPECT_FALSE(java.hasActivity());
    java.callVoid("SendYundoMessageToPlatform", 307, std::nullopt);
    java.callVoid("SendYundoMessageToPlatform", 1, std::string("{}"));
    EXPECT_EQ(java.callString("getInfo"), "");
}

TEST(ExternalMessageQueueTest, DrainReturnsEverythingPostedInOrderThenNothing) {
    ExternalMessageQueue queue;
    EXPECT_TRUE(queue.drain().empty());
    queue.post("YundoGameObject4Platform", "OnMessageFromPlatform2Yundo", R"({"iMsgId":1})");
    queue.post("YundoGameObject4Platform", "OnMessageFromPlatform2Yundo", R"({"iMsgId":2})");
    queue.post("Other", "Method", "");

    std::vector<ExternalMessage> drained = queue.drain();
    ASSERT_EQ(drained.size(), 3u);
    EXPECT_EQ(drained[0].objectName, "YundoGameObject4Platform");
    EXPECT_EQ(drained[0].method, "OnMessageFromPlatform2Yundo");
    EXPECT_EQ(drained[0].text, R"({"iMsgId":1})");
    EXPECT_EQ(drained[1].text, R"({"iMsgId":2})");
    EXPECT_EQ(drained[2].objectName, "Other");
    EXPECT_EQ(drained[2].method, "Method");
    EXPECT_TRUE(queue.drain().empty());
}

// Several senders post while the main thread keeps draining, as frames would.
TEST(ExternalMessageQueueTest, MessagesFromEachThreadArriveAllAndInOrder) {
    constexpr int senders = 4;
    constexpr int perSender = 2000;
    ExternalMessageQueue queue;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s) {
        threads.emplace_back([&queue, &finished, s] {
            for (int i = 0; i < perSender; ++i) {
                queue.post("sender" + std::to_string(s), "Receive", std::to_string(i));
            }
            ++finished;
        });
    }
    std::vector<int> nextExpected(senders, 0);
    int received = 0;
    bool inOrder = true;
    auto take = [&] {
        for (const ExternalMessage& m : queue.drain()) {
            int sender = std::stoi(m.objectName.substr(6));
            inOrder = inOrder && std::stoi(m.text) == nextExpected[sender];
            ++nextExpected[sender];
            ++received;
        }
    };
    while (finished < senders) {
        take();
        std::this_thread::yield();
    }
    for (std::thread& t : threads) {
        t.join();
    }
    take();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(received, senders * perSender);
    EXPECT_EQ(nextExpected, std::vector<int>(senders, perSender));
}

}  // namespace
