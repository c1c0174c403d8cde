#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/async.h"

namespace engine {

// What a suspended routine waits for before the world resumes it.
struct RoutineWait {
    enum class Kind { NextFrame, Seconds, RealSeconds, EndOfFrame, Until, Operation };
    Kind kind = Kind::NextFrame;
    double seconds = 0;                      // Seconds, RealSeconds: the delay
    std::function<bool()> condition;         // Until
    const AsyncOperation* operation = nullptr;  // Operation
    std::shared_ptr<const AsyncOperation> keepAlive;
};

// A routine is a C++20 coroutine returning engine::Routine. Its first step runs inside
// startRoutine; each `co_await` hands the world what to wait for.
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle release() { return std::exchange(handle_, {}); }
    bool valid() const { return static_cast<bool>(handle_); }

private:
    Handle handle_;
};

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resume in the next frame.
inline detail::WaitAwaiter nextFrame() { return {RoutineWait{RoutineWait::Kind::NextFrame}}; }
// Resume once this many seconds of game time have passed (frozen while the time scale is 0).
inline detail::WaitAwaiter seconds(double s) { return {RoutineWait{RoutineWait::Kind::Seconds, s}}; }
// Resume once this many seconds of real time have passed.
inline detail::WaitAwaiter realSeconds(double s) { return {RoutineWait{RoutineWait::Kind::RealSeconds, s}}; }
// Resume at the end of this frame, after lateUpdate.
inline detail::WaitAwaiter endOfFrame() { return {RoutineWait{RoutineWait::Kind::EndOfFrame}}; }
// Resume in the first later frame in which the condition holds.
inline detail::WaitAwaiter until(std::function<bool()> condition) {
    RoutineWait w{RoutineWait::Kind::Until};
    w.condition = std::move(condition);
    return {std::move(w)};
}
// Resume in the first later frame in which the operation is done.
inline detail::WaitAwaiter waitFor(const AsyncOperation& op) {
    RoutineWait w{RoutineWait::Kind::Operation};
    w.operation = &op;
    return {std::move(w)};
}
inline detail::WaitAwaiter waitFor(std::shared_ptr<const AsyncOperation> op) {
    RoutineWait w{RoutineWait::Kind::Operation};
    w.operation = op.get();
    w.keepAlive = std::move(op);
    return {std::move(w)};
}

}  // namespace engine
