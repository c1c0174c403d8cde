/*
 * Plays an animator controller once per frame as pure logic, without posing bones itself. The
 * animation system calls evaluate() on enabled animators: each layer advances its clock, gathers
 * the events it passed and may take one transition, and only then do events fire, root motion get
 * applied and IK hooks run. Game code steers this through the parameter setters, which write the
 * values that transitions and event conditions read. Both paths go through ready(), which binds
 * the controller on first use and rebuilds parameters and layer states when it changes.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_system.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/math/mathf.h"

namespace engine {

// bound_ stays null and systemSlot_ stays -1, so the copy sets up its own state in ready() and is
// registered on its own by onEnable().
Animator::Animator(const Animator& other)
    : Component(other),
      controller(other.controller),
      applyRootMotion(other.applyRootMotion),
      speed(other.speed),
      bones(other.bones) {}

void Animator::reflect(TypeBuilder<Animator>& t) {
    t.field("controller", &Animator::controller);
    t.field("applyRootMotion", &Animator::applyRootMotion);
    t.field("speed", &Animator::speed);
    t.field("bones", &Animator::bones);
}

void Animator::onEnable() {
    if (hasWorld()) world().service<AnimationSystem>().add(*this);
}

void Animator::onDisable() {
    if (!hasWorld()) return;
    if (AnimationSystem* s = world().findService<AnimationSystem>()) s->remove(*this);
}

void Animator::onDestroy() { onDisable(); }

// ---- set-up and look-ups --------------------------------------------------------------------

const AnimatorController* Animator::ready() {
    // Compared by address on each call. A different controller resets all parameter values and
    // puts every layer back at its default state; with none, both lists end up empty. parameters_
    // and layers_ run parallel to the controller's lists, so one index fits both.
    const AnimatorController* c = controller.get();
    if (c == bound_) return bound_;
    bound_ = c;
    parameters_.clear();
    layers_.clear();
    if (!c) return nullptr;
    for (const AnimatorParameter& p : c->parameters) {
        Parameter v;
        v.value = p.defaultFloat;
        v.intValue = p.defaultInt;
        v.flag = p.defaultBool;
        parameters_.push_back(v);
    }
    for (const AnimatorLayer& l : c->layers) layers_.push_back({l.defaultState, 0, true, l.weight});
    return bound_;
}

void Animator::warnOnce(const std::string& key, const std::string& text) {
    if (!hasWorld() || !warned_.insert(key).second) return;
    world().log().warning("Animator on '" + gameObject().name() + "': " + text);
}

// Resolves a name for the setters and getters, or returns null after a warning. Missing
// controller, unknown name and wrong type share one key, so a name warns once whatever the reason.
// The pointer holds until ready() rebuilds the list.
Animator::Parameter* Animator::parameter(std::string_view name, AnimatorParameterType type) {
    // Indexed by the enum's value, so the order must follow AnimatorParameterType.
    static constexpr const char* kTypeNames[] = {"float", "int", "bool", "trigger"};
    const std::string key(name);
    const AnimatorController* c = ready();
    if (!c) {
        warnOnce(key, "no controller to take parameter \"" + key + "\"");
        return nullptr;
    }
    const int index = c->parameterIndex(name);
    if (index < 0) {
        warnOnce(key, "parameter \"" + key + "\" does not exist");
        return nullptr;
    }
    if (c->parameters[index].type != type) {
        warnOnce(key, "parameter \"" + key + "\" is not a " + kTypeNames[static_cast<int>(type)]);
        return nullptr;
    }
    return &parameters_[index];
}

Animator::LayerState* Animator::layer(int index) {
    ready();
    if (index >= 0 && index < static_cast<int>(layers_.size())) return &layers_[index];
    warnOnce("layer " + std::to_string(index), "no layer " + std::to_string(index));
    return nullptr;
}

// ---- parameters -----------------------------------------------------------------------------

void Animator::setFloat(std::string_view name, float value) {
    if (Parameter* p = parameter(name, AnimatorParameterType::Float)) {
        p->value = value;
        // A direct set ends any smoothing, so the next damped call starts from rest.
        p->dampVelocity = 0;
    }
}

void Animator::setFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    if (Parameter* p = parameter(name, AnimatorParameterType::Float)) {
        p->value = mathf::smoothDamp(p->value, value, p->dampVelocity, dampTime, deltaTime);
    }
}

float Animator::getFloat(std::string_view name) {
    const Parameter* p = parameter(name, AnimatorParameterType::Float);
    return p ? p->value : 0;
}

void Animator::setBool(std::string_view name, bool value) {
    if (Parameter* p = parameter(name, AnimatorParameterType::Bool)) p->flag = value;
}

bool Animator::getBool(std::string_view name) {
    const Parameter* p = parameter(name, AnimatorParameterType::Bool);
    return p && p->flag;
}

void Animator::setInteger(std::string_view name, int value) {
    if (Parameter* p = parameter(name, AnimatorParameterType::Int)) p->intValue = value;
}

int Animator::getInteger(std::string_view name) {
    const Parameter* p = parameter(name, AnimatorParameterType::Int);
    return p ? p->intValue : 0;
}

void Animator::setTrigger(std::string_view name) {
    if (Parameter* p = parameter(name, AnimatorParameterType::Trigger)) p->flag = true;
}

void Animator::resetTrigger(std::string_view name) {
    if (Parameter* p = parameter(name, AnimatorParameterType::Trigger)) p->flag = false;
}

// ---- layers and states ----------------------------------------------------------------------

int Animator::layerCount() {
    ready();
    return static_cast<int>(layers_.size());
}

int Animator::getLayerIndex(std::string_view layerName) {
    const AnimatorController* c = ready();
    return c ? c->layerIndex(layerName) : -1;
}

void Animator::setLayerWeight(int index, float weight) {
    if (LayerState* l = layer(index)) l->weight = mathf::clamp01(weight);
}

float Animator::getLayerWeight(int index) {
    const LayerState* l = layer(index);
    return l ? l->weight : 0;
}

AnimatorStateInfo Animator::getCurrentStateInfo(int index) {
    const LayerState* l = layer(index);
    if (!l) return {};
    const AnimatorState& s = bound_->layers[static_cast<std::size_t>(index)].states[static_cast<std::size_t>(l->state)];
    // The time is not wrapped: 5 seconds into a state of length 2 gives 2.5, two whole loops and
    // half of the third.
    return {s.nameId, static_cast<float>(l->time / s.length), s.length, s.loop};
}

// ---- root motion, IK and bones --------------------------------------------------------------

Vector3 Animator::velocity() const {
    return lastDeltaTime_ > 0 ? deltaPosition_ / lastDeltaTime_ : Vector3::zero();
}

void Animator::setIKPositionWeight(IKGoal goal, float weight) { ik(goal).positionWeight = mathf::clamp01(weight); }
void Animator::setIKRotationWeight(IKGoal goal, float weight) { ik(goal).rotationWeight = mathf::clamp01(weight); }
void Animator::setLookAtWeight(float weight) { lookAtWeight_ = mathf::clamp01(weight); }

Transform* Animator::getBoneTransform(HumanBone bone) const {
    for (const BoneMapping& m : bones) {
        if (m.bone == bone) return transform().find(m.path);
    }
    return nullptr;
}

const Matrix4x4* Animator::boneRest(HumanBone bone) const {
    for (const auto& [b, rest] : boneRest_) {
        if (b == bone) return &rest;
    }
    return nullptr;
}

void Animator::takeBoneRest() {
    const Matrix4x4 toLocal = transform().worldToLocalMatrix();
    // Goes on from where it last stopped, so mappings appended later are taken too. A path that
    // finds nothing is also counted and not tried again.
    for (; restTaken_ < bones.size(); ++restTaken_) {
        const BoneMapping& m = bones[restTaken_];
        if (const Transform* t = transform().find(m.path)) boneRest_.emplace_back(m.bone, toLocal * t->localToWorldMatrix());
    }
}

// ---- evaluation -----------------------------------------------------------------------------

bool Animator::holds(const std::vector<AnimatorCondition>& conditions) const {
    // All conditions must hold, so an empty list is true.
    for (const AnimatorCondition& c : conditions) {
        const Parameter& p = parameters_[static_cast<std::size_t>(c.parameter)];
        bool ok = false;
        switch (bound_->parameters[static_cast<std::size_t>(c.parameter)].type) {
            case AnimatorParameterType::Bool:
            case AnimatorParameterType::Trigger: ok = c.mode == ConditionMode::If ? p.flag : !p.flag; break;
            case AnimatorParameterType::Float: ok = c.mode == ConditionMode::Greater ? p.value > c.threshold : p.value < c.threshold; break;
            case AnimatorParameterType::Int: {
                // The fraction is dropped, so a threshold of 2.9 compares as 2.
                const int threshold = static_cast<int>(c.threshold);
                switch (c.mode) {
                    case ConditionMode::Greater: ok = p.intValue > threshold; break;
                    case ConditionMode::Less: ok = p.intValue < threshold; break;
                    case ConditionMode::Equals: ok = p.intValue == threshold; break;
                    default: ok = p.intValue != threshold; break;
                }
                break;
            }
        }
        if (!ok) return false;
    }
    return true;
}

const AnimatorTransition* Animator::chooseTransition(const AnimatorLayer& layer, const LayerState& state) const {
    const AnimatorState& current = layer.states[static_cast<std::size_t>(state.state)];
    // Keeps growing past 1 in a loop, so an exit time once passed stays passed: with length 2 and
    // exit time 0.75, the transition is open from 1.5 seconds on, in later loops as well.
    const double normalized = state.time / current.length;
    auto ready = [&](const AnimatorTransition& t) {
        return (!t.hasExitTime || normalized >= t.exitTime) && holds(t.conditions);
    };
    // Any-state transitions come first, and in each list the first ready one wins. One that leads
    // to the current state is skipped, or it would restart that state on each frame its conditions
    // hold.
    for (const AnimatorTransition& t : layer.anyState) {
        if (t.to != state.state && ready(t)) return &t;
    }
    for (const AnimatorTransition& t : current.transitions) {
        if (ready(t)) return &t;
    }
    return nullptr;
}

void Animator::collectEvents(const AnimatorState& state, double from, double to, bool fresh,
                             std::vector<const AnimationEvent*>& out) const {
    if (state.events.empty()) return;
    // A looping state passes each event time once per cycle; event times lie within [0, length].
    const double length = state.length;
    long long firstCycle = 0;
    long long lastCycle = 0;
    if (state.loop) {
        // Begins one cycle early as a margin at the cycle boundary; the window test below drops
        // what lies too early. With length 2, from 3.5 and to 4.5, cycles 0 to 2 are tried and an
        // event at 0.25 gives 0.25, 2.25 and 4.25, of which just 4.25 counts.
        firstCycle = std::max(0LL, static_cast<long long>(std::floor(from / length)) - 1);
        lastCycle = static_cast<long long>(std::floor(to / length));
    }
    for (long long cycle = firstCycle; cycle <= lastCycle; ++cycle) {
        for (const AnimationEvent& e : state.events) {
            const double at = e.time + static_cast<double>(cycle) * length;
            // The window leaves out its start and includes its end, so an event on the border of
            // two frames fires once. A fresh state includes the start too, which lets events at
            // time 0 fire.
            const bool pastStart = fresh ? at >= from : at > from;
            // Conditions are tested now, not when the event fires, so handlers cannot change which
            // events were chosen.
            if (pastStart && at <= to && holds(e.conditions)) out.push_back(&e);
        }
    }
}

void Animator::evaluate(float deltaTime) {
    // Both are set before the early returns, so a frozen frame reports no motion instead of the
    // last frame's.
    lastDeltaTime_ = deltaTime;
    deltaPosition_ = Vector3::zero();
    // Frame time 0 (time scale 0) freezes everything, the root-motion step included.
    if (!(deltaTime > 0)) return;
    const AnimatorController* c = ready();
    if (!c) return;
    if (restTaken_ < bones.size()) takeBoneRest();

    std::vector<const AnimationEvent*> events;
    std::vector<int> usedTriggers;
    Vector3 rootMotion;
    for (std::size_t li = 0; li < c->layers.size(); ++li) {
        const AnimatorLayer& layer = c->layers[li];
        LayerState& ls = layers_[li];
        const AnimatorState& state = layer.states[static_cast<std::size_t>(ls.state)];
        const float stateSpeed =
            state.speed * (state.speedParameter >= 0 ? parameters_[static_cast<std::size_t>(state.speedParameter)].value : 1);
        // A negative speed stops the layer rather than playing it backwards; transitions are still
        // checked.
        const double advance = std::max(0.0, static_cast<double>(deltaTime) * speed * stateSpeed);
        if (advance > 0) {
            collectEvents(state, ls.time, ls.time + advance, ls.fresh, events);
            ls.time += advance;
            ls.fresh = false;
            // Root motion comes from the base layer.
            if (li == 0) {
                const float scale = state.rootMotion.parameter >= 0
                                        ? parameters_[static_cast<std::size_t>(state.rootMotion.parameter)].value
                                        : 1;
                // advance already contains both speeds. For a frame of 0.02 at state speed 2 it is
                // 0.04, so a velocity of 3 moves 0.12.
                rootMotion = state.rootMotion.velocity * (scale * static_cast<float>(advance));
            }
        }
        // Every layer sees this frame's triggers; the ones a transition used are cleared after all layers.
        if (const AnimatorTransition* t = chooseTransition(layer, ls)) {
            for (const AnimatorCondition& cond : t->conditions) {
                if (c->parameters[static_cast<std::size_t>(cond.parameter)].type == AnimatorParameterType::Trigger) {
                    usedTriggers.push_back(cond.parameter);
                }
            }
            // The new state starts at 0 and first plays next frame, with its time-0 events still
            // due; time beyond the change is not carried over. The weight belongs to the layer and
            // is kept.
            ls = {t->to, 0, true, ls.weight};
        }
    }
    // Cleared before the events fire, so a trigger set by a handler survives to the next frame.
    for (int p : usedTriggers) parameters_[static_cast<std::size_t>(p)].flag = false;
    deltaPosition_ = transform().rotation() * rootMotion;

    // Runs after all layers have moved on, so handlers see the new states. Handlers and hooks can
    // disable or destroy this animator, hence the checks between the steps.
    fireEvents(events);
    if (isDestroyed() || !isActiveAndEnabled()) return;
    moveRoot();
    if (isDestroyed() || !isActiveAndEnabled()) return;
    runIKPass();
}

void Animator::fireEvents(const std::vector<const AnimationEvent*>& events) {
    for (const AnimationEvent* e : events) {
        // A handler may disable or destroy this animator or its object: the rest of the pass stops.
        if (isDestroyed() || !isActiveAndEnabled()) return;
        world().sendMessage(gameObject(), e->function, e->argument);
    }
}

void Animator::moveRoot() {
    const auto& components = gameObject().components();
    auto handles = [&](const Component& c) { return !c.isDestroyed() && c.enabled() && c.type().has(HookAnimatorMove); };
    const bool handled = std::any_of(components.begin(), components.end(), [&](const auto& c) { return handles(*c); });
    if (!handled) {
        if (applyRootMotion) transform().setPosition(transform().position() + deltaPosition_);
        return;
    }
    // By index: a hook may add components to this object.
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& c = *components[i];
        // Tested again here because an earlier hook may have disabled or destroyed this component.
        if (!handles(c)) continue;
        world().guarded(c, "OnAnimatorMove", [&] { c.onAnimatorMove(); });
        if (isDestroyed()) return;
    }
}

void Animator::runIKPass() {
    const auto& components = gameObject().components();
    for (std::size_t li = 0; li < bound_->layers.size(); ++li) {
        // Hooks run once for each layer that asks for it and receive that layer's index, so a
        // component may be called several times in a frame.
        if (!bound_->layers[li].ikPass) continue;
        for (std::size_t i = 0; i < components.size(); ++i) {
            Component& c = *components[i];
            if (c.isDestroyed() || !c.enabled() || !c.type().has(HookAnimatorIK)) continue;
            world().guarded(c, "OnAnimatorIK", [&] { c.onAnimatorIK(static_cast<int>(li)); });
            if (isDestroyed() || !isActiveAndEnabled()) return;
        }
    }
}

}  // namespace engine
