// What a refused configuration write's line says the converter answered,
// by the protocol's status and the answer's header.
#include <gtest/gtest.h>

#include <algorithm>

#include "writerefusal.h"

namespace {

TEST(WriteRefusalTest, SaysWhatTheConverterAnswered)
{
    const struct {
        int status;
        UByte answer[4];
        const char* text;
        qint64 lateMs = 0;
    } rows[] = {
        {kUnknownError, {0xCB, 0x00, 0x04, 0x8B}, "error status 0x8b"},
        {kUnknownError, {0xC8, 0x00, 0x04, 0x01}, "error status 0x01"},
        {kUnknownCommand, {0xFF, 0x00, 0x04, 0x00}, "an unknown-command answer"},
        // The response of another command, or bytes that are none.
        {kWrongResponse, {0xCC, 0x00, 0x04, 0x00}, "a wrong reply"},
        {kWrongResponse, {0x5A, 0xA5, 0x00, 0xFF}, "a garbled answer"},
        {kWrongResponse, {0x8B, 0x00, 0x04, 0x00}, "a garbled answer"},
        {kBadCmdByteCount, {0xCB, 0x00, 0x09, 0x00}, "a garbled answer"},
        {kPacketSizeOfZero, {0xCB, 0x00, 0x06, 0x00}, "a garbled answer"},
        {kTimedOut, {0x00, 0x00, 0x00, 0x00}, "no answer"},
        {kTimedOut, {0xCB, 0x00, 0x00, 0x00}, "no answer"},
        // One that came past its bound.
        {kTimedOut, {0x00, 0x00, 0x00, 0x00}, "an answer 1500 ms late", 1500},
        {kCommWriteFailed, {0x00, 0x00, 0x00, 0x00}, "a write to its port that failed"},
    };
    for (const auto& row : rows) {
        CCommProtocol::WriteRefusal refusal;
        refusal.status = row.status;
        refusal.lateMs = row.lateMs;
        std::copy(row.answer, row.answer + 4, refusal.answer);
        EXPECT_EQ(WriteRefusalText(refusal).toStdString(), row.text) << row.status;
    }
}

} // namespace
