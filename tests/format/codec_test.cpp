/*
 * Checks the routines that read and write 2-byte and 4-byte signed fields at an offset in SaveBuf.
 * A write first notes in FileBytes what the file held at each byte it touches for the first time,
 * then replaces the bytes. An access that does not fit wholly inside the data must throw a
 * FileError and leave both SaveBuf and FileBytes as they were.
 */
#include "file_error.h"
#include "save_bytes.h"
#include "save_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

namespace {

struct FieldCase {
    const char* name;
    Bytes bytes;  // stored from offset 1, so that a wrong offset shows
    int width;
    std::int32_t value;
};

class FieldCodec : public testing::TestWithParam<FieldCase> {};

// Runs each case both ways, from bytes to value and back. The 0xAA around the field exposes a
// write that is too wide or starts at the wrong offset.
TEST_P(FieldCodec, ReadsAndWritesTheSameBytes)
{
    const FieldCase& field = GetParam();
    Bytes image(8, 0xAA);
    std::copy(field.bytes.begin(), field.bytes.end(), image.begin() + 1);
    EditorState state = StateWith(image);

    const std::int32_t read = field.width == 2 ? ReadInt16(state, 1) : ReadInt32(state, 1);
    EXPECT_EQ(read, field.value);

    EditorState written = StateWith(Bytes(8, 0xAA));
    if (field.width == 2)
        WriteInt16(written, 1, static_cast<std::int16_t>(field.value));
    else
        WriteInt32(written, 1, field.value);
    EXPECT_EQ(written.SaveBuf, image) << "neighbouring bytes must stay untouched";
}

// The low byte comes first and the top bit is the sign: 60 F0 is 0xF060, which is 61536 - 65536 =
// -4000, and 04 01 is 0x0104 = 260.
INSTANTIATE_TEST_SUITE_P(
    LittleEndianTwosComplement, FieldCodec,
    testing::Values(
        FieldCase{"Int16Minus4000", {0x60, 0xF0}, 2, -4000}, FieldCase{"Int16Positive", {0x8D, 0x00}, 2, 141},
        FieldCase{"Int16SignBitOnly", {0x00, 0x80}, 2, -32768}, FieldCase{"Int16HighByteMatters", {0x04, 0x01}, 2, 260},
        FieldCase{"Int32Minus256", {0x00, 0xFF, 0xFF, 0xFF}, 4, -256},
        FieldCase{"Int32MinusOne", {0xFF, 0xFF, 0xFF, 0xFF}, 4, -1},
        FieldCase{"Int32Turn539", {0x1B, 0x02, 0x00, 0x00}, 4, 539},
        FieldCase{"Int32ByteOrder", {0x01, 0x02, 0x03, 0x04}, 4, 0x04030201},
        FieldCase{"Int32SignBitOnly", {0x00, 0x00, 0x00, 0x80}, 4, INT32_MIN}),
    [](const testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

TEST(FieldCodec, Int16StoresTheLowBitsOfTheValue)
{
    EditorState state = StateWith(Bytes(2));
    // 600 + 65536 is 0x10258; the cast keeps the low 16 bits, 0x0258, which are stored as 58 02.
    WriteInt16(state, 0, static_cast<std::int16_t>(600 + 65536));
    EXPECT_EQ(state.SaveBuf, (Bytes{0x58, 0x02}));
}

// The first note for an offset must survive later writes. Byte 4 goes from the file's value to
// 0x11 and then to 0x22, yet FileBytes still has to give the file's value, not 0x11. Offset 9 is
// never written and so must have no entry.
TEST(FieldCodec, FileBytesKeepsWhatTheFileHeldWhereAWriteFirstWent)
{
    const Bytes image = RandomBytes(12, 3);
    EditorState state = StateWith(image);
    WriteInt32(state, 4, 0x11111111);  // 4 .. 7
    WriteInt32(state, 2, 0x22222222);  // 2 and 3 anew, 4 and 5 again
    WriteInt16(state, 7, 0x3333);      // 7 again, 8 anew
    WriteInt32(state, 0, 0x44444444);  // 0 and 1 anew, 2 and 3 again
    WriteInt16(state, 10, 0x5555);     // apart: 9 never written
    std::map<std::int64_t, std::uint8_t> expected;
    for (const std::int64_t offset : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11})
        expected[offset] = image[static_cast<std::size_t>(offset)];
    EXPECT_EQ(state.FileBytes, expected);
    EXPECT_EQ(state.SaveBuf, (Bytes{0x44, 0x44, 0x44, 0x44, 0x22, 0x22, 0x11, 0x33, 0x33, image[9], 0x55, 0x55}));
}

struct OutsideCase {
    const char* name;
    std::size_t size;
    std::int64_t position;
    int width;
};

class OutsideTheData : public testing::TestWithParam<OutsideCase> {};

TEST_P(OutsideTheData, IsRefusedWithOffsetAndSizeAndChangesNothing)
{
    const OutsideCase& access = GetParam();
    const Bytes image = RandomBytes(access.size, 7);
    EditorState state = StateWith(image);

    // Takes the access as a callable so reads and writes share the same checks: the error has to
    // carry the offset and path, and its text must name both the offset and the data size.
    const auto expectRefused = [&](auto&& accessField) {
        try {
            accessField();
            ADD_FAILURE() << "access at " << access.position << " was not refused";
        } catch (const FileError& error) {
            EXPECT_EQ(error.offset(), access.position);
            EXPECT_EQ(error.path(), "test.sav");
            const std::string text = error.what();
            EXPECT_NE(text.find(std::to_string(access.position)), std::string::npos) << text;
            EXPECT_NE(text.find(std::to_string(access.size) + " bytes"), std::string::npos) << text;
        }
    };
    if (access.width == 2) {
        expectRefused([&] { ReadInt16(state, access.position); });
        expectRefused([&] { WriteInt16(state, access.position, -1); });
    } else {
        expectRefused([&] { ReadInt32(state, access.position); });
        expectRefused([&] { WriteInt32(state, access.position, -1); });
    }
    EXPECT_EQ(state.SaveBuf, image);
    EXPECT_TRUE(state.FileBytes.empty()) << "a refused write notes nothing";
}

// A 4-byte field at 13 would need 17 bytes, one more than there are. At INT64_MAX - 1, adding the
// width to the offset would overflow, so the bounds check has to compare without forming that sum.
INSTANTIATE_TEST_SUITE_P(
    Bounds, OutsideTheData,
    testing::Values(OutsideCase{"EmptyImage", 0, 0, 2}, OutsideCase{"NegativeOffset", 16, -1, 4},
                    OutsideCase{"LastByteMissing", 16, 13, 4}, OutsideCase{"JustPastTheEnd", 16, 16, 2},
                    OutsideCase{"FarPastTheEnd", 16, INT64_MAX - 1, 4}, OutsideCase{"HugeNegative", 16, INT64_MIN, 2}),
    [](const testing::TestParamInfo<OutsideCase>& info) { return info.param.name; });

// Both fields end exactly at the size, 3 + 4 = 7 and 5 + 2 = 7, so a bounds check that is one byte
// too strict fails here.
TEST(Bounds, TheLastWholeFieldIsInside)
{
    EditorState state = StateWith(Bytes{0, 0, 0, 0x01, 0x02, 0x03, 0x04});
    EXPECT_EQ(ReadInt32(state, 3), 0x04030201);
    EXPECT_EQ(ReadInt16(state, 5), 0x0403);
}

}  // namespace
