// Cases of the item families' fuzz target for annuities, government pensions, deposit accounts,
// cards, the farm savings account and the reverse mortgage: the settings
// text is read by the item and its children, then the item is projected. A projection must not
// fail with an error that is not the library's, must write finite amounts, and, run again on the
// same inputs, must give the same pays.
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/families/FamilyFuzz.h"
#include "items/loans/ZQFnAgriInvest.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/loans/ZQFnRevMortgage.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqfuzz {

namespace {

using namespace zq;

// The text as an item's settings, each name once (a later line of a name is dropped).
void SetSettings(TFinItem* Item, const std::string& Text) {
  TFinItemSplecProps& ss = Item->SpecProps();
  ss.SetText(Text);
  for (int i = ss.Count() - 1; i >= 0; --i)
    if (ss.IndexOfName(ss.Names(i)) != i) ss.Delete(i);
}

// The NomVals of every pay of the item and its children, in tree order.
void Snapshot(const TFinItem* Item, std::vector<double>& Out) {
  if (Item->Pays())
    for (const TPay* p : *Item->Pays()) {
      if (!std::isfinite(p->NomVal())) Fail("a projection wrote an amount that is not finite");
      Out.push_back(p->Year());
      Out.push_back(p->NomVal());
    }
  for (const TFinItem* c : Item->Children) Snapshot(c, Out);
}

// Runs the projection three times: the first run may settle entered amounts (a pension raised
// once at 75), the third must repeat the second.
template <class F>
void ProjectTwiceEqual(TFinItem* Item, F&& Project) {
  Project();
  Project();
  std::vector<double> second, third;
  Snapshot(Item, second);
  Project();
  Snapshot(Item, third);
  if (second != third) Fail("a projection run again gives other pays");
}

// A government pensions item of Paul with every child, the text read by the item and each child,
// projected with Paul and Mary married.
void PensionsProjection(zqtest::PlanFixture& F, const std::string& Text) {
  namespace gp = zqtest::govpen;
  if (!F.Entry(gp::kOASCPP)) zqtest::AddGovPensionEntries(*F.Chart);
  try {
    auto* g = ItemAs<TOAS_CPP>(F.NewItem(gp::kOASCPP));
    if (!g) Fail("the registry does not make a pensions item");
    for (const auto& ce : F.Entry(gp::kOASCPP)->Children) F.NewItem(ce.get(), g);
    g->ItemOwners = std::make_unique<TItemOwners>();
    g->ItemOwners->AddShare(F.Paul, 2);
    SetSettings(g, Text);
    for (TFinItem* c : g->Children) SetSettings(c, Text);
    g->DecodeSpecProps();
    g->AfterLoaded();
    if (!g->CPP || !g->OAS) Fail("a pensions item without its public plan or old-age children");
    F.AddPay(g->CPP, 2024, 0, {{F.Paul, 100}});
    g->CPP->SetValue(12000);
    g->OAS->SetValue(8560);
    ProjectTwiceEqual(g, [g] { g->CalcAll(); });
    for (const TFinItem* c : {g->OAS, g->CPP})
      if (c->Pays())
        for (const TPay* p : *c->Pays())
          if (p->NomVal() < 0) Fail("a negative government pension");
    (void)g->GetFirstCPPVal(true);
    (void)g->GetFirstCPPVal(false);
    (void)g->GetCPPFSumorYear(2030);
    g->EncodeSpecProps();
  } catch (const zq::Exception&) {
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

// An annuity of 100,000 bought in 2025 for Paul, the text read as its settings (ten-year terms
// at 5 % when the text gives none), projected.
void AnnuityProjection(zqtest::PlanFixture& F, const std::string& Text, std::int32_t EntryID) {
  if (!F.Entry(zqtest::annuities::kAnnuity)) zqtest::AddAnnuityEntries(*F.Chart);
  try {
    auto* a = ItemAs<TAnnuity>(F.NewItem(EntryID));
    if (!a) Fail("the registry does not make an annuity");
    const TDateTime start = EncodeDate(2025, 1, 1);
    a->SetdtStart(start);
    a->SetValue(100000);
    for (const auto& ce : F.Entry(EntryID)->Children) {
      TFinItem* c = F.NewItem(ce.get(), a);
      c->SetdtStart(start);
    }
    SetSettings(a, Text);
    a->DecodeSpecProps();
    if (a->Loans.Count() == 0) {
      auto t = std::make_unique<TLoanProps>();
      t->LoanValue = 100000;
      t->LoanStart = start;
      t->Amort = 10;
      t->IntRate = t->RemIntRate = 5;
      a->AddLoan(std::move(t));
    }
    a->AfterLoaded();
    if (a->AnnPpl->Count() == 0) a->AnnPpl->AddShare(F.Paul, 100);
    if (a->Ownership)
      for (int y = 2025; y <= 2035; ++y) F.AddPay(a->Ownership, y, 0, {{F.Paul, 100}});
    if (auto* v = ItemAs<TVariableAnnuity>(a))
      for (TFinItem* c : {v->IntRateOverTime, v->PrincPaymentOverTime, v->IntPaymentOverTime})
        if (c)
          for (int y = 2025; y <= 2035; ++y) F.AddPay(c, y, y < 2029 ? 4 : 9000);
    ProjectTwiceEqual(a, [a] { a->CalcAll(); });
    a->EncodeSpecProps();
  } catch (const zq::Exception&) {
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

void AnnuityProjectionCase(zqtest::PlanFixture& F, const std::string& Text) {
  AnnuityProjection(F, Text, zqtest::annuities::kAnnuity);
}
void DepositAnnuityProjectionCase(zqtest::PlanFixture& F, const std::string& Text) {
  AnnuityProjection(F, Text, zqtest::annuities::kDepositAnnuity);
}
void VariableAnnuityProjectionCase(zqtest::PlanFixture& F, const std::string& Text) {
  AnnuityProjection(F, Text, zqtest::annuities::kVariableAnnuity);
}

// An item of the entry (under Parent) running 2024 to 2040 with its children, a pay a year paid
// by Paul, the text read as its settings.
template <class T>
T* NewProjected(zqtest::PlanFixture& F, std::int32_t EntryID, const std::string& Text, TFinItem* Parent = nullptr) {
  auto* item = ItemAs<T>(F.NewItem(EntryID, Parent));
  if (!item) Fail("the registry does not make the item of its entry");
  item->SetdtStart(EncodeDate(2024, 1, 1));
  item->SetdtEnd(EncodeDate(2040, 12, 31));
  for (const auto& ce : F.Entry(EntryID)->Children) {
    TFinItem* c = F.NewItem(ce.get(), item);
    c->SetdtStart(item->dtStart());
    c->SetdtEnd(item->dtEnd());
  }
  for (int y = 2024; y <= 2040; ++y) F.AddPay(item, y, y == 2024 ? 10000 : 0, {{F.Paul, 100}});
  SetSettings(item, Text);
  item->DecodeSpecProps();
  item->AfterLoaded();
  return item;
}

template <class F>
void Guarded(F&& Run) {
  try {
    Run();
  } catch (const zq::Exception&) {
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

void DepositsProjection(zqtest::PlanFixture& F, const std::string& Text) {
  namespace dep = zqtest::deposits;
  if (!F.Entry(dep::kSavings)) zqtest::AddDepositEntries(*F.Chart);
  Guarded([&] {
    for (std::int32_t id : {dep::kSavings, dep::kChequing, dep::kFarm}) {
      auto* a = NewProjected<TBankAccount>(F, id, Text);
      ProjectTwiceEqual(a, [a] { a->CalcAll(); });
      (void)a->SetAutoContrib(2030, 500);
      a->EncodeSpecProps();
    }
    auto* card = NewProjected<TCreditCard>(F, dep::kCard, Text);
    ProjectTwiceEqual(card, [card] { card->CalcAll(); });
    double used = 0;
    if (card->SetAutoPayDown(500, 2030, F.Paul, used) < 0) Fail("a card's pay-down left negative cash");
    card->EncodeSpecProps();
  });
}

void RevMortgageProjection(zqtest::PlanFixture& F, const std::string& Text) {
  namespace rm = zqtest::revmort;
  if (!F.Entry(rm::kRevMortgage)) zqtest::AddRevMortgageEntries(*F.Chart);
  Guarded([&] {
    TFinItem* property = F.NewItem(rm::kProperty);
    property->SetdtStart(EncodeDate(2024, 1, 1));
    for (int y = 2024; y <= 2040; ++y) F.AddPay(property, y, 400000 + 10000 * (y - 2024), {{F.Paul, 100}});
    auto* m = NewProjected<TRevMortgage>(F, rm::kRevMortgage, Text, property);
    ProjectTwiceEqual(m, [m] { m->ApplyRate(); });
    double used = 0;
    if (m->SetAutoPayDown(5000, 2030, F.Paul, used) < 0) Fail("a reverse mortgage's pay-down left negative cash");
    m->EncodeSpecProps();
  });
}

}  // namespace

void AddPensionCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"TOAS_CPP projection", &PensionsProjection});
  Cases.push_back({"TAnnuity projection", &AnnuityProjectionCase});
  Cases.push_back({"TAnnuity with deposits projection", &DepositAnnuityProjectionCase});
  Cases.push_back({"TVariableAnnuity projection", &VariableAnnuityProjectionCase});
  Cases.push_back({"TBankAccount, TCreditCard and TAgriInvestProgram projection", &DepositsProjection});
  Cases.push_back({"TRevMortgage projection", &RevMortgageProjection});
}

}  // namespace zqfuzz
