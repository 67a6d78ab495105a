// Questions the withdrawal lists and the recalculation ask of the plan: which entries finance,
// which items are education expenses; the group recalculations run before a projection (fees,
// retirement plans, corporate class assets, living expenses); the copy of the previous balance.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl_Config.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnAutoPayUtil.h"

namespace zq {

using namespace autopay;

bool TModelData::IsFinancingEntry(const TEntry* Entry) {
  if (!Entry) return false;
  const TItemClass c = ItemClassForEntry(Entry);
  auto is = [&](icl::TItemClassId id) { return c->InheritsFrom(ItemClassOf(id)); };
  return (is(icl::TMortgage) && !is(icl::TAnnuity)) || is(icl::TRevMortgage) || is(icl::TLineOfCredit) ||
         is(icl::TInsBLoan) || is(icl::TGMWP);
}

bool TModelData::IsEducationCashUse(const TFinItem* Item) const {
  if (!Item || !Item->oEntry) return false;
  const std::int32_t id = Item->oEntry->EntryID;
  return id == 1549 || id == 1553 || id == 1557 ||
         ItemClassForEntry(Item->oEntry)->InheritsFrom(ItemClassOf(icl::TEducationExpense));
}

void TModelData::CalculateAllPortfoliosFees() {
  TFinItemList l;
  FindByClass(&l, Classes({icl::TPortfolioFees}), false);
  for (TFinItem* fi : Items(l))
    if (Exactly(fi, {icl::TPortfolioFees}) && fi->Parent() && Kind(fi->Parent(), icl::TPortfolio))
      AutoPayCalls().CalculateManagementFee(fi->Parent());
}

void TModelData::ReCalcRetPlans() {
  TFinItemList l;
  FindByClassInherits(&l, Classes({icl::TRetPlan}), false);
  for (TFinItem* fi : Items(l)) AutoPayCalls().ApplyRate(fi);
}

void TModelData::ReCalculateRJAssetClasses() {
  TFinItemList l;
  FindByClass(&l, Classes({icl::TRJClassAsset}), false);
  for (TFinItem* fi : Items(l))
    if (Exactly(fi, {icl::TRJClassAsset})) AutoPayCalls().ApplyRate(fi);
}

void TModelData::GeneralExpRecalc() {
  TFinItemList l;
  FindByClass(&l, Classes({icl::TLSExp}), false);
  for (TFinItem* fi : Items(l))
    if (Exactly(fi, {icl::TLSExp})) fi->FinishEdit();
}

double TModelData::GetAdditionalPayesFees(TParticipant* P, const TSharesList& slFeeKoefs, std::int32_t Year,
                                          double PortfoliosVal, double& TaxDedFees) {
  TaxDedFees = 0;
  double R = slFeeKoefs.ShareVal(P) * PortfoliosVal;
  TAutoPayCalls& calls = AutoPayCalls();
  TFinItemList l;
  FindByEntryID(&l, {948, 1239, 1307, 1375, 5098, 6105, 2231, 2232, 2333, 6245}, false);
  for (TFinItem* fi : Items(l)) {
    TFinItem* fee = calls.ManagementFeeChild(fi);
    if (!fee) continue;
    TFinItem* from = fi->Ownership && (fi->Ownership->Accounts().find("PRFALL") != std::string::npos ||
                                       EntryID(fi) == 948)
                         ? fi->Ownership
                         : calls.Child(fi, TAutoPayChild::TotalValue);
    TPay* pay = from ? from->PayByYear(Year) : nullptr;
    if (!pay) continue;
    TSharesList payers;
    const std::string manual = calls.ManualPayers(fee);
    if (manual.empty()) payers.CopySharesFrom(pay);
    else payers.SetAsString(manual, Participants);
    const double D = payers.ShareVal(P) - pay->ShareVal(P);
    if (D == 0) continue;
    for (int k = 0; k < pay->Count(); ++k) {
      const TPayer* x = pay->Get(k);
      const bool isP = x->Party == P;
      if ((D < 0 && isP) || (D > 0 && !isP))
        R += std::max(0.0, pay->Val()) * (D / 100) * slFeeKoefs.ShareVal(x->Party) * x->Share / 100;
    }
  }
  if (PortFeeTaxDed) TaxDedFees = R;
  return R;
}

void TModelData::ExploreSavingsTopLevel(TStringList& ssSavings, const std::string& sTopAcc, TParticipant* P,
                                        std::int32_t FromYear, std::int32_t YearsNumber, std::int32_t YearsFilter,
                                        const std::string& Tkn) {
  ssSavings.Clear();
  if (!Balance) return;
  std::vector<TParticipant*> parties;
  if (P) {
    parties.push_back(P);
  } else {
    TParticipant *p1 = nullptr, *p2 = nullptr;
    GetPrincParties(p1, p2);
    for (TParticipant* p : {p1, p2})
      if (p) parties.push_back(p);
  }
  const std::string acc = sTopAcc == "L" ? sTopAcc : sTopAcc + "1";
  if (!Balance->Find(acc)) return;
  std::int32_t lastLife = 0;
  for (TParticipant* p : parties) lastLife = std::max(lastLife, std::int32_t(p->LifeExpYear()));
  const std::int32_t last = std::min(FromYear + YearsNumber - 1, lastLife);
  std::string line = Tkn + Tkn + Tkn;
  for (std::int32_t y = FromYear; y <= last; y += std::max(1, YearsFilter)) {
    double v = 0;
    for (TParticipant* p : parties) v += Balance->FindVal(acc, y, p->ID, 0);
    line += Tkn + std::to_string(static_cast<long long>(std::nearbyint(v)));
  }
  ssSavings.Add(line);
}

void TModelData::LockOldBalance() {
  fLockOldBalance = true;
  try {
    if (Balance) OldBalance.reset(Balance->Clone(this, true, -1).release());
    else OldBalance.reset();
  } catch (...) {
  }
}

void TModelData::FreeOldBalance() {
  try {
    OldBalance.reset();
  } catch (...) {
  }
}

void TModelData::UnLockOldBalance() { fLockOldBalance = false; }

}  // namespace zq
