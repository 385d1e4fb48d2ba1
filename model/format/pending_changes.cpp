#include "pending_changes.h"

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

// Every known value field that holds byte.
void ValuesAt(const EditorState& state, std::int64_t byte, std::vector<FieldChange>& fields)
{
    FieldsIn(state, byte, byte + 1, [&](const KnownField& known) {
        if (IsValue(known.kind))
            fields.push_back({known.kind, known.number, known.field, known.offset, static_cast<int>(known.width)});
    });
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
            ValuesAt(state, offset, fields);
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
