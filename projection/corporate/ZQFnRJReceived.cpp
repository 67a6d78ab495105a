// What the corporations a corporation holds pay it in the year: declared capital, low-rate and
// general-rate dividends, cash on redemptions, cash and note dividends, the notes outstanding and
// their interest; then the schedule 3 totals of the dividends received from connected
// corporations. The held corporations have run before their holders in the same pass.
#include <algorithm>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnRedemptions.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJHolders.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

namespace {

// The refundable tax rate on taxable dividends received.
constexpr double kRcvDivTaxRate = 0.3833;

// Running sums over the holdings of one CorpReceivedFromConnected call. Counted starts with a
// comma and each id is followed by one, so a search for ",12," cannot match inside 112 or 121.
struct TRcvTotals {
  double A784 = 0, A430 = 0, ACC = 0, AG = 0, AP = 0;
  std::string Counted = ",";
};

// Null when the corporation has no item of this kind or the item found is not a TCDiv.
// RcvCashDividends turns that into 0.
TCDiv* RcvDivItem(const TCorpRunContext& c, TDivType Kind, std::int32_t CorpID) {
  return dynamic_cast<TCDiv*>(c.md->Balance->CDivs[std::size_t(Kind)].Find(CorpID));
}

// The holder's cash of a dividend item of the held corporation: its part m / g of the class's
// payments of year H; a held corporation whose year ends in an earlier month adds a prorated part
// of next year's payments (and outside the program's current year prorates this year's too).
double RcvCashDividends(TCorpRunContext& c, TCorporation* Held, TCorporation* Holder, TCDiv* Item, TCrpShrType t,
                        TCrpShrCls k, std::int32_t H, double Fraction) {
  if (!Item) return 0;
  double d = Fraction * Item->PaySumForShareByYear(t, k, H);
  if (Held->FinYearEndMonth(c.YearCalc) < Holder->FinYearEndMonth(c.YearCalc)) {
    TCDiv* cda = RcvDivItem(c, DIV_CDA, Held->ID);
    TCDiv* lrip = RcvDivItem(c, DIV_LRIP, Held->ID);
    TCDiv* grip = RcvDivItem(c, DIV_GRIP, Held->ID);
    // d goes in already multiplied by Fraction and is taken as it comes back, while e below goes
    // in unscaled and is multiplied after the call. Scaling d once more would apply the holder's
    // part twice.
    if (c.YearCalc != CurYear)
      d = c.md->CalcProrateCashDividendsValue(Held, Holder, cda, lrip, grip, t, k, H, true, d);
    double e = Item->PaySumForShareByYear(t, k, H + 1);
    e = c.md->CalcProrateCashDividendsValue(Held, Holder, cda, lrip, grip, t, k, H + 1, false, e);
    d += Fraction * e;
  }
  return d;
}

// Works on one share class that c.Party holds. It relies on the caller's checks: c.Party is a
// corporation, and c.ValRec, D.Corp and D.CCShs are set. Declared dividends are booked first, then
// cash on redemptions and dividends, then the notes and their interest, which need the amounts
// worked out before them.
void RcvHolding(TCorpRunContext& c, TCCShareDtl& D, bool FirstRun, TRcvTotals& A) {
  auto* holder = dynamic_cast<TCorporation*>(c.Party);
  TCorporation* held = D.Corp;
  TCCShares* h = D.CCShs;
  if (!h->Ownership || !h->Ownership->PayByYear(c.YearCalc)) return;
  TPValRec* hv = c.FindPartyValRec(held);
  // A held year that ends later than the holder's is not yet closed at the holder's year end, so
  // the year before is read: with YearCalc 2025, H is 2024.
  const std::int32_t H = hv && c.ValRec && hv->dtfYearEnd > c.ValRec->dtfYearEnd ? c.YearCalc - 1 : c.YearCalc;
  TCrpShrType t = SHRTYPE_NONE;
  TCrpShrCls k = SHRCLS_NONE;
  double m = 0, g = 0;
  if (D.CorpShare) {
    if (const TCrpShr* terms = D.CorpShare->CrpShr.get()) {
      t = terms->FShareType;
      k = terms->FShareClass;
    }
    // The holder's part of the class is m / g. With m = 25 and g = 100 it receives a quarter of
    // what the class declares or pays.
    g = D.CorpShare->NumInYearExcludingEndYearRedemptions(c.YearCalc, 12);
    m = D.GetMaxNum(c.YearCalc);
    // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    const std::string id = "," + std::to_string(held->ID) + ",";
#pragma GCC diagnostic pop
    // One held corporation can come up once per class held, but its refund and Part IV lines
    // belong to the whole corporation. Counted lets them in once only.
    if (h->isCorpConnected && A.Counted.find(id) == std::string::npos) {
      A.A784 += c.LineValueOfParty(anT784, held->ID, 0);
      A.A430 += c.LineValueOfParty(anT3s430, held->ID, 0);
      c.ValRec->P.v3s2GMax += c.LineValueOfParty(anT784CC, held->ID, 0);
      A.Counted += std::to_string(held->ID) + ",";
    }
    TPCSharesYear* v = D.GetYearTTL(c.YearCalc);
    // A class without outstanding shares pays no declared dividends; redemption amounts still count.
    auto declared = [&](TDivType Kind, const std::unique_ptr<TSharesList>* Rdm, double& r) {
      // Returns the declared part plus the redemption part and hands the redemption part back
      // alone in r. Testing g first avoids a division by zero. Rdm is null exactly when v is null,
      // so it is not dereferenced then.
      double x = g != 0 ? m / g *
                              c.md->CalcProrateDeclaredDividendsValue(held, holder, RcvDivItem(c, Kind, held->ID), t,
                                                                      k, H)
                        : 0;
      r = v ? TPCSharesYear::GetSlValueForParty(Rdm->get(), c.Party) : 0;
      return x + r;
    };
    // T125s8096 grows on the first run only, while v8096SecondPass grows on both and is reset at
    // the start of each CorpReceivedFromConnected call.
    auto book = [&](TAcNum Line, double x, TFinItem* Item) {
      c.SumLine(Line, x);
      if (FirstRun) c.SumLine(anT125s8096, x);
      c.ValRec->Y.v8096SecondPass += x;
      CorpRecordInEntryAccount(c, Item, x);
    };
    double r = 0;
    book(anCDAI, declared(DIV_CDA, v ? &v->slRdmCDATG : nullptr, r), h->CDA);
    const double lrip = declared(DIV_LRIP, v ? &v->slRdmLRIPTG : nullptr, r);
    if (h->isCorpConnected) {
      A.ACC += lrip;
      A.AP += lrip;
    }
    // r still holds the low-rate redemption part here. The next call of declared overwrites it, so
    // this line must stay ahead of the GRIP step.
    c.SumLine(anLRIPIRDM, r);
    book(anLRIPI, lrip, h->LRIP);
    const double grip = declared(DIV_GRIP, v ? &v->slRdmGRIPTG : nullptr, r);
    if (h->isCorpConnected) {
      A.ACC += grip;
      A.AG += grip;
      A.AP += grip;
    }
    book(anGRIPI, grip, h->Income);
  }
  // g is counted afresh over the share items of the held corporation that match CorpShareId. From
  // here on it is the divisor for the cash and note amounts, replacing the count taken from
  // D.CorpShare.
  g = 0;
  TFinItemList classes;
  c.md->FindByClassOwned(&classes, {TCorpShare::ClassInfo()}, held->ID, false);
  for (TFinItem* i : classes)
    if (auto* cs = dynamic_cast<TCorpShare*>(i); cs && cs->ItemID() == h->CorpShareId)
      g += cs->NumInYearExcludingEndYearRedemptions(c.YearCalc, 12);
  double PN = 0, S = 0;
  if (!D.CorpShare) return;
  TRedemInfo* ri = hv && hv->RdmList ? hv->RdmList->FindRedemInfo(t, k, c.PartyID) : nullptr;
  const double cash = ri ? ri->GetCashPaid(c.YearCalc) : 0;
  const double n = ri ? ri->GetPNCashPaid(c.YearCalc) : 0;
  if (ri) {
    // The part of the note paid in cash this year no longer counts as outstanding: 100 outstanding
    // with 30 paid leaves PN at 70. S keeps last year's balance for the interest of a first
    // projection year.
    PN = ri->GetOutstandingValue(c.YearCalc) - n;
    S = ri->GetOutstandingValue(c.YearCalc - 1);
  }
  if (cash + n > 0) {
    c.SumLine(anI1, cash + n);
    if (!FirstRun) c.md->Balance->FindOrAdd("I1_CACH")->FindOrAdd(c.YearCalc)->SumVal(c.PartyID, cash + n);
    if (cash > 0) c.SumLine(anI1_CACH_SRCP, cash);
    if (n > 0) c.SumLine(anI1_CACH_PNCP, n);
  }
  // This is a reference to an array shared through the context, so it may hold another holding's
  // figures until it is reset below. The interest step reads it only with g > 0, when that reset
  // has run.
  TYearsArray& pnByYear = c.YearsArray1;
  if (g != 0) {
    const double frac = m / g;
    const double d = RcvCashDividends(c, held, holder, RcvDivItem(c, DIV_CASH_SH, held->ID), t, k, H, frac);
    for (TAcNum l : {anI1, anI1_PC, anI1_PC_D, anI1_PC_D_CP}) c.SumLine(l, d);
    if (h->CashPaidDivs) {
      h->SetCashDividendPayment(c.YearCalc, d);
      CorpRecordInEntryAccount(c, h->CashPaidDivs, d, true);
    }
    const double dn = RcvCashDividends(c, held, holder, RcvDivItem(c, DIV_CASH_PN_SH, held->ID), t, k, H, frac);
    for (TAcNum l : {anI1, anI1_PC, anI1_PC_D, anI1_PC_D_PNCP}) c.SumLine(l, dn);
    if (h->PromissoryPaidDivs) {
      h->SetPNCashDividendPayment(c.YearCalc, dn);
      CorpRecordInEntryAccount(c, h->PromissoryPaidDivs, dn, true);
    }
    pnByYear = TYearsArray();
    c.md->GetDeclaredDividendsPN(held->ID, t, k, pnByYear, c.YearCalc);
    // Adds the note dividends declared but not yet paid. With 100 declared, a part of 0.25 and 10
    // paid, 15 stays outstanding; the floor keeps an overpayment from reducing the redemption
    // notes.
    PN += std::max(0.0, pnByYear.GetItem(c.YearCalc) * frac - dn);
  }
  c.SumLine(anA1, PN);
  c.SumLine(anA1_PC, PN);
  if (!h->PromissoryNotes) return;
  CorpRecordInEntryAccount(c, h->PromissoryNotes, PN);
  // The closing balance stored here is the opening balance of next year's interest, so the years
  // must be run in ascending order.
  h->PromissoryNotes->SetNomValByYear(c.YearCalc, PN);
  if (!(held->PromNoteRate > 0) || !h->PromissoryNotesInterests) return;
  // Interest runs on the opening balance, not on notes issued this year. A first projection year
  // has no stored balance and rebuilds it from last year's redemption notes and note dividends.
  double start = 0;
  if (c.Party->GetCurrentYear() == c.YearCalc)
    start = S + (g > 0 ? pnByYear.GetItem(c.YearCalc - 1) * m / g : 0);
  else
    start = h->PromissoryNotes->PayNomValByYearParty(c.YearCalc - 1, c.PartyID);
  // PromNoteRate is a percentage: an opening balance of 2000 at 5 gives 100.
  const double i = start * held->PromNoteRate / 100;
  c.SumLine(anI1, i);
  for (const char* name : {"I1_PC", "I1_PC_I"})
    c.md->Balance->FindOrAdd(name)->FindOrAdd(c.YearCalc)->SumVal(c.PartyID, i);
  CorpRecordInEntryAccount(c, h->PromissoryNotesInterests, i);
  if (FirstRun) c.SumLine(anT125s8101, i);
}

}  // namespace

void CorpReceivedFromConnected(TCorpRunContext& c, bool FirstRun) {
  if (!c.ValRec) return;
  TRcvTotals A;
  A.AP = CorpNamedVal(c, "B3s240CC");
  c.ValRec->P.v3s2GMax = 0;
  c.ValRec->Y.v8096SecondPass = 0;
  c.SetLine(anT3s260, 0);
  c.SetLine(anT3s2G, 0);
  if (dynamic_cast<TCorporation*>(c.Party))
    for (const auto& d : c.aCCShareDtl)
      if (d && d->Owner == c.Party && d->CCShs && d->Corp) RcvHolding(c, *d, FirstRun, A);
  // These two line amounts count as dividends from connected corporations on top of the holdings
  // read above, and they are added even when the party is not a corporation.
  const double LC = c.LineValue(anBLRIPICON, 0), GC = c.LineValue(anBGRIPICON, 0);
  A.ACC += LC + GC;
  A.AP += LC + GC;
  A.AG += GC;
  A.A430 += LC + GC;
  // The two line amounts bring no refund line with them, so their refund is computed at the rate:
  // 1000 at 0.3833 gives 383.30.
  A.A784 = CorpConst(c, kRcvDivTaxRate) * (LC + GC) + A.A784;
  c.SumLine(anT3s260, A.A784);
  c.SumLine(anT3s240CC, A.ACC);
  c.SumLine(anT3s250, A.A430);
  c.ValRec->P.v3s265 = A.AG;
  // AP began with B3s240CC, so v3s275 includes that amount while T3s240CC, fed from ACC, does not.
  c.ValRec->P.v3s275 = A.AP;
}

}  // namespace zq
