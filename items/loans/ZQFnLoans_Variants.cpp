// The mortgage variants: an investment loan whose deductible interest follows the part still
// invested, and a loan held by its lender as an investment.
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// TMortgage100

void TMortgage100::CalcAll() {
  // The inherited calculation comes first, so the TaxExp amounts set by the next call are the last
  // ones written.
  TMortgage::CalcAll();
  ReCalcTaxableInterests();
}

void TMortgage100::ReCalcTaxableInterests() {
  if (!TaxExp || !TaxExp->Pays()) return;
  TFinItem* parentOwn = Parent() ? Parent()->Ownership : nullptr;
  double U = 0;
  bool first = true;
  for (TPay* pay : *TaxExp->Pays()) {
    const std::int32_t Y = pay->Year();
    const double P = ItemPayNomValByYear(parentOwn, Y);
    const double L = ItemPayNomValByYear(Ownership, Y);
    // U is fixed at the first pay and kept for the later years. It starts as the parent's amount
    // of the year before; a positive loan balance replaces it with the parent's value less that
    // balance, so 200 with a balance of 150 gives 50.
    if (first) {
      first = false;
      U = ItemPayNomValByYear(parentOwn, Y - 1);
      if (TLoanProps* t = GetLoanProps()) {
        // A balance marked as changed wins over the stored CurrBalCalc, and empty text there reads
        // as 0, which leaves the prior-year figure in U.
        const double bal = t->CurrBalanceChanged ? t->CurrBalance
                                                 : StrToFloatDefDot(SpecProps().Values("CurrBalCalc"), 0);
        if (bal > 0 && Parent()) U = Parent()->Value() - bal;
      }
    }
    const double I = ItemPayNomValByYear(Interest, Y);
    // Zeroed before the test, so a year in which the investment has fallen to U or below ends with
    // no deduction instead of its earlier amount.
    pay->SetNomVal(0);
    // L > 0 also guards the division, and the cap of 1 keeps the deduction from exceeding the
    // year's interest when the investment has grown by more than the loan.
    if (P > 0 && L > 0 && P > U) pay->SetNomVal(std::fmin(1, (P - U) / L) * I);
  }
}

// ---------------------------------------------------------------------------------------------
// TInvMort

TInvMort::TInvMort(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TMortgage(Key, Entry, ItemID, md) {
  FAdjustBenefs = false;
}

void TInvMort::DecodeSpecProps() { TMortgage::DecodeSpecProps(); }
void TInvMort::EncodeSpecProps() { TMortgage::EncodeSpecProps(); }

void TInvMort::AfterNewCreated(TSharesList* slOwners) {
  TFinItem* p = Parent();
  const bool financed = p && ItemAs<TFinanced>(p);
  // Money lent is no debt of the lender's estate.
  auto clearEstateDebts = [this] {
    // The flags are changed on the list, then written to the string form and read back. Reading
    // before writing would work from text made before the change.
    if (!Ownership) return;
    for (TBenef* b : *Ownership->Benefs()) b->EstDbt = false;
    Ownership->BenefsToStr();
    Ownership->StrToBenefs(false, false);
  };
  if (financed)
    p->SetMortgageProps(this);
  else
    clearEstateDebts();
  if (Prepayments) {
    // The flag is added to the present status set, so the other flags survive.
    Prepayments->SetStatus(Prepayments->Status() + TItemStatusSet{isChanged});
    Prepayments->SetValue(-1);
    CreateDefPrepays();
  }
  TMortgage::AfterNewCreated(slOwners);
  // The default beneficiaries the inherited step may have made are no estate debts either.
  if (!financed) clearEstateDebts();
}

void TInvMort::AfterChildEdit(TFinItem* FinItem) {
  TMortgage::AfterChildEdit(FinItem);
  // A null FinItem counts as a beneficiaries edit only while there is no Beneficiaries item.
  const bool benefs = FinItem ? FinItem == Beneficiaries : Beneficiaries == nullptr;
  if (FinItem == Ownership || benefs) {
    const TDateTime maxEnd = MaxDtEnd();
    // The end is rounded out to the close of its year: a latest end of 10 June 2040 becomes 31
    // December 2040.
    if (maxEnd > 0) ShiftDate(dtStart(), EncodeDate(YearOf(maxEnd), 12, 31), nullptr, false);
  }
}

void TInvMort::CalcAll() {
  TLoanProps* T = GetLoanProps();
  if (!T) return;
  // 1.
  SetdtStart(T->LoanStart);
  // 2. The loan ends with the borrower.
  if (Ownership) {
    if (TBenefList* act = Ownership->BenefsAct()) {
      for (TBenef* b : *act) {
        if (!b) continue;
        b->EstDbt = false;
        // Each accepted party moves dtEnd, and the next one is compared with the moved end. With
        // an end in 2030, amortization to 2045 and parties living to 2040 and 2043, the end goes
        // to 2040 and then to 2043.
        for (int i = 0; i < b->Count(); ++i) {
          const TParty* party = b->Get(i)->Party;
          if (!party || !(party->LifeExp > dtEnd())) continue;
          // Part years round up, and the clamp keeps the end year within 9998 for EncodeDate. A
          // 2020 start with Amort 24.5 gives 25 years, hence 31 December 2045.
          const int years = int(std::fmin(std::fmax(std::ceil(T->Amort), 0), 9998 - YearOf(dtStart())));
          const TDateTime byAmort = EncodeDate(std::max(1, YearOf(dtStart()) + years), 12, 31);
          SetdtEnd(std::fmin(byAmort, party->LifeExp));
        }
      }
    }
  }
  // 3.
  TMortgage::CalcAll();
  // Fetched again so that nothing below relies on the inherited calculation having left the
  // earlier object in place.
  T = GetLoanProps();
  if (!T) return;
  // 4.
  if (Ownership && Ownership->Pays()) {
    for (TFinItem* c : {Income, Expense, Interest, Insurance})
      if (c && c != this && c != Ownership) CopyPayersFromPays(c, *Ownership->Pays());
    if (Income && Income != this) Income->SetdtStart(T->LoanStart);
  }
  // 5.
  CalcEstate(nullptr, 0);
  // 6. The value today.
  SpecProps().SetValue("CV", "");
  // CV was emptied just above, so a loan that starts today or later keeps no value. Otherwise last
  // year's ownership pay, where there is one, takes precedence over Value().
  const TDateTime today = ToFinDate(CurDate);
  if (today > dtStart()) {
    double cv = std::round(Value());
    if (const TPay* prev = Ownership ? Ownership->PayByYear(YearOf(today) - 1) : nullptr)
      cv = std::round(prev->NomVal());
    SpecProps().SetValue("CV", FloatToStrDot(cv));
  }
  // 7. Forgiven at the holder's death.
  if (SpecProps().Values("ForgiveOnDeath") == "1" && md) {
    const TParticipant* party = md->GetParticipantByID(GetPartyId());
    if (party && party->LifeExp > 0) {
      const std::int32_t last = YearOf(party->LifeExp);
      for (TFinItem* c : {Interest, Expense, Ownership, Prepayments}) {
        if (!c || c == this || !c->Pays()) continue;
        // Runs backwards because deleting a pay moves the later ones down. Pays of the death year
        // stay: with a last year of 2040, those from 2041 on go.
        for (int i = c->Pays()->Count() - 1; i >= 0; --i)
          if (c->Pays()->Get(i)->Year() > last) c->DeletePay(i);
      }
      if (Beneficiaries1) Beneficiaries1->ClearPays();
    }
  }
}

void TInvMort::SetUidLink(std::unique_ptr<TUIDLink> UidLink) {
  if (!UidLink) return;
  // The list is made before the link, and its ownership, is handed on; a null link has already
  // returned and creates no list.
  if (!UidLinks) UidLinks = std::make_unique<TUIDLinkList>();
  TFinItem::SetUidLink(std::move(UidLink));
}

}  // namespace zq
