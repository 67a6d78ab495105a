// Spousal and student loans and loans to beneficiaries.
#include "items/more/ZQFnFamilyLoans.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

// Recalculates three kinds of family loan on top of the common mortgage. Each CalcAll runs
// TMortgage::CalcAll and then trims, mirrors or extends the pays of the child items. The extra
// children are found by class number in AfterLoaded, and a missing one is skipped. The fields that
// the classes add are kept as text in SpecProps, written and read by the Encode and Decode pairs.
TItemClass TSpousalMortgage::ClassInfo() { return ItemClassOf(icl::TSpousalMortgage); }
TItemClass TLoanToBenef::ClassInfo() { return ItemClassOf(icl::TLoanToBenef); }
TItemClass TStudentMortgage::ClassInfo() { return ItemClassOf(icl::TStudentMortgage); }

namespace {

bool ForgiveOnDeath(const TFinItem* Loan) { return Loan->SpecProps().Values("ForgiveOnDeath") == "1"; }

// Year itself is kept: with 2040 the clearing starts at 2041.
void ClearPaysAfter(TFinItem* Child, std::int32_t Year) {
  if (Child) Child->ClearPaysFromYear(Year + 1);
}

// Every pay of From, copied into To with Party as its only payer at 100 percent.
void MirrorPays(const TFinItem* From, TFinItem* To, TParty* Party) {
  if (!From || !To || !From->Pays()) return;
  for (const TPay* src : *From->Pays()) {
    std::unique_ptr<TPay> p = src->Clone();
    // The copied shares must go before the new one is added, or the old payers would stay beside
    // Party.
    p->Clear();
    p->AddShare(Party, 100);
    To->AddPay(std::move(p));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TSpousalMortgage

void TSpousalMortgage::DecodeSpecProps() {
  TMortgage::DecodeSpecProps();
  IssuerID = StrToIntDef(SpecProps().Values("IssuerID"), -1);
}

void TSpousalMortgage::EncodeSpecProps() {
  TMortgage::EncodeSpecProps();
  SpecProps().SetValue("IssuerID", std::to_string(IssuerID));
}

// The handlers sit on the single pays, not on the child, so this must run again whenever the pays
// are replaced, as CalcAll does after mirroring.
void TSpousalMortgage::BindIssuerHandlers() {
  if (IssuerPayments && IssuerPayments->Pays())
    for (TPay* p : *IssuerPayments->Pays())
      p->SetValRatedHandler([this](bool FromNow, TPay* P) { return PaymentsValRated(FromNow, P); });
  if (IssuerInterest && IssuerInterest->Pays())
    for (TPay* p : *IssuerInterest->Pays())
      p->SetValRatedHandler([this](bool FromNow, TPay* P) { return InterestValRated(FromNow, P); });
}

void TSpousalMortgage::AfterLoaded() {
  TMortgage::AfterLoaded();
  // Resetting first keeps no pointer to a child that is gone. If two children share a class, the
  // last one wins.
  IssuerObligation = IssuerPayments = IssuerInterest = IssuerIncome = IssuerPrepayments = nullptr;
  for (TFinItem* c : Children) {
    if (!c || !c->Entry()) continue;
    switch (c->Entry()->ItemClassNo) {
      case -23: IssuerObligation = c; break;
      case -22: IssuerPayments = c; break;
      case -20: IssuerInterest = c; break;
      case -21: IssuerIncome = c; break;
      case -24: IssuerPrepayments = c; break;
      default: break;
    }
  }
  BindIssuerHandlers();
}

void TSpousalMortgage::AfterNewCreated(TSharesList* slOwners) {
  TMortgage::AfterNewCreated(slOwners);
  RepayTypes.Include(RepayINT);
}

// Can change IssuerID as well as read it. With owner 5 a principal and IssuerID 9, the first
// participant of status 1 whose ID is not 5 is returned and its ID stored. If there is none, the
// result is the participant found by IssuerID, which may be null.
TParticipant* TSpousalMortgage::GetIssuer() {
  if (!md) return nullptr;
  TParticipant* I = md->GetParticipantByID(IssuerID);
  const TSharesList* owners = FindItemOwners(this);
  const TParty* O = owners && owners->Count() > 0 ? owners->Get(0)->Party : nullptr;
  if (!O) return I;
  const auto* owner = dynamic_cast<const TParticipant*>(O);
  if ((owner && owner->fStatus == 1) || !I) {
    for (int i = 0; i < md->Participants.Count(); ++i) {
      TParticipant* p = md->Participants.Get(i);
      if (p && p->fStatus == 1 && p->ID != O->ID) {
        IssuerID = p->ID;
        return p;
      }
    }
  }
  return I;
}

void TSpousalMortgage::CalcAll() {
  TParticipant* I = GetIssuer();
  // The loan ends when the issuer dies (the shift recalculates it); a life expectancy not after
  // the loan's start (none entered, or a death before the loan) leaves the dates as they are.
  if (I && I->LifeExp > dtStart()) {
    if (I->LifeExp < dtEnd()) ShiftDate(dtStart(), I->LifeExp, nullptr, false);
    // The start stays at least a month before the death: an expectancy of 15 June 2040 caps
    // LoanStart at 15 May 2040.
    if (TLoanProps* T = GetLoanProps()) T->LoanStart = std::min(T->LoanStart, IncMonth(I->LifeExp, -1));
  }
  // MirrorPays only adds, so without this each recalculation would pile up further copies. Without
  // an issuer the mirrors stay empty.
  for (TFinItem* c : {IssuerObligation, IssuerPayments, IssuerInterest, IssuerIncome, IssuerPrepayments})
    if (c) c->ClearPays();
  TMortgage::CalcAll();
  if (!I) return;
  const bool forgive = ForgiveOnDeath(this);
  if (forgive) {
    const std::int32_t L = I->LifeExpYear();
    for (TFinItem* c : {Interest, Expense, Ownership}) ClearPaysAfter(c, L);
    // Prepayments stop a year sooner than the rest: with a death in 2040 they are cleared from
    // 2040, the others from 2041. The balance of 2040 is then set to zero.
    ClearPaysAfter(Prepayments, L - 1);
    if (Ownership)
      if (TPay* p = Ownership->PayByYear(L)) p->SetNomVal(0);
  }
  // Mirroring follows the cuts for forgiveness, so the issuer's copies end in the same years.
  MirrorPays(Interest, IssuerInterest, I);
  MirrorPays(Expense, IssuerPayments, I);
  MirrorPays(Ownership, IssuerObligation, I);
  MirrorPays(Income, IssuerIncome, I);
  MirrorPays(Prepayments, IssuerPrepayments, I);
  BindIssuerHandlers();
  if (PaidByEstate && forgive) PaidByEstate->ClearPays();
}

// ---------------------------------------------------------------------------------------------
// TLoanToBenef

void TLoanToBenef::DecodeSpecProps() {
  BeneficiaryID = StrToIntDef(SpecProps().Values("BeneficiaryID"), -1);
  TMortgage::DecodeSpecProps();
}

void TLoanToBenef::EncodeSpecProps() {
  SpecProps().SetValue("BeneficiaryID", std::to_string(BeneficiaryID));
  TMortgage::EncodeSpecProps();
}

// The cuts need the pays of the base calculation, so they come after it. Here the prepayments and
// the balance of the year of death stay. An unknown beneficiary leaves the base result as it is.
void TLoanToBenef::CalcAll() {
  TMortgage::CalcAll();
  if (!ForgiveOnDeath(this) || !md) return;
  const TParticipant* b = md->GetParticipantByID(BeneficiaryID);
  if (!b) return;
  for (TFinItem* c : {Interest, Expense, Ownership, Prepayments}) ClearPaysAfter(c, b->LifeExpYear());
}

// ---------------------------------------------------------------------------------------------
// TStudentMortgage

void TStudentMortgage::DecodeSpecProps() {
  TMortgage::DecodeSpecProps();
  // A damaged date reads as the item's start.
  const double d = StrToFloatDefDot(SpecProps().Values("PURDATE"), dtStart());
  // The finite test and both bounds keep a stray number from reaching the year arithmetic in
  // CalcAll.
  dtPurchase = std::isfinite(d) && d >= EncodeDate(1800, 1, 1) && d <= LastLoanDate() ? d : dtStart();
}

void TStudentMortgage::EncodeSpecProps() {
  TMortgage::EncodeSpecProps();
  SpecProps().SetValue("PURDATE", FloatToStrDot(dtPurchase));
}

void TStudentMortgage::AfterLoaded() {
  TMortgage::AfterLoaded();
  TaxDeductLoan = nullptr;
  for (TFinItem* c : Children)
    if (c && c->Entry() && c->Entry()->ItemClassNo == -30) {
      TaxDeductLoan = c;
      break;
    }
}

void TStudentMortgage::AfterNewCreated(TSharesList* slOwners) {
  TMortgage::AfterNewCreated(slOwners);
  dtPurchase = dtStart();
}

void TStudentMortgage::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  TMortgage::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
  // Moving the start earlier draws the disbursement with it; moving it later leaves the
  // disbursement where it was.
  if (dtStart() < dtPurchase) dtPurchase = dtStart();
}

void TStudentMortgage::CalcAll() {
  if (TaxDeductLoan) TaxDeductLoan->ClearPays();
  TMortgage::CalcAll();
  const TLoanProps* T = GetLoanProps();
  if (T && TaxDeductLoan && Interest && Interest->Pays()) {
    // With a start in 2025 the interest of 2034 still counts (difference 9) and that of 2035 does
    // not (10). Years before the start give a negative difference and pass too.
    const std::int32_t startYear = YearOf(T->LoanStart);
    for (const TPay* p : *Interest->Pays())
      if (p->Year() - startYear < 10) TaxDeductLoan->AddPay(p->Clone());
  }
  // The proceeds are received on the disbursement.
  if (Income && Income != this && Income->Pays() && Income->Pays()->Count() == 1) {
    Income->SetdtStart(dtPurchase);
    TPay* p = Income->Pays()->Get(0);
    p->SetYear(YearOf(dtPurchase));
    // Proceeds received before the current date get a zero amount.
    if (dtPurchase < CurDate) p->SetNomVal(0);
  }
  if (!T) return;
  // Until the repayment starts the whole amount is owed.
  if (Ownership && Ownership->Pays() && Ownership->Pays()->Count() > 0) {
    // Disbursed in 2020 with repayment from 2024, the years 2020 to 2023 each owe the full value.
    // If both fall in one year, last is below first and the loop does nothing.
    const std::int32_t last = YearOf(T->LoanStart) - 1;
    // A disbursement more than a lifetime before the repayment counts from then.
    const std::int32_t first = std::max<std::int32_t>(YearOf(dtPurchase), last - 150);
    for (std::int32_t y = first; y <= last; ++y) {
      TPay* p = Ownership->PayByYear(y);
      if (!p) {
        // The first pay serves as the template for a missing year. The raw pointer is taken before
        // the move empties c, and it may be used only if AddPay accepted the pay, hence the skip
        // on a negative result.
        std::unique_ptr<TPay> c = Ownership->Pays()->Get(0)->Clone();
        c->SetYear(y);
        p = c.get();
        if (Ownership->AddPay(std::move(c)) < 0) continue;
      }
      p->SetNomVal(Value());
    }
  }
  // Applies only strictly between disbursement and repayment start; otherwise CurLiab keeps what
  // the base calculation left.
  if (T->LoanStart > dtPurchase && dtPurchase < CurDate && T->LoanStart > CurDate) CurLiab = Value();
}

}  // namespace zq
