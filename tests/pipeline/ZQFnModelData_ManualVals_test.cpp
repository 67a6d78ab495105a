// Manual values kept before a recalculation and the RRIF meltdown; the dispositions of the
// seniors' home sale.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "foundation/QvUtils.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace {

using namespace zq;

int Row(const char* cls) { return ItemClassIndex(ItemClassByName(cls)); }

struct PlanItems {
  zqtest::PlanFixture fx;
  TRecalcCallsGuard guard{zqtest::QuietRecalcCalls()};
  TModelData& md = *fx.Model;
  TFinItem* Owned(std::int32_t entry, TParticipant* owner) {
    TFinItem* fi = fx.NewItem(entry);
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(owner, kOwnerFlagOwner);
    return fi;
  }
};

TEST(ManualValues, RRSPDeductionsKeepTheirTypedValuesByTheFirstProperty) {
  PlanItems t;
  t.fx.AddEntry(1200, Row("TRRSPDeduction"), 2);
  TFinItem* edited = t.Owned(1200, t.fx.Paul);
  TFinItem* computed = t.Owned(1200, t.fx.Paul);
  struct Case {
    const char* props;
    double manual;
  } cases[] = {{"1,250", 500}, {"0,250", -1}, {"x,250", -1}, {"", -1}};
  int year = 2024;
  for (const Case& c : cases) {
    t.fx.AddPay(edited, year, 500)->SetProps(c.props);
    t.fx.AddPay(computed, year, 500)->SetProps(c.props);
    ++year;
  }
  for (TPay* p : *computed->Pays()) p->ManualVal = 42;
  ItemAs<TRRSPDeduction>(edited)->EDITDED = true;
  t.md.SetRRSPsManualDedValues();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].props);
    EXPECT_EQ(edited->Pays()->Get(int(i))->ManualVal, cases[i].manual);
    EXPECT_EQ(computed->Pays()->Get(int(i))->ManualVal, 42);  // not user-edited: left alone
  }
}

TEST(ManualValues, RegisteredPlansKeepTheirTypedWithdrawals) {
  PlanItems t;
  t.fx.AddEntry(1307, Row("TRRIF"), 2);
  TFinItem* plan = t.Owned(1307, t.fx.Paul);
  TFinItem* wd = t.fx.NewItem(100, plan);
  t.fx.AddPay(wd, 2024, 700);
  t.fx.AddPay(wd, 2025, 800);
  TFinItem* noWD = t.Owned(1307, t.fx.Mary);
  ItemAs<TRetPlan>(plan)->RetWD = wd;
  t.md.SetRetWDManualValues();
  EXPECT_EQ(wd->Pays()->Get(0)->ManualVal, 700);
  EXPECT_EQ(wd->Pays()->Get(1)->ManualVal, 800);
  (void)noWD;
}

// Retirement savings plans of the meltdown, each with its withdrawals child of 900 in 2024 from
// the plan's first withdrawal year on.
struct MeltPlan : PlanItems {
  std::map<TFinItem*, TFinItem*> wd;
  MeltPlan() {
    fx.AddEntry(1239, Row("TRRSP"), 2);
    fx.AddEntry(1444, Row("TOAS_CPP"), 2);
  }
  TRetPlan* Plan(TParticipant* owner, const std::string& name, std::int32_t first) {
    auto* p = ItemAs<TRetPlan>(Owned(1239, owner));
    p->FName = name;
    wd[p] = fx.NewItem(100, p);
    wd[p]->SetdtStart(EncodeDate(first, 1, 1));
    wd[p]->SetdtEnd(EncodeDate(2060, 12, 31));
    fx.AddPay(wd[p], 2024, 900);
    p->RetWD = wd[p];
    return p;
  }
  double Withdrawal(TFinItem* p) { return wd[p]->Pays()->Get(0)->NomVal(); }
};

TEST(Meltdown, PlansOfParticipantsWhoAskForItMeltToZero) {
  MeltPlan t;
  t.fx.Paul->SetTaxVal(TAX_OPTRRSPMELTDOWN, 1);
  t.fx.Paul->RRIFMeltdownLastYear = -1;
  t.fx.Paul->RRIFMeltdownFirstYear = 2024;
  TRetPlan* early = t.Plan(t.fx.Paul, "early", 2020);
  TRetPlan* late = t.Plan(t.fx.Paul, "late", 2030);
  // Mary's plan melted before (its withdrawals were 500 then) and she switched the meltdown off
  // since: its withdrawals come back.
  TRetPlan* marys = t.Plan(t.fx.Mary, "marys", 2020);
  t.wd[marys]->Pays()->Get(0)->SetNomVal(500);
  marys->SaveWDValues();
  t.wd[marys]->Pays()->Get(0)->SetNomVal(0);
  marys->SubjectToMeltdown = true;
  t.md.MeltdownRetPlansForOAS();
  // Without a government pension item the last meltdown year is the current year, kept.
  EXPECT_EQ(t.fx.Paul->RRIFMeltdownLastYear, 2024);
  EXPECT_TRUE(early->SubjectToMeltdown);
  EXPECT_FALSE(late->SubjectToMeltdown);
  EXPECT_FALSE(marys->SubjectToMeltdown);
  EXPECT_EQ(t.Withdrawal(early), 0);
  EXPECT_EQ(t.Withdrawal(late), 900);
  EXPECT_EQ(t.Withdrawal(marys), 500);
  EXPECT_FALSE(t.md.DoingAutoRRIFMeltdown.Act);

  // With a government pension the last year is the year before its OAS start.
  MeltPlan u;
  u.fx.Mary->SetTaxVal(TAX_OPTRRSPMELTDOWN, 1);
  u.fx.Mary->RRIFMeltdownLastYear = -1;
  auto* pension = ItemAs<TOAS_CPP>(u.Owned(1444, u.fx.Mary));
  ASSERT_NE(pension, nullptr);
  pension->OASStartDate = EncodeDate(2035, 7, 1);
  u.md.MeltdownRetPlansForOAS();
  EXPECT_EQ(u.fx.Mary->RRIFMeltdownLastYear, 2034);
}

// ---------------------------------------------------------------------------------------------
// Dispositions of the seniors' home sale

TEST(HomeSale, EncodeAndApplyKeepsAnEarlierOwnSaleElseSellsAtTheDate) {
  PlanItems t;
  TFinItem* home = t.fx.NewItem(100);
  // The kind and the date of the home's own disposition.
  auto stored = [home] {
    TBenef b;
    home->DecodeDisp(&b, -1);
    return std::pair{b.DspType, b.DspDate()};
  };
  const TDateTime dt = EncodeDate(2040, 12, 31);
  // No own disposition: a sale at the date, whatever the beneficiaries hold.
  EXPECT_EQ(t.md.KXT_EncodeAndApplyDspProps(home, dt), "");
  EXPECT_EQ(stored().first, DSPSELL);
  EXPECT_EQ(stored().second, dt);
  EXPECT_FALSE(home->SpecProps().Values("DSP").empty());
  // An own sale dated before the date stays, and its text is the answer.
  TBenef own;
  own.DspType = DSPSELL;
  own.SetDspDate(EncodeDate(2030, 5, 1));
  own.DspParty = t.fx.Mary;
  own.DspVal = -1;
  home->EncodeDisp(&own, -1, -1);
  const std::string text = t.md.KXT_EncodeAndApplyDspProps(home, dt);
  EXPECT_EQ(stored().second, EncodeDate(2030, 5, 1));
  EXPECT_EQ(text, "-1,1," + FloatToStrDot(EncodeDate(2030, 5, 1)) + ",3,0,-1,0");
  TBenef back;
  t.md.KXT_DecodeDspProps(text, back);
  EXPECT_EQ(back.Participant, nullptr);
  EXPECT_EQ(back.DspParty, t.fx.Mary);
  EXPECT_EQ(back.DspDate(), EncodeDate(2030, 5, 1));
  EXPECT_EQ(back.DspVal, -1);
}

}  // namespace
