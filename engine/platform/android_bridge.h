#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

// Calls into the Java side of the Android player: the current activity's methods.
class JavaBridge {
public:
    virtual ~JavaBridge() = default;
    virtual bool hasActivity() const = 0;
    virtual void callVoid(const std::string& method, int arg,
                          const std::optional<std::string>& text) = 0;
    virtual std::string callString(const std::string& method) = 0;
};

// No Java side at all: there is no activity, calls are ignored and strings come back empty.
class NoJavaBridge final : public JavaBridge {
public:
    bool hasActivity() const override { return false; }
    void callVoid(const std::string&, int, const std::optional<std::string>&) override {}
    std::string callString(const std::string&) override { return {}; }
};

}  // namespace engine
