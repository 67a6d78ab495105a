// The loans a corporation owes its shareholders for capital dividends declared and added to a
// loan instead of being paid: one loan item per shareholder, share type and class, drawn by the
// shareholder's part of each year's dividends declared for loans.
#include <string>
#include <vector>

#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnShareholderLoan.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// The corporation's capital dividends declared, and a new loan from a shareholder.
constexpr std::int32_t kCDADeclaredEntry = -1044, kCDALoanEntry = 6156;

std::vector<TRJLoanFromShareholderForCDADeclared*> CDALoans(TModelData& md, std::int32_t CorpID) {
  TFinItemList l;
  md.FindByClassOwned(&l, {ItemClassOf(icl::TRJLoanFromShareholderForCDADeclared)}, CorpID, true);
  std::vector<TRJLoanFromShareholderForCDADeclared*> r;
  for (TFinItem* fi : l)
    if (auto* loan = ItemAs<TRJLoanFromShareholderForCDADeclared>(fi)) r.push_back(loan);
  return r;
}

// Gives null for a missing holding and also for share terms of another type, so callers need a
// single check.
const TCrpShr* HoldingTermsOf(TCCShares* h) { return h ? dynamic_cast<const TCrpShr*>(h->GetCrpShr()) : nullptr; }

bool HoldsIn(TCCShares* h, std::int32_t CorpID) {
  const TParticipant* c = h ? h->FindCorporation() : nullptr;
  return c && c->ID == CorpID;
}

}  // namespace

// Matches the loans to the present holdings by mark and sweep: all loans are marked for deletion,
// those that still have a holding are unmarked, missing ones are added, and what is still marked
// is removed. The draws of every year are then worked out again.
void TModelData::RJSetCDAShareholderLoans(std::int32_t CorpID) {
  auto* Decl = ItemAs<TCDiv>(FindByEntryIDOwned({kCDADeclaredEntry}, CorpID, false));
  // Without declared capital dividends no loan is made, kept or removed.
  if (!Decl) return;
  std::vector<TRJLoanFromShareholderForCDADeclared*> Loans = CDALoans(*this, CorpID);
  for (auto* l : Loans) l->SpecProps().SetValue("DoDelete", "1");
  TFinItemList holdings;
  FindByClass(&holdings, {ItemClassOf(icl::TCCShares)}, false);
  for (TFinItem* fi : holdings) {
    auto* h = ItemAs<TCCShares>(fi);
    const TCrpShr* t = HoldingTermsOf(h);
    if (!t || !HoldsIn(h, CorpID) || !Decl->IsAddtoShareholderLoan(t->FShareType, t->FShareClass)) continue;
    TParticipant* Holder = GetParticipantByID(h->GetPartyId());
    if (!Holder) continue;
    TRJLoanFromShareholderForCDADeclared* found = nullptr;
    // Searches from the end and stops at the first match. If two loans share a shareholder, type
    // and class, the earlier one stays marked and is deleted below.
    for (std::size_t i = Loans.size(); i-- > 0 && !found;)
      if (Loans[i]->Shareholder && Loans[i]->Shareholder->ID == Holder->ID && Loans[i]->ShareType == t->FShareType &&
          Loans[i]->ShareClass == t->FShareClass)
        found = Loans[i];
    if (found) {
      found->SpecProps().SetValue("DoDelete", "0");
      continue;
    }
    auto* loan = ItemAs<TRJLoanFromShareholderForCDADeclared>(AddEntry(nullptr, kCDALoanEntry, CorpID));
    if (!loan) continue;
    loan->SetName("Loan from " + Holder->GetFirstName() + " for " + ShareTypeCaption(t->FShareType) + " " +
                  ShareClassCaption(t->FShareClass) + " CDA declared dividends");
    loan->Shareholder = Holder;
    loan->ShareType = t->FShareType;
    loan->ShareClass = t->FShareClass;
    loan->SpecProps().SetValue("DoDelete", "0");
    // Adding the new loan to the list lets a second holding of the same shareholder, type and
    // class find it instead of creating another.
    Loans.push_back(loan);
  }
  // Deleted loans leave dangling pointers in Loans, so the list must not be used after this loop.
  // The yearly recalculation below collects the loans afresh.
  for (std::size_t i = Loans.size(); i-- > 0;)
    if (Loans[i]->SpecProps().Values("DoDelete") == "1") DeleteFinItemX(Loans[i], true, true);
  const TParticipant* corp = GetParticipantByID(CorpID);
  if (!corp) return;
  // Covers the current year up to and including the life expectancy year. The balance is not
  // posted from here, because false is passed for ReAddToBalance.
  for (std::int32_t Y = GetCurrentYear(CorpID); Y <= corp->LifeExpYear(); ++Y)
    RJRecalcCDADividendsShareholderLoans(CorpID, Y, false);
}

void TModelData::RJRecalcCDADividendsShareholderLoans(std::int32_t CorpID, std::int32_t Year, bool ReAddToBalance) {
  auto* Decl = ItemAs<TCDiv>(FindByEntryIDOwned({kCDADeclaredEntry}, CorpID, false));
  if (!Decl) return;
  std::vector<TRJLoanFromShareholderForCDADeclared*> Loans = CDALoans(*this, CorpID);
  const TDateTime yearEnd = EncodeDate(Year, 12, 31);
  TFinItemList changed;
  for (std::size_t i = Loans.size(); i-- > 0;) {
    TRJLoanFromShareholderForCDADeclared* loan = Loans[i];
    // Added before the shareholder check, so a loan without a shareholder gets no draw but is
    // still posted when the caller asks for it.
    changed.Add(loan);
    if (!loan->Shareholder) continue;
    double Draw = 0;
    TFinItemList holdings;
    FindByClassOwned(&holdings, {ItemClassOf(icl::TCCShares)}, loan->Shareholder->ID, false);
    for (TFinItem* fi : holdings) {
      auto* h = ItemAs<TCCShares>(fi);
      const TCrpShr* t = HoldingTermsOf(h);
      if (!t || !HoldsIn(h, CorpID) || t->FShareType != loan->ShareType || t->FShareClass != loan->ShareClass) continue;
      const double D = Decl->DeclaredForLoanPaySumByYearShare(Year, loan->ShareType, loan->ShareClass);
      // The number held on 31 December decides the whole year's share; shares held only earlier in
      // the year give no draw.
      const double Held = h->NumInDate(yearEnd);
      if (Held <= 0) continue;
      const double N = GetCorporationSharesNumber(CorpID, Year, loan->ShareType, loan->ShareClass);
      // Dividends of 10,000 with 25 of 100 shares held add 2,500. Several matching holdings of one
      // shareholder add up, and a share count of zero is skipped to avoid dividing by it.
      if (N != 0) Draw += D * Held / N;
    }
    // Called even when the sum is 0, so a year in which nothing is held is passed on to the loan
    // too.
    loan->AddDraws(Year, Draw);
  }
  if (ReAddToBalance) ChangeBalanceValues(Year, changed, false);
}

}  // namespace zq
