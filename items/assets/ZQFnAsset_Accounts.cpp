// The tax accounts an asset switches on for its gains, donations and bequests (with the "50"
// suffix of gains realised before the inclusion-rate change), the gain and recapture a trust is
// deemed to realise every 21 years, and the estate values of the US edition.
#include <algorithm>
#include <functional>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAsset.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

bool IsCGCode(const std::string& c) { return c == "TI_CG" || c == "TI_CGL" || c == "TI_CGD"; }

// The corporate and trust returns' lines of the gains by kind of property, each with the line of
// the part of them realised before the inclusion-rate change (included at one half).
struct THalfRateLine {
  const char* Line;
  const char* Half;
};
constexpr THalfRateLine kHalfRateLines[] = {
    {"T6sA", "T6sA50"},       {"T6sB", "T6sB50"},       {"T6sC", "T6sC50"},     {"T6sD", "T6sD50"},
    {"T6sE", "T6sE50"},       {"B6s654", "B6s65450"},   {"T1s1Pos", "T1s1Pos50"}, {"T1s2Pos", "T1s2Pos50"},
    {"T1s3Pr", "T1s3Pr50"},   {"T1s4Pr", "T1s4Pr50"},   {"T1s5Pos", "T1s5Pos50"}, {"T1s6Pos", "T1s6Pos50"},
    {"T1s7Pos", "T1s7Pos50"},
};

// The whole code has to match, and the half-rate names are not in the first column, so passing
// T6sA50 gives nullptr and never a doubled suffix. Callers read nullptr as "no companion line".
const char* HalfRateLineOf(const std::string& Line) {
  for (const THalfRateLine& l : kHalfRateLines)
    if (Line == l.Line) return l.Half;
  return nullptr;
}

// ExtractToken takes each token off the front of the local copy, which is what ends the loop.
// Because the result is a separate list, callers can switch accounts on the item while they walk
// it. Tokens that yield no code are dropped.
std::vector<std::string> AccountCodes(const std::string& Accounts) {
  std::vector<std::string> r;
  std::string rest = Accounts;
  while (!rest.empty()) {
    const std::string id = TEntries::ExtractAccount(ExtractToken(rest, ","));
    if (!id.empty()) r.push_back(id);
  }
  return r;
}

// Children are visited before their parent, and Item itself is not passed to F. F must not add or
// remove children, since the lists are being iterated.
void ForEachDescendant(TFinItem* Item, const std::function<void(TFinItem*)>& F) {
  for (TFinItem* c : Item->Children) {
    ForEachDescendant(c, F);
    F(c);
  }
}

// The date the asset's holding ends: its end date, or the date of its disposition when that comes
// first (an asset sold before its end date is held until the sale).
TDateTime HoldingEnd(TAsset& A) {
  TDateTime end = A.dtEnd();
  if (!A.SpecProps().Values("DSP").empty()) {
    TBenef d;
    A.DecodeDisp(&d, -1);
    // A disposition dated on or after the end date changes nothing, and one without a date (0) is
    // ignored, so the result is never later than dtEnd.
    if (d.DspType != DSPNONE && d.DspDate() > 0 && d.DspDate() < end) end = d.DspDate();
  }
  return end;
}

}  // namespace

// Either date is enough: a holding that ends before the change, or a conversion before it, turns
// TI_CG into TI_CG50. A conversion date of 0 means there is none and must not be compared, as it
// would count as early.
std::string TAsset::GetCGAccount(const std::string& aDefCGAccount) {
  const TDateTime conv = ConversionDate();
  if (HoldingEnd(*this) < CGRuleChangeDate || (conv != 0 && conv < CGRuleChangeDate)) return aDefCGAccount + "50";
  return aDefCGAccount;
}

// The general "CG" setting is the starting value, and an owner's own "CG" + ID key replaces it.
// The key's presence decides, not its content, and with several such owners the last one in the
// pay wins.
std::string TAsset::GetCGStr(const TPay* PayOwn) {
  if (!BuySell) return {};
  std::string v = BuySell->SpecProps().Values("CG");
  if (PayOwn)
    for (int i = 0; i < PayOwn->Count(); ++i) {
      const TParty* p = PayOwn->Get(i)->Party;
      if (!p) continue;
      const std::string key = "CG" + std::to_string(p->ID);
      if (BuySell->SpecProps().IndexOfName(key) >= 0) v = BuySell->SpecProps().Values(key);
    }
  return v;
}

void TAsset::SetAccounts() {
  static const char* kCH[] = {"TC_CH", "TC_CH1", "TC_CH2", "TC_CH3", "TC_CH4"};
  // All five are switched off before one is chosen below, so that a changed setting does not leave
  // the former account on.
  for (TFinItem* c : {Donate, Bequest})
    if (c)
      for (const char* a : kCH) c->EnableAccount(a, false);
  // Going back to the entry's own accounts restores the lines that the RemoveAccounts branch below
  // may have taken out in an earlier run.
  if (DonCG && DonCG->oEntry) DonCG->SetAccounts(DonCG->oEntry->Accounts);

  int k = 0;
  // Personal property looks at TC_CH2 alone, and only "1" counts. For other assets the highest
  // non-empty number wins: with TC_CH1 and TC_CH3 both filled, k is 3.
  if (oEntry && oEntry->Groups.Contains(EGRP_PERSPROP))
    k = lSpecProps->Values("TC_CH2") == "1" ? 2 : 0;
  else
    for (int n = 4; n >= 1 && k == 0; --n)
      if (!lSpecProps->Values("TC_CH" + std::to_string(n)).empty()) k = n;

  const std::string g = HoldingEnd(*this) <= CGRuleChangeDate ? "TI_CG50" : "TI_CG";
  if (k > 0) {
    const std::string d = "TC_CH" + std::to_string(k);
    for (TFinItem* c : {Donate, Bequest})
      if (c) c->EnableAccount(d, true);
  }
  const bool us = US();
  ForEachDescendant(this, [us](TFinItem* c) {
    for (const char* key : {"AC_US", "AC_US2"}) {
      const std::string a = c->SpecProps().Values(key);
      if (!a.empty()) c->EnableAccount(a, us);
    }
  });
  const TProduct prod = md ? md->Product() : PROD_KX;
  const bool personal = prod == PROD_KX || prod == PROD_KXUS;
  if (DonCG) {
    if (k == 0 || k == 3 || k == 4) {
      if (personal) DonCG->EnableAccount(g, true);
      DonCG->EnableAccount("CG_CH", true);
    } else if (k == 2 && (prod == PROD_RJ || prod == PROD_GQ)) {
      // This relies on the accounts having been reset from the entry above. Codes such as T6sA and
      // B6s654 match the first pattern and are removed, while the other accounts stay.
      std::string acc = DonCG->Accounts();
      for (const char* pat : {R"(^[TB][67]s\w+$)", R"(^[TB][67]As\w+$)", R"(^[TB]125s\d{4}$)"})
        acc = TEntries::RemoveAccounts(acc, pat);
      DonCG->SetAccounts(acc);
    }
  }
  if (prod == PROD_GQ && slTransferredFromList->Count() > 0) {
    const TPay* first = Ownership && HasPays(Ownership) ? Ownership->Pays()->Get(0) : nullptr;
    auto* trust = first && first->Count() > 0 ? dynamic_cast<TTrust*>(first->Get(0)->Party) : nullptr;
    if (trust) {
      const std::string a = "SETTLOR_CAPGAIN_" + std::to_string(GetPartyId());
      // The flag is passed as the value, so the account is also switched off again when the trust
      // does not allocate income to the settlor.
      for (TFinItem* c : {CG, Sell})
        if (c) c->EnableAccount(a, trust->IncomeAllocatedToSettlor());
    }
  }
  if (!CG50 && CG && CG->oEntry)
    for (const std::string& code : AccountCodes(CG->oEntry->Accounts))
      if (IsCGCode(code)) {
        // Off comes before on because GetCGAccount may return the same code; in the reverse order
        // an unchanged TI_CG would end up disabled.
        CG->EnableAccount(code, false);
        CG->EnableAccount(GetCGAccount(code), true);
      }
  // A gain realised before the change also posts the half-rate line beside its line of the
  // return, in the same form; the line itself keeps the whole gain, as the returns read it.
  if (!CG50 && CG && CG->oEntry) {
    // GetCGAccount is used as a probe: a changed code means the gain falls before the rule change.
    const bool before = GetCGAccount("TI_CG") != "TI_CG";
    std::string rest = CG->oEntry->Accounts;
    while (!rest.empty()) {
      std::string token = ExtractToken(rest, ",");
      const std::string id = TEntries::ExtractAccount(token);
      const char* half = id.empty() ? nullptr : HalfRateLineOf(id);
      if (!half) continue;
      // Only the code inside the token is swapped, so whatever surrounds it in the entry is kept
      // for the half-rate line. When the gain is not before the change, the same token is switched
      // off.
      token.replace(token.find(id), id.size(), half);
      CG->EnableAccount(token, before);
    }
  }
}

void TAsset::SetApply50EstCGRateAccounts() {
  if (CG50 || !EstCG || !oEntry) return;
  static constexpr std::int32_t kResidences[] = {1, 95, 57, 184, 242, 298, 1080};
  if (std::find(std::begin(kResidences), std::end(kResidences), oEntry->EntryID) == std::end(kResidences))
    return;
  for (std::string code : AccountCodes(EstCG->Accounts())) {
    // The suffix is cut first so that TI_CG50 is recognised as TI_CG and GetCGAccount cannot build
    // TI_CG5050.
    if (code.size() > 2 && code.compare(code.size() - 2, 2, "50") == 0) code.resize(code.size() - 2);
    if (IsCGCode(code)) {
      EstCG->EnableAccount(code, false);
      EstCG->EnableAccount(GetCGAccount(code), true);
    }
  }
}

// Both result lines are cleared before any early return, so an asset that no longer qualifies
// keeps no old amounts. Only the first owner of the first pay is tested for being a trust.
void TAsset::CalcDeemed() {
  if (DeemedCG) DeemedCG->ClearPays();
  if (DeemedCCAR) DeemedCCAR->ClearPays();
  if (!DeemedCG || !Ownership || !HasPays(Ownership)) return;
  if (BuySell && BuySell->SpecProps().Values("CG") == "NO") return;
  const TPay* first = Ownership->Pays()->Get(0);
  TParty* party = first->Count() > 0 ? first->Get(0)->Party : nullptr;
  auto* trust = dynamic_cast<TTrust*>(party);
  if (!trust) return;
  TBenef distr, disp;
  DecodeDistr(&distr);
  DecodeDisp(&disp, CurYear);
  if ((distr.DspType == DSPDISTRIB || distr.DspType == DSPDONDISTRIB) && !distr.DspCG && !US()) return;
  std::int32_t firstYear = YearOf(trust->fDeemDisp);
  // A taxable transfer to an individual before the trust's first deemed date brings the first year
  // forward, and the 21-year steps then count from there.
  if (disp.DspType == DSPTRANSIND && disp.DspCG && YearOf(disp.DspDate()) < firstYear)
    firstYear = YearOf(disp.DspDate());
  // A cost of 0 is read as not entered: TaxACB comes first, then COSTBASE, then the value in the
  // start year.
  double cost = StrToFloatDefDot(lSpecProps->Values("TaxACB"), 0);
  if (cost == 0) cost = StrToFloatDefDot(Ownership->SpecProps().Values("COSTBASE"), 0);
  const std::int32_t startYear = YearOf(fdtStart);
  if (cost == 0) cost = Ownership->NomValByYear(startYear);
  std::int32_t prev = 0;
  // With a first year of 2030 and an end in 2075 the passes are 2030, 2051 and 2072. A first year
  // of 0 means no date, and the loop does not run.
  for (std::int32_t Y = firstYear; firstYear > 0 && Y <= YearOf(fdtEnd); Y += 21) {
    const double value = Ownership->NomValByYear(std::max(Y, startYear));
    if (const TPay* p = Ownership->PayByYear(Y)) {
      auto copy = [&](double nom) {
        auto c = p->Clone();
        c->TSharesList::Clear();
        c->AddShare(party, 100);
        c->SetNomVal(nom);
        return c;
      };
      // Each gain is measured from the previous deemed value, since cost is reset at the end of
      // the pass: cost 100 and values 150 then 180 give gains of 50 and 30. A loss is posted as 0.
      DeemedCG->AddPay(copy(std::max(0.0, value - std::max(0.0, cost))));
      if (DeemedCCAR && CCA) {
        double sum = 0;
        // The window runs from the previous deemed year up to, but not including, Y, so an
        // allowance claimed in Y falls into the next window. In the first pass prev is 0, which
        // takes in all earlier years and, once only, TrCCA.
        if (CCA->Pays())
          for (const TPay* q : *CCA->Pays())
            if (q->Year() >= prev && q->Year() < Y && q->NomVal() > 0) sum += q->NomVal();
        if (prev == 0) sum += StrToFloatDefDot(lSpecProps->Values("TrCCA"), 0);
        DeemedCCAR->AddPay(copy(sum));
      }
    }
    prev = Y;
    cost = value;
  }
}

void TAsset::CalcUSEst() {
  if (!EstUS) return;
  EstUS->ClearPays();
  if (!Ownership || !Ownership->Pays()) return;
  const bool us = US();
  const bool exempt = BuySell && BuySell->SpecProps().Values("CG") == "NO";
  TBenefList* benefs = Ownership->BenefsAct();
  for (const TPay* p : *Ownership->Pays())
    for (int i = 0; i < p->Count(); ++i) {
      const auto* part = dynamic_cast<const TParticipant*>(p->Get(i)->Party);
      if (!part || part->LifeExpYear() != p->Year() || !us || exempt) continue;
      const TBenef* b = benefs ? benefs->Find(part) : nullptr;
      const TPay* est = fSellEst ? fSellEst->PayByYear(p->Year()) : nullptr;
      // The estate sale's pay is used only when the owner has no beneficiaries and such a pay
      // exists for that year; otherwise the ownership pay is copied.
      if ((!b || b->Count() == 0) && est)
        EstUS->AddPay(est->Clone());
      else
        EstUS->AddPay(p->Clone());
    }
  if (!us || lSpecProps->Values("DSP").empty()) return;
  TBenef last;
  DecodeDisp(&last, -1);
  if (last.DspType != DSPGIVE) return;
  const std::int32_t gy = YearOf(last.DspDate());
  // Owners and shares are read from the year before the gift, but the value is that of the gift
  // year. A 50 percent share of 400,000 posts 200,000, dated in that person's life expectancy
  // year.
  const TPay* before = Ownership->PayByYear(gy - 1);
  if (!before) return;
  for (int i = 0; i < before->Count(); ++i) {
    auto* part = dynamic_cast<TParticipant*>(before->Get(i)->Party);
    if (!part) continue;
    auto np = std::make_unique<TPay>(part->LifeExpYear());
    np->SetNomVal(before->Get(i)->Share * Ownership->NomValByYear(gy) / 100);
    np->AddShare(part, 100);
    EstUS->AddPay(std::move(np));
  }
}

// The outputs are zeroed first, so an early return leaves defined values. The allowance is the
// payer's percentage of the pay: 25 percent of 1,000 is 250. The other three come from the pay's
// Props, parsed as a share list in which the party's Share holds an amount, not a percentage, and
// its own Props hold two more amounts separated by "*".
void TAsset::GetCCAProps(TModelData* md, const TPay* Pay, const TPayer* Payer, double& aCCA,
                         double& aCCAR, double& aCCACG, double& aCCATL) {
  aCCA = aCCAR = aCCACG = aCCATL = 0;
  if (!Pay || !Payer) return;
  aCCA = Pay->Val() * Payer->Share / 100;
  if (!md || !Payer->Party) return;
  TSharesList l;
  l.SetAsString(Pay->Props(), md->Participants);
  if (const TPayer* e = l.FindByPartyID(Payer->Party->ID)) {
    aCCAR = e->Share;
    aCCATL = StrToFloatDefDot(GetNthToken(std::string(e->Props), "*", 1), 0);
    aCCACG = StrToFloatDefDot(GetNthToken(std::string(e->Props), "*", 2), 0);
  }
}

double TAsset::GetCCACG(TFinItem* FinItem, std::int32_t Year, std::int32_t PartyID) {
  auto* a = ItemAs<TAsset>(FinItem);
  if (!a || !a->CCA) return 0;
  const TPay* p = a->CCA->PayByYear(Year);
  if (!p) return 0;
  double sum = 0;
  for (int i = 0; i < p->Count(); ++i) {
    const TPayer* q = p->Get(i);
    if (!q->Party || q->Party->ID != PartyID) continue;
    double cca, ccar, cg, tl;
    GetCCAProps(a->md, p, q, cca, ccar, cg, tl);
    sum += cg;
  }
  return sum;
}

}  // namespace zq
