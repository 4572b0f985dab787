// Finds the next converter and builds its device wrapper: the device
// factory in the daemon, a script in tests.
#ifndef PORTVANE_WRAPPERSOURCE_H
#define PORTVANE_WRAPPERSOURCE_H

#include <QtGlobal>

#include <functional>

class DeviceWrapper;
class QObject;

class WrapperSource {
public:
    // Why the free slots are searched: a hot-plug tries every free port
    // once; any other search (the start, a port due after its pause) the
    // ports that are due.
    enum class Scan { Due, HotPlug };

    virtual ~WrapperSource();
    // A search of the free slots begins; the calls of CreateDeviceWrapper
    // until the next one belong to it.
    virtual void BeginScan(Scan scan);
    // A new wrapper for a free slot, or null: the search calls it once for
    // each free slot. Once a port could be opened, *connectionStatus holds
    // the code of the last identification result (the wrapper's own when
    // one is handed over). A source that finds converters later wakes the
    // search then (Wake).
    virtual DeviceWrapper* CreateDeviceWrapper(quint32* connectionStatus, QObject* parent) = 0;
    // Milliseconds until a port whose converter failed is due for another
    // look (0: now); -1 when none waits.
    virtual qint64 NextProbeDelayMs();
    // The daemon stops: nothing is searched or handed over any more.
    // Nothing to do here.
    virtual void Stop();
    // Converters are being looked at: a search that found none may still
    // find one (and wakes the search then). Never here.
    virtual bool Searching() const;
    // A search ended with every slot (of slotCount) taken: no port is probed
    // until one is free. Nothing here.
    virtual void EverySlotTaken(int slotCount);
    // Runs when a port that waits for something on the box may be taken
    // now (a hardware description changed): the slots are searched again.
    // Null: nobody is told.
    void SetWake(std::function<void()> wake) { _wake = std::move(wake); }

protected:
    void Wake() const
    {
        if (_wake)
            _wake();
    }

private:
    std::function<void()> _wake;
};

#endif
