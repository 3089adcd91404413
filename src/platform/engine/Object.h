#pragma once
// Base of every engine-owned object (entities and components) and the weak reference to one.
//
// The engine owns all objects. Everything else refers to them through `Ref<T>`, which reads as
// absent once its object has been destroyed, whether by an end-of-frame destroy or at once.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

using InstanceId = std::int32_t;

class Object;

/// Shared between an object and every reference to it; outlives the object.
struct LifeToken {
    Object* object = nullptr;
    bool alive = true;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    /// Unique for the run, never reused. Entities get positive ids, components negative ones.
    InstanceId instanceId() const { return instanceId_; }
    /// Entities: their name. Components: the name of their entity.
    virtual const std::string& name() const = 0;
    /// False once the object has been destroyed (it may still be in memory until the engine frees it).
    bool isAlive() const { return token_->alive; }
    const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }

protected:
    explicit Object(bool isEntity);
    /// Makes every reference read as absent from now on.
    void markDestroyed() { token_->alive = false; }

private:
    std::shared_ptr<LifeToken> token_;
    InstanceId instanceId_;
};

/// A weak reference to an engine object. Reads as absent (null) when empty or when the object has
/// been destroyed. Copying is cheap; keep these, never raw pointers, across frames.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT: implicit by design, `ref = nullptr` clears it
    Ref(T* object) {        // NOLINT: implicit by design
        if (object) {
            token_ = object->lifeToken();
            ptr_ = object;
        }
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(other.get()) {}  // NOLINT

    /// The object, or nullptr when absent.
    T* get() const { return (token_ && token_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool isAbsent() const { return get() == nullptr; }
    void reset() {
        token_.reset();
        ptr_ = nullptr;
    }

    /// Two references are equal when both are absent or both name the same live object.
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(get()) == static_cast<const void*>(other.get());
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* other) const { return get() == other; }

private:
    std::shared_ptr<LifeToken> token_;
    T* ptr_ = nullptr;
};

/// Name for log lines: the object's name, or empty for none.
std::string objectNameForLog(const Object* object);

}  // namespace engine
