#include "converterstop.h"

#include "changedelivery.h"
#include "configwrapper.h"
#include "devicewrapper.h"
#include "zirudodorav.h"

ConverterStop::ConverterStop(int slot, ZiruDodorav* handler, std::function<void()> letGo)
    : _slot(slot), _handler(handler), _connection(handler->GetConfig()), _letGo(std::move(letGo))
{
}

DeviceWrapper* ConverterStop::Wrapper() const
{
    return _handler->GetWrapper();
}

bool ConverterStop::Running() const
{
    return Wrapper() && !Wrapper()->HasCommError();
}

void ConverterStop::Post(std::function<void()> work)
{
    if (DeviceWrapper* wrapper = Wrapper())
        wrapper->Work().Post(std::move(work));
    else
        work();
}

bool ConverterStop::Busy() const
{
    DeviceWrapper* wrapper = Wrapper();
    return wrapper && !wrapper->Work().Idle();
}

void ConverterStop::Hear(std::chrono::milliseconds within)
{
    _connection->WaitHeard(within);
}

bool ConverterStop::HandOverRun()
{
    return Running() && _connection->Delivery()->HandOverRun();
}

void ConverterStop::Finish()
{
    if (Running())
        Wrapper()->FinishBeforeStop();
}

void ConverterStop::LetGo()
{
    // What still runs of the converter's work ends first (by the end of
    // the commands' wait).
    if (DeviceWrapper* wrapper = Wrapper())
        wrapper->Work().Drain();
    // The hearing step is over: what the listener has not heard is counted
    // now, not waited for again.
    _handler->End(EndBy::Stop, std::chrono::milliseconds(0));
    if (_letGo)
        _letGo();
}
