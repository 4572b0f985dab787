// Config 0's device-slot parameters, kept whole: each slot shows a
// converter (its name, serial number, type and status) or is free (empty
// texts, type 0, status "No Device"), and eParamID_DeviceCount is the
// number of slots not free. Each change of a slot goes to the box's store
// with the count as one (ConfigWrapper::WriteTogether), so a store that
// hangs holds all of it or none once it goes on. The board knows what
// config 0 shows from what it sent (or what waits for the link), never from
// what it reads: the count it sends follows from the slots as they show.
// Main thread only.
#ifndef PORTVANE_SLOTBOARD_H
#define PORTVANE_SLOTBOARD_H

#include <QString>
#include <QVector>

#include "configwrapper.h"
#include "connectresult.h"

class SlotBoard {
public:
    static constexpr int kSlotCount = 4;
    // What a slot shows.
    struct Shown {
        QString name;
        QString serial;
        quint32 type = 0;
        quint32 status = ConnectResult::kNoDeviceStatus;
        bool Free() const { return status == ConnectResult::kNoDeviceStatus; }
    };

    // The board of config 0 through box (may be null: nothing is written).
    explicit SlotBoard(ConfigWrapper* box);

    // Looks the slots' ids up in config 0's table, once for the process
    // ("Not found param: %1" for each one missing).
    void ResolveIds();
    // The start: the count 0, then each slot free (its name, serial
    // number, type and status, in this order), whatever config 0 held.
    void InitAllFree();
    // A converter in a slot (0-based): its name, serial number, type and
    // status, then the count. The count sent, or -1 when config 0 has none.
    int Announce(int slot, const Shown& shown);
    // The slot freed: its type, serial number, name and status, then the
    // count. The count sent, or -1.
    int Free(int slot);
    // The slots freed as one, each as Free does, in order. The outcome;
    // a slot not sent keeps showing what it showed.
    Together FreeAll(const QVector<int>& freeing);
    // The slot's name alone.
    void Rename(int slot, const QString& name);

    // What config 0 shows (or will, once the store takes what was sent).
    const Shown& ShownAt(int slot) const { return _shown.at(slot); }
    // The slots config 0 shows occupied.
    int Occupied() const;
    bool HasCount() const { return CountId() != 0; }

private:
    // The slot's values as one write adds them, in order: for an
    // announcement name first, for a departure type first.
    enum class Order { NameFirst, TypeFirst };
    void AddSlot(ConfigWrapper::Values& values, int slot, const Shown& shown, Order order) const;
    // Adds the slot's values, then (countId not 0) the count once it shows
    // shown, from countBefore; the count after.
    int AddChange(ConfigWrapper::Values& values, int slot, const Shown& shown, Order order, int countBefore,
                  quint32 countId) const;
    // One slot's change and the count as one write; the count sent, or -1.
    int Change(int slot, const Shown& shown, Order order);
    // Sends values; the slots shown follow when they were sent (or wait for
    // the link).
    Together Send(const ConfigWrapper::Values& values, const QVector<QPair<int, Shown>>& changes);
    quint32 CountId() const;

    ConfigWrapper* _box;
    QVector<Shown> _shown;
};

#endif
