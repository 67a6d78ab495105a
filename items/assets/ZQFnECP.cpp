/*
 * Rebuilds the yearly pays of an intangible asset, held either as a pool or written off towards an
 * expiry date. Ownership's pay list is the spine: it is cut back to its first pay and extended a
 * year at a time, and its pays are cloned into the allowance, sale, gain and book children.
 * Additions and Disposals are read as input, so they must be filled beforehand. Stored properties
 * carry state between runs: sale prices and current values are read back, and computed prices and
 * closing values are written out. The projection stops early in the sale year, whose balance is
 * settled on the allowance pay.
 */
#include "items/assets/ZQFnECP.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"
#include "items/loans/ZQFnBusiness.h"

namespace zq {

TItemClass TEligCap::ClassInfo() { return ItemClassOf(icl::TEligCap); }
TItemClass TRJEligCap::ClassInfo() { return ItemClassOf(icl::TRJEligCap); }
TItemClass TFranch::ClassInfo() { return ItemClassOf(icl::TFranch); }
TItemClass TRJFranch::ClassInfo() { return ItemClassOf(icl::TRJFranch); }

namespace {

bool EcIs(const TFinItem* Item, icl::TItemClassId No) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(No));
}

// The clone's props are emptied so that sale figures stored on one pay do not travel to the next.
// Item's list owns the clone and the returned pointer is borrowed. Null comes back when Item or
// Src is null or Item is its own parent, so a caller that uses the result directly must have ruled
// these out.
TPay* EcCopy(TFinItem* Item, const TPay* Src, std::int32_t Year, double NomVal) {
  if (!Item || Item == Item->Parent() || !Src) return nullptr;
  auto c = Src->Clone();
  c->SetYear(Year);
  c->SetNomVal(NomVal);
  c->SetProps("");
  TPay* raw = c.get();
  Item->AddPay(std::move(c));
  return raw;
}

double EcVal(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = Item ? Item->PayByYear(Year) : nullptr;
  return p ? p->Val() : 0;
}

// The pays after the first are appended (or the last moved) one a year, payers fixed.
TPay* YearOwnershipPay(TFinItem* Ownership, std::int32_t Y, std::int32_t StartYear, std::int32_t CurFin,
                       const TBenefList* Benefs, const TFinItem* Item) {
  if (!TFinItem::HasPays(Ownership)) return nullptr;
  TPaysList* op = Ownership->Pays();
  TPay* last = op->Get(op->Count() - 1);
  TPay* pay;
  // From the current fiscal year on each year gets its own pay, while earlier years share one that
  // slides forward. With StartYear 2015 and CurFin 2020 the last pay moves through 2015 to 2019,
  // then 2020 is appended as a copy. Calls must therefore come in ascending year order.
  if (Y > StartYear && Y >= CurFin)
    pay = EcCopy(Ownership, last, Y, 0);
  else {
    last->SetYear(Y);
    pay = last;
  }
  pay->FixPayers(Benefs, Item, false);
  return pay;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Eligible capital property

void TEligCap::AfterLoaded() {
  TClassAsset::AfterLoaded();
  CCACG = nullptr;
  // The last child with the hint wins. Without one the pointer stays null, and CalcItems then
  // leaves the gain only in the props of the allowance pay.
  for (TFinItem* c : Children)
    if (c->oEntry && c->oEntry->fHint == "CCACG") CCACG = c;
}

void TEligCap::AfterNewCreated(TSharesList* slOwners) {
  if (Additions && Additions != this) Additions->fStatus.Include(isChanged);
  if (Disposals && Disposals != this) Disposals->fStatus.Include(isChanged);
  TClassAsset::AfterNewCreated(slOwners);
}

// A stored disposition, other than the value x, lets the projection run to the end of the owners'
// life expectancy; a zero date there falls back to the inherited limit.
TDateTime TEligCap::MaxDtEnd() {
  const std::string dsp = lSpecProps->Values("DSP");
  if (!dsp.empty() && dsp != "x") {
    const TDateTime e = OwnersLifeExpEnd(true);
    if (e != 0) return e;
  }
  return TClassAsset::MaxDtEnd();
}

// Reads the props that CalcItems writes in a sale year and cuts the amounts to the payer's
// percentage: 300*120 at a 50 percent share gives a gain of 150 and a recapture of 60. Absent
// tokens count as 0, and aCCATL is left at 0.
void TEligCap::GetCCAProps(TModelData*, const TPay* Pay, const TPayer* Payer, double& aCCA, double& aCCAR,
                           double& aCCACG, double& aCCATL) {
  aCCA = aCCAR = aCCACG = aCCATL = 0;
  if (!Pay) return;
  aCCA = Pay->NomVal();
  aCCACG = StrToFloatDefDot(GetNthToken(Pay->Props(), "*", 1), 0);
  aCCAR = StrToFloatDefDot(GetNthToken(Pay->Props(), "*", 2), 0);
  if (Payer) {
    const double k = Payer->Share / 100;
    aCCA *= k;
    aCCACG *= k;
    aCCAR *= k;
  }
}

// Returns 0 when a disposition is stored but decodes to no type, even after the PROD_GQ fallback,
// so no projected year matches it. With nothing stored the sale falls in the year of fdtEnd.
std::int32_t TEligCap::GetSaleYear() {
  if (!lSpecProps->Values("DSP").empty()) {
    TBenef b;
    DecodeDisp(&b, -1);
    if (md && md->Product() == PROD_GQ && b.DspType == DSPNONE) DecodeDistr(&b);
    return b.DspType != DSPNONE ? YearOf(b.DspDate()) : 0;
  }
  return YearOf(fdtEnd);
}

bool TEligCap::IsSell() {
  if (lSpecProps->Values("DSP").empty()) return false;
  TBenef b;
  DecodeDisp(&b, -1);
  return b.DspType == DSPSELL;
}

// ClassInfo is static, so the search is for TEligCap even when called on a TRJEligCap. The list
// comes back empty without a model or a parent.
void TEligCap::GetAllEligCap(TFinItemList& lstEC) {
  lstEC.Clear();
  if (!md || !Parent()) return;
  md->FindByClass(&lstEC, TItemClassAr{ClassInfo()}, false);
  // Runs backwards so that a deletion does not shift the indices still to be visited.
  for (int i = lstEC.Count() - 1; i >= 0; --i)
    if (!lstEC[i]->Parent() || lstEC[i]->Parent()->FItemID != Parent()->FItemID) lstEC.Delete(i);
}

void TEligCap::ApplyRate() { CalcItems(); }

// Works in two passes over the same years. The first lays out the ownership pays and their payers;
// the second rolls forward V, the projected value, and U, the pool not yet deducted, and fills the
// children from them.
void TEligCap::CalcItems() {
  if (!Additions || Additions == this || !Ownership) return;
  const TProduct prod = md ? md->Product() : PROD_KX;
  const bool personal = prod == PROD_KX || prod == PROD_KXUS;
  const std::int32_t curFin = YearOf(ToFinDate(TDateTime(CurDate)));
  const bool hasDsp = !lSpecProps->Values("DSP").empty();
  TBenef rec;
  if (hasDsp) {
    DecodeDisp(&rec, -1);
    if (prod == PROD_GQ && rec.DspType == DSPNONE) DecodeDistr(&rec);
  }
  std::int32_t startYear = YearOf(fdtStart);
  TDateTime end = MaxDtEnd();
  if (Ins_IndependentEndDate() && fdtEnd > end) end = fdtEnd;
  const std::int32_t endYear = YearOf(end);
  const std::int32_t dispYear = hasDsp ? (rec.DspType != DSPNONE ? YearOf(rec.DspDate()) : 0) : YearOf(fdtEnd);
  const double r = CCAClassTable()[GetRateInd()].Rate / 100;
  double S = StrToFloatDefDot(lSpecProps->Values("SalePrice"), 0);
  double U = StrToFloatDefDot(lSpecProps->Values("CurVal"), 0);
  const double H = StrToFloatDefDot(lSpecProps->Values("PurchasePrice"), 0);
  // The first pay survives as the seed that YearOwnershipPay moves and copies; without it there
  // would be nothing to extend.
  if (HasPays(Ownership)) {
    Ownership->ClearPays(1);
    Ownership->Pays()->Get(0)->SetNomVal(0);
  }
  // The second pass appends pays, so the last run's results must go first. Additions, Disposals
  // and Rate are not in the list because they are input.
  for (TFinItem* c : {CCA, BuySell, BuyTrans, Sell, EstCG, Beneficiaries, Beneficiaries1, fSellEst, CCACG})
    if (c && c != this) c->ClearPays();
  double V = RoundToDecimals(fValue, 0);
  const double curReal = StrToFloatDefDot(lSpecProps->Values("CurRealVal"), 0);
  if (startYear <= curFin && curReal > 0) {
    startYear = curFin;
    V = RoundToDecimals(curReal, 0);
    lSpecProps->SetValue("CV", lSpecProps->Values("CurRealVal"));
  } else
    lSpecProps->SetValue("CV", "");
  if (!HasPays(Ownership)) return;
  TBenefList* benefs = Ownership->BenefsAct();
  for (std::int32_t Y = startYear; Y <= endYear; ++Y) YearOwnershipPay(Ownership, Y, startYear, curFin, benefs, this);
  SetPayersFromBenef(Ownership, benefs, nullptr, true);
  const bool fromOther = lSpecProps->Values("TransferredFromKX") == "1" || lSpecProps->Values("TransferredFromRJ") == "1" ||
                         lSpecProps->Values("TransferredFromGQ") == "1";
  const std::int32_t saleYear = GetSaleYear();
  double T = 0, D = 0;
  for (std::int32_t Y = startYear; Y <= endYear; ++Y) {
    TPay* pay = Ownership->PayByYear(Y);
    if (!pay) continue;
    const double A = EcVal(Additions, Y), Z = EcVal(Disposals != this ? Disposals : nullptr, Y);
    // A Rate child gives the year's growth in percent, so 3 means a factor of 1.03 and a year it
    // does not cover means 1. Without the child the value shrinks by the class rate, to 0.95 of
    // itself for a rate of 5.
    const double g = Rate ? 1 + EcVal(Rate, Y) / 100 : 1 - r;
    if (Y == CurYear) lSpecProps->SetValue("NOWVAL", FloatToStrDot(V + A - Z));
    // An asset transferred from another product takes no growth or decline in its first projected
    // year.
    V = Y == startYear && fromOther ? V + A - Z : (V + A - Z) * g;
    V = std::max(0.0, V);
    pay->SetNomVal(V);
    if (const TPay* ap = Additions->PayByYear(Y); ap && BuySell && BuySell != this) BuySell->AddPay(ap->Clone());
    // A stored price close to the projected value follows it; one well above is the user's.
    if (Y == dispYear && S < V + 100) {
      // The test has one side only: with V at 10,000 a stored 4,000 or 10,099 becomes 10,000,
      // while 10,100 stays.
      S = RoundToDecimals(V, 0);
      lSpecProps->SetValue("SalePrice", FloatToStrDot(S));
    }
    if ((Z != 0 || Y == dispYear) && Sell) {
      const TPay* dp = Disposals && Disposals != this ? Disposals->PayByYear(Y) : nullptr;
      EcCopy(Sell, dp ? dp : pay, Y, Y == dispYear ? S + Z : Z);
    }
    // Half of the year's additions earn the allowance at once: with U 1,000, A 200 and r 0.05, C
    // is 55 and U becomes 1,145.
    double C = (U + A / 2) * r;
    U = U + A - C;
    T += A;
    D += Z;
    // The price is read again because the disposition step above may just have replaced it.
    const double P = Y == saleYear ? StrToFloatDefDot(lSpecProps->Values("SalePrice"), 0) : 0;
    double G = 0;
    if (P > 0) {
      const double K = H + T - D;
      G = V - K;
      C = K - U;
      if (CCACG) EcCopy(CCACG, pay, Y, G)->SetProps(FloatToStrDot(G));
    }
    if (CCA) {
      TPay* cp = CCA->PayByYear(Y);
      if (!cp) cp = EcCopy(CCA, pay, Y, 0);
      cp->SetProps("");
      cp->SetNomVal(C);
      // In the sale year the ordinary allowance is 0, and the props carry the gain and then the
      // recapture, the order GetCCAProps expects.
      if (P > 0) {
        cp->SetProps(FloatToStrDot(G) + "*" + FloatToStrDot(C));
        cp->SetNomVal(0);
      }
    }
    if (Y == dispYear) {
      // Keeps the value held just before the sale, since the ownership pay drops to 0. V itself is
      // untouched and still reaches EndVal.
      lSpecProps->SetValue("LastVal", FloatToStrDot(pay->NomVal()));
      pay->SetNomVal(0);
      break;
    }
    for (int i = 0; benefs && i < pay->Count(); ++i) {
      auto* o = dynamic_cast<TParticipant*>(pay->Get(i)->Party);
      TBenef* b = o ? benefs->Find(o) : nullptr;
      if (!b || o->LifeExpYear() != Y) continue;
      const std::int32_t pe = Parent() && Parent()->oEntry ? Parent()->oEntry->EntryID : 0;
      lSpecProps->SetValue("EstCG", pe == 727 || pe == 766 ? "NO" : "YES");
      // Each payer's cost base is a percentage of H + T: a total cost of 1,200 at 25 percent gives
      // 300.
      TSharesList bases;
      for (int k = 0; k < pay->Count(); ++k)
        if (pay->Get(k)->Party) bases.AddShare(pay->Get(k)->Party, (H + T) * pay->Get(k)->Share / 100);
      // Named heirs receive the asset at its projected value. Without heirs the personal products
      // treat the end of life expectancy as a sale on that date, and other products do nothing.
      if (b->Count() > 0) {
        PassToBenef(b, V, V, &bases);
        if (CCA)
          if (TPay* cp = CCA->PayByYear(Y)) cp->SetProps("");
      } else if (personal) {
        TBenef sale;
        sale.Assign(b);
        sale.Participant = o;
        sale.DspType = DSPSELL;
        sale.SetDspDate(o->LifeExp);
        sale.DspVal = -1;
        double v = V;
        DoDispose(&sale, V, v, &bases, false);
      }
    }
  }
  lSpecProps->SetValue("EndVal", FloatToStrDot(RoundToDecimals(V, 0)));
  SetAccounts();
}

// The base projection must run first, because the book pays copy the years and payers of the
// finished ownership pays. The book value starts from CurRealVal, moves only with additions and
// disposals, is floored at 0 and takes no allowance.
void TRJEligCap::ApplyRate() {
  TEligCap::ApplyRate();
  if (Book && Ownership && Ownership->Pays()) {
    Book->ClearPays();
    double B = StrToFloatDefDot(lSpecProps->Values("CurRealVal"), 0);
    for (const TPay* p : *Ownership->Pays()) {
      B = std::max(0.0, B + EcVal(Additions != this ? Additions : nullptr, p->Year()) -
                            EcVal(Disposals != this ? Disposals : nullptr, p->Year()));
      EcCopy(Book, p, p->Year(), B);
    }
  }
  SetAccounts();
  if (Ownership) SetPayersFromBenefs(Ownership, Ownership->BenefsAct(), lDSPBenefList(), true);
  if (DeemedCG) CalcDeemed();
}

// ---------------------------------------------------------------------------------------------
// Franchises

void TFranch::AfterNewCreated(TSharesList* slOwners) {
  if (Additions && Additions != this) Additions->fStatus.Include(isChanged);
  // The term is ten years less a day: a start on 15 March 2020 expires on 14 March 2030. The date
  // is stored as a number, the form in which ProjectFranchise reads it back.
  lSpecProps->SetValue("ExpDate", FloatToStrDot(IncMonth(fdtStart, 120) - 1));
  TClassAsset::AfterNewCreated(slOwners);
}

void TRJFranch::AfterNewCreated(TSharesList* slOwners) {
  lSpecProps->SetValue("ExpDate", FloatToStrDot(IncMonth(fdtStart, 120) - 1));
  StoreNoDisposition();
  TRJClassAsset::AfterNewCreated(slOwners);
}

// A trust's date is converted to its tax date before the year is taken; the year passed in is
// ignored.
std::int32_t TRJFranch::GQTaxYearForBasedOnEndDateEntry(std::int32_t, TParticipant* Party) {
  auto* t = dynamic_cast<TTrust*>(Party);
  return YearOf(t ? t->ToTaxDate(fdtEnd) : fdtEnd);
}

std::int32_t TRJFranch::GQTaxYearForBasedOnStartDateEntry(std::int32_t, TParticipant* Party) {
  auto* t = dynamic_cast<TTrust*>(Party);
  return YearOf(t ? t->ToTaxDate(fdtStart) : fdtStart);
}

void TFranch::ApplyRate() {
  if (!Ownership) return;
  // The price on BuySell replaces fValue before PurchVal is asked for the cost; if it cannot be
  // read, fValue stays as it was.
  if (BuySell && BuySell != this) fValue = StrToFloatDefDot(BuySell->SpecProps().Values("BUY"), fValue);
  ProjectFranchise(*this, false, PurchVal());
}

void TRJFranch::ApplyRate() {
  if (!Ownership) return;
  ProjectFranchise(*this, true, PurchVal());
}

// Carries four amounts through the years: B is the balance not yet deducted, V the ownership
// value, K the cost net of disposals and H an add-back for the first year. R is the purchase cost.
void ProjectFranchise(TBaseClassAsset& A, bool Corporate, double R) {
  TFinItemSplecProps& sp = A.SpecProps();
  const TDateTime today = A.ToFinDate(TDateTime(CurDate));
  const std::int32_t curFin = YearOf(today);
  TFinItem* own = A.Ownership;
  TFinItem* buySell = A.BuySell != &A ? A.BuySell : nullptr;
  TFinItem* adds = A.Additions != &A ? A.Additions : nullptr;
  TFinItem* disposals = A.Disposals != &A ? A.Disposals : nullptr;
  // 2.
  if (today > own->dtStart() && today <= own->dtEnd()) {
    std::string cv = sp.Values("CurVal");
    if (cv.empty()) cv = FloatToStrDot(R);
    sp.SetValue("CV", cv);
  } else
    sp.SetValue("CV", "");
  // 3. A stored sale value within 2 of the computed one follows it.
  const std::string sellText = sp.Values("SELL");
  const double sellC = StrToFloatDefDot(sp.Values("SELLC"), 0);
  // In the corporate form an empty SELL counts as equal to the computed value and so follows it;
  // otherwise it counts as 0. The comparison must come before the sale year overwrites SELLC.
  const double sell = sellText.empty() && Corporate ? sellC : StrToFloatDefDot(sellText, 0);
  const bool follow = std::fabs(sell - sellC) < 2;
  // 4.
  const TDateTime startDate = A.fdtStart;
  TDateTime s = startDate;
  std::int32_t startYear = YearOf(s);
  const TDateTime e = StrToFloatDefDot(sp.Values("ExpDate"), 0);
  const std::int32_t expYear = YearOf(e);
  std::int32_t saleYear = 0;
  TBenef disp;
  if (Corporate) {
    A.DecodeDisp(&disp, -1);
    TFinItem* parent = A.Parent();
    // Inside a business the franchise is treated as sold no later than the business's income end;
    // an earlier disposition date stands.
    if (parent && EcIs(parent, icl::TBusiness)) {
      auto* business = ItemAs<TBusiness>(parent);
      const TDateTime be = business ? business->GetIncomeEndDate() : parent->dtEnd();
      disp.DspType = DSPSELL;
      if (disp.DspDate() == 0 || disp.DspDate() > be) disp.SetDspDate(be);
    }
    if (disp.DspType != DSPNONE && disp.DspDate() != 0) saleYear = YearOf(disp.DspDate());
  } else if (buySell) {
    saleYear = YearOf(buySell->dtEnd());
    // An end in the expiry year is not treated as a sale, so the write-off simply runs out there.
    if (saleYear == expYear) saleYear = 0;
  }
  // 5.
  if (TFinItem::HasPays(own)) {
    own->ClearPays(1);
    own->Pays()->Get(0)->SetNomVal(0);
  }
  for (TFinItem* c : {A.CCA, A.CG, buySell, A.BuyTrans, A.Sell})
    if (c) c->ClearPays();
  if (Corporate && A.Book) A.Book->ClearPays();
  if (buySell) buySell->SetValue(R);
  // 6., 7.
  double B = RoundToDecimals(R, 0), K = 0, V = 0, H = 0;
  bool writeOffNow = false;
  if (startYear < curFin) {
    const std::string cur = sp.Values("CurVal");
    // The -1 marks a value that is not stored; like 0, it makes the straight-line remainder L the
    // opening balance.
    B = cur.empty() ? -1 : StrToFloatDefDot(cur, 0);
    K = R;
    startYear = curFin;
    s = EncodeDate(curFin, 1, 1);
    const double term = e - startDate + 1;
    if (e - startDate > 1 && R > 0) {
      // A cost of 3,650 over 3,650 days gives d 1, so 730 days after the start L is 2,920. With a
      // start on 1 July the first year has 184 days and H is 92, half of that year's write-off.
      const double d = R / term;
      const double L = R - (s - startDate) * d;
      const double firstYearDays = EncodeDate(YearOf(startDate), 12, 31) - startDate + 1;
      if (!(B > 0)) {
        B = L;
        H = firstYearDays * d / 2;
      } else if (std::fabs(B - L) > 100) {
        // A stored value more than 100 away from L overrides the schedule, and the cost is
        // inferred from it: with 730 of 3,650 days gone the divisor is 0.8, so a B of 4,000 gives
        // a K of 5,000.
        const double divisor = 1 - (EncodeDate(curFin - 1, 12, 31) - startDate) / term;
        if (divisor > 0) {
          K = B / divisor;
          const double q = YearOf(TDateTime(CurDate)) == YearOf(startDate) + 1 ? K / term : d;
          H = firstYearDays * q / 2;
        } else {
          // The term has run out: what remains is written off this year.
          K = B;
          writeOffNow = true;
        }
      }
    } else if (e - startDate <= 1)
      writeOffNow = B > 0;
  }
  const int row = A.GetRateInd();
  const double r = TAsset::CCAClassTable()[row].Rate / 100;
  // Gives the part of the balance to write off in year Y. Dividing the year's days by the days
  // left yields a straight line on a shrinking balance: four equal years left give 0.25, then
  // 0.333. The class rate r caps the result even in the expiry year, so a balance can remain.
  auto fraction = [&](std::int32_t Y, bool first) {
    double f;
    if (first) {
      const double span = e - s + 1;
      f = span == 0 ? 0 : RoundToDecimals((EncodeDate(Y, 12, 31) - s + 1) / span, 3);
      if (f < 0) f = 0;
    } else if (Y == expYear)
      f = 1;
    else {
      const double span = e - EncodeDate(Y, 1, 1) + 1;
      f = span > 0 ? (EncodeDate(Y, 12, 31) - EncodeDate(Y, 1, 1) + 1) / span : 1;
    }
    return std::min(f, r);
  };
  // 8.
  TBenefList* benefs = own->BenefsAct();
  // The expiry year may lie before startYear; taking the larger gives the loop its pass for the
  // immediate write-off.
  const std::int32_t lastYear = writeOffNow ? std::max(expYear, startYear) : expYear;
  for (std::int32_t Y = startYear; Y <= lastYear; ++Y) {
    const double w = TAsset::CCAFirstYearFactor(row, Y);
    double f = writeOffNow && Y == startYear ? 1 : fraction(Y, Y == startYear);
    TPay* pay = YearOwnershipPay(own, Y, startYear, curFin, benefs, &A);
    if (!pay) continue;
    double Aa = EcVal(adds, Y);
    if (Y == startYear) {
      // A franchise starting now enters as an addition, so the first-year factor w applies to it.
      // One carried over enters through V, out of reach of w, and the add-back H raises only B.
      if (startDate >= s) {
        Aa = B + Aa;
        B = 0;
      } else {
        V = B;
        B = B + H;
        H = 0;
      }
    }
    const double Z = EcVal(disposals, Y);
    // For a new cost of 1,000 with w 0.5 and f 0.2, C is 100 and B ends at 900, while V, which
    // ignores w, ends at 800.
    const double C = writeOffNow && Y == startYear ? Aa + V - Z : (Aa * w + V - Z) * f;
    if (!Corporate && Y == CurYear) sp.SetValue("NOWVAL", FloatToStrDot(Aa + V - Z));
    V = std::max(0.0, (V + Aa - Z) * (1 - f));
    pay->SetNomVal(V);
    double P = 0;
    if (Y == saleYear) {
      // The computed price equals the undeducted balance, so apart from rounding a sale that
      // follows it leaves neither loss nor recapture.
      const double computed = RoundToDecimals(B + Aa - Z, 0);
      sp.SetValue("SELLC", FloatToStrDot(computed));
      if (follow) sp.SetValue("SELL", FloatToStrDot(computed));
      P = StrToFloatDefDot(sp.Values("SELL"), 0);
    }
    if ((Z != 0 || Y == saleYear) && A.Sell) {
      const TPay* dp = disposals ? disposals->PayByYear(Y) : nullptr;
      EcCopy(A.Sell, dp ? dp : pay, Y, Y == saleYear ? Z + P : Z);
    }
    K = K + Aa - Z;
    B = B + Aa - Z;
    if (Y == saleYear) {
      // With B 600 and K 1,000, a price of 500 leaves a loss of 100 and a price of 800 a recapture
      // of -200. A price of 1,200 gives a gain of 200, with -400 on the allowance pay once the
      // gain child has taken its part.
      if (A.CCA) {
        TPay* cp = EcCopy(A.CCA, pay, Y, 0);
        if (B >= P) {
          cp->SetNomVal(B - P);
          cp->SetProps(FloatToStrDot(B - P));
        } else if (P < K)
          cp->SetNomVal(-(P - B));
        else {
          cp->SetNomVal(-(P - B));
          cp->SetProps(FloatToStrDot(-(P - K)));
          if (A.CG) {
            // The gain above the cost goes to the gain child; what was written off is still
            // recaptured on the allowance pay.
            if (!Corporate || !A.CCA->Accounts().empty()) cp->SetNomVal(-(K - B));
            EcCopy(A.CG, pay, Y, P - K);
          }
        }
      }
      pay->SetNomVal(0);
      break;
    }
    if (Y == startYear && B == 0) B = RoundToDecimals(R, 0);
    B -= C;
    if (A.CCA) EcCopy(A.CCA, pay, Y, C);
    // The book pay shows K, which disposals reduce but the write-off does not.
    if (Corporate && A.Book) EcCopy(A.Book, pay, Y, K);
  }
  // 9. - 12.
  sp.SetValue("EndVal", FloatToStrDot(V));
  if (buySell && TFinItem::HasPays(own)) {
    TPay* purchase = nullptr;
    // The purchase is shown only if it is dated today or later. An addition of the same year is
    // merged into it; others become pays of their own.
    if (!(today > A.fdtStart)) purchase = EcCopy(buySell, own->Pays()->Get(0), own->Pays()->Get(0)->Year(), R);
    if (adds && adds->Pays())
      for (const TPay* p : *adds->Pays()) {
        if (!(p->Val() > 0)) continue;
        if (purchase && purchase->Year() == p->Year())
          purchase->SetNomVal(purchase->NomVal() + p->Val());
        else
          buySell->AddPay(p->Clone());
      }
  }
  A.SetAccounts();
  SetPayersFromBenef(own, benefs, Corporate ? &disp : nullptr, true);
}

}  // namespace zq
