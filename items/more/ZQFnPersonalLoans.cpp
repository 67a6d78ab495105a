// Student loans, director fees, corporate life annuities, arrears and partnership units.
#include "items/more/ZQFnPersonalLoans.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/more/ZQFnMoreUtils.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

TItemClass TStudentLoan::ClassInfo() { return ItemClassOf(icl::TStudentLoan); }
TItemClass TShDirectorFees::ClassInfo() { return ItemClassOf(icl::TShDirectorFees); }
TItemClass TRJLifeAnnuity::ClassInfo() { return ItemClassOf(icl::TRJLifeAnnuity); }
TItemClass TArrears::ClassInfo() { return ItemClassOf(icl::TArrears); }
TItemClass TGQPartInt::ClassInfo() { return ItemClassOf(icl::TGQPartInt); }

// ---- student loan ----

void TStudentLoan::DecodeSpecProps() {
  TMortgage::DecodeSpecProps();
  ExistingLoan = more::SpecNum(this, "ExistingLoan", 0);
  const double begins = more::SpecNum(this, "LoanBegins", GetLoanStart());
  // A start outside the range from 0 to the end of year 9999 falls back to the mortgage's own loan
  // start.
  LoanBegins = begins >= 0 && begins <= EncodeDate(9999, 12, 31) ? begins : GetLoanStart();
  LoanAmount = more::SpecNum(this, "LoanAmount", Value());
  IsExistingLoan = more::SpecNum(this, "IsExistingLoan", 1) != 0;
}

void TStudentLoan::EncodeSpecProps() {
  TMortgage::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("ExistingLoan", FloatToStrDot(ExistingLoan));
  ss.SetValue("LoanBegins", FloatToStrDot(LoanBegins));
  ss.SetValue("LoanAmount", FloatToStrDot(LoanAmount));
  ss.SetValue("IsExistingLoan", IsExistingLoan ? "1" : "0");
}

void TStudentLoan::CalcAll() {
  if (IsExistingLoan) {
    // An existing loan ignores the stored start and amount: with CurYear 2024 it begins on 1
    // January 2023 with ExistingLoan as its amount.
    LoanBegins = EncodeDate(CurYear - 1, 1, 1);
    LoanAmount = ExistingLoan;
  } else {
    // For a future loan, rows that start too early are moved to LoanBegins, before the mortgage
    // calculation runs on them; later rows keep their dates.
    for (int i = 0; i < Loans.Count(); ++i)
      if (Loans.Get(i)->LoanStart < LoanBegins) Loans.Get(i)->LoanStart = LoanBegins;
  }
  TMortgage::CalcAll();
  const std::int32_t beginYear = YearOf(LoanBegins);
  // The loan's own pay is made here from its settings each time, so it needs no storing: an
  // entry that stores only the loan's owners gives the item no list of pays, and the loan keeps
  // one of its own for the pay.
  if (!lPays) {
    lPays = std::make_unique<TPaysList>();
    lPays->ItemID = ItemID();
  }
  ClearPays();
  auto own = std::make_unique<TPay>(beginYear);
  // A loan begun before today brings in no money now, so its own pay is 0; one starting today or
  // later pays out LoanAmount.
  own->SetNomVal(LoanBegins < CurDate ? 0 : LoanAmount);
  TPay* mine = own.get();
  if (AddPay(std::move(own)) < 0) mine = nullptr;
  if (!Ownership || !Ownership->Pays() || Ownership->Pays()->Empty()) return;
  const TPay* first = Ownership->Pays()->Get(0);
  if (mine) mine->CopySharesFrom(first);
  const std::int32_t firstYear = first->Year();
  // A separate copy serves as the pattern, so the loop does not rely on first while pays are being
  // added to the same list.
  auto pattern = first->Clone();
  // Fills the years from the start of the loan up to the first ownership pay with the full amount.
  // A start in 2025 and a first pay in 2028 add 2025, 2026 and 2027.
  for (std::int32_t y = beginYear; y < firstYear; ++y) {
    auto c = pattern->Clone();
    c->iYear = y;
    c->SetNomVal(LoanAmount);
    Ownership->AddPay(std::move(c));
  }
}

// ---- director fees ----

void TShDirectorFees::AfterLoaded() {
  if (!Pays()) return;
  // Only pays present at loading get this handler. It captures the item, so it must not be called
  // after the item is gone.
  for (TPay* p : *Pays()) p->SetValRatedHandler([this](bool FromNow, TPay* Pay) { return ValRated(FromNow, Pay); });
}

double TShDirectorFees::ValRated(bool FromNow, TPay* Pay) const {
  if (!Pay) return 0;
  // The setting is read from the item the pay belongs to, not from this one.
  if (Pay->FinItem && Pay->FinItem->SpecProps().Values("FROMRJ") == "1") return SumPayMonthlyValues(FromNow, Pay);
  return Pay->GetValRated(FromNow);
}

// ---- corporate life annuity ----

void TRJLifeAnnuity::AfterNewCreated(TSharesList* slOwners) {
  TAnnuity::AfterNewCreated(slOwners);
  TParticipant* corp = more::ParticipantOf(this, GetPartyId());
  TParticipant* who = corp && md ? md->FindFirstEmployeeOrShareholder(corp) : nullptr;
  // Replaces the people the base may have set, so it has to follow the base call. When no employee
  // or shareholder is found, the list stays empty.
  AnnPpl->Clear();
  if (who) AnnPpl->AddShare(who, 100);
}

void TRJLifeAnnuity::SetOwnershipPayers() {
  if (!Ownership || !Ownership->Pays() || Ownership->Pays()->Empty()) return;
  // Only the first ownership pay is changed. If the party cannot be found, that pay is left
  // without payers.
  more::SetSolePayer(Ownership->Pays()->Get(0), more::ParticipantOf(this, GetPartyId()));
}

// ---- arrears ----

void TArrears::AfterLoaded() {
  TFinItem::AfterLoaded();
  // A missing class -1 child leaves Ownership as the base bound it, whereas Repay becomes null
  // without its child.
  if (TFinItem* own = more::ChildByClass(this, -1)) Ownership = own;
  Repay = more::ChildByClass(this, -2);
}

void TArrears::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  // "OWN" must be stored before ApplyRate, which finds the debtor through it; the repayments are
  // cleared so that the projection starts without any.
  SpecProps().SetValue("OWN", std::to_string(more::FirstOwnerID(this)));
  if (Repay) Repay->ClearPays();
  ApplyRate();
}

void TArrears::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  TFinItem::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
  ApplyRate();
}

double TArrears::GetNowValue(bool) { return Value(); }

TParticipant* TArrears::FindOwner() const { return more::ParticipantOf(this, more::SpecInt(this, "OWN", 0)); }

void TArrears::ApplyRate() {
  if (!Ownership || Ownership == this) return;
  // Cleared before the debtor is looked up, so arrears without a debtor show no balance.
  Ownership->ClearPays();
  TParticipant* debtor = FindOwner();
  if (!debtor) return;
  const std::int32_t Y0 = CurYear;
  const std::int32_t E = debtor->LifeExpYear();
  const double r = more::SpecNum(this, "I", 0) / 100;
  for (std::int32_t Y = Y0; Y <= YearOf(dtEnd()); ++Y) {
    // The first year starts from Value(), each later one from the balance stored just before, so
    // the years must run upwards. At 5 percent, 1000 grows to 1050, a repayment of 250 leaves 800,
    // and the next year begins with 840.
    double balance = Value();
    if (Y != Y0) {
      const TPay* last = Ownership->Pays()->Last();
      balance = last ? last->GetValRated(false) : 0;
    }
    balance = std::round(std::max(0.0, balance * (1 + r)));
    if (TPay* rep = Repay ? Repay->PayByYear(Y) : nullptr) {
      // The cap is written into the repayment itself, so the balance cannot fall below 0.
      if (rep->NomVal() > balance) rep->SetNomVal(balance);
      balance = std::round(std::max(0.0, balance - rep->NomVal()));
    }
    // Also applies in the first year when E is already past. Repeating the projection on the same
    // figures does not settle twice: a remainder of 840 put into the repayment is deducted above
    // next time, which leaves 0 here.
    if (Y >= E && balance > 0 && Repay) {
      // The rest is settled in the year it falls due.
      TPay* rep = more::PayOfYear(Repay, Y);
      rep->SetNomVal(rep->NomVal() + balance);
      more::SetSolePayer(rep, debtor);
      balance = 0;
    }
    auto p = std::make_unique<TPay>(Y);
    p->SetNomVal(balance);
    p->AddShare(debtor, 100);
    Ownership->AddPay(std::move(p));
  }
}

// ---- partnership units of a trust ----

void TGQPartInt::AfterLoaded() {
  TPCShares::AfterLoaded();
  Income1 = more::ChildByClass(this, -40);
  TotIncome = more::ChildByClass(this, -41);
}

// Operations dated on Date itself count: 100 bought in March and 40 sold on 30 June give 60 on 30
// June.
double TGQPartInt::UnitsHeld(TDateTime Date) const {
  double n = 0;
  for (const TPCSharesOpRec& b : aBuy)
    if (b.Date <= Date) n += b.Num;
  for (const TPCSharesOpRec& s : aSell)
    if (s.Date <= Date) n -= s.Num;
  return n;
}

void TGQPartInt::ApplyRate() {
  TPCShares::ApplyRate();
  if (TotIncome) TotIncome->ClearPays();
  DecodeOps();
  double left = 0;
  TDateTime lastSell = 0;
  for (const TPCSharesOpRec& b : aBuy) left += b.Num;
  for (const TPCSharesOpRec& s : aSell) {
    left -= s.Num;
    lastSell = std::max(lastSell, s.Date);
  }
  // Once everything is sold, the item ends on the day of the last sale. The test of lastSell
  // leaves out an item without sales, for which left can be 0 as well.
  if (left <= 0 && lastSell > 0 && lastSell != dtEnd()) ShiftDate(dtStart(), lastSell, nullptr, false);
  if (!TotIncome || !Income1 || !Income1->Pays()) return;
  for (const TPay* p : *Income1->Pays()) {
    TPay* c = more::CopyPayInto(TotIncome, p);
    // The units at the end of the year act as a percentage of the income: 30 units and an income
    // of 2000 give 600. Units sold during the year therefore earn nothing for it.
    c->SetNomVal(UnitsHeld(EncodeDate(p->Year(), 12, 31)) * p->NomVal() / 100);
  }
}

}  // namespace zq
