// Automatic pay-down settings and clearing, and financing: the expenses a loan finances, finding
// and creating a financing loan, and the terms and owners a loan takes from its item.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnOwned.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

// ---- small fakes of the model's item creation ----

// A loan of the loan family whose creation and recalculation are not under test: it notes the
// owners it was handed and counts its recalculations.
class TFinFakeLoan : public TMortgage {
public:
  using TMortgage::TMortgage;
  std::string NewOwners;
  int Recalculated = 0;
  void AfterNewCreated(TSharesList* slOwners) override { NewOwners = slOwners->AsString(); }
  void CalcAll() override { ++Recalculated; }
};
const TItemClassInfo kFinFakeLoan{"TFinFakeLoan", icl::TMortgage, &NewItem<TFinFakeLoan>, true};
const TItemClassInfo kFinLineOfCredit{"TFakeLineOfCredit", icl::TLineOfCredit,
                                       &NewItem<TOwned>, true};
const TItemClassInfo kFinFinanced{"TFakeFinanced", icl::TFinanced, &NewItem<TFinanced>, true};
const TItemClassInfo kFinVehicle{"TFakeVehicle", icl::TAsset, &NewItem<TFinanced>, true};

// A debt whose automatic pay-down goes into its first child.
class TFinPayDownDebt : public TFinItem {
public:
  using TFinItem::TFinItem;
  TFinItem* GetAutoPayDownEntry() const override {
    return Children.Empty() ? nullptr : Children[0];
  }
};
const TItemClassInfo kFinPayDownDebt{"TFinPayDownDebt", icl::TFinItem, &NewItem<TFinPayDownDebt>, true};

std::unique_ptr<TLoanProps> FinTerms(const std::string& hash, double expValue, TDateTime expDate,
                                  double loanValue, TDateTime loanStart) {
  auto p = std::make_unique<TLoanProps>();
  p->Hash = hash;
  p->ExpValue = expValue;
  p->ExpDate = expDate;
  p->LoanValue = loanValue;
  p->LoanStart = loanStart;
  p->Freq = MF_W;
  p->Amort = 25;
  p->IntRate = 0.05;
  p->MRTType = 2;
  p->RepayType = RepayBLND;
  p->ConstPay = 321;
  p->PaySum = 99;
  return p;
}

class Financing : public ::testing::Test {
protected:
  explicit Financing(TProduct product = PROD_KX) : fx(product) {}

  template <class T>
  T* Make(const TItemClassInfo& cls, TFinItem* parent = nullptr, std::int32_t entryID = 100) {
    auto made = cls.Create(fx.Entry(entryID), ++fx.Model->LastItemID, fx.Model.get());
    if (parent) return static_cast<T*>(parent->AdoptChild(std::move(made)));
    return static_cast<T*>(fx.Model->Add(std::move(made)));
  }
  // A financed item from 2024 to 2040 owned by Paul through its ownership child, which holds
  // its additions and its buy and sale settings.
  TFinanced* NewFinanced(const TItemClassInfo& cls = kFinFinanced) {
    auto* item = Make<TFinanced>(cls);
    item->SetdtStart(EncodeDate(2024, 3, 1));
    item->SetdtEnd(EncodeDate(2040, 12, 31));
    TFinItem* own = fx.NewItem(100, item);
    own->SetdtStart(EncodeDate(2024, 3, 1));
    fx.AddPay(own, 2024, 0, {{fx.Paul, 100}});
    item->Ownership = item->Additions = item->BuySell = own;
    item->MORTPERCENT = 0.9;
    item->MORTASSET = true;
    item->SpecProps().SetValue("HASH", "H0");
    return item;
  }
  TFinFakeLoan* NewLoan(TFinItem* parent) {
    auto* loan = Make<TFinFakeLoan>(kFinFakeLoan, parent);
    loan->Ownership = fx.NewItem(100, loan);
    fx.AddPay(loan->Ownership, 2024, 0, {{fx.Mary, 100}});
    loan->DefFreq = MF_BW;
    loan->DefAmort = 20;
    loan->DefIntRate = 0.04;
    loan->DefMRTType = 1;
    loan->DefTermYears = 5;
    loan->DefRemAmort = 15;
    loan->RepayTypes = {RepayBLND, RepayINT};
    return loan;
  }
  TPay* Addition(TFinItem* additions, std::int32_t year, double nomVal, const std::string& props,
                 bool enabled = true) {
    TPay* p = fx.AddPay(additions, year, nomVal);
    p->SetProps(props);
    p->SetEnabled(enabled);
    return p;
  }

  PlanFixture fx;
};

// ---------------------------------------------------------------------------------------------
// Automatic pay-down settings

class FinancingCorporate : public Financing {
protected:
  FinancingCorporate() : Financing(PROD_RJ) {}
};

TEST_F(FinancingCorporate, PayDownRecordsGiveOnOffAndOrder) {
  TFinItem* debt = fx.NewItem(100);
  debt->SpecProps().SetValue("AUTOPD", "2:1:2;3:0:1;77:1:4;");
  EXPECT_EQ(debt->GetPartyAutoPayDownOrder(3), 1);
  EXPECT_EQ(debt->GetPartyAutoPayDownOrder(2), 2);
  EXPECT_EQ(debt->GetPartyAutoPayDownOrder(4), 99);  // no record

  // The flag alone is not enough: the participant must allow pay-down of its liabilities.
  EXPECT_FALSE(debt->GetPartyAutoPayDown(2));
  EXPECT_FALSE(debt->GetPartyAutoPayDown(-1));
  fx.Paul->SetTaxVal(TAX_LIABAUTOPD, 1);
  fx.Mary->SetTaxVal(TAX_LIABAUTOPD, 1);
  EXPECT_TRUE(debt->GetPartyAutoPayDown(2));
  EXPECT_TRUE(debt->GetPartyAutoPayDown(-1));
  EXPECT_FALSE(debt->GetPartyAutoPayDown(3));   // its record is off
  EXPECT_FALSE(debt->GetPartyAutoPayDown(77));  // on, but no such participant
  fx.Paul->SetTaxVal(TAX_LIABAUTOPD, 0);
  EXPECT_FALSE(debt->GetPartyAutoPayDown(-1));  // Mary's record is off, 77 does not exist
}

TEST_F(FinancingCorporate, SettingAPartyMovesItsRecordLast) {
  TFinItem* debt = fx.NewItem(100);
  debt->SpecProps().SetValue("AUTOPD", "2:1:2;3:0:1;");
  debt->SetPartyAutoPayDown(2, false, 3);
  EXPECT_EQ(debt->SpecProps().Values("AUTOPD"), "3:0:1;2:0:3;");
  debt->SetPartyAutoPayDown(4, true, 1);
  EXPECT_EQ(debt->SpecProps().Values("AUTOPD"), "3:0:1;2:0:3;4:1:1;");
  EXPECT_EQ(debt->GetPartyAutoPayDownOrder(2), 3);

  TFinItem* fresh = fx.NewItem(100);
  fresh->SetPartyAutoPayDown(3, true, 7);
  EXPECT_EQ(fresh->SpecProps().Values("AUTOPD"), "3:1:7;");
}

TEST_F(Financing, PersonalProductsReadTheContributionTicks) {
  TFinItem* debt = fx.NewItem(100);
  fx.Paul->SetTaxVal(TAX_LIABAUTOPD, 1);
  debt->SpecProps().SetValue("AUTOPD", "2:1:2;");  // not read in the personal products
  EXPECT_FALSE(debt->GetPartyAutoPayDown(2));
  debt->SetContribChecked(2, true);
  EXPECT_TRUE(debt->GetPartyAutoPayDown(2));
  EXPECT_FALSE(debt->GetPartyAutoPayDown(3));
}

TEST_F(FinancingCorporate, ClearingRemovesThePayDownPays) {
  auto setUp = [&](TFinItem*& entry) {
    auto* debt = Make<TFinPayDownDebt>(kFinPayDownDebt);
    entry = fx.NewItem(100, debt);
    for (auto [year, props] : {std::pair{2024, "AUTOPD"}, {2025, "user"}, {2026, "AUTOPD"},
                               {2027, "AUTOPD,x"}})
      fx.AddPay(entry, year, 10)->SetProps(props);
    return debt;
  };
  auto years = [](TFinItem* e) {
    std::vector<int> out;
    for (const TPay* p : *e->Pays()) out.push_back(p->Year());
    return out;
  };
  TFinItem* entry = nullptr;

  TFinItem* debt = setUp(entry);
  debt->ClearAutoPayDownForYear(2025);  // not a pay-down pay
  debt->ClearAutoPayDownForYear(2026);
  EXPECT_EQ(years(entry), (std::vector<int>{2024, 2025, 2027}));
  debt->ClearAutoPayDown();  // nobody has pay-down on: only the marked pays go
  EXPECT_EQ(years(entry), (std::vector<int>{2025, 2027}));

  debt = setUp(entry);
  debt->SpecProps().SetValue("AUTOPD", "3:1:1;");
  fx.Mary->SetTaxVal(TAX_LIABAUTOPD, 1);
  debt->ClearAutoPayDown();  // pay-down on: the planner's pays stay all the same
  EXPECT_EQ(years(entry), (std::vector<int>{2025, 2027}));

  // Without a pay-down entry nothing happens.
  TFinItem* plain = fx.NewItem(100);
  fx.AddPay(plain, 2024, 1)->SetProps("AUTOPD");
  plain->ClearAutoPayDown();
  plain->ClearAutoPayDownForYear(2024);
  EXPECT_EQ(plain->Pays()->Count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Finding a financing loan and the loan types of an entry

TEST_F(Financing, FindFinancingSkipsExcludedLoansAndOtherChildren) {
  TFinanced* item = NewFinanced();
  EXPECT_EQ(item->FindFinancing(), nullptr);
  TFinFakeLoan* excluded = NewLoan(item);
  excluded->FisExclude = true;
  EXPECT_EQ(item->FindFinancing(), nullptr);
  TFinItem* credit = Make<TFinItem>(kFinLineOfCredit, item);
  TFinFakeLoan* later = NewLoan(item);
  EXPECT_EQ(item->FindFinancing(), credit);
  credit->FisExclude = true;
  EXPECT_EQ(item->FindFinancing(), later);
}

TEST_F(Financing, LoanTypesComeFromTheChildEntries) {
  const int mortgageRow = ItemClassIndex(ItemClassOf(icl::TMortgage));
  const int annuityRow = ItemClassIndex(ItemClassOf(icl::TAnnuity));
  const int creditRow = ItemClassIndex(ItemClassOf(icl::TLineOfCredit));
  const int reverseRow = ItemClassIndex(ItemClassOf(icl::TRevMortgage));
  ASSERT_GT(mortgageRow, 0);
  TEntry* parent = fx.AddEntry(500, 0, 2);
  fx.AddEntry(501, mortgageRow, 2, FP_ALL, parent)->Panel = 72;
  // A panel of 0 is read from the first child entry of entry type 5.
  TEntry* second = fx.AddEntry(502, annuityRow, 2, FP_ALL, parent);
  fx.AddEntry(503, 0, 2, FP_ALL, second)->Panel = 72;  // entry type 2: not read
  TEntry* typed = fx.AddEntry(504, 0, 2, FP_ALL, second);
  auto type5 = std::make_unique<TEntryType>();
  type5->ID = 5;
  typed->EntryType = type5.get();
  typed->Panel = 70;
  TFinItem* item = fx.NewItem(parent);

  const TLoanTypeSet all{LN_ANY, LN_PERS, LN_TERM, LN_SEC, LN_MRG, LN_LOC, LN_REVMRG};
  EXPECT_EQ(item->FindFinancingTypes(all).ToBits(),
            (TLoanTypeSet{LN_ANY, LN_PERS, LN_TERM, LN_SEC, LN_MRG}).ToBits());
  EXPECT_EQ(item->FindFinancingTypes({LN_SEC, LN_LOC}).ToBits(), TLoanTypeSet{LN_SEC}.ToBits());
  EXPECT_FALSE(item->HasChildOfClass(ItemClassOf(icl::TLineOfCredit)));
  EXPECT_TRUE(item->HasChildOfClass(ItemClassOf(icl::TMortgage)));  // by inheritance

  fx.AddEntry(505, creditRow, 2, FP_ALL, parent);
  fx.AddEntry(506, reverseRow, 2, FP_ALL, parent);
  EXPECT_EQ(item->FindFinancingTypes(all).ToBits(), all.ToBits());
  EXPECT_TRUE(fx.NewItem(100)->FindFinancingTypes(all).Empty());
}

// ---------------------------------------------------------------------------------------------
// The expenses a loan finances

TEST_F(Financing, ItemListsItsValueAndTheListedAdditions) {
  TFinItem* item = fx.NewItem(100);
  item->SetdtStart(EncodeDate(2024, 5, 1));
  item->SpecProps().SetValue("CurVal", "1000.5");
  item->SpecProps().SetValue("HASH", "H0");
  Addition(item, 2025, 500, "h1,1")->SetRuleNo(2);
  Addition(item, 2026, 0, "h2,1");          // enabled without an amount: no record, no slot
  Addition(item, 2027, 0, "h3", false);     // disabled without an amount: kept
  Addition(item, 2028, 300, "h4", false);   // disabled with an amount: dropped
  Addition(item, 2029, 700, "h5");          // not listed
  Addition(item, 2030, 800, ",h1");         // no hash of its own

  const TFinExpAr all = item->ListFinancedExpenses(false, false, true, true, ",h1,h2,h3,h4,");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(all[0].IsPrimary);
  EXPECT_EQ(all[0].Hash, "H0");
  EXPECT_EQ(all[0].Date, EncodeDate(2024, 5, 1));
  EXPECT_DOUBLE_EQ(all[0].NomVal, 1000.5);
  EXPECT_EQ(all[0].RuleNo, -1);
  EXPECT_EQ(all[1].Hash, "h1");
  EXPECT_FALSE(all[1].IsPrimary);
  EXPECT_EQ(all[1].Date, EncodeDate(2025, 1, 1));
  EXPECT_DOUBLE_EQ(all[1].NomVal, 500);
  EXPECT_EQ(all[1].RuleNo, 2);
  EXPECT_EQ(all[2].Hash, "h3");

  EXPECT_EQ(item->ListFinancedExpenses(false, false, false, true, ",h1,").size(), 1u);
  EXPECT_EQ(item->ListFinancedExpenses(false, false, true, false, ",h1,").size(), 1u);
  item->SpecProps().SetValue("CurVal", "0");
  EXPECT_TRUE(item->ListFinancedExpenses(false, false, true, false, "").empty());
}

TEST_F(Financing, FinancedPrimaryExpenseFromTheBuyOrTheValue) {
  struct Case {
    const char* name;
    const char* buy;
    const char* curVal;
    TDateTime buyStart;
    double entryVal;
    double nomVal, value;
  };
  const TDateTime past = EncodeDate(2020, 1, 1), future = EncodeDate(2026, 1, 1);
  const Case cases[] = {
      {"bought: the larger amount", "800", "900", past, 0, 900, 900},
      {"buy to come: the buy and the value", "800", "900", future, 0, 800, 123},
      {"no buy yet: the entry's default", "0", "900", future, 50, 50, 50},
      {"default below 1: the current value", "0", "900", future, 0.5, 900, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFinanced* item = NewFinanced();
    item->Additions->SetValue(123);
    item->Additions->SetdtStart(c.buyStart);
    item->Additions->SpecProps().SetValue("BUY", c.buy);
    item->SpecProps().SetValue("CurVal", c.curVal);
    fx.Entry(100)->Val = c.entryVal;
    const TFinExpAr ar = item->ListFinancedExpenses(false, false, true, false, "");
    ASSERT_EQ(ar.size(), 1u);
    EXPECT_TRUE(ar[0].IsPrimary);
    EXPECT_EQ(ar[0].Hash, "H0");
    EXPECT_EQ(ar[0].Date, item->dtStart());
    EXPECT_DOUBLE_EQ(ar[0].NomVal, c.nomVal);
    EXPECT_DOUBLE_EQ(ar[0].Value, c.value);
    EXPECT_EQ(ar[0].RuleNo, 0);
  }
}

TEST_F(Financing, HomeOfALineOfCreditHasNoPrimarySlot) {
  TFinanced* item = NewFinanced();
  fx.Entry(100)->Groups.Include(EGRP_HOME);
  item->SpecProps().SetValue("CurVal", "900");
  Addition(item->Additions, 2026, 400, "h1,1");
  const TFinExpAr forLOF = item->ListFinancedExpenses(true, false, true, true, ",h1,");
  ASSERT_EQ(forLOF.size(), 1u);
  EXPECT_EQ(forLOF[0].Hash, "h1");
  EXPECT_EQ(item->ListFinancedExpenses(false, false, true, true, ",h1,").size(), 2u);
  // With an additions child the item's own value is financed only when asked for.
  EXPECT_EQ(item->ListFinancedExpenses(false, false, false, true, ",h1,").size(), 1u);
}

TEST_F(Financing, FinancedVehicleReplacementInTodaysDollars) {
  fx.Model->InflRate().SetValueByYear(2024, 0.1);  // from 2024 on
  fx.Entry(100)->Groups.Include(EGRP_VEHICLE);
  TFinanced* car = NewFinanced(kFinVehicle);
  TFinItem* add = car->Additions;
  Addition(add, 2023, 100, "past");        // before today's year: its own amount
  Addition(add, 2026, 1210, "grown");      // rule 0: deflated by two years of 10 percent
  Addition(add, 2027, 500, "ruled")->SetRuleNo(1);
  const TFinExpAr ar = car->ListFinancedExpenses(false, false, false, true, ",past,grown,ruled,");
  ASSERT_EQ(ar.size(), 3u);
  EXPECT_DOUBLE_EQ(ar[0].NomVal, 100);
  EXPECT_NEAR(ar[1].NomVal, 1000, 1e-9);
  EXPECT_DOUBLE_EQ(ar[1].Value, add->PayByYear(2026)->Val());
  EXPECT_DOUBLE_EQ(ar[2].NomVal, 500);  // a growing pay keeps its amount
  EXPECT_EQ(ar[1].RuleNo, 0);

  // Not a vehicle: no deflation.
  fx.Entry(100)->Groups.Exclude(EGRP_VEHICLE);
  EXPECT_DOUBLE_EQ(car->ListFinancedExpenses(false, false, false, true, ",grown,")[0].NomVal, 1210);
}

// ---------------------------------------------------------------------------------------------
// A financing loan's terms

TEST_F(Financing, NewTermsTakeTheDefaultsThenFollowTheFirst) {
  TFinanced* item = NewFinanced();
  item->SpecProps().SetValue("CurVal", "10000");
  Addition(item->Additions, 2026, 2000.4, "h1,1");
  TFinFakeLoan* loan = NewLoan(item);
  loan->SpecProps().SetValue("FinAsset", "1");
  loan->SpecProps().SetValue("FinAdds", "1");
  loan->SpecProps().SetValue("FinAddsHashes", ",h1,");
  item->Additions->SpecProps().SetValue("BUY", "10000");

  item->SetMortgageProps(loan);
  ASSERT_EQ(loan->Loans.Count(), 2);
  const TLoanProps* first = loan->Loans.Get(0);
  const TLoanProps* second = loan->Loans.Get(1);
  EXPECT_EQ(first->Hash, "H0");
  EXPECT_DOUBLE_EQ(first->LoanValue, 9000);  // 90 percent
  EXPECT_EQ(first->LoanStart, item->dtStart());
  EXPECT_EQ(first->LoanStartMax, item->dtEnd());
  EXPECT_DOUBLE_EQ(first->ExpValue, 10000);
  EXPECT_EQ(first->Freq, MF_BW);
  EXPECT_DOUBLE_EQ(first->IntRate, 0.04);
  EXPECT_DOUBLE_EQ(first->RemIntRate, 0.04);
  EXPECT_EQ(first->TermYears, 5);
  EXPECT_EQ(first->RepayType, RepayBLND);  // the lowest the loan allows
  EXPECT_EQ(first->DeferralPeriod, 6);

  EXPECT_EQ(second->Hash, "h1");
  EXPECT_DOUBLE_EQ(second->ExpValue, 2000);
  EXPECT_DOUBLE_EQ(second->LoanValue, 1800);
  EXPECT_EQ(second->LoanStart, EncodeDate(2026, 1, 1));
  EXPECT_EQ(second->LoanStartMax, EncodeDate(2026, 12, 31));
  // The second expense repays as the first.
  loan->Loans.Get(0)->Freq = MF_WA;  // after the fact: a copy, not a link
  EXPECT_EQ(second->Freq, MF_BW);
  EXPECT_DOUBLE_EQ(second->Amort, 20);
  EXPECT_EQ(second->RepayType, RepayBLND);

  EXPECT_DOUBLE_EQ(loan->Value(), 9000);
  EXPECT_EQ(loan->dtStart(), item->dtStart());
  EXPECT_EQ(loan->dtEnd(), item->dtEnd());
  // The loan is owned as the item is.
  EXPECT_EQ(loan->Ownership->Pays()->Get(0)->Get(0)->Party, fx.Paul);
}

TEST_F(Financing, EarlierTermsAreKeptOrRescaled) {
  struct Case {
    const char* name;
    TDateTime oldLoanStart;
    bool changingToday;
    const char* redByTradeIn;
    double loanValue;
    TDateTime loanStart;
  };
  const TDateTime oldExp = EncodeDate(2026, 1, 1);
  const Case cases[] = {
      // The old loan financed 1000 of 2000; the expense is now 3000 a year later.
      {"loan to come: rescaled and moved", EncodeDate(2026, 6, 1), false, "0", 1500,
       EncodeDate(2027, 6, 1)},
      {"trade-in: the whole expense", EncodeDate(2026, 6, 1), false, "1", 3000,
       EncodeDate(2027, 6, 1)},
      {"loan started: kept", EncodeDate(2023, 6, 1), false, "0", 1000, EncodeDate(2027, 1, 1)},
      {"today being changed: kept", EncodeDate(2026, 6, 1), true, "0", 1000,
       EncodeDate(2027, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFinanced* item = NewFinanced();
    Addition(item->Additions, 2027, 3000, "h1,1");
    TFinFakeLoan* loan = NewLoan(item);
    loan->SpecProps().SetValue("FinAdds", "1");
    loan->SpecProps().SetValue("FinAddsHashes", ",h1,");
    loan->SpecProps().SetValue("RedByTradeIn", c.redByTradeIn);
    loan->Loans.Add(FinTerms("h1", 2000, oldExp, 1000, c.oldLoanStart));
    fx.Model->DoingChangeDTNOW.Act = c.changingToday;

    item->SetMortgageProps(loan);
    ASSERT_EQ(loan->Loans.Count(), 1);
    const TLoanProps* t = loan->Loans.Get(0);
    EXPECT_DOUBLE_EQ(t->LoanValue, c.loanValue);
    // A kept start before the expense moves up to the expense's date.
    EXPECT_EQ(t->LoanStart, c.loanStart);
    EXPECT_EQ(t->ExpDate, EncodeDate(2027, 1, 1));
    EXPECT_DOUBLE_EQ(t->ExpValue, 3000);
    // Repayment terms stay; the computed sums are redone by the loan.
    EXPECT_EQ(t->Freq, MF_W);
    EXPECT_EQ(t->MRTType, 2);
    EXPECT_EQ(t->RepayType, RepayBLND);
    EXPECT_DOUBLE_EQ(t->ConstPay, 0);
    EXPECT_DOUBLE_EQ(t->PaySum, 0);
    fx.Model->DoingChangeDTNOW.Act = false;
  }
}

TEST_F(Financing, TermsOfALoanThatFinancesNoAsset) {
  TFinanced* item = NewFinanced();
  item->MORTASSET = false;
  Addition(item->Additions, 2026, 1000, "h1,1");
  Addition(item->Additions, 2027, 3000, "h2,1");
  TFinFakeLoan* loan = NewLoan(item);
  loan->SpecProps().SetValue("FinAdds", "1");
  loan->SpecProps().SetValue("FinAddsHashes", ",h1,h2,");
  loan->Loans.Add(FinTerms("h2", 2000, EncodeDate(2020, 1, 1), 1000, EncodeDate(2020, 6, 1)));

  item->SetMortgageProps(loan);
  ASSERT_EQ(loan->Loans.Count(), 2);
  const TLoanProps* fresh = loan->Loans.Get(0);
  EXPECT_DOUBLE_EQ(fresh->ExpValue, 0);
  EXPECT_DOUBLE_EQ(fresh->ExpInflKoef, 1);
  EXPECT_DOUBLE_EQ(fresh->LoanValue, 900);
  EXPECT_EQ(fresh->LoanStart, EncodeDate(2026, 1, 1));
  EXPECT_EQ(fresh->Freq, MF_BW);  // the defaults, not the previous record
  const TLoanProps* copied = loan->Loans.Get(1);  // a plain copy of the earlier terms
  EXPECT_DOUBLE_EQ(copied->LoanValue, 1000);
  EXPECT_DOUBLE_EQ(copied->ConstPay, 321);
  EXPECT_EQ(copied->ExpDate, EncodeDate(2020, 1, 1));
}

TEST_F(Financing, PlainItemFinancesWithoutARatioToScaleBy) {
  TFinItem* item = fx.NewItem(100);
  item->SetdtStart(EncodeDate(2025, 1, 1));
  item->SetdtEnd(EncodeDate(2030, 12, 31));
  item->SpecProps().SetValue("CurVal", "5000");
  item->SpecProps().SetValue("HASH", "H0");
  fx.AddPay(item, 2025, 0, {{fx.Mary, 100}});
  TFinFakeLoan* loan = NewLoan(item);
  loan->SpecProps().SetValue("FinAsset", "1");
  // Earlier terms of an expense of 0: the old loan gives no ratio (no division by zero).
  loan->Loans.Add(FinTerms("H0", 0, EncodeDate(2025, 1, 1), 1000, EncodeDate(2025, 1, 1)));

  item->SetMortgageProps(loan);
  ASSERT_EQ(loan->Loans.Count(), 1);
  EXPECT_TRUE(std::isfinite(loan->Loans.Get(0)->LoanValue));
  EXPECT_DOUBLE_EQ(loan->Loans.Get(0)->LoanValue, 0);
  EXPECT_EQ(loan->CurrentIndex(), 0);

  // Without earlier terms the whole expense is financed, with the defaults but no term.
  loan->Loans.Clear();
  item->SetMortgageProps(loan);
  EXPECT_DOUBLE_EQ(loan->Loans.Get(0)->LoanValue, 5000);
  EXPECT_EQ(loan->Loans.Get(0)->TermYears, 0);
  EXPECT_EQ(loan->Loans.Get(0)->Freq, MF_BW);
  EXPECT_DOUBLE_EQ(loan->Value(), 5000);
  EXPECT_EQ(loan->Ownership->Pays()->Get(0)->Get(0)->Party, fx.Mary);

  // Nothing to finance: the loan keeps its terms; a nil loan is ignored.
  loan->SpecProps().SetValue("FinAsset", "");
  item->SetMortgageProps(loan);
  EXPECT_DOUBLE_EQ(loan->Loans.Get(0)->LoanValue, 5000);
  item->SetMortgageProps(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Creating a financing loan and giving it the item's owners

TEST_F(Financing, SecuredLoanFromTheEntryThatAllowsIt) {
  const int mortgageRow = ItemClassIndex(ItemClassOf(icl::TMortgage));
  TEntry* parent = fx.AddEntry(600, 0, 2);
  TEntry* personal = fx.AddEntry(601, mortgageRow, 2, FP_ALL, parent);
  personal->SpecProps.SetValue("LOANTYPE", "P");
  personal->fHint = "Personal loan";
  TEntry* secured = fx.AddEntry(602, mortgageRow, 2, FP_ALL, parent);
  secured->SpecProps.SetValue("LOANTYPE", "PS");
  secured->fHint = "Secured loan";
  TFinanced* item = Make<TFinanced>(kFinFinanced, nullptr, 600);
  item->SpecProps().SetValue("FinAsset", "1");
  item->SpecProps().SetValue("FinAddsHashes", ",h1,");

  // No owners to give the loan: nothing is made.
  EXPECT_EQ(item->CreateFinancing(LN_SEC), nullptr);
  EXPECT_TRUE(item->Children.Empty());

  item->Ownership = fx.NewItem(100, item);
  fx.AddPay(item->Ownership, 2024, 0, {{fx.Paul, 60}, {fx.Mary, 40}});
  auto* loan = ItemAs<TMortgage>(item->CreateFinancing(LN_SEC));
  ASSERT_NE(loan, nullptr);
  EXPECT_EQ(loan->Entry(), secured);
  EXPECT_EQ(loan->Parent(), item);
  EXPECT_GE(fx.Model->FindLog(MDL_INEW, loan->UID()), 0);
  EXPECT_EQ(loan->SpecProps().Values("FinAsset"), "1");
  EXPECT_EQ(loan->SpecProps().Values("FinAddsHashes"), ",h1,");
  // A secured loan repays in equal payments only.
  EXPECT_TRUE(loan->RepayTypes.Contains(RepayEQU));
  EXPECT_FALSE(loan->RepayTypes.Contains(RepayINT));
  EXPECT_FALSE(loan->RepayTypes.Contains(RepayBLND));
  for (int i = 0; i < loan->Loans.Count(); ++i) EXPECT_EQ(loan->Loans.Get(i)->RepayType, RepayEQU);

  // A type no candidate allows gives nothing; the only candidate of a type is taken as it is.
  const int made = item->Children.Count();
  EXPECT_EQ(item->CreateFinancing(LN_MRG), nullptr);
  EXPECT_EQ(item->Children.Count(), made);
  secured->SpecProps.SetValue("LOANTYPE", "");
  personal->ItemClassNo = ItemClassIndex(ItemClassOf(icl::TLineOfCredit));
  auto* only = ItemAs<TMortgage>(item->CreateFinancing(LN_PERS));
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->Entry(), secured);
  EXPECT_FALSE(only->RepayTypes.Contains(RepayEQU));  // no secured mark: repayment untouched
  TFinItem* line = item->CreateFinancing(LN_LOC);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Entry(), personal);
}

TEST_F(Financing, LoanPaysTakeTheItemsOwners) {
  TFinanced* item = NewFinanced();
  fx.AddPay(item->Ownership, 2025, 0, {{fx.Paul, 50}, {fx.Mary, 50}});
  TFinFakeLoan* loan = NewLoan(item);
  loan->Income = fx.NewItem(100, loan);
  fx.AddPay(loan->Income, 2024, 10);
  fx.AddPay(loan->Income, 2026, 10);
  loan->Expense = fx.NewItem(100, loan);
  fx.AddPay(loan->Expense, 2025, 10);                        // no payers: the item's of 2025
  fx.AddPay(loan->Expense, 2026, 10, {{fx.Kid, 30}});        // validated to 100
  fx.AddPay(loan->Expense, 2030, 10);                        // no ownership pay that year

  item->SetMortgagePays(loan);
  EXPECT_EQ(loan->Income->PayByYear(2024)->AsString(), "2:100");
  EXPECT_EQ(loan->Income->PayByYear(2026)->AsString(), "2:50,3:50");
  EXPECT_EQ(loan->Ownership->PayByYear(2024)->AsString(), "2:100");
  EXPECT_EQ(loan->Expense->PayByYear(2025)->AsString(), "2:50,3:50");
  EXPECT_EQ(loan->Expense->PayByYear(2026)->AsString(), "4:100");
  EXPECT_EQ(loan->Expense->PayByYear(2030)->Count(), 0);
  item->SetMortgagePays(nullptr);
}

}  // namespace
