#pragma once

namespace engine {

// Work that finishes over several frames (a scene load, a web request). Routines wait on it with
// `co_await op`; the frame loop polls isDone() once per frame.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const = 0;
    virtual float progress() const { return isDone() ? 1.0f : 0.0f; }
};

}  // namespace engine
