#pragma once
// A real engine with a manual clock and its physics world, for the physics tests: entities are
// made in code, frames are stepped one fixed step (0.02 s) at a time, the log is captured.

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/Physics.h"

/// Writes every notice its entity gets to a shared journal, as "<entity>: <event> <other entity>".
class NoticeProbe : public engine::Component {
public:
    std::vector<std::string>* journal = nullptr;
    std::vector<engine::CollisionInfo> collisions;

    void onTriggerEnter(engine::Component& other) override { note("enter " + other.name()); }
    void onTriggerExit(engine::Component& other) override { note("leave " + other.name()); }
    void onCollisionEnter(const engine::CollisionInfo& info) override {
        collisions.push_back(info);
        note("collide " + info.other->name());
    }

private:
    void note(const std::string& event) {
        if (journal) journal->push_back(entity().name() + ": " + event);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    static constexpr double kStep = 0.02;

    void SetUp() override {
        capture_ = std::make_shared<engine::CaptureSink>();
        engine::Log::get().addSink(capture_);
        engine_ = std::make_unique<engine::Engine>();
        world_ = &physics::attach(*engine_);
    }
    void TearDown() override {
        engine_.reset();
        engine::Log::get().removeSink(capture_);
    }

    engine::Engine& engine() { return *engine_; }
    physics::PhysicsWorld& world() { return *world_; }
    engine::CaptureSink& log() { return *capture_; }

    /// Runs `count` frames of one fixed step each.
    void steps(int count) {
        for (int i = 0; i < count; ++i) engine_->frame(kStep);
    }
    /// Runs frames until `done` holds or `limit` steps have run; returns the steps taken.
    template <class F>
    int stepUntil(F&& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return i;
            engine_->frame(kStep);
        }
        return limit;
    }

    /// An entity at `position`: world position, or local under `parent`.
    engine::Entity* entity(const std::string& name, const glm::vec3& position = glm::vec3(0.0f),
                           engine::Transform* parent = nullptr) {
        engine::Entity* e = engine_->createEntity(name, parent);
        e->transform().setLocalPosition(position);
        return e;
    }
    /// A static box: an entity with a box collider.
    engine::Entity* staticBox(const std::string& name, const glm::vec3& position, const glm::vec3& size) {
        engine::Entity* e = entity(name, position);
        e->addComponent<physics::BoxCollider>()->size = size;
        return e;
    }
    /// A dynamic body with one collider of type C.
    template <class C = physics::BoxCollider>
    physics::RigidBody* body(const std::string& name, const glm::vec3& position, float mass = 1.0f) {
        engine::Entity* e = entity(name, position);
        e->addComponent<C>();
        auto* rb = e->addComponent<physics::RigidBody>();
        rb->mass = mass;
        return rb;
    }
    /// The hit of a ray that must hit something; a miss fails the test and reads as NaN.
    static physics::RaycastHit mustHit(const std::optional<physics::RaycastHit>& hit) {
        if (hit) return *hit;
        ADD_FAILURE() << "the ray hit nothing";
        physics::RaycastHit none;
        none.point = none.normal = glm::vec3(std::numeric_limits<float>::quiet_NaN());
        none.distance = std::numeric_limits<float>::quiet_NaN();
        return none;
    }
    /// Notices of every entity that has a probe, in order.
    NoticeProbe* probe(engine::Entity& e) {
        auto* p = e.addComponent<NoticeProbe>();
        p->journal = &journal_;
        return p;
    }
    std::vector<std::string> journal_;

private:
    std::shared_ptr<engine::CaptureSink> capture_;
    std::unique_ptr<engine::Engine> engine_;
    physics::PhysicsWorld* world_ = nullptr;
};
