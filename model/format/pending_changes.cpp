#include "pending_changes.h"

#include "save_image.h"

#include <algorithm>
#include <map>

namespace {

// The bytes the file holds at offset .. offset+width-1, little-endian, sign-extended: from
// FileBytes where an edit wrote, else from the image. edited is the first of FileBytes at or
// after offset, or before it: fields asked for by offset move it on, and never back.
std::int32_t FileValue(const EditorState& state, std::int64_t offset, int width,
                       std::map<std::int64_t, std::uint8_t>::const_iterator& edited)
{
    while (edited != state.FileBytes.end() && edited->first < offset)
        ++edited;
    std::uint8_t bytes[4];
    auto at = edited;
    for (int i = 0; i < width; ++i) {
        if (at != state.FileBytes.end() && at->first == offset + i)
            bytes[i] = (at++)->second;
        else
            bytes[i] = state.SaveBuf[static_cast<std::size_t>(offset + i)];
    }
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return width == 2 ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
}

std::int32_t ImageValue(const EditorState& state, std::int64_t offset, int width)
{
    return width == 2 ? ReadInt16(state, offset) : ReadInt32(state, offset);
}

// Every known value field that holds a byte of from .. to-1.
void ValuesIn(const EditorState& state, std::int64_t from, std::int64_t to, std::vector<FieldChange>& fields)
{
    FieldsIn(
        state, from, to,
        [&](const KnownField& known) {
            fields.push_back({known.kind, known.number, known.field, known.offset, static_cast<int>(known.width)});
        },
        FieldSet::Values);
}

// By offset, kind, number and field; written out, as a sort of thousands of changes calls it
// often.
bool Before(const FieldChange& a, const FieldChange& b)
{
    if (a.offset != b.offset)
        return a.offset < b.offset;
    if (a.kind != b.kind)
        return a.kind < b.kind;
    if (a.number != b.number)
        return a.number < b.number;
    return a.field < b.field;
}

bool SameField(const FieldChange& a, const FieldChange& b)
{
    return a.offset == b.offset && a.kind == b.kind && a.number == b.number && a.field == b.field;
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
    // The changed bytes in runs of neighbours, each run asked about once: the bytes of an edited
    // field lie side by side, and one question costs as much as one for a single byte.
    std::vector<FieldChange> fields;
    std::int64_t runFrom = 0;
    std::int64_t runTo = 0;
    for (const auto& [offset, fileByte] : state.FileBytes) {
        if (state.SaveBuf[static_cast<std::size_t>(offset)] == fileByte)
            continue;
        if (offset != runTo) {
            if (runFrom < runTo)
                ValuesIn(state, runFrom, runTo, fields);
            runFrom = offset;
        }
        runTo = offset + 1;
    }
    if (runFrom < runTo)
        ValuesIn(state, runFrom, runTo, fields);
    std::sort(fields.begin(), fields.end(), Before);
    fields.erase(std::unique(fields.begin(), fields.end(), SameField), fields.end());

    std::vector<FieldChange> changes;
    auto edited = state.FileBytes.begin();
    for (FieldChange& field : fields) {
        if (field.offset < 0 || field.offset + field.width > SaveSize(state))
            continue;  // a field cut by an end of the file is never written
        field.before = FileValue(state, field.offset, field.width, edited);
        field.after = ImageValue(state, field.offset, field.width);
        if (field.before != field.after)
            changes.push_back(field);
    }
    return changes;
}
