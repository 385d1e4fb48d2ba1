/*
 * Turns the list of pending changes into rows of text, one for each change and in the same order.
 * The kind of a change decides how its number is read and how its values are shown: decimal for
 * turn, year and city fields, hex for advance words, where the players are named too. City names
 * come from the caller's function, so each caller chooses how they look.
 */
#include "change_rows.h"

#include "advances.h"
#include "cities.h"
#include "pending_changes.h"

#include <cstdint>

namespace {

// "0x0000010A": eight digits, capitals.
std::string Hex(std::int32_t word)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "0x";
    // From the highest four bits down, which keeps the leading zeros: 266 gives "0x0000010A".
    for (int shift = 28; shift >= 0; shift -= 4)
        text += kDigits[static_cast<std::uint32_t>(word) >> shift & 0xFu];
    return text;
}

// "player 3", or "players 1, 3" for the bits that differ between the two words.
std::string PlayersText(std::int32_t before, std::int32_t after)
{
    // The exclusive or leaves just the bits that differ: 0x0A before and 0x02 after leave 0x08,
    // "player 3".
    const auto changed = static_cast<std::uint32_t>(before ^ after);
    std::string numbers;
    int count = 0;
    for (int player = 0; player <= kLastPlayer; ++player) {
        if ((changed >> player & 1u) == 0)
            continue;
        numbers += (count++ == 0 ? "" : ", ") + std::to_string(player);
    }
    return (count == 1 ? "player " : "players ") + numbers;
}

}  // namespace

std::vector<ChangeRow> ChangeRows(const EditorState& state, const CityNameText& cityName)
{
    std::vector<ChangeRow> rows;
    for (const FieldChange& field : PendingChanges(state)) {
        // There is no default, so a compiler that warns about switches can point out a kind added
        // later.
        switch (field.kind) {
        case FieldKind::Turn:
        case FieldKind::Year:
            rows.push_back({field.kind == FieldKind::Turn ? "turn" : "year", field.offset, std::to_string(field.before),
                            std::to_string(field.after)});
            break;
        case FieldKind::Advance: {
            // Advances are numbered from 1, the names from 0.
            const auto index = static_cast<std::size_t>(field.number - 1);
            rows.push_back({"advance " + std::to_string(field.number) + " \"" + std::string(kAdvanceNames[index]) +
                                "\", " + PlayersText(field.before, field.after),
                            field.offset, Hex(field.before), Hex(field.after)});
            break;
        }
        case FieldKind::City: {
            // Unlike an advance's, a city's number is used as the index as it stands.
            const auto k = static_cast<std::size_t>(field.number);
            rows.push_back(
                {"city " + std::to_string(k) + " \"" + cityName(k) + "\" " + std::string(kCityFields[field.field].key),
                 field.offset, std::to_string(field.before), std::to_string(field.after)});
            break;
        }
        case FieldKind::AdvanceCount:
        case FieldKind::CityTag:
        case FieldKind::CityName:
            break;  // read only: never a change
        }
    }
    return rows;
}
