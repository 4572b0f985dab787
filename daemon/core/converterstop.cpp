/*
 * Carries out the stop steps for one converter through its config connection. Running checks that
 * the delivery, its wrapper and an unbroken link are there before any step touches the wrapper.
 * LetGo closes the delivery with a loss cause, counts what went unheard, then calls the owner's
 * letGo.
 */
#include "converterstop.h"

#include "changedelivery.h"
#include "configbacking.h"
#include "configwrapper.h"
#include "devicewrapper.h"

ConverterStop::ConverterStop(int slot, ConfigWrapper* connection, std::function<void()> letGo)
    : _slot(slot), _connection(connection), _letGo(std::move(letGo))
{
}

bool ConverterStop::Running() const
{
    ChangeDelivery* delivery = _connection->Delivery();
    // False when there is no delivery or wrapper yet, or once the wrapper has reported its
    // converter's loss; the later steps then leave the wrapper alone.
    return delivery && delivery->Wrapper() && !delivery->Wrapper()->HasCommError();
}

void ConverterStop::Refuse()
{
    ConfigBacking::Back(_connection->GetConfigId(), false);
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
        _connection->Delivery()->Wrapper()->FinishBeforeStop();
}

void ConverterStop::LetGo()
{
    ChangeDelivery* delivery = _connection->Delivery();
    // A lost converter keeps its loss's cause (LossLedger::Closing).
    if (delivery && delivery->Waiting() > 0 && !delivery->WrapperTakes())
        delivery->Closing(LossCause::StopUnreadable);
    else if (delivery)
        delivery->Closing(LossCause::Stopped);
    // The hearing step is over: what the listener has not heard is counted.
    _connection->EndChanges(std::chrono::milliseconds(0));
    // Called last, because it ends the handler that owns the connection and wrapper used above.
    if (_letGo)
        _letGo();
}
