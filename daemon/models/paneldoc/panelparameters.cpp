// Prints daemon/models/panel-parameters.md: for each model whose writes
// are bound, every parameter of its table with what a client's write does
// (from the model's binding rows), what its descriptor says of its range
// and, where the binding row says more, where a value really lands; for
// each ROI model, which settings a write moves (moves.h).
//   models_panel_parameters > daemon/models/panel-parameters.md
#include <cstdio>
#include <string>
#include <vector>

#include "jastel/jastelparams.h"
#include "moves.h"
#include "pagetext.h"
#include "paramlink/descriptortable.h"
#include "registry.h"
#include "roiscaler/decisions/bindings.h"
#include "roiscaler/model/models.h"
#include "tovikconfig/descriptors.h"
#include "tovikconfig/tovikconfig.h"

namespace {

// What a client's write does, as one row of a model's page.
struct Line {
    // The table's name for the parameter, printed between backticks in the first column.
    std::string idName;
    // How the write waits (folds, never folds, acts), or kOwn when the parameter has no binding
    // row or its row is not settable.
    std::string write;
    // The range as DescribeText renders it from the descriptor.
    std::string describe;
    // Where a value lands, from the binding's reach; it stays empty for Jastel lines and for rows
    // whose reach has no upper parameter.
    std::string reach;
    // The signed values of the separator items, in list order; PrintModel names them in a sentence
    // after the table.
    std::vector<int> separators;
};

// A write that reaches the converter: how it waits.
const char* WriteText(ChangeKind kind)
{
    // Covers the three kinds; any other value, such as an integer cast to ChangeKind, falls
    // through to the empty text below.
    switch (kind) {
    case ChangeKind::Folds:
        return "folds";
    case ChangeKind::NeverFolds:
        return "never folds";
    case ChangeKind::Acts:
        return "acts";
    }
    return "";
}

// Not sent to the converter: Portvane publishes the parameter itself.
constexpr char kOwn[] = "Portvane's own";

// The values of a list's separator items, in the list's order, signed as
// `describe` and the descriptors give them.
std::vector<int> Separators(ParamDescriptor* descriptor)
{
    // A parameter that is not an enumeration has no separators, so the result is empty.
    std::vector<int> values;
    if (descriptor->GetParamType() != eCParam_EnumValue)
        return values;
    // Walks the ordered list so the values print in the list's order, and casts each one to int so
    // a negative item such as -8 prints as -8.
    for (const EnumValueDescriptor& item : static_cast<EnumDescriptor*>(descriptor)->GetOrderedEnumValueDescriptors())
        if (IsSeparator(item))
            values.push_back(static_cast<int>(item.value));
    return values;
}

// The range as `describe` shows it.
std::string DescribeText(ParamDescriptor* descriptor)
{
    // The item count includes the separators: a list of 12 items, 2 of them dividers, prints "12
    // items, 2 of them separators", and one with none prints only "12 items".
    switch (descriptor->GetParamType()) {
    case eCParam_EnumValue: {
        const size_t separators = Separators(descriptor).size();
        return std::to_string(static_cast<EnumDescriptor*>(descriptor)->GetEnumValueDescriptors().size()) +
               " items" + (separators ? ", " + std::to_string(separators) + " of them separators" : "");
    }
    // Prints the declared limits as min..max; limits the table leaves unset show as 0..0.
    case eCParam_IntegerValue: {
        auto* integer = static_cast<IntegerDescriptor*>(descriptor);
        return std::to_string(integer->GetMinValue()) + ".." + std::to_string(integer->GetMaxValue());
    }
    // Texts and any other parameter type show only their kind, with no range.
    case eCParam_StringValue:
        return "text";
    default:
        return "data";
    }
}

// Where a ROI scaler's value lands by its binding row; empty where the
// descriptor says it all.
std::string ReachText(const roiscaler::RoiModel& model, const DescriptorTable& table, const roiscaler::Reach& reach)
{
    // Param::kCount marks "no bound": without an upper parameter there is nothing to add to the
    // descriptor's range.
    if (reach.upTo == roiscaler::Param::kCount)
        return std::string();
    // Joins the lowest value to the bounding parameter's table name; with reach.less set, the
    // subtracted parameter follows after a minus sign, as in "0 to `A` − `B`".
    std::string text = std::to_string(reach.low) + " to " + Code(table.GetParamIDName(eParam_t(model.Id(reach.upTo))));
    if (reach.less != roiscaler::Param::kCount)
        text += " − " + Code(table.GetParamIDName(eParam_t(model.Id(reach.less))));
    return text;
}

// Gives each parameter in the table exactly one line, in table order. A line starts as kOwn with
// no reach and takes the binding's wait kind only when its row is settable; the reach is filled
// for any bound parameter, settable or not.
std::vector<Line> RoiLines(const roiscaler::RoiModel& model, const DescriptorTable& table)
{
    std::vector<Line> lines;
    for (eParam_t id : table.GetParamIDs()) {
        Line line{table.GetParamIDName(id), kOwn, DescribeText(table.GetDescriptor(id)), std::string(),
                  Separators(table.GetDescriptor(id))};
        // The table id is mapped to the model's own Param before the lookup; a null binding leaves
        // the line as Portvane's own.
        if (const roiscaler::Binding* row = roiscaler::FindBinding(model.ParamOf(id))) {
            if (row->set)
                line.write = WriteText(row->writes);
            line.reach = ReachText(model, table, row->reach);
        }
        lines.push_back(line);
    }
    return lines;
}

// Jastel's writes come from its own parameter list, not from ROI binding rows, so these lines
// never carry a reach.
std::vector<Line> JastelLines(const DescriptorTable& table)
{
    std::vector<Line> lines;
    for (eParam_t id : table.GetParamIDs()) {
        const JastelParam* row = FindJastelParam(id);
        lines.push_back(Line{table.GetParamIDName(id), row ? WriteText(row->writes) : kOwn,
                             DescribeText(table.GetDescriptor(id)), std::string(),
                             Separators(table.GetDescriptor(id))});
    }
    return lines;
}

// Which settings each write moves.
void PrintMoves(const std::vector<MoveRow>& rows)
{
    // Prints the prose heading first, then a two-column table with one row per MoveRow in the
    // order RoiMoves returned them.
    std::printf("\nWhat a write moves, from a new converter, the free selection, the free\n"
                "selection with the variable fit and (where the model has them) the fixed\n"
                "aspect and the fixed size (\"to\": the item a choice takes wherever the\n"
                "write moves it):\n\n");
    std::printf("| A write of | moves |\n");
    std::printf("|---|---|\n");
    // Moved settings are joined with ", ", and "to" and the item are added only when the setting
    // always takes the same item, as in "`eParamID_CfgInMode` to 0 (Auto), `eParamID_CfgInX`".
    for (const MoveRow& row : rows) {
        std::string moves;
        for (const MovedSetting& m : row.moves) {
            if (!moves.empty())
                moves += ", ";
            moves += Code(m.idName);
            if (!m.to.empty())
                moves += " to " + m.to;
        }
        std::printf("| %s | %s |\n", row.write.c_str(), moves.c_str());
    }
}

// One model's section.
void PrintModel(const char* name, int moduleType, tovikconfig::ViveRode_t number, const std::vector<Line>& lines)
{
    // The model number is cast to unsigned to match %u.
    std::printf("\n## %s (model %u)\n\n", name, unsigned(number));
    // A model with no registry row for its module type, or whose row has no makeWrapper, gets the
    // note, but its table is still printed in full.
    const ModelRow* row = ModelRegistry::Find(moduleType);
    if (!row || !row->makeWrapper)
        std::printf("Portvane builds no wrapper for this model yet: its converters get no slot\n"
                    "and no config. The rows below are its wrapper's, which the tests build.\n\n");
    std::printf("| Parameter | A client's write | `describe` says | Where a value lands |\n");
    std::printf("|---|---|---|---|\n");
    for (const Line& line : lines)
        std::printf("| %s | %s | %s | %s |\n", Code(line.idName).c_str(), line.write.c_str(), line.describe.c_str(),
                    line.reach.c_str());
    // Each parameter that has separators gets a sentence. The joiner is empty before the first
    // value, " and " before the last and ", " otherwise: one value prints "5", two print "5 and
    // 9", three print "5, 9 and 12".
    for (const Line& line : lines) {
        if (line.separators.empty())
            continue;
        std::string values;
        for (size_t i = 0; i < line.separators.size(); ++i)
            values += (i == 0 ? "" : i + 1 == line.separators.size() ? " and " : ", ") +
                      std::to_string(line.separators[i]);
        std::printf("\nSeparators in the items of %s (not settings): %s.\n", Code(line.idName).c_str(),
                    values.c_str());
    }
}

// Written to stdout verbatim before any model section, so the page always opens with it.
constexpr char kIntroduction[] = R"(# What a client's writes do, per converter model

Written by `models_panel_parameters` (`daemon/models/paneldoc/`) from each
model's binding rows, parameter table and decisions; the test
`models_panel_parameters_page` fails when this page is not what it prints.
After a change of the rows, write it again:

    build/bin/models_panel_parameters > daemon/models/panel-parameters.md

## How a write waits: folds, never folds, acts

A client's write of a converter's parameter, once acknowledged, waits in
Portvane until the converter takes it ([libparamlink's
README](../../paramlink/README.md) says how), and writes reach the
converter in the order the store took them. Each parameter's write is one
of (the second column of each model's table):

- **folds**: a value that counts alone; while writes wait, only the newest
  reaches the converter.
- **never folds**: a setting whose effect depends on the state it finds,
  so each write leaves its mark: a selection refits the region it finds,
  a coordinate is clamped to the region it finds, turning a flip off
  applies the frame delay it finds, an empty colour or a malformed region
  text changes nothing (the value before it stays). Each write is applied
  in turn, in its place, though the converter may get them in one block
  write.
- **acts**: a one-shot request (a region action, a LUT upload), carried
  out once per write, after the writes before it and before those after
  it; settings fold only between two such writes.
- **Portvane's own**: not sent to the converter: Portvane publishes the
  value itself (identity, status, texts, the rasters), and a client's write
  of it reaches no converter.

## What a converter makes of a value

A converter's config takes what its table can hold, as the box's store
does: a client's set of an enumeration's value that is none of its items,
or of an integer outside the limits `describe` gives, is refused with the
store's reason (`99 is not a value of parameter eParamID_CfgInMode of
config 1 (it holds 0, 1, 3 to 7, 9 to 14, -8, -2)`) and changes nothing;
a parameter marked "do_not_validate" takes any value. What the converter
itself reports is published as it is. A set taken is acknowledged and its
event brings the value as set. The converter's wrapper then keeps the
value where the converter can hold it, and an event a moment later (0.1
to 0.2 s with a simulated converter) brings the value it kept:
`eParamID_CfgInX` (no limits declared) set to 5000 on a Hestra whose input
region is 960 wide in a 1920-wide input is acknowledged, and an event then
says 960. A panel shows the value of the last event, not the one it set.
What a config shows is what the converter's configuration memory held at
Portvane's last read of it (after each change, and 2 s after the last),
also where the converter runs something else for a moment; a converter
that refuses its configuration writes shows what it kept, every value
included, and the sets it refused are given up, each counted in Portvane's
journal (Portvane(8), WHAT CONFIG 0 SHOWS).

`describe` (knobctl, or a client's descriptor) gives an integer's limits as
min..max; 0..0 stands for limits the table leaves unset, and the config
then takes any integer. Where a binding row says more, the last column
gives where the converter's wrapper keeps a value within those limits, as
the published values of other parameters bound it: `eParamID_GenVDelay`'s
`describe` says 0..100, and a value lands at most at
`eParamID_GenVDelayMax` (which may be less on a converter whose output
format allows less). A coordinate of the output window takes only while
`eParamID_CfgOutMode` is "Variable". A delay lands at 0 while the output
format allows none (no maximum published). Texts are taken up to the
descriptor's length or 8,192 bytes, whichever is more.

Some item lists hold separators, items whose text is all hyphens
("------------------------------------") and which only divide the list
(each model's section names them after its table). A separator set is
acknowledged and changes nothing: an event a moment later brings back the
item the converter kept.

A set of the value a config shows is a set like any other, though the
store reports no change: where a write acknowledged before it moved that
setting (a selection brought back the region the converter stored), the
converter gets the value set; where the converter still holds it, nothing
is written.

## Settings that move others

Some writes change other settings too: a selection sets the region it
takes and the output fit that goes with it, the fit puts the selection
back to the whole input, the output format maps the window again. Each
model's section ends with the writes that move another setting and what
they move, found by running the model's own decisions on a converter held
in memory. A script sets the settings that move others first, and the
settings they move after them: a later write of a selection, a fit or an
output format undoes earlier writes of what it moves (on a Hestra,
`eParamID_CfgOutMode` 0 puts `eParamID_CfgInMode` back to 0), and
a script that checks each setting as it sets it passes while the box ends
elsewhere.
)";

} // namespace

// Prints the introduction, then each ROI model's section followed by its moves table, then
// Jastel's section last with no moves table.
int main()
{
    std::fputs(kIntroduction, stdout);
    // One table is reused: it is cleared before each model, so one model's descriptors never show
    // up in another's rows.
    DescriptorTable table(1);
    for (const roiscaler::RoiModel& model : roiscaler::RoiModels()) {
        table.clear();
        tovikconfig::TovikConfig::AddParamDescriptors(&table, model.modelNumber);
        PrintModel(model.name, model.moduleType, model.modelNumber, RoiLines(model, table));
        PrintMoves(RoiMoves(model, table));
    }
    const ModelRow* jastel = nullptr;
    // Takes the row whose name is exactly "JASTEL"; the loop does not stop at the first match, so
    // with two such rows the last one wins.
    for (const ModelRow& row : ModelRegistry::Rows())
        if (std::string(row.name) == "JASTEL")
            jastel = &row;
    // Exits with 1 without a Jastel section, after every ROI section has already been printed.
    if (!jastel)
        return 1;
    table.clear();
    tovikconfig::TovikConfig::AddParamDescriptors(&table, jastel->modelNumber);
    PrintModel("Jastel", jastel->moduleType, jastel->modelNumber, JastelLines(table));
    return 0;
}
