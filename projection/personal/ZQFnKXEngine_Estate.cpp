// The estate of a person who dies in the year, settled after the person's year-end postings: the
// assets that pass through probate and the probate fees of the home province and of every other
// province holding assets, the US estate tax, the portfolio passed to its beneficiaries by joint
// tenancy or by will, the net estate after debts, taxes and the costs of executor, lawyer,
// funeral and trustee, the spouse's preferential share on an intestacy, the equalisation and
// support claims, and the residue to the heirs as next year's inheritances ("INH") with their
// cost bases ("INHACB"). Gifts to charities are noted for the second computation of the year.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnEstate.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

std::string EstateSpecText(const TFinItem* Item, const char* Name) {
  return Item && Item->lSpecProps ? Item->SpecProps().Values(Name) : std::string();
}

std::int32_t EstateSpecInt(const TFinItem* Item, const char* Name, std::int32_t Default) {
  return StrToIntDef(EstateSpecText(Item, Name), Default);
}

// The first beneficiary entry of the list that distributes the person's assets (with payers
// when WithPayers); the last one when Last.
TBenef* EstateBenefOfPerson(TBenefList* List, const TParticipant* Person, bool WithPayers, bool Last) {
  TBenef* found = nullptr;
  if (!List) return nullptr;
  for (int i = 0; i < List->Count(); ++i) {
    TBenef* b = List->Get(i);
    if (!b || b->Participant != Person || (WithPayers && b->Count() == 0)) continue;
    found = b;
    if (!Last) break;
  }
  return found;
}

TFinItem* EstateOwnershipOf(TFinItem* Item) {
  if (!Item) return nullptr;
  if (auto* s = ItemAs<TPortfolioBaseShares>(Item)) return s->GetOwnership();
  return Item->Ownership;
}

}  // namespace

const std::array<std::int32_t, 13>& TKXEngine::EstateProvinces() {
  static constexpr std::array<std::int32_t, 13> kProvinces = {885, 886, 887, 888, 889, 890, 892,
                                                              893, 894, 895, 5613, 5614, 5615};
  return kProvinces;
}

double TKXEngine::SpousePreferentialShare(std::int32_t Province, double E, bool NoCommonChild) {
  switch (Province) {
    case 885: return std::max(0.0, E);  // Alberta: the whole net estate
    case 886: return NoCommonChild ? 150000 : 300000;
    case 887: case 890: case 5613: case 5614: return 50000;
    case 892: return 350000;
    case 895: return 100000;
    case 5615: return 75000;
    default: return 0;  // New Brunswick, Newfoundland and Labrador, Prince Edward Island, Quebec
  }
}

double TKXEngine::ExecutorFee(const std::string& Text, double Base, double Inflated) {
  const std::size_t pct = Text.find('%');
  if (pct == std::string::npos) return Inflated;
  std::string factor = Text;
  factor.erase(std::remove(factor.begin(), factor.end(), '%'), factor.end());
  double p = StrToFloatDefDot(Trim(factor), 0.05);
  if (!std::isfinite(p)) p = 0.05;
  return p * Base;
}

void TKXEngine::SettleEstate() {
  TKXPersonRec* R = CurPersonRec;
  TParticipant* P = CurParticipant;
  if (!R || !P || !Model->Balance) return;
  SetResidenceAndSpouse();
  TBalance& b = *Model->Balance;
  const std::int32_t id = CurPersonID;
  const std::int32_t next = CurYear + 1;
  const auto bv = [this](const std::string& Account) { return CurPartyBalanceValue(Account, false); };
  const auto in = [this](TKXAcc Slot) { return CurPartyValueIn(AD(Slot)); };
  TAccount* inh = Acc(kaINH) ? Acc(kaINH) : b.FindOrAdd("INH");
  TAccount* inhACB = Acc(kaINHACB) ? Acc(kaINHACB) : b.FindOrAdd("INHACB");

  const double V = R->PortfolioGrowthBase;
  TFinItem* will = b.EstateWills.Find(id);
  const bool hasWill = EstateSpecText(will, "WILL") == "1";
  TFinItem* own = EstateOwnershipOf(R->PortfolioItem);

  // The probate base: the portfolio counts unless its ownership keeps it out of probate.
  if (own) {
    const double base = in(kaAPROB) + (EstateSpecInt(own, "PROBATE", 1) != 0 ? std::max(0.0, V) : 0);
    if (AD(kaAPROB1)) AD(kaAPROB1)->Add(id, base);
  }

  // The portfolio to its beneficiaries: by joint tenancy, else by the will.
  if (!hasWill) {
    if (AD(kaWILLxS1)) AD(kaWILLxS1)->Clear();
    if (AD(kaWILLxB1)) AD(kaWILLxB1)->Clear();
  } else if (own) {
    if (TBenef* e = EstateBenefOfPerson(own->GetBenefsAct(), P, true, false)) {
      const bool jt = own->GetIsJTWROS(CurYear);
      TAccountDate* toPerson = AD(jt ? kaJTWROSxS1 : kaWILLxS1);
      TAccountDate* toBenef = AD(jt ? kaJTWROSxB1 : kaWILLxB1);
      if (toPerson) toPerson->SumVal(id, V);
      for (int k = 0; k < e->Count(); ++k) {
        const TPayer* y = e->Get(k);
        if (!y || !y->Party) continue;
        inh->FindOrAdd(next)->SumVal(y->Party->ID, y->Share * V / 100);
        if (toBenef) toBenef->SumVal(y->Party->ID, V * y->Share / 100);
      }
    }
  }

  // The probate fees: the home province's on the home assets and the gross estate, each other
  // province's on the assets held there.
  const double gross = bv("APROB_GRE") + in(kaAPROB1) - bv("EXCLSELLTOEST_APROB");
  double tax = Model->CalcEstateAdministrationTaxes(
      true, CurResidence, id, CurYear, bv("APROB" + std::to_string(CurResidence)) + gross + bv("APROB100"));
  for (std::int32_t code : EstateProvinces()) {
    if (code == CurResidence) continue;
    const double v = bv("APROB" + std::to_string(code));
    if (v > 0) tax += Model->CalcEstateAdministrationTaxes(false, code, id, CurYear, v);
  }
  if (AD(kaPROB)) AD(kaPROB)->Add(id, tax);

  // The US estate tax.
  const double estate = in(kaA1) - in(kaLPF) + in(kaE1_IT) + bv("CWINS_USTAX");
  if (AD(kaUSEST)) AD(kaUSEST)->Add(id, Model->USEstateTax(bv("AUS"), estate, CurYear));

  // The costs of the estate.
  const double fee = ExecutorFee(EstateSpecText(will, "EXECUTOR"), std::max(0.0, in(kaA1) - bv("ESTL") - in(kaLPF)),
                                 InflateByInflationRate(EstateSpecInt(will, "EXECUTOR", 0)));
  const double trustee = InflateByInflationRate(EstateSpecInt(will, "TRUSTEEVAL", 0));

  // The net estate.
  double E = in(kaA1) - in(kaLPF) - (in(kaJTWROSxS1) - bv("JTWROSxSxExl")) - in(kaWILLxS1) -
             (in(kaPEWILLxS) - bv("PEWILLxSxExl")) - bv("A1_LI") - bv("ESTL") - in(kaUSEST) - bv("-8848") +
             bv("INSEST");
  if (hasWill) E -= in(kaPROB);
  E -= InflateByInflationRate(EstateSpecInt(will, "FUNERAL", 0)) + InflateByInflationRate(EstateSpecInt(will, "LEGAL", 0)) + fee;
  if (hasWill) E -= trustee;

  // The spouse's preferential share on an intestacy: the first other participant alive in the
  // year whose tax status gives the rights of a spouse in the province.
  if (!hasWill && TEstate::SpouseEstateRights(CurResidence, P->TaxStatus(CurYear))) {
    for (int i = 0; i < Model->Participants.Count(); ++i) {
      const TParticipant* o = Model->Participants.Get(i);
      if (!o || o == P || o->LifeExpYear() < CurYear) continue;
      if (!TEstate::SpouseEstateRights(CurResidence, o->TaxStatus(CurYear))) continue;
      if (AD(kaSPSPREF))
        AD(kaSPSPREF)->Add(id, SpousePreferentialShare(CurResidence, E, EstateSpecText(will, "NoCommonChild") == "1"));
      break;
    }
  }
  double SP = in(kaSPSPREF);
  if (SP > E) {
    SP = std::max(0.0, E);
    if (AD(kaSPSPREF)) AD(kaSPSPREF)->SetVal(id, SP);
  }

  // The residue.
  double support = EstateSpecInt(will, "SUPPORT", 0);
  if (EstateSpecText(will, "COLA") == "1") support = InflateByInflationRate(support);
  const double eqsps = EstateSpecInt(will, "EQSPS", 0);
  const double residue = E - SP - eqsps - bv("493") - support - in(kaSBQST);

  if (!will) return;
  // The residue to the heirs: a spouse of the person's own status takes the claims as well, and
  // the spouse (married or common-law) the preferential share.
  TBenefList* heirs = will->GetBenefsAct();
  const std::uint8_t status = P->TaxStatus(CurYear);
  if (TBenef* e = EstateBenefOfPerson(heirs, P, true, false)) {
    for (int k = 0; k < e->Count(); ++k) {
      const TPayer* y = e->Get(k);
      if (!y || !y->Party) continue;
      double amount = residue * y->Share / 100;
      const auto* heir = dynamic_cast<const TParticipant*>(y->Party);
      const std::uint8_t hs = heir ? heir->TaxStatus(CurYear) : 0;
      if (heir && hs == status && (status == 1 || status == 2)) amount += eqsps + support;
      if (heir && (hs == 1 || hs == 2)) amount += SP;
      inh->FindOrAdd(next)->SumVal(y->Party->ID, amount);
      AppendCharityGiftRecord(y, amount);
    }
  }

  // The special amounts left to named beneficiaries.
  if (auto* est = ItemAs<TEstate>(will); est && est->SpecAmountBenefs && est->SpecAmountBenefs->Pays() &&
                                         est->SpecAmountBenefs->Pays()->Count() > 0) {
    const TPay* pay = est->SpecAmountBenefs->Pays()->Get(0);
    for (int k = 0; pay && k < pay->Count(); ++k)
      if (const TPayer* y = pay->Get(k)) AppendCharityGiftRecord(y, pay->NomVal() * y->Share / 100);
  }

  // The heirs' cost bases: a taxed transfer gives the market value of the part sold to the
  // estate, a rollover the deceased's cost base of it.
  TAccountDate* inherited = inh->Find(next);
  if (!inherited) return;
  const TBenef* last = EstateBenefOfPerson(heirs, P, false, true);
  const double soldValue = bv("SLESTNR"), soldACB = bv("SLESTNRACB");
  for (int k = 0; k < inherited->Count(); ++k) {
    const TAccountVal* v = inherited->AccountVal(k);
    double acb = v->fVal;
    if (const TPayer* y = last ? last->FindByPartyID(v->PeopleID) : nullptr) {
      const double sold = soldValue * y->Share / 100;
      int percent = 0;
      bool fixed = false;
      GetTransferTaxShare(P, y->Party, R->PortfolioItem, CurYear, percent, fixed);
      const double kept = percent != 0 ? sold : soldACB * y->Share / 100;
      acb = v->fVal - sold + kept;
    }
    inhACB->FindOrAdd(next)->SetVal(v->PeopleID, acb);
  }
}

}  // namespace zq
