#include "pending_changes.h"

#include "advances.h"
#include "calendar.h"
#include "save_image.h"

#include <algorithm>
#include <tuple>

namespace {

// The bytes the file holds at offset .. offset+width-1, little-endian, sign-extended.
std::int32_t FileValue(const EditorState& state, std::int64_t offset, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        const auto found = state.FileBytes.find(offset + i);
        const std::uint8_t byte = found != state.FileBytes.end() ? found->second
                                                                 : state.SaveBuf[static_cast<std::size_t>(offset + i)];
        value = (value << 8) | byte;
    }
    return width == 2 ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
}

std::int32_t ImageValue(const EditorState& state, std::int64_t offset, int width)
{
    return width == 2 ? ReadInt16(state, offset) : ReadInt32(state, offset);
}

bool Covers(std::int64_t offset, int width, std::int64_t byte)
{
    return byte >= offset && byte < offset + width;
}

// Every known field that holds byte.
void FieldsAt(const EditorState& state, std::int64_t byte, std::vector<FieldChange>& fields)
{
    if (Covers(kTurnOffset, 2, byte))
        fields.push_back({FieldKind::Turn, 0, Culture, kTurnOffset, 2});
    if (Covers(kYearOffset, 2, byte))
        fields.push_back({FieldKind::Year, 0, Culture, kYearOffset, 2});
    const std::int64_t table = AdvancePosition(state, 1);
    if (Covers(table, 4 * kAdvanceCount, byte)) {
        const int number = static_cast<int>((byte - table) / 4) + 1;
        fields.push_back({FieldKind::Advance, number, Culture, AdvancePosition(state, number), 4});
    }
    for (std::size_t f = 0; f < kCityFieldCount; ++f) {
        // Tags whose field f holds byte lie at byte - distance - 3 .. byte - distance.
        const std::int64_t last = byte - kCityFields[f].distance;
        auto tag = std::lower_bound(state.CityPos.begin(), state.CityPos.end(), last - 3,
                                    [](std::int32_t position, std::int64_t value) { return position < value; });
        for (; tag != state.CityPos.end() && *tag <= last; ++tag) {
            const auto k = static_cast<std::size_t>(tag - state.CityPos.begin());
            fields.push_back({FieldKind::City, static_cast<int>(k), static_cast<CityField>(f),
                              CityFieldPosition(state, k, static_cast<CityField>(f)), 4});
        }
    }
}

auto Key(const FieldChange& change)
{
    return std::tuple(change.offset, change.kind, change.number, change.field);
}

}  // namespace

bool HasUnsavedEdits(const EditorState& state)
{
    return std::any_of(state.FileBytes.begin(), state.FileBytes.end(), [&](const auto& edited) {
        return state.SaveBuf[static_cast<std::size_t>(edited.first)] != edited.second;
    });
}

std::vector<FieldChange> PendingChanges(const EditorState& state)
{
    std::vector<FieldChange> fields;
    for (const auto& [offset, fileByte] : state.FileBytes) {
        if (state.SaveBuf[static_cast<std::size_t>(offset)] != fileByte)
            FieldsAt(state, offset, fields);
    }
    std::sort(fields.begin(), fields.end(), [](const FieldChange& a, const FieldChange& b) { return Key(a) < Key(b); });
    fields.erase(std::unique(fields.begin(), fields.end(),
                             [](const FieldChange& a, const FieldChange& b) { return Key(a) == Key(b); }),
                 fields.end());

    std::vector<FieldChange> changes;
    for (FieldChange& field : fields) {
        if (field.offset < 0 || field.offset + field.width > SaveSize(state))
            continue;  // a field cut by an end of the file is never written
        field.before = FileValue(state, field.offset, field.width);
        field.after = ImageValue(state, field.offset, field.width);
        if (field.before != field.after)
            changes.push_back(field);
    }
    return changes;
}
