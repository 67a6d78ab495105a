// The full account's yearly projection: the set of accounts of one class and owners projected
// together, the preparation of each, the year steps (fees, transfers, loans and annuities under
// the account, returns, withdrawals, automatic withdrawals, liquidation, fee deductions, the
// capital-loss pool, the cost base, the estate) and the closing passes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

namespace {

constexpr double kPjMaxOpeningValue = 999999999999.0;

bool PjPersonal(const TModelData* md) {
  return md && (md->Product() == PROD_KX || md->Product() == PROD_KXUS);
}
bool PjTrust(const TModelData* md) { return md && md->Product() == PROD_GQ; }
bool PjCorporate(const TModelData* md) { return md && md->Product() == PROD_RJ; }

double PjVal(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = Item ? Item->PayByYear(Year) : nullptr;
  return p ? p->Val() : 0;
}

// A new pay of the year with Like's payers and that NomVal, added to Item; nil without Item.
TPay* PjAddPayLike(TFinItem* Item, std::int32_t Year, const TPay* Like, double NomVal) {
  if (!Item) return nullptr;
  auto p = std::make_unique<TPay>(Year);
  if (Like)
    for (int i = 0; i < Like->Count(); ++i) p->AddShare(Like->Get(i)->Party, Like->Get(i)->Share);
  p->SetNomVal(NomVal);
  TPay* raw = p.get();
  Item->AddPay(std::move(p));
  return raw;
}

// A copy of Pay with that NomVal and no props, added to Item.
TPay* PjAddCopy(TFinItem* Item, const TPay* Pay, double NomVal) {
  if (!Item || !Pay) return nullptr;
  auto c = Pay->Clone();
  c->SetNomVal(NomVal);
  c->SetProps("");
  TPay* raw = c.get();
  Item->AddPay(std::move(c));
  return raw;
}

// What follows the third "," of a text; empty when it has fewer.
std::string PjAfterThirdComma(const std::string& Text) {
  std::size_t at = std::string::npos;
  for (int k = 0; k < 3; ++k) {
    at = Text.find(',', at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) return {};
  }
  return Text.substr(at + 1);
}

std::string PjNum(double v) { return FloatToStrDot(v == 0 ? 0 : v); }

// The first ","-token of a text as a number (0 when not one).
double PjFirstToken(const std::string& Text) {
  const double v = StrToFloatDefDot(Text.substr(0, Text.find(',')), 0);
  return std::isfinite(v) ? v : 0;
}

// The payers of a share list put into a pay (the pay's own payers dropped first).
void PjSetPayers(TPay* Pay, const TSharesList* From) {
  if (!Pay || !From) return;
  Pay->Clear();
  for (int i = 0; i < From->Count(); ++i) Pay->AddShare(From->Get(i)->Party, From->Get(i)->Share);
}

// Frees the working lists of the accounts of a run on every path, and puts back the owners' split
// of the ownership pays the run mixed.
struct TPjRunLists {
  std::vector<TPortfolioX*>& Set;
  ~TPjRunLists() {
    for (TPortfolioX* a : Set) {
      a->NoteWithdrawals();
      for (const auto& [year, split] : a->RateRec.OwnersSplit)
        if (TPay* p = a->Ownership ? a->Ownership->PayByYear(year) : nullptr) p->TSharesList::Assign(split.get());
      a->RateRec.OwnersSplit.clear();
      a->RateRec.itmsWD.reset();
      a->RateRec.slTransferredFrom.reset();
      a->RateRec.Alloc.reset();
    }
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

TPay* TPortfolioX::PayOfYearOrNew(TFinItem* Item, const TPay* Pay) {
  if (!Item || !Pay) return nullptr;
  if (TPay* p = Item->PayByYear(Pay->Year())) return p;
  return PjAddPayLike(Item, Pay->Year(), Pay, 0);
}

double TPortfolioX::Sell(std::int32_t Y, double X) {
  if (X == 0) return 0;
  return AdjustShares(Y, -X, false, false, 0, false);
}

void TPortfolioX::AddGain(std::int32_t Y, const TPay* P, double Gain) {
  if (!Holdings || Gain == 0) return;
  TPay* h = Holdings->PayByYear(Y);
  if (!h) h = PjAddPayLike(Holdings, Y, P, 0);
  h->SetNomVal(h->NomVal() + Gain);
}

void TPortfolioX::PrepareWithdrawals(std::int32_t DrawsFrom) {
  TPortRateRec& R = RateRec;
  R.TypedWD = false;
  R.WDKeptYear = -1;
  if (!Withdraw || !Withdraw->Pays()) return;
  R.WDPrepared = true;
  if (Withdraw->SpecProps().Values(typedwd::kDrawsMarkedLine) == "1") {
    // What the last projection cut, added or made goes; a pay the planner changed since stays.
    typedwd::Restore(Withdraw);
  } else {
    if (DrawsFrom >= 0) {
      TPaysList& pays = *Withdraw->Pays();
      for (int i = pays.Count() - 1; i >= 0; --i) {
        const TPay* w = pays.Get(i);
        if (w->Year() < DrawsFrom) break;
        const TPay* a = WithdrawAutoWD ? WithdrawAutoWD->PayByYear(w->Year()) : nullptr;
        if (std::fabs(w->Val() - (a ? a->Val() : 0)) < 0.5) Withdraw->DeletePay(i);
      }
    }
    // Marked once a projection makes or changes a pay (NoteWithdrawals): until then every pay
    // is as typed, and the plan saves as before.
    if (!Withdraw->SpecProps().Values(typedwd::kLine).empty()) Withdraw->SpecProps().SetValue(typedwd::kLine, "");
  }
  R.TypedWD = true;
}

TPay* TPortfolioX::WithdrawalToChange(std::int32_t Y) {
  TPay* w = Withdraw ? Withdraw->PayByYear(Y) : nullptr;
  if (w && RateRec.TypedWD && RateRec.WDKeptYear != Y) {
    typedwd::Keep(Withdraw, w);
    RateRec.WDKeptYear = Y;
  }
  return w;
}

TPay* TPortfolioX::NewWithdrawal(std::int32_t Y, const TPay* Like, bool Copy, double NomVal) {
  if (!Withdraw) return nullptr;
  if (!RateRec.TypedWD) return Copy ? PjAddCopy(Withdraw, Like, NomVal) : PjAddPayLike(Withdraw, Y, Like, NomVal);
  // Recorded as made by the run: the next projection starts without it.
  TPay* p = typedwd::PayForDraw(Withdraw, Y);
  if (!p) return nullptr;
  RateRec.WDKeptYear = Y;
  if (Copy && Like) {
    p->Assign(Like);
    p->SetProps("");
  } else if (Like) {
    for (int i = 0; i < Like->Count(); ++i) p->AddShare(Like->Get(i)->Party, Like->Get(i)->Share);
  }
  p->SetNomVal(NomVal);
  return p;
}

void TPortfolioX::CollectLinkedWithdrawals() {
  TSharesList parties;
  if (TSharesList* o = FindItemOwners(this)) parties.Assign(o);
  std::vector<std::unique_ptr<TPay>> before;
  if (RateRec.TypedWD)
    for (const TPay* p : *Withdraw->Pays()) before.push_back(p->Clone());
  CollectPortfolioLinkedPays(*RateRec.itmsWD, Withdraw, parties, false);
  if (!RateRec.TypedWD) return;
  std::vector<std::int32_t> years;
  for (const TPay* p : *Withdraw->Pays()) years.push_back(p->Year());
  for (std::int32_t y : years) {
    const auto was = std::find_if(before.begin(), before.end(), [&](const auto& b) { return b->Year() == y; });
    if (was != before.end()) {
      const TPay* now = Withdraw->PayByYear(y);
      if (now->NomVal() == (*was)->NomVal() && now->Count() == (*was)->Count()) continue;
      // The planner's pay as typed, the linked items' part the run's.
      typedwd::Keep(Withdraw, was->get());
    } else {
      auto made = Withdraw->PayByYear(y)->Clone();
      Withdraw->DeletePayByYear(y);
      TPay* p = typedwd::PayForDraw(Withdraw, y);
      if (!p) continue;
      p->Assign(made.get());
    }
    // What the gathering left is the start of the year's steps: they change it as the run's.
    typedwd::Left(Withdraw, y);
  }
}

void TPortfolioX::NoteWithdrawals() noexcept {
  if (!RateRec.TypedWD) return;
  RateRec.TypedWD = false;
  RateRec.WDKeptYear = -1;
  try {
    if (!Withdraw) return;
    typedwd::Note(Withdraw, true);
      auto& s = Withdraw->SpecProps();
    if (s.Values(typedwd::kDrawsMarkedLine) != "1") {
      const std::string record = s.Values(typedwd::kLine);
      if (record.empty()) return;
      // The mark first, as every later projection finds the lines (the record is written anew).
      s.SetValue(typedwd::kLine, "");
      typedwd::MarkDraws(Withdraw);
      s.SetValue(typedwd::kLine, record);
    }
  } catch (...) {
    // Only the allocator throws here: the pays hold the projection's values without their record.
  }
}

double TPortfolioX::Prorated(std::int32_t Y, double Amount) const {
  if (Y == RateRec.LastYear) Amount *= RateRec.LastRate;
  if (Y == RateRec.TaxLastYear) Amount *= RateRec.TaxLastRate;
  // A one-year account is prorated once: its first and last factors are the same months.
  if (Y == RateRec.FirstRateYear && Y != RateRec.LastYear) Amount *= RateRec.FirstRate;
  return Amount;
}

// ---------------------------------------------------------------------------------------------
// The projection set

void TPortfolioX::BuildProjectionSet(std::vector<TPortfolioX*>& Set) {
  Set.clear();
  auto add = [&](TFinItem* fi) {
    auto* a = ItemAs<TPortfolioX>(fi);
    if (a && std::find(Set.begin(), Set.end(), a) == Set.end()) Set.push_back(a);
  };
  if (CalcJustSelf || !md || md->DoingAutoWD.Act) {
    Set.push_back(this);
    return;
  }
  std::vector<std::int32_t> owners;
  if (TSharesList* o = FindItemOwners(this); o && o->Count() > 0) {
    for (int i = 0; i < o->Count(); ++i)
      if (o->Get(i)->Party) owners.push_back(o->Get(i)->Party->ID);
  } else if (Ownership && Ownership->Pays() && !Ownership->Pays()->Empty()) {
    const TPay* p = Ownership->Pays()->Get(0);
    for (int i = 0; i < p->Count(); ++i)
      if (p->Get(i)->Party) owners.push_back(p->Get(i)->Party->ID);
  }
  const TItemClassAr cls{ItemClass()};
  for (std::int32_t id : owners) {
    TFinItemList l;
    md->FindByClassOwned(&l, cls, id, false);
    for (TFinItem* fi : l) add(fi);
  }
  if (owners.size() > 1) {
    TFinItemList l;
    md->FindByClassOwned(&l, cls, -1, false);
    for (TFinItem* fi : l) add(fi);
  }
  add(this);
}

// ---------------------------------------------------------------------------------------------
// Preparation of one account

bool TPortfolioX::PrepareProjection(std::int32_t& FirstYear, std::int32_t& LastYear) {
  TPortRateRec& R = RateRec;
  const bool trust = PjTrust(md);
  // 1.
  R.itmsWD = std::make_unique<TFinItemList>();
  R.OwnersSplit.clear();
  R.Alloc.reset();
  R.AllocRef.clear();
  R.Loans.clear();
  R.Commutes.Clear();
  if (md) md->FindByClass(&R.Commutes, {ItemClassOf(icl::TDBPCommute)}, false);
  R.CommutedPensions = !R.Commutes.Empty();
  for (TFinItem* c : Children)
    if (!c->isExclude() && (ItemAs<TAnnuity>(c) || ItemAs<TMortgage>(c) || ItemAs<TLineOfCredit>(c)))
      R.Loans.push_back(c);
  R.slTransferredFrom.reset();
  if (trust) {
    R.slTransferredFrom = std::make_unique<TSharesList>();
    R.slTransferredFrom->Assign(slTransferredFromList.get());
  }
  // 2.
  TBenef disp;
  const bool hasDisp = !lSpecProps->Values("DSP").empty();
  if (hasDisp) DecodeDisp(&disp, -1);
  // 3.
  for (TFinItem* c : {SellEst, EstUS, EstCG, JTWROS, JTWROS1, Beneficiaries, Beneficiaries1, Holdings, Interest,
                      Dividends, TaxIntWd, PortFees, PortFeesTaxDed, ACB, DeemedCG, EligDivInc, OtherInc,
                      OtherInterest, CAInterest, GQSettlorElig, GQSettlorOtherInc, GQSettlorCG, GQSettlorIncome, CG50})
    if (c) c->ClearPays();
  if (trust) lSpecProps->SetValue("DSPYEAR", "");
  // 4.
  InitShares();
  std::string acbText;
  R.CapitalLossPool = std::max(0.0, GetACB(acbText) - fValue);
  if (!Ownership) return false;
  // 5.
  if (TPay* p = Ownership->PayByYear(YearOf(fdtStart))) p->SetNomVal(fValue);
  Ownership->AdjustPays(Ownership->BenefsAct(), true, false);
  SetPayersFromBenef(Ownership, Ownership->BenefsAct(), hasDisp ? &disp : nullptr, false);
  // 6.
  const TDateTime today = ToFinDate(CurDate);
  if (today < Ownership->fdtStart || today > Ownership->fdtEnd)
    lSpecProps->SetValue("CV", "");
  else
    lSpecProps->SetValue("CV", PjNum(ConvertOnImport && Ownership->Pays() && !Ownership->Pays()->Empty()
                                         ? ConvertValueFromUS(Ownership->Pays()->Get(0)->Props(), fValue)
                                         : fValue));
  // 7.
  if (today >= Ownership->fdtStart) {
    R.FirstRateYear = YearOf(today);
    R.FirstRateMonth = MonthOf(std::max<TDateTime>(StatementDate(), EncodeDate(R.FirstRateYear, 1, 1)));
  } else {
    R.FirstRateYear = YearOf(Ownership->fdtStart);
    R.FirstRateMonth = MonthOf(Ownership->fdtStart);
  }
  R.LastYear = YearOf(Ownership->fdtEnd);
  // 8.
  TPaysList* pays = Ownership->Pays();
  if (!pays || pays->Empty() || R.LastYear < R.FirstRateYear) return false;
  FirstYear = pays->Get(0)->Year();
  LastYear = pays->Last()->Year();
  R.FirstRate = R.LastRate = 1;
  const int endMonth = MonthOf(Ownership->fdtEnd);
  if (R.FirstRateYear == R.LastYear) {
    R.FirstRate = R.LastRate = double(endMonth - R.FirstRateMonth + 1) / 12;
  } else {
    R.FirstRate = double(13 - R.FirstRateMonth) / 12;
    R.LastRate = double(endMonth) / 12;
  }
  R.TaxLastYear = -1;
  R.TaxLastRate = 1;
  if (trust && CalculatingTaxableYearBalance) {
    R.TaxLastYear = StrToIntDef(lSpecProps->Values("FinYear"), -1);
    const double months = StrToFloatDefDot(lSpecProps->Values("FinYearRate"), 12);
    R.TaxLastRate = (std::isfinite(months) ? months : 12) / 12;
  }
  R.PortMF = FindPortMF();
  if (auto* pmf = ItemAs<TPMF>(R.PortMF); pmf && pmf->Expense) pmf->Expense->ClearPays();
  R.TransIID = StrToIntDef(lSpecProps->Values("TransInIID"), 0);
  R.Trust = nullptr;
  for (TFinItem* t : *TransOut()) {
    t->EnableAccount("TC_CH1", false);
    const std::int32_t id = StrToIntDef(t->SpecProps().Values("TransOutIID"), 0);
    if (TParticipant* p = md ? md->GetParticipantByID(id) : nullptr; p && id != 0) {
      R.Trust = p;
      if (p->TaxStatus() == 107 || p->TaxStatus() == 108) t->EnableAccount("TC_CH1", true);
    }
  }
  R.fIsAutoWDItem = IsAutoWDItem(false);
  R.WDRETIntDiv = R.WDRETCG = R.WDRETCGTAX = R.WDRETROC = R.WDRETAN = false;
  R.WDYEAR = 0;
  R.ContribChecked = ContribChecked(GetPartyId());
  bool assetAuto = false;
  R.AutoWD = false;
  std::vector<TParticipant*> owners;
  if (TSharesList* o = FindItemOwners(this))
    for (int i = 0; i < o->Count(); ++i)
      if (auto* p = dynamic_cast<TParticipant*>(o->Get(i)->Party)) owners.push_back(p);
  for (TParticipant* p : owners) {
    const bool a = p->TaxVal(TAX_ASSETWDAUTO) > 0 && ItemASSETAUTOWD;
    assetAuto = assetAuto || a;
    if (a || (p->TaxVal(TAX_RETWDAUTO) > 0 && ItemRETAUTOWD)) R.AutoWD = true;
  }
  R.AutoWDStartYear = -1;
  if (R.AutoWD && !assetAuto)
    for (TParticipant* p : owners) {
      const std::int32_t y = GetRetWDStartYear(p);
      if (R.AutoWDStartYear < 0 || y < R.AutoWDStartYear) R.AutoWDStartYear = y;
    }
  if (R.AutoWD && !trust) {
    lSpecProps->SetValue("WDRETCG", "");
    lSpecProps->SetValue("WDRETCGTAX", "");
  }
  TParticipant* firstOwner = owners.empty() ? nullptr : owners.front();
  R.OwnedByPartnership = PjCorporate(md) && firstOwner && firstOwner->RelStatus() == 161;
  R.AutoWDByPartnership = R.OwnedByPartnership && R.AutoWD;
  const TStringList& s = *lSpecProps;
  R.WDRETIntDiv = s.Values("WDRETIntDiv") == "1";
  R.WDRETCG = s.Values("WDRETCG") == "1";
  R.WDRETCGTAX = trust && s.Values("WDRETCGTAX") == "1";
  // The setting first: the allocations are read only for an account that asks for it.
  R.WDRETROC = s.Values("WDRETROC") == "1" && HaveROCReturn();
  R.WDRETAN = s.Values("WDRETAN") == "1";
  if (R.WDRETIntDiv || R.WDRETCG || R.WDRETROC || R.WDRETAN) R.WDYEAR = StrToIntDef(s.Values("WDYEAR"), 0);
  if (s.Values("EDCAUTOPD") != "1") ListPortfolioLinkedItems(*R.itmsWD, this);
  if (R.OwnedByPartnership) {
    R.WDRETIntDiv = R.WDRETCG = R.WDRETROC = R.WDRETAN = true;
    R.WDYEAR = YearOf(CurDate);
  }
  std::int32_t drawsFrom = -1;
  if (R.AutoWD) {
    R.itmsWD->Clear();
    ListPortfolioLinkedItems(*R.itmsWD, this);
    if (R.AutoWDStartYear >= 0) drawsFrom = R.AutoWDStartYear;
  }
  // The automatic draws go into the withdrawals beside what the planner typed there: the year of
  // the first one (a pay of the automatic withdrawals that draws nothing, the one an account is
  // made with, is no draw).
  if (R.itmsWD->Empty() && WithdrawAutoWD && WithdrawAutoWD->Pays())
    for (const TPay* a : *WithdrawAutoWD->Pays())
      if (a->Val() > 0) {
        if (drawsFrom < 0 || a->Year() < drawsFrom) drawsFrom = a->Year();
        break;
      }
  // The withdrawals the returns, the linked items and the liquidation make are the run's, beside
  // the planner's pays (an older plan's made pays went as it was read).
  PrepareWithdrawals(drawsFrom);
  // A recalculation outside the deferred-tax sale ends what the sale kept.
  if (md && md->DoingBalanceCalc.Act && !md->DoingDeferredTaxesCalc.Act) {
    fSaleWithdrawals.clear();
    fSaleSaved = false;
  }
  // 9.
  if (Withdraw && (R.WDRETIntDiv || R.WDRETCG || R.WDRETROC || R.WDRETAN || !R.itmsWD->Empty() ||
                   LiquidateInYear >= 0)) {
    // The child's pays are the planner's from here on, whether or not this projection makes any,
    // so that the plan is read again as it was saved.
    if (Withdraw->SpecProps().Values(typedwd::kDrawsMarkedLine) != "1") typedwd::MarkDraws(Withdraw);
    if (!R.itmsWD->Empty()) CollectLinkedWithdrawals();
  }
  // 10.
  GrowByYears.clear();
  if (Interest) Interest->EnableEntryAccount("#NRINC:3", !R.WDRETIntDiv);
  if (Dividends) Dividends->EnableEntryAccount("#NRDIV:4", !R.WDRETIntDiv);
  if (Holdings) Holdings->EnableEntryAccount("#NRCG:3", !R.WDRETCG);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The run

std::vector<TPortfolioX*> TPortfolioX::YearOrder(const std::vector<TPortfolioX*>& Set) {
  // An account that takes its transfers in from another one comes after it: the other one moves
  // to its place.
  std::vector<TPortfolioX*> order = Set;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::int32_t from = order[i]->RateRec.TransIID;
    if (from == 0) continue;
    for (std::size_t j = i + 1; j < order.size(); ++j)
      if (order[j]->ItemID() == from) {
        TPortfolioX* a = order[j];
        order.erase(order.begin() + std::ptrdiff_t(j));
        order.insert(order.begin() + std::ptrdiff_t(i), a);
        ++i;
        break;
      }
  }
  return order;
}

void TPortfolioX::ApplyRateWithExitYear(std::int32_t aExitYear) {
  struct TRestore {
    std::int32_t& v;
    ~TRestore() { v = -1; }
  } restore{ApplyRateExitYear};
  ApplyRateExitYear = aExitYear;
  ApplyRate();
}

void TPortfolioX::ApplyRate() {
  const TDateTime started = Now();
  std::vector<TPortfolioX*> set;
  BuildProjectionSet(set);
  TPjRunLists lists{set};
  TFinItemList tfsas;
  if (md) md->FindByClass(&tfsas, {ItemClassOf(icl::TTFSA)}, false);
  // The tax-free accounts each account may transfer to, by the account they name as taking
  // from, in the order of the model's list: read once here instead of every account reading the
  // name of every tax-free account each year (no projection step changes the name).
  std::unordered_map<std::int32_t, TFinItemList> tfsasFrom;
  for (TFinItem* t : tfsas)
    if (const auto* tfsa = ItemAs<TTFSA>(t); tfsa && tfsa->TransIn)
      tfsasFrom[StrToIntDef(tfsa->TransIn->SpecProps().Values("TransIntoFrom"), 0)].Add(t);
  TFinItemList noTfsas;
  auto tfsasOf = [&](const TPortfolioX* a) -> TFinItemList& {
    auto it = tfsasFrom.find(a->ItemID());
    return it != tfsasFrom.end() ? it->second : noTfsas;
  };

  std::vector<TPortfolioX*> active;
  std::int32_t first = INT_MAX, last = INT_MIN;
  for (TPortfolioX* a : set) {
    std::int32_t f = 0, l = 0;
    if (a->PrepareProjection(f, l)) {
      active.push_back(a);
      first = std::min(first, f);
      last = std::max(last, l);
    }
  }
  for (std::int32_t Y = first; Y <= last && !active.empty(); ++Y) {
    const std::vector<TPortfolioX*> order = YearOrder(active);
    for (TPortfolioX* a : order)
      if (a->Ownership->PayByYear(Y) && Y >= a->RateRec.FirstRateYear) a->ProjectYear(Y, order, tfsasOf(a));
    if (Y == ApplyRateExitYear) break;
  }
  if (!CalcJustReturns) {
    for (TPortfolioX* a : active) a->CloseProjectionCash();
    for (TPortfolioX* a : active) {
      a->RateRec.itmsWD.reset();
      a->RateRec.slTransferredFrom.reset();
      a->CalcEstate(nullptr, a->RateRec.LastYear);
      if (md && md->Product() == PROD_KX) a->CalcSellToEstate(a->RateRec.LastYear);
    }
    for (TPortfolioX* a : set) a->CalcAccountTotals();
  }
  CalculateManagementFee();
  PortfolioXProjectionSeconds += (Now() - started) * 86400.0;
}

// ---------------------------------------------------------------------------------------------
// The year steps of one account

void TPortfolioX::ProjectYear(std::int32_t Y, const std::vector<TPortfolioX*>& Order, TFinItemList& TFSAs) {
  TPortRateRec& R = RateRec;
  TPortYearAmounts& A = fYear;
  A = TPortYearAmounts{};
  TPay* P = Ownership->PayByYear(Y);
  const bool trust = PjTrust(md);
  const bool personal = PjPersonal(md);
  const bool firstYear = Y == R.FirstRateYear;
  auto nv = [&] { return P->NomVal(); };
  auto setNv = [&](double v) { P->SetNomVal(v); };

  // 1. Opening value.
  A.Opening = nv();
  TPaysList& pays = *Ownership->Pays();
  const int idx = pays.IndexOf(P);
  if (!firstYear && idx > 0) {
    const TPay* prev = pays.Get(idx - 1);
    setNv(prev->Val());
    if (IsJoint()) PjSetPayers(P, prev);
  } else {
    setNv(fValue);
    const std::string cur = Ownership->SpecProps().Values("CurrentOwnership");
    if (P->Count() > 1 && !cur.empty() && md) {
      TSharesList s;
      s.SetAsString(cur, md->Participants);
      if (s.Count() > 0) PjSetPayers(P, &s);
    }
  }
  if (nv() > kPjMaxOpeningValue) setNv(kPjMaxOpeningValue);
  if (!IsJoint() && P->Count() > 1 && R.OwnersSplit.find(Y) == R.OwnersSplit.end()) {
    auto split = std::make_unique<TSharesList>();
    split->Assign(P);
    R.OwnersSplit.emplace(Y, std::move(split));
  }
  PayOfYearOrNew(Holdings, P);
  PayOfYearOrNew(Interest, P);
  PayOfYearOrNew(Dividends, P);
  if (firstYear && ConvertOnImport) setNv(ConvertValueFromUS(P->Props(), nv()));

  // 2. Management fee.
  if (R.PortMF) {
    const double fee = std::max(0.0, nv() * PjVal(R.PortMF, Y) / 100);
    if (auto* pmf = ItemAs<TPMF>(R.PortMF); pmf && pmf->Expense) PjAddPayLike(pmf->Expense, Y, P, fee);
    setNv(nv() - fee);
  }
  // 3. Portfolio fees.
  AddPortfolioFees(P, nv());
  if (TPay* h = Holdings ? Holdings->PayByYear(Y) : nullptr) h->SetNomVal(0);
  // 4. Transfers out of the first half.
  ClearTransOut(Y);
  const double out1 = GetTransferOutEntryValue(Y, true, nullptr, nv());
  setNv(nv() - out1);
  if (out1 > 10) AddGain(Y, P, Sell(Y, out1));
  // 5. Transfers in of the first half.
  const double in1 = GetTransferIntoEntryValue(Y, true);
  if (in1 > 10) AdjustShares(Y, in1, false, false, in1, false);
  setNv(nv() + in1);
  // 6. Loans and annuities under the account.
  for (TFinItem* c : R.Loans) {
    if (auto* an = ItemAs<TAnnuity>(c)) {
      setNv(nv() - PjVal(an->Income, Y));
      A.annInt += PjVal(an->Interest, Y);
      A.annExp += PjVal(an->Expense, Y);
    } else if (auto* m = ItemAs<TMortgage>(c)) {
      setNv(nv() + std::max(0.0, PjVal(m->Income, Y)));
    } else if (auto* loc = ItemAs<TLineOfCredit>(c)) {
      setNv(nv() + std::max(0.0, PjVal(loc->Income, Y)));
      if ((nv() <= 0 && PjVal(loc->Ownership, Y) > 0) || (nv() > 0 && loc->PaysOffInYear(Y)))
        loc->CalcAll(false);
    }
  }
  // 7. Returns.
  ApplyReturns(Y, P, A);
  if (CalcJustReturns) {
    const double in = GetTransferIntoEntryValue(Y, false);
    if (in > 10) AdjustShares(Y, in, false, false, in, false);
    if (const TPay* w = Withdraw ? Withdraw->PayByYear(Y) : nullptr) AddGain(Y, P, Sell(Y, w->NomVal()));
    if (ACB) {
      std::string text;
      const double acb = GetACB(text);
      PjAddCopy(ACB, P, std::max(0.0, acb))->SetProps(text);
    }
    setNv(A.Opening);
    return;
  }
  // 8.
  if (TPay* n = OwnershipNext ? OwnershipNext->PayByYear(Y) : nullptr)
    n->SetProps(PjNum(RoundToDecimals(A.totalReturn, 0)));
  // 9.
  GrowByYears += std::to_string(Y) + ":" + PjNum(A.Int + A.Div) + "," + PjNum(A.CG + A.NAV) + "," + PjNum(A.fees) + "|";
  // 10.
  setNv(nv() + A.totalReturn);
  // 11. Payments under the account.
  for (TFinItem* c : R.Loans) {
    if (auto* an = ItemAs<TAnnuity>(c)) {
      setNv(nv() + PjVal(an->Expense, Y));
    } else if (auto* m = ItemAs<TMortgage>(c)) {
      if (m->PayCash) continue;
      const double c1 =
          std::min(std::max(0.0, PjVal(m->Expense, Y) + PjVal(m->Interest, Y) + PjVal(m->Insurance, Y)), nv());
      setNv(nv() - c1);
      if (std::fabs(c1) > 10) AddGain(Y, P, Sell(Y, c1));
    } else if (auto* loc = ItemAs<TLineOfCredit>(c)) {
      const double c1 = std::min(std::max(0.0, PjVal(loc->PrincPays, Y) + PjVal(loc->Interest, Y) +
                                                   PjVal(loc->Insurance, Y) + PjVal(loc->PayDowns, Y)),
                                 nv());
      setNv(nv() - c1);
      AddGain(Y, P, Sell(Y, c1));
    }
  }
  // 12. Withdrawal of the returns.
  if (R.WithdrawsReturns(Y)) {
    double sum = R.WDRETIntDiv ? std::max(0.0, A.intDivWD) : 0;
    if (R.WDRETCG) sum += (trust && R.WDRETCGTAX && md) ? md->GetCGRATE(Y) * A.taxCG : A.taxCG;
    if (R.WDRETROC) sum += A.rocWD;
    if (R.WDRETAN) {
      sum += A.annWD;
      if (TaxIntWd)
        if (const TPay* ip = Interest ? Interest->PayByYear(Y) : nullptr) PjAddCopy(TaxIntWd, ip, A.annInt);
    }
    A.retWD = std::max(0.0, sum);
    if (A.retWD > 0 && Withdraw) {
      TPay* w = WithdrawalToChange(Y);
      if (!w) w = NewWithdrawal(Y, nullptr, false, 0);
      w->AddNomValAdjusted(A.retWD, P);
      w->SetNode(true);
      w->SetProps("WDRate");
    }
  }
  // 13. Deferred-tax liquidation.
  if (md && md->DoingDeferredTaxesCalc.Act && md->DoingDeferredTaxesCalc.Year == Y && Withdraw) {
    TPay* w = WithdrawalToChange(Y);
    if (!w) {
      w = NewWithdrawal(Y, P, false, 0);
      w->SetProps("DTAUTOWD");
    }
    w->SetNomVal(nv() + A.annInt);
  }
  // 14. Corporate wind-up.
  if (PjCorporate(md) && Withdraw) {
    if (TPay* w = Withdraw->PayByYear(Y); w && w->Props() == "WUAutoWD") {
      WithdrawalToChange(Y);
      w->SetNomVal(0);
      w->SetProps("");
    }
    auto* corp = P->Count() > 0 ? dynamic_cast<TCorporation*>(P->Get(0)->Party) : nullptr;
    if (corp && corp->WindUp && corp->WindUpYear() == Y) {
      TPay* w = WithdrawalToChange(Y);
      if (!w) w = NewWithdrawal(Y, P, true, 0);
      w->SetNomVal(nv() + A.annInt);
      w->SetProps("WUAutoWD");
    }
  }
  // 15. Withdrawals.
  const bool doingAutoWD = md && md->DoingAutoWD.Act;
  double sold = 0;  // what this step sold of the withdrawal
  if (TPay* W = Withdraw ? Withdraw->PayByYear(Y) : nullptr; W && W->Props() != "AUTOWD" && !R.AutoWDByPartnership) {
    // A withdrawal kept apart from what the projections make of it starts each projection as
    // typed; one that is not is brought back to its amount as the run started.
    if (md && md->DoingBalanceCalc.Act && !R.TypedWD && W->NomVal() < W->ManualVal) W->SetNomVal(W->ManualVal);
    double c = std::min(W->Val(), nv() + A.annInt);
    const auto* tin = TransInItem();
    if (R.ContribChecked || (tin && tin->isAutoContrib))
      c = std::min(std::max(c, A.retWD), nv() + A.annInt - AutoWDList->GetVal(Y));
    if (W->Val() != c) {
      // A withdrawal above what the account holds is cut for this run only.
      WithdrawalToChange(Y);
      W->SetVal(c);
    }
    if (!R.itmsWD->Empty()) {
      double remaining = c;
      for (TFinItem* fi : *R.itmsWD) {
        if (!fi->ItemClass() || !fi->ItemClass()->InheritsFrom(ItemClassOf(icl::TDonShares))) continue;
        TPay* D = fi->PayByYear(Y);
        if (!D) continue;
        if (PjFirstToken(D->Props()) == 2) {
          c = nv() + A.annInt - AutoWDList->GetVal(Y);
          WithdrawalToChange(Y);
          W->SetVal(c);
          D->SetVal(c);
        }
        const double d = std::min(D->Val(), remaining);
        double gain = 0;
        const std::string dtl = PjAfterThirdComma(D->Props());
        if (GetAllocRefType(P->Props()) == PAT_Dtl && !dtl.empty()) {
          double change = d;
          ChangeAllocation(dtl, change, gain, nv());
        } else {
          gain = Sell(Y, d);
        }
        // The donation's expense (class -1) and gain (class -2) children.
        for (TFinItem* dc : fi->Children) {
          const std::int32_t no = dc->Entry() ? dc->Entry()->ItemClassNo : 0;
          if (no == -1) PjAddPayLike(dc, Y, D, d);
          if (no == -2) PjAddPayLike(dc, Y, D, gain);
        }
        remaining -= d;
      }
      AddGain(Y, P, Sell(Y, remaining));
      sold = c;
    } else if (!R.WithdrawsReturns(Y)) {
      AddGain(Y, P, Sell(Y, c));
      sold = c;
    } else if (c > A.retWD) {
      // The returns withdrawn are paid out as they come; what the planner typed beside them is sold.
      sold = c - A.retWD;
      AddGain(Y, P, Sell(Y, sold));
    }
    P->DeductPayNomVal(W, c, true);
  }
  // 16. Paid values.
  if (Withdraw && !Withdraw->PayByYear(Y) && PaidValues) {
    const TPay* z = PaidValues->PayByYear(Y);
    if (z && (z->Val() > 0 || (doingAutoWD && z->ManualVal > 0))) {
      TPay* w = NewWithdrawal(Y, P, true, 0);
      w->SetNode(true);
    }
  }
  // 17. Pay-down of loans from paid values. What a corporation or a trust draws on the account to
  // pay out (the paid values, their withdrawal marked "AUTOWD", holding nothing besides them)
  // leaves it here, whether or not the account also has a child of the solver's draws; such an
  // account takes no other paid values. On a source of the body's automatic withdrawals a
  // withdrawal other than the draws' own is the planner's, and the draw comes on top of it.
  auto bodyDrawsOnTyped = [&](const TPay* W) {
    if (!(PjCorporate(md) || PjTrust(md)) || !R.TypedWD || !ItemASSETAUTOWD || W->Props() == "AUTOWD") return false;
    const TParticipant* owner = md->GetParticipantByID(GetPartyId());
    return owner && owner->TaxVal(TAX_ASSETWDAUTO) > 0;
  };
  if (PaidValues && Withdraw)
    if (TPay* W = Withdraw->PayByYear(Y); W && (!WithdrawAutoWD || W->Props() == "AUTOWD" || bodyDrawsOnTyped(W))) {
      TPay* Z = PaidValues->PayByYear(Y);
      const double paid = Z ? Z->Val() : 0;
      const bool skip = !(W->Props() == "AUTOWD" || R.AutoWDByPartnership) &&
                        paid <= 0 && !(doingAutoWD && Z && Z->ManualVal > 0);
      if (!skip && Z) {
        const double in = GetTransferIntoEntryValue(Y, false);
        if (PjCorporate(md) && doingAutoWD && md->DoingAutoWD.Year > Z->Year() && Z->NomVal() < Z->ManualVal)
          Z->SetNomVal(Z->ManualVal);
        if (Z->NomVal() > nv() + in) Z->SetNomVal(std::max(0.0, nv() + in));
        WithdrawalToChange(Y);
        const double former = W->Props() == "AUTOWD" ? 0 : W->NomVal();
        W->SetNomVal(Z->Val());
        const double gain = Sell(Y, W->Val());
        if (TPay* h = Holdings ? Holdings->PayByYear(Y) : nullptr) h->AddNomValAdjusted(gain, W);
        W->SetNomVal(Z->Val() + former);
        P->DeductPayNomVal(Z, Z->NomVal(), true);
      }
    }
  // 18. Automatic withdrawal.
  // The year of the deferred-tax sale pays the whole account out (step 13): its draw is within it.
  const bool saleYear = md && md->DoingDeferredTaxesCalc.Act && md->DoingDeferredTaxesCalc.Year == Y;
  if (WithdrawAutoWD && PjVal(WithdrawAutoWD, Y) > 0 && R.fIsAutoWDItem && Withdraw && AutoWDVal > 0 && !saleYear) {
    // The draw comes on top of what the planner typed for the year, the projection's own.
    const TPay* a = WithdrawAutoWD->PayByYear(Y);
    TPay* w = WithdrawalToChange(Y);
    if (!w) w = NewWithdrawal(Y, nullptr, false, 0);
    w->AddNomValAdjusted(AutoWDVal, a);
    w->SetNode(true);
    P->DeductPayNomVal(a, AutoWDVal, true);
    const double gain = Sell(Y, AutoWDVal);
    if (TPay* h = Holdings ? Holdings->PayByYear(Y) : nullptr) h->AddNomValAdjusted(gain, a);
  }
  // 19. Liquidation.
  if (Y == LiquidateInYear && Withdraw) {
    // What the account still holds joins the year's withdrawal; the part step 15 paid and sold
    // (the planner's withdrawal of the year) is counted within it once.
    TPay* w = WithdrawalToChange(Y);
    if (w) {
      w->AddNomValAdjusted(nv(), P);
    } else {
      w = NewWithdrawal(Y, P, true, nv());
      w->SetNode(true);
    }
    setNv(0);
    const double gain = Sell(Y, w->Val() - sold);
    if (TPay* h = Holdings ? Holdings->PayByYear(Y) : nullptr) h->AddNomValAdjusted(gain, w);
  }
  // 20. Transfers to the other full accounts of the year.
  for (TPortfolioX* b : Order) {
    TPay* t = b->TransIn ? b->TransIn->PayByYear(Y) : nullptr;
    if (!t) continue;
    for (int i = 0; i < t->Count(); ++i) {
      TPayer* payer = t->Get(i);
      if (StrToIntDef(payer->Props.str().substr(0, payer->Props.str().find(',')), 0) != ItemID()) continue;
      const double want = payer->Share * t->Val() / 100;
      const double c = std::min(want, nv());
      if (c != want) t->SetPayerVal(i, c);
      setNv(nv() - c);
      AddGain(Y, P, Sell(Y, c));
    }
  }
  // 21. Commuted pension.
  if (R.CommutedPensions && TransIn) {
    const double v = GetTransferFromDBPCommuteValue(Y, &R.Commutes);
    TPay* t = TransIn->PayByYear(Y);
    if (v <= 10) {
      if (t && t->Props() == "DBPCommute") TransIn->DeletePayByYear(Y);
    } else {
      if (!t) t = PjAddPayLike(TransIn, Y, P, 0);
      t->SetNomVal(v);
      t->SetProps("DBPCommute");
      t->SetNode(true);
    }
  }
  // 22. Transfers in of the second half.
  double in = GetTransferIntoEntryValue(Y, false);
  double inACB = 0;
  if (in > 0) {
    const TPay* tp = TransIn ? TransIn->PayByYear(Y) : nullptr;
    if (TransIn && tp && (IsJoint() || P->Count() > 1)) {
      P->AddNomValAdjusted(in, tp);
    } else {
      setNv(nv() + in);
      if (P->Count() == 1) P->Get(0)->Share = 100;
    }
    const std::string tprops = tp ? tp->Props() : std::string();
    if (trust && IsTransferedFromKX && tprops.rfind("TransKX|", 0) == 0) {
      std::string rest = tprops.substr(8);
      const double v = StrToFloatDefDot(rest.substr(0, rest.find('|')), 0);
      inACB += std::isfinite(v) ? v : 0;
      if (R.slTransferredFrom && nv() > 0)
        for (int i = 0; i < R.slTransferredFrom->Count(); ++i) {
          TPayer* s = R.slTransferredFrom->Get(i);
          const double part = (nv() - in) * s->Share / 100 + (tp ? tp->ShareVal(s->Party) : 0) * in / 100;
          s->Share = part * 100 / nv();
        }
      inACB -= PjVal(Withdraw, Y);
    } else if (R.ContribChecked && TransInACB->ValueExists(Y)) {
      inACB += personal ? TransInACB->GetVal(Y) : in;
    } else {
      inACB += in;
    }
  }
  // 23. Quick plans.
  if (md && md->isQuickPlan)
    for (TFinItem* c : {TransInContrib, AdditionalSavings})
      if (const TPay* q = c ? c->PayByYear(Y) : nullptr) {
        in += q->Val();
        inACB += q->Val();
        P->AddPayNomVal(q);
      }
  // 24.
  if (in > 10) AdjustShares(Y, in, false, false, inACB, false);
  // 25. Transfer from a trust.
  if (IsTransferedFromTrust && TransferFromTrust)
    if (const TPay* t = TransferFromTrust->PayByYear(Y)) {
      P->AddPayNomVal(t);
      const double cost = StrToFloatDefDot(t->Props(), -1);
      AdjustShares(Y, t->Val(), false, false, std::isfinite(cost) ? cost : -1, false);
    }
  // 26.
  setNv(nv() + A.annInt);
  // 27.
  if (Y == YearOf(CurDate) || (!personal && Y == YearOf(ToFinDate(CurDate))))
    lSpecProps->SetValue("NOWVAL", PjNum(ConvertOnImport ? ConvertValueFromUS(P->Props(), fValue) : fValue));
  // 28. Transfers out of the second half.
  const double out2 = GetTransferOutEntryValue(Y, false, &TFSAs, nv());
  if (out2 > 0) {
    setNv(nv() - out2);
    AddGain(Y, P, Sell(Y, out2));
  }
  // 29. Transfer to a trust.
  double trustGain = 0;
  const double t = GetTransferOutToTrust(Y, trustGain, nv());
  setNv(nv() - t);
  AddGain(Y, P, trustGain);
  // 30. Trust product: deemed disposition and the distribution.
  if (trust) {
    TBenef distr;
    DecodeDistr(&distr);
    CalcDeemed(Y, dynamic_cast<TTrust*>(md->GetParticipantByID(GetPartyId())), nv());
    if (distr.DspDate() != 0 && YearOf(distr.DspDate()) == Y && distr.DspType != DSPNONE) {
      std::string text;
      lSpecProps->SetValue("DSPYEAR", std::to_string(Y));
      lSpecProps->SetValue("DSPVAL", PjNum(nv()));
      lSpecProps->SetValue("DSPACBVAL", PjNum(std::max(0.0, GetACB(text))));
      setNv(0);
    }
    // 31. Income attributed to the settlors.
    if (nv() >= 0 && R.slTransferredFrom) {
      if (GQSettlorCG)
        if (const TPay* h = Holdings ? Holdings->PayByYear(Y) : nullptr)
          PjSetPayers(PjAddCopy(GQSettlorCG, h, h->NomVal()), R.slTransferredFrom.get());
      if (GQSettlorIncome) {
        double income = PjVal(Withdraw, Y);
        TIndDblList byParty;
        if (const TPay* z = PaidValues ? PaidValues->PayByYear(Y) : nullptr) {
          byParty.SetAsString(z->Props());
          income -= z->NomVal();
        }
        for (int i = 0; i < R.slTransferredFrom->Count(); ++i) {
          const TPayer* s = R.slTransferredFrom->Get(i);
          if (!s->Party) continue;
          byParty.PutVal(s->Party->ID, byParty.GetVal(s->Party->ID) + s->Share * income / 100);
        }
        const double total = byParty.Total();
        TPay* g = PjAddPayLike(GQSettlorIncome, Y, nullptr, total);
        if (total > 10)
          for (int i = 0; i < byParty.Count(); ++i)
            if (TParticipant* party = md->GetParticipantByID(byParty.Items(i)->Ind))
              g->AddShare(party, byParty.Items(i)->Val * 100 / total);
      }
    }
  }
  // 32. Management fee deducted from the account.
  if (DEDUCTFEEFROMACC)
    if (auto* fee = ItemAs<TPortfolioFees>(FindManagementFeeChild())) {
      double hst = 0;
      double f = fee->GetManagementFee(P->Props(), hst, nv()) + hst;
      if (firstYear) f = f * (13 - MonthOf(CurDate)) / 12;
      fee->PortfolioValues->PutVal(Y, nv());
      setNv(std::max(0.0, nv() - f));
    }
  // 33. Aggregated fee deducted from the account.
  if (fAggrFeeDeductFromAcc) {
    double f = GetAggrFeeDeductionInYear(Y);
    if (firstYear) f = f * (13 - MonthOf(CurDate)) / 12;
    setNv(std::max(0.0, nv() - f));
  }
  // 34.
  if (TPay* n = OwnershipNext ? OwnershipNext->PayByYear(Y) : nullptr) n->SetNomVal(P->Val());
  // 35. Capital-loss pool.
  if (R.CapitalLossPool > 0) {
    for (TFinItem* g : {Holdings, Y == 2024 ? CG50 : nullptr}) {
      TPay* h = g ? g->PayByYear(Y) : nullptr;
      if (!h || h->NomVal() <= 0) continue;
      const double u = std::min(h->NomVal(), R.CapitalLossPool);
      h->SetNomVal(h->NomVal() - u);
      R.CapitalLossPool -= u;
    }
  }
  // 36. Cost base.
  if (ACB) {
    std::string text;
    const double acb = GetACB(text);
    PjAddCopy(ACB, P, std::max(0.0, acb))->SetProps(text);
  }
  // 37. Estate.
  if (Y < R.LastYear) {
    CalcEstate(nullptr, Y);
    CalcSellToEstate(Y);
  }
}

// ---------------------------------------------------------------------------------------------
// Closing and totals

void TPortfolioX::CloseProjectionCash() {
  if (TransInCash) {
    TransInCash->ClearPays();
    if (TransInCash->Entry()) TransInCash->SetAccounts(TransInCash->Entry()->Accounts);
    if (TransIn && TransIn->Pays())
      for (const TPay* t : *TransIn->Pays()) {
        if (t->Props().rfind("TFSE", 0) == 0) continue;
        for (int i = 0; i < t->Count(); ++i) {
          const std::string& pr = t->Get(i)->Props.str();
          const std::size_t a = pr.find(',');
          const std::string second = a == std::string::npos ? std::string() : pr.substr(a + 1, pr.find(',', a + 1) - a - 1);
          if (second != "948" && second != "6213") continue;
          TPay* c = TransInCash->PayByYear(t->Year());
          if (!c) c = PjAddPayLike(TransInCash, t->Year(), nullptr, 0);
          c->AddAbsNomVal(t->Get(i)->Party, t->Get(i)->Share * t->Val() / 100);
        }
      }
  }
  for (TFinItem* c : Children) {
    if (c->isExclude()) continue;
    if (auto* m = ItemAs<TMortgage100>(c)) m->ReCalcTaxableInterests();
    else if (auto* l = ItemAs<TLineOfCredit>(c)) l->ReCalcTaxableInterests();
  }
}

void TPortfolioX::CalcAccountTotals() {
  if (TotalValue) {
    TotalValue->ClearPays();
    if (Ownership && Ownership->Pays())
      for (const TPay* p : *Ownership->Pays()) TotalValue->AddPay(p->Clone());
  }
  if (!TotalIncome) return;
  TotalIncome->ClearPays();
  TFinItemList annuities;
  FindAnnuities(this, annuities, true);
  TParticipant* party = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
  if (!party) return;
  const std::int32_t from = YearOf(CurDate);
  for (TFinItem* fi : annuities) {
    auto* an = ItemAs<TAnnuity>(fi);
    if (!an || an->SuccPayType != SPT_Continue) continue;
    for (TFinItem* c : {an->Expense, an->Interest}) {
      if (!c || !c->Pays()) continue;
      for (const TPay* p : *c->Pays()) {
        if (p->Year() < from || p->Year() <= party->LifeExpYear()) continue;
        auto copy = p->Clone();
        copy->SetRuleNo(1);
        copy->SetRuleVal(0);
        copy->SetNomVal(p->Val());
        if (TPay* have = TotalIncome->PayByYear(p->Year()))
          have->SetNomVal(have->NomVal() + copy->NomVal());
        else
          TotalIncome->AddPay(std::move(copy));
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The largest withdrawal within an income

double TPortfolioX::GetMaxWithdrawalsForOptimizedIncome(std::int32_t Year, double MaxIncome, double MaxWD) {
  if (MaxIncome <= 1) return 0;
  // The year's value is read once the account is projected up to the year.
  ApplyRateWithExitYear(Year);
  double w = std::min(MaxWD, Ownership ? Ownership->NomValByYear(Year) : 0);
  double taxable = MaxIncome + 100;
  const double rate = md ? md->GetCGRATE(Year) : 0.5;
  for (int round = 0; w > 100 && round < 15 && taxable - MaxIncome > 10; ++round) {
    taxable = 0;
    for (int i = 0; i < Shares.Count(); ++i) {
      TPortSubclsShares* r = Shares.Get(i);
      taxable += rate * SellShares(r, false, w * r->Share, true);
    }
    if (taxable - MaxIncome > 10) w = MaxIncome * w / taxable;
  }
  ApplyRate();
  return w;
}

}  // namespace zq
