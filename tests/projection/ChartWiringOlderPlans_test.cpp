// Plans saved before the chart gave the child care item its deduction child, the education item
// its tuition children, and the defined-benefit pension its membership and pension payments: read
// again, each item has what a new one has, and its money reaches the returns as a new item's does.
// The corpus couple is saved and read through the model file and recalculated through the real
// pipeline and the Canadian engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/more/ZQFnEducation.h"
#include "items/plans/ZQFnDBP.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace olderplans {
namespace {

using namespace zq;

// The corpus couple: Paul (90,000 of salary to 2034, the higher income), Mary (60,000 to 2036, the
// lower income), Emma (born June 2015, a dependant).
constexpr std::int32_t kPaul = 2, kMary = 3, kEmma = 40;

struct Couple {
  TModelInfoRec info;
  PlanFixture fx;
  explicit Couple(const std::string& File = std::string(ZQ_SOURCE_DIR) + "/corpus/kx_couple/FinItems.dat")
      : fx(PROD_KX, "", nullptr, &info) {
    info.LastEdit = 45000.5;
    fx.Model = std::make_unique<TModelData>(PROD_KX, &info, nullptr, nullptr, nullptr, File, fx.Chart.get());
    fx.Model->Load();
    CurrentModel = fx.Model.get();
  }
  TModelData& md() { return *fx.Model; }
  TParticipant* Person(std::int32_t ID) { return md().GetParticipantByID(ID); }
  void Recalc() { md().CalcBalance(-1, true, false, true); }
  double Get(const std::string& Account, std::int32_t Year, std::int32_t ID) {
    return md().Balance->FindVal(Account, Year, ID, 0);
  }
  TFinItem* ItemOf(std::int32_t Entry, std::int32_t ID) { return md().FindByEntryIDOwned({Entry}, ID, false); }
  // No automatic withdrawals, so that what a return deducts or credits moves nothing else of the
  // year.
  void NoDraws() {
    for (std::int32_t id : {kPaul, kMary}) {
      Person(id)->SetTaxVal(TAX_RETWDAUTO, 0);
      Person(id)->SetTaxVal(TAX_ASSETWDAUTO, 0);
    }
  }
  void Save(const std::string& File) { ASSERT_EQ(md().Save(File), TModelData::TSaveResult::Saved); }
};

std::vector<TFinItem*> ChildrenOf(TFinItem* Item, std::int32_t Entry) {
  std::vector<TFinItem*> out;
  for (TFinItem* c : Item->Children)
    if (c->Entry() && c->Entry()->EntryID == Entry) out.push_back(c);
  return out;
}

double ValueOf(TFinItem* Item, std::int32_t Entry, std::int32_t Year) {
  const std::vector<TFinItem*> c = ChildrenOf(Item, Entry);
  const TPay* p = c.empty() ? nullptr : c[0]->PayByYear(Year);
  return p ? p->Val() : 0;
}

// A new item of the entry for the owner, as the screen adds it, holding one pay of the year paid
// by the payer, its Props the screen's extra input.
TFinItem* Added(Couple& t, std::int32_t Entry, std::int32_t Owner, std::int32_t Year, double Value,
                std::int32_t Payer, const std::string& Props) {
  bool found = false;
  TFinItem* fi = t.md().AddEntry(nullptr, Entry, Owner, found, false, true);
  if (!fi) return nullptr;
  fi->ClearPays();
  TPay* p = t.fx.AddPay(fi, Year, Value);
  p->AddShare(t.Person(Payer), 100);
  p->SetProps(Props);
  t.md().CallItemAfterEdit(fi);
  return fi;
}

// Emma's child care of 6,000 in 2025 over 40 weeks, paid by Paul, saved without its deduction
// child: read again, the item has the child holding 40 x 125, and Mary deducts it.
TEST(ChartWiringOlderPlans, AChildCareItemSavedWithoutItsDeductionChildReadsAndDeducts) {
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  std::int32_t id = 0;
  {
    Couple t;
    t.NoDraws();
    TFinItem* care = Added(t, 6810, kEmma, 2025, 6000, kPaul, "40");
    ASSERT_NE(ItemAs<TChildCare>(care), nullptr);
    const std::vector<TFinItem*> ded = ChildrenOf(care, -681001);
    ASSERT_EQ(ded.size(), 1u);
    care->ExtractChild(ded[0]).reset();
    id = care->ItemID();
    t.Save(file);
  }
  Couple base;
  base.NoDraws();
  base.Recalc();
  Couple t(file);
  auto* care = ItemAs<TChildCare>(t.md().FindByID(id));
  ASSERT_NE(care, nullptr);
  ASSERT_EQ(ChildrenOf(care, -681001).size(), 1u) << "the deduction child";
  EXPECT_EQ(care->TaxDeduction, ChildrenOf(care, -681001)[0]);
  EXPECT_NEAR(ValueOf(care, -681001, 2025), 5000, 0.01) << "40 weeks x 125";
  t.Recalc();
  CurrentModel = &t.md();
  EXPECT_NEAR(t.Get("TD_NI_CH", 2025, kEmma), 5000, 0.01) << "Emma's claim";
  auto moved = [&](const char* a, std::int32_t who) { return t.Get(a, 2025, who) - base.Get(a, 2025, who); };
  EXPECT_NEAR(moved("E", kPaul), 6000, 0.01) << "Paul pays";
  EXPECT_NEAR(moved("TI1_XX", kMary) - moved("TI1", kMary), 5000, 0.01) << "Mary deducts";

  // Saved and read once more, the item keeps one deduction child.
  t.Save(file);
  Couple again(file);
  auto* care2 = again.md().FindByID(id);
  ASSERT_NE(care2, nullptr);
  EXPECT_EQ(ChildrenOf(care2, -681001).size(), 1u);
}

// Emma's tuition of 8,000 in 2033, paid by Paul, saved without the tuition children: read again,
// the item holds it as Emma's, and Paul's return takes the transfer of 5,000.
TEST(ChartWiringOlderPlans, AnEducationItemSavedWithoutItsTuitionChildrenReadsAndIsClaimed) {
  const std::int32_t tuition[] = {-680001, -680002, -680003, -680004};
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  std::int32_t id = 0;
  {
    Couple t;
    t.NoDraws();
    TFinItem* educ = Added(t, 6800, kEmma, 2033, 8000, kPaul, "");
    ASSERT_NE(ItemAs<TEducation>(educ), nullptr);
    for (std::int32_t e : tuition) {
      const std::vector<TFinItem*> c = ChildrenOf(educ, e);
      ASSERT_EQ(c.size(), 1u) << e;
      educ->ExtractChild(c[0]).reset();
    }
    id = educ->ItemID();
    t.Save(file);
  }
  Couple base;
  base.NoDraws();
  base.Recalc();
  Couple t(file);
  auto* educ = ItemAs<TEducation>(t.md().FindByID(id));
  ASSERT_NE(educ, nullptr);
  for (std::int32_t e : tuition) EXPECT_EQ(ChildrenOf(educ, e).size(), 1u) << e;
  EXPECT_NEAR(ValueOf(educ, -680001, 2033), 8000, 0.01) << "a dependant's tuition";
  for (std::int32_t e : {-680002, -680003, -680004}) EXPECT_EQ(ValueOf(educ, e, 2033), 0) << e;
  t.Recalc();
  CurrentModel = &t.md();
  EXPECT_NEAR(t.Get("TC_ED", 2033, kEmma), 8000, 0.01);
  EXPECT_NEAR(t.Get("FTax", 2033, kPaul) - base.Get("FTax", 2033, kPaul), -0.15 * 5000, 0.01)
      << "Paul's federal credit of the transfer";
}

// Paul's defined-benefit plan saved before the chart gave it its membership, pension payments and
// pension adjustment children, and while its member contributions posted nothing: read again, the
// plan has the three children, its contributions post as the chart's do, and a pension entered
// from 2030 is paid and taxed.
TEST(ChartWiringOlderPlans, ADefinedBenefitPlanSavedWithoutItsNewerChildrenGetsThemAndPays) {
  const std::int32_t newer[] = {-120005, -120006, -120007};
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  {
    Couple t;
    auto* plan = ItemAs<TDBP>(t.ItemOf(1200, kPaul));
    ASSERT_NE(plan, nullptr);
    for (std::int32_t e : newer) {
      const std::vector<TFinItem*> c = ChildrenOf(plan, e);
      ASSERT_EQ(c.size(), 1u) << e;
      plan->ExtractChild(c[0]).reset();
    }
    ASSERT_NE(plan->Contrib, nullptr);
    plan->Contrib->SetAccounts("");
    t.Save(file);
  }
  Couple base;
  base.Recalc();
  Couple t(file);
  auto* plan = ItemAs<TDBP>(t.ItemOf(1200, kPaul));
  ASSERT_NE(plan, nullptr);
  for (std::int32_t e : newer) EXPECT_EQ(ChildrenOf(plan, e).size(), 1u) << e;
  ASSERT_NE(plan->Contrib, nullptr);
  EXPECT_EQ(plan->Contrib->Accounts(), plan->Contrib->Entry()->Accounts) << "the contributions";
  EXPECT_FALSE(plan->Contrib->Accounts().empty());
  ASSERT_NE(plan->Ownership, nullptr) << "the membership";
  ASSERT_NE(plan->RetWD, nullptr) << "the pension payments";
  ASSERT_NE(plan->RRSPPA, nullptr) << "the pension adjustment";
  plan->isOverride = true;
  plan->OverrideVals = {12000};
  plan->WdStartDt = EncodeDate(2030, 1, 1);
  plan->EncodeSpecProps();
  t.md().CallItemAfterEdit(plan);
  t.Recalc();
  CurrentModel = &t.md();

  // The pension from 2030: cash, total income and pension income.
  EXPECT_NEAR(ValueOf(plan, -120001, 2029), 0, 0.01);
  for (std::int32_t y : {2030, 2034}) {
    SCOPED_TRACE(y);
    EXPECT_NEAR(ValueOf(plan, -120001, y), 12000, 0.01);
    EXPECT_NEAR(t.Get("TI_PEN1", y, kPaul) - base.Get("TI_PEN1", y, kPaul), 12000, 0.01);
  }
}

}  // namespace
}  // namespace olderplans
}  // namespace zqtest
