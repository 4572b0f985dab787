/*
 * Holds a copy of a CRoiScalerBlock's fields by index: built from a block or a model's empty
 * block, read and set through bounds-checked accessors, and written back with ApplyTo.
 */
#include "roiscaler/decisions/blockimage.h"

namespace roiscaler {

BlockImage::BlockImage(const CRoiScalerBlock& block) : _layout(&block.Layout())
{
    for (int f = 0; f < RoiField::kCount; ++f)
        _values[std::size_t(f)] = block.Field(f);
}

BlockImage::BlockImage(const RoiModel& model) : BlockImage(CRoiScalerBlock(nullptr, 0, 0, model))
{
}

int BlockImage::Get(int field) const
{
    // Fields out of range read as 0.
    return field >= 0 && field < RoiField::kCount ? _values[std::size_t(field)] : 0;
}

void BlockImage::Set(int field, int value)
{
    // Set also ignores fields beyond the layout and narrows the value to the field's type.
    if (field >= 0 && field < RoiField::kCount && std::size_t(field) < _layout->fields.size)
        _values[std::size_t(field)] = NarrowedToType(value, _layout->fields.data[field].type);
}

void BlockImage::ApplyTo(CRoiScalerBlock& block) const
{
    for (int f = 0; f < RoiField::kCount; ++f)
        block.SetField(f, _values[std::size_t(f)]);
}

} // namespace roiscaler
