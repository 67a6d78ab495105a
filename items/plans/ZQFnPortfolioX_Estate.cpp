// The full account at an owner's death: the part passing to a surviving joint tenant, to the named
// beneficiaries or, sold, to the estate, the US-situs part; the corporate deferred-tax sale of the
// whole account; and the segregated fund built on the full account.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

namespace {

bool EsDies(const TParty* Party, std::int32_t Year) { return Party && Party->LifeExpYear() == Year; }

// A new pay of the year with that NomVal, paid by Party alone or by the shares of From.
TPay* EsAddPay(TFinItem* Item, std::int32_t Year, double NomVal, TParty* Party, const TSharesList* From) {
  if (!Item) return nullptr;
  auto p = std::make_unique<TPay>(Year);
  if (Party) p->AddShare(Party, 100);
  if (From) {
    for (int i = 0; i < From->Count(); ++i) p->AddShare(From->Get(i)->Party, From->Get(i)->Share);
    if (p->Count() > 0) p->Validate(-1, 6);
  }
  p->SetNomVal(NomVal);
  TPay* raw = p.get();
  Item->AddPay(std::move(p));
  return raw;
}

// Adds Amount to the party's record of a cost-base list (a record made when missing).
void EsAddCost(TSharesList* CostBases, TParty* Party, double Amount) {
  if (!CostBases || !Party) return;
  TPayer* r = CostBases->Find(Party);
  if (!r) r = CostBases->AddShare(Party, 0);
  r->Share += Amount;
}

bool EsSpouse(const TParty* Party, std::int32_t Year) {
  const auto* p = dynamic_cast<const TParticipant*>(Party);
  if (!p) return false;
  const std::uint8_t s = p->TaxStatus(Year);
  return s == 1 || s == 2;
}

bool EsProbate(const TFinItem* Ownership) {
  return StrToIntDef(Ownership->SpecProps().Values("PROBATE"), 1) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Estate at death

bool TPortfolioX::CalcEstate(TSharesList* CostBases, std::int32_t Year) {
  TPay* P = Ownership ? Ownership->PayByYear(Year) : nullptr;
  if (!P) return false;
  if (Beneficiaries && md && !md->DoingBalanceCalc.Act) {
    Beneficiaries->EnableEntryAccount("APROB", EsProbate(Ownership));
    Beneficiaries->FinishEdit();
  }
  std::vector<TParty*> joint;
  ListJTWROSDead(joint);
  TBenefList* act = Ownership->BenefsAct();
  bool result = false;
  std::vector<std::pair<TParty*, double>> received;
  for (int i = 0; i < P->Count(); ++i) {
    TParty* party = P->Get(i)->Party;
    if (!EsDies(party, Year)) continue;
    const TBenef* R = act ? act->Find(party) : nullptr;
    const double b = P->Val() * P->Get(i)->Share / 100;
    const double cost = CostBases ? CostBases->ShareVal(party) : 0;
    if (std::find(joint.begin(), joint.end(), party) != joint.end()) {
      EsAddPay(JTWROS, Year, b, party, nullptr);
      // The surviving joint tenants take the part: those the record names, else the others.
      TSharesList survivors;
      if (R && R->Count() > 0) {
        survivors.Assign(R);
      } else {
        for (int k = 0; k < P->Count(); ++k)
          if (k != i && P->Get(k)->Party && !EsDies(P->Get(k)->Party, Year))
            survivors.AddShare(P->Get(k)->Party, P->Get(k)->Share);
      }
      EsAddPay(JTWROS1, Year, b, nullptr, &survivors);
      if (CostBases && survivors.Count() > 0) {
        survivors.Validate(-1, 6);
        for (int k = 0; k < survivors.Count(); ++k)
          received.emplace_back(survivors.Get(k)->Party, survivors.Get(k)->Share * cost / 100);
      }
    } else if (R && R->Count() > 0) {
      EsAddPay(Beneficiaries, Year, b, party, nullptr);
      EsAddPay(Beneficiaries1, Year, b, nullptr, R);
      if (CostBases) {
        const std::int32_t deathYear = party->LifeExpYear();
        double nonSpouse = 0;
        for (int k = 0; k < R->Count(); ++k) {
          const TPayer* s = R->Get(k);
          if (EsSpouse(s->Party, deathYear) && EsSpouse(party, deathYear)) {
            received.emplace_back(s->Party, s->Share * cost / 100);
          } else {
            received.emplace_back(s->Party, s->Share * b / 100);
            nonSpouse += s->Share;
          }
        }
        // The gain of the part that does not roll over to a spouse, on that part's cost.
        if (nonSpouse > 0 && EstCG) {
          const double gain = nonSpouse * (b - cost) / 100;
          TPay* g = EstCG->PayByYear(Year);
          if (!g) g = EsAddPay(EstCG, Year, 0, party, nullptr);
          g->SetNomVal(g->NomVal() + gain);
        }
      }
    } else {
      result = true;
    }
  }
  for (const auto& [party, amount] : received) EsAddCost(CostBases, party, amount);
  return result;
}

void TPortfolioX::CalcUSEstate(std::int32_t Year) {
  const TPay* P = Ownership ? Ownership->PayByYear(Year) : nullptr;
  if (!EstUS || !P) return;
  bool dying = false;
  for (int i = 0; i < P->Count() && !dying; ++i) dying = EsDies(P->Get(i)->Party, Year);
  if (!dying) return;  // no pay would be written
  const double u = GetAllocRefUSGeoEstatePercent(P->Props()) / 100 * P->Val();
  auto pay = std::make_unique<TPay>(Year);
  for (int i = 0; i < P->Count(); ++i)
    if (EsDies(P->Get(i)->Party, Year)) pay->AddAbsNomVal(P->Get(i)->Party, u * P->Get(i)->Share / 100);
  if (pay->NomVal() > 0) EstUS->AddPay(std::move(pay));
}

void TPortfolioX::CalcSellToEstate(std::int32_t Year) {
  CalcUSEstate(Year);
  if (!SellEst || !Ownership) return;
  if (md && !md->DoingBalanceCalc.Act) SellEst->EnableEntryAccount("EXCLSELLTOEST_APROB", !EsProbate(Ownership));
  TPay* P = Ownership->PayByYear(Year);
  TBenefList* act = Ownership->BenefsAct();
  if (!P || !act) return;
  int dying = 0;
  for (int i = 0; i < P->Count(); ++i) dying += EsDies(P->Get(i)->Party, Year) ? 1 : 0;
  // A deceased payer with named beneficiaries hands its share to them.
  for (const TBenef* r : *act) {
    if (!r || !EsDies(r->Participant, Year) || r->Count() == 0) continue;
    TPayer* dead = P->FindByPartyID(r->Participant->ID);
    if (!dead) continue;
    const double share = dead->Share;
    dead->Share = 0;
    TSharesList to;
    to.Assign(r);
    to.Validate(-1, 6);
    for (int k = 0; k < to.Count(); ++k) {
      TPayer* t = P->Find(to.Get(k)->Party);
      if (!t) t = P->AddShare(to.Get(k)->Party, 0);
      t->Share += to.Get(k)->Share * share / 100;
    }
  }
  // Those who name no one: their part is sold to the estate.
  std::vector<const TParticipant*> L;
  for (const TBenef* r : *act)
    if (r && EsDies(r->Participant, Year) && r->Count() == 0) L.push_back(r->Participant);
  if (!L.empty()) {
    TPay* S = EsAddPay(SellEst, Year, 0, nullptr, nullptr);
    double s = 0;
    for (int i = P->Count() - 1; i >= 0; --i) {
      TPayer* payer = P->Get(i);
      if (!payer->Party || std::find(L.begin(), L.end(), payer->Party) == L.end()) continue;
      const double amount = P->Val() * payer->Share / 100;
      S->AddAbsNomVal(payer->Party, amount);
      s += amount;
      payer->Share = 0;
    }
    TPay* acb = ACB ? ACB->PayByYear(Year) : nullptr;
    const double c = acb && P->NomVal() != 0 ? acb->NomVal() * s / P->NomVal() : 0;
    S->SetProps(FloatToStrDot(s) + "," + FloatToStrDot(c));
    P->SetNomVal(P->NomVal() - s);
    if (acb) acb->SetNomVal(acb->NomVal() - c);
    double gain = 0;
    for (int k = 0; k < Shares.Count(); ++k) {
      TPortSubclsShares* r = Shares.Get(k);
      const double v = s * r->Share;
      if (r->NRate > 0 || !(r->ROCRate > 0))
        gain += SellShares(r, false, v, false);
      else
        gain += v - std::max(0.0, r->LastPriceAmount() * r->FLastPrice);
    }
    if (EstCG) {
      TPay* g = EstCG->PayByYear(Year);
      if (!g) g = EsAddPay(EstCG, Year, 0, nullptr, S);
      g->SetNomVal(g->NomVal() + gain);
    }
    if (S->Count() == 0) S->SetNomVal(s);
  }
  // The deceased payers go; the survivors share the rest.
  if (dying > 0) {
    for (int i = P->Count() - 1; i >= 0; --i)
      if (!P->Get(i)->Party || (EsDies(P->Get(i)->Party, Year) && P->Get(i)->Share == 0)) P->Delete(i);
    if (P->Count() > 0 && P->Sum() > 0) P->Validate(-1, 6);
  }
}

// ---------------------------------------------------------------------------------------------
// The deferred-tax sale

void TPortfolioX::BeforeSellAsset() {
  fSaleWithdrawals.clear();
  fSaleSaved = false;
  if (!Withdraw || !Withdraw->Pays()) return;
  // Kept beside the pays, not in their texts: the texts are the planner's and the projection reads
  // them.
  for (const TPay* w : *Withdraw->Pays()) fSaleWithdrawals.push_back(w->Clone());
  fSaleWithdrawalsProps = Withdraw->SpecProps().Text();
  fSaleSaved = true;
}

void TPortfolioX::SellAsset(std::int32_t) {
  if (!Withdraw || !Withdraw->Pays()) return;
  if (fSaleSaved) {
    Withdraw->ClearPays();
    for (const auto& w : fSaleWithdrawals) Withdraw->AddPay(w->Clone());
    // The records of the typed withdrawals as the sale found them, so that the projection starts
    // from the typed pays and not from what the sale of the year before left.
    Withdraw->SpecProps().SetText(fSaleWithdrawalsProps);
  } else {
    // Without the kept form: the liquidations the sale wrote go.
    TPaysList& pays = *Withdraw->Pays();
    for (int i = pays.Count() - 1; i >= 0; --i)
      if (pays.Get(i)->Props() == "DTAUTOWD") Withdraw->DeletePay(i);
  }
  ApplyRate();
}

// ---------------------------------------------------------------------------------------------
// The segregated fund

TPortfolioSeg::TPortfolioSeg(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TPortfolioX(Key, Entry, ItemID, md) {
  DefShare = adsSeg;
}

TItemClass TPortfolioSeg::ClassInfo() { return ItemClassOf(icl::TPortfolioSeg); }

void TPortfolioSeg::AfterLoaded() {
  TPortfolioX::AfterLoaded();
  Beneficiaries1 = nullptr;
  for (TFinItem* c : Children)
    if (c->Entry() && c->Entry()->Accounts == "PEWILLxB") Beneficiaries1 = c;
}

bool TPortfolioSeg::IsWillAsset() { return true; }

void TPortfolioSeg::InitAllcoation() {
  CURHOLD = kSegAllocation;
  if (TFinItem* own = GetOwnership(); own && own->Pays())
    for (TPay* p : *own->Pays()) p->SetProps(kSegAllocation);
}

void TPortfolioSeg::ApplyRate() {
  if (Ownership) {
    Ownership->AdjustPays(Ownership->BenefsAct(), true, false);
    SetPayersFromBenef(Ownership, Ownership->BenefsAct(), nullptr, false);
    // The holding is one fixed allocation: pays the period added carry it too.
    CURHOLD = kSegAllocation;
    if (Ownership->Pays())
      for (TPay* p : *Ownership->Pays()) p->SetProps(kSegAllocation);
  }
  TPortfolioX::ApplyRate();
}

bool TPortfolioSeg::CalcEstate(TSharesList* CostBases, std::int32_t Year) {
  const bool result = TPortfolioX::CalcEstate(CostBases, Year);
  // The beneficiaries receive the value directly: never through probate.
  if (Beneficiaries) Beneficiaries->EnableEntryAccount("APROB", false);
  return result;
}

TDateTime TPortfolioSeg::SegMaturityDate() {
  TBenefList* act = Ownership ? Ownership->BenefsAct() : nullptr;
  TDateTime candidate = 0;
  bool undisposed = false;
  if (act)
    for (const TBenef* r : *act) {
      if (!r) continue;
      const TParticipant* p = r->Participant;
      if ((r->DspType == DSPSELL || r->DspType == DSPDONATE) && r->DspDate() != 0 && p &&
          r->DspDate() < p->LifeExp && YearOf(r->DspDate()) < p->LifeExpYear()) {
        if (candidate == 0 || r->DspDate() > candidate) candidate = r->DspDate();
      } else {
        undisposed = true;
      }
    }
  if (!undisposed && candidate != 0) return candidate;
  return MaxDtEnd();
}

void TPortfolioSeg::AfterChildEdit(TFinItem* FinItem) {
  if (FinItem && FinItem == Ownership) {
    const TDateTime end = SegMaturityDate();
    if (end > 0) ShiftDate(fdtStart, end, nullptr, false);
  }
  TPortfolioX::AfterChildEdit(FinItem);
}

}  // namespace zq
