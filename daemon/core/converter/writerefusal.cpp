#include "writerefusal.h"

const char kRefusesWritesLine[] = "The converter on %1 refuses its configuration writes (%2): it keeps the settings it "
                                  "holds, and the sets it does not take are given up";
const char kTakesWritesAgainLine[] = "The converter on %1 takes its configuration writes again";

namespace {

// An answer's first byte that names a command's response: a reply, if to
// another command.
bool IsResponseCode(UByte code)
{
    return CCommProtocol::CommandName(code).endsWith(QLatin1String("Response"));
}

} // namespace

QString WriteRefusalText(const CCommProtocol::WriteRefusal& refusal)
{
    switch (refusal.status) {
    case kUnknownError:
        return QStringLiteral("error status 0x%1").arg(uint(refusal.answer[3]), 2, 16, QLatin1Char('0'));
    case kUnknownCommand:
        return QStringLiteral("an unknown-command answer");
    case kWrongResponse:
        return IsResponseCode(refusal.answer[0]) ? QStringLiteral("a wrong reply") : QStringLiteral("a garbled answer");
    case kTimedOut:
        return QStringLiteral("no answer");
    case kCommWriteFailed:
        return QStringLiteral("a write to its port that failed");
    default:
        return QStringLiteral("a garbled answer");
    }
}
