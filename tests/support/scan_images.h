// 5 MiB images for the city scan: the benchmarks time the scan on them and the tests check that
// it finds exactly what the byte-by-byte rule finds on the very same images.
#pragma once

#include "editor_state.h"

#include <algorithm>
#include <initializer_list>
#include <random>

inline constexpr std::size_t kScanImageSize = 5u << 20;

namespace scan_images {

inline void FillWithTags(ImageBytes& image, std::size_t from)
{
    static const std::uint8_t kTag[] = {'C', 'I', 'T', 'Y', 0x94};
    for (std::size_t i = from; i + 5 <= image.size(); i += 5)
        std::copy(std::begin(kTag), std::end(kTag), image.begin() + static_cast<std::ptrdiff_t>(i));
}

inline ImageBytes Repeated(std::initializer_list<std::uint8_t> pattern)
{
    ImageBytes image(kScanImageSize);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = *(pattern.begin() + i % pattern.size());
    return image;
}

}  // namespace scan_images

// Random bytes (never 0xFF, so that memchr has a byte to look for in vain), count 0 at 1058,
// and 1,000 cities called "Town".
inline ImageBytes RealisticImage()
{
    std::mt19937_64 random(2026);
    std::uniform_int_distribution<int> byte(0, 254);
    ImageBytes image(kScanImageSize);
    for (std::uint8_t& value : image)
        value = static_cast<std::uint8_t>(byte(random));
    std::fill(image.begin() + 1058, image.begin() + 1062, 0);
    const std::size_t spacing = (image.size() - 4096) / 1000;
    for (std::size_t k = 0; k < 1000; ++k) {
        const std::uint8_t city[] = {'C', 'I', 'T', 'Y', 0x94, 0, 0, 0, 'T', 'o', 'w', 'n', 0};
        std::copy(std::begin(city), std::end(city), image.begin() + static_cast<std::ptrdiff_t>(2048 + k * spacing));
    }
    return image;
}

inline ImageBytes AllLetterCImage()
{
    return scan_images::Repeated({'C'});
}

inline ImageBytes AllByte94Image()
{
    return scan_images::Repeated({0x94});
}

// "CITY" and 0x95, again and again: every first byte is a candidate, none a tag.
inline ImageBytes NearMissImage()
{
    return scan_images::Repeated({'C', 'I', 'T', 'Y', 0x95});
}

// 1,048,576 tags back to back; the one at offset 0 is no city.
inline ImageBytes BackToBackTagsImage()
{
    ImageBytes image(kScanImageSize);
    scan_images::FillWithTags(image, 0);
    return image;
}

// A sound header (count 0 at 1058) and tags back to back behind it, about 1,048,000 cities.
inline ImageBytes SoundHeaderThenTagsImage()
{
    ImageBytes image(kScanImageSize, 0);
    scan_images::FillWithTags(image, 1500);
    return image;
}
