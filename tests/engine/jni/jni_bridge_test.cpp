// The JNI bridge against a real JVM started in this process (one per process, shared by every test):
// calls into the Java platform layer and messages back, bad input from both sides, threads, and each
// channel's start-up driven by the Java stand-in.
#include "engine/platform/jni_bridge.h"

#include <jni.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <filesystem>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "tests/game/app/app_world.h"

namespace {

using namespace std::string_literals;

// JNI wants the class name with slashes. The bridge is built with the same name, so the tests and
// the bridge talk to one Java class.
constexpr const char* kPlayerClass = "com/brumo/minigame/GamePlayer";
JavaVM* gVm = nullptr;
// A JNIEnv is valid only on its own thread, so the helpers below that use it may be called from
// the main thread only. A test that starts a thread has to fetch that thread's own env.
JNIEnv* gEnv = nullptr;  // the main thread's, which created the VM
jclass gDriver = nullptr;
jclass gPlayer = nullptr;

class Jvm : public ::testing::Environment {
public:
    // gtest runs this before the first test, and a fatal failure here keeps the tests from
    // running, so they may use the four globals without checking them.
    void SetUp() override {
        // The options hold a raw pointer into this string, so it has to stay alive until
        // JNI_CreateJavaVM returns.
        std::string classPath = std::string("-Djava.class.path=") + OUTPOST_JNI_TEST_JAR;
        JavaVMOption options[] = {
            {const_cast<char*>(classPath.c_str()), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr},    // JNI misuse is fatal, not silent
            {const_cast<char*>("-Xrs"), nullptr},           // leave the process's signals alone
            {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
            {const_cast<char*>("-XX:TieredStopAtLevel=1"), nullptr},
            {const_cast<char*>("-Xmx128m"), nullptr},
        };
        // JNI_FALSE means that an option the VM does not recognise makes creation fail instead of
        // being skipped.
        JavaVMInitArgs args{JNI_VERSION_1_8, static_cast<jint>(std::size(options)), options, JNI_FALSE};
        ASSERT_EQ(JNI_CreateJavaVM(&gVm, reinterpret_cast<void**>(&gEnv), &args), JNI_OK);
        // FindClass gives a local reference, which belongs to the calling thread. The global one
        // stays valid for the whole run and on other threads, which the local reference test
        // relies on.
        gDriver = static_cast<jclass>(gEnv->NewGlobalRef(gEnv->FindClass("outposttest/BridgeTestDriver")));
        gPlayer = static_cast<jclass>(gEnv->NewGlobalRef(gEnv->FindClass(kPlayerClass)));
        ASSERT_TRUE(gDriver && gPlayer) << "the test jar is not at " << OUTPOST_JNI_TEST_JAR;
    }
};
// The initialiser runs before main, so the environment is registered by the time the tests start.
// gtest takes ownership of the object and deletes it.
const auto* const kJvm = ::testing::AddGlobalTestEnvironment(new Jvm);

// A Java exception left over by the test's own calls fails the test instead of passing into the next.
void expectNoJavaException() {
    if (!gEnv->ExceptionCheck()) return;
    // This prints the stack trace. The clear must follow, because hardly any JNI call is allowed
    // while an exception is pending.
    gEnv->ExceptionDescribe();
    gEnv->ExceptionClear();
    ADD_FAILURE() << "Java exception";
}

// Calls a static void method of the driver class. Nothing checks the variable arguments against
// the signature, so callers cast each one to the exact JNI type: an int passed where the signature
// says J would be read wrongly.
void driver(const char* method, const char* signature, ...) {
    va_list args;
    va_start(args, signature);
    gEnv->CallStaticVoidMethodV(gDriver, gEnv->GetStaticMethodID(gDriver, method, signature), args);
    va_end(args);
    expectNoJavaException();
}

// NewString takes a length and raw UTF-16 units, so a NUL or half a surrogate pair reaches Java as
// it is, which NewStringUTF could not do. The result is a local reference that the caller deletes.
jstring javaString(const std::u16string& s) {
    return gEnv->NewString(reinterpret_cast<const jchar*>(s.data()), static_cast<jsize>(s.size()));
}

// Puts a new recording activity in place, with info as its answer to getInfo. With throwing set,
// its methods throw instead, which the exception test uses.
void installRecording(const std::u16string& info, bool throwing = false) {
    jstring text = javaString(info);
    driver("installRecording", "(Ljava/lang/String;Z)V", text, static_cast<jboolean>(throwing));
    gEnv->DeleteLocalRef(text);
}

// What the recording activity received, as "number|text" ("<null>" for a null text).
std::vector<std::u16string> recorded() {
    // The cast is needed because JNI returns a plain jobject. The array is a local reference,
    // deleted at the end.
    auto calls = static_cast<jobjectArray>(
        gEnv->CallStaticObjectMethod(gDriver, gEnv->GetStaticMethodID(gDriver, "recorded", "()[Ljava/lang/String;")));
    expectNoJavaException();
    std::vector<std::u16string> out;
    for (jsize i = 0; i < gEnv->GetArrayLength(calls); ++i) {
        auto s = static_cast<jstring>(gEnv->GetObjectArrayElement(calls, i));
        // The length counts UTF-16 units, not characters, and GetStringRegion copies exactly that
        // many without a terminator, so embedded NULs survive.
        std::u16string units(static_cast<std::size_t>(gEnv->GetStringLength(s)), u'\0');
        gEnv->GetStringRegion(s, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
        out.push_back(units);
        // The main thread entered the VM from native code, so no returning Java frame frees its
        // local references. Without this, they would pile up over the run.
        gEnv->DeleteLocalRef(s);
    }
    gEnv->DeleteLocalRef(calls);
    return out;
}

// Calls a static driver method that takes nothing and returns an int. It uses the main thread's
// env.
int staticInt(const char* method) {
    const jint n = gEnv->CallStaticIntMethod(gDriver, gEnv->GetStaticMethodID(gDriver, method, "()I"));
    expectNoJavaException();
    return n;
}

// Java's GamePlayer.sendMessage with texts given as UTF-16 (nullopt: null).
void sendFromJava(const std::optional<std::u16string>& object, const std::optional<std::u16string>& operation,
                  const std::optional<std::u16string>& text) {
    // A missing text becomes a Java null, which is not the same as an empty string. The bad
    // message test depends on that difference.
    jstring o = object ? javaString(*object) : nullptr;
    jstring op = operation ? javaString(*operation) : nullptr;
    jstring t = text ? javaString(*text) : nullptr;
    gEnv->CallStaticVoidMethod(gPlayer,
                               gEnv->GetStaticMethodID(gPlayer, "sendMessage",
                                                       "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
                               o, op, t);
    // sendMessage must not throw back into Java, even for bad input or when no bridge exists, so
    // an exception here fails the test.
    expectNoJavaException();
    for (jstring s : {o, op, t}) {
        if (s) gEnv->DeleteLocalRef(s);
    }
}

// Collects what reaches its object, in order.
struct Inbox : engine::Component {
    std::vector<std::string> got;
    // Both operation names lead to the same method, so one component type serves the Inbox object
    // and the Echo object.
    static void reflect(engine::TypeBuilder<Inbox>& t) {
        t.operation("Receive", &Inbox::receive);
        t.operation("OnEcho", &Inbox::receive);
    }
    void receive(const std::string& text) { got.push_back(text); }
};

// A world with a live bridge and two listening objects. The world owns them through its services
// and objects, so the raw pointers are good only as long as this struct lives.
struct BridgeWorld {
    BridgeWorld() {
        // The type must be known before addComponent uses it. This runs again for each BridgeWorld
        // in the process, so registering the same type repeatedly has to be harmless.
        engine::registerType<Inbox>("JniTestInbox");
        auto owned = std::make_unique<engine::JniJavaBridge>(world, gVm, kPlayerClass);
        // The raw pointer is taken before the move, after which owned is empty.
        bridge = owned.get();
        engine::platformServices(world).setBridge(std::move(owned));
        inbox = world.createObject("Inbox").addComponent<Inbox>();
        echo = world.createObject("Echo").addComponent<Inbox>();
    }
    // One frame at 60 per second. The tests look into an inbox only after a tick, since a message
    // from Java waits for the game's frame.
    void tick() { world.tick(1.0f / 60.0f); }
    bool logged(const std::string& text) { return world.log().contains(text); }

    engine::World world;
    engine::JniJavaBridge* bridge = nullptr;
    Inbox* inbox = nullptr;
    Inbox* echo = nullptr;
};

// The same JSON in both encodings: UTF-16 is handed to Java and UTF-8 is expected back. A change
// to one has to be made in the other.
const std::u16string kChineseInfo = uR"({"mServertype": "public_server", "mChannel": 2, "mCompany": "前哨游戏", "mQQ": "800800"})";
const std::string kChineseInfoUtf8 = R"({"mServertype": "public_server", "mChannel": 2, "mCompany": "前哨游戏", "mQQ": "800800"})";

TEST(JniJavaBridge, CallsReachTheActivityAndTextsCrossBothWaysUnchanged) {
    BridgeWorld w;
    installRecording(kChineseInfo);
    ASSERT_TRUE(w.bridge->hasActivity());
    // Chinese, a character beyond U+FFFF and a NUL: the last two are where modified UTF-8 differs.
    const std::string text = "安卓传来信息 广告 \xF0\x9F\x8E\xAE nul\0end"s;
    // No text and an empty text must stay apart on the Java side: this call is recorded as
    // "205|<null>", the last one as "307|".
    w.bridge->callVoid("SendYundoMessageToPlatform", 205, std::nullopt);
    w.bridge->callVoid("SendYundoMessageToPlatform", 101, text);
    w.bridge->callVoid("SendYundoMessageToPlatform", 307, std::string());
    // The s suffix keeps the part after the NUL, which a plain literal would lose. The game pad is
    // four bytes in UTF-8 and the two units D83C DFAE in UTF-16, so a bridge that used modified
    // UTF-8 would garble it.
    EXPECT_EQ(recorded(), (std::vector<std::u16string>{u"205|<null>", u"101|安卓传来信息 广告 🎮 nul\0end"s, u"307|"}));
    EXPECT_EQ(w.bridge->callString("getInfo"), kChineseInfoUtf8);
    w.tick();  // the echoes, sent back from Java while the calls ran
    EXPECT_EQ(w.echo->got, (std::vector<std::string>{"<null>", text, ""}));
    EXPECT_TRUE(w.world.log().entries().empty());
}

// A null env must give a null VM instead of a crash.
TEST(JniJavaBridge, FindsTheVmOfAThreadsEnv) {
    EXPECT_EQ(engine::JniJavaBridge::javaVmOf(gEnv), gVm);
    EXPECT_EQ(engine::JniJavaBridge::javaVmOf(nullptr), nullptr);
}

TEST(JniJavaBridge, AMissingPlayerClassIsRefusedAtConstruction) {
    engine::World world;
    EXPECT_THROW(engine::JniJavaBridge(world, gVm, "com/brumo/minigame/NoSuchPlayer"), engine::JniError);
    // This class exists but is not a player class, so finding the class is not enough for the
    // constructor to succeed.
    EXPECT_THROW(engine::JniJavaBridge(world, gVm, "java/lang/String"), engine::JniError);
    EXPECT_THROW(engine::JniJavaBridge(world, nullptr, kPlayerClass), engine::JniError);
    // The failed lookups raise Java exceptions inside the VM. The constructor must clear them
    // before it throws, or the next JNI call on this thread would be made with one pending.
    EXPECT_FALSE(gEnv->ExceptionCheck());
}

TEST(JniJavaBridge, AJavaExceptionIsLoggedAndNeverReachesTheFrame) {
    BridgeWorld w;
    installRecording(kChineseInfo, true);
    w.bridge->callVoid("SendYundoMessageToPlatform", 101, std::nullopt);
    EXPECT_TRUE(w.logged("Java call SendYundoMessageToPlatform threw java.lang.IllegalStateException: refused 101"));
    // A call that fails has no answer to give, so the caller gets an empty string and the reason
    // is in the log.
    EXPECT_EQ(w.bridge->callString("getInfo"), "");
    EXPECT_TRUE(w.logged("Java call getInfo threw java.lang.IllegalStateException: no info"));
    EXPECT_FALSE(gEnv->ExceptionCheck());
    EXPECT_EQ(w.world.log().count(engine::LogLevel::Error), 2);
    // The same bridge must work again after a failure. The new activity starts with an empty
    // record, so only call 102 is expected.
    installRecording(kChineseInfo);
    w.bridge->callVoid("SendYundoMessageToPlatform", 102, std::nullopt);
    EXPECT_EQ(recorded(), (std::vector<std::u16string>{u"102|<null>"}));
}

TEST(JniJavaBridge, BadCallsAreLoggedAndDropped) {
    struct Case {
        const char* method;
        std::optional<std::string> text;
        bool asString;
        // The expected log text, or just its beginning where Java's own message follows.
        const char* logged;
    };
    // The bad texts cover different ways to break UTF-8: FF and FE never occur in it, E5 89 is a
    // three-byte character without its last byte, ED A0 80 encodes the surrogate D800, and C0 AF
    // spends two bytes on a slash that needs one.
    const Case cases[] = {
        {"", std::nullopt, false, "Java call dropped: \"\" is not a Java method name"},
        {"", std::nullopt, true, "Java call dropped: \"\" is not a Java method name"},
        {"get Info", std::nullopt, true, "Java call dropped: \"get Info\" is not a Java method name"},
        {"noSuchMethod", std::nullopt, false, "Java call noSuchMethod threw java.lang.NoSuchMethodError: "},
        {"takesNoText", std::nullopt, false, "Java call takesNoText threw java.lang.NoSuchMethodError: "},
        {"SendYundoMessageToPlatform", std::string("\xFF\xFE bad"), false,
         "Java call SendYundoMessageToPlatform dropped: its text is not valid UTF-8"},
        {"SendYundoMessageToPlatform", std::string("cut \xE5\x89"), false,
         "Java call SendYundoMessageToPlatform dropped: its text is not valid UTF-8"},
        {"SendYundoMessageToPlatform", std::string("\xED\xA0\x80 surrogate"), false,
         "Java call SendYundoMessageToPlatform dropped: its text is not valid UTF-8"},
        {"SendYundoMessageToPlatform", std::string("\xC0\xAF overlong"), false,
         "Java call SendYundoMessageToPlatform dropped: its text is not valid UTF-8"},
        {"broken", std::nullopt, true, "Java call broken answered text that is not valid UTF-16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        // A new world and a new recording for each case, so that the entry count and the record
        // below belong to this case alone.
        BridgeWorld w;
        installRecording(kChineseInfo);
        if (c.asString) EXPECT_EQ(w.bridge->callString(c.method), "");
        else w.bridge->callVoid(c.method, 101, c.text);
        EXPECT_TRUE(w.logged(c.logged));
        // Exactly one entry: a dropped call is reported once, with no follow-up error.
        EXPECT_EQ(w.world.log().entries().size(), 1u);
        EXPECT_TRUE(recorded().empty());
        EXPECT_FALSE(gEnv->ExceptionCheck());
    }
}

TEST(JniJavaBridge, CallsBeforeTheActivityExistsOrAfterItIsGoneAreLoggedAndDropped) {
    BridgeWorld w;
    // Earlier tests may have left an activity in the Java class, so it is removed here instead of
    // counting on the test order.
    driver("remove", "()V");
    EXPECT_FALSE(w.bridge->hasActivity());
    w.bridge->callVoid("SendYundoMessageToPlatform", 101, std::nullopt);
    EXPECT_EQ(w.bridge->callString("getInfo"), "");
    EXPECT_TRUE(w.logged("Java call SendYundoMessageToPlatform dropped: there is no activity"));
    EXPECT_TRUE(w.logged("Java call getInfo dropped: there is no activity"));
    installRecording(kChineseInfo);
    // The same bridge sees an activity that arrives later and then sees it go, so it must not
    // remember an earlier answer.
    EXPECT_TRUE(w.bridge->hasActivity());
    driver("remove", "()V");
    EXPECT_FALSE(w.bridge->hasActivity());
    w.bridge->callVoid("SendYundoMessageToPlatform", 102, std::nullopt);
    // Two drops before the activity was installed and one after it was removed.
    EXPECT_EQ(w.world.log().count("dropped: there is no activity"), 3);
}

TEST(JniJavaBridge, BadMessagesFromJavaAreLoggedAndDropped) {
    BridgeWorld w;
    // D800 is the first half of a surrogate pair, and a space follows where the second half
    // belongs. The space also ends the hex escape.
    const std::u16string lone = u"half \xD800 a pair";
    sendFromJava(std::nullopt, u"Receive", u"1");
    sendFromJava(u"Inbox", std::nullopt, u"2");
    sendFromJava(u"Inbox", u"Receive", std::nullopt);
    sendFromJava(u"Inbox", u"Receive", lone);
    sendFromJava(lone, u"Receive", u"3");
    // The one good message comes last, to show that the five bad ones before it do not block the
    // way.
    sendFromJava(u"Inbox", u"Receive", u"收到");
    w.tick();
    EXPECT_EQ(w.inbox->got, (std::vector<std::string>{"收到"}));
    // A question mark stands for a name that could not be read, while the usable name is still
    // printed so the sender can be found.
    for (const char* line : {"Java message to ?.Receive dropped: the object name is null",
                             "Java message to Inbox.? dropped: the operation name is null",
                             "Java message to Inbox.Receive dropped: the text is null",
                             "Java message to Inbox.Receive dropped: the text is not valid UTF-16",
                             "Java message to ?.Receive dropped: the object name is not valid UTF-16"}) {
        EXPECT_TRUE(w.logged(line)) << line;
    }
    // One warning per bad message and none for the good one.
    EXPECT_EQ(w.world.log().count(engine::LogLevel::Warning), 5);
}

TEST(JniJavaBridge, MessagesWithoutABridgeAreDroppedAndALaterBridgeGetsOnlyItsOwn) {
    {
        // The world and its bridge are destroyed at the end of this block, so the next message
        // finds no receiver.
        BridgeWorld gone;
    }
    sendFromJava(u"Inbox", u"Receive", u"nobody");
    BridgeWorld w;
    sendFromJava(u"Inbox", u"Receive", u"mine");
    w.tick();
    // The message sent in between must not have been kept for the next bridge.
    EXPECT_EQ(w.inbox->got, (std::vector<std::string>{"mine"}));
}

TEST(JniJavaBridge, TenThousandMessagesFromAJavaThreadArriveInOrderWhileTheGameDrains) {
    BridgeWorld w;
    constexpr int kCount = 10000;
    driver("startFlood", "(I)V", static_cast<jint>(kCount));
    // The deadline turns a lost message into a failed test instead of an endless loop.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (w.inbox->got.size() < kCount && std::chrono::steady_clock::now() < giveUp) w.tick();
    // The Java thread is joined even after a timeout, so that it cannot still be sending when the
    // world is destroyed. The tick after it delivers what was queued last.
    driver("joinFlood", "()V");
    w.tick();
    // This has to be an ASSERT, because the loop below indexes up to kCount.
    ASSERT_EQ(w.inbox->got.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(w.inbox->got[i], "消息 " + std::to_string(i));
    EXPECT_TRUE(w.world.log().entries().empty());
}

TEST(JniJavaBridge, ThreadsAreAttachedOnTheirFirstCallAndDetachedWhenTheyEnd) {
    BridgeWorld w;
    installRecording(kChineseInfo);
    constexpr int kThreads = 3;
    std::mutex m;
    std::condition_variable cv;
    int called = 0;
    bool release = false;
    // Sized before the threads start, so each thread writes its own element and needs no lock for
    // it.
    std::vector<std::string> answers(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // i is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            answers[static_cast<std::size_t>(i)] = w.bridge->callString("getInfo");
            std::unique_lock lock(m);
            ++called;
            cv.notify_all();
            // The thread stays alive here after its call. If it ended, it would detach and the
            // count below would be too low.
            cv.wait(lock, [&] { return release; });
        });
    }
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return called == kThreads; });
    }
    // This must not be an ASSERT: returning early would destroy threads that are still joinable,
    // which ends the process.
    EXPECT_EQ(staticInt("attachedThreads"), kThreads);
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    for (std::thread& t : threads) t.join();
    // The detach belongs to the end of the thread, so it is done by the time join returns.
    EXPECT_EQ(staticInt("attachedThreads"), 0);
    for (const std::string& a : answers) EXPECT_EQ(a, kChineseInfoUtf8);
}

TEST(JniJavaBridge, EveryLocalReferenceOfACallIsReleased) {
    // A thread attached from native code has no Java frame to end: what a call leaves behind stays
    // reachable until the thread detaches. Each "fresh" answer is a new string that Java watches.
    BridgeWorld w;
    installRecording(kChineseInfo);
    constexpr int kCalls = 500;
    // Stays at -1 if the thread never gets to the count, which cannot be mistaken for a real
    // result.
    int collected = -1;
    std::thread t([&] {
        for (int i = 0; i < kCalls; ++i) w.bridge->callString("fresh");
        JNIEnv* env = nullptr;
        // GetEnv only finds an env on an attached thread, and the calls above have attached this
        // one.
        gVm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
        // The count is taken on this same thread before it ends, because detaching would free the
        // leaked references and hide them.
        collected = env->CallStaticIntMethod(gDriver, env->GetStaticMethodID(gDriver, "collectedFresh", "()I"));
    });
    t.join();
    EXPECT_EQ(collected, kCalls);
}

// ---- each channel's start-up, with the Java stand-in answering as the desktop config says ----

void installStandIn(const desktop::StandInConfig& config) {
    std::u16string info;
    // Each byte becomes one UTF-16 unit, which is right for ASCII only. The cast through unsigned
    // char stops a negative char from turning into a value such as FFE5.
    for (char c : config.info) info += static_cast<char16_t>(static_cast<unsigned char>(c));  // ASCII configs
    jstring text = javaString(info);
    driver("installStandIn", "(Ljava/lang/String;IJJ)V", text, static_cast<jint>(config.fallback.code.value_or(0)),
           static_cast<jlong>(0), static_cast<jlong>(0));
    gEnv->DeleteLocalRef(text);
    for (const auto& [id, answer] : config.answers) {
        // A listed answer without a code goes to Java as INT32_MIN, while a fallback without one
        // goes as 0.
        driver("standInCode", "(II)V", static_cast<jint>(id), static_cast<jint>(answer.code.value_or(INT32_MIN)));
    }
}

// Frames until the scene is active or the Java side has had `seconds` to answer.
bool runUntilScene(app_test::AppWorld& app, const std::string& scene, double seconds) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (app.world.activeScene().name() != scene && std::chrono::steady_clock::now() < giveUp) {
        app.tick();
        // The pause gives the Java side time to answer between frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The name is read again, so a scene that became active in the last frame still counts after
    // the deadline.
    return app.world.activeScene().name() == scene;
}

TEST(JniJavaBridge, EachChannelStartsUpToTheMenuThroughJava) {
    const struct {
        const char* config;
        std::vector<int> requests;
    } cases[] = {
        {"oppo_public.json", {101, 106, 102}},
        {"vivo_public.json", {201, 206, 202}},
        {"huawei_public.json", {301, 306, 302, 307}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        installStandIn(desktop::StandInConfig::load(engine::defaultContentRoot() / "platform" / c.config));
        app_test::AppWorld app(std::nullopt);
        // The bridge has to be in place before startApp, because the start-up already calls into
        // Java.
        engine::platformServices(app.world)
            .setBridge(std::make_unique<engine::JniJavaBridge>(app.world, gVm, kPlayerClass));
        app.startApp();
        ASSERT_TRUE(app.click("btn_ok"));
        EXPECT_TRUE(runUntilScene(app, "my001", 10));
        // This checks that each request was made, not the order they were made in.
        for (int id : c.requests) EXPECT_TRUE(app.world.log().contains("SendYundoMessageToPlatform in yundo:" + std::to_string(id))) << id;
        for (const engine::LogEntry& e : app.world.log().entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
    }
}

TEST(JniJavaBridge, AFailedHuaweiLoginThroughJavaBringsBackTheLoginPage) {
    installStandIn(desktop::StandInConfig::load(engine::defaultContentRoot() / "platform/huawei_login_fails.json"));
    app_test::AppWorld app(std::nullopt);
    engine::platformServices(app.world).setBridge(std::make_unique<engine::JniJavaBridge>(app.world, gVm, kPlayerClass));
    // The consent is stored beforehand, so this start needs no click on btn_ok, unlike the test
    // above.
    app.store->setInt("IsAgree", 1);
    app.startApp();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!app.active("pag_hwlogin") && std::chrono::steady_clock::now() < giveUp) {
        app.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(app.active("pag_hwlogin"));
    // The page must come back within the first scene, so a failed login does not let the player
    // through to the menu.
    EXPECT_EQ(app.world.activeScene().name(), "Start");
    EXPECT_TRUE(app.world.log().contains("SendYundoMessageToPlatform in yundo:307"));
}

}  // namespace
