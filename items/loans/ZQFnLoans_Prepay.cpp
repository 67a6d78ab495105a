// The prepayments children of a loan (one per set of terms), the automatic pay-down that puts a
// party's spare cash into a loan and takes it out again, the copies a rental-property conversion
// keeps, and a loan that continues another item's loan.
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

bool LzIsPrepayments(const TFinItem* c) {
  return c && c->Entry() && c->Entry()->fHint == "Prepayments" && c->SpecProps().Values("RPConvItemID").empty();
}

double LzPartyNomVal(const TFinItem* Item, std::int32_t Year, std::int32_t PartyID) {
  return Item ? Item->PayNomValByYearParty(Year, PartyID) : 0;
}

}  // namespace

void TMortgage::CreateDefPrepays() {}

void TMortgage::AdjustLoanPrepayments() {
  // 1. The owners, with their shares.
  TSharesList owners;
  if (TSharesList* o = FindItemOwners(this)) owners.Assign(o);
  // 2. One prepayments child per set of terms.
  for (int i = Loans.Count() - 1; i >= 0; --i) {
    const std::string& hash = Loans.Get(i)->Hash;
    bool found = false;
    for (TFinItem* c : Children)
      if (LzIsPrepayments(c) && c->SpecProps().Values("LOANHASH") == hash) found = true;
    // A single set takes over the current child only when no child is its own yet; otherwise the
    // current child belonged to a deleted set and goes below.
    if (Loans.Count() == 1 && Prepayments && !found) {
      Prepayments->SpecProps().SetValue("LOANHASH", hash);
      found = true;
    }
    if (found || owners.Count() == 0 || !md || !oEntry) continue;
    TEntry* entry = nullptr;
    for (int k = 0; k < oEntry->Children.Count() && !entry; ++k)
      if (oEntry->Children.Get(k)->fHint == "Prepayments") entry = oEntry->Children.Get(k);
    if (!entry) continue;
    TFinItem* child = md->CreateFinItem(entry, entry->fHint, this, &owners);
    if (!child) continue;
    child->SetValue(-1);
    Prepayments = child;
    CreateDefPrepays();
    child->SpecProps().SetValue("LOANHASH", hash);
  }
  // 3. Children of terms that are gone.
  bool deleted = false;
  for (int i = Children.Count() - 1; i >= 0; --i) {
    TFinItem* c = Children.Get(i);
    if (!LzIsPrepayments(c) || LoanIndByHash(c->SpecProps().Values("LOANHASH")) >= 0) continue;
    if (c == Prepayments) Prepayments = nullptr;
    if (md) {
      md->DeleteFinItemX(c, true, false);
      deleted = true;
    }
  }
  if (deleted) AfterLoaded();
  if (!Prepayments && Loans.Count() > 0) SetCurrentIndex(std::min(fCurrentIndex, Loans.Count() - 1));
}

double TMortgage::SetAutoPayDown(double Value, std::int32_t Year, TParty* Party, double& UsedValue) {
  UsedValue = 0;
  if (!Prepayments || !Party) return Value;
  if (LzPartyNomVal(Prepayments, Year, Party->ID) != 0) return Value;
  double V = Value;
  const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr;
  if (own && own->NomVal() > 0) {
    const std::string balances = own->Props();
    const double before = LzPartyNomVal(Expense, Year, Party->ID) + LzPartyNomVal(Interest, Year, Party->ID);
    TPay* touched = nullptr;
    double touchedBefore = 0;
    for (int i = 0; i < Loans.Count(); ++i) {
      SetCurrentIndex(i);
      if (!Prepayments) continue;
      const double balance = StrToFloatDefDot(GetNthToken(balances, ",", i + 1), 0);
      if (!(balance > 0)) continue;
      TPay* pay = Prepayments->PayByYearEx(Year);
      touchedBefore = pay->NomVal();
      pay->AddPartyAbsNomVal(Party, false, std::fmin(balance, V));
      pay->SetProps("AUTOPD");
      pay->SetNode(true);
      CalcAll();
      touched = Prepayments ? Prepayments->PayByYear(Year) : nullptr;
      V -= LzPartyNomVal(Prepayments, Year, Party->ID);
      if (!(V > 0)) break;
    }
    const double after = LzPartyNomVal(Expense, Year, Party->ID) + LzPartyNomVal(Interest, Year, Party->ID);
    V += MaxZero(before - after);
    if (touched) UsedValue = MaxZero(touched->NomVal() - touchedBefore);
  }
  FinishEdit();
  SetAutoPayDownConvertedPrepayments(Year);
  return V;
}

void TMortgage::ClearAutoPayDown() {
  for (int i = 0; i < Loans.Count(); ++i) {
    SetCurrentIndex(i);
    if (!Prepayments || !Prepayments->Pays()) continue;
    if (GetPartyAutoPayDown(-1)) {
      Prepayments->ClearPays();
      ClearConvertedPrepayments(-1);
    } else {
      for (int k = Prepayments->Pays()->Count() - 1; k >= 0; --k) {
        const TPay* p = Prepayments->Pays()->Get(k);
        if (p->Props() != "AUTOPD") continue;
        ClearConvertedPrepayments(p->Year());
        Prepayments->DeletePay(k);
      }
    }
  }
  CalcAll();
  SpecProps().SetValue("RPT_C", "");
  FinishEdit();
}

void TMortgage::ClearAutoPayDownForYear(std::int32_t Year) {
  for (int i = 0; i < Loans.Count(); ++i) {
    SetCurrentIndex(i);
    if (!Prepayments || !Prepayments->Pays()) continue;
    for (int k = Prepayments->Pays()->Count() - 1; k >= 0; --k) {
      const TPay* p = Prepayments->Pays()->Get(k);
      if (p->Props() == "AUTOPD" && p->Year() == Year) Prepayments->DeletePay(k);
    }
  }
  CalcAll();
  FinishEdit();
}

void TMortgage::SetAutoPayDownConvertedPrepayments(std::int32_t Year) {
  if (!Prepayments || Prepayments->SpecProps().Values("RPConv") != "1" || !Prepayments->Entry()) return;
  const std::string id = std::to_string(Prepayments->Entry()->EntryID);
  const TPay* src = Prepayments->PayByYear(Year);
  for (TFinItem* c : Children) {
    if (c->SpecProps().Values("RPConvItemID") != id) continue;
    if (YearOf(c->dtStart()) > Year || YearOf(c->dtEnd()) < Year) continue;
    if (YearOf(c->dtEnd()) == Year && MonthOf(c->dtEnd()) < 12) continue;
    c->DeletePayByYear(Year);
    if (src) c->AddPay(src->Clone());
  }
}

void TMortgage::ClearConvertedPrepayments(std::int32_t Year) {
  if (!Prepayments || Prepayments->SpecProps().Values("RPConv") != "1" || !Prepayments->Entry()) return;
  const std::string id = std::to_string(Prepayments->Entry()->EntryID);
  for (TFinItem* c : Children) {
    if (c->SpecProps().Values("RPConvItemID") != id) continue;
    if (Year == -1)
      c->ClearPays();
    else
      c->DeletePayByYear(Year);
  }
}

void TMortgage::SetTransferredFrom(TMortgage* Source, TDateTime StartDate) {
  if (!Source || Source == this) return;
  const std::string keepHash = Loans.Count() > 0 ? Loans.Get(0)->Hash : std::string();
  // 1.
  SpecProps().Assign(Source->SpecProps());
  DecodeSpecProps();
  SetdtStart(StartDate);
  SetValue(StrToFloatDefDot(Source->SpecProps().Values("TransferBalance"), 0));
  // 2.
  ClearLoans();
  for (int i = 0; i < Source->Loans.Count(); ++i) {
    const TLoanProps& s = *Source->Loans.Get(i);
    auto t = std::make_unique<TLoanProps>();
    t->Assign(s);
    t->Hash = keepHash.empty() ? s.Hash : keepHash;
    t->LoanStart = t->ExpDate = StartDate;
    t->LoanValue = Value();
    if (Parent()) t->ExpValue = Parent()->Value();
    t->Amort = s.Amort - MonthFractionsBetween(Source->dtStart(), StartDate) / 12;
    AddLoan(std::move(t));
  }
  // 3.
  SpecProps().SetValue("TransferredFromKX", "1");
  EncodeSpecProps();
}

void TMortgage::FillValuesFrom(TMortgage* Source, double FinancedValue, TDateTime FromDate) {
  if (!Source) return;
  TLoanProps* S = Source->GetLoanProps();
  TLoanProps* T = GetLoanProps();
  if (!S || !T) return;
  // 1.
  T->LoanStart = T->ExpDate = FromDate;
  T->LoanValue = ItemPayNomValByYear(Source->Prepayments, YearOf(FromDate));
  if (FinancedValue != 0) T->ExpValue = FinancedValue;
  T->Freq = S->Freq;
  T->IntRate = S->IntRate;
  T->MRTType = S->MRTType;
  T->ConstPay = S->ConstPay;
  // 2.
  T->Amort = MaxZero(S->Amort - (YearOf(FromDate) - YearOf(S->LoanStart)));
  if (T->Amort > S->TermYears) {
    T->TermYears = S->TermYears;
    T->TermMonth = S->TermMonth;
  } else {
    const std::int32_t months = std::int32_t(std::lround(std::fmin(T->Amort, 10000) * 12));
    T->TermYears = months / 12;
    T->TermMonth = months % 12;
  }
  // 3.
  T->RepayType = S->RepayType;
  T->RemLoanValue = S->RemLoanValue;
  T->RemAmort = S->RemAmort;
  T->RemIntRate = S->RemIntRate;
  T->RemConstPay = S->RemConstPay;
  T->RemFreq = S->RemFreq;
  T->CurrBalance = S->CurrBalance;
  for (const char* key : {"CurrBalance", "DeductInt", "Alimony"})
    SpecProps().SetValue(key, Source->SpecProps().Values(key));
  IsInsured = Source->IsInsured;
  InsPrem = Source->InsPrem;
}

}  // namespace zq
