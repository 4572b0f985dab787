/*
 * Writes config 0's device-slot parameters and the device count from a per-slot record of what was
 * last sent, so the count follows from that record and never from reads. Ids are looked up once
 * per process into file-level tables. Each change builds one value list (the slot's values, then
 * the count), and Send writes it as one and updates the record unless the store refused it while
 * the link stood. Announce and Free share Change, and FreeAll carries the running count from slot
 * to slot.
 */
#include "slotboard.h"

#include "base/quoteddebug.h"
#include "slotlines.h"
#include "tovikconfig/paramdescriptor.h"

namespace {

// Ids of the device-slot parameters in config 0, by slot; resolved once
// for the process. Unresolved entries stay 0.
struct SlotParamIds {
    QVector<quint32> type;
    QVector<quint32> serial;
    QVector<quint32> name;
    QVector<quint32> status;
    bool resolved = false;
};

// Shared by every board in the process; entries stay 0 until ResolveIds fills them, and AddSlot
// drops any pair whose id is 0.
SlotParamIds sIds;

const char kDeviceCountName[] = "eParamID_DeviceCount";

}

SlotBoard::SlotBoard(ConfigWrapper* box) : _box(box), _shown(kSlotCount) {}

void SlotBoard::ResolveIds()
{
    // Marked resolved only after all four passes, so a board with a null box leaves the lookup to
    // a later board.
    if (sIds.resolved || !_box)
        return;
    struct Pass {
        const char* format;
        QVector<quint32>* ids;
    };
    const Pass passes[] = {
        {"eParamID_Device_%1_Type", &sIds.type},
        {"eParamID_Device_%1_SN", &sIds.serial},
        {"eParamID_Device_%1_Name", &sIds.name},
        {"eParamID_Device_%1_CxnStatus", &sIds.status},
    };
    for (const Pass& pass : passes) {
        *pass.ids = QVector<quint32>(kSlotCount, 0);
        for (int d = 1; d <= kSlotCount; ++d) {
            const QString name = QString(pass.format).arg(d);
            ParamDescriptor* descriptor = _box->GetParamDescriptor(name);
            if (descriptor)
                (*pass.ids)[d - 1] = quint32(descriptor->GetParamID());
            else
                DebugQuoted(QString("Not found param: %1").arg(name));
        }
    }
    sIds.resolved = true;
}

quint32 SlotBoard::CountId() const
{
    // Looked up on every call, not cached, so HasCount and the count written follow config 0's
    // current table.
    ParamDescriptor* descriptor = _box ? _box->GetParamDescriptor(QString(kDeviceCountName)) : nullptr;
    if (!descriptor) {
        DebugQuoted(QString("Not found param: %1").arg(kDeviceCountName));
        return 0;
    }
    return quint32(descriptor->GetParamID());
}

int SlotBoard::Occupied() const
{
    int occupied = 0;
    for (const Shown& shown : _shown)
        occupied += shown.Free() ? 0 : 1;
    return occupied;
}

void SlotBoard::AddSlot(ConfigWrapper::Values& values, int slot, const Shown& shown, Order order) const
{
    const QPair<quint32, QVariant> name(sIds.name.value(slot), QVariant(shown.name));
    const QPair<quint32, QVariant> serial(sIds.serial.value(slot), QVariant(shown.serial));
    const QPair<quint32, QVariant> type(sIds.type.value(slot), QVariant(uint(shown.type)));
    const QPair<quint32, QVariant> status(sIds.status.value(slot), QVariant(uint(shown.status)));
    // After the four pairs are appended, the loop walks only the last four and erases those with
    // id 0; erase returns the next element and end() is read again on each pass, so entries added
    // earlier stay untouched.
    if (order == Order::NameFirst)
        values << name << serial << type << status;
    else
        values << type << serial << name << status;
    // An id that is not in config 0's table is not written.
    for (auto it = values.end() - 4; it != values.end();)
        it = it->first ? it + 1 : values.erase(it);
}

Together SlotBoard::Send(const ConfigWrapper::Values& values, const QVector<QPair<int, Shown>>& changes)
{
    if (!_box)
        return Together::NotSent;
    // One write for the slot and the count, so the store holds both or neither.
    const Together outcome = _box->WriteTogether(values);
    // Not sent while the link stands: config 0 keeps what it showed.
    if (outcome == Together::NotSent && _box->IsConnected())
        return outcome;
    // Reached on every outcome except NotSent with the link up, so a change made while
    // disconnected is already recorded as shown.
    for (const auto& change : changes)
        _shown[change.first] = change.second;
    return outcome;
}

void SlotBoard::InitAllFree()
{
    if (!_box)
        return;
    const quint32 countId = CountId();
    if (countId) {
        _box->SetParamValue(countId, 0u);
        WarnQuoted(QString(slotline::kCountInitialized));
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        _box->SetParamValue(sIds.name.value(slot), QString(""));
        _box->SetParamValue(sIds.serial.value(slot), QString(""));
        _box->SetParamValue(sIds.type.value(slot), 0u);
        // Free() is judged by this status, matching the default Shown that the record takes.
        _box->SetParamValue(sIds.status.value(slot), ConnectResult::kNoDeviceStatus);
        _shown[slot] = Shown();
    }
}

int SlotBoard::AddChange(ConfigWrapper::Values& values, int slot, const Shown& shown, Order order, int countBefore,
                         quint32 countId) const
{
    AddSlot(values, slot, shown, order);
    // Example: count 2 with slot 1 occupied; announcing it again gives 2 - 1 + 1 = 2, and freeing
    // it gives 2 - 1 + 0 = 1.
    const int count = countBefore - (_shown.at(slot).Free() ? 0 : 1) + (shown.Free() ? 0 : 1);
    if (countId)
        values << qMakePair(countId, QVariant(uint(count)));
    return count;
}

int SlotBoard::Change(int slot, const Shown& shown, Order order)
{
    ConfigWrapper::Values values;
    const quint32 countId = CountId();
    const int count = AddChange(values, slot, shown, order, Occupied(), countId);
    Send(values, {qMakePair(slot, shown)});
    // The count is worked out either way, but without a count parameter it is not written and -1
    // is returned.
    return countId ? count : -1;
}

int SlotBoard::Announce(int slot, const Shown& shown)
{
    return Change(slot, shown, Order::NameFirst);
}

int SlotBoard::Free(int slot)
{
    return Change(slot, Shown(), Order::TypeFirst);
}

Together SlotBoard::FreeAll(const QVector<int>& freeing)
{
    ConfigWrapper::Values values;
    QVector<QPair<int, Shown>> changes;
    const quint32 countId = CountId();
    // The base is the record, and each AddChange returns the next one: with 3 occupied, freeing
    // slots 0 and 2 writes 2 and then 1 into the same list, and the record changes only in Send.
    int count = Occupied();
    for (int slot : freeing) {
        count = AddChange(values, slot, Shown(), Order::TypeFirst, count, countId);
        changes << qMakePair(slot, Shown());
    }
    return Send(values, changes);
}

void SlotBoard::Rename(int slot, const QString& name)
{
    // A free slot keeps its empty name; the name is set directly rather than through
    // WriteTogether, and the record follows without checking the write.
    if (!_box || _shown.at(slot).Free())
        return;
    _box->SetParamValue(sIds.name.value(slot), name);
    _shown[slot].name = name;
}
