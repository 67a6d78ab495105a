// The farm savings account.
#include "items/loans/ZQFnAgriInvest.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

// Works out a farm savings account whose deposits and balance limit come from the farm's allowable
// net sales. AfterLoaded finds the contribution and taxable income children, and the calculation
// relies on those pointers, any of which may be null. CalcAll then loads the owner's farming
// income, fixes the last year, puts the automatic withdrawal there and runs the bank account's own
// calculation, to which ContribInYear and BalanceCapInYear supply the yearly deposits and the
// limit. The taxable part of the withdrawals is split off last, because it needs the finished
// balances. The loaded income scales the net sales of future years during that run.
TItemClass TAgriInvestProgram::ClassInfo() { return ItemClassOf(icl::TAgriInvestProgram); }
TItemClass TAgriInvestProgramCon::ClassInfo() { return ItemClassOf(icl::TAgriInvestProgramCon); }

namespace {

// Empty text and values that are not finite give Def, so a damaged setting cannot carry NaN or
// infinity into the sums.
double AgNum(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}
constexpr std::int32_t kYourCon = -9334, kGovCon = -9337, kFarmingIncome = -1809;

}  // namespace

void TAgriInvestProgramCon::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  // An empty setting counts as on, so contributions are calculated unless 0 was stored.
  fCalculateContributions = AgNum(SpecProps().Values("CalcCon"), 1) != 0;
  fContributionsPercent = AgNum(SpecProps().Values("ContributionsPercent"), 1);
}

void TAgriInvestProgramCon::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  SpecProps().SetValue("CalcCon", fCalculateContributions ? "1" : "0");
  SpecProps().SetValue("ContributionsPercent", FloatToStrDot(fContributionsPercent));
}

// A child without an entry also answers true.
bool TAgriInvestProgramCon::ConType() const { return !(Entry() && Entry()->EntryID == kYourCon); }

void TAgriInvestProgram::DecodeSpecProps() {
  TBankAccount::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  fAllowableCommoditiesSales = AgNum(ss.Values("AllowableCommoditiesSales"), 0);
  fAllowableCommoditiesPurchase = AgNum(ss.Values("AllowableCommoditiesPurchase"), 0);
  fSupplyManagedCommoditiesSales = AgNum(ss.Values("SupplyManagedCommoditiesSales"), 0);
  fSupplyManagedCommoditiesPurchase = AgNum(ss.Values("SupplyManagedCommoditiesPurchase"), 0);
  fMaxANS = AgNum(ss.Values("MaxANS"), 1000000);
  fYourPastContrib = AgNum(ss.Values("YourPastContrib"), 0);
}

void TAgriInvestProgram::EncodeSpecProps() {
  TBankAccount::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("AllowableCommoditiesSales", FloatToStrDot(fAllowableCommoditiesSales));
  ss.SetValue("AllowableCommoditiesPurchase", FloatToStrDot(fAllowableCommoditiesPurchase));
  ss.SetValue("SupplyManagedCommoditiesSales", FloatToStrDot(fSupplyManagedCommoditiesSales));
  ss.SetValue("SupplyManagedCommoditiesPurchase", FloatToStrDot(fSupplyManagedCommoditiesPurchase));
  ss.SetValue("MaxANS", FloatToStrDot(fMaxANS));
  ss.SetValue("YourPastContrib", FloatToStrDot(fYourPastContrib));
}

// The contributions limit each other and the balance, so an edit of one child recalculates the
// whole account.
void TAgriInvestProgram::AfterChildEdit(TFinItem* FinItem) {
  TFinItem::AfterChildEdit(FinItem);
  CalcAll();
}

void TAgriInvestProgram::AfterLoaded() {
  TBankAccount::AfterLoaded();
  // The pointers are cleared first so that a second call cannot keep a child that is gone. Code
  // using them must accept null.
  YourCon = GovCon = nullptr;
  TaxableIncome = nullptr;
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    if (!e) continue;
    if (e->EntryID == kYourCon) YourCon = ItemAs<TAgriInvestProgramCon>(c);
    else if (e->EntryID == kGovCon) GovCon = ItemAs<TAgriInvestProgramCon>(c);
    else if (e->fHint == "Taxed Income") TaxableIncome = c;
  }
}

void TAgriInvestProgram::AfterNewCreated(TSharesList* slOwners) {
  TBankAccount::AfterNewCreated(slOwners);
  SpecProps().SetValue("BAL", "0");
  SpecProps().SetValue("INT", "49999,0,99999,0,149999,0,199999,0,499999,0,999999999,0");
}

// The current year's net sales, floored at 0, are scaled by the growth of farming income. With
// sales of 300000, purchases of 100000 and income rising from 50000 to 60000, the result is 200000
// * 60000 / 50000 = 240000. A future year absent from the income list gives 0. Outside CalcAll, or
// without positive income in CurYear, the unscaled figure is used for the year asked.
double TAgriInvestProgram::GetAllowableNetSales(std::int32_t Year) {
  const double A = std::max(0.0, fAllowableCommoditiesSales - fAllowableCommoditiesPurchase);
  if (Year > CurYear && lFarmingIncome && lFarmingIncome->Contains(CurYear)) {
    const double now = lFarmingIncome->GetVal(CurYear);
    if (now > 0) return A * (lFarmingIncome->Contains(Year) ? lFarmingIncome->GetVal(Year) : 0) / now;
  }
  return A;
}

double TAgriInvestProgram::SupplyManagedCommoditiesNetSales() const {
  return std::max(0.0, fSupplyManagedCommoditiesSales - fSupplyManagedCommoditiesPurchase);
}

// Both net sales are added and weighted by the allowable share of gross sales. Net sales of 200000
// and 50000 on gross sales of 300000 and 100000 give 250000 * 300000 / 400000 = 187500. The test
// on T avoids dividing by zero.
double TAgriInvestProgram::AdjustedAllowableNetSales() {
  const double T = fAllowableCommoditiesSales + fSupplyManagedCommoditiesSales;
  if (!(T > 0)) return 0;
  return (SupplyManagedCommoditiesNetSales() + GetAllowableNetSales(CurYear)) * fAllowableCommoditiesSales / T;
}

// The stored ceiling counts only when the first owner's residence in CurYear is 894; a missing
// owner or residence list gives 1000000.
double TAgriInvestProgram::MaxANS() {
  const TSharesList* owners = FindItemOwners(this);
  if (!owners || owners->Count() == 0 || !owners->Get(0)->Party || !md || !md->Residences) return 1000000;
  return md->Residences->Find(owners->Get(0)->Party->ID, CurYear, true) == 894 ? fMaxANS : 1000000;
}

// Years before CurYear have no figures of their own, so the asked year stands in for them. In
// CurYear + 1, with net sales of 100 now and 130 then, the cap is 4 * (130 + 100 + 130) / 3 = 480.
double TAgriInvestProgram::BalanceCapInYear(std::int32_t Year, double) {
  const double a = GetAllowableNetSales(Year);
  const double b = GetAllowableNetSales(Year > CurYear ? Year - 1 : Year);
  const double c = GetAllowableNetSales(Year > CurYear + 1 ? Year - 2 : Year);
  return 4 * (a + b + c) / 3;
}

// Returns the year's two contributions together and writes their amounts into the children's pays.
// Balance is the amount before them; it is raised by the deposit so that the government's part
// sees only the room left.
double TAgriInvestProgram::ContribInYear(std::int32_t Year, double Balance) {
  const double cap = std::min(GetAllowableNetSales(Year), MaxANS());
  const double limit = BalanceCapInYear(Year, Balance);
  const TSharesList* owners = FindItemOwners(this);
  const std::int32_t ownerID = owners && owners->Count() > 0 && owners->Get(0)->Party ? owners->Get(0)->Party->ID : 0;
  TPay* dep = YourCon ? YourCon->PayByYear(Year) : nullptr;
  if (YourCon && YourCon->fCalculateContributions) {
    if (!dep) dep = YourCon->CreatePay(Year, 0, ownerID, "");
    if (dep) {
      dep->SetNomVal(0);
      dep->SetNode(true);
      // The calculated deposit stays 0 up to 25000 of capped net sales. Above that it is a
      // percentage: 400000 at 1 % gives 4000.
      if (cap > 25000) dep->SetNomVal(cap * YourCon->fContributionsPercent / 100);
    }
  }
  if (dep) {
    // The limits apply to entered deposits as well as calculated ones. With a limit of 480000 and
    // a balance of 478000, a deposit of 4000 is cut to 2000.
    if (dep->NomVal() > cap) dep->SetNomVal(cap);
    if (Balance + dep->NomVal() > limit) dep->SetNomVal(std::max(0.0, limit - Balance));
    Balance += dep->NomVal();
  }
  // Taken after the cuts, so the match follows the deposit really made: 2000 gives 20.
  const double M = dep ? dep->NomVal() * 0.01 : 0;
  TPay* gov = GovCon ? GovCon->PayByYear(Year) : nullptr;
  if (GovCon && GovCon->fCalculateContributions) {
    if (!gov) gov = GovCon->CreatePay(Year, 0, ownerID, "");
    if (gov) {
      gov->SetNomVal(0);
      gov->SetNode(true);
      if (dep) {
        // Year and amount are set after Assign, so that nothing copied from the deposit replaces
        // them.
        gov->Assign(dep);
        gov->SetYear(Year);
        gov->SetNomVal(M);
      }
    }
  }
  if (gov) {
    // An entered government amount may be lower than the match but not higher; without a deposit
    // it falls to 0.
    if (gov->NomVal() > M) gov->SetNomVal(M);
    if (Balance + gov->NomVal() > limit) gov->SetNomVal(std::max(0.0, limit - Balance));
  }
  return (dep ? dep->Val() : 0) + (gov ? gov->Val() : 0);
}

void TAgriInvestProgram::CalcAll() {
  // The farming income is kept for this run only, on every path.
  struct TIncomeGuard {
    TAgriInvestProgram* A;
    ~TIncomeGuard() { A->lFarmingIncome.reset(); }
  } guard{this};
  // 1.
  lFarmingIncome = std::make_unique<TIndDblList>();
  const TSharesList* owners = FindItemOwners(this);
  const TParty* owner = owners && owners->Count() > 0 ? owners->Get(0)->Party : nullptr;
  if (md && owner) md->PartyIncome({kFarmingIncome}, *lFarmingIncome, owner->ID);
  // The owner's own current year is used when the owner is a participant, otherwise CurYear.
  std::int32_t Y = CurYear;
  if (const auto* p = dynamic_cast<const TParticipant*>(owner)) Y = p->GetCurrentYear();
  std::int32_t L = Y;
  for (const auto& e : *lFarmingIncome) L = std::max(L, std::int32_t(e.Ind));
  // The account lasts to the latest year with farming income, or ends in Y when there are no net
  // sales in that year.
  const std::int32_t last = GetAllowableNetSales(Y) != 0 && L >= Y ? L : Y;
  if (dtEnd() != EncodeDate(last, 12, 31)) {
    SetdtEnd(EncodeDate(last, 12, 31));
    AdjustPays(BenefsAct(), false, false);
  }
  // 2.
  if (Withdrawals && Withdrawals->Pays()) {
    bool met = false;
    // Going backwards keeps the remaining indexes valid when a pay is deleted.
    for (int i = Withdrawals->Pays()->Count() - 1; i >= 0 && !met; --i) {
      TPay* w = Withdrawals->Pays()->Get(i);
      if (w->Props() != "LYAUTOWD") continue;
      if (w->Year() == last) met = true;
      else Withdrawals->DeletePay(i);
    }
    TPay* w = Withdrawals->PayByYear(last);
    if (!met) {
      w = Withdrawals->CreatePay(last, 0, 0, "");
      if (w) {
        w->SetProps("LYAUTOWD");
        // The new withdrawal takes the payers of the account's own pay for that year, when there
        // is one.
        if (const TPay* own = PayByYear(last)) {
          w->Clear();
          w->CopySharesFrom(own);
        }
      }
    }
    // The amount asked for is far above ordinary balances, so the withdrawal asks for everything.
    // It must be in place before the bank account is calculated.
    if (w) w->SetNomVal(999999999);
  }
  // 3.
  TBankAccount::CalcAll();
  // 4. The taxable part of the withdrawals.
  if (TaxableIncome) {
    TaxableIncome->ClearPays();
    // P holds the producer's deposits not yet withdrawn, starting with those made before the plan.
    double P = fYourPastContrib;
    if (Pays())
      for (const TPay* bal : *Pays()) {
        const std::int32_t y = bal->Year();
        if (const TPay* d = YourCon ? YourCon->PayByYear(y) : nullptr) P += d->Val();
        const TPay* w = Withdrawals ? Withdrawals->PayByYear(y) : nullptr;
        if (!w) continue;
        // Growth comes out first. With 3000 withdrawn, 4000 left and P at 5000, the taxable part
        // is 3000 + 4000 - 5000 = 2000; the other 1000 lowers P to 4000.
        const double taxable = std::min(std::max(0.0, w->Val() + bal->Val() - P), w->Val());
        P -= w->Val() - taxable;
        if (taxable > 0) {
          auto c = w->Clone();
          // The clone keeps the withdrawal's year and payers; its mark is cleared so that it does
          // not pass for the automatic withdrawal.
          c->SetNomVal(taxable);
          c->SetProps("");
          TaxableIncome->AddPay(std::move(c));
        }
      }
  }
}

}  // namespace zq
