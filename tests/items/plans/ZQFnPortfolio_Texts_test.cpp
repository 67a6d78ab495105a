// The texts an account keeps read and write back equal: share records, fee schedules, fee percents
// by asset class, transfer-in props and the settings of the account classes (the inputs the item
// families' fuzz target keeps for the accounts).
#include <gtest/gtest.h>

#include <string>

#include "foundation/QvUtils.h"
#include "items/plans/ZQFnPortfolio.h"
#include "portfolio/ZQPTTools_Breakdown.h"
#include "tests/items/plans/AccountTestUtil.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

// Reading and writing a text once brings it to a settled form, and a second round must not change
// that form. The first input is not compared with the output, as damaged texts are meant to come
// out different.
TEST(AccountTexts, RecordFeeAndClassTextsWriteBackEqual) {
  for (const char* text : {"1.25;0.4;0.3;0.02;0.05;700;0.1;2;1.25;0.5;3;900;100;7;75;25;0;0;3000;80;12.5;1;1.75;",
                           "1;x;2;", "1e308;-0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;extra;"}) {
    SCOPED_TRACE(text);
    TPortSubclsShares r;
    r.FromText(text);
    const std::string once = r.ToText();
    TPortSubclsShares again;
    EXPECT_TRUE(again.FromText(once));
    EXPECT_EQ(again.ToText(), once);
  }
  for (const char* text : {"0:1.5|100000:1.25|250000:1", "0:1.5|abc:|:", "x:2|5:1e300|"}) {
    SCOPED_TRACE(text);
    const auto b = ReadFeeBrackets(text);
    std::string once;
    // The first bracket is written with a threshold of 0, whatever the reader stored there, and
    // the comparison below looks only at the rates.
    for (std::size_t i = 0; i < b.size(); ++i)
      once += FloatToStrDot(i ? b[i].Threshold : 0) + ":" + FloatToStrDot(b[i].Rate) + "|";
    const auto again = ReadFeeBrackets(once);
    // The sizes must agree before the rates are compared, since the loop indexes both lists by the
    // length of the first.
    ASSERT_EQ(again.size(), b.size());
    for (std::size_t i = 0; i < b.size(); ++i) EXPECT_EQ(again[i].Rate, b[i].Rate);
  }
  for (const char* text : {"1A:0.5,2B:0,", "1A:0.5,zz", "zz:1e-300,0:3,"}) {
    SCOPED_TRACE(text);
    TFeesAssetClassesPr d, again;
    ReadFeesAssetClasses(text, d);
    ReadFeesAssetClasses(WriteFeesAssetClasses(d), again);
    EXPECT_EQ(WriteFeesAssetClasses(again), WriteFeesAssetClasses(d));
  }
}

// Decoding moves the settings text into the account's fields and encoding writes it back. The text
// after the first round is the reference for the second, so unreadable or out-of-range values may
// be replaced once but must then stay put. Empty text has to pass as well.
TEST(AccountTexts, SettingsOfTheAccountClassesWriteBackEqual) {
  const char* texts[] = {
      "RATE=4.5\r\nDEDUCTFEEFROMACC=Yes\r\nAddFeesPr=2\r\nAddFeesAssetClasses=1A:0.5,\r\n"
      "CURHOLD=1|0|0|5,1,0,2,8,1,10\r\nCGOverTime=2030:0.4\r\nStatementDate=45000\r\n",
      "RATE=four\nAddFeesPr=9\nCURHOLD=4|zz|x|q:w\nPortACB=1e999\nAddFeesPrBr=0:x\nAddFeesAssetClasses=1A:-1,\n",
      "",
  };
  for (const char* text : texts) {
    for (std::int32_t id : {948, 2232, 6213}) {
      SCOPED_TRACE(std::to_string(id) + ": " + text);
      // A new plan for each text and entry keeps settings from one combination out of the next.
      PlanFixture fx;
      zqtest::AddAccountEntries(*fx.Chart);
      TPortfolio* a = zqtest::LoadedAccount(fx, id, fx.Paul);
      a->SpecProps().SetText(text);
      a->DecodeSpecProps();
      a->EncodeSpecProps();
      const std::string once = a->SpecProps().Text();
      a->DecodeSpecProps();
      a->EncodeSpecProps();
      EXPECT_EQ(a->SpecProps().Text(), once);
      TPortTransIn* t = a->TransInItem();
      TPay* pay = fx.AddPay(t, 2025, 100, {{fx.Paul, 60}, {fx.Mary, 40}});
      // Three fields go in and two come out. The pay is added before the first decoding, so the
      // shortening to "a;b;" happens in that round and must not go further in the second.
      pay->SetProps("a;b;c;");
      t->SpecProps().SetText(text);
      t->DecodeSpecProps();
      t->EncodeSpecProps();
      const std::string props = pay->Props(), settings = t->SpecProps().Text();
      EXPECT_EQ(props, "a;b;");
      t->DecodeSpecProps();
      t->EncodeSpecProps();
      EXPECT_EQ(pay->Props(), props);
      EXPECT_EQ(t->SpecProps().Text(), settings);
    }
  }
}

}  // namespace
