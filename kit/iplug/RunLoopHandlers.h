// The handlers an object gives the host's Linux run loop: a timer and a file
// descriptor watcher. The loop holds a reference to each, so each is an
// object of its own that its owner cuts loose (detach) when it stops: the
// host may still call or release it afterwards, and it then does nothing.
// While it calls its owner it holds a reference to it, so a host that
// releases the owner from inside the callback does not pull it away
// mid-call.
#pragma once

#include <atomic>

#include "../vst3/view.h"

namespace iplug {

template <class Interface, class Owner, void (Owner::*Call)()>
class RunLoopHandler : public Interface {
public:
    explicit RunLoopHandler(Owner* owner) : mOwner(owner) {}
    void detach() { mOwner = nullptr; }

    Steinberg::tresult queryInterface(const char* iid, void** obj) override {
        if (!obj) return Steinberg::kInvalidArgument;
        if (Steinberg::FUnknown::iid.matches(iid) || Interface::iid.matches(iid)) {
            addRef();
            *obj = static_cast<Interface*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 addRef() override { return ++mRefCount; }
    Steinberg::uint32 release() override {
        const Steinberg::uint32 left = --mRefCount;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~RunLoopHandler() = default;
    void fire() {
        if (Owner* o = mOwner) {
            o->addRef();
            (o->*Call)();
            o->release();
        }
    }

private:
    Owner* mOwner;
    std::atomic<Steinberg::uint32> mRefCount{1};
};

template <class Owner, void (Owner::*Call)()>
class RunLoopTimer final : public RunLoopHandler<Steinberg::Linux::ITimerHandler, Owner, Call> {
public:
    using RunLoopHandler<Steinberg::Linux::ITimerHandler, Owner, Call>::RunLoopHandler;
    void onTimer() override { this->fire(); }
};

template <class Owner, void (Owner::*Call)()>
class RunLoopFdHandler final : public RunLoopHandler<Steinberg::Linux::IEventHandler, Owner, Call> {
public:
    using RunLoopHandler<Steinberg::Linux::IEventHandler, Owner, Call>::RunLoopHandler;
    void onFDIsSet(Steinberg::Linux::FileDescriptor) override { this->fire(); }
};

} // namespace iplug
