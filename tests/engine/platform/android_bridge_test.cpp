/*
 * Drives a NoJavaBridge through its JavaBridge interface: no activity, void calls that return
 * normally with or without a text argument, and an empty string answer.
 */
#include "engine/platform/android_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NoJavaBridgeTest, HasNoActivityAndAnswersEmpty) {
    engine::NoJavaBridge bridge;
    engine::JavaBridge& java = bridge;
    EXPECT_FALSE(java.hasActivity());
    java.callVoid("SendYundoMessageToPlatform", 307, std::nullopt);
    java.callVoid("SendYundoMessageToPlatform", 1, std::string("{}"));
    EXPECT_EQ(java.callString("getInfo"), "");
}

}  // namespace
