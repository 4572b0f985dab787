#include "moves.h"

#include <map>

#include "pagetext.h"
#include "paramlink/descriptortable.h"
#include "roiscaler/decisions/bindings.h"
#include "roiscaler/decisions/run.h"
#include "roiscaler/values/regiontext.h"
#include "roiscaler/values/statusbits.h"
#include "tovikconfig/descriptors.h"

namespace {

using roiscaler::Param;

// The input selections of a fixed aspect and a fixed size where the
// models choose them by parameters of their own.
const quint32 kFixedAspect = 2;
const quint32 kFixedSize = 3;

// A converter with an input of 1920 x 1080 at 59.94 that it is set to and
// that matches, a reference, its output connected: the set and the measured
// raster with their 24-bit frame period counts.
std::vector<UByte> TypicalStatus()
{
    std::vector<UByte> s(roiscaler::kStatusImageBytes, 0);
    s[20] = 0x40;
    s[42] = 0x80;
    s[43] = 0x80;
    const quint32 period = 450450;
    for (int first : {27, 45}) {
        const int periodAt = first == 45 ? 54 : 36;
        s[std::size_t(first)] = UByte(1920 >> 8);
        s[std::size_t(first + 1)] = UByte(1920 & 0xFF);
        s[std::size_t(first + 5)] = UByte(1080 & 0xFF);
        s[std::size_t(first + 6)] = UByte((1080 >> 8) << 4);
        for (int i = 0; i < 3; ++i)
            s[std::size_t(periodAt + i)] = UByte(period >> (8 * i));
    }
    return s;
}

// A new wrapper's scene, its block as read from a converter with an input.
roiscaler::RoiScene NewScene(const roiscaler::RoiModel& model)
{
    roiscaler::RoiScene scene{roiscaler::BlockImage(model), roiscaler::ParamValues(), roiscaler::FirstInProxy(),
                              roiscaler::FirstOutProxy(), roiscaler::FirstMemory(model)};
    roiscaler::PutDefaults(model, scene.values);
    scene.block.Set(RoiField::_fpgaInputHTotalLSB, 0x98);
    return scene;
}

EnumDescriptor* Choice(const DescriptorTable& table, quint32 id)
{
    return dynamic_cast<EnumDescriptor*>(table.GetDescriptor(eParam_t(id)));
}

// The values a write of a number or a text is tried with.
std::vector<QVariant> Samples(Param p)
{
    const auto region = [](quint32 mode, quint32 x, quint32 y, quint32 w, quint32 h) {
        return QVariant(roiscaler::ScreenProxyText(roiscaler::ScreenProxyValues{mode, x, y, w, h, 1920, 1080}));
    };
    switch (p) {
    case Param::CfgInX:
    case Param::CfgInY:
    case Param::CfgOutX:
    case Param::CfgOutY:
        return {0u, 100u, 1000u};
    case Param::CfgInW:
    case Param::CfgInH:
    case Param::CfgOutW:
    case Param::CfgOutH:
        return {320u, 720u, 1920u};
    case Param::InScreenProxy:
    case Param::OutScreenProxy:
        return {region(1, 100, 50, 1280, 720), region(4, 0, 0, 1920, 1080)};
    case Param::BackgroundColor:
        return {QString("#ff0000")};
    case Param::ModuleName:
        return {QString("studio")};
    default:
        return {0u, 100u};
    }
}

// The region texts show the region, and are not counted as moved.
bool Listed(Param p)
{
    return p != Param::InScreenProxy && p != Param::OutScreenProxy;
}

// A value as a row shows it: a choice's item with its name.
std::string ValueText(const DescriptorTable& table, quint32 id, const QVariant& value)
{
    if (value.type() == QVariant::String)
        return "\"" + value.toString().toStdString() + "\"";
    const quint32 number = value.toUInt();
    if (EnumDescriptor* choice = Choice(table, id)) {
        const auto items = choice->GetEnumValueDescriptors();
        const auto item = items.find(number);
        if (item != items.end())
            return std::to_string(int(number)) + " (" + item->second.name + ")";
    }
    return std::to_string(number);
}

} // namespace

std::vector<MoveRow> RoiMoves(const roiscaler::RoiModel& model, const DescriptorTable& table)
{
    const std::vector<UByte> status = TypicalStatus();
    const roiscaler::RoiContext context{model, status.data(), true};
    const auto settled = [&](const roiscaler::RoiScene& from, const ParamChanges& changes) {
        return roiscaler::SettleEach(context, from, roiscaler::HeldConverter{from.block, true}, changes);
    };
    const auto change = [&](Param p, const QVariant& value) {
        return ParamChange{model.Id(p), value, LumoTimeStamp()};
    };
    const roiscaler::RoiScene fresh = settled(NewScene(model), {});
    std::vector<roiscaler::RoiScene> starts = {
        fresh,
        settled(fresh, {change(Param::CfgInMode, 1u)}),
        settled(fresh, {change(Param::CfgInMode, 1u), change(Param::CfgOutMode, 4u)}),
    };
    // The selections of the fixed aspect and the fixed size, on the models
    // that choose them by parameters of their own.
    if (model.HasProcessing())
        for (quint32 fixed : {kFixedAspect, kFixedSize})
            starts.push_back(settled(fresh, {change(Param::CfgInMode, fixed)}));
    // The settings a write may move.
    std::vector<Param> settings;
    for (const roiscaler::Binding& row : roiscaler::Bindings())
        if (row.set && model.Has(row.param))
            settings.push_back(row.param);

    std::vector<MoveRow> rows;
    for (eParam_t id : table.GetParamIDs()) {
        const Param p = model.ParamOf(quint32(id));
        const roiscaler::Binding* row = roiscaler::FindBinding(p);
        if (!row || !row->set || !model.Has(p))
            continue;
        // A choice: a row per item; a number or a text: one row.
        std::vector<std::vector<QVariant>> writes;
        if (EnumDescriptor* choice = Choice(table, quint32(id))) {
            for (const EnumValueDescriptor& item : choice->GetOrderedEnumValueDescriptors())
                if (!IsSeparator(item))
                    writes.push_back({QVariant(quint32(item.value))});
        } else {
            writes.push_back(Samples(p));
        }
        const bool choice = Choice(table, quint32(id)) != nullptr;
        // The first item of the last row, and whether the item before made
        // or extended it: items next to each other that move the same
        // share a row.
        QVariant first;
        bool extends = false;
        for (const std::vector<QVariant>& values : writes) {
            // Per setting moved, by its place in settings: what it took
            // wherever the write moved it.
            std::map<std::size_t, std::vector<QVariant>> moved;
            for (const roiscaler::RoiScene& start : starts)
                for (const QVariant& value : values) {
                    const roiscaler::ParamValues after = settled(start, {change(p, value)}).values;
                    for (std::size_t i = 0; i < settings.size(); ++i) {
                        const quint32 other = model.Id(settings[i]);
                        if (settings[i] != p && Listed(settings[i])
                            && after.value(other) != start.values.value(other))
                            moved[i].push_back(after.value(other));
                    }
                }
            if (moved.empty()) {
                extends = false;
                continue;
            }
            MoveRow out;
            for (const auto& m : moved) {
                const quint32 other = model.Id(settings[m.first]);
                MovedSetting setting{table.GetParamIDName(eParam_t(other)), std::string()};
                // A choice that takes the same item wherever it moved.
                bool same = Choice(table, other) != nullptr;
                for (const QVariant& v : m.second)
                    same = same && v == m.second.front();
                if (same)
                    setting.to = ValueText(table, other, m.second.front());
                out.moves.push_back(setting);
            }
            if (extends && rows.back().moves == out.moves) {
                rows.back().write = Code(table.GetParamIDName(id)) + " " + std::to_string(first.toUInt()) + " to " +
                                    std::to_string(values.front().toUInt());
                continue;
            }
            first = values.front();
            extends = choice;
            out.param = id;
            out.write = Code(table.GetParamIDName(id));
            if (choice)
                out.write += " " + ValueText(table, quint32(id), values.front());
            rows.push_back(out);
        }
    }
    return rows;
}
