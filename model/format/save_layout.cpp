/*
 * Works out the span of a city's field bytes around its position, and supplies the layout.
 */
#include "save_layout.h"

#include <algorithm>

std::int32_t SaveLayout::cityFieldsFrom() const
{
    return std::min(0, *std::min_element(cityFieldDistance.begin(), cityFieldDistance.end()));
}

std::int32_t SaveLayout::cityFieldsTo() const
{
    // The farthest field starts at 140 and is four bytes wide, giving 144.
    return std::max(0, *std::max_element(cityFieldDistance.begin(), cityFieldDistance.end()) + 4);
}

const SaveLayout& LayoutOf(std::span<const std::uint8_t> /*image*/)
{
    return kSaveLayout;
}
