/*
 * Forwards each call to a fiber strand: the engine's own, shared with its wrapper, or a fresh one
 * when there is no engine.
 */
#include "converterwork.h"

#include "engine/ccmdengine.h"
#include "fiber/rules.h"
#include "fiber/strand.h"

namespace {

const char* const kLetGoWithTask = "a converter's work let go with a task inside";

} // namespace

ConverterWork::ConverterWork(CCmdEngine* engine) : _strand(engine ? engine->GetStrand() : fiber::Strand::Make())
{
}

ConverterWork::~ConverterWork() = default;

void ConverterWork::Post(Task task)
{
    _strand->Post(std::move(task));
}

void ConverterWork::Drain()
{
    _strand->Drain();
}

void ConverterWork::Cancel()
{
    _strand->Cancel();
}

bool ConverterWork::Idle() const
{
    return _strand->Idle();
}

void ConverterWork::CheckLetGo() const
{
    // Passes when no task is suspended inside the strand, or when the caller runs on this strand;
    // otherwise the process ends with kLetGoWithTask.
    fiber::Check(!_strand->TaskInside() || _strand->IsCurrent(), kLetGoWithTask);
}

bool ConverterWork::DriveUntil(const std::function<bool()>& done, long long deadlineMs)
{
    return fiber::Strand::DriveUntil(done, deadlineMs);
}
