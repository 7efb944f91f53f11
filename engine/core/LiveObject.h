// The one live object of a class, reached through `T::live()`. The class says at its declaration
// which object wins while several exist:
//   LiveWins::First  the first one stays live; one made while it lives never becomes live, not
//                    even after the first goes (it was refused once and set nothing up)
//   LiveWins::Last   each new one takes over; when the live one goes, the newest one still here
//                    takes over again (an inner engine made and dropped inside an outer one)
// Plain objects derive from LiveObject<T, W>, pass `this` to it, and take part from construction
// to destruction.
// Behaviours derive from LiveBehaviour<T, W> beside their behaviour base: the engine enters them
// just before awake and takes them out just after onDestroy, so both hooks can ask isLive() to
// set up or undo what only the live one owns. Either way destruction always takes the object out,
// so live() never names a freed object. Nothing else registers or clears: an object that gives up
// its place before it is freed (its work done, its destruction still to come) calls stepDown().
#pragma once

namespace engine {

class Engine;

enum class LiveWins { First, Last };

template <class T, LiveWins W>
class LiveSlot {
public:
    LiveSlot(const LiveSlot&) = delete;
    LiveSlot& operator=(const LiveSlot&) = delete;

    static T* live() { return live_; }
    bool isLive() const { return entered_ && live_ == self_; }

    // Last only: the one that was live when this one took over, if it is still here.
    T* displaced() const { return older_ ? older_->self_ : nullptr; }

protected:
    LiveSlot() = default;
    ~LiveSlot() { stepDown(); }

    void enter(T* self) {
        if (entered_ || (W == LiveWins::First && live_)) return;
        self_ = self;
        entered_ = true;
        older_ = newest_;
        if (older_) older_->newer_ = this;
        newest_ = this;
        live_ = self;
    }

    void stepDown() {
        if (!entered_) return;
        entered_ = false;
        if (newer_)
            newer_->older_ = older_;
        else
            newest_ = older_;
        if (older_) older_->newer_ = newer_;
        older_ = newer_ = nullptr;
        if (live_ == self_) live_ = newest_ ? newest_->self_ : nullptr;
    }

    // For the class's own read-only alias of live() under the name its design gives it.
    static inline T* live_ = nullptr;

private:
    static inline LiveSlot* newest_ = nullptr;  // the objects entered, newest first
    LiveSlot* older_ = nullptr;
    LiveSlot* newer_ = nullptr;
    T* self_ = nullptr;
    bool entered_ = false;
};

template <class T, LiveWins W>
class LiveObject : public LiveSlot<T, W> {
protected:
    // The class hands itself over from its constructor's initialiser list: this base cannot cast
    // itself to a T that is not built yet.
    explicit LiveObject(T* self) { this->enter(self); }
};

// What the engine drives in a behaviour that takes part.
class LiveMember {
public:
    LiveMember(const LiveMember&) = delete;
    LiveMember& operator=(const LiveMember&) = delete;

protected:
    LiveMember() = default;
    virtual ~LiveMember() = default;

private:
    friend class Engine;
    virtual void enterLive() = 0;
    virtual void leaveLive() = 0;
};

template <class T, LiveWins W>
class LiveBehaviour : public LiveSlot<T, W>, public LiveMember {
private:
    void enterLive() final { this->enter(static_cast<T*>(this)); }
    void leaveLive() final { this->stepDown(); }
};

}  // namespace engine
