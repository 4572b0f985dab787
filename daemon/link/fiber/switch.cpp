/*
 * Moves the thread between stacks by saving the callee-saved registers on the leaving stack,
 * storing its stack pointer in a Parked and loading the other side's. On x86-64 and AArch64 a
 * routine written in assembly does this; elsewhere ucontext does. Prepare lays a new stack out as
 * if it had been switched away from, so the first Switch to it restores zeroed registers and
 * returns into entry.
 */
#include "fiber/switch.h"

#include <cstdint>
#include <cstring>

#if !defined(__x86_64__) && !defined(__aarch64__)
#include <ucontext.h>

#include <QtGlobal>
#endif

namespace fiber {

#if defined(__x86_64__)

// Defined by the assembly below: save receives the leaving stack pointer, to is the one loaded.
extern "C" void portvane_fiber_switch(void** save, void* to);

// rbp, rbx, r12-r15 and then MXCSR with the x87 control word in one slot
// below them; the return address above them.
asm(R"(
    .text
    .globl portvane_fiber_switch
    .hidden portvane_fiber_switch
    .type portvane_fiber_switch, @function
portvane_fiber_switch:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size portvane_fiber_switch, .-portvane_fiber_switch
)");

void Prepare(Parked& parked, void* base, std::size_t size, void (*entry)())
{
    // The top is rounded down to 16 bytes: base 0x1000 and size 0x100008 give 0x101008, then
    // 0x101000.
    auto* sp = reinterpret_cast<std::uint64_t*>((reinterpret_cast<std::uintptr_t>(base) + size) & ~std::uintptr_t(15));
    // As if entry were called: its return address (none), then where the
    // first switch returns to, then the registers it pops.
    *--sp = 0;
    *--sp = reinterpret_cast<std::uint64_t>(entry);
    // Six zeros for rbp, rbx and r12-r15, which the first switch pops in reverse order.
    for (int i = 0; i < 6; ++i)
        *--sp = 0;
    std::uint32_t mxcsr = 0;
    std::uint16_t control = 0;
    // The creator's MXCSR and x87 control word, so the fiber starts with the same floating-point
    // modes.
    asm volatile("stmxcsr %0\n\tfnstcw %1" : "=m"(mxcsr), "=m"(control));
    // One 8-byte slot: MXCSR in its low 4 bytes, the control word at offset 4, as stmxcsr (%rsp)
    // and fnstcw 4(%rsp) expect. sp ends at top minus 72; after the add, six pops and ret, rsp is
    // top minus 8 at entry, as right after a call.
    --sp;
    std::memcpy(sp, &mxcsr, sizeof mxcsr);
    std::memcpy(reinterpret_cast<char*>(sp) + 4, &control, sizeof control);
    parked.sp = sp;
}

void Switch(Parked& from, Parked& to)
{
    // from.sp is written before to.sp is loaded; this call returns once something switches back to
    // from.
    portvane_fiber_switch(&from.sp, to.sp);
}

#elif defined(__aarch64__)

extern "C" void portvane_fiber_switch(void** save, void* to);

// x19-x30 and d8-d15 in a frame of 176 bytes.
asm(R"(
    .text
    .globl portvane_fiber_switch
    .hidden portvane_fiber_switch
    .type portvane_fiber_switch, %function
portvane_fiber_switch:
    sub sp, sp, #176
    stp x19, x20, [sp, #0]
    stp x21, x22, [sp, #16]
    stp x23, x24, [sp, #32]
    stp x25, x26, [sp, #48]
    stp x27, x28, [sp, #64]
    stp x29, x30, [sp, #80]
    stp d8, d9, [sp, #96]
    stp d10, d11, [sp, #112]
    stp d12, d13, [sp, #128]
    stp d14, d15, [sp, #144]
    mov x2, sp
    str x2, [x0]
    mov sp, x1
    ldp x19, x20, [sp, #0]
    ldp x21, x22, [sp, #16]
    ldp x23, x24, [sp, #32]
    ldp x25, x26, [sp, #48]
    ldp x27, x28, [sp, #64]
    ldp x29, x30, [sp, #80]
    ldp d8, d9, [sp, #96]
    ldp d10, d11, [sp, #112]
    ldp d12, d13, [sp, #128]
    ldp d14, d15, [sp, #144]
    add sp, sp, #176
    ret
    .size portvane_fiber_switch, .-portvane_fiber_switch
)");

void Prepare(Parked& parked, void* base, std::size_t size, void (*entry)())
{
    auto top = (reinterpret_cast<std::uintptr_t>(base) + size) & ~std::uintptr_t(15);
    // The frame is the 176 bytes the assembly pops; 176 is a multiple of 16, so sp stays aligned.
    auto* frame = reinterpret_cast<std::uint64_t*>(top - 176);
    std::memset(frame, 0, 176);
    // x30: where the first switch returns to.
    frame[11] = reinterpret_cast<std::uint64_t>(entry);
    parked.sp = frame;
}

void Switch(Parked& from, Parked& to)
{
    portvane_fiber_switch(&from.sp, to.sp);
}

#else

// The ucontext_t must fit the fixed buffer in Parked.
static_assert(sizeof(ucontext_t) <= sizeof(Parked::context), "a context fits");

namespace {

ucontext_t& Context(Parked& parked)
{
    return *reinterpret_cast<ucontext_t*>(parked.context);
}

} // namespace

void Prepare(Parked& parked, void* base, std::size_t size, void (*entry)())
{
    ucontext_t& context = Context(parked);
    // getcontext gives makecontext a filled context to start from; a failure ends the process.
    if (::getcontext(&context) != 0)
        qFatal("Cannot make a fiber's context");
    context.uc_stack.ss_sp = base;
    context.uc_stack.ss_size = size;
    // With uc_link null, a return from entry would end the thread, so entry must never return.
    context.uc_link = nullptr;
    ::makecontext(&context, entry, 0);
}

void Switch(Parked& from, Parked& to)
{
    ::swapcontext(&Context(from), &Context(to));
}

#endif

} // namespace fiber
