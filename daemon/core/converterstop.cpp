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
    if (delivery) {
        // What comes in from now on is not taken; what the listener has not
        // heard by now is counted. A change it is being handed at this
        // moment is neither: the count falls short rather than count one
        // twice.
        delivery->Seal();
        const int unheard = _connection->WaitHeard(std::chrono::milliseconds(0));
        // A lost converter keeps its loss's cause (LossLedger::Closing).
        const bool unread = delivery->Waiting() > 0 && !delivery->WrapperTakes();
        delivery->Closing(unread ? LossCause::StopUnreadable : LossCause::Stopped, unheard);
    }
    if (_letGo)
        _letGo();
}
