// The disposition engine of an asset: a sale, donation, gift, transfer or distribution applied
// in its year (DoDispose), a deceased owner's share passed to the beneficiaries (PassToBenef), and
// the receiving items that a transfer to a corporation or a gift of a business building creates.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// X * Num / Den; when the product leaves the range of doubles (the values of a plan grown at
// enormous rates), X times the ratio, which stays finite where the result does.
double Scaled(double X, double Num, double Den) {
  // With X and Num at 1e200 and Den at 1e250 the product is infinite, while the ratio 1e-50 gives
  // 1e150. Den must not be 0; the callers test for that.
  const double r = X * Num / Den;
  return std::isfinite(r) ? r : X * (Num / Den);
}

// The pay of Year of a result child, made (in year order) when missing.
TPay* YearPayEx(TFinItem* Item, std::int32_t Year) {
  if (!Item) return nullptr;
  if (TPay* p = Item->PayByYear(Year)) return p;
  // The raw pointer is taken before the move, since the unique_ptr is empty afterwards and the
  // item owns the pay. A pay that already exists was returned above with its amounts, so adding to
  // it accumulates within the year.
  auto np = std::make_unique<TPay>(Year);
  TPay* raw = np.get();
  Item->AddPay(std::move(np));
  return raw;
}

bool HasAccount(const std::string& Accounts, const char* Code) {
  return TEntries::AccountIn(Code, Accounts);
}

double CostOf(const TSharesList* CostBases, const TParty* Party) {
  // A missing list, party or entry gives 0, the same as a real cost base of 0. Code that must tell
  // them apart looks up the entry itself.
  const TPayer* e = CostBases && Party ? CostBases->FindByPartyID(Party->ID) : nullptr;
  return e ? e->Share : 0;
}

// Sets (replacing) the party's amount in a share list used as a list of amounts.
void PutAmount(TSharesList& List, TParty* Party, double Amount) {
  // Party is read without a test, so it must not be null.
  if (TPayer* e = List.FindByPartyID(Party->ID))
    e->Share = Amount;
  else
    List.AddShare(Party, Amount);
}

void ReplaceAmountInText(TFinItemSplecProps& Specs, const char* Key, TParty* Party, double Amount,
                         TModelData* md) {
  TSharesList l;
  // The text is parsed, one amount replaced and the list written back, which keeps the other
  // parties' amounts. Without a model the list starts empty and just this party's amount remains.
  if (md) l.SetAsString(Specs.Values(Key), md->Participants);
  PutAmount(l, Party, Amount);
  Specs.SetValue(Key, l.AsString());
}

// The party at 100 percent with that amount.
void SetSoleParty(TPay* Pay, TParty* Party, double Amount) {
  // A null pay is ignored, so callers can pass on the pay of an item the asset does not have.
  if (!Pay) return;
  Pay->AddShare(Party, 100);
  Pay->SetNomVal(Amount);
}

bool PersonalProduct(const TModelData* md) {
  // No model counts as a personal product, which agrees with the default product in DoDispose.
  return !md || md->Product() == PROD_KX || md->Product() == PROD_KXUS;
}

}  // namespace

double TAsset::GetRealizedCG(const TBenef* Benef) {
  double r = 0;
  if (Benef)
    for (int i = 0; i < Benef->Count(); ++i) r = MaxZero(r + Benef->GetRealizeCG(i));
  return r;
}

// ---------------------------------------------------------------------------------------------
// Depreciable settlement of one party's disposed part

void TAsset::SettleCCAAtDeath(TSharesList* CostBases, TSharesList& List, TParty* Party, TPay* KG,
                              TPay* KR, double a, double b, double e) {
  const TPayer* cb = CostBases && Party ? CostBases->FindByPartyID(Party->ID) : nullptr;
  if (!cb || !Party) return;
  const bool classed = AssetClass() != 0;
  const double C0 = cb->Share;
  // A cost base entry holds two amounts: the cost base in Share and the depreciable balance U as
  // text in Props. Parameter a is the part of them being passed on, b a factor on the gain, e the
  // amount received for that part.
  const double U = StrToFloatDefDot(std::string(cb->Props), 0);
  double TL = 0, RC = 0, CG2 = 0;
  const double d = U * a;
  // With C0 = 100, U = 60 and a = b = 1 on a classed asset: e = 50 gives TL 10; e = 80 gives RC
  // 20; e = 130 gives CG2 30 and RC 40. The pays KG and KR are written in the last case alone.
  if (d > e) {
    if (b > 0 && classed) TL = d - e;
  } else {
    const double m = C0 * a;
    if (m > e) {
      if (classed) RC = e - d;
    } else {
      CG2 = (e - m) * b;
      if (classed && b > 0) RC = m - d;
      SetSoleParty(KG, Party, CG2);
      SetSoleParty(KR, Party, RC);
    }
  }
  TPayer* le = List.FindByPartyID(Party->ID);
  if (!le) le = List.AddShare(Party, 0);
  // Props holds "TL*CG2" in whole units and Share holds RC. New amounts are added to the old ones
  // because PassToBenef calls this once per beneficiary for the same deceased party.
  const double oldTL = StrToFloatDefDot(GetNthToken(std::string(le->Props), "*", 1), 0);
  const double oldCG = StrToFloatDefDot(GetNthToken(std::string(le->Props), "*", 2), 0);
  le->Share += RC;
  le->Props = FloatToStrDot(RoundToDecimals(oldTL + TL, 0)) + "*" + FloatToStrDot(RoundToDecimals(oldCG + CG2, 0));
}

// ---------------------------------------------------------------------------------------------
// DoDispose

bool TAsset::DoDispose(TBenef* Benef, double CalcValTd, double& AssetDspVal, TSharesList* CostBases,
                       bool ExactEndDate) {
  // AssetDspVal is a reference: when one participant's part leaves the asset it is reduced for the
  // caller as well.
  if (!Benef || !Ownership) return false;
  const TProduct prod = md ? md->Product() : PROD_KX;
  const bool personal = prod == PROD_KX || prod == PROD_KXUS;
  const TDspType kind = Benef->DspType;
  const std::int32_t Y = YearOf(Benef->DspDate());
  bool result = false;
  const bool needsParty = kind == DSPTRANSTRUST || kind == DSPTRANSCORP || kind == DSPTRANSIND ||
                          kind == DSPTRANSPRTSHP || kind == DSPGIVE || kind == DSPGIVEBUSBUILD;
  TPay* P = Ownership->PayByYear(Y);
  const bool proceed = HasPays(Ownership) && kind != DSPNONE && !(needsParty && !Benef->DspParty) &&
                       Y >= Ownership->Pays()->Get(0)->Year() && P;
  // The result tells whether the disposition was applied. Steps 20 and 21 below run in either
  // case.
  if (proceed) {
    result = true;
    // PG is the pay whose shares divide the gain. It is the ownership pay of the year, except for
    // gifts.
    TPay* PG = P;
    TPay* BK = Book ? Book->PayByYear(Y) : nullptr;
    TParticipant* part = Benef->Participant;
    // 3. The base value; no division by a current value that is 0 or nearly so.
    double V = 0;
    // V carries the year's ownership value over to the disposal value: 300000 * 200000 / 250000 =
    // 240000. When the smallest of the three lies within 1 of zero, V stays 0.
    if (!(std::fabs(std::min({P->NomVal(), AssetDspVal, CalcValTd})) < 1 || std::fabs(CalcValTd) < 1))
      V = Scaled(P->NomVal(), AssetDspVal, CalcValTd);
    // 4. Estate flag.
    bool E;
    if (part)
      E = Y >= part->LifeExpYear();
    else {
      // Normally the year decides, so a disposal in March counts as the estate's when the last
      // life expectancy ends in June of that year. With ExactEndDate the day decides, and the same
      // disposal does not count.
      const TDateTime last = Ownership->MaxLifeExp(false);
      E = Y >= YearOf(last);
      if (ExactEndDate) E = Benef->DspDate() > last;
    }
    if (prod == PROD_GQ && (kind == DSPTRANSIND || kind == DSPDISTRIB)) E = true;
    if (prod == PROD_RJ && (kind == DSPTRANSTRUST || kind == DSPTRANSCORP || kind == DSPTRANSIND)) E = true;
    // 5.
    std::string cgs = GetCGStr(P);
    bool R = PrincipalResidenceInYear(Y, false);
    // A gift is settled on the givers' shares, taken from the pay of the year before. Without such
    // a pay the current one is used.
    if (kind == DSPGIVE || kind == DSPGIVEBUSBUILD)
      if (TPay* prev = Ownership->PayByYear(Y - 1)) PG = prev;
    if (kind == DSPGIVE) {
      // For DSPGIVE the gain setting and the residence test also move to the year before; a
      // business building gift keeps those of the disposal year.
      cgs = GetCGStr(PG);
      R = PrincipalResidenceInYear(Y - 1, false);
    }
    // 6., 7.
    const bool persProp = oEntry && oEntry->Groups.Contains(EGRP_PERSPROP);
    // G says whether a gain is recorded. It is off for a principal residence set to "NO" and for
    // personal property worth up to and including 1000.
    bool G = CG && !(cgs == "NO" && R) && !(persProp && V <= 1000);
    // L lets a negative gain be booked on the gain item itself. Without it step 18 sends losses to
    // CGLoss.
    bool L = CG && !CCA && (prod == PROD_RJ || HasAccount(CG->Accounts(), "TI_CGL"));
    // 8. Targets.
    TFinItem* S = nullptr;
    // S takes the proceeds, GC the gain and T the receiver's purchase. A target left null skips
    // its step below.
    TFinItem* GC = nullptr;
    TFinItem* T = nullptr;
    switch (kind) {
      case DSPDONATE: case DSPDONDISTRIB:
        S = E ? Bequest : Donate;
        GC = E ? Bequest : DonCG;
        break;
      case DSPSELL:
        S = E ? fSellEst : Sell;
        GC = E ? EstCG : CG;
        break;
      case DSPTRANSIND: case DSPTRANSPRTSHP: case DSPDISTRIB:
        S = E ? fSellEst : Sell;
        GC = E ? EstCG : CG;
        G = G && Benef->DspCG;
        T = BuyTrans;
        break;
      case DSPTRANSTRUST:
        GC = EstCG;
        G = G && Benef->DspCG;
        break;
      case DSPTRANSCORP:
        S = E ? fSellEst : nullptr;
        GC = EstCG;
        G = G && Benef->DspCG;
        break;
      case DSPGIVE: case DSPGIVEBUSBUILD:
        GC = CG;
        // With no payers in the year, DspCG decides. Otherwise a gift has a gain if the transfer
        // from the first giver is taxed at a percentage above 0; a business building gift has
        // none.
        if (P->Count() == 0)
          G = G && Benef->DspCG;
        else if (kind == DSPGIVE) {
          int percent = 0;
          bool fixed = false;
          const auto* from = PG->Count() > 0 ? dynamic_cast<const TParticipant*>(PG->Get(0)->Party) : nullptr;
          G = G && from && GetTransferTaxShare(from, Benef->DspParty, this, Y - 1, percent, fixed);
          if (percent == 0) G = false;
        } else
          G = false;
        // Listed beneficiaries replace the decision so far instead of narrowing it.
        if (Benef->Count() > 0) G = Benef->DspCG;
        break;
      case DSPCONVERS:
        GC = CG;
        break;
      default: break;
    }
    // 9. Amounts.
    double A, Tv, H = 0, s = 0;
    const TPayer* pp = part ? P->Find(part) : nullptr;
    // For one participant the amounts are cut to the share, so V = 200000 at 25 gives A = 50000,
    // and H is that participant's cost alone. Without a participant H sums the cost bases of the
    // year's owners.
    if (part) {
      s = pp ? pp->Share : 0;
      A = V * s / 100;
      Tv = AssetDspVal * s / 100;
      if (pp) H = CostOf(CostBases, part);
    } else {
      A = V;
      Tv = AssetDspVal;
      for (int i = 0; i < P->Count(); ++i) H += CostOf(CostBases, P->Get(i)->Party);
    }
    // 10. A fixed disposal value in today's dollars; a participant who holds no share (or a 0 %
    // share) disposes of nothing, and nothing is divided by a zero part.
    if (kind != DSPDISTRIB) {
      // DspVal has two special values: -1 means no fixed value and -2 means disposal at cost. Any
      // other is an amount in today's dollars, scaled by the growth already in A: with A = 300000
      // and CalcValTd = 250000, a value of 100000 becomes 120000.
      if (Benef->DspVal != -1 && Benef->DspVal != -2) {
        if (CalcValTd != 0) {
          if (part) {
            const double base = CalcValTd * s / 100;
            A = base != 0 ? Scaled(A, Benef->DspVal, base) : 0;
          } else
            A = Scaled(A, Benef->DspVal, CalcValTd);
        } else if (md)
          A = GrowByValueOverTime(CurYear + 1, Y, &md->InflRate(), Benef->DspVal, 0, 1);
        else
          A = Benef->DspVal;
        Tv = Benef->DspVal;
      } else if (Benef->DspVal == -2) {
        A = H;
        Tv = H;
      }
    }
    // 11. Commission.
    if (Benef->DspComm > 0) A = RoundToDecimals(A - Benef->DspComm * A / 100, 2);
    // Tv, the value in today's dollars, takes neither the commission nor this floor.
    if (A < 0) A = 0;
    // 12. Record.
    if (part) {
      ReplaceAmountInText(*lSpecProps, "DSPVALS", part, A, md);
      ReplaceAmountInText(*lSpecProps, "DSPVALSTD", part, Tv, md);
    } else {
      lSpecProps->SetValue("DSPVAL", FloatToStrDot(A));
      lSpecProps->SetValue("DSPVALTD", FloatToStrDot(Tv));
    }
    // 13. Proceeds.
    TPay* SP = nullptr;
    // Amounts of single participants are added, so several disposals in one year build up. A
    // disposal by all owners replaces the amount and the shares.
    if (S) {
      SP = YearPayEx(S, Y);
      if (part) {
        if (pp) SP->AddAbsNomVal(part, A);
      } else {
        SP->SetNomVal(RoundToDecimals(A, 0));
        // The qualified call runs the share list's own Clear and bypasses any override in TPay.
        SP->TSharesList::Clear();
        SP->CopySharesFrom(P);
      }
    }
    if (T && Benef->DspParty) YearPayEx(T, Y)->AddAbsNomVal(Benef->DspParty, A);
    // 14. Carried cost base.
    double M = 0;
    if ((kind == DSPTRANSCORP || kind == DSPGIVEBUSBUILD) && (personal || prod == PROD_RJ) && CostBases) {
      const double O = A;
      for (int i = 0; i < CostBases->Count(); ++i) M += CostBases->Get(i)->Share;
      // For a gift with M = 100000, a realized 30000 and A = 200000, M becomes 130000 and a 50
      // percent owner's base becomes 170000 / 2 = 85000. Step 18 then finds 100000 - 85000 =
      // 15000, the owner's half of the realized gain. For a corporation M rises to A, or 0 if A is
      // lower.
      if ((G || (kind == DSPTRANSCORP && Benef->DspCG)) && Benef->Count() > 0) {
        double X = GetRealizedCG(Benef);
        if (kind == DSPTRANSCORP) X = O - M;
        M = MaxZero(M + X);
        for (int i = 0; i < PG->Count(); ++i)
          if (TPayer* e = CostBases->FindByPartyID(PG->Get(i)->Party ? PG->Get(i)->Party->ID : -999))
            e->Share = MaxZero(O - X) * PG->Get(i)->Share / 100;
      }
      Ownership->SpecProps().SetValue("TRANSASSETVALCB", FloatToStrDot(M));
      if (kind == DSPTRANSCORP && prod == PROD_RJ && SP) SP->SetNomVal(RoundToDecimals(M, 0));
    }
    // 15. Gift base.
    if (kind == DSPGIVE && CostBases) {
      // From here on a gift uses its stored value; the amounts recorded in step 12 stay as they
      // were. M is what the receivers take over as cost base: the gift value if the gain is
      // recorded, otherwise the givers' own cost bases.
      A = StrToFloatDefDot(Ownership->SpecProps().Values("GIVEASSETVAL"), 0);
      M = A;
      if (!G) {
        M = 0;
        if (const TPay* prev = Ownership->PayByYear(Y - 1))
          for (int i = 0; i < prev->Count(); ++i)
            if (prev->Get(i)->Share > 0) M += CostOf(CostBases, prev->Get(i)->Party);
      }
      // Without listed beneficiaries the receiver gets all of M, provided its status is 1 or 2.
      // Otherwise M is divided: 100000 at a share of 40 gives 40000.
      if (Benef->Count() == 0) {
        if (Benef->DspParty && (Benef->DspParty->Status() == 1 || Benef->DspParty->Status() == 2))
          PutAmount(*CostBases, Benef->DspParty, M);
      } else
        for (int i = 0; i < Benef->Count(); ++i)
          if (auto* q = dynamic_cast<TParticipant*>(Benef->Get(i)->Party))
            PutAmount(*CostBases, q, M * Benef->Get(i)->Share / 100);
    }
    // 16. Converted bases.
    TSharesList converted;
    TSharesList* B = CostBases;
    double O = A;
    // Cost bases stored at a conversion replace the current ones for the settlement and the gain,
    // together with the value stored beside them. B then points to a local copy, so changing the
    // stored text below does not disturb the later steps.
    const std::string conv = Ownership->SpecProps().Values("CONVERTCOSTBASES");
    if (!conv.empty() && md) {
      converted.SetAsString(conv, md->Participants);
      B = &converted;
      O = A = StrToFloatDefDot(Ownership->SpecProps().Values("CONVERTASSETVAL"), 0);
      // A participant's part follows the converted bases, not the ownership share: 60000 out of
      // 100000 with a value of 150000 gives 90000.
      if (part && converted.Sum() != 0) O = converted.ShareVal(part) * O / converted.Sum();
      if (kind == DSPGIVE) {
        // A recorded gain uses up the converted bases. Otherwise they move in full to the
        // receiver, unless PayCGConv is "1".
        if (G)
          Ownership->SpecProps().SetValue("CONVERTCOSTBASES", "");
        else if (lSpecProps->Values("PayCGConv") != "1" && Benef->DspParty)
          AdjustConversionCostBases(Benef, Benef->DspParty, 100);
      }
    }
    // 17. Depreciable settlement.
    TPay* K = nullptr;
    TSharesList klist;
    double lastRC = 0;
    if (CCA) {
      K = YearPayEx(CCA, Y);
      TPay* KG = nullptr;
      TPay* KR = nullptr;
      if (kind == DSPDONATE || kind == DSPDONDISTRIB) {
        KG = YearPayEx(DONCCACG, Y);
        KR = YearPayEx(DONCCAR, Y);
      } else {
        // The two donation items hold results of donations, so another kind of disposal clears
        // what they held.
        if (DONCCACG) DONCCACG->ClearPays();
        if (DONCCAR) DONCCAR->ClearPays();
      }
      // The list starts from what the pay already holds and is written back after all parties are
      // settled, so participants who dispose in the same year add up.
      if (md) klist.SetAsString(K->Props(), md->Participants);
      auto settle = [&](TParty* party, double x) {
        const TPayer* e = B ? B->FindByPartyID(party->ID) : nullptr;
        if (!e) return;
        const bool classed = AssetClass() != 0;
        const double U = StrToFloatDefDot(std::string(e->Props), 0), C0 = e->Share;
        double TL = 0, RC = 0, CG2 = 0;
        if (U > x) {
          if (GC && G && classed) TL = U - x;
        } else if (x < C0) {
          if (classed) {
            // f is the party's part of the total cost, for example 60000 / 150000 = 0.4. It cuts
            // figures kept for the whole asset down to this party.
            const double f = H != 0 ? C0 / H : 0;
            const double F = f * StrToFloatDefDot(lSpecProps->Values("CurValC"), 0);
            if (U <= F)
              RC = U < x ? x - U : (BuySell ? BuySell->Value() : 0) * f - U;
            else
              RC = C0 - U;
          }
        } else {
          // With C0 = 100, U = 60 and x = 130 a classed asset gives CG2 30 and RC 40. Without G
          // both stay 0.
          if (GC && G) {
            if (classed) CG2 = x - C0;
            if (personal && md &&
                (kind == DSPDONATE ||
                 (kind == DSPTRANSTRUST && Benef->DspParty &&
                  (Benef->DspParty->TaxStatus(Y) == 107 || Benef->DspParty->TaxStatus(Y) == 108))))
              CG2 *= md->GetCGRATE(Y);
          }
          if (G) RC = C0 - U;
          // An asset without a class takes its gain from GetValueOnNAClass. In a disposal by all
          // owners step 18 reads it back from the list and adds it to the party's gain.
          if (!classed && G && RC > 0) CG2 = GetValueOnNAClass(party) - C0;
          SetSoleParty(KG, party, CG2);
          SetSoleParty(KR, party, RC);
        }
        lastRC = RC;
        TPayer* le = klist.FindByPartyID(party->ID);
        if (!le) le = klist.AddShare(party, 0);
        const double oldTL = StrToFloatDefDot(GetNthToken(std::string(le->Props), "*", 1), 0);
        const double oldCG = StrToFloatDefDot(GetNthToken(std::string(le->Props), "*", 2), 0);
        le->Share += RC;
        le->Props = FloatToStrDot(RoundToDecimals(oldTL + TL, 0)) + "*" +
                    FloatToStrDot(RoundToDecimals(oldCG + CG2, 0));
      };
      if (part)
        settle(part, A);
      else {
        // The ownership pay may already name the receivers of a gift, so the givers' pay supplies
        // the shares.
        const TPay* src = kind == DSPGIVE ? PG : P;
        for (int i = 0; i < src->Count(); ++i)
          if (src->Get(i)->Party) settle(src->Get(i)->Party, A * src->Get(i)->Share / 100);
      }
      K->SetProps(klist.AsString());
    }
    // 18. Gain.
    if (GC && G && B) {
      TPay* GP = YearPayEx(GC, Y);
      TPay* LP = CGLoss ? YearPayEx(CGLoss, Y) : nullptr;
      // The accounts come from the CG item's entry if it has one, otherwise from the item itself;
      // without a CG item the text is empty.
      const bool incomeCG = HasAccount(CG ? CG->oEntry ? CG->oEntry->Accounts : CG->Accounts() : "", "I");
      auto gain = [&](TParty* party, double g) {
        // With proceeds of 80000 and a base of 100000, CGLoss gets 20000 and the gain item 0. If L
        // is set, the gain item gets -20000. The returned value is what was booked as gain, and
        // the caller takes it off the proceeds.
        if (!L) {
          if (LP) LP->AddAbsNomVal(party, g < 0 ? std::fabs(g) : 0);
          if (g < 0) g = 0;
        }
        GP->AddAbsNomVal(party, g);
        return g;
      };
      if (part) {
        if (pp && B->FindByPartyID(part->ID)) {
          const double g = gain(part, O - B->ShareVal(part->ID));
          // The deduction is capped at the participant's share of the proceeds, and a loss deducts
          // nothing.
          if (GC == CG && SP && incomeCG)
            SP->AddAbsNomVal(part, -MaxZero(std::min(g, SP->NomVal() * pp->Share / 100)));
        }
      } else {
        TSharesList donors;
        for (int i = 0; i < PG->Count(); ++i) {
          TParty* party = PG->Get(i)->Party;
          if (!party || !B->FindByPartyID(party->ID)) continue;
          const double sh = PG->Get(i)->Share;
          // O = 200000 at a share of 50 with a base of 70000 gives a gain of 30000.
          double g = O * sh / 100 - B->ShareVal(party->ID);
          if (K && AssetClass() == 0)
            if (const TPayer* ke = klist.FindByPartyID(party->ID))
              g += StrToFloatDefDot(GetNthToken(std::string(ke->Props), "*", 2), 0);
          g = gain(party, g);
          // As for one owner's part: the proceeds hold the gain only where the gain is not cash
          // of its own.
          if (GC == CG && SP && incomeCG) SP->SetNomVal(MaxZero(SP->NomVal() - MaxZero(g)));
          if (GC == DonCG && K) {
            TPayer* d = donors.AddShare(party, 0);
            d->Props = FloatToStrDot(RoundToDecimals(lastRC * sh / 100, 0)) + "*" +
                       FloatToStrDot(RoundToDecimals(O * sh / 100, 0)) + "*" +
                       FloatToStrDot(RoundToDecimals(B->ShareVal(party->ID), 0));
          }
        }
        if (GC == DonCG && K) GP->SetProps(donors.AsString());
      }
    }
    // 19. Ownership change.
    switch (kind) {
      // The ownership pay changes last because the proceeds, the settlement and the gain above
      // read its shares and value. In these kinds the asset goes on under new owners, so its value
      // stays and the shares alone change.
      case DSPTRANSTRUST: case DSPTRANSIND: case DSPTRANSPRTSHP: case DSPDISTRIB: case DSPGIVE:
        if (part) {
          if (TPayer* e = P->Find(part)) e->Party = Benef->DspParty;
        } else {
          P->TSharesList::Clear();
          if (Benef->Count() == 0)
            P->AddShare(Benef->DspParty, 100);
          else
            P->CopySharesFrom(Benef);
        }
        break;
      default:
        // In a sandbox these two kinds leave the ownership value and the receiving item untouched.
        if ((kind == DSPTRANSCORP || kind == DSPGIVEBUSBUILD) && Sandboxed()) break;
        if (part) {
          if (TPayer* e = P->Find(part)) {
            // The share is copied before it is zeroed. At 25 percent a value of 400000 drops to
            // 300000, and book value and AssetDspVal shrink alike, so the caller goes on with what
            // the other owners still hold.
            const double sh = e->Share;
            if (BK) BK->SetNomVal(BK->NomVal() * (1 - sh / 100));
            P->SetNomVal(P->NomVal() * (1 - sh / 100));
            AssetDspVal *= 1 - sh / 100;
            e->Share = 0;
            P->Validate(-1, 2);
          }
        } else {
          if (BK) BK->SetNomVal(0);
          P->SetNomVal(0);
        }
        // The receiving item's cost base is the disposal amount for a corporation and the carried
        // base M for a gift.
        if (kind == DSPTRANSCORP) AdjustTransItem(Benef, A, Tv);
        if (kind == DSPGIVEBUSBUILD) AdjustTransItem(Benef, M, M);
        break;
    }
  }
  // 20. The year's property tax is paid out.
  if (PayablePropertyTaxes)
    if (TPay* pt = PayablePropertyTaxes->PayByYear(Y)) pt->SetProps("PayOut");
  // 21. Trust product: the distribution of the year pays the ownership pay's owners.
  if (prod == PROD_GQ && HasPays(Ownership)) {
    TBenef D;
    const bool own = !lSpecProps->Values("DSP").empty();
    if (own) DecodeDisp(&D, -1);
    // The asset's own disposition has priority if it falls in the disposal year. Otherwise a
    // GQDISTR record is decoded over it; when there is none, D keeps the disposition of its own
    // year, and that year's pay is changed.
    const bool sameYear = own && D.DspType != DSPNONE && P && YearOf(D.DspDate()) == P->Year();
    if (!sameYear && !lSpecProps->Values("GQDISTR").empty()) DecodeDistr(&D);
    if (D.DspType == DSPDISTRIB || D.DspType == DSPDONDISTRIB)
      if (TPay* dp = Ownership->PayByYear(YearOf(D.DspDate()))) {
        dp->TSharesList::Clear();
        dp->CopySharesFrom(&D);
      }
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Passing a deceased owner's share to the beneficiaries

void TAsset::PassToBenef(TBenef* Benef, double CalcValTd, double AssetDspVal, TSharesList* CostBases) {
  if (!Benef || !Benef->Participant || !Ownership || !PersonalProduct(md)) return;
  TParticipant* part = Benef->Participant;
  // The year is that of the participant's life expectancy, not the disposition date. Without a
  // share in that year's pay nothing is passed on.
  const std::int32_t Y = part->LifeExpYear();
  TPay* P = Ownership->PayByYear(Y);
  const TPayer* pe = P ? P->Find(part) : nullptr;
  if (!pe) return;
  const double s = pe->Share;
  std::vector<TParty*> J;
  ListJTWROSDead(J, Y);
  // 3. No division by a current value that is 0 or nearly so.
  double A = 0;
  if (!(std::fabs(std::min({P->NomVal(), AssetDspVal, CalcValTd})) < 1 || std::fabs(CalcValTd) < 1))
    A = RoundToDecimals(P->NomVal() * AssetDspVal / CalcValTd * s / 100, 2);
  const bool persProp = oEntry && oEntry->Groups.Contains(EGRP_PERSPROP);
  // Here the limit of 1000 applies to the deceased's part, while DoDispose applies it to the value
  // of the whole asset.
  const bool G = CG && !((GetCGStr(P) == "NO" && PrincipalResidenceInYear(Y, false)) || (persProp && A <= 1000));
  const bool L = CG && HasAccount(CG->Accounts(), "TI_CGL");
  // With EstCG set to "NO" K stays null. The settlement still fills the local list, but nothing is
  // stored from it.
  TPay* K = CCA && lSpecProps->Values("EstCG") != "NO" ? YearPayEx(CCA, Y) : nullptr;
  TSharesList klist;
  if (K && md) klist.SetAsString(K->Props(), md->Participants);
  TPay* KG = K && DONCCACG ? YearPayEx(DONCCACG, Y) : nullptr;
  TPay* KR = K && DONCCAR ? YearPayEx(DONCCAR, Y) : nullptr;
  const TPayer* cbp = CostBases ? CostBases->FindByPartyID(part->ID) : nullptr;
  // The amount is copied out because the loops below add receivers to this same list.
  const double cb = cbp ? cbp->Share : 0;
  const bool convAdj = !Ownership->SpecProps().Values("CONVERTCOSTBASES").empty() &&
                       lSpecProps->Values("PayCGConv") != "1";
  auto cgRate = [this](std::int32_t y) { return md && PersonalProduct(md) ? md->GetCGRATE(y) : 1.0; };

  // A deceased party in the list J passes its part through the JTWROS items; otherwise the listed
  // beneficiaries receive it. In both cases one item records what leaves the deceased and its
  // counterpart what arrives.
  if (std::find(J.begin(), J.end(), part) != J.end()) {
    if (JTWROS) YearPayEx(JTWROS, Y)->AddAbsNomVal(part, A);
    if (JTWROS1) {
      TPay* jp = YearPayEx(JTWROS1, Y);
      Benef->Validate(-1, 2);
      for (int i = 0; i < Benef->Count(); ++i) {
        TParty* to = Benef->Get(i)->Party;
        if (!to) continue;
        const double dsh = Benef->Get(i)->Share;
        const double e = RoundToDecimals(A * dsh / 100, 2);
        jp->AddAbsNomVal(to, e);
        if (cbp && CostBases) {
          int percent = 0;
          bool fixed = false;
          GetTransferTaxShare(part, to, this, Y, percent, fixed);
          // With e = 100000 and a cost part of 40000, a taxed transfer books a gain of 60000 for
          // the deceased and the receiver starts at 100000. An untaxed one books nothing and the
          // receiver takes over the 40000.
          if (G && percent > 0) {
            if (EstCG) YearPayEx(EstCG, Y)->AddAbsNomVal(part, e - cb * dsh / 100);
            CostBases->AddShare(to, e);
          } else
            CostBases->AddShare(to, RoundToDecimals(cb * dsh / 100, 2));
          if (convAdj) AdjustConversionCostBases(Benef, to, dsh);
        }
      }
    }
    // A factor of 0 rules out a loss and a gain. RC arises if A is at least U but below the cost
    // base.
    SettleCCAAtDeath(CostBases, klist, part, KG, KR, 1, 0, A);
  } else if (Benef->Count() > 0) {
    if (Beneficiaries) YearPayEx(Beneficiaries, Y)->AddAbsNomVal(part, A);
    double q = 100;
    for (int i = 0; i < Benef->Count(); ++i) {
      auto* to = dynamic_cast<TParticipant*>(Benef->Get(i)->Party);
      if (!to) continue;
      const double dsh = Benef->Get(i)->Share;
      const double e = RoundToDecimals(A * dsh / 100, 2);
      TFinItem* X = nullptr;
      // X is the item that takes the gain and m the rate applied in the settlement. If no branch
      // sets them, no gain is booked and the factor passed on is 0.
      double m = 0;
      int percent = 0;
      bool fixed = false;
      const std::uint8_t st = to->Status();
      if (st == 10 || st == 50) {
        if (Beneficiaries1) YearPayEx(Beneficiaries1, Y)->AddAbsNomVal(to, e);
        if (to->TaxStatus(Y) == 107 || to->TaxStatus(Y) == 108) {
          if (Donate) YearPayEx(Donate, Y)->AddAbsNomVal(part, e);
          if (G && Benef->GetRealizeCG(i) > 0) {
            X = DonCG;
            m = cgRate(Y);
          }
        } else if (G && Benef->GetRealizeCG(i) > 0) {
          X = EstCG;
          m = 1;
        }
      } else if (st == 20) {
        // This status is a donation without a look at the realized percentage; the branch above
        // asks for one greater than 0.
        if (Donate) YearPayEx(Donate, Y)->AddAbsNomVal(part, e);
        if (Beneficiaries1) YearPayEx(Beneficiaries1, Y)->AddAbsNomVal(to, e);
        if (G) {
          X = DonCG;
          m = cgRate(Y);
        }
      } else {
        if (Beneficiaries1) YearPayEx(Beneficiaries1, Y)->AddAbsNomVal(to, e);
        if ((G || lSpecProps->Values("EstCG") == "YES") &&
            GetTransferTaxShare(part, to, this, Y, percent, fixed)) {
          X = EstCG;
          m = 1;
          q = Benef->GetRealizeCG(i);
          if (fixed) q = percent;
          // The receiver's base rises by the taxed part of the gain: a cost of 80000, a value of
          // 200000 and q = 25 give 110000 for a sole beneficiary.
          if (CostBases) CostBases->AddShare(to, cb + (e - cb) * q / 100);
          if (convAdj) AdjustConversionCostBases(Benef, to, dsh);
        } else if (cbp && CostBases) {
          // An untaxed transfer hands over the matching part of the old cost base. X stays null,
          // so no gain follows.
          CostBases->AddShare(to, RoundToDecimals(cb * dsh / 100, 2));
          if (convAdj) AdjustConversionCostBases(Benef, to, dsh);
        }
      }
      if (to->TaxStatus(Y) != 1 && to->TaxStatus(Y) != 2 && PayablePropertyTaxes)
        if (TPay* pt = PayablePropertyTaxes->PayByYear(Y)) pt->SetProps("PayOut");
      if (cbp && X) {
        // Each share's own gain, also when the conversion year has no ownership pay.
        double f = e - cb * dsh / 100;
        const TDateTime conv = ConversionDate();
        if (BuySell && conv != 0 && Ownership->PayByYear(YearOf(conv)) && md) {
          TSharesList cl;
          cl.SetAsString(Ownership->SpecProps().Values("CONVERTCOSTBASES"), md->Participants);
          const double sum = cl.Sum();
          const double own = cl.ShareVal(part->ID);
          const double cv = StrToFloatDefDot(Ownership->SpecProps().Values("CONVERTASSETVAL"), 0);
          // For a converted asset the gain comes from the stored conversion figures: 60000 out of
          // 100000 with a value of 150000 gives 90000 - 60000 = 30000, of which a share of 50
          // takes 15000.
          f = sum > 0 ? (own * cv / sum - own) * dsh / 100 : 0;
        }
        if (!L && f < 0) f = 0;
        if (st == 10 || (st == 1 && !fixed)) f = f * Benef->GetRealizeCG(i) / 100;
        if ((to->RelStatus() == 4 || to->RelStatus() == 5) && part->Status() == 1 && !fixed)
          f = f * Benef->GetRealizeCG(i) / 100;
        const std::string xAcc = X->oEntry ? X->oEntry->Accounts : X->Accounts();
        if (HasAccount(xAcc, "TI_CG")) {
          // Both accounts are switched off before one is switched on, so the item books to a
          // single one of them.
          X->EnableAccount("TI_CG", false);
          X->EnableAccount("TI_CGL", false);
          X->EnableAccount(st == 10 && f > 0 ? "TI_CGL" : "TI_CG", true);
        }
        YearPayEx(X, Y)->AddAbsNomVal(part, f);
      }
      // A share of 40 with q = 50 and m = 1 passes 0.4 as the part and 0.5 as the gain factor. The
      // results add up in klist, which is stored once after the loop.
      SettleCCAAtDeath(CostBases, klist, part, KG, KR, dsh / 100, q * m / 100, e);
    }
  }
  if (K) K->SetProps(klist.AsString());
}

// Moves PayerShare percent of the stored converted cost bases to PayerParty. If Benef names a
// participant, just that participant's entry is drawn on, and only when the receiver is the
// partner found for the life expectancy year. Without one, all entries are.
void TAsset::AdjustConversionCostBases(TBenef* Benef, TParty* PayerParty, double PayerShare) {
  if (!Ownership || !md || !PayerParty) return;
  TSharesList l;
  l.SetAsString(Ownership->SpecProps().Values("CONVERTCOSTBASES"), md->Participants);
  std::vector<TPayer*> from;
  if (Benef && Benef->Participant) {
    TParticipant* p = Benef->Participant;
    TParticipant* partner = TBenef::GetPartnerByTaxStatus(p->ID, md->Participants, {1, 2}, p->LifeExpYear());
    if (partner && partner->ID == PayerParty->ID)
      if (TPayer* e = l.FindByPartyID(p->ID)) from.push_back(e);
  } else
    for (int i = 0; i < l.Count(); ++i) from.push_back(l.Get(i));
  // The amounts are worked out and deducted first and added afterwards, so the list does not grow
  // while pointers into it are in use. An entry of 60000 at 50 keeps 30000 and passes on 30000.
  std::vector<double> moved;
  for (TPayer* e : from) {
    moved.push_back(RoundToDecimals(e->Share * PayerShare / 100, 2));
    e->Share -= e->Share * PayerShare / 100;
  }
  for (double x : moved) l.AddShare(PayerParty, x);
  Ownership->SpecProps().SetValue("CONVERTCOSTBASES", l.AsString());
}

// The answer is false if the next disposition goes to a trust or corporation and takes the
// liabilities along.
bool TAsset::PayOffLiabilitiesOnEndDate() {
  TBenef b;
  GetNextDispForYear(&b, YearOf(fdtEnd));
  return !((b.DspType == DSPTRANSTRUST || b.DspType == DSPTRANSCORP) && b.DSPTransferLiab);
}

bool TAsset::IsTransferredToCorpOrTrust() {
  TBenef b;
  GetNextDispForYear(&b, YearOf(fdtEnd));
  return b.DspType == DSPTRANSTRUST || b.DspType == DSPTRANSCORP;
}

void TAsset::AdjustWindUpAction() {
  if (!md || md->Product() != PROD_RJ || !Ownership || !HasPays(Ownership)) return;
  auto* corp = dynamic_cast<TCorporation*>(md->GetParticipantByID(GetPartyId()));
  if (!corp || !corp->WindUp) return;
  TBenef D;
  GetNextDispForYear(&D, -1);
  const std::int32_t dy = YearOf(D.DspDate());
  // A disposition after the wind-up year, or none, clears the action. One in that year is adopted
  // if its kind is supported, and one in an earlier year leaves the action as it is.
  if (D.DspType == DSPNONE || dy > corp->WindUpYear())
    WindUpAction = DSPNONE;
  else if (dy == corp->WindUpYear() && D.DspType != WindUpAction) {
    switch (D.DspType) {
      case DSPSELL: case DSPDONATE: case DSPTRANSCORP: case DSPTRANSIND:
        WindUpAction = D.DspType;
        if ((D.DspType == DSPTRANSCORP || D.DspType == DSPTRANSIND) && D.DspParty)
          WindUpActionTo = D.DspParty->ID;
        break;
      default: WindUpAction = DSPNONE; break;
    }
  }
  if (D.DspType != DSPTRANSTRUST && D.DspType != DSPTRANSCORP && D.DspType != DSPTRANSIND)
    WindUpActionTo = 0;
}

// ---------------------------------------------------------------------------------------------
// Receiving items of transfers

void TAsset::AddDelTransItem(TBenef* Benef, TBenef* BenefOld) {
  // Keeps the receiving item in step with an edited disposition: Benef is the new record, BenefOld
  // the former one. Depending on the two, the item is kept, replaced or deleted. A sandbox or a
  // missing model changes nothing.
  if (Sandboxed() || !md) return;
  TFinItem* O = nullptr;
  if (BenefOld) {
    // The receiving item is found by its ID: records do not hold items of the plan.
    if ((BenefOld->DspType == DSPTRANSCORP || BenefOld->DspType == DSPGIVEBUSBUILD) &&
        BenefOld->DspItemID)
      O = md->FindByID(BenefOld->DspItemID, true);
  }
  const TProduct prod = md->Product();
  const bool personal = prod == PROD_KX || prod == PROD_KXUS;
  // A corporation transfer needs a receiving item outside the personal products, a business
  // building gift within them. The date must also lie before the receiver's life expectancy.
  const bool wanted = Benef && Benef->DspParty &&
                      ((Benef->DspType == DSPTRANSCORP && !personal) ||
                       (Benef->DspType == DSPGIVEBUSBUILD && personal && Benef->DspParty->ID > 1)) &&
                      Benef->DspDate() < Benef->DspParty->LifeExp;
  auto del = [&](TFinItem* item) {
    if (!item) return;
    TFinItem* parent = item->Parent();
    // For a business building gift whose item sits inside a business, the whole business is
    // deleted, not just the item in it.
    if (BenefOld && BenefOld->DspType == DSPGIVEBUSBUILD && parent &&
        parent->ItemClass()->InheritsFrom(ItemClassOf(icl::TBusiness)))
      md->DeleteFinItemX(parent, true, true);
    else
      md->DeleteFinItemX(item, true, true);
  };
  if (wanted) {
    // The same receiver with an existing item keeps that item.
    if (BenefOld && BenefOld->DspParty == Benef->DspParty && O) return;
    bool found = false;
    TFinItem* made = oEntry ? md->AddEntry(nullptr, oEntry->EntryID, Benef->DspParty->ID, found,
                                           Benef->DspType == DSPGIVEBUSBUILD, false)
                            : nullptr;
    if (made) {
      Benef->DspItem = nullptr;
      Benef->DspItemID = made->FItemID;
      // This mark lets the new item later recognise itself as transferred when its income and
      // expense children get their start date.
      if (auto* f = ItemAs<TFinanced>(made)) f->FTransFromID = FItemID;
      InitTransItem(Benef);
    } else {
      Benef->DspItemID = 0;
      Benef->DspItem = nullptr;
    }
    del(O);
    if (BenefOld) BenefOld->DspItem = nullptr;
  } else {
    del(O);
    for (TBenef* b : {Benef, BenefOld})
      if (b) {
        b->DspItem = nullptr;
        b->DspItemID = 0;
      }
  }
}

void TAsset::InitTransItem(TBenef* Benef) {
  if (Sandboxed() || !Benef) return;
  TFinItem* to = md && Benef->DspItemID ? md->FindByID(Benef->DspItemID, true) : nullptr;
  if (!to) return;
  // The children to copy are the two rates and those whose entry type is 14. AfterLoaded runs once
  // all copies are in place.
  std::vector<TFinItem*> sources;
  if (Rate) sources.push_back(Rate);
  if (BRate) sources.push_back(BRate);
  for (TFinItem* c : Children)
    if (c->Entry() && c->Entry()->EntryType && c->Entry()->EntryType->ID == 14) sources.push_back(c);
  CopyChildrenIntoTransItem(to, sources);
  to->AfterLoaded();
}

// Source and target children are matched by entry ID. A source without a counterpart in the
// receiving item is skipped, and if several match, the last one is replaced.
void TAsset::CopyChildrenIntoTransItem(TFinItem* to, const std::vector<TFinItem*>& sources) {
  for (TFinItem* src : sources) {
    TFinItem* existing = nullptr;
    for (TFinItem* c : to->Children)
      if (c->Entry() && src->Entry() && c->Entry()->EntryID == src->Entry()->EntryID) existing = c;
    if (!existing) continue;
    // The receiving item's child is replaced by a copy of the source's, under the old identity.
    std::unique_ptr<TFinItem> clone = src->Clone(to->md, false);
    clone->FItemID = existing->FItemID;
    clone->FUID = existing->FUID;
    if (clone->lPays) clone->lPays->ItemID = existing->FItemID;
    // The position is read before the child is taken out, so that the copy can go back to the same
    // place.
    const int pos = to->Children.IndexOf(existing);
    std::unique_ptr<TFinItem> old = to->ExtractChild(existing);
    TFinItem* c = to->AdoptChild(std::move(clone));
    if (pos >= 0) to->Children.Move(to->Children.IndexOf(c), pos);
    if (to->md) to->md->ItemsChanged();
    // The old child is destroyed only after the model has been told that its items changed.
    old.reset();
    src->InitFinYearEnd();
    c->InitFinYearEnd();
    // The years move from the source's fiscal calendar into the receiver's.
    const std::int32_t shift = YearOf(c->ToFinDate(src->FromFinDate(EncodeDate(2000, 12, 31)))) - 2000;
    std::function<void(TFinItem*)> refit = [&](TFinItem* item) {
      if (item->Pays()) {
        std::vector<TPay*> pays(item->Pays()->begin(), item->Pays()->end());
        // Years that move forward are handled from the last pay back: 2021 becomes 2022 before
        // 2020 becomes 2021, so two pays do not share a year on the way. The loop uses a copied
        // list of pointers, not the item's own.
        if (shift > 0) std::reverse(pays.begin(), pays.end());
        const TSharesList* owners = TFinItem::FindItemOwners(item);
        for (TPay* p : pays) {
          if (shift != 0) p->SetYear(p->Year() + shift);
          if (owners && owners->Count() > 0) {
            p->TSharesList::Clear();
            p->CopySharesFrom(owners);
            p->Validate(-1, 2);
          }
        }
      }
      for (TFinItem* k : item->Children) refit(k);
    };
    refit(c);
  }
}

// DoDispose calls this once the amounts are known, to give the receiving item its name, start
// date, cost base and purchase value. It needs the item ID that AddDelTransItem stored.
void TAsset::AdjustTransItem(TBenef* Benef, double CostBase, double) {
  if (Sandboxed() || !Benef || !md) return;
  TFinItem* item = Benef->DspItemID ? md->FindByID(Benef->DspItemID, true) : nullptr;
  Benef->DspItem = nullptr;
  auto* to = ItemAs<TAsset>(item);
  if (!to) return;
  to->SetName(FName);
  // The disposal date in the receiver's fiscal calendar.
  const TDateTime start = to->ToFinDate(FromFinDate(Benef->DspDate()));
  if (to->BuySell) to->BuySell->ShiftDate(start, to->BuySell->dtEnd(), nullptr, false);
  to->FTransCB = CostBase;
  if (to->Ownership) {
    to->Ownership->SpecProps().SetValue("COSTBASES", FloatToStrDot(CostBase));
    // Cleared here and filled again below for a business building gift with beneficiaries, so no
    // value is left over from an earlier disposition.
    to->Ownership->SpecProps().SetValue("TRANSASSETVAL_TO", "");
  }
  if (to->BuySell && Ownership) {
    to->BuySell->SpecProps().SetValue("BUY", Ownership->SpecProps().Values("TRANSASSETVAL"));
    if (BuySell)
      for (const char* k : {"PostalCode", "CG", "ConversionDate"})
        to->BuySell->SpecProps().SetValue(k, BuySell->SpecProps().Values(k));
  }
  to->SetUS(US());
  // A business building given away: its building and land parts belong to the receivers.
  TFinItem* parent = to->Parent();
  if (Benef->DspType == DSPGIVEBUSBUILD && parent && Benef->Count() > 0 &&
      parent->ItemClass()->InheritsFrom(ItemClassOf(icl::TBusBuild))) {
    if (to->Ownership && Ownership)
      to->Ownership->SpecProps().SetValue("TRANSASSETVAL_TO", Ownership->SpecProps().Values("TRANSASSETVAL"));
    // The holders are the item's parent and the parent's own parent. Their shares are replaced in
    // all years, not just from the gift on.
    for (TFinItem* holder : {parent, parent->Parent()})
      if (holder && holder->Ownership && holder->Ownership->Pays())
        for (TPay* p : *holder->Ownership->Pays()) {
          p->TSharesList::Clear();
          p->CopySharesFrom(Benef);
        }
  }
  if (to->BuySell) to->BuySell->NotifyEdit();
}

// Applies to items made by a transfer. The children concerned start one day after the asset
// itself.
void TAsset::AdjustIncomeAndExpensesChildrenStartDateForTfansferredEntries() {
  if (FTransFromID == 0) return;
  const TDateTime start = fdtStart + 1;
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    const bool hit = (e && e->EntryType && e->EntryType->ID == 37) ||
                     (e && (e->fName == "CCA" || e->fName == "CCA No Rent" || e->fName == "Occasional rent" ||
                            e->fName == "Gross rent" || e->fName == "Other related income")) ||
                     c == Additions || c == OperatingExp || c == PropertyTaxes;
    // Children that already start on that day are skipped, which keeps repeated calls from
    // shifting them again.
    if (!hit || c->dtStart() == start) continue;
    c->SetdtStart(start);
    c->ShiftDate(start, c->dtEnd(), nullptr, false);
  }
}

// A new name also goes to the items that received this asset. They are found through the asset's
// own disposition if one is stored, otherwise through the ownership's list of dispositions.
void TAsset::SetName(const std::string& Value) {
  TFinanced::SetName(Value);
  if (!md) return;
  auto rename = [&](TBenef* b) {
    if (!b || !b->DspItemID) return;
    TFinItem* item = md->FindByID(b->DspItemID, true);
    // The field is written directly, so the new name does not travel on to that item's own
    // receivers.
    if (item) item->FName = Value;
  };
  if (lSpecProps->Values("DSP").empty()) {
    if (Ownership)
      if (TBenefList* l = Ownership->BenefsAct())
        for (TBenef* b : *l) rename(b);
  } else {
    TBenef b;
    DecodeDisp(&b, -1);
    rename(&b);
  }
}

}  // namespace zq
