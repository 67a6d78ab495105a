// The base balance keeps what each account expression decodes to, keyed by what the decoding
// reads: every input changed in turn between two builds changes what the build posts.
#include <gtest/gtest.h>

#include <string>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

struct KeptPlan {
  explicit KeptPlan(TProduct p = PROD_KX) : fx(p) {
    fx.AddEntry(210, 0, 2);
    fx.AddEntry(211, 0, 2, FP_DIV);
  }
  zqtest::PlanFixture fx;
  TModelData& md() { return *fx.Model; }
  // An item of the entry with the accounts, Paul's, paying 100 a year from its start to 2026.
  TFinItem* Item(std::int32_t entry, const std::string& accounts, TDateTime start = EncodeDate(2024, 1, 1)) {
    TFinItem* fi = fx.NewItem(entry);
    fi->SetAccounts(accounts);
    fi->SetdtStart(start);
    fi->SetdtEnd(EncodeDate(2026, 12, 31));
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(fx.Paul, kOwnerFlagOwner);
    for (int y = YearOf(start); y <= 2026; ++y) fx.AddPay(fi, y, 100, {{fx.Paul, 100}});
    return fi;
  }
  // Paul's value of the account in the year after the base balance is built again.
  double Built(const std::string& acc, std::int32_t year) {
    md().CalcBaseBalance(-1, false);
    const TAccountDate* d = md().Balance->FindAccountDate(acc, year);
    return d ? d->FindVal(fx.Paul->ID) : 0;
  }
};

TEST(BaseBalanceKeptDecoding, EachInputOfAnExpressionChangedInTurnChangesWhatIsPosted) {
  KeptPlan t;
  // The expression's text.
  TFinItem* fi = t.Item(210, "I1,*TI_CG:0.5");
  EXPECT_EQ(t.Built("TI_CG", 2025), 50);
  fi->SetAccounts("I1,*TI_CG:0.25");
  EXPECT_EQ(t.Built("TI_CG", 2025), 25);
  // The capital gains rate.
  fi->SetAccounts("I1,*TI_CG:CGR");
  t.md().SetCGRATE(CurYear, 0.5);
  EXPECT_EQ(t.Built("TI_CG", CurYear), 50);
  t.md().SetCGRATE(CurYear, 0.75);
  EXPECT_EQ(t.Built("TI_CG", CurYear), 75);
  // The item's "TaxProc" setting, read at every build.
  fi->SetAccounts("I1,*TI_XX:TaxProc");
  fi->SpecProps().SetValue("TaxProc", "40");
  EXPECT_EQ(t.Built("TI_XX", 2025), 40);
  fi->SpecProps().SetValue("TaxProc", "20");
  EXPECT_EQ(t.Built("TI_XX", 2025), 20);
  // An account of the item's own: two items of the same text post to accounts of their own.
  fi->SetAccounts("I1");
  TFinItem* a = t.Item(210, "E1_Xn_T");
  TFinItem* b = t.Item(210, "E1_Xn_T");
  t.md().CalcBaseBalance(-1, false);
  for (TFinItem* x : {a, b})
    EXPECT_EQ(t.md().Balance->FindVal("E1_Xn" + std::to_string(x->ItemID()) + "_T", 2025, t.fx.Paul->ID, 0), 100);
}

TEST(BaseBalanceKeptDecoding, TheSameTextDecodesByThePlansProduct) {
  // "T1s8" is a full-year account of the corporate chart and not of the personal one. An item of
  // an entry prorated from the plan's date, on 1 July, posts the whole current year there and
  // half of it here.
  const TDateTime before = EncodeDate(2022, 1, 1);
  KeptPlan personal;
  personal.Item(211, "I1,T1s8", before);
  KeptPlan corporate(PROD_RJ);
  corporate.Item(211, "I1,T1s8", before);
  TCurDateGuard july(std::int32_t(EncodeDate(2024, 7, 1)));
  EXPECT_EQ(personal.Built("T1s8", 2024), 50);
  EXPECT_EQ(corporate.Built("T1s8", 2024), 100);
  EXPECT_EQ(personal.Built("T1s8", 2024), 50);
}

TEST(BaseBalanceKeptDecoding, AnEntryAccountListsEachAccountOfItsItemsTextsOnce) {
  struct Case {
    const char* first;
    const char* second;
    const char* listed;
  } cases[] = {
      {"I1,E1", "I1,E1", "I1,E1"},
      {"I1,E1", "I1", "I1,E1"},
      {"I1,E1", "I1,E1,A1", "I1,E1,A1"},
      {"I1,E1X", "I1,E1", "I1,E1X,E1"},
      {"I1,E1", "I1,E1X", "I1,E1,E1X"},
      {"I1,E1", "E1,I1", "I1,E1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    KeptPlan t;
    t.Item(210, c.first);
    t.Item(210, c.second);
    t.md().CalcBaseBalance(-1, false);
    EXPECT_EQ(t.md().Balance->Find("210")->Accounts, c.listed);
  }
}

}  // namespace
