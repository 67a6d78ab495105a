// The linked corporation's shares: the dividend pays' value handlers and the yearly projection.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnJQShares.h"
#include "items/corporate/ZQFnShareholderLoan.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

// Entry ids by which ValRated recognises the cash and the note children; each has one id per
// product.
constexpr std::int32_t kCashPaidKX = -6392, kCashPaidGQ = -6499, kNotePaidKX = -6391, kNotePaidGQ = -6500;

double Num0(const std::string& s) {
  const double v = StrToFloatDefDot(s, 0);
  return std::isfinite(v) ? v : 0;
}

// Counting months from year 0 makes ranges across years plain integer comparisons: January 2024 is
// 24288 and December 2024 is 24299.
int AbsMonth(TDateTime d) { return YearOf(d) * 12 + MonthOf(d) - 1; }

// The months of fiscal year Fy (ending in month L of Fy) that receive its amount A, with M the
// months paid after the import (12 for a whole year) and Q the quarters among them; the parts
// that fall from First to Last are added to Sum.
void Spread(double& Sum, std::int32_t Fy, int L, double A, TDivFreqType Freq, int M, int Q, int First, int Last) {
  if (A == 0 || M <= 0) return;
  // For Fy 2024 ending in June this is June 2023, so base + 1 is July 2023 and base + 12 is June
  // 2024.
  const int base = (Fy - 1) * 12 + (L - 1);  // the month before the fiscal year's first month
  auto add = [&](int k, double v) {
    // Parts outside the range are dropped, not moved: the rest of a fiscal year's amount belongs
    // to a neighbouring year of the holder.
    if (k >= First && k <= Last) Sum += v;
  };
  switch (Freq) {
    case FREG_ANN:
      add(base + 12, A);
      break;
    case FREG_Quart:
      for (int j = 3; j <= 12; j += 3)
        if (j > 12 - M && Q > 0) add(base + j, A / Q);
      break;
    default:
      // The paid months are the last M of the year: with M 5 they are months 8 to 12, each getting
      // a fifth of A.
      for (int j = 13 - M; j <= 12; ++j) add(base + j, A / M);
      break;
  }
}

// Adds a pay for Year with the party shares of Src, if given, and returns it for the caller to
// fill. The child owns the pay; the result is null when there is no child or it has no pay list.
TPay* AddZeroCopy(TFinItem* Child, const TPay* Src, std::int32_t Year) {
  if (!Child || !Child->Pays()) return nullptr;
  auto p = std::make_unique<TPay>(Year);
  if (Src) p->CopySharesFrom(Src);
  TPay* raw = p.get();
  Child->AddPay(std::move(p));
  return raw;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The value handlers

void TJQShares::OwnerYearMonths(std::int32_t Y, int& First, int& Last) {
  int h = 12;
  if (md && md->Product() == PROD_GQ) {
    // This has to run before dtfYearEnd is read.
    InitFinYearEnd();
    h = dtfYearEnd > 0 ? MonthOf(dtfYearEnd) : 12;
  }
  // With h 12 the range is January to December of Y. A trust year ending in June has h 6 and runs
  // from July of Y - 1 to June of Y.
  First = (Y - 1) * 12 + h;
  Last = Y * 12 + h - 1;
}

// Pays of the cash and note children are valued from per-share amounts times the shares held; pays
// of other children spread their own nominal amounts. FromNow is not used, as the start of the
// current year is worked out here.
double TJQShares::ValRated(bool, TPay* Pay) {
  TFinItem* child = Pay ? Pay->FinItem : nullptr;
  if (!child || !child->Pays() || child->Pays()->Empty()) return 0;
  const bool trust = md && md->Product() == PROD_GQ;
  const std::int32_t Y = Pay->Year();
  const std::int32_t CY = trust ? YearOf(ToFinDate(CurDate)) : CurYear;
  // Years already over have no value; for a trust the current year is its fiscal one.
  if (Y < CY) return 0;
  const int L = MonthOf(CorpYearEnd(Y));
  int first = 0, last = 0;
  OwnerYearMonths(Y, first, last);
  const std::int32_t eid = child->Entry() ? child->Entry()->EntryID : 0;
  const bool cash = eid == kCashPaidKX || eid == kCashPaidGQ;
  const bool note = eid == kNotePaidKX || eid == kNotePaidGQ;
  double sum = 0;
  if (!cash && !note) {
    const TDivFreqType f = DivFreq(child);
    // A holder's year can overlap two fiscal years. With a June year end and monthly payments,
    // 1200 for fiscal 2024 and 2400 for fiscal 2025 give calendar 2024 six months of 100 and six
    // of 200, so 1800.
    for (std::int32_t fy = Y - 1; fy <= Y + 1; ++fy) Spread(sum, fy, L, child->NomValByYear(fy), f, 12, 4, first, last);
    return sum;
  }
  if (trust) {
    InitFinYearEnd();
    // When both years end in the same month nothing needs spreading.
    if (dtfYearEnd > 0 && MonthOf(dtfYearEnd) == L) return Pay->NomVal();
  }
  const TIndDblList& paid = cash ? CashPaidDivsPerShare : PromissoryPaidDivsPerShare;
  // The months after the import in the fiscal years already imported.
  const int i = MonthOf(impDate);
  // Counts from the import month to the year-end month, both included: an import in September
  // gives 4 for a December year end and 10 for a June one.
  const int Mimp = L >= i ? L - i + 1 : L - i + 13;
  struct Part {
    TFinItem* Child;
    const TIndDblList* PerShare;
  };
  const Part parts[] = {{CDA, &CDAPerShare}, {LRIP, &LRIPPerShare}, {Income, &IncomePerShare}};
  auto declared = [&](const Part& p, std::int32_t fy) {
    double v = p.PerShare->GetVal(fy);
    // Years up to the corporation's year at import are prorated from the import date, in line with
    // the shorter M used below.
    if (fy <= CorpYearNow) v = ProrateByFrequency(DivFreq(p.Child), true, impDate, CorpYearEnd(fy), v);
    return v;
  };
  // In the current year, months before the current one are left out.
  const int start = Y == CY ? std::max(first, AbsMonth(CurDate)) : first;
  for (std::int32_t fy = Y - 1; fy <= Y + 1; ++fy) {
    const int M = fy <= CorpYearNow ? Mimp : 12;
    const int Q = (M + 2) / 3;
    const double P = paid.GetVal(fy);
    if (note) {
      // Note payments fall wholly in the fiscal year's last month.
      Spread(sum, fy, L, P, FREG_ANN, M, Q, start, last);
      continue;
    }
    double total = 0;
    for (const Part& p : parts) total += declared(p, fy);
    // Without declared dividends there is nothing to split by, and the shares below would divide
    // by zero.
    if (total == 0) continue;
    // The cash paid is split in proportion to the dividends declared, each part following its own
    // child's frequency. With 10 paid and 2, 3 and 5 declared, the parts are 2, 3 and 5.
    for (const Part& p : parts) Spread(sum, fy, L, P * declared(p, fy) / total, DivFreq(p.Child), M, Q, start, last);
  }
  // The sum so far is per share.
  return sum * NumInYearBeforeEndYearRedemption(Y);
}

// Gives a value in the current year alone, and counts only dividends paid annually. Each kind is
// multiplied by its own factor, adjusted by the model for the year when there is one.
double TJQShares::ValRatedUnprorated(bool, TPay* Pay) {
  if (!Pay || Pay->Year() != CurYear) return 0;
  const std::int32_t Y = Pay->Year();
  auto factor = [&](double v) { return md ? md->InflateTaxValue(v, Y) : v; };
  double r = 0;
  if (LRIP && LRIP != this && DivFreq(LRIP) == FREG_ANN) r += ItemPayFullValByYear(LRIP, Y) * factor(1.15);
  if (Income && Income != this && DivFreq(Income) == FREG_ANN) r += ItemPayFullValByYear(Income, Y) * factor(1.38);
  return r;
}

// Repeats the cash dividends' value inside the withdrawal window. A blank first year switches it
// off, while a blank last year means the current one.
double TJQShares::ValRatedAutoWithdrawals(bool, TPay* Pay) {
  if (!Pay || !CashPaidDivs || CashPaidDivs == this) return 0;
  const std::string from = lSpecProps->Values("AWDYearFrom");
  if (from.empty()) return 0;
  const std::int32_t Y = Pay->Year();
  const std::int32_t f = StrToIntDef(from, CurYear);
  const std::int32_t t = StrToIntDef(lSpecProps->Values("AWDYearTo"), CurYear);
  if (Y < f || Y > t) return 0;
  TPay* p = CashPaidDivs->PayByYear(Y);
  return p ? p->Val() : 0;
}

// ---------------------------------------------------------------------------------------------
// The wind-up

double TJQShares::CalcWindUp164Reduction() {
  if (!md) return 0;
  const std::int32_t W = WindUpYear;
  TSharesList costs;
  costs.SetAsString(lSpecProps->Values("CostBases"), md->Participants);
  double CB = 0;
  for (int i = 0; i < costs.Count(); ++i)
    if (const auto* p = dynamic_cast<const TParticipant*>(costs.Get(i)->Party); p && p->LifeExpYear() + 1 == W)
      CB += costs.Get(i)->Share;
  if (aSell.empty()) DecodeOps();
  // With no sell-side operations at all, a single share is assumed; otherwise only the PCSOP_RDM
  // ones of the wind-up year count.
  double N = aSell.empty() ? 1 : 0;
  for (const TPCSharesOpRec& op : aSell)
    if (op.OpType == PCSOP_RDM && YearOf(op.Date) == W) N += op.Num;
  const double V = ValuePerShare.GetVal(W - 1) * N;
  const double G = V - CB;
  const double rate = md->GetCGRATE(W - 1);
  // The stored loss is the amount after the inclusion rate, so dividing restores the full loss; a
  // zero rate gives no loss.
  const double L = rate != 0 && Loss && Loss != this ? Loss->NomValByYear(W - 1) / rate : 0;
  const double K = Num0(lSpecProps->Values("WindUpCDAFromLifeIns"));
  double D = 0;
  for (TFinItem* c : {Income, static_cast<TFinItem*>(LRIP)})
    if (c && c != this) D += c->NomValByYear(W);
  const double X = D - rate * std::min(G, L);
  if (K > L - X) return 0;
  // With a rate of 0.5, a stored loss of 50, G 80 and D 110, L is 100, X is 110 - 40 = 70 and the
  // result is the smaller of 50 and 30. A K above 30 would have given 0.
  return std::min(rate * L, L - X);
}

// ---------------------------------------------------------------------------------------------
// The projection

void TJQShares::ApplyWindUp() {
  if (!Ownership || !Ownership->Pays()) return;
  // The wind-up loss is carried back one year.
  const std::int32_t W = WindUpYear;
  if (W != -1 && W != 0 && Loss && Loss != this && WindUpSubsec164_6LossCarryback)
    if (TPay* loss = Loss->PayByYear(W)) {
      // The amount is read before the pay is deleted.
      double v = loss->NomVal();
      const TPay* ownPrev = Ownership->PayByYear(W - 1);
      Loss->DeletePayByYear(W);
      // A loss already booked in the year before takes the carried-back one in.
      TPay* moved = Loss->PayByYearEx(W - 1);
      v += moved->NomVal();
      // Clearing drops the old shares, so the combined loss is divided as the ownership was in
      // that year.
      moved->Clear();
      if (ownPrev) moved->CopySharesFrom(ownPrev);
      moved->SetNomVal(v);
      // The reduction reads the loss where it now stands.
      if (WindUpSubsec164_6StopLossRule && v > 0) v = CalcWindUp164Reduction();
      moved->SetNomVal(v);
      if (!GetCorpHolding(W - 1) && v > 0 && CGDD && CGDD != this && md) {
        TPay* g = CGDD->PayByYear(W - 1);
        if (!g) g = AddZeroCopy(CGDD, moved, W - 1);
        const double rate = md->GetCGRATE(W - 1);
        // The deduction is recorded before the inclusion rate: a loss of 30 at a rate of 0.5 adds
        // 60.
        if (g && rate != 0) g->SetNomVal(g->NomVal() + v / rate);
      }
    }
  // Nothing is held after the wind-up.
  if (W > 0) {
    // Only the first party is looked at; the year is emptied when that participant's life
    // expectancy ends in it.
    if (TPay* own = Ownership->PayByYear(W - 1); own && own->Count() > 0)
      if (const auto* p = dynamic_cast<const TParticipant*>(own->Get(0)->Party); p && p->LifeExpYear() + 1 == W)
        own->SetNomVal(0);
    if (Beneficiaries && Beneficiaries != this)
      if (TPay* b = Beneficiaries->PayByYear(W - 1)) {
        // The amount is saved as text in the pay's properties before it is zeroed, since it could
        // not be recovered afterwards.
        b->SetProps(FloatToStrDot(b->NomVal()));
        b->SetNomVal(0);
      }
    if (Beneficiaries1 && Beneficiaries1 != this)
      if (TPay* b = Beneficiaries1->PayByYear(W - 1)) b->SetNomVal(0);
  }
}

// Runs the share projection, then adjusts its pays for the linked corporation. Without share terms
// there is nothing to project, and pays from an earlier calculation are cleared.
void TJQShares::ApplyRate() {
  if (!FCrpShr) {
    ClearCalculatedPays();
    return;
  }
  TPCShares::ApplyRate();
  if (!Ownership || !Ownership->Pays()) return;
  // 2. A current year without a value takes next year's value per share.
  if (TPay* own = Ownership->PayByYear(CurYear);
      own && own->NomVal() == 0 && ShowOutputUntil > 0 && MonthOf(ShowOutputUntil) < MonthOf(CurDate) &&
      ValuePerShare.ValueExists(CurYear + 1))
    own->SetNomVal(NumInYear(CurYear) * ValuePerShare.GetVal(CurYear + 1));
  // 3. The qualified small business gain of a trust.
  if (md && md->Product() == PROD_GQ && CG && CG != this) {
    // The accounts open only when the corporation carries the CCPC flag and is not a holding
    // corporation.
    const bool qsb = !GetCorpHolding(-1) && CorpFlags.Contains(CORPF_CCPC);
    CG->EnableAccount("QSB_P", qsb);
    if (CG50 && CG50 != this) {
      CG50->EnableAccount("QSB_P", qsb);
      CG50->EnableAccount("QSB_P50", qsb);
    }
  }
  // 4. The result children follow the dividends they show.
  auto copyZeroed = [](TFinItem* src, TFinItem* dst, const TPayValRatedHandler& h) {
    if (!src || !dst || !dst->Pays()) return;
    CopyPaysTo(src, dst);
    for (TPay* p : *dst->Pays()) {
      // The copies keep years and shares but no amount of their own; their values come from the
      // handler.
      p->SetNomVal(0);
      p->SetValRatedHandler(h);
    }
  };
  copyZeroed(Income, UnproratedDividends, ValRatedHandlerUnprorated);
  copyZeroed(CashPaidDivs, AutoWithdrawalsDividends, ValRatedHandlerAutoWithdrawals);
  // 5. Capital dividends credited to the holder's loan to the corporation.
  if (md && AddCDAToShareholderLoan && (md->Product() == PROD_GQ || md->IsPersonal()))
    if (TLoanToCorp* loan = FindLoanToCorp()) {
      if (md->Product() == PROD_GQ) {
        loan->SpecProps().SetValue("GQDISTR", lSpecProps->Values("GQDISTR"));
      } else {
        loan->SpecProps().SetValue("BenefCopy", "1");
        if (loan->Ownership && Ownership) {
          loan->Ownership->SpecProps().SetValue("Benef", Ownership->SpecProps().Values("Benef"));
          // The beneficiary text has just been replaced, so it is parsed again before the loan is
          // calculated.
          loan->Ownership->StrToBenefs(false, false);
        }
      }
      // The loan is calculated last, once the distribution settings have been handed over.
      loan->CalcAll(false);
    }
  ApplyWindUp();
  // 8. Interest on the promissory notes.
  if (PromissoryNotes && PromissoryNotesInterests && RedemptionsPN && PromissoryNotes != this &&
      PromissoryNotesInterests != this && RedemptionsPN != this && PromissoryNotesInterests->Pays()) {
    const double rate = PromissoryNoteRate / 100;
    // Finds the year's interest pay or adds one with the shares of the pay it derives from; null
    // means that none could be added.
    auto interestPay = [&](std::int32_t Y, const TPay* like) {
      TPay* p = PromissoryNotesInterests->PayByYear(Y);
      return p ? p : AddZeroCopy(PromissoryNotesInterests, like, Y);
    };
    if (PromissoryNotes->Pays())
      for (const TPay* n : *PromissoryNotes->Pays()) {
        // Interest falls in the year after the balance: notes of 10000 in 2025 at 5 percent add
        // 500 to 2026.
        TPay* p = interestPay(n->Year() + 1, n);
        if (!p) continue;
        p->SetNomVal(p->NomVal() + n->NomVal() * rate);
        p->Validate(-1, 2);
      }
    if (RedemptionsPN->Pays())
      for (const TPay* r : *RedemptionsPN->Pays())
        if (TPay* p = interestPay(r->Year() + 1, r)) p->SetNomVal(p->NomVal() + r->NomVal() * rate);
    const std::int32_t Y2 = std::max<std::int32_t>(YearOf(dtStart()), CurYear);
    TPay* p = PromissoryNotesInterests->PayByYear(Y2);
    if (!p)
      if (const TPay* own = Ownership->PayByYear(Y2)) p = AddZeroCopy(PromissoryNotesInterests, own, Y2);
    if (p) {
      double v = PromissoryNotesPerShare.GetVal(Y2 - 1) * NumInDate(EncodeDate(Y2, 1, 1)) * rate;
      if (fRdmPromNoteOutstanding > 0) v += fRdmPromNoteOutstanding * rate;
      // The first projected year is set, not added to, so this step must follow the loops above.
      // Its interest comes from the imported notes: 2 per share on 100 shares at 5 percent gives
      // 10, plus interest on any outstanding redemption note.
      p->SetNomVal(v);
    }
  }
}

}  // namespace zq

namespace zq {

// ---------------------------------------------------------------------------------------------
// The imported operations

bool TJQShares::AdjustBuySellYear(TPCSharesOpArray& aBuySell, TPCSharesYear* YearTTL) {
  // Fits one year's operations to the imported limits, changing aBuySell and then the holding's
  // own lists. The result tells whether aBuy or aSell changed; a cut made in aBuySell alone does
  // not count.
  if (!YearTTL) return false;
  const std::int32_t Y = YearTTL->Year;
  if (Y > YearOf(ShowOutputUntil)) return false;
  bool changed = false;
  auto inYear = [&](const TPCSharesOpRec& op) { return YearOf(op.Date) == Y; };
  // 1. No more shares than the class holds after the other holdings (a year without a known
  // maximum sets no cap).
  double N = YearTTL->Number;
  const double cap = MaxSharesNum.ValueExists(Y) ? MaxSharesInYear(Y, false) : -1;
  if (cap != -1 && N > cap)
    for (TPCSharesOpRec& op : aBuySell) {
      if (!inYear(op)) continue;
      if (op.OpType == PCSOP_BUY && op.Props != "IMPAUTOISSUE" && op.Props != "IMPAUTODISTRIB") {
        if (op.Num > cap) {
          // N follows each cut, so the order of operations matters: with a cap of 100 and N 150, a
          // purchase of 130 becomes 100 and N 120, which then limits the disposals after it.
          N -= op.Num - cap;
          op.Num = cap;
        }
      } else if (op.OpType == PCSOP_SELL || op.OpType == PCSOP_RDL || op.OpType == PCSOP_RDD ||
                 op.OpType == PCSOP_RDM) {
        op.Num = std::min(op.Num, std::max(0.0, N));
      }
    }
  // 2. An imported redemption takes no more than was held the day before.
  for (TPCSharesOpRec& op : aBuySell) {
    if (!inYear(op) || op.Props.rfind("IMPAUTOREDEEM", 0) != 0) continue;
    const double asked = StrToFloatDefDot(GetNthToken(op.Props, ":", 2), 0);
    // Starting from the number kept in Props, not from the last Num, lets a cut redemption grow
    // back: with 50 asked, holding 30 gives 30, and a later holding of 60 gives 50.
    op.Num = std::min(std::isfinite(asked) ? asked : 0.0, NumInDate(op.Date - 1));
    for (TPCSharesOpRec& s : aSell)
      if (s.UID == op.UID && s.Num != op.Num) {
        s.Num = op.Num;
        changed = true;
      }
  }
  // 3. The holding's own operations follow.
  for (const TPCSharesOpRec& op : aBuySell) {
    if (!inYear(op) || (op.OpType != PCSOP_BUY && op.OpType != PCSOP_SELL)) continue;
    TPCSharesOpArray& own = op.OpType == PCSOP_BUY ? aBuy : aSell;
    // Going backwards keeps the remaining indices valid when an entry is deleted.
    for (int i = static_cast<int>(own.size()) - 1; i >= 0; --i) {
      if (own[i].UID != op.UID) continue;
      if (op.Num <= 0) {
        DeleteIndex(own, i);
        changed = true;
      } else if (own[i].Num != op.Num) {
        own[i].Num = op.Num;
        changed = true;
      }
    }
  }
  // 4. The cash paid on the redemption note at the end of the year.
  if (const double cash = RedeemShareCash.GetVal(Y); cash > 0) {
    TPCSharesOpRec op;
    op.OpType = PCSOP_RDMCSH;
    op.DspType = DSPSELL;
    op.Date = EncodeDate(Y, 12, 31);
    op.UID = DateUID(op.Date);
    // One unit priced at the whole amount makes the operation's total equal the cash.
    op.Num = 1;
    op.Cost = op.Price = cash;
    op.AutoSell = true;
    aSell.push_back(op);
    // The operation goes into both lists, so each is sorted by date again.
    aBuySell.push_back(op);
    SortOpsByDate(aSell);
    changed = true;
  }
  // 5.
  SortOpsByDate(aBuySell);
  return changed;
}

}  // namespace zq
