// What a converter answered to a configuration write it did not take, as
// the journal's lines say it ("error status 0x01", "no answer", ...).
#ifndef PORTVANE_WRITEREFUSAL_H
#define PORTVANE_WRITEREFUSAL_H

#include <QString>

#include "protocol/ccommprotocol.h"

QString WriteRefusalText(const CCommProtocol::WriteRefusal& refusal);

// The lines of a converter that refuses its configuration writes, and of
// one that takes them again: %1 its port, %2 what it answers.
extern const char kRefusesWritesLine[];
extern const char kTakesWritesAgainLine[];

#endif
