/*
 * Supplies the questionnaire and life-value texts to the rest of the program. InitLifeValues
 * copies the constant English tables below into writable string tables, empties their French
 * columns and then derives the current life values from the defaults. FillAttitudeList turns the
 * attitude rows into objects, while FillCurrentLifeValues and SwitchNamesLanguage choose between
 * English and French by the shared IsFrenchLanguage flag. InitLifeValues has to run before these
 * routines, because until then the tables hold only empty texts; DoneLifeValues empties them
 * again.
 */
#include "foundation/ZQFnDecl_Attitudes.h"

#include <string_view>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"

namespace zq {

std::array<TTextRow4, kAttitudeCount> AttitudeTexts;
std::array<TTextRow4, kAttitudeGroupCount> AttitudeGroupTexts;
// SwitchNamesLanguage recognises an untouched text by comparing it with these defaults. A default
// that changes after it was copied into LifeValues makes the copied text look like one the user
// edited.
std::array<TTextRow4, kLifeValueCount> LifeValuesDef;
std::array<TTextRow4, kLifeValueCount> LifeValues;

namespace {

struct TAttitudeSrc {
  std::string_view Statement;
  std::string_view Group;
  std::string_view Inverse;
};

// The group text is an index into kAttitudeGroups: "3" in the first row means Appearance. Each of
// the nine groups has three statements. A row added here needs kAttitudeCount raised too; a count
// larger than the rows compiles and leaves empty statements at the end.
constexpr std::array<TAttitudeSrc, kAttitudeCount> kAttitudes = {{
    {"If I were richer I would drive a more expensive car.", "3", "0"},
    {"I only trust my own judgement on money issues.", "6", "1"},
    {"I like to discuss investments.", "7", "0"},
    {"Luck is something you make yourself.", "0", "0"},
    {"If I won a lottery, I would noticeably change my lifestyle.", "4", "1"},
    {"I am usually eager to get to work.", "1", "0"},
    {"Learning is an important key to financial success.", "8", "0"},
    {"I worry when the markets go down.", "5", "1"},
    {"I am reasonably free with my money.", "2", "0"},
    {"I applaud people who appear financially successful.", "3", "0"},
    {"I would rather not manage my own finances.", "7", "1"},
    {"The best surprise is no surprise.", "5", "1"},
    {"I adhere to a structured budget.", "2", "1"},
    {"I am often uncomfortable with my investments.", "8", "1"},
    {"When I get advice, I seek a second opinion.", "6", "1"},
    {"I keep well informed for everyday financial decisions.", "7", "0"},
    {"I know where I'm going and how to get there.", "0", "0"},
    {"I can afford everything I want.", "4", "0"},
    {"I never let my work intrude on my leisure time.", "1", "1"},
    {"If I want something done right, I do it myself.", "6", "1"},
    {"I consider myself to be thrifty.", "2", "1"},
    {"I reflect on my past investments to see what I can learn.", "8", "0"},
    {"I enjoy the excitement of taking risks with my money.", "5", "0"},
    {"I am dissatisfied with my financial circumstances.", "4", "1"},
    {"To be successful you have to look successful.", "3", "0"},
    {"Luck is an important factor in financial success.", "0", "1"},
    {"I can't wait to retire from my work.", "1", "1"},
}};

struct TNameDescrSrc {
  std::string_view Name;
  std::string_view Descr;
};

// The position of a row is its group number, so reordering the rows would move the statements of
// kAttitudes to other groups.
constexpr std::array<TNameDescrSrc, kAttitudeGroupCount> kAttitudeGroups = {{
    {"Accountability", "Willingness to accept responsibility\rfor future results."},
    {"Work", "Willingness to achieve your wants\rby creating wealth through work."},
    {"Spending", "Tendency to spend rather than save."},
    {"Appearance", "Concern about how\rone appears to others."},
    {"Contentment",
     "Satisfaction with your lifestyle and\ra willingness to defer, alter, or\reliminate wants."},
    {"Risk", "Willingness to accept unpredictable outcomes."},
    {"Trust", "Willingness to delegate\rresponsibilities to others."},
    {"Participation", "Tendency to be involved in the management\rof your finances and portfolio."},
    {"Learning",
     "Tendency to learn from past financial\rdecisions and reflect on them when\rmaking current "
     "ones."},
}};

constexpr std::array<TNameDescrSrc, kLifeValueCount> kLifeValues = {{
    {"Academics", "To have high regard\rfor scholastic pursuits."},
    {"Achievement", "To accomplish my goals."},
    {"Activity", "To be fully occupied at all times."},
    {"Advancement", "To have the opportunity\rfor career advancement."},
    {"Adventure", "To do things in new\rand interesting ways."},
    {"Enjoyment", "To enjoy life and have fun."},
    {"Expertise", "To be a known authority in a field."},
    {"Family", "To contribute to family members."},
    {"Friendship", "To have close companionship."},
    {"Health", "To be healthy and lead\ra healthy lifestyle."},
    {"Independence", "To be able to work or be alone\rand free from constraints."},
    {"Location", "To be able to live anywhere."},
    {"Power", "To have influence over my future."},
    {"Prestige", "To obtain recognition and status."},
    {"Routine", "To have a set daily schedule."},
    {"Security", "To minimize adverse\rchanges in my life."},
    {"Self-Development", "To be the best that I can be."},
    {"Self-Realization", "To realize the full potential\rof my skills and abilities."},
    {"Social Service", "To serve others."},
    {"Wealth", "To be able to afford opportunities."},
}};

// N is deduced from the argument, so one function serves tables of 27, 9 and 20 rows. Only the
// texts are emptied; the rows stay and can still be indexed.
template <std::size_t N>
void ClearRows(std::array<TTextRow4, N>& rows) {
  for (auto& row : rows)
    for (auto& s : row) s.clear();
}

// The text of the current language, the English one when the French text is empty.
const std::string& CurrentText(const std::string& english, const std::string& french) {
  // The result refers to one of the two arguments and is not a copy, so it may be used only as
  // long as that argument lives.
  return IsFrenchLanguage && !french.empty() ? french : english;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string TAttitude::Name() const {
  return IsFrenchLanguage && !fFrenchName.empty() ? fFrenchName : fName;
}

void FillAttitudeList(TAttitudeList& list) {
  // Emptying first keeps a second call from doubling the list: it holds 27 statements after each
  // call.
  list.Clear();
  for (const auto& row : AttitudeTexts) {
    auto a = std::make_unique<TAttitude>();
    a->fName = row[ATT_STATEMENT];
    a->fFrenchName = row[ATT_FRENCH];
    a->grp = StrToIntDef(row[ATT_GROUP], 0);
    // The text "1" gives true and "0" false; a text that is not a number counts as 0 and so as not
    // inverse.
    a->Inv = StrToIntDef(row[ATT_INVERSE], 0) != 0;
    // The statements all get the same ID, so it cannot tell them apart; their position in the list
    // does.
    a->ID = 1;
    list.Add(std::move(a));
  }
}

void FillCurrentLifeValues() {
  for (int i = 0; i < kLifeValueCount; ++i) {
    const TTextRow4& def = LifeValuesDef[i];
    // This overwrites whatever the row held, including texts a plan changed; SwitchNamesLanguage
    // is the routine that keeps those. With French on and no French text, "Wealth" stays "Wealth".
    LifeValues[i][TXT_NAME] = CurrentText(def[TXT_NAME], def[TXT_FRENCHNAME]);
    LifeValues[i][TXT_DESCR] = CurrentText(def[TXT_DESCR], def[TXT_FRENCHDESCR]);
    LifeValues[i][TXT_FRENCHNAME].clear();
    LifeValues[i][TXT_FRENCHDESCR].clear();
  }
}

// IsFrenchLanguage must already hold the new language when this is called. A repeated call changes
// nothing more, since a swapped text no longer equals the default it is compared with, unless both
// defaults are the same.
void SwitchNamesLanguage() {
  for (int i = 0; i < kLifeValueCount; ++i) {
    const TTextRow4& def = LifeValuesDef[i];
    TTextRow4& cur = LifeValues[i];
    // Column pairs: (current, English default, French default).
    const int pairs[2][2] = {{TXT_NAME, TXT_FRENCHNAME}, {TXT_DESCR, TXT_FRENCHDESCR}};
    // Name and description are judged separately: a value whose name the user changed keeps that
    // name while its untouched description still switches.
    for (const auto& p : pairs) {
      const std::string& english = def[p[0]];
      const std::string& french = def[p[1]];
      if (french.empty()) continue;  // no French text: nothing to swap with
      std::string& text = cur[p[0]];
      if (IsFrenchLanguage) {
        // The comparison is exact, so a text that differs from the default by a single letter or a
        // "\r" counts as changed and stays.
        if (text == english) text = french;
      } else {
        if (text == french) text = english;
      }
    }
  }
}

void InitLifeValues() {
  for (int i = 0; i < kAttitudeCount; ++i) {
    AttitudeTexts[i][ATT_STATEMENT] = kAttitudes[i].Statement;
    AttitudeTexts[i][ATT_GROUP] = kAttitudes[i].Group;
    AttitudeTexts[i][ATT_INVERSE] = kAttitudes[i].Inverse;
    // Running the initialisation again drops French statements loaded earlier, so they have to be
    // loaded after it.
    AttitudeTexts[i][ATT_FRENCH].clear();
  }
  for (int i = 0; i < kAttitudeGroupCount; ++i) {
    // The conversions are spelled out because a std::string is not built implicitly from a
    // string_view, although it can be assigned from one as in the loop above.
    AttitudeGroupTexts[i] = {std::string(kAttitudeGroups[i].Name),
                             std::string(kAttitudeGroups[i].Descr), std::string(), std::string()};
  }
  for (int i = 0; i < kLifeValueCount; ++i) {
    LifeValuesDef[i] = {std::string(kLifeValues[i].Name), std::string(kLifeValues[i].Descr),
                        std::string(), std::string()};
  }
  // Must follow the loop that fills LifeValuesDef, which it reads. The French defaults are empty
  // at this point, so the current values start in English even with French on.
  FillCurrentLifeValues();
}

void DoneLifeValues() {
  ClearRows(AttitudeTexts);
  ClearRows(AttitudeGroupTexts);
  ClearRows(LifeValuesDef);
  ClearRows(LifeValues);
}

}  // namespace zq
