/*
 * Finds the advance words in the image, caches them in AdvValue and changes one player's bit in
 * them. LocateAdvances has to set AdvBase before a position means anything, and SelectPlayer sets
 * the two masks that the reading and the writing of flags share. LoadAdvances then fills the
 * cache, and SetAdvanceKnown changes the image and the cache together.
 */
#include "advances.h"

#include "save_image.h"

#include <cassert>
#include <cstddef>

// The place in the list is the advance's number less one, so the order must hold: "Monotheism",
// advance 22, stands at index 21. A name left out would shift those after it and leave an empty
// one at the end, without an error from the compiler.
const std::array<std::string_view, kAdvanceCount> kAdvanceNames{
    // Ancient Times
    "Bronze Working",
    "Masonry",
    "Alphabet",
    "Pottery",
    "The Wheel",
    "Warrior Code",
    "Ceremonial Burial",
    "Iron Working",
    "Mathematics",
    "Mysticism",
    "Writing",
    "Philosophy",
    "Code of Law",
    "Literature",
    "Map Making",
    "Horseback Riding",
    "Polytheism",
    "Currency",
    "The Republic",
    "Monarchy",
    "Construction",
    // Middle Age
    "Monotheism",
    "Feudalism",
    "Engineering",
    "Theology",
    "Chivalry",
    "Invention",
    "Printing Press",
    "Music Theory",
    "Education",
    "Gun Powder",
    "Banking",
    "Astronomy",
    "Chemistry",
    "Democracy",
    "Economics",
    "Navigation",
    "Physics",
    "Metallurgy",
    "Free Artistry",
    "Theory of Gravity",
    "Magnetism",
    "Military Tradition",
    // Industrial Age
    "Nationalism",
    "Steam Power",
    "Medicine",
    "Communism",
    "Industrailization",
    "Electricity",
    "Scientific Method",
    "Sanitation",
    "Espionage",
    "The Corporation",
    "Refining",
    "Steel",
    "Atomic Theory",
    "Combustion",
    "Replacable Parts",
    "Flights",
    "Amphibious Warfare",
    "Mass Production",
    "Electronics",
    "Motorized Transport",
    "Advanced Flight",
    "Radio",
    // Modern Times
    "Rocketry",
    "Fission",
    "Computers",
    "Recycling",
    "Space Flight",
    "Nuclear Power",
    "Super Conductor",
    "Miniaturization",
    "Ecology",
    "Synthetic Fibres",
    "Satellites",
    "The Laser",
    "Genetics",
    "Stealth",
    "Smart Weapons",
    "Robotics",
    "Integrated Defense",
};

std::int64_t AdvancePosition(const EditorState& state, int number)
{
    // Numbers start at 1, so advance 1 lies at AdvBase + 4, not at AdvBase itself.
    return state.AdvBase + 4 * static_cast<std::int64_t>(number);
}

void SelectPlayer(EditorState& state, int player)
{
    assert(player >= 0 && player <= kLastPlayer);
    // Shifted as unsigned because player 31 takes the sign bit. Player 3 gives the mask 8.
    state.PlayerMask = static_cast<std::int32_t>(std::uint32_t{1} << player);
    state.PlayerMaskInv = ~state.PlayerMask;
}

void LocateAdvances(EditorState& state)
{
    // Widened before the multiplication, so that a huge count in a damaged file cannot overflow;
    // LoadAdvances checks where the words then lie. A count of 10 puts AdvBase 40 bytes past the
    // list's start.
    state.AdvBase = std::int64_t{ReadInt32(state, state.Layout.advanceCount)} * 4 + state.Layout.advanceList;
}

AdvanceFlags LoadAdvances(EditorState& state)
{
    // The first word and the last, so that a refusal names the word that does not fit.
    CheckRange(state, AdvancePosition(state, 1), 4);
    // The words lie back to back, so when both ends fit, those between them do too.
    CheckRange(state, AdvancePosition(state, kAdvanceCount), 4);
    for (int number = 1; number <= kAdvanceCount; ++number)
        state.AdvValue[static_cast<std::size_t>(number - 1)] = ReadInt32(state, AdvancePosition(state, number));
    return KnownAdvances(state);
}

AdvanceFlags KnownAdvances(const EditorState& state)
{
    AdvanceFlags known{};
    // A mask of 0 would match each word, since word & 0 equals 0; with no player selected nothing
    // is known.
    for (std::size_t i = 0; i < known.size(); ++i)
        known[i] = state.PlayerMask != 0 && (state.AdvValue[i] & state.PlayerMask) == state.PlayerMask;
    return known;
}

void ApplyAdvanceBox(const EditorState& state, std::int32_t& word, bool known)
{
    // For player 1 (mask 2), the word 0x0A becomes 0x08 when withdrawn, and player 3's bit stays.
    word = known ? word | state.PlayerMask : word & state.PlayerMaskInv;
}

void SetAdvanceKnown(EditorState& state, int number, bool known)
{
    assert(number >= 1 && number <= kAdvanceCount);
    if (state.SaveBuf.empty())
        return;
    const std::int64_t position = AdvancePosition(state, number);
    // The word as it stands, so that a city value written over it earlier is kept.
    const std::int32_t before = ReadInt32(state, position);
    std::int32_t word = before;
    ApplyAdvanceBox(state, word, known);
    if (word == before)
        return;
    WriteInt32(state, position, word);
    state.AdvValue[static_cast<std::size_t>(number - 1)] = word;
}
