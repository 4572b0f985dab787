#include "fiber/fiber.h"

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <exception>
#include <new>

#include "fiber/rules.h"
#include "fiber/sanitizers.h"

namespace fiber {

namespace context = boost::context;

namespace {

// The fiber that runs now.
Fiber* sCurrent = nullptr;

// Boost's protected stacks, a guard page below each, noted where the fiber
// keeps its stack's bounds for AddressSanitizer; what earlier frames left
// poisoned on the memory goes when it is mapped and when it is given back.
class Stacks {
public:
    explicit Stacks(context::stack_context* seen) : _seen(seen) {}

    context::stack_context allocate()
    {
        context::stack_context stack;
        try {
            stack = _stacks.allocate();
        } catch (const std::bad_alloc&) {
            // Nothing can run without one.
            qFatal("Cannot map a stack of %zu bytes for a fiber", kStackSize);
        }
        Unpoison(Bottom(stack), stack.size);
        *_seen = stack;
        return stack;
    }
    void deallocate(context::stack_context& stack) noexcept
    {
        Unpoison(Bottom(stack), stack.size);
        _stacks.deallocate(stack);
    }
    static void* Bottom(const context::stack_context& stack) { return static_cast<char*>(stack.sp) - stack.size; }

private:
    context::protected_fixedsize_stack _stacks{kStackSize};
    context::stack_context* _seen;
};

} // namespace

struct Fiber::Context {
    // Each side parked while the other runs: the fiber's (empty once its
    // function returned), and whoever switched in.
    context::fiber fiber;
    context::fiber caller;
    context::stack_context stack;
    // AddressSanitizer's: the fake stack of each side while the other
    // runs, and the stack of the side that switched in.
    void* fiberFake = nullptr;
    void* callerFake = nullptr;
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
    // ThreadSanitizer's: the fiber's own, and the caller's.
    void* threadFiber = nullptr;
    void* callerThread = nullptr;
};

Fiber::Fiber() : _context(new Context)
{
    Context& c = *_context;
    c.threadFiber = NewThreadFiber();
    // Boost steps onto the new stack once to set it up: ThreadSanitizer
    // counts that step to the new fiber.
    void* const here = ThreadFiber();
    SwitchThreadFiber(c.threadFiber);
    c.fiber = context::fiber(std::allocator_arg, Stacks(&c.stack), [this](context::fiber&& caller) {
        Context& self = *_context;
        self.caller = std::move(caller);
        FinishSwitch(nullptr, &self.callerBottom, &self.callerSize);
        Loop();
        // Its fake stack goes with it: nothing switches back.
        StartSwitch(nullptr, self.callerBottom, self.callerSize);
        return std::move(self.caller);
    });
    SwitchThreadFiber(here);
}

Fiber::~Fiber()
{
    Check(_state == State::Empty, rule::kFiberDestroyedWithTask);
    // Its function returns, so that what it holds on its stack goes, and
    // Boost gives the stack back.
    _quit = true;
    SwitchIn();
    DestroyThreadFiber(_context->threadFiber);
}

Fiber* Fiber::Current()
{
    return sCurrent;
}

bool Fiber::Run(std::function<void()> task)
{
    Check(!sCurrent, rule::kResumedInsideFiber);
    Check(_state == State::Empty, rule::kTwoTasks);
    _task = std::move(task);
    _state = State::Running;
    SwitchIn();
    return _state == State::Empty;
}

bool Fiber::Resume(int revents)
{
    Check(!sCurrent, rule::kResumedInsideFiber);
    Check(_state == State::Suspended, rule::kResumedNotWaiting);
    _revents = revents;
    _state = State::Running;
    SwitchIn();
    return _state == State::Empty;
}

int Fiber::Suspend(const Wait& wait)
{
    Fiber* self = sCurrent;
    Check(self && self->_state == State::Running, rule::kSuspendedOutsideTask);
    self->_wait = wait;
    self->_state = State::Suspended;
    self->SwitchOut();
    return self->_revents;
}

void Fiber::SwitchIn()
{
    Context& c = *_context;
    Fiber* const outer = sCurrent;
    sCurrent = this;
    c.callerThread = ThreadFiber();
    StartSwitch(&c.callerFake, Stacks::Bottom(c.stack), c.stack.size);
    SwitchThreadFiber(c.threadFiber);
    c.fiber = std::move(c.fiber).resume();
    // The fiber's function returned: it switched away without telling
    // ThreadSanitizer, whose call stack of the fiber took Boost's last
    // frames there.
    if (!c.fiber)
        SwitchThreadFiber(c.callerThread);
    FinishSwitch(c.callerFake, nullptr, nullptr);
    sCurrent = outer;
}

void Fiber::SwitchOut()
{
    Context& c = *_context;
    StartSwitch(&c.fiberFake, c.callerBottom, c.callerSize);
    SwitchThreadFiber(c.callerThread);
    c.caller = std::move(c.caller).resume();
    FinishSwitch(c.fiberFake, &c.callerBottom, &c.callerSize);
}

void Fiber::Loop()
{
    while (!_quit) {
        {
            std::function<void()> task = std::move(_task);
            _task = nullptr;
            try {
                task();
            } catch (...) {
                // Nothing above the fiber's function could catch it.
                std::terminate();
            }
        }
        _state = State::Empty;
        SwitchOut();
    }
}

} // namespace fiber
