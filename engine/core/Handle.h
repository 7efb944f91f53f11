// Weak references to scene objects. Raw pointers are handles into the scene graph; whoever keeps
// one across frames (tweens, routines, timers, interface callbacks) keeps a Handle instead and
// asks it whether the object is still there.
#pragma once

#include <memory>

namespace engine {

// Base of GameObject and Component: carries the life token that handles watch.
class Object {
public:
    Object() : token_(std::make_shared<char>(0)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // True from the moment destroy() is called on it (it is freed at the end of the frame).
    bool isDestroyed() const { return destroyed_; }
    std::weak_ptr<const void> lifeToken() const { return token_; }

private:
    friend class Engine;
    void markDestroyed() { destroyed_ = true; }

    std::shared_ptr<const void> token_;
    bool destroyed_ = false;
};

// get() is null once the object was destroyed (even before it is freed) or freed.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}  // NOLINT
    explicit Handle(T* object) : ptr_(object) {
        if (object) token_ = static_cast<const Object*>(object)->lifeToken();
    }
    template <class U>
    Handle(const Handle<U>& other)  // NOLINT: derived to base, like pointers
        : ptr_(other.rawUnchecked()), token_(other.token()) {}

    T* get() const {
        if (!ptr_ || token_.expired()) return nullptr;
        return static_cast<const Object*>(ptr_)->isDestroyed() ? nullptr : ptr_;
    }
    // Null only once the object is freed; a destroyed-but-not-yet-freed object is still returned.
    T* getEvenIfDestroyed() const { return ptr_ && !token_.expired() ? ptr_ : nullptr; }
    bool alive() const { return get() != nullptr; }
    explicit operator bool() const { return alive(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void reset() {
        ptr_ = nullptr;
        token_.reset();
    }
    bool operator==(const Handle& o) const { return ptr_ == o.ptr_; }

    // For conversions between handle types.
    T* rawUnchecked() const { return ptr_; }
    const std::weak_ptr<const void>& token() const { return token_; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<const void> token_;
};

template <class T>
Handle<T> makeHandle(T* object) {
    return Handle<T>(object);
}

using ObjectRef = Handle<Object>;

}  // namespace engine
