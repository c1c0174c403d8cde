#pragma once

#include <cstdint>

namespace engine {

// The lifecycle and event hooks a component type may override. The type registry records which
// ones each type overrides so the frame loop only ever calls those.
enum Hook : std::uint32_t {
    HookAwake = 1u << 0,
    HookOnEnable = 1u << 1,
    HookStart = 1u << 2,
    HookFixedUpdate = 1u << 3,
    HookUpdate = 1u << 4,
    HookLateUpdate = 1u << 5,
    HookOnDisable = 1u << 6,
    HookOnDestroy = 1u << 7,
    HookTriggerEnter = 1u << 8,
    HookTriggerStay = 1u << 9,
    HookTriggerExit = 1u << 10,
    HookCollisionEnter = 1u << 11,
    HookAnimatorMove = 1u << 12,
    HookAnimatorIK = 1u << 13,
    HookPointerDown = 1u << 14,
    HookPointerDrag = 1u << 15,
    HookPointerUp = 1u << 16,
    HookPointerClick = 1u << 17,
};

// The per-frame hook lists the world keeps.
enum class FrameHook { FixedUpdate = 0, Update = 1, LateUpdate = 2 };
constexpr int kFrameHookCount = 3;

}  // namespace engine
