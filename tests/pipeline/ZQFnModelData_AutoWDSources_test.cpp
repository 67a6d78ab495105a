// The withdrawal sources of a participant in order, the set-up text of the automatic withdrawals,
// the liabilities to pay down and the education cash sources.
#include <gtest/gtest.h>

#include "items/loans/ZQFnRevMortgage.h"

#include <string>
#include <vector>

#include "items/plans/ZQFnRESP.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/PensionTestUtil.h"

namespace {

using namespace zq;
using zqtest::ClassEntry;
using zqtest::OwnedItem;
using zqtest::PlanFixture;

// "key:item name" of each line.
std::vector<std::string> Lines(const TStringList& l) {
  std::vector<std::string> r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(l.Strings(i) + ":" + ObjectItem(l.Objects(i))->FName);
  return r;
}

struct SourcesPlan {
  PlanFixture fx;
  TModelData& md() { return *fx.Model; }
  TFinItem* Item(std::int32_t entry, icl::TItemClassId cls, TParty* owner, const std::string& name,
                 TFinItem* parent = nullptr) {
    TFinItem* fi = OwnedItem(fx, ClassEntry(fx, entry, cls), owner, parent);
    fi->FName = name;
    fi->ItemRETAUTOWD = fi->ItemASSETAUTOWD = true;
    return fi;
  }
  // A home (its entry in the home group) with a line of credit secured on it.
  TFinItem* HomeLine(TParty* owner, const std::string& name) {
    TEntry* home = fx.Entry(310) ? fx.Entry(310) : fx.AddEntry(310, 0, 2);
    home->Groups.Include(EGRP_HOME);
    TFinItem* h = OwnedItem(fx, home, owner);
    return Item(311, icl::TLineOfCredit, owner, name, h);
  }
};

TEST(ListRetAutoWD, NumberedSourcesFirstThenUnnumberedThenHomeDebts) {
  SourcesPlan t;
  t.Item(300, icl::TRRSP, t.fx.Paul, "two")->SpecProps().SetValue("AUTOWDORD", "2");
  t.Item(301, icl::TRRIF, t.fx.Paul, "none");
  t.Item(302, icl::TPortfolioX, t.fx.Paul, "ten")->SpecProps().SetValue("AUTOWDORD", "10");
  t.Item(303, icl::TRRIF, t.fx.Paul, "bad")->SpecProps().SetValue("AUTOWDORD", "-3");
  TFinItem* line = t.HomeLine(t.fx.Paul, "line");
  // Reverse mortgages on the home: one paying a lump sum is no source, one paying yearly is.
  for (bool lumpSum : {true, false}) {
    TFinItem* rm = t.Item(313, icl::TRevMortgage, t.fx.Paul, lumpSum ? "lump sum" : "yearly", line->Parent());
    ASSERT_NE(ItemAs<TRevMortgage>(rm), nullptr);
    ItemAs<TRevMortgage>(rm)->isLumpSum = lumpSum;
  }
  t.Item(304, icl::TRRIF, t.fx.Mary, "Mary's");
  TStringList l;
  t.md().ListRetAutoWD(l, t.fx.Paul->ID, false);
  EXPECT_EQ(Lines(l),
            (std::vector<std::string>{"2 002:two", "2 010:ten", "2 011:none", "2 012:line", "2 013:yearly"}));
  // Unmarked sources count only when every source is asked for.
  t.md().FindByEntryID({301})->ItemRETAUTOWD = false;
  TStringList marked, all;
  t.md().ListRetAutoWD(marked, t.fx.Paul->ID, false);
  t.md().ListRetAutoWD(all, t.fx.Paul->ID, true);
  EXPECT_EQ(marked.Count(), 4);
  EXPECT_EQ(all.Count(), 5);
}

TEST(ListAssetAutoWD, LockedInPlansAndLinesPastTheirStartAgeAreNoSources) {
  SourcesPlan t;
  TFinItem* lira = t.Item(300, icl::TRRSP, t.fx.Paul, "lira");
  ItemAs<TRRSP>(lira)->RRSPType = RRSP_LIRA;
  TFinItem* liraNumbered = t.Item(300, icl::TRRSP, t.fx.Paul, "lira numbered");
  ItemAs<TRRSP>(liraNumbered)->RRSPType = RRSP_LIRA;
  liraNumbered->SpecProps().SetValue("RRSPAUTOWDORD", "1");
  ItemAs<TRRSP>(t.Item(300, icl::TRRSP, t.fx.Paul, "spousal"))->RRSPType = RRSP_SPS;
  t.Item(301, icl::TBankAccount, t.fx.Paul, "bank")->SpecProps().SetValue("RRSPAUTOWDORD", "5");
  // Paul is 54 in 2024: a line usable from 50 is past its start, one from 60 is not.
  t.HomeLine(t.fx.Paul, "from 50")->SpecProps().SetValue("AUTOWDSTART", "50");
  t.HomeLine(t.fx.Paul, "from 60")->SpecProps().SetValue("AUTOWDSTART", "60");
  // A line of credit on nothing of the home is no source.
  t.Item(312, icl::TLineOfCredit, t.fx.Paul, "unsecured");
  TStringList l;
  t.md().ListAssetAutoWD(l, t.fx.Paul->ID, false);
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"2 005:bank", "2 006:spousal", "2 007:from 60"}));
}

TEST(AutoWDSettingsToStr, EachSwitchedOnParticipantWithItsSources) {
  SourcesPlan t;
  t.fx.RemoveBodies();
  // Bank accounts are plan sources too: these are marked as asset sources only.
  auto item = [&](icl::TItemClassId cls, std::int32_t entry, TParty* owner, std::int32_t id) {
    TFinItem* fi = t.Item(entry, cls, owner, std::to_string(id));
    fi->SetItemID(id);
    fi->ItemRETAUTOWD = cls != icl::TBankAccount;
  };
  item(icl::TRRIF, 300, t.fx.Paul, 12);
  item(icl::TRRIF, 300, t.fx.Paul, 15);
  item(icl::TBankAccount, 301, t.fx.Paul, 7);
  item(icl::TBankAccount, 301, t.fx.Paul, 8);
  item(icl::TBankAccount, 301, t.fx.Mary, 30);
  t.fx.Paul->SetTaxVal(TAX_RETWDAUTO, 1);
  t.fx.Paul->SetTaxVal(TAX_ASSETWDAUTO, 1);
  t.fx.Mary->SetTaxVal(TAX_ASSETWDAUTO, 1);
  // The joint pseudo-party and the child have both switches off: they add nothing.
  EXPECT_EQ(t.md().AutoWDSettingsToStr(), "2;12,152;7,8|3;3;30");
  t.fx.Paul->SetTaxVal(TAX_RETWDAUTO, 0);
  t.fx.Paul->SetTaxVal(TAX_ASSETWDAUTO, 0);
  EXPECT_EQ(t.md().AutoWDSettingsToStr(), "3;3;30");
}

TEST(ListLiabilitiesAutoPD, KeyedByTheirPayDownOrderAndFilteredByTheSwitch) {
  SourcesPlan t;
  TFinItem* a = t.Item(300, icl::TLineOfCredit, t.fx.Paul, "a");
  TFinItem* b = t.Item(301, icl::TRevMortgage, t.fx.Paul, "b");
  t.Item(302, icl::TAnnuity, t.fx.Paul, "annuity");
  t.Item(300, icl::TLineOfCredit, t.fx.Mary, "Mary's");
  // A line under a line is not visited: the outer one is listed.
  t.Item(300, icl::TLineOfCredit, t.fx.Paul, "inner", a);
  // In the personal products the pay-down switch of a party is its contribution tick.
  a->SetContribChecked(t.fx.Paul->ID, true);
  a->SetPartyAutoPayDown(t.fx.Paul->ID, true, 2);
  b->SetPartyAutoPayDown(t.fx.Paul->ID, false, 1);
  TStringList all, on;
  t.md().ListLiabilitiesAutoPD(all, t.fx.Paul->ID, true, false);
  t.md().ListLiabilitiesAutoPD(on, t.fx.Paul->ID, false, false);
  EXPECT_EQ(Lines(all), (std::vector<std::string>{"1:b", "2:a"}));
  EXPECT_EQ(Lines(on), (std::vector<std::string>{"2:a"}));
}

TEST(ListEducationCashSource, KeyedByTheirOrderWithNinetyNineForNone) {
  SourcesPlan t;
  TFinItem* first = t.Item(300, icl::TPortfolioX, t.fx.Kid, "first");
  first->SpecProps().SetValue("EDCAUTOPDORDER", "10");
  first->SpecProps().SetValue("EDCAUTOPD", "1");
  TFinItem* none = t.Item(300, icl::TPortfolioX, t.fx.Kid, "none");
  none->SpecProps().SetValue("EDCAUTOPD", "1");
  t.Item(300, icl::TPortfolioX, t.fx.Kid, "off")->SpecProps().SetValue("EDCAUTOPDORDER", "01");
  TStringList l;
  t.md().ListEducationCashSource(l, t.fx.Kid->ID, false);
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"10:first", "99:none"}));
}

}  // namespace

namespace {

TEST(GetTFSALimits, RoomGrowsByTheLimitAndLastYearsWithdrawalsLessContributions) {
  SourcesPlan t;
  TIndDblList room;
  t.md().GetTFSALimits(room, t.fx.Paul, -1);
  EXPECT_EQ(room.Count(), 0);  // no TFSA
  TFinItem* tfsa = t.Item(300, icl::TTFSA, t.fx.Paul, "tfsa");
  // The children are all made before they take their roles: a new child binds the account's
  // roles afresh.
  std::vector<std::pair<TAutoPayChild, TFinItem*>> roles;
  auto child = [&](TAutoPayChild role, std::initializer_list<std::pair<std::int32_t, double>> pays) {
    TFinItem* c = t.fx.NewItem(t.fx.Entry(100), tfsa);
    for (auto [y, v] : pays) t.fx.AddPay(c, y, v, {{t.fx.Paul, 100}});
    roles.emplace_back(role, c);
  };
  child(TAutoPayChild::TFSALimit, {{2024, 7000}, {2025, 7000}});
  child(TAutoPayChild::DCPWD, {{2024, 500}});
  child(TAutoPayChild::YourConD, {{2024, 2000}});
  child(TAutoPayChild::ContribUnusedLimit, {{2024, 3000}});
  for (auto [role, c] : roles) ASSERT_TRUE(zqtest::SetRoleChild(tfsa, role, c));
  // The person's entered room, less this year's limit the account's limit child holds: 1000.
  t.fx.Paul->SetTaxVal(TAX_TFSAOVERRIDE, 1);
  t.fx.Paul->SetTaxVal(TAX_UNUSEDTFSA, 8000);
  t.md().GetTFSALimits(room, t.fx.Paul, -1);
  // 2024: 1000 + 7000 - 2000; 2025: what the limit contribution left (3000) + 7000 + the 500
  // withdrawn in 2024; then nothing more.
  EXPECT_EQ(room.GetVal(2024), 6000);
  EXPECT_EQ(room.GetVal(2025), 10500);
  EXPECT_EQ(room.GetVal(2060), 10500);
  EXPECT_EQ(room.Count(), 2060 - 2024 + 1);
  // With a last year the room is what is left after the limit contributions.
  t.md().GetTFSALimits(room, t.fx.Paul, 2025);
  EXPECT_EQ(room.Count(), 2);
  EXPECT_EQ(room.GetVal(2024), 3000);
  EXPECT_EQ(room.GetVal(2025), 10500);
}

TEST(ClearEducationAutoWDValues, AnEducationPlanTakesBackTheChildsWithdrawals) {
  PlanFixture fx;
  auto* resp = zqtest::PensionPlan<TRESP>(fx, zqtest::pensions::kRESP, fx.Kid, 2024, 2040);
  ASSERT_TRUE(resp && resp->Withdraw);
  resp->AfterLoaded();
  fx.AddPay(resp->Withdraw, 2030, 3000, {{fx.Kid, 100}});
  resp->AutoWDLastYear = 2035;
  fx.Model->ClearEducationAutoWDValues(resp, fx.Kid);
  EXPECT_EQ(resp->Withdraw->NomValByYear(2030), 0);
  EXPECT_EQ(resp->AutoWDLastYear, 0);
  EXPECT_EQ(resp->RESPBeneficiaries->Find(fx.Kid)->WdType, RESPWD_Custom);
}

TEST(ClearEducationCashSourceAndUse, ClearsTheWithdrawalsOfTheChildsMarkedSources) {
  SourcesPlan t;
  TFinItem* fund = t.Item(300, icl::TPortfolioX, t.fx.Kid, "fund");
  fund->SpecProps().SetValue("EDCAUTOPD", "1");
  TFinItem* wd = t.fx.NewItem(t.fx.Entry(100), fund);
  t.fx.AddPay(wd, 2030, 4000, {{t.fx.Kid, 100}});
  zqtest::SetRoleChild(fund, TAutoPayChild::Withdraw, wd);
  t.fx.Kid->SetTaxStatus(5);  // a dependant
  ASSERT_TRUE(t.fx.Kid->IsEducationChild());
  // Off for the child: nothing happens.
  t.md().ClearEducationCashSourceAndUse();
  EXPECT_EQ(wd->Pays()->Count(), 1);
  t.fx.Kid->SetTaxVal(TAX_EDUCATIONAUTOPD, 1);
  t.md().ClearEducationCashSourceAndUse();
  EXPECT_EQ(wd->Pays()->Count(), 0);
  EXPECT_FALSE(t.md().ClearingAutoCalculatedPays);
}

}  // namespace
