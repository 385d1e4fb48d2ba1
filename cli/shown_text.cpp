#include "shown_text.h"

#include "byte_escapes.h"
#include "cities.h"
#include "utf8.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

CityNameForms::CityNameForms(const EditorState& state, Form form) : state_(state), form_(form) {}

std::string_view CityNameForms::escapes(std::size_t k)
{
    return escapesOf(CityName(state_, k));
}

std::string_view CityNameForms::escapesOf(std::string_view name)
{
    const auto* image = reinterpret_cast<const char*>(state_.SaveBuf.data());
    const auto start = static_cast<std::size_t>(name.data() - image);
    const std::size_t end = start + std::min(name.size(), kShownNameBytes);

    // Keep the escapes of the bytes from start on; forget the rest once it is much.
    if (start < from_ || start > from_ + starts_.size()) {
        from_ = start;
        text_.clear();
        starts_.clear();
    } else if (start - from_ > 16 * kShownNameBytes) {
        const std::size_t dropped = start - from_;
        const std::uint32_t cut = dropped < starts_.size() ? starts_[dropped]
                                                           : static_cast<std::uint32_t>(text_.size());
        text_.erase(0, cut);
        starts_.erase(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(dropped));
        for (std::uint32_t& begin : starts_)
            begin -= cut;
        from_ = start;
    }
    const std::size_t escaped = from_ + starts_.size();
    if (end > escaped) {
        starts_.resize(starts_.size() + (end - escaped));
        AppendEscaped(text_, std::string_view(image + escaped, end - escaped),
                      form_ == Form::Text ? kTextEscapes : kJsonEscapes, starts_.data() + (escaped - from_));
    }
    // Where the escape of the byte at position begins, or the end of all for the first byte not escaped.
    const auto escapeAt = [&](std::size_t position) -> std::size_t {
        return position - from_ < starts_.size() ? starts_[position - from_] : text_.size();
    };
    const std::size_t first = escapeAt(start);
    return std::string_view(text_).substr(first, escapeAt(end) - first);
}

void CityNameForms::append(std::string& out, std::size_t k)
{
    assert(form_ == Form::Text);
    const std::string_view name = CityName(state_, k);
    out += escapesOf(name);
    if (name.size() > kShownNameBytes)
        out += "\u2026";  // …
}

std::string ShownName(std::string_view latin1)
{
    std::string shown;
    AppendEscaped(shown, latin1.substr(0, kShownNameBytes), kTextEscapes);
    if (latin1.size() > kShownNameBytes)
        shown += "\u2026";  // …
    return shown;
}

std::string ShownText(std::string_view utf8)
{
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Character character = Utf8At(utf8, i);
        const bool control = character.code < 0x20 || (character.code >= 0x7F && character.code < 0xA0);
        if (character.length > 0 && !control) {
            shown.append(utf8, i, character.length);
            i += character.length;
            continue;
        }
        // Each byte of a C1 control (two in UTF-8) or of what is no character, so that the text
        // reads back; "\n" and the others as in a name.
        for (const std::size_t end = i + std::max<std::size_t>(character.length, 1); i < end; ++i) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            const Escaped escaped = byte < 0x80 ? kTextEscapes[byte] : byte_escapes::Hex("\\x", byte);
            shown.append(escaped.text.data(), escaped.size);
        }
    }
    return shown;
}
