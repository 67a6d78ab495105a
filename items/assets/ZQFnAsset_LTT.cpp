// Land transfer tax: the tax on a price by province, charged on the purchase and, in the
// personal product, on the parts of a property that pass under a will in British Columbia and
// Ontario. Each taxable event is one pay of the LandTransferTax child.
#include <algorithm>
#include <array>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"

namespace zq {

double TAsset::CalculateLandTransferTaxValue(double BasisValue, std::int32_t ProvID) {
  // Every figure passes through the model's indexing of plain amounts for the current year.
  auto I = [this](double v) { return md ? md->InflateTaxValue(v, std::int32_t(CurYear)) : v; };
  auto Brackets = [&](std::initializer_list<double> limits, std::initializer_list<double> rates) {
    std::vector<double> l, r;
    for (double v : limits) l.push_back(I(v));
    for (double v : rates) r.push_back(I(v));
    return CalcBracketSum(l, r, BasisValue);
  };
  const double p = BasisValue;
  switch (ProvID) {
    case 885:
      return I(50) + p / I(5000);
    case 886: {
      double t = Brackets({0, 200000, 2000000, 3000000}, {0.01, 0.02, 0.03, 0.05});
      // The foreign national surcharge is taken on the whole price, not on a bracket. It is added
      // before the HBTC test, so that exemption clears the surcharge as well.
      if (ForeignNational) t += p * I(0.2);
      // The exemption is all or nothing: a price equal to the indexed limit is already taxed in
      // full. It also needs the HBTC choice and CG equal to NO on the purchase.
      if (p < I(835000) && BuySell && BuySell->SpecProps().Values("HBTC") == "1" &&
          BuySell->SpecProps().Values("CG") == "NO")
        t = 0;
      return t;
    }
    case 887:
      return Brackets({0, 30000, 90000, 150000, 210000}, {0, 0.005, 0.01, 0.015, 0.02});
    case 888:
      return p * I(0.01);
    case 889:
      return I(100) + I(0.4) * (p - I(500)) / 100;
    case 890:
      // NSTTLRate is a percentage and is not indexed: a rate of 1.5 on 200000 gives 3000.
      return p * NSTTLRate / 100;
    case 892: {
      const double t = Brackets({0, 55000, 250000, 400000, 2000000}, {0.005, 0.01, 0.015, 0.02, 0.025});
      return OnToronto ? t * 2 : t;
    }
    case 893:
      return I(0.01) * (p - I(30000));
    case 894: {
      double t = Brackets({0, 50000, 250000}, {0.005, 0.01, 0.015});
      if (OnToronto)
        t += Brackets({0, 50000, 250000, 500000, 1000000}, {0.005, 0.01, 0.015, 0.02, 0.02});
      return t;
    }
    case 895:
      return I(25) + I(0.003) * (p - I(8401));
    case 5613:
      if (p <= I(1000000)) return std::max(I(1.5) * p / I(1000), I(100));
      return p / I(1000) + I(1500);
    case 5615:
      if (p <= I(1000)) return I(6);
      if (p <= I(3000)) return I(13.5);
      if (p <= I(5000)) return I(24);
      if (p <= I(10000)) return I(24) + I(1.5) * (p - I(5000)) / I(1000);
      if (p <= I(25000)) return I(24) + I(7.5) + I(0.75) * (p - I(10000)) / I(1000);
      // The constants carry the tax of the bands below: 7.5 is 1.5 for each of the 5 thousands
      // from 5000 to 10000, and 11.25 is 0.75 for each of the next 15. With no indexing, 30000
      // gives 24 + 7.5 + 11.25 + 0.25 * 5 = 44.
      return I(24) + I(7.5) + I(11.25) + I(0.25) * (p - I(25000)) / I(1000);
    default:
      return 0;
  }
}

// Needs the purchase pays and an emptied LandTransferTax child, so ApplyRate calls it after both
// are prepared. It taxes a clone of the first pay, which keeps the payers and year while the
// amount changes from price to tax.
void TAsset::CalculateLTT() {
  if (!LandTransferTax || !CalcLandTransferTax || !BuySell) return;
  std::unique_ptr<TPay> work;
  if (HasPays(BuySell)) work = BuySell->Pays()->Get(0)->Clone();
  const TFinItemSplecProps& s = *lSpecProps;
  if ((s.Values("TransferredFromKX") == "1" || s.Values("TransferredFromRJ") == "1" ||
       s.Values("TransferredFromGQ") == "1") &&
      Ownership && HasPays(Ownership)) {
    // An asset transferred in is taxed on its first ownership pay instead of the purchase. Two
    // products replace the amount with a stored one, where missing text counts as 0; other
    // products keep the amount projected for that pay.
    work = Ownership->Pays()->Get(0)->Clone();
    const TProduct prod = md ? md->Product() : PROD_KX;
    if (prod == PROD_RJ)
      work->SetNomVal(StrToFloatDefDot(BuySell->SpecProps().Values("TRASNBUY"), 0));
    else if (prod == PROD_GQ)
      work->SetNomVal(StrToFloatDefDot(Ownership->SpecProps().Values("COSTBASE"), 0));
  }
  if (!work) return;
  std::int32_t prov = 0;
  // The province is that of the first payer's residence in the year of the pay. If it cannot be
  // looked up, prov stays 0 and a pay with zero tax is still added.
  if (work->Count() > 0 && work->Get(0)->Party && md && md->Residences)
    prov = md->Residences->Find(work->Get(0)->Party->ID, work->Year(), true);
  work->SetNomVal(CalculateLandTransferTaxValue(work->NomVal(), prov));
  LandTransferTax->AddPay(std::move(work));
}

namespace {

// Drops from a will-tax pay every participant receiver to whom the deceased's transfer is not
// taxable.
void LTTExemptionFilter(TAsset& A, TPay& T) {
  // The deceased is taken from the first entry of the Beneficiaries pay of the same year. Without
  // such a participant nothing is removed.
  const TPay* D = A.Beneficiaries->PayByYear(T.Year());
  if (!D || D->Count() == 0) return;
  const auto* from = dynamic_cast<const TParticipant*>(D->Get(0)->Party);
  if (!from) return;
  // Receivers are collected first and removed afterwards, because removing one inside the loop
  // would shift the indexes still to be visited.
  std::vector<const TParty*> drop;
  for (int i = 0; i < T.Count(); ++i) {
    const auto* to = dynamic_cast<const TParticipant*>(T.Get(i)->Party);
    if (!to) continue;
    int percent = 0;
    bool fixed = false;
    GetTransferTaxShare(from, to, A.LandTransferTax, T.Year(), percent, fixed);
    if (percent == 0) drop.push_back(to);
  }
  for (const TParty* q : drop) T.DelPayerNomVal(q);
}

}  // namespace

// Works from the pays of Beneficiaries and Beneficiaries1, so these must be filled for the current
// projection first. In both provinces a year in which the asset is the principal residence gives
// no tax.
void TAsset::CalculateLTTonWill() {
  if (!LandTransferTax || !Beneficiaries || !Beneficiaries1) return;
  const std::int32_t prov = Province();
  if (prov == 886) {
    if (!Beneficiaries1->Pays()) return;
    std::vector<std::unique_ptr<TPay>> out;
    for (const TPay* w : *Beneficiaries1->Pays()) {
      if (PrincipalResidenceInYear(w->Year(), false)) continue;
      auto t = w->Clone();
      // The tax is worked out on the full amount of the year before the exemption filter runs, so
      // the filter takes receivers out of the tax and not out of the taxed value.
      t->SetNomVal(CalculateLandTransferTaxValue(w->NomVal(), 886));
      out.push_back(std::move(t));
    }
    for (auto& t : out) {
      LTTExemptionFilter(*this, *t);
      LandTransferTax->AddPay(std::move(t));
    }
  } else if (prov == 892) {
    if (!Beneficiaries->Pays()) return;
    std::vector<std::unique_ptr<TPay>> out;
    for (const TPay* D : *Beneficiaries->Pays()) {
      if (PrincipalResidenceInYear(D->Year(), false)) continue;
      // S gathers the distinct IDs of those who benefit: first from the estates of the deceased,
      // then from the receivers in W. The result of addS tells whether an ID was new, which is
      // what n counts.
      std::vector<std::int32_t> S;
      auto addS = [&S](std::int32_t id) {
        if (std::find(S.begin(), S.end(), id) == S.end()) {
          S.push_back(id);
          return true;
        }
        return false;
      };
      for (int i = 0; i < D->Count(); ++i) {
        const TParty* dead = D->Get(i)->Party;
        if (!dead || !md) continue;
        TFinItem* estate = md->FindByClassOwned(TItemClassAr{ItemClassOf(icl::TEstate)}, dead->ID);
        if (!estate) continue;
        TBenefList* lists = estate->BenefsAct();
        if (!lists) continue;
        for (const TBenef* b : *lists) {
          if (!b->Participant || b->Participant->ID != dead->ID || b->Count() == 0) continue;
          for (int k = 0; k < b->Count(); ++k)
            if (b->Get(k)->Party) addS(b->Get(k)->Party->ID);
        }
      }
      const TPay* W = Beneficiaries1->PayByYear(D->Year());
      if (!W) continue;
      int n = 0;
      for (int i = 0; i < W->Count(); ++i)
        if (W->Get(i)->Party && addS(W->Get(i)->Party->ID)) ++n;
      // Nothing is taxed when the receivers in W are exactly the people in S. The test for an
      // empty S also protects the division below.
      if ((n == 0 && W->Count() == int(S.size())) || S.empty()) continue;
      auto t = W->Clone();
      // Only the part matching the people in S who are not in W is taxed. With four people in S,
      // one of them in W, and 400000 passing, the basis is 400000 * (4 - 1) / 4 = 300000.
      const double part = W->NomVal() * (double(S.size()) - W->Count()) / double(S.size());
      t->SetNomVal(CalculateLandTransferTaxValue(part, 892));
      out.push_back(std::move(t));
    }
    for (auto& t : out) {
      LTTExemptionFilter(*this, *t);
      LandTransferTax->AddPay(std::move(t));
    }
  }
}

}  // namespace zq
