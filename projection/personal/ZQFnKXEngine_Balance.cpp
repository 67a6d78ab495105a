// The balance, account-date and tax-line operations of the Canadian personal engine: reads and
// postings for the person and year being computed, the tax-line writers, inflation, first-year
// proration, the carry-forward of an amount above its limit, the taxable sums of entries and the
// value getters of the Quebec return.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_TaxLines.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// Sets an entry's pay kind for a scope; the kind it had comes back on every path.
class TEntryPayKindGuard {
public:
  // Entry must not be null and must outlive the guard, because the destructor writes the old kind
  // back through the same pointer.
  TEntryPayKindGuard(TEntry* Entry, TFPay Kind) : fEntry(Entry), fOld(Entry->FPay) { Entry->FPay = Kind; }
  ~TEntryPayKindGuard() { fEntry->FPay = fOld; }
  // A copy would restore the kind a second time, possibly over a newer one, so the guard cannot be
  // copied.
  TEntryPayKindGuard(const TEntryPayKindGuard&) = delete;
  TEntryPayKindGuard& operator=(const TEntryPayKindGuard&) = delete;

private:
  TEntry* fEntry;
  TFPay fOld;
};

// A null date drops the posting silently, so callers can pass a slot that has no date without
// testing it first.
void SumInto(TAccountDate* Date, std::int32_t PeopleID, double Value) {
  if (Date) Date->SumVal(PeopleID, Value);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading and posting values

double TKXEngine::PartyValueIn(const TAccountDate* Date, std::int32_t PeopleID) {
  // A missing date and a person without a value both read as 0, so a caller cannot tell an absent
  // value from a posted zero.
  if (!Date) return 0;
  const TAccountVal* v = Date->Find(PeopleID);
  return v ? v->fVal : 0;
}

double TKXEngine::CurPartyValueIn(const TAccountDate* Date) const {
  return PartyValueIn(Date, CurPersonID);
}

double TKXEngine::CurPartyAccountValue(const TAccount* Account, std::int32_t Year) const {
  return Account ? Account->FindVal(Year, CurPersonID) : 0;
}

double TKXEngine::CurPartyBalanceValue(const std::string& AccountName, bool Skip) const {
  // Skip lets a caller switch a term off inside a longer sum without branching around the call.
  if (Skip) return 0;
  return Model->Balance->FindVal(AccountName, CurYear, CurPersonID, 0);
}

double TKXEngine::CurPartyPrevYearBalanceValue(const std::string& AccountName, bool Skip) const {
  if (Skip) return 0;
  return Model->Balance->FindVal(AccountName, CurYear - 1, CurPersonID, 0);
}

void TKXEngine::SetCurPartyBalanceValue(const std::string& AccountName, double Value) {
  SetPartyBalanceValue(AccountName, CurYear, CurPersonID, Value);
}

void TKXEngine::SetPartyBalanceValue(const std::string& AccountName, std::int32_t Year,
                                     std::int32_t PeopleID, double Value) {
  // The account and its year are created on demand, so even a value of zero leaves a date behind
  // in the balance.
  Model->Balance->FindOrAdd(AccountName)->FindOrAdd(Year)->SetVal(PeopleID, Value);
}

void TKXEngine::AddAccountValueTo(const TAccount* Source, TAccount* Target, std::int32_t PeopleID,
                                  bool Post) {
  if (!Source || !Target || !Post) return;
  // The value is added to what Target already holds for the year, so a second call with the same
  // arguments counts it twice.
  Target->FindOrAdd(CurYear)->SumVal(PeopleID, Source->FindVal(CurYear, PeopleID));
}

// ---------------------------------------------------------------------------------------------
// Tax lines: the writer records nothing, so no line of this engine reaches the model's tax
// output; the two maintenance operations act on the lines the list holds.

void TKXEngine::AddTaxOutputLine(const std::string&, std::uint16_t, std::uint8_t, double, double*,
                                 std::int32_t, double, double, std::uint8_t) {}

void TKXEngine::AddTaxLine(const std::string& LineName, std::uint16_t FormatCode,
                           std::uint8_t KindFlag, double Value) {
  // A line is passed on only while output is on and the person of the year is a participant whose
  // T1 taxes are to be written.
  if (TaxOutputOn && CurParticipant && CurParticipant->WriteT1Taxes)
    AddTaxOutputLine(LineName, FormatCode, KindFlag, Value, nullptr, -1, 0, 0, 0);
}

void TKXEngine::AddTaxLineAlt(const std::string& LineName, std::uint16_t FormatCode,
                              std::uint8_t KindFlag, double Amount, double Rate) {
  // Rate is a percentage: an Amount of 500 at a Rate of 20 hands over 100 as the computed value.
  if (TaxOutputOn && CurParticipant && CurParticipant->WriteT1Taxes)
    AddTaxOutputLine(LineName, FormatCode, KindFlag, Amount, nullptr, -1, Rate, Amount * Rate / 100, 1);
}

void TKXEngine::ReplaceTaxOutputLine(const std::string& LineName, double Value) {
  if (!TaxOutputOn || !CurParticipant || !CurParticipant->WriteT1Taxes || TaxSavingsRun) return;
  // Only the first line that matches code, person and year is changed. The running total moves by
  // the difference: with a total of 1000, replacing 200 by 250 leaves 1050.
  for (const auto& l : Model->lTaxOutput) {
    if (l && l->Code == LineName && l->PeopleID == CurPersonID && l->Year == CurYear) {
      TaxLineTotal = TaxLineTotal - l->Value + Value;
      l->Value = Value;
      return;
    }
  }
}

void TKXEngine::DeleteTaxOutputLine(const std::string& LineName) {
  if (!TaxOutputOn || !CurParticipant || !CurParticipant->WriteT1Taxes || TaxSavingsRun) return;
  auto& lines = Model->lTaxOutput;
  // The search runs from the back, so the latest matching line goes, while ReplaceTaxOutputLine
  // takes the earliest. The decrement inside the condition keeps the unsigned index from wrapping
  // on an empty list. The reference into the list is no longer valid after the erase, hence the
  // immediate return.
  for (auto i = lines.size(); i-- > 0;) {
    const auto& l = lines[i];
    if (l && l->Code == LineName && l->PeopleID == CurPersonID && l->Year == CurYear) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Inflation, proration and carry-forward

double TKXEngine::InflateByInflationRate(double Amount) const {
  // The qualified zq::CurYear is the global current year, while the plain CurYear is the member
  // holding the year being computed. Growth therefore starts in the year after the global one.
  return GrowByValueOverTime(zq::CurYear + 1, CurYear, &Model->InflRate(), Amount, 0, 1);
}

double TKXEngine::InflateByGovInflationRate(double Amount) const {
  return GrowByValueOverTime(zq::CurYear + 1, CurYear, &Model->GovInflRate(), Amount, 0, 1);
}

double TKXEngine::ProrateFirstYear(TDateTime StartDate, TDateTime EndDate, double Amount) const {
  int sy, sm, sd, ey, em, ed, ty, tm, td;
  DecodeDate(StartDate, sy, sm, sd);
  DecodeDate(EndDate, ey, em, ed);
  DecodeDate(TDateTime(CurDate), ty, tm, td);
  // Only an amount that began earlier in the current calendar year is reduced. A start in another
  // year, or in the current month or later, leaves it whole.
  if (sy != ty || sm >= tm) return Amount;
  // The months from the start to the end month in the start year, else to December. An end month
  // before the start month in the start year leaves no months to spread over: the amount stays.
  const int months = ey == sy ? em - sm + 1 : 13 - sm;
  if (months <= 0) return Amount;
  const double monthly = Amount / months;
  // The months already gone are taken off. For example, 1000 from March into a later year, seen in
  // June, spreads over 10 months at 100 each, and three elapsed months leave 700. Zero and
  // negative amounts pass through unchanged.
  if (monthly > 0) return Amount - monthly * (tm - sm);
  return Amount;
}

double TKXEngine::LimitAndCarryForward(double& Stored, TAccount* CarryAccount, bool Post, double Limit) {
  // With Stored at 120 and Limit at 100 the excess is 20: Stored becomes 100, 20 is added to next
  // year's carry account and 20 is returned.
  const double excess = std::max(0.0, Stored - Limit);
  if (Stored <= 0 || Limit < 0 || excess <= 0) return excess;
  // Post governs the carry only. Stored is cut to the limit and the excess is returned even when
  // nothing is posted.
  if (Post && CarryAccount) CarryAccount->FindOrAdd(CurYear + 1)->SumVal(CurPersonID, excess);
  Stored = Limit;
  return excess;
}

// ---------------------------------------------------------------------------------------------
// Entries and per-person sums

double TKXEngine::SumEntryTaxableIncome(const std::vector<std::int32_t>& EntryIDs, std::int32_t Year,
                                        std::int32_t PeopleID) {
  // Dividend entries are valued from the pays of their items, and other entries from the balance
  // account named by the entry's number. Both ways feed the same two taxable groups into one sum.
  TEntries* chart = Model->Entries();
  if (!chart) return 0;
  const TProduct prod = Model->Product();
  const double cgRate = Model->GetCGRATE(Year);
  double sum = 0;
  for (const std::int32_t id : EntryIDs) {
    TEntry* entry = chart->GetEntryByID(id);
    if (!entry) continue;
    if (entry->FPay == FP_DIV) {
      TFinItemList items;
      Model->FindByEntry(&items, {entry}, false);
      for (int i = 0; i < items.Count(); ++i) {
        TFinItem* item = items.Get(i);
        TPay* pay = item ? item->PayByYear(Year) : nullptr;
        if (!pay) continue;
        const TPayer* payer = nullptr;
        // The first payer entry for the person decides the share. An item the person does not pay
        // into or receive from adds nothing.
        for (int k = 0; k < pay->Count(); ++k) {
          const TPayer* p = pay->Get(k);
          if (p && p->Party && p->Party->ID == PeopleID) {
            payer = p;
            break;
          }
        }
        if (!payer) continue;
        // The dividend is decoded as a plain amount; the entry's kind comes back on every path.
        TEntryPayKindGuard asPlain(entry, FP_END);
        const double v = pay->Val();
        // The pay holds the whole amount for all its payers, so the person's percentage must be
        // applied: a share of 40 gives a factor of 0.4.
        const double share = payer->Share / 100;
        sum += TEntries::DecodeAccVal(prod, "TI_XX", item->Accounts(), v, pay->Props(), cgRate) * share;
        sum += TEntries::DecodeAccVal(prod, "TI1_GE", item->Accounts(), v, pay->Props(), cgRate) * share;
      }
      continue;
    }
    const TAccount* a = Model->Balance->Find(std::to_string(id));
    if (!a) continue;
    // Accounts in neither taxable group are passed over before the person's value is looked up.
    if (!TEntries::AccountIn("TI_XX", a->Accounts) && !TEntries::AccountIn("TI1_GE", a->Accounts))
      continue;
    const TAccountDate* d = a->Find(Year);
    const TAccountVal* v = d ? d->Find(PeopleID) : nullptr;
    if (!v) continue;
    // No share is applied here, unlike in the dividend branch, because the value found is already
    // the one posted for this person.
    sum += TEntries::DecodeAccVal(prod, "TI_XX", a->Accounts, v->fVal, cgRate);
    sum += TEntries::DecodeAccVal(prod, "TI1_GE", a->Accounts, v->fVal, cgRate);
  }
  return sum;
}

double TKXEngine::SumEntryTaxableIncomeOfYear(const std::vector<std::int32_t>& EntryIDs) {
  return SumEntryTaxableIncome(EntryIDs, CurYear, CurPersonID);
}

void TKXEngine::AddByAgeGroup(TParticipant* Participant, double Amount) {
  if (!Participant) return;
  SumInto(AD(kaTI1_XX), Participant->ID, Amount);
  // The age reached in the computed year decides: 64 goes to the first account, and 65 or more to
  // the second. The common account above receives the amount in either case.
  SumInto(Participant->AgeInYear(CurYear) < 65 ? AD(kaTI1_PEN) : AD(kaTI1_PEN1), Participant->ID, Amount);
}

void TKXEngine::ApplyIncomePercentItems(const std::string& AccountName, double Basis) {
  TAccountDate* d = Model->Balance->FindOrAdd(AccountName)->FindOrAdd(CurYear);
  // Without items on the account there is nothing to recompute, and the values posted earlier stay
  // as they are.
  if (d->FICount() == 0 || !CurPersonRec) return;
  const std::int32_t pid = CurPersonRec->PartyID;
  // What the person's items posted before is summed first, because the loop further down
  // overwrites those item values in place.
  double oldSum = 0;
  for (int i = 0; i < d->FICount(); ++i)
    if (d->FinItemVal(i)->PeopleID == pid) oldSum += d->FinItemVal(i)->fVal;
  for (TKXAcc s : {kaE1, kaE1_LS, kaE1_LS_DN, kaTC_CH}) SumInto(AD(s), CurPersonID, -oldSum);
  const bool firstYear = CurYear == zq::CurYear;
  double fullSum = 0, proratedSum = 0;
  for (int i = 0; i < d->FICount(); ++i) {
    const TFinItemVal* v = d->FinItemVal(i);
    if (v->PeopleID != pid) continue;
    TFinItem* item = Model->FindByID(v->FinItemID);
    if (!item) continue;
    const double percent = item->PayNomValByYearParty(CurYear, pid);
    // The item's pay holds a percentage, not an amount: 10 on a Basis of 50000 gives 5000.
    const double full = Basis * percent / 100;
    // In the first year only the months from the current one to December count. In April that is 9
    // of 12, so 5000 becomes 3750; later years take the full amount.
    const double prorated = firstYear ? full * (13 - int(zq::CurMonth)) / 12 : full;
    d->SetFinItemValAt(i, prorated);
    fullSum += full;
    proratedSum += prorated;
  }
  for (TKXAcc s : {kaE1, kaE1_LS, kaE1_LS_DN}) SumInto(AD(s), CurPersonID, proratedSum);
  SumInto(AD(kaTC_CH), CurPersonID, fullSum);
  // The person's total on the account is set to match the item values just written, so the two
  // levels agree.
  d->SetVal(CurPersonID, proratedSum);
}

// ---------------------------------------------------------------------------------------------
// Value getters of the Quebec return

double TKXEngine::QuebecCorrection(std::int32_t PeopleID) const {
  // The correction applies to the first computed year only, and needs the residences to be loaded.
  if (CurYear != zq::CurYear || !Model->Residences) return 0;
  const TFinItem* r = Model->Residences->FindItem(PeopleID, CurYear);
  if (!r || !r->lSpecProps) return 0;
  // The property is stored as text. One that cannot be read as a number counts as 0.
  return StrToFloatDefDot(r->lSpecProps->Values("PQ_CORR"), 0);
}

double TKXEngine::Entry810Value(std::int32_t PeopleID) const {
  return Model->Balance->FindVal("810", CurYear, PeopleID, 0);
}

double TKXEngine::Entry1447Value(std::int32_t PeopleID) const {
  return Model->Balance->FindVal("1447", CurYear, PeopleID, 0);
}

double TKXEngine::SumEntries1445To1449(std::int32_t PeopleID) const {
  double s = 0;
  // The minus belongs to the account name and is no sign: all five values are added. Neither 1447
  // nor 1448 is among them, and 1447 has its own getter above.
  for (const char* n : {"1446", "-5524", "-5535", "1445", "1449"})
    s += Model->Balance->FindVal(n, CurYear, PeopleID, 0);
  return s;
}

double TKXEngine::YearAccountValueOfParty(std::int32_t PeopleID) const {
  return PartyValueIn(AD(kaTI1_D), PeopleID);
}

double TKXEngine::InterestIncomeOfParty(std::int32_t PeopleID) {
  const TBalance& b = *Model->Balance;
  // Part of the interest stands in the person's record instead of a balance account, so that field
  // has to be filled before this getter is used.
  return b.FindVal("TI_INT", CurYear, PeopleID, 0) + b.FindVal("TI_BA", CurYear, PeopleID, 0) +
         GetPersonRecord(PeopleID, true)->PortfolioInterestPart1;
}

double TKXEngine::RentalIncomeOfParty(std::int32_t PeopleID) const {
  return Model->Balance->FindVal("RNT_TI", CurYear, PeopleID, 0);
}

// It takes the same argument as the other getters and can stand wherever one is called for but the
// result must be zero.
double TKXEngine::NoValue(std::int32_t) const { return 0; }

double TKXEngine::RPPDeductionValue(std::int32_t) const {
  // The argument is ignored and the current person is read, so that person must have been selected
  // beforehand.
  return CurPartyBalanceValue("NID_RPP", false);
}

double TKXEngine::Entry9051Value(std::int32_t PeopleID) const {
  return Model->Balance->FindVal("-9051", CurYear, PeopleID, 0);
}

}  // namespace zq
