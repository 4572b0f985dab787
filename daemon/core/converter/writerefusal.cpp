/*
 * Turns the protocol's record of a refused configuration write into one of the refusalanswer
 * phrases, chosen by the refusal's status, and defines the two journal lines that quote it.
 */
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
    namespace answer = refusalanswer;
    switch (refusal.status) {
    case kUnknownError:
        // Byte 3 of the answer is printed as two lowercase hex digits, so 1 gives "error status
        // 0x01".
        return QString(answer::kErrorStatus).arg(uint(refusal.answer[3]), 2, 16, QLatin1Char('0'));
    case kUnknownCommand:
        return QLatin1String(answer::kUnknownCommand);
    case kWrongResponse:
        // A first byte whose command name ends in Response is a real reply to some other command;
        // any other first byte counts as garbled.
        return QLatin1String(IsResponseCode(refusal.answer[0]) ? answer::kWrongReply : answer::kGarbled);
    case kTimedOut:
        // A positive lateMs means an answer began late (350 gives "an answer 350 ms late");
        // otherwise no answer came.
        return refusal.lateMs > 0 ? QString(answer::kLate).arg(refusal.lateMs) : QLatin1String(answer::kNone);
    case kCommWriteFailed:
        return QLatin1String(answer::kWriteFailed);
    default:
        return QLatin1String(answer::kGarbled);
    }
}
