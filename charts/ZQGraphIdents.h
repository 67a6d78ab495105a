#pragma once
// The identifiers that the diagram stream writes for enumerated and colour values: colour names,
// pen modes and styles, brush styles, font character sets, pitches, qualities and styles, text
// alignment and link kinds. One table holds them all, each row tagged with its kind; a value is
// written by its identifier when the table has one, and read back by name (ignoring letter case).
#include <cstdint>
#include <optional>
#include <string_view>

namespace zq {

enum class TIdentKind : std::uint8_t {
  Color,
  PenMode,
  PenStyle,
  BrushStyle,
  Charset,
  FontPitch,
  FontQuality,
  FontStyle,
  Alignment,
  LinkKind,
};

// The identifier of Value among the rows of Kind; empty when the kind has no name for it. A colour
// value with two names (none here) would give the first row's.
std::string_view IdentOfValue(TIdentKind Kind, std::int64_t Value);
// The value of the identifier Name among the rows of Kind (letter case ignored); nothing when
// the kind has no such name.
std::optional<std::int64_t> ValueOfIdent(TIdentKind Kind, std::string_view Name);

}  // namespace zq
