#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/core/world.h"
#include "engine/platform/android_bridge.h"

namespace engine {

// The Java side could not be reached at all (no usable VM, or the player class lacks a member).
class JniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Java side of the Android player, reached through JNI.
//
// The player class holds the current activity in its static field "currentActivity" (null before the
// activity exists and after it is gone), and declares
//   static native void nativeSendMessage(String objectName, String operation, String text)
// which this bridge registers: Java calls it from any thread to deliver a text message to a named
// object of the world, queued as an external message for the start of the next frame.
//
// Calls reach the activity's methods callVoid: (int, String) returning void, callString: () returning
// String. A call without an activity, with a bad method name or text, or one that throws in Java is
// logged and dropped; nothing of Java's escapes into the frame. Texts cross as UTF-16 on the Java
// side and UTF-8 here, both ways, without loss. A message from Java that cannot be delivered is
// logged at the start of the next frame. Call the bridge from the game thread; a thread the VM does
// not know is attached on its first call and detached when it ends.
class JniJavaBridge final : public JavaBridge {
public:
    // javaVm is the process's JavaVM*. playerClass is in JNI form ("com/brumo/minigame/GamePlayer").
    // Make the bridge on a thread whose class loader sees that class (the one that created the VM,
    // or a Java thread). Throws JniError when the class or its members are missing.
    JniJavaBridge(World& world, void* javaVm, const std::string& playerClass);
    ~JniJavaBridge() override;
    JniJavaBridge(const JniJavaBridge&) = delete;
    JniJavaBridge& operator=(const JniJavaBridge&) = delete;

    // The JavaVM* that a thread's JNIEnv* belongs to (what SDL hands the game thread on Android).
    static void* javaVmOf(void* jniEnv);

    bool hasActivity() const override;
    void callVoid(const std::string& method, int arg, const std::optional<std::string>& text) override;
    std::string callString(const std::string& method) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace engine
