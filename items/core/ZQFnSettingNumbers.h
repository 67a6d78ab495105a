#pragma once
// The numbers of an item's settings text: every kind reads its settings after the item base has
// taken out the numbers no planner enters (TFinItem::DecodeSpecProps), so that a file damaged or
// edited by hand cannot give a projection a number at the edge of the range of doubles.
#include <string>
#include <string_view>
#include <vector>

#include "items/core/ZQFnFinItem.h"

namespace zq {

// The largest size of a number in an item's settings: no amount a planner enters and no value a
// plan stores reaches it (a plan holds at most 999,999,999,999 of anything), and no rate or
// percentage comes near it.
inline constexpr double kSettingNumberLimit = 1e12;

// The setting that reports the damage found: the names of the settings whose number was taken
// out, separated by ",", in the order found. No kind reads it; the file keeps it, so that a plan
// read again still says what was taken out of it.
inline constexpr const char* kDamagedNumbersKey = "DamagedNumbers";

// Whether a field of a settings value (the text between its separators) reads as a number that
// is not finite or lies beyond kSettingNumberLimit either way. A field of letters alone (a name)
// is never one.
bool SettingNumberOutOfRange(std::string_view Field);

// Whether a setting holds identifiers (the item's "UID", the links "UIL", the settings named
// "...UID" that point at other items or parties, the pay hash and the base-62 bit sets): their
// texts are never numbers, whatever they spell.
bool IdentifierSetting(std::string_view Name);

// Takes every such number out of the settings but the identifier settings (its field is left empty, its separators kept; a
// setting of nothing else goes) and adds the settings' names to the report; whether one was
// found. The fields are the texts between ",", "|", ":", ";", "=" and blanks, so that a list of
// numbers loses only the damaged one.
bool TakeOutDamagedNumbers(TStringList& Settings);

// The names the report holds (none for settings read without damage).
std::vector<std::string> DamagedSettings(const TStringList& Settings);

}  // namespace zq
