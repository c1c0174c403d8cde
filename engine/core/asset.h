#pragma once

#include <string>

#include "engine/core/object.h"

namespace engine {

// Shared data loaded from content (settings records, clips, controllers, sprites, materials). One
// instance per path per world, so a value written at run time is seen by every later reader.
class Asset : public Object {
public:
    const std::string& path() const { return path_; }
    void setPath(std::string path) { path_ = std::move(path); }

private:
    std::string path_;
};

}  // namespace engine
