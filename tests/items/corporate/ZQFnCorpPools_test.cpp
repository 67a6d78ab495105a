// The corporation's settings and tax-pool items: settings keys, pays built from their inputs and
// the sharing of the small business deduction in a group.
#include "items/corporate/ZQFnCorpPools.h"
#include "items/corporate/ZQFnKeyEmpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnPay.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {
namespace {

using namespace zq;

struct CorpPoolsTest : ::testing::Test, PlanFixture {
  CorpPoolsTest() { AddCorpPoolEntries(*Chart); }

  // An item of the entry with its result children, owned by Owner, from 2020 to 2040.
  template <class T>
  T* Make(std::int32_t EntryID, TParty* Owner) {
    TFinItem* item = NewItem(EntryID);
    item->ItemOwners = std::make_unique<TItemOwners>();
    // A null Owner leaves the item with an empty owner list instead of no list.
    if (Owner) item->ItemOwners->AddShare(Owner, 100);
    item->SetdtStart(EncodeDate(2020, 1, 1));
    item->SetdtEnd(EncodeDate(2040, 12, 31));
    // Only the entry's direct children are made, and they exist before AfterLoaded runs. Tests
    // read child pointers such as NERefund straight after this helper returns.
    for (const auto& c : Entry(EntryID)->Children) NewItem(c.get(), item);
    item->AfterLoaded();
    T* t = ItemAs<T>(item);
    EXPECT_NE(t, nullptr);
    return t;
  }

  TCorporation* NewCorp(std::int32_t ID) {
    auto c = std::make_unique<TCorporation>();
    c->ID = ID;
    // The UID is derived from the ID, 303 giving 5303, so corporations made with different IDs
    // also differ in UID.
    c->UID = std::uint32_t(5000 + ID);
    c->fBirthday = EncodeDate(2000, 6, 1);
    c->LifeExp = EncodeDate(2100, 6, 1);
    // The pointer is taken before the move, after which c is empty. The model's participant list
    // owns the corporation from then on, and the caller must not delete it.
    TCorporation* raw = c.get();
    Model->Participants.Add(std::move(c));
    return raw;
  }
};

TEST_F(CorpPoolsTest, NewCorpValueDefaultsAndOldFileKeys) {
  auto* v = Make<TCorpValue>(corppools::kCorpValue, Corp);
  v->AfterNewCreated(nullptr);
  EXPECT_EQ(v->ValueType, CVAL_EQL);
  EXPECT_TRUE(v->InclGdwl);
  EXPECT_EQ(v->PTBPcnt, 100);
  EXPECT_EQ(v->MEarn, 1.0);
  EXPECT_EQ(v->ShareCE, 50);
  EXPECT_EQ(v->ShareABV, 50);
  ASSERT_NE(v->FutEarnDisc, nullptr);

  // A file written before "InclDiv" and "Pbk" existed.
  v->SpecProps().SetText("");
  // With only the keys ending in "l" present, the single stored 7 has to serve both Pbk and
  // PbkStart, and InclDiv comes out as true.
  v->SpecProps().SetValue("Pbkl", "7");
  v->SpecProps().SetValue("MEarnl", "2.5");
  v->DecodeSpecProps();
  EXPECT_TRUE(v->InclDiv);
  EXPECT_EQ(v->Pbk, 7);
  EXPECT_EQ(v->PbkStart, 7);
  EXPECT_EQ(v->MEarn, 2.5);
}

TEST_F(CorpPoolsTest, CorpValueKeepsBothBookPeriods) {
  auto* v = Make<TCorpValue>(corppools::kCorpValue, Corp);
  v->AfterNewCreated(nullptr);
  v->Pbk = 3;
  v->PbkStart = 5;
  v->ShareCE = 30;
  v->InclSalary = true;
  v->EncodeSpecProps();
  // "Pbkl" holds PbkStart, not Pbk. Swapping the two keys would exchange the 3 and the 5 on the
  // next load.
  EXPECT_EQ(v->SpecProps().Values("Pbkl"), "5");
  EXPECT_EQ(v->SpecProps().Values("ShareCEl"), "30");
  // The fields are overwritten first, so the values checked below can only come from the stored
  // text.
  v->Pbk = v->PbkStart = 0;
  v->ShareCE = 0;
  v->InclSalary = false;
  v->DecodeSpecProps();
  EXPECT_EQ(v->Pbk, 3);
  EXPECT_EQ(v->PbkStart, 5);
  EXPECT_EQ(v->ShareCE, 30);
  EXPECT_TRUE(v->InclSalary);
}

TEST_F(CorpPoolsTest, DamagedCorpValueSettingsGiveDefaults) {
  auto* v = Make<TCorpValue>(corppools::kCorpValue, Corp);
  v->SpecProps().SetValue("ValueType", "99");
  v->SpecProps().SetValue("Pbkl", "1e300");
  v->SpecProps().SetValue("PTBPcnt", "abc");
  v->DecodeSpecProps();
  // An unknown type number, a number too large for the field and text that is no number each fall
  // back to a fixed value instead of stopping the load. These differ from the defaults of a new
  // item, which are CVAL_EQL and 100.
  EXPECT_EQ(v->ValueType, CVAL_VPS);
  EXPECT_EQ(v->Pbk, 0);
  EXPECT_EQ(v->PTBPcnt, 0);
}

TEST_F(CorpPoolsTest, ITCListsGoThroughYearlyPays) {
  auto* itc = Make<TITCCfwd>(corppools::kITC, Corp);
  itc->QProp.PutVal(2024, 10);
  itc->SRED.PutVal(2027, 5);
  itc->EncodeSpecProps();
  // The lists hold only 2024 and 2027, but one pay is written for every year from the earliest to
  // the latest, with zeros in between. Each pay's text carries QProp first and SRED second.
  ASSERT_EQ(itc->Pays()->Count(), 4);
  const char* props[] = {"10,0,0", "0,0,0", "0,0,0", "0,5,0"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(itc->Pays()->Get(i)->Year(), 2024 + i);
    EXPECT_EQ(itc->Pays()->Get(i)->Props(), props[i]);
    EXPECT_EQ(itc->Pays()->Get(i)->ShareVal(Corp), 100);
  }
  itc->QProp.Clear();
  itc->SRED.Clear();
  itc->DecodeSpecProps();
  // Decoding fills every list for every pay year, so QProp returns with four entries although one
  // was put in, and the list that was never filled gets four as well.
  EXPECT_EQ(itc->QProp.Count(), 4);
  EXPECT_EQ(itc->QProp.GetVal(2024), 10);
  EXPECT_EQ(itc->SRED.GetVal(2027), 5);
  EXPECT_EQ(itc->PreProdMin.Count(), 4);

  // Short or damaged pay text reads as zeros.
  itc->Pays()->Get(0)->SetProps("x");
  itc->DecodeSpecProps();
  EXPECT_EQ(itc->QProp.GetVal(2024), 0);

  itc->QProp.Clear();
  itc->SRED.Clear();
  itc->PreProdMin.Clear();
  itc->EncodeSpecProps();
  // With all lists empty there is no year range, and the pays of the earlier encoding are removed.
  EXPECT_EQ(itc->Pays()->Count(), 0);
}

TEST_F(CorpPoolsTest, FilmCreditRunsToRepeatYear) {
  auto* f = Make<TFilmCredit>(corppools::kFilm, Corp);
  f->ProdCost = 1000000;
  f->SalPaid = 500000;
  f->RemCorp = 300000;
  f->RepeatYear = 2026;
  f->FinishEdit();
  // The first pay falls in the year the item gives for the current date, not in its start year
  // 2020. RepeatYear is included, hence the + 1 in the count.
  const std::int32_t from = YearOf(f->ToFinDate(CurDate));
  ASSERT_EQ(f->Pays()->Count(), 2026 - from + 1);
  EXPECT_EQ(f->Pays()->Get(0)->Year(), from);
  // Labour of 500000 + 300000 is more than the credit accepts. At the 25 percent seen in the next
  // case, 150000 corresponds to 600000, which is 60 percent of the production cost.
  for (int i = 0; i < f->Pays()->Count(); ++i) EXPECT_DOUBLE_EQ(f->Pays()->Get(i)->NomVal(), 150000);

  // Labour below the limit, and past qualified labour above everything.
  f->SalPaid = 100000;
  f->RemCorp = 0;
  EXPECT_DOUBLE_EQ(f->Credit(), 25000);
  f->QLEPast = 700000;
  // Past labour is subtracted from what qualifies, and 700000 exceeds the 100000 of this case; the
  // credit stops at 0 and does not turn negative.
  EXPECT_EQ(f->Credit(), 0);
  f->RepeatYear = from - 1;
  f->CalcAll();
  // A repeat year before the first pay year gives an empty list, and the pays built earlier are
  // gone.
  EXPECT_EQ(f->Pays()->Count(), 0);

  f->EncodeSpecProps();
  f->QLEPast = 0;
  f->DecodeSpecProps();
  EXPECT_EQ(f->QLEPast, 700000);
  EXPECT_EQ(f->RepeatYear, from - 1);
}

TEST_F(CorpPoolsTest, RefundableTaxPays) {
  auto* r = Make<TRDTOH>(corppools::kRDTOH, Corp);
  ASSERT_NE(r->NERefund, nullptr);
  r->Cfwd->SetValue(400);
  r->Refund->SetValue(70);
  // The shorter end date limits the refund pays, which run up to the item's last year.
  r->SetdtEnd(EncodeDate(2027, 12, 31));
  r->CalcAll();
  r->CalcAll();  // rebuilt, not added to
  ASSERT_EQ(r->Cfwd->Pays()->Count(), 1);
  // The carry-forward is a single pay in the year before the corporation's current one, while the
  // refund is repeated every year from the year before the current date through 2027.
  EXPECT_EQ(r->Cfwd->Pays()->Get(0)->Year(), Corp->GetCurrentYear() - 1);
  EXPECT_EQ(r->Cfwd->Pays()->Get(0)->NomVal(), 400);
  const std::int32_t from = YearOf(r->ToFinDate(CurDate)) - 1;
  ASSERT_EQ(r->Refund->Pays()->Count(), 2027 - from + 1);
  EXPECT_EQ(r->Refund->Pays()->Get(0)->NomVal(), 70);
  EXPECT_EQ(r->Refund->Pays()->Get(0)->ShareVal(Corp), 100);
}

TEST_F(CorpPoolsTest, BalanceSheetFigures) {
  auto* b = Make<TBalanceSheetDetails>(corppools::kSheet, Corp);
  EXPECT_NE(b->AmtPayable, nullptr);
  EXPECT_FALSE(b->CanPowerBILevels());
  // The figures pass through the item's text properties. All of them, 2.5 and the negative one
  // included, have an exact binary form, so they can be compared without a tolerance.
  const double in[7] = {1, 2.5, 3, 4, 5, 6, -7};
  b->SetValues(2024, in);
  EXPECT_EQ(b->SpecProps().Values("ContrSurpl"), "2.5");
  double out[7], pr[7];
  b->GetValues(2024, out, pr);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(out[i], in[i]);
    EXPECT_EQ(pr[i], 0);
  }
}

TEST_F(CorpPoolsTest, AssociatedGroupSharesTheDeduction) {
  TCorporation* corp2 = NewCorp(303);
  TCorporation* corp3 = NewCorp(304);
  // All three are associated and claim the deduction, so the private-corporation flag set below is
  // the only thing that separates corp3 from the other two.
  for (TCorporation* c : {Corp, corp2, corp3}) {
    c->CorpFlags.Include(CORPF_ASSOC);
    c->CorpFlags.Include(CORPF_SBD);
  }
  Corp->CorpFlags.Include(CORPF_CCPC);
  corp2->CorpFlags.Include(CORPF_CCPC);  // corp3 is not a private corporation: left out
  TSBD* s1 = Make<TSBD>(corppools::kSBD, Corp);
  TSBD* s2 = Make<TSBD>(corppools::kSBD, corp2);
  TSBD* s3 = Make<TSBD>(corppools::kSBD, corp3);
  const std::int32_t year = YearOf(s1->ToFinDate(CurDate));
  AddPay(s1->SBD, year, 300, {{Corp, 100}});
  AddPay(s2->SBD, year, 200, {{corp2, 100}});
  // This pay belongs to Paul on purpose: setting the group's shares must also hand it back to
  // corp2.
  AddPay(s2->SBD, year + 1, 200, {{Paul, 100}});
  AddPay(s3->SBD, year, 500, {{corp3, 100}});

  TSharesList sl;
  s1->ListSBD(sl);
  // The list has one share per qualifying corporation, holding the amount of the current year and
  // not a percent.
  ASSERT_EQ(sl.Count(), 2);
  EXPECT_EQ(sl.ShareVal(Corp), 300);
  EXPECT_EQ(sl.ShareVal(corp2), 200);

  TSharesList set;
  set.AddShare(Corp, 450);  // corp2 is missing from the list: 0 in every year
  // The call on corp2's item also changes the item of Corp, so any member's item can set the
  // shares of the whole group.
  s2->SetSBD(set);
  EXPECT_EQ(s1->SBD->PayByYear(year)->NomVal(), 450);
  EXPECT_EQ(s2->SBD->PayByYear(year)->NomVal(), 0);
  EXPECT_EQ(s2->SBD->PayByYear(year + 1)->NomVal(), 0);
  EXPECT_EQ(s2->SBD->PayByYear(year + 1)->ShareVal(corp2), 100);
  // A corporation outside the group keeps its amount when the shares are set.
  EXPECT_EQ(s3->SBD->PayByYear(year)->NomVal(), 500);
}

TEST_F(CorpPoolsTest, SalaryKeepsItsEmployeeAndAutomaticRange) {
  auto* s = Make<TRJEmpSal>(corppools::kSalary, Corp);
  s->AfterNewCreated(nullptr);
  EXPECT_EQ(s->Corp, Corp);
  ASSERT_NE(s->Employee, nullptr);
  EXPECT_EQ(s->Employee->ID, 1);  // the group of other employees
  s->Employee = Paul;
  s->SetAutoWD(2024, 2026);
  EXPECT_EQ(s->Pays()->Count(), 3);
  s->EncodeSpecProps();
  // Employee and the automatic range are cleared so that decoding has to restore them from the
  // text.
  s->Employee = nullptr;
  s->AutoWD = false;
  s->AutoWDYearTo = 0;
  s->DecodeSpecProps();
  EXPECT_EQ(s->Employee, Paul);
  EXPECT_EQ(s->Corp, Corp);
  EXPECT_TRUE(s->AutoWD);
  EXPECT_EQ(s->AutoWDYearTo, 2026);

  // A draw in October of the current year is spread over the three months left.
  TCurDateGuard october(std::int32_t(EncodeDate(2024, 10, 1)));
  // The pay is stored as a yearly rate: 6000 over 3 of 12 months is 6000 * 12 / 3 = 24000.
  s->SetAutoWDValue(2024, 6000);
  EXPECT_DOUBLE_EQ(s->PayByYear(2024)->NomVal(), 24000);
  s->SetAutoWDValue(2025, -500);
  // A negative draw is stored as 0.
  EXPECT_EQ(s->PayByYear(2025)->NomVal(), 0);
  s->SetAutoWDValue(2027, 100);  // outside the range
  // A year outside 2024-2026 is ignored and no pay is created for it.
  EXPECT_EQ(s->PayByYear(2027), nullptr);
  // Clearing ends the automatic mode only; the three pays stay as ordinary pays.
  s->ClearAutoWD();
  EXPECT_FALSE(s->AutoWD);
  EXPECT_EQ(s->Pays()->Count(), 3);
}

TEST_F(CorpPoolsTest, LossOfAKeyEmployeeIsPaidByTheCorporationOnly) {
  auto* l = Make<TRJEmpLossExp>(corppools::kEmplLoss, Corp);
  l->SetLossAmounts(5000, 2000, EncodeDate(2030, 5, 1));
  ASSERT_EQ(l->Severance->Pays()->Count(), 1);
  // The costs fall in the year after the event, so an event in May 2030 is paid in 2031.
  EXPECT_EQ(l->Severance->Pays()->Get(0)->Year(), 2031);
  EXPECT_EQ(l->Severance->Pays()->Get(0)->NomVal(), 5000);
  EXPECT_EQ(l->HireCharge->Pays()->Get(0)->NomVal(), 2000);
  EXPECT_EQ(l->HireCharge->Pays()->Get(0)->ShareVal(Corp), 100);

  auto* personal = Make<TRJEmpLossExp>(corppools::kEmplLoss, Paul);
  // The pay put in beforehand shows that an item owned by a person is emptied, not merely left
  // without new pays.
  AddPay(personal->Severance, 2025, 1);
  personal->SetLossAmounts(5000, 2000, EncodeDate(2030, 5, 1));
  EXPECT_EQ(personal->Severance->Pays()->Count(), 0);
  EXPECT_EQ(personal->HireCharge->Pays()->Count(), 0);
}

TEST_F(CorpPoolsTest, DefinedBenefitContributionOnTheEmployeesSalaries) {
  auto* s = Make<TRJEmpSal>(corppools::kSalary, Corp);
  s->Corp = Corp;
  s->Employee = Paul;
  auto* other = Make<TRJEmpSal>(corppools::kSalary, Corp);
  other->Corp = Corp;
  other->Employee = Mary;
  const double T = GetCPPMaxEarnings(2025, &Model->GovInflRate());
  // Twice the ceiling T puts exactly T into each of the two rate tiers. Mary's salary is there to
  // show that only the employee's own salaries count.
  AddPay(s, 2025, 2 * T, {{Corp, 100}});
  AddPay(other, 2025, 50000, {{Corp, 100}});
  auto* db = Make<TRJDBPContrib>(corppools::kDBContrib, Corp);
  db->Employee = Paul;
  // The employee has to be set first, because this call fills in the default rates and also
  // calculates the contribution from that employee's salaries.
  db->AfterNewCreated(nullptr);
  EXPECT_EQ(db->BSalRate, 7.0);
  EXPECT_EQ(db->ESalRate, 8.5);
  EXPECT_EQ(db->SalPcnt, 100.0);
  ASSERT_NE(db->Contrib, nullptr);
  ASSERT_EQ(db->Contrib->Pays()->Count(), 1);
  // BSalRate applies up to T and ESalRate to the part above it: 7 percent of T plus 8.5 percent of
  // T.
  EXPECT_NEAR(db->Contrib->Pays()->Get(0)->NomVal(), 0.07 * T + 0.085 * T, 1e-6);
  EXPECT_EQ(db->Contrib->Pays()->Get(0)->ShareVal(Corp), 100);

  db->SalPcnt = 50;  // half the salary: all of it in the first tier
  db->Calculate();
  // 50 percent of 2 * T is T, so nothing reaches the second tier.
  EXPECT_NEAR(db->Contrib->Pays()->Get(0)->NomVal(), 0.07 * T, 1e-6);
  db->EncodeSpecProps();
  db->SalPcnt = 0;
  db->DecodeSpecProps();
  EXPECT_EQ(db->SalPcnt, 50);
  EXPECT_EQ(db->Employee, Paul);
}

}  // namespace
}  // namespace zqtest
