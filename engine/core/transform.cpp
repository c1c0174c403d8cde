/*
 * Keeps each object's position, rotation and scale relative to its parent and derives the world
 * values on demand. Setters write the local values, and markChanged then flags the whole subtree
 * as dirty and may notify the world. Readers of world values go through updateCache, which
 * recomputes from the parent downwards. Setters in world space convert to local space first.
 * Parent and child links are changed in pairs by attachChild and detachFromParent.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

namespace {
// An axis scaled to zero has lost its coordinate, so 0 is returned for it instead of infinity or
// NaN.
Vector3 divideSafe(const Vector3& v, const Vector3& s) {
    auto d = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
}  // namespace

// Only the local values are copied. A copy starts without the original's parent, children or
// watchers.
Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}

void Transform::updateCache() const {
    // A clean transform has clean ancestors, because markChanged dirties all descendants. That is
    // why one flag is enough here.
    if (!dirty_) return;
    if (parent_) {
        parent_->updateCache();
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        // A parent at (10, 0, 0) with scale 2 and no rotation puts a child at local (1, 0, 0) at
        // world (12, 0, 0).
        worldPosition_ = parent_->worldPosition_ + parent_->worldRotation_ * Vector3::scale(parent_->worldScale_, localPosition_);
        worldScale_ = Vector3::scale(parent_->worldScale_, localScale_);
    } else {
        worldRotation_ = localRotation_;
        worldPosition_ = localPosition_;
        worldScale_ = localScale_;
    }
    dirty_ = false;
}

void Transform::markChanged() {
    dirty_ = true;
    ++changeCount_;
    // The world is told only while some watched channel has no bit in reported_.
    if (watchers_ & ~reported_) {
        GameObject& g = gameObject();
        if (g.world()) g.world()->transformChanged(*this);
    }
    // Children are visited even if already dirty, since their change counts and watchers must
    // still see this change.
    for (Transform* c : children_) c->markChanged();
}

Vector3 Transform::position() const {
    updateCache();
    return worldPosition_;
}

Quaternion Transform::rotation() const {
    updateCache();
    return worldRotation_;
}

Vector3 Transform::lossyScale() const {
    updateCache();
    return worldScale_;
}

void Transform::setPosition(const Vector3& p) {
    if (parent_) {
        parent_->updateCache();
        // Undoes the parent's translation, rotation and scale, in that order. With the parent at
        // (10, 0, 0) and scale 2, world (12, 0, 0) becomes local (1, 0, 0).
        setLocalPosition(divideSafe(Quaternion::inverse(parent_->worldRotation_) * (p - parent_->worldPosition_), parent_->worldScale_));
    } else {
        setLocalPosition(p);
    }
}

void Transform::setRotation(const Quaternion& q) {
    setLocalRotation(parent_ ? Quaternion::inverse(parent_->rotation()) * q : q);
}

// Each half marks the subtree separately, so changeCount_ rises by two.
void Transform::setPositionAndRotation(const Vector3& p, const Quaternion& q) {
    setPosition(p);
    setRotation(q);
}

void Transform::setLocalPosition(const Vector3& p) {
    localPosition_ = p;
    markChanged();
}

void Transform::setLocalRotation(const Quaternion& q) {
    // Normalizing here keeps repeated small rotations from drifting away from unit length.
    localRotation_ = q.normalized();
    markChanged();
}

void Transform::setLocalScale(const Vector3& s) {
    localScale_ = s;
    markChanged();
}

void Transform::translate(const Vector3& delta, Space space) {
    setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::rotate(const Vector3& eulerDegrees, Space space) {
    const Quaternion q = Quaternion::euler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self) setLocalRotation(localRotation_ * q);
    else setRotation(q * rotation());
}

void Transform::rotate(const Vector3& axis, float degrees, Space space) {
    const Quaternion q = Quaternion::angleAxis(degrees, axis);
    if (space == Space::Self) setLocalRotation(localRotation_ * q);
    else setRotation(q * rotation());
}

void Transform::rotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    const Quaternion q = Quaternion::angleAxis(degrees, axis);
    // Swings the offset from the point: at (1, 0, 0), half a turn about y through the origin ends
    // at (-1, 0, 0).
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

void Transform::lookAt(const Vector3& target, const Vector3& worldUp) {
    const Vector3 d = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays.
    if (d.sqrMagnitude() < 1e-12f) return;
    setRotation(Quaternion::lookRotation(d, worldUp));
}

Vector3 Transform::transformPoint(const Vector3& p) const {
    updateCache();
    return worldPosition_ + worldRotation_ * Vector3::scale(worldScale_, p);
}

Vector3 Transform::transformVector(const Vector3& v) const {
    updateCache();
    return worldRotation_ * Vector3::scale(worldScale_, v);
}

Vector3 Transform::inverseTransformPoint(const Vector3& p) const {
    updateCache();
    return divideSafe(Quaternion::inverse(worldRotation_) * (p - worldPosition_), worldScale_);
}

Vector3 Transform::inverseTransformVector(const Vector3& v) const {
    updateCache();
    return divideSafe(Quaternion::inverse(worldRotation_) * v, worldScale_);
}

Matrix4x4 Transform::localToWorldMatrix() const {
    updateCache();
    return Matrix4x4::trs(worldPosition_, worldRotation_, worldScale_);
}

Transform* Transform::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

// Follows a path such as "Arm/Hand" one level at a time, taking the first direct child with each
// name. It does not search deeper or go back to try a second "Arm". An empty path gives null.
Transform* Transform::find(std::string_view nameOrPath) const {
    const Transform* at = this;
    while (!nameOrPath.empty()) {
        const std::size_t slash = nameOrPath.find('/');
        const std::string_view part = nameOrPath.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_) {
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
        if (slash == std::string_view::npos) break;
        nameOrPath.remove_prefix(slash + 1);
    }
    return at == this ? nullptr : const_cast<Transform*>(at);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &other) return true;
    }
    return false;
}

// Roots are counted in their scene's list, and a root without a scene reports 0.
int Transform::siblingIndex() const {
    if (!parent_) {
        GameObject& g = gameObject();
        if (Scene* s = g.scene()) {
            const auto& roots = s->rootObjects();
            return static_cast<int>(std::find(roots.begin(), roots.end(), &g) - roots.begin());
        }
        return 0;
    }
    const auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    // Clamped after the removal, so the index is the final position: moving A to 2 in A, B, C
    // gives B, C, A. A transform without a parent is left alone.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

// Only links the two; marking the change and telling the world is up to the caller. An index out
// of range appends.
void Transform::attachChild(Transform* c, int index) {
    c->parent_ = this;
    if (index < 0 || index > childCount()) children_.push_back(c);
    else children_.insert(children_.begin() + index, c);
}

void Transform::detachFromParent() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    parent_ = nullptr;
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->isChildOf(*this)) return;  // would make a cycle
    // The world pose has to be read while the old parent is still linked.
    const Vector3 p = position();
    const Quaternion r = rotation();
    const Vector3 s = lossyScale();
    Transform* old = parent_;
    detachFromParent();
    if (newParent) newParent->attachChild(this, -1);
    if (worldPositionStays) {
        if (newParent) {
            // The local values are written directly, so one markChanged below covers all three.
            // World scale 1 under a parent of scale 2 becomes local 0.5.
            localScale_ = divideSafe(s, newParent->lossyScale());
            localRotation_ = Quaternion::inverse(newParent->rotation()) * r;
            localPosition_ = divideSafe(Quaternion::inverse(newParent->rotation()) * (p - newParent->position()), newParent->lossyScale());
        } else {
            localScale_ = s;
            localRotation_ = r;
            localPosition_ = p;
        }
    }
    // Needed even when the local values were kept, because the new parent changes the world
    // values.
    markChanged();
    GameObject& g = gameObject();
    if (g.world()) g.world()->objectReparented(g, old);
}

// Each setParent call removes the last child from the list, so the loop ends without shifting the
// others.
void Transform::detachChildren() {
    while (!children_.empty()) children_.back()->setParent(nullptr, true);
}

// Channels are bits of one byte, so only 0 to 7 have an effect: channel 3 sets the value 8.
void Transform::watch(int channel) {
    watchers_ |= static_cast<std::uint8_t>(1u << channel);
}

void Transform::unwatch(int channel) {
    watchers_ &= static_cast<std::uint8_t>(~(1u << channel));
}

}  // namespace engine
