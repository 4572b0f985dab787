// The stop's steps on one converter's config (StopSlot): its store
// connection, the delivery of what waits to its wrapper and the wrapper
// itself, all the handler's; the wrapper's work runs on its converter's
// strand; the let-go is the handler's end (ZiruDodorav::End, which drains
// the strand), within the stop's time, and letGo then deletes it.
#ifndef PORTVANE_CONVERTERSTOP_H
#define PORTVANE_CONVERTERSTOP_H

#include <functional>

#include "stopsequence.h"

class ConfigWrapper;
class DeviceWrapper;
class ZiruDodorav;

class ConverterStop : public StopSlot {
public:
    // slot: 0-based; letGo: deletes the handler (the connection and the
    // wrapper go with it) once it has ended.
    ConverterStop(int slot, ZiruDodorav* handler, std::function<void()> letGo);

    int Slot() const override { return _slot; }
    void Hear(std::chrono::milliseconds within) override;
    void Post(std::function<void()> work) override;
    bool Busy() const override;
    bool HandOverRun() override;
    void Finish() override;
    void LetGo() override;

private:
    // The wrapper is there and its converter not lost.
    bool Running() const;
    // The wrapper, null when none is bound.
    DeviceWrapper* Wrapper() const;

    int _slot;
    ZiruDodorav* _handler;
    ConfigWrapper* _connection;
    std::function<void()> _letGo;
};

#endif
