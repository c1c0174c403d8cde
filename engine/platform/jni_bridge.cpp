/*
 * Connects the engine to Java through JNI in both directions. Outgoing calls get the thread's
 * JNIEnv, open a local frame, look up the current activity and the method by name, and clear and
 * log a Java exception before returning. Incoming messages reach nativeSendMessage on whichever
 * thread Java uses and go to the world recorded in gReceiver, under gReceiverMutex; malformed ones
 * become notices that a world service logs at its next frame. Constructing a bridge makes its
 * world the receiver, and destroying it withdraws that world unless a newer bridge has taken over.
 */
#include "engine/platform/jni_bridge.h"

#include <jni.h>

#include <cstdio>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

namespace {

constexpr const char* kActivityField = "currentActivity";
// JNI matches a field by its exact declared type, so the Java field must be declared as Object;
// one declared as Activity would not be found.
constexpr const char* kActivityFieldType = "Ljava/lang/Object;";
// JNI descriptors: an int and a String returning nothing, then no arguments returning a String. An
// activity method with other parameters is not found.
constexpr const char* kVoidSignature = "(ILjava/lang/String;)V";
constexpr const char* kStringSignature = "()Ljava/lang/String;";

// ---- text: UTF-16 on the Java side, UTF-8 here ----
// JNI's own "UTF" functions speak modified UTF-8 (NUL and characters beyond U+FFFF encoded
// differently), so texts cross as UTF-16 and are converted here.

std::optional<std::string> utf8FromUtf16(const std::u16string& in) {
    std::string out;
    // Three bytes per unit is the upper bound: a lone unit needs at most three, and a surrogate
    // pair needs four for its two units.
    out.reserve(in.size() * 3);
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF) return std::nullopt;
            // Joins the two halves and steps over the second: D83D DE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (in[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // A low half met here has no high half before it, since a proper pair is consumed
            // whole above.
            return std::nullopt;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // The lead byte's top bits tell the length and the following bytes carry six bits
            // each: 0xE9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Empty when the text is not well-formed UTF-8 (stray or missing continuation bytes, overlong forms,
// surrogates, values beyond U+10FFFF).
std::optional<std::u16string> utf16FromUtf8(std::string_view in) {
    std::u16string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const auto lead = static_cast<unsigned char>(in[i]);
        // Counts the continuation bytes the lead byte announces. A continuation byte in lead
        // position, or F8 and above, gives -1.
        const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        // The last announced byte must lie inside the text, so a C3 at the very end is refused
        // before the loop reads past it.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= in.size()) return std::nullopt;
        // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
        // three further bytes.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(in[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // The table holds the smallest value that needs each length. C0 80 decodes to 0, below
        // 0x80, and is refused as a longer spelling than necessary.
        if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        if (c >= 0x10000) {
            // Splits the value into two halves of ten bits: 0x1F600 - 0x10000 is 0xF600, which
            // gives D83D and DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Empty for a null string or one with a lone surrogate.
std::optional<std::string> fromJava(JNIEnv* env, jstring s) {
    if (!s) return std::nullopt;
    std::u16string units(static_cast<std::size_t>(env->GetStringLength(s)), u'\0');
    static_assert(sizeof(jchar) == sizeof(char16_t));
    // GetStringRegion copies into our own buffer, so there are no borrowed characters to release.
    // The assertion above keeps the cast valid in size.
    env->GetStringRegion(s, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
    return utf8FromUtf16(units);
}

// Accepts ASCII letters, digits, underscore and dollar, with no digit first. This also refuses
// "<init>", the name by which JNI looks up constructors.
bool isJavaName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
        if (!ok) return false;
    }
    return !(name[0] >= '0' && name[0] <= '9');
}

// ---- threads ----

// Detaches, when the thread ends, a thread that this file attached to the VM.
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) vm->DetachCurrentThread();
    }
};

// A thread the VM already knows gets its existing JNIEnv and is not detached by this code. Only
// the detached state leads to attaching; another error gives null.
JNIEnv* envOfThisThread(JavaVM* vm) {
    JNIEnv* env = nullptr;
    const jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (got == JNI_OK) return env;
    if (got != JNI_EDETACHED) return nullptr;
    JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("outpost-native"), nullptr};
#ifdef __ANDROID__
    // Android's jni.h declares this parameter as JNIEnv**, the JDK's as void**, hence the cast in
    // the other branch.
    if (vm->AttachCurrentThread(&env, &args) != JNI_OK) return nullptr;
#else
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
#endif
    // Constructed only on threads that get this far, so its destructor detaches exactly those
    // attached here. Detaching after each call instead would mean attaching again for the next
    // one.
    thread_local AttachedThread attached;
    attached.vm = vm;
    return env;
}

// Every local reference made inside it is released when it ends.
class LocalFrame {
public:
    // A native thread that stays attached does not return to Java, where local references would be
    // released, so they would pile up without a frame. A frame that failed to open must not be
    // popped, as that would close an outer one.
    LocalFrame(JNIEnv* env, jint capacity) : env_(env), pushed_(env->PushLocalFrame(capacity) == 0) {}
    ~LocalFrame() {
        if (pushed_) env_->PopLocalFrame(nullptr);
    }
    // A copy would pop the frame a second time.
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
    bool pushed() const { return pushed_; }

private:
    JNIEnv* env_;
    bool pushed_;
};

// What Java sends while the world cannot be written from its thread: logged at the next frame.
struct DropNotices {
    std::mutex mutex;
    std::vector<std::string> lines;
};

class JniDropLog final : public WorldService {
public:
    explicit JniDropLog(World& world) : WorldService(world) {}
    void beginFrame() override {
        std::vector<std::string> lines;
        {
            std::lock_guard lock(notices->mutex);
            // Swapping the lines out keeps the lock short: a Java thread adding a notice does not
            // wait for the logging.
            lines.swap(notices->lines);
        }
        for (const std::string& line : lines) world().log().warning(line);
    }
    // Shared with gReceiver, so the list lives as long as either holder needs it.
    std::shared_ptr<DropNotices> notices = std::make_shared<DropNotices>();
};

// The world that Java's messages go to: that of the newest bridge, while it lives.
struct Receiver {
    // Serves only as an identity to compare in the bridge's destructor and is not dereferenced.
    const JniJavaBridge::State* owner = nullptr;
    World* world = nullptr;
    std::shared_ptr<DropNotices> notices;
};
std::mutex gReceiverMutex;
Receiver gReceiver;

// Entry point for Java, on any thread. The strings are converted before the lock is taken, so
// other senders are not held up by that work.
void JNICALL nativeSendMessage(JNIEnv* env, jclass, jstring objectName, jstring operation, jstring text) {
    const std::optional<std::string> object = fromJava(env, objectName);
    const std::optional<std::string> op = fromJava(env, operation);
    const std::optional<std::string> body = fromJava(env, text);
    std::string problem;
    // fromJava gives the same empty result for null and for malformed text, so null is tested
    // first to tell them apart. Only the first problem is reported.
    if (!objectName) problem = "the object name is null";
    else if (!object) problem = "the object name is not valid UTF-16";
    else if (!operation) problem = "the operation name is null";
    else if (!op) problem = "the operation name is not valid UTF-16";
    else if (!text) problem = "the text is null";
    else if (!body) problem = "the text is not valid UTF-16";
    const std::string target = object.value_or("?") + "." + op.value_or("?");

    // Held until the message is posted. The bridge's destructor takes the same mutex, so it cannot
    // withdraw the world halfway through a delivery.
    std::lock_guard lock(gReceiverMutex);
    if (!gReceiver.world) {
        // Without a world there is no log to write to, so the notice goes to stderr.
        std::fprintf(stderr, "Java message to %s dropped: no game receives it\n", target.c_str());
        return;
    }
    if (!problem.empty()) {
        // Taken inside gReceiverMutex. beginFrame takes this mutex alone, so the two cannot wait
        // on each other in opposite order.
        std::lock_guard noticeLock(gReceiver.notices->mutex);
        gReceiver.notices->lines.push_back("Java message to " + target + " dropped: " + problem);
        return;
    }
    // With no problem found, the three optionals hold values and may be dereferenced.
    gReceiver.world->postExternalMessage({*object, *op, *body});
}

}  // namespace

struct JniJavaBridge::State {
    World& world;
    JavaVM* vm;
    jclass player = nullptr;  // global reference
    jfieldID activityField = nullptr;

    // The current activity as a local reference, or null.
    jobject activity(JNIEnv* env) const { return env->GetStaticObjectField(player, activityField); }

    // A pending Java exception is cleared and logged; true when there was one.
    bool caught(JNIEnv* env, const std::string& call) const {
        if (!env->ExceptionCheck()) return false;
        // The exception object must be fetched before the clearing, and the clearing must come
        // before the lookups below, because most JNI calls are not allowed while an exception is
        // pending.
        jthrowable thrown = env->ExceptionOccurred();
        env->ExceptionClear();
        std::string what = "(no description)";
        jclass objectClass = env->FindClass("java/lang/Object");
        jmethodID toString = objectClass ? env->GetMethodID(objectClass, "toString", "()Ljava/lang/String;") : nullptr;
        if (toString) {
            auto text = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
            // toString can throw as well; that second exception is dropped and the placeholder
            // text stays.
            if (env->ExceptionCheck()) env->ExceptionClear();
            else if (auto converted = fromJava(env, text)) what = *converted;
        } else {
            env->ExceptionClear();
        }
        world.log().error("Java call " + call + " threw " + what);
        return true;
    }

    // The thread's JNIEnv, or null with the reason logged.
    JNIEnv* env(const std::string& call) const {
        JNIEnv* e = envOfThisThread(vm);
        if (!e) world.log().error("Java call " + call + " dropped: this thread cannot reach the Java VM");
        return e;
    }

    // The method of the activity with that signature, or null with the reason logged.
    jmethodID method(JNIEnv* env, jobject activity, const std::string& name, const char* signature) const {
        if (!isJavaName(name)) {
            world.log().error("Java call dropped: \"" + name + "\" is not a Java method name");
            return nullptr;
        }
        // The lookup starts from the activity's runtime class, so methods declared in a subclass
        // are found. A failed lookup leaves an exception pending, which caught() clears and logs.
        jmethodID m = env->GetMethodID(env->GetObjectClass(activity), name.c_str(), signature);
        if (caught(env, name)) return nullptr;
        return m;
    }
};

// Checks the VM, thread, class, field and native method in turn and throws JniError at the first
// that fails. The receiver is replaced last, so a failed construction leaves the previous one in
// place.
JniJavaBridge::JniJavaBridge(World& world, void* javaVm, const std::string& playerClass) {
    auto* vm = static_cast<JavaVM*>(javaVm);
    if (!vm) throw JniError("no Java VM");
    JNIEnv* env = envOfThisThread(vm);
    if (!env) throw JniError("this thread cannot reach the Java VM");
    LocalFrame frame(env, 8);
    jclass local = env->FindClass(playerClass.c_str());
    if (!local) {
        // Cleared before throwing, or the Java exception would still be pending at this thread's
        // next JNI call.
        env->ExceptionClear();
        throw JniError("no Java class " + playerClass);
    }
    jfieldID field = env->GetStaticFieldID(local, kActivityField, kActivityFieldType);
    if (!field) {
        env->ExceptionClear();
        throw JniError("the Java class " + playerClass + " has no static Object " + kActivityField);
    }
    JNINativeMethod natives[] = {{const_cast<char*>("nativeSendMessage"),
                                  const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
                                  reinterpret_cast<void*>(&nativeSendMessage)}};
    // Binds the function explicitly, so Java needs no exported symbol with a name derived from the
    // class.
    if (env->RegisterNatives(local, natives, 1) != JNI_OK) {
        env->ExceptionClear();
        throw JniError("the Java class " + playerClass + " has no native nativeSendMessage(String, String, String)");
    }
    // The local class reference ends with the frame, so the state keeps a global one, which also
    // works on other threads.
    state_ = std::shared_ptr<State>(new State{world, vm, static_cast<jclass>(env->NewGlobalRef(local)), field});

    std::lock_guard lock(gReceiverMutex);
    gReceiver = {state_.get(), &world, world.service<JniDropLog>().notices};
}

JniJavaBridge::~JniJavaBridge() {
    {
        std::lock_guard lock(gReceiverMutex);
        // If bridge B was made after A, destroying A finds B's state as owner and leaves B
        // receiving.
        if (gReceiver.owner == state_.get()) gReceiver = {};
    }
    if (JNIEnv* env = envOfThisThread(state_->vm)) env->DeleteGlobalRef(state_->player);
}

// A JNIEnv belongs to one thread, while the JavaVM serves them all, so this is the pointer to keep
// and to pass to the constructor.
void* JniJavaBridge::javaVmOf(void* jniEnv) {
    JavaVM* vm = nullptr;
    if (!jniEnv || static_cast<JNIEnv*>(jniEnv)->GetJavaVM(&vm) != JNI_OK) return nullptr;
    return vm;
}

bool JniJavaBridge::hasActivity() const {
    JNIEnv* env = envOfThisThread(state_->vm);
    if (!env) return false;
    LocalFrame frame(env, 4);
    return frame.pushed() && state_->activity(env) != nullptr;
}

void JniJavaBridge::callVoid(const std::string& method, int arg, const std::optional<std::string>& text) {
    const State& s = *state_;
    JNIEnv* env = s.env(method);
    if (!env) return;
    LocalFrame frame(env, 8);
    if (!frame.pushed()) {
        // A failed frame leaves an out-of-memory exception pending, which must be cleared before
        // returning.
        s.caught(env, method);
        return;
    }
    jobject activity = s.activity(env);
    if (!activity) {
        s.world.log().warning("Java call " + method + " dropped: there is no activity");
        return;
    }
    // With no text, Java receives null, which stays distinct from an empty string.
    jstring jtext = nullptr;
    if (text) {
        const std::optional<std::u16string> units = utf16FromUtf8(*text);
        if (!units) {
            s.world.log().error("Java call " + method + " dropped: its text is not valid UTF-8");
            return;
        }
        // The length is passed explicitly, so NUL characters inside the text survive.
        jtext = env->NewString(reinterpret_cast<const jchar*>(units->data()), static_cast<jsize>(units->size()));
        if (s.caught(env, method)) return;
    }
    jmethodID m = s.method(env, activity, method, kVoidSignature);
    if (!m) return;
    env->CallVoidMethod(activity, m, static_cast<jint>(arg), jtext);
    s.caught(env, method);
}

// Failures come back as an empty string, so the caller cannot tell them from an empty answer; the
// log holds the difference, except for a null answer, which is not logged.
std::string JniJavaBridge::callString(const std::string& method) {
    const State& s = *state_;
    JNIEnv* env = s.env(method);
    if (!env) return {};
    LocalFrame frame(env, 8);
    if (!frame.pushed()) {
        s.caught(env, method);
        return {};
    }
    jobject activity = s.activity(env);
    if (!activity) {
        s.world.log().warning("Java call " + method + " dropped: there is no activity");
        return {};
    }
    jmethodID m = s.method(env, activity, method, kStringSignature);
    if (!m) return {};
    auto result = static_cast<jstring>(env->CallObjectMethod(activity, m));
    // The exception check comes first, since the result means nothing after a throw and fromJava
    // must not run with an exception pending.
    if (s.caught(env, method) || !result) return {};
    std::optional<std::string> text = fromJava(env, result);
    if (!text) {
        s.world.log().error("Java call " + method + " answered text that is not valid UTF-16");
        return {};
    }
    // Without the move, returning the optional's content would copy the string.
    return std::move(*text);
}

}  // namespace engine
