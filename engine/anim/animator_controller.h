#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/name.h"
#include "engine/core/value.h"
#include "engine/math/vector3.h"

namespace engine {

template <class T> struct TypeBuilder;

class Content;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

// One test on a parameter; the reader only accepts modes that fit the parameter's type.
struct AnimatorCondition {
    int parameter = -1;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

// A change of state on one layer. Taken when every condition holds and, with an exit time, once
// the state's normalized time has reached it. Transitions are instant: nothing is drawn from bones.
struct AnimatorTransition {
    int to = -1;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;  // normalized time of the source state
};

// An operation called by name on the animator's object when the state's time passes `time`. An event
// may name a key of the state's clip instead: it then fires at that key's time in the state, and at
// `time` only when the model could not be read.
struct AnimationEvent {
    float time = 0;  // seconds into the state
    Name function;
    Value argument;
    // The event only fires while these hold (no triggers): a walk cycle's footsteps need movement.
    std::vector<AnimatorCondition> conditions;
};

// Displacement the state gives the character, per second at parameter value 1, in its local frame.
struct RootMotion {
    int parameter = -1;  // a float parameter scaling the velocity; -1: the velocity as given
    Vector3 velocity;
};

struct AnimatorState {
    std::string name;
    Name nameId;
    float length = 1;  // seconds at speed 1
    // The model clip the state plays, stretched over its length: its key times (all channels, in
    // order, once each) and its own length; empty when it names none or the model could not be read.
    std::vector<float> clipKeys;
    float clipLength = 0;
    bool loop = false;
    float speed = 1;
    int speedParameter = -1;  // a float parameter multiplying `speed`
    RootMotion rootMotion;
    std::vector<AnimationEvent> events;  // sorted by time
    std::vector<AnimatorTransition> transitions;  // tried in order
};

struct AnimatorLayer {
    std::string name;
    float weight = 1;
    bool ikPass = false;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    // Tried before the current state's own transitions; never re-enter the state they lead to.
    std::vector<AnimatorTransition> anyState;

    int stateIndex(std::string_view stateName) const;
};

// Parameters, layers and state machines shared by every animator that plays this controller.
class AnimatorController : public Asset {
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    int parameterIndex(std::string_view name) const;
    int layerIndex(std::string_view name) const;

    // Registers the controller file loader with the type, however the type comes to be registered.
    static void reflect(TypeBuilder<AnimatorController>& t);
};

// Reads a controller from its JSON text; `label` names the text in errors (ContentError, with the
// JSON place). Event arguments that name an asset are loaded through `content` when the registry
// knows the asset's type, and are left empty when it does not.
std::unique_ptr<AnimatorController> readAnimatorController(Content& content, const std::string& label,
                                                           std::string_view text);

}  // namespace engine
