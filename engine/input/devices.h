/*
 * Defines the input devices' vocabulary: keys, pad buttons, pad axes and mouse axes. Each macro
 * list is expanded several times, into an enum, a count and (in devices.cpp) a name table, so one
 * edit to a list keeps all three in step. Values start at 0 without gaps, which lets them index
 * arrays sized by the counts.
 */
#pragma once

#include <optional>
#include <string_view>

namespace engine {

// Keyboard keys and mouse buttons. A member's name is also its name in the input map and in
// automation scripts ("F5", "LeftShift", "Mouse0").
#define ENGINE_KEYS(M)                                                                                        \
    M(A) M(B) M(C) M(D) M(E) M(F) M(G) M(H) M(I) M(J) M(K) M(L) M(M) M(N) M(O) M(P) M(Q) M(R) M(S) M(T) M(U)  \
    M(V) M(W) M(X) M(Y) M(Z)                                                                                  \
    M(Alpha0) M(Alpha1) M(Alpha2) M(Alpha3) M(Alpha4) M(Alpha5) M(Alpha6) M(Alpha7) M(Alpha8) M(Alpha9)       \
    M(Space) M(Return) M(Escape) M(Backspace) M(Tab) M(Insert) M(Delete) M(Home) M(End) M(PageUp) M(PageDown) \
    M(UpArrow) M(DownArrow) M(LeftArrow) M(RightArrow)                                                        \
    M(LeftShift) M(RightShift) M(LeftControl) M(RightControl) M(LeftAlt) M(RightAlt)                          \
    M(F1) M(F2) M(F3) M(F4) M(F5) M(F6) M(F7) M(F8) M(F9) M(F10) M(F11) M(F12)                                \
    M(Minus) M(Equals) M(Comma) M(Period) M(Slash) M(Semicolon) M(Quote) M(LeftBracket) M(RightBracket)       \
    M(Backslash) M(BackQuote)                                                                                 \
    M(Mouse0) M(Mouse1) M(Mouse2)

// Some names also occur among the keys. "A" is a key to keyFromName and a pad button to
// padButtonFromName, so the caller must know which device it means.
#define ENGINE_PAD_BUTTONS(M)                                                                                 \
    M(A) M(B) M(X) M(Y) M(LeftShoulder) M(RightShoulder) M(Back) M(Start) M(LeftStick) M(RightStick)          \
    M(DPadUp) M(DPadDown) M(DPadLeft) M(DPadRight)

// Stick axes are -1..1 with +Y up; triggers are 0..1.
#define ENGINE_PAD_AXES(M) M(LeftX) M(LeftY) M(RightX) M(RightY) M(LeftTrigger) M(RightTrigger)

#define ENGINE_ENUM_MEMBER(n) n,
// Reordering a list renumbers its members, which changes the meaning of any integer code stored
// earlier, such as DeviceCall::code.
enum class Key : int { ENGINE_KEYS(ENGINE_ENUM_MEMBER) };
enum class PadButton : int { ENGINE_PAD_BUTTONS(ENGINE_ENUM_MEMBER) };
enum class PadAxis : int { ENGINE_PAD_AXES(ENGINE_ENUM_MEMBER) };
#undef ENGINE_ENUM_MEMBER

// Each member adds one: the six pad axes expand to 0 +1 +1 +1 +1 +1 +1, which is 6.
#define ENGINE_COUNT_MEMBER(n) +1
inline constexpr int kKeyCount = 0 ENGINE_KEYS(ENGINE_COUNT_MEMBER);
inline constexpr int kPadButtonCount = 0 ENGINE_PAD_BUTTONS(ENGINE_COUNT_MEMBER);
inline constexpr int kPadAxisCount = 0 ENGINE_PAD_AXES(ENGINE_COUNT_MEMBER);
#undef ENGINE_COUNT_MEMBER

// Game pads are numbered 1 to kPadCount, as players are.
inline constexpr int kPadCount = 4;

// The mouse's motion, read by input-map axes.
enum class MouseAxis : int { X, Y, ScrollWheel };

// The FromName functions return nullopt for an unlisted name; the reverse functions need a listed
// enum value.
std::optional<Key> keyFromName(std::string_view name);
std::string_view keyName(Key key);
std::optional<PadButton> padButtonFromName(std::string_view name);
std::string_view padButtonName(PadButton button);
std::optional<PadAxis> padAxisFromName(std::string_view name);
std::string_view padAxisName(PadAxis axis);
std::optional<MouseAxis> mouseAxisFromName(std::string_view name);

}  // namespace engine
