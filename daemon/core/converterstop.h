// The stop's steps on one converter's config (StopSlot): its store
// connection, the delivery of what waits to its wrapper and the wrapper
// itself; letGo ends the handler that owns them.
#ifndef PORTVANE_CONVERTERSTOP_H
#define PORTVANE_CONVERTERSTOP_H

#include <functional>

#include "stopsequence.h"

class ConfigWrapper;

class ConverterStop : public StopSlot {
public:
    // slot: 0-based; connection: the converter's config, bound to its
    // wrapper; letGo: ends the handler (the connection and the wrapper go
    // with it).
    ConverterStop(int slot, ConfigWrapper* connection, std::function<void()> letGo);

    int Slot() const override { return _slot; }
    void Refuse() override;
    void Hear(std::chrono::milliseconds within) override;
    bool HandOverRun() override;
    void Finish() override;
    void LetGo() override;

private:
    // The wrapper is there and its converter not lost.
    bool Running() const;

    int _slot;
    ConfigWrapper* _connection;
    std::function<void()> _letGo;
};

#endif
