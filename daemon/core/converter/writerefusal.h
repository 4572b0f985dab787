// What a converter answered to a configuration write it did not take, as
// the journal's lines say it ("error status 0x01", "no answer", ...).
#ifndef PORTVANE_WRITEREFUSAL_H
#define PORTVANE_WRITEREFUSAL_H

#include <QString>

#include "protocol/ccommprotocol.h"

QString WriteRefusalText(const CCommProtocol::WriteRefusal& refusal);

// Each answer WriteRefusalText gives (%1: the error status, two hex
// digits; how late the answer began, in ms).
namespace refusalanswer {
constexpr char kErrorStatus[] = "error status 0x%1";
constexpr char kUnknownCommand[] = "an unknown-command answer";
constexpr char kWrongReply[] = "a wrong reply";
constexpr char kGarbled[] = "a garbled answer";
constexpr char kNone[] = "no answer";
constexpr char kLate[] = "an answer %1 ms late";
constexpr char kWriteFailed[] = "a write to its port that failed";
constexpr const char* kAll[] = {kErrorStatus, kUnknownCommand, kWrongReply, kGarbled, kNone, kLate, kWriteFailed};
} // namespace refusalanswer

// The lines of a converter that refuses its configuration writes, and of
// one that takes them again: %1 its port, %2 what it answers.
extern const char kRefusesWritesLine[];
extern const char kTakesWritesAgainLine[];

#endif
