/*
 * Translates between numbers and identifiers in both directions by walking one constant table. A
 * lookup first narrows the rows by kind, then compares the value or the name, and the first
 * matching row decides. Having no match is a normal result, given as an empty view or an empty
 * optional, and the caller chooses what to do then. Nothing is changed after start-up, so calls do
 * not depend on each other or on their order.
 */
#include "charts/ZQGraphIdents.h"

#include "platform/ZQStrings.h"

namespace zq {
namespace {

// One pair of value and name. The names are string literals, so a view returned by IdentOfValue
// stays valid for the whole run.
struct TIdentRow {
  // Needed because numbers repeat between kinds: 255 is clRed as a colour but OEM_CHARSET as a
  // character set, and 0 occurs in every kind.
  TIdentKind kind;
  const char* name;
  // System colours are held as negative numbers, since Sys goes through a signed 32-bit type:
  // clWindow is $FF000005, held as -16777211. A caller that passes the same bits as the positive
  // number 4278190085 finds no row.
  std::int64_t value;
};

// A system colour is $FF000000 plus the system colour index.
constexpr std::int64_t Sys(int index) { return std::int64_t(std::int32_t(0xFF000000u + unsigned(index))); }

using K = TIdentKind;
// Names are what a stream holds, so renaming a row makes streams that hold the old name unreadable
// by name, while changing a number gives those streams another meaning. System colour index 25 has
// no row, so its value has no identifier. Font style rows hold bit numbers, not masks: fsUnderline
// is 2, which stands for the mask 4. Within a kind, keep values and names unique, because a second
// row with the same value would never be found by value.
constexpr TIdentRow kIdents[] = {
    // Colours: the standard named colours ($00BBGGRR), then the system colours.
    {K::Color, "clBlack", 0x000000},
    {K::Color, "clMaroon", 0x000080},
    {K::Color, "clGreen", 0x008000},
    {K::Color, "clOlive", 0x008080},
    {K::Color, "clNavy", 0x800000},
    {K::Color, "clPurple", 0x800080},
    {K::Color, "clTeal", 0x808000},
    {K::Color, "clGray", 0x808080},
    {K::Color, "clSilver", 0xC0C0C0},
    {K::Color, "clRed", 0x0000FF},
    {K::Color, "clLime", 0x00FF00},
    {K::Color, "clYellow", 0x00FFFF},
    {K::Color, "clBlue", 0xFF0000},
    {K::Color, "clFuchsia", 0xFF00FF},
    {K::Color, "clAqua", 0xFFFF00},
    {K::Color, "clWhite", 0xFFFFFF},
    {K::Color, "clMoneyGreen", 0xC0DCC0},
    {K::Color, "clSkyBlue", 0xF0CAA6},
    {K::Color, "clCream", 0xF0FBFF},
    {K::Color, "clMedGray", 0xA4A0A0},
    {K::Color, "clScrollBar", Sys(0)},
    {K::Color, "clBackground", Sys(1)},
    {K::Color, "clActiveCaption", Sys(2)},
    {K::Color, "clInactiveCaption", Sys(3)},
    {K::Color, "clMenu", Sys(4)},
    {K::Color, "clWindow", Sys(5)},
    {K::Color, "clWindowFrame", Sys(6)},
    {K::Color, "clMenuText", Sys(7)},
    {K::Color, "clWindowText", Sys(8)},
    {K::Color, "clCaptionText", Sys(9)},
    {K::Color, "clActiveBorder", Sys(10)},
    {K::Color, "clInactiveBorder", Sys(11)},
    {K::Color, "clAppWorkSpace", Sys(12)},
    {K::Color, "clHighlight", Sys(13)},
    {K::Color, "clHighlightText", Sys(14)},
    {K::Color, "clBtnFace", Sys(15)},
    {K::Color, "clBtnShadow", Sys(16)},
    {K::Color, "clGrayText", Sys(17)},
    {K::Color, "clBtnText", Sys(18)},
    {K::Color, "clInactiveCaptionText", Sys(19)},
    {K::Color, "clBtnHighlight", Sys(20)},
    {K::Color, "cl3DDkShadow", Sys(21)},
    {K::Color, "cl3DLight", Sys(22)},
    {K::Color, "clInfoText", Sys(23)},
    {K::Color, "clInfoBk", Sys(24)},
    {K::Color, "clHotLight", Sys(26)},
    {K::Color, "clGradientActiveCaption", Sys(27)},
    {K::Color, "clGradientInactiveCaption", Sys(28)},
    {K::Color, "clMenuHighlight", Sys(29)},
    {K::Color, "clMenuBar", Sys(30)},
    {K::Color, "clNone", 0x1FFFFFFF},
    {K::Color, "clDefault", 0x20000000},
    // Pen modes, in their declared order.
    {K::PenMode, "pmBlack", 0},
    {K::PenMode, "pmWhite", 1},
    {K::PenMode, "pmNop", 2},
    {K::PenMode, "pmNot", 3},
    {K::PenMode, "pmCopy", 4},
    {K::PenMode, "pmNotCopy", 5},
    {K::PenMode, "pmMergePenNot", 6},
    {K::PenMode, "pmMaskPenNot", 7},
    {K::PenMode, "pmMergeNotPen", 8},
    {K::PenMode, "pmMaskNotPen", 9},
    {K::PenMode, "pmMerge", 10},
    {K::PenMode, "pmNotMerge", 11},
    {K::PenMode, "pmMask", 12},
    {K::PenMode, "pmNotMask", 13},
    {K::PenMode, "pmXor", 14},
    {K::PenMode, "pmNotXor", 15},
    // Pen styles.
    {K::PenStyle, "psSolid", 0},
    {K::PenStyle, "psDash", 1},
    {K::PenStyle, "psDot", 2},
    {K::PenStyle, "psDashDot", 3},
    {K::PenStyle, "psDashDotDot", 4},
    {K::PenStyle, "psClear", 5},
    {K::PenStyle, "psInsideFrame", 6},
    {K::PenStyle, "psUserStyle", 7},
    {K::PenStyle, "psAlternate", 8},
    // Brush styles.
    {K::BrushStyle, "bsSolid", 0},
    {K::BrushStyle, "bsClear", 1},
    {K::BrushStyle, "bsHorizontal", 2},
    {K::BrushStyle, "bsVertical", 3},
    {K::BrushStyle, "bsFDiagonal", 4},
    {K::BrushStyle, "bsBDiagonal", 5},
    {K::BrushStyle, "bsCross", 6},
    {K::BrushStyle, "bsDiagCross", 7},
    // Font character sets (the byte values of the platform's font records).
    {K::Charset, "ANSI_CHARSET", 0},
    {K::Charset, "DEFAULT_CHARSET", 1},
    {K::Charset, "SYMBOL_CHARSET", 2},
    {K::Charset, "MAC_CHARSET", 77},
    {K::Charset, "SHIFTJIS_CHARSET", 128},
    {K::Charset, "HANGEUL_CHARSET", 129},
    {K::Charset, "JOHAB_CHARSET", 130},
    {K::Charset, "GB2312_CHARSET", 134},
    {K::Charset, "CHINESEBIG5_CHARSET", 136},
    {K::Charset, "GREEK_CHARSET", 161},
    {K::Charset, "TURKISH_CHARSET", 162},
    {K::Charset, "VIETNAMESE_CHARSET", 163},
    {K::Charset, "HEBREW_CHARSET", 177},
    {K::Charset, "ARABIC_CHARSET", 178},
    {K::Charset, "BALTIC_CHARSET", 186},
    {K::Charset, "RUSSIAN_CHARSET", 204},
    {K::Charset, "THAI_CHARSET", 222},
    {K::Charset, "EASTEUROPE_CHARSET", 238},
    {K::Charset, "OEM_CHARSET", 255},
    // Font pitches and qualities.
    {K::FontPitch, "fpDefault", 0},
    {K::FontPitch, "fpVariable", 1},
    {K::FontPitch, "fpFixed", 2},
    {K::FontQuality, "fqDefault", 0},
    {K::FontQuality, "fqDraft", 1},
    {K::FontQuality, "fqProof", 2},
    {K::FontQuality, "fqNonAntialiased", 3},
    {K::FontQuality, "fqAntialiased", 4},
    {K::FontQuality, "fqClearType", 5},
    {K::FontQuality, "fqClearTypeNatural", 6},
    // Font style set members, by bit number.
    {K::FontStyle, "fsBold", 0},
    {K::FontStyle, "fsItalic", 1},
    {K::FontStyle, "fsUnderline", 2},
    {K::FontStyle, "fsStrikeOut", 3},
    // Text alignment and link kinds.
    {K::Alignment, "taLeftJustify", 0},
    {K::Alignment, "taRightJustify", 1},
    {K::Alignment, "taCenter", 2},
    {K::LinkKind, "lkUndirected", 0},
    {K::LinkKind, "lkDirected", 1},
    {K::LinkKind, "lkBidirected", 2},
};

}  // namespace

// Value is compared in full 64 bits, with no masking or rounding to a near colour: 0x0000FF gives
// "clRed", while 0x0000FE gives an empty view.
std::string_view IdentOfValue(TIdentKind Kind, std::int64_t Value) {
  for (const TIdentRow& r : kIdents)
    if (r.kind == Kind && r.value == Value) return r.name;
  // Not an error: a free colour such as 0x123456 simply has no name, so callers must test for an
  // empty view before using it as an identifier.
  return {};
}

// The optional is needed because 0 is a real value, as for "clBlack" or "bsSolid". "CLRED" gives
// 255 when asked for as a colour and nothing when asked for as a pen mode.
std::optional<std::int64_t> ValueOfIdent(TIdentKind Kind, std::string_view Name) {
  for (const TIdentRow& r : kIdents)
    if (r.kind == Kind && SameText(Name, r.name)) return r.value;
  // An unknown name, a name of another kind and an empty name all end here, and nothing is thrown.
  return std::nullopt;
}

}  // namespace zq
