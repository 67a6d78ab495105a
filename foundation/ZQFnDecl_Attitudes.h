#pragma once
// The built-in texts of the money-attitudes questionnaire and of the life values: 27 attitude
// statements in nine attitude groups, and 20 life values. The English columns are filled at
// start-up (InitLifeValues, step 4 of InitDeclarations); the French columns start empty and are
// filled by the French-texts reader of the chart of entries (foundation/ZQFnEntries.h).
//
// Inside the texts a carriage return ("\r") breaks a description into display lines.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ZQOwnedList.h"
#include "platform/ZQStrings.h"  // TObject

namespace zq {

// Called by InitDeclarations / the declarations finalization.
void InitLifeValues();
void DoneLifeValues();

inline constexpr int kAttitudeCount = 27;
inline constexpr int kAttitudeGroupCount = 9;
inline constexpr int kLifeValueCount = 20;

// A row of four texts of the built-in tables.
using TTextRow4 = std::array<std::string, 4>;

// The 27 attitude statements in questionnaire order. Columns: the English statement, the group
// number (0 to 8) and the inverse flag ("0" or "1") as texts, the French statement.
inline constexpr int ATT_STATEMENT = 0;
inline constexpr int ATT_GROUP = 1;
inline constexpr int ATT_INVERSE = 2;
inline constexpr int ATT_FRENCH = 3;
extern std::array<TTextRow4, kAttitudeCount> AttitudeTexts;

// The nine attitude groups and the 20 built-in life values. Columns: the English name, the
// English description, the French name, the French description.
inline constexpr int TXT_NAME = 0;
inline constexpr int TXT_DESCR = 1;
inline constexpr int TXT_FRENCHNAME = 2;
inline constexpr int TXT_FRENCHDESCR = 3;
extern std::array<TTextRow4, kAttitudeGroupCount> AttitudeGroupTexts;
extern std::array<TTextRow4, kLifeValueCount> LifeValuesDef;

// The current life values: TXT_NAME and TXT_DESCR hold each value's name and description in the
// current language (a plan may change them); the two French columns are not used here.
extern std::array<TTextRow4, kLifeValueCount> LifeValues;

// One attitude statement of a plan's questionnaire.
class TAttitude : public TObject {
public:
  std::string fName;        // English statement
  std::string fFrenchName;  // French statement, empty when there is none
  std::int32_t ID = 0;
  std::int32_t grp = 0;     // attitude group 0..8
  bool Inv = false;         // the answer counts inversely

  // fFrenchName while French is on and it is not empty, else fName.
  std::string Name() const;
};

// A list of attitude statements that owns them (the owned list: Get raises EListError "List index
// out of bounds (%d)" outside 0..Count-1; Clear frees from the last to the first).
class TAttitudeList : public TOwnedList<TAttitude> {};

// Frees what the list holds, then appends one new attitude per statement in questionnaire order:
// the English and French statements, the group and inverse flag read from their texts (0 when a
// text is not a number), ID 1.
void FillAttitudeList(TAttitudeList& list);

// Sets the current life values from the built-in table in the current language. A value without
// a French text keeps its English text, so the current table never holds empty names.
void FillCurrentLifeValues();

// Swaps the current life values to the current language: with French on, a name (description)
// equal to the English default becomes the French one; with French off, one equal to the French
// default becomes the English one. Texts the user changed stay, and so does a text whose French
// default is empty.
void SwitchNamesLanguage();

}  // namespace zq
