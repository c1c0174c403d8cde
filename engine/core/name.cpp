/*
 * Interns texts in one process-wide, mutex-guarded table, giving each distinct text the next free
 * id, starting at 1.
 */
#include "engine/core/name.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace engine {
namespace {

struct NameTable {
    std::mutex mutex;
    std::unordered_map<std::string_view, std::uint32_t> ids;
    // A deque keeps its strings in place as it grows, so the views used as keys in ids and the
    // references str() hands out stay valid.
    std::deque<std::string> texts{std::string()};  // id 0 is the empty name
};

NameTable& table() {
    static NameTable t;
    return t;
}

}  // namespace

Name::Name(std::string_view text) {
    if (text.empty()) return;
    NameTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.ids.find(text);
    if (it != t.ids.end()) {
        id_ = it->second;
        return;
    }
    id_ = static_cast<std::uint32_t>(t.texts.size());
    t.texts.emplace_back(text);
    t.ids.emplace(t.texts.back(), id_);
}

const std::string& Name::str() const {
    NameTable& t = table();
    std::lock_guard lock(t.mutex);
    return t.texts[id_];
}

}  // namespace engine
