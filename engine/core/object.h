#pragma once

#include <cstdint>
#include <string>

namespace engine {

class Object;

// Liveness cell shared by an object and every Ref to it. The object clears `target` when it is
// destroyed, so a Ref reads as empty from then on while the cell itself lives as long as any Ref.
struct Anchor {
    Object* target = nullptr;
    std::uint32_t refs = 0;
};

// Base of everything a Ref can point at: game objects, components and assets.
class Object {
public:
    Object() = default;
    // A copy is a new object: it shares no liveness with its original.
    Object(const Object&) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    // The cell Refs hold; made on first use so objects nobody refers to carry none. Null once the
    // object is destroyed, so new Refs to it start out empty.
    Anchor* anchor();
    bool isDestroyed() const { return destroyed_; }

protected:
    // Makes every Ref to this object read as empty. Called once when destruction takes effect.
    void releaseAnchor();

private:
    Anchor* anchor_ = nullptr;
    bool destroyed_ = false;
};

void retainAnchor(Anchor* a);
void releaseAnchorRef(Anchor* a);

}  // namespace engine
