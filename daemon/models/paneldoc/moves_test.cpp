// What the page says a write moves, as a script writer meets it: on each
// ROI model, the output fit Auto puts the input selection back to Auto and
// the free selection sets the fit to its first, a selection moves the
// region it takes, and a setting that moves nothing has no row.
#include <gtest/gtest.h>

#include <string>

#include "moves.h"
#include "paramlink/descriptortable.h"
#include "tovikconfig/tovikconfig.h"

namespace {

// The row of a write; null when it moves nothing.
const MoveRow* RowOf(const std::vector<MoveRow>& rows, const std::string& write)
{
    for (const MoveRow& row : rows)
        if (row.write.compare(0, write.size(), write) == 0)
            return &row;
    return nullptr;
}

// What the row says of a setting moved: "moved" alone, "to ..." with the
// item, "not moved".
std::string Says(const MoveRow* row, const std::string& idName)
{
    if (!row)
        return "no row";
    for (const MovedSetting& m : row->moves)
        if (m.idName == idName)
            return m.to.empty() ? "moved" : "to " + m.to;
    return "not moved";
}

TEST(PanelMoves, WhatTheFitAndTheSelectionMove)
{
    const struct {
        const char* write;
        const char* setting;
        std::string says;
    } cases[] = {
        {"`eParamID_CfgOutMode` 0 ", "eParamID_CfgInMode", "to 0 (Auto)"},
        {"`eParamID_CfgInMode` 0 ", "eParamID_CfgOutMode", "to 0 (Auto)"},
        {"`eParamID_CfgInMode` 1 ", "eParamID_CfgOutMode", "to 1 (Fixed Aspect - Matte)"},
        {"`eParamID_CfgInMode` 1 ", "eParamID_CfgInX", "moved"},
        {"`eParamID_CfgOutMode` 3", "eParamID_CfgOutW", "moved"},
        {"`eParamID_CfgInW`", "eParamID_CfgOutW", "moved"},
        {"`eParamID_CfgInW`", "eParamID_CfgInMode", "not moved"},
        {"`eParamID_GenHDelay`", "eParamID_CfgInX", "no row"},
        {"`eParamID_ModuleName`", "eParamID_CfgInX", "no row"},
    };
    DescriptorTable table(1);
    for (const roiscaler::RoiModel& model : roiscaler::RoiModels()) {
        SCOPED_TRACE(model.name);
        table.clear();
        tovikconfig::TovikConfig::AddParamDescriptors(&table, model.modelNumber);
        const std::vector<MoveRow> rows = RoiMoves(model, table);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.write);
            EXPECT_EQ(Says(RowOf(rows, c.write), c.setting), c.says) << c.setting;
        }
    }
}

} // namespace
