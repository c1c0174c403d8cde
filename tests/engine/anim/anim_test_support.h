/*
 * Gives the animation tests a world to tick, a way to build controllers from JSON text, and a
 * component that logs the events an animator sends. A test turns text into a controller with
 * controllerFrom, attaches it to an object with character, ticks the world and reads the calls
 * back through recorder. Controllers live as long as the AnimWorld, so the references handed out
 * stay good for the whole test.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/register.h"
#include "engine/content/content.h"

namespace engine::anim_test {

// Writes down every animation event it receives, with its argument, in order.
struct EventRecorder : Component {
    // One text per event with its argument written in, such as "CanJump(1)". It only grows here,
    // so a test clears it to look at a later stretch alone.
    std::vector<std::string> calls;
    // Null both before the first RollSound and after one that passed null, so a test that cares
    // must preset it or look at calls as well.
    Object* lastObject = nullptr;

    void note(std::string text) { calls.push_back(std::move(text)); }
    void EndRoll() { note("EndRoll"); }
    void CantRotate() { note("CantRotate"); }
    void CanJump(int value) { note("CanJump(" + std::to_string(value) + ")"); }
    void MeleeEvent() { note("MeleeEvent"); }
    void EndMelee() { note("EndMelee"); }
    void ThrowG() { note("ThrowG"); }
    void EndThrow() { note("EndThrow"); }
    void EndPickup() { note("EndPickup"); }
    void FootStep() { note("FootStep"); }
    void RollSound(Object* clip) {
        lastObject = clip;
        note("RollSound");
    }
    void SetCanAttack(bool set) { note(set ? "SetCanAttack(true)" : "SetCanAttack(false)"); }
    void CanAttack() { note("CanAttack"); }
    // std::to_string prints a float with six decimals, so 0.5 is recorded as "Scale(0.500000)".
    void Scale(float f) { note("Scale(" + std::to_string(f) + ")"); }
    void Say(std::string s) { note("Say(" + s + ")"); }

    // Compares the whole text: after CanJump(1), count("CanJump") is 0 and count("CanJump(1)") is
    // 1.
    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call ? 1 : 0;
        return n;
    }

    // These strings are the names that an event's "function" member refers to, so a new handler
    // needs an entry here too.
    static void reflect(TypeBuilder<EventRecorder>& t) {
        t.operation("EndRoll", &EventRecorder::EndRoll);
        t.operation("CantRotate", &EventRecorder::CantRotate);
        t.operation("CanJump", &EventRecorder::CanJump);
        t.operation("MeleeEvent", &EventRecorder::MeleeEvent);
        t.operation("EndMelee", &EventRecorder::EndMelee);
        t.operation("ThrowG", &EventRecorder::ThrowG);
        t.operation("EndThrow", &EventRecorder::EndThrow);
        t.operation("EndPickup", &EventRecorder::EndPickup);
        t.operation("FootStep", &EventRecorder::FootStep);
        t.operation("RollSound", &EventRecorder::RollSound);
        t.operation("SetCanAttack", &EventRecorder::SetCanAttack);
        t.operation("CanAttack", &EventRecorder::CanAttack);
        t.operation("Scale", &EventRecorder::Scale);
        t.operation("Say", &EventRecorder::Say);
    }
};

// A world with the animation types registered and controllers read from JSON text.
class AnimWorld {
public:
    AnimWorld() {
        registerAnimTypes();
        registerType<EventRecorder>("AnimEventRecorder");
    }

    // Errors in the text leave as exceptions before anything is stored. The returned reference
    // survives later calls, because growing the vector moves the unique_ptrs and not the
    // controllers.
    AnimatorController& controllerFrom(const std::string& json) {
        controllers.push_back(readAnimatorController(content, "test.json", json));
        return *controllers.back();
    }

    // An object carrying an animator that plays `c`, and an event recorder.
    Animator& character(AnimatorController& c, const std::string& name = "Hero") {
        GameObject& g = world.createObject(name);
        auto* a = g.addComponent<Animator>();
        a->controller = &c;
        g.addComponent<EventRecorder>();
        return *a;
    }

    // The object must carry a recorder, as those made by character do; the result of the lookup is
    // dereferenced unchecked.
    static EventRecorder& recorder(const Animator& a) { return *a.gameObject().getComponent<EventRecorder>(); }

    // Members are destroyed in reverse order, so this must stay declared before world.
    std::vector<std::unique_ptr<AnimatorController>> controllers;  // outlive the world's animators
    World world;
    // Initialised from world, so it must stay declared after it.
    Content& content = world.service<Content>();
};

}  // namespace engine::anim_test
