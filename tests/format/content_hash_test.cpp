#include "content_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Bytes 01 08 0f ..., the first length of them: XXH3 takes another path for each range of
// lengths (0, 1-3, 4-8, 9-16, 17-128, 129-240, longer), and each is pinned here. A change of any
// of these digits would make every backup a player has look like another save's.
TEST(ContentHash, IsXxh3Of64BitsWithSeedZero)
{
    std::vector<std::uint8_t> bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const struct {
        std::size_t length;
        std::uint64_t hash;
    } cases[] = {
        {0, 0x2d06800538d394c2},  {3, 0x5c83885a0fb5d516},   {8, 0x96cc97a6768fd7a9},   {16, 0x913bd4a8038027a7},
        {17, 0x2bf6f66973a6179d}, {129, 0x8433489056750b32}, {240, 0x3c0bb96864e543a1}, {300, 0x935960848d04785c},
    };
    for (const auto& one : cases)
        EXPECT_EQ(ContentHash({bytes.data(), one.length}), one.hash) << one.length << " bytes";
}

TEST(ContentHash, OfTextIsThatOfItsBytes)
{
    const std::string_view text = "/home/player/saves/game.sav";
    EXPECT_EQ(ContentHash(text), 0x4a30bb5af7fb6e93U);
    EXPECT_EQ(ContentHash(text), ContentHash({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
}

}  // namespace
