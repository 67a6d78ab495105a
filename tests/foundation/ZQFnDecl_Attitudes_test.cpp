/*
 * Checks the life-value and attitude texts in both languages and the fallback to English where a
 * French text is absent. Defaults in LifeValuesDef are copied to LifeValues by
 * FillCurrentLifeValues, while SwitchNamesLanguage changes the language of the current values
 * without losing what the user typed. Both follow the global IsFrenchLanguage, which has to be set
 * before they are called.
 */
#include "foundation/ZQFnDecl_Attitudes.h"

#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQException.h"
#include "platform/ZQText.h"

using namespace zq;
using namespace zq::literals;

namespace {

// The tests change the global language switch and the shared text tables, so each one puts the
// switch back and sets up the life values again when it ends, even after a failed assertion.
class AttitudesTest : public ::testing::Test {
protected:
  void SetUp() override { fSavedFrench = IsFrenchLanguage; }
  void TearDown() override {
    IsFrenchLanguage = fSavedFrench;
    InitLifeValues();
  }
  bool fSavedFrench = true;
};

}  // namespace

TEST_F(AttitudesTest, StartUpShowsRealNames) {
  // The language switch starts on and no French text exists yet: the current life values are the
  // English ones, never empty, as the library start-up left them.
  EXPECT_EQ(LifeValues[0][TXT_NAME], "Academics");
  EXPECT_EQ(AttitudeTexts[0][ATT_STATEMENT], "If I were richer I would drive a more expensive car.");
  InitLifeValues();
  // French is asked for while the French texts are still empty, so the fill has to fall back to
  // English.
  IsFrenchLanguage = true;
  FillCurrentLifeValues();
  EXPECT_EQ(LifeValues[0][TXT_NAME], "Academics");
  EXPECT_EQ(LifeValues[0][TXT_DESCR], "To have high regard\rfor scholastic pursuits.");
  EXPECT_EQ(LifeValues[19][TXT_NAME], "Wealth");
  for (const auto& row : LifeValues) EXPECT_FALSE(row[TXT_NAME].empty());
  EXPECT_EQ(AttitudeGroupTexts[5][TXT_NAME], "Risk");
  EXPECT_EQ(AttitudeGroupTexts[4][TXT_DESCR],
            "Satisfaction with your lifestyle and\ra willingness to defer, alter, or\reliminate wants.");
  EXPECT_EQ(AttitudeGroupTexts[0][TXT_FRENCHNAME], "");
}

TEST_F(AttitudesTest, FillAttitudeList) {
  TAttitudeList list;
  FillAttitudeList(list);
  FillAttitudeList(list);  // frees the first 27
  // A second fill that appended instead of replacing would give 54 items.
  ASSERT_EQ(list.Count(), kAttitudeCount);
  struct Case {
    int index;
    const char* statement;
    int grp;
    bool inv;
  } cases[] = {
      {0, "If I were richer I would drive a more expensive car.", 3, false},
      {1, "I only trust my own judgement on money issues.", 6, true},
      {7, "I worry when the markets go down.", 5, true},
      {22, "I enjoy the excitement of taking risks with my money.", 5, false},
      {26, "I can't wait to retire from my work.", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const TAttitude* a = list[c.index];
    EXPECT_EQ(a->fName, c.statement);
    EXPECT_EQ(a->grp, c.grp);
    EXPECT_EQ(a->Inv, c.inv);
    // The sampled items all have ID 1, so the ID cannot tell attitudes apart; the position in the
    // list does.
    EXPECT_EQ(a->ID, 1);
  }
  // Group 5 (risk) is statements 7, 11 and 22.
  std::vector<int> risk;
  for (int i = 0; i < list.Count(); ++i)
    if (list[i]->grp == 5) risk.push_back(i);
  EXPECT_EQ(risk, (std::vector<int>{7, 11, 22}));

  IsFrenchLanguage = true;
  EXPECT_EQ(list[3]->Name(), "Luck is something you make yourself.");  // no French text
  AttitudeTexts[3][ATT_FRENCH] = "La chance se fabrique.";
  // The list is filled again after the table changed, which replaces its items, so list[3] is
  // fetched afresh and no earlier item pointer may be used.
  FillAttitudeList(list);
  EXPECT_EQ(list[3]->Name(), "La chance se fabrique.");
  // No refill follows this change: Name() picks the language at the moment it is called.
  IsFrenchLanguage = false;
  EXPECT_EQ(list[3]->Name(), "Luck is something you make yourself.");
  // The valid indexes are 0 to 26, so 27 is the first one past the end.
  EXPECT_THROW(list.Get(27), EListError);
}

TEST_F(AttitudesTest, SwitchNamesLanguage) {
  InitLifeValues();
  // Row 0 gets both French texts, row 1 only a name and row 2 none, so that the switch meets each
  // kind of gap.
  LifeValuesDef[0][TXT_FRENCHNAME] = std::string("Études"_cp);
  LifeValuesDef[0][TXT_FRENCHDESCR] = std::string("Estime des études"_cp);
  LifeValuesDef[1][TXT_FRENCHNAME] = std::string("Réussite"_cp);
  IsFrenchLanguage = false;
  FillCurrentLifeValues();
  LifeValues[1][TXT_NAME] = "My own value";  // typed by the user

  IsFrenchLanguage = true;
  // Name and description are handled separately. Row 1 has a French name on offer, but its current
  // name is no longer the default and must stay.
  SwitchNamesLanguage();
  EXPECT_EQ(LifeValues[0][TXT_NAME], std::string("Études"_cp));
  EXPECT_EQ(LifeValues[0][TXT_DESCR], std::string("Estime des études"_cp));
  EXPECT_EQ(LifeValues[1][TXT_NAME], "My own value");
  EXPECT_EQ(LifeValues[1][TXT_DESCR], "To accomplish my goals.");  // no French description
  EXPECT_EQ(LifeValues[2][TXT_NAME], "Activity");                 // no French text at all

  IsFrenchLanguage = false;
  SwitchNamesLanguage();
  EXPECT_EQ(LifeValues[0][TXT_NAME], "Academics");
  EXPECT_EQ(LifeValues[0][TXT_DESCR], "To have high regard\rfor scholastic pursuits.");
  EXPECT_EQ(LifeValues[1][TXT_NAME], "My own value");

  IsFrenchLanguage = true;
  FillCurrentLifeValues();
  EXPECT_EQ(LifeValues[0][TXT_NAME], std::string("Études"_cp));
  EXPECT_EQ(LifeValues[2][TXT_NAME], "Activity");
}
