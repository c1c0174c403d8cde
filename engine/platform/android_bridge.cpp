/*
 * Hands messages over between threads through one mutex-guarded list: post appends, and drain
 * swaps the whole list out in arrival order, leaving it empty.
 */
#include "engine/platform/android_bridge.h"

#include <utility>

namespace engine {

void ExternalMessageQueue::post(std::string objectName, std::string method, std::string text) {
    std::lock_guard lock(mutex_);
    pending_.push_back({std::move(objectName), std::move(method), std::move(text)});
}

std::vector<ExternalMessage> ExternalMessageQueue::drain() {
    std::vector<ExternalMessage> taken;
    std::lock_guard lock(mutex_);
    taken.swap(pending_);
    return taken;
}

}  // namespace engine
