#include "fiber/fiber.h"

#include <QtGlobal>

#include <exception>

#include "fiber/asan.h"
#include "fiber/stack.h"
#include "fiber/switch.h"

namespace fiber {

namespace {

// The fiber that runs now, and the one whose entry runs for the first time.
Fiber* sCurrent = nullptr;
Fiber* sStarting = nullptr;

} // namespace

struct Fiber::Context {
    Stack stack;
    Parked fiber;
    Parked caller;
    bool started = false;
    // AddressSanitizer's: the fake stack of each side while the other
    // runs, and the stack of the side that switched in.
    void* fiberFake = nullptr;
    void* callerFake = nullptr;
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
};

Fiber::Fiber() : _context(new Context)
{
    Context& c = *_context;
    Prepare(c.fiber, c.stack.Base(), c.stack.Size(), &Fiber::Entry);
}

Fiber::~Fiber()
{
    Q_ASSERT(!_suspended);
    // Its entry ends, so that what it holds on its stack goes.
    if (_context->started) {
        _quit = true;
        SwitchIn();
    }
}

Fiber* Fiber::Current()
{
    return sCurrent;
}

bool Fiber::Run(std::function<void()> task)
{
    Q_ASSERT(!sCurrent && !_suspended);
    _task = std::move(task);
    return SwitchIn();
}

bool Fiber::Resume(int revents)
{
    Q_ASSERT(!sCurrent && _suspended);
    _revents = revents;
    return SwitchIn();
}

int Fiber::Suspend(const Wait& wait)
{
    Fiber* self = sCurrent;
    Q_ASSERT(self);
    self->_wait = wait;
    self->_suspended = true;
    self->SwitchOut();
    return self->_revents;
}

bool Fiber::SwitchIn()
{
    Context& c = *_context;
    if (!c.started) {
        c.started = true;
        sStarting = this;
    }
    _suspended = false;
    sCurrent = this;
    StartSwitch(&c.callerFake, c.stack.Base(), c.stack.Size());
    Switch(c.caller, c.fiber);
    FinishSwitch(c.callerFake, nullptr, nullptr);
    sCurrent = nullptr;
    return !_suspended;
}

void Fiber::SwitchOut()
{
    Context& c = *_context;
    StartSwitch(&c.fiberFake, c.callerBottom, c.callerSize);
    Switch(c.fiber, c.caller);
    FinishSwitch(c.fiberFake, &c.callerBottom, &c.callerSize);
}

void Fiber::Entry()
{
    Fiber* self = sStarting;
    sStarting = nullptr;
    Context& c = *self->_context;
    FinishSwitch(nullptr, &c.callerBottom, &c.callerSize);
    while (!self->_quit) {
        {
            std::function<void()> task = std::move(self->_task);
            self->_task = nullptr;
            try {
                task();
            } catch (...) {
                // Nothing above the fiber's entry could catch it.
                std::terminate();
            }
        }
        self->SwitchOut();
    }
    // Its fake stack goes with it; nothing switches back.
    StartSwitch(nullptr, c.callerBottom, c.callerSize);
    Switch(c.fiber, c.caller);
}

} // namespace fiber
