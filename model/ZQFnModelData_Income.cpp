// Party income and principal parties: who the principals are and how they are named, retirement
// and pension-split years, and a party's salary and income by year, read from the pays of the
// model's items. Nothing here changes the model (the principal-party cache aside).
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Attitudes.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPayRoutines.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

const std::vector<std::int32_t> kSalaryEntries{601};
const std::vector<std::int32_t> kIncomeEntries{601, -1791, -1797, -1803, -1809, -1815};
// The earned incomes that give a person room to contribute to a savings plan.
const std::vector<std::int32_t> kContribEntries{601,   602,   809,  -1791, -1797, -1803,
                                                -1809, -1815, -3550, 1058, -817,  3337};
// Used by PartyIncomeForYear. The income, contribution and retirement checks have lists of their
// own, so an entry added here changes the yearly total without moving the last year that
// PartyIncomeLastYear finds.
const std::vector<std::int32_t> kIncomeForYearEntries{601, 602, 608, 613, 614, 806,
                                                      807, 808, 6147809, -3524, -4833};
constexpr std::int32_t kRDSPEntry = 6180;
constexpr std::int32_t kPensionSplitEntry = -2337;

// The latest year, not before From, of a pay of the items whose party's part of Value is positive.
template <class Value>
std::int32_t IcLastYear(const TFinItemList& items, std::int32_t PartyID, std::int32_t From, Value&& value) {
  // From doubles as the floor and the "nothing found" answer: a result equal to From means no
  // later pay qualified. Pays need not be in year order, since each is compared with the latest
  // year so far. The share is multiplied in only to test the sign, so it needs no division by 100
  // here.
  std::int32_t last = From;
  for (const TFinItem* item : items) {
    if (!item->Pays()) continue;
    for (const TPay* pay : *item->Pays())
      if (pay && pay->Year() > last && pay->ShareVal(PartyID) * value(*pay) > 0) last = pay->Year();
  }
  return last;
}

std::string IcQuotesToApostrophes(std::string s) {
  std::replace(s.begin(), s.end(), '"', '\'');
  return s;
}

// Creates the year's entry at the first amount, so several items paying in the same year add up in
// one entry.
void IcAdd(TIndDblList& l, std::int32_t Year, double v) { l.FindOrAdd(Year)->Val += v; }

}  // namespace

// ---- principal parties ----

void TModelData::GetPrincParties(TParticipant*& Princ1, TParticipant*& Princ2) const {
  // Both outputs are reset first, so a caller gets null for a principal that isn't there. Princ1
  // is the first principal in participant order; Princ2 stays null unless there is another one.
  Princ1 = Princ2 = nullptr;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (!IsPrincipalParty(p)) continue;
    if (!Princ1)
      Princ1 = p;
    else
      Princ2 = p;
  }
}

// The cache is refreshed on every read: participants come and go and change status, and a stale
// pointer here would outlive the participant it names.
TParticipant* TModelData::PrincipalParty1() {
  GetPrincParties(fPrincipalParty1, fPrincipalParty2);
  return fPrincipalParty1;
}

TParticipant* TModelData::PrincipalParty2() {
  GetPrincParties(fPrincipalParty1, fPrincipalParty2);
  return fPrincipalParty2;
}

// Works on local pointers and leaves the cached pair alone, which lets it be const, unlike
// PrincipalParty1.
TParticipant* TModelData::GetFirstPrincParty() const {
  TParticipant *p1, *p2;
  GetPrincParties(p1, p2);
  return p1;
}

// PrincID names the principal to leave out. When it belongs to no principal, the first principal
// in the list is returned.
TParticipant* TModelData::GetSecondPrincParty(std::int32_t PrincID) const {
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (IsPrincipalParty(p) && p->ID != PrincID) return p;
  }
  return nullptr;
}

std::int32_t TModelData::SecondToDiePrincipalPartyYear() {
  const TParticipant* p1 = PrincipalParty1();
  // Read after the PrincipalParty1 call on purpose: that call refreshes both cached pointers, and
  // reading this field earlier could give a participant who is gone.
  const TParticipant* p2 = fPrincipalParty2;
  if (!p1) return p2 ? p2->LifeExpYear() : 0;
  // The later of the two life expectancy years: 2050 and 2056 give 2056. With one principal it is
  // that one's year, and with none 0.
  return p2 ? std::max(p1->LifeExpYear(), p2->LifeExpYear()) : p1->LifeExpYear();
}

std::string TModelData::PrincipalPartiesAsString() {
  const TParticipant* p1 = PrincipalParty1();
  const TParticipant* p2 = fPrincipalParty2;
  if (!p1) return {};
  std::string s = p1->FullNameLastFirst();
  if (p2) s += ", " + p2->FullNameLastFirst();
  return s;
}

std::string TModelData::PrincipalPartiesRiskToleranceAsString() {
  const TParticipant* p1 = PrincipalParty1();
  const TParticipant* p2 = fPrincipalParty2;
  if (!p1) return {};
  // Filled once and passed to both principals, so their tolerances are worded from the same list.
  TAttitudeList attitudes;
  FillAttitudeList(attitudes);
  std::string s = p1->RiskTolerance(attitudes);
  if (p2) s += " / " + p2->RiskTolerance(attitudes);
  return s;
}

std::string TModelData::PrincPartName(const std::string& Dlmtr) const {
  std::vector<const TParticipant*> princ;
  for (int i = 0; i < Participants.Count(); ++i)
    if (IsPrincipalParty(Participants.Get(i))) princ.push_back(Participants.Get(i));
  // The first non-empty last name is the one the others are compared with. A principal with an
  // empty last name therefore makes the names differ, and each last name is then written out.
  std::string ref;
  for (const TParticipant* p : princ)
    if (!p->LastName().empty()) {
      ref = p->LastName();
      break;
    }
  const bool shared =
      std::all_of(princ.begin(), princ.end(), [&](const TParticipant* p) { return p->LastName() == ref; });
  std::string s;
  for (std::size_t i = 0; i < princ.size(); ++i) {
    if (i > 0) s += Dlmtr;
    s += IcQuotesToApostrophes(princ[i]->FirstName());
    // A shared last name is written once, after the final first name: with " & " as delimiter, Ann
    // and Bob Smith give "Ann & Bob Smith", while Ann Smith and Bob Jones give "Ann Smith & Bob
    // Jones".
    if (!shared || i + 1 == princ.size()) s += " " + IcQuotesToApostrophes(princ[i]->LastName());
  }
  return s;
}

// ---- retirement and pension years ----

std::int32_t TModelData::GetRetYearFrom(const TParticipant* Princ1, const TParticipant* Princ2) const {
  std::int32_t y = CurYear;
  for (const TParticipant* p : {Princ1, Princ2})
    if (p && p->RetAge > 0) y = std::max<std::int32_t>(y, p->YearAtAge(p->RetAge));
  return y;
}

std::int32_t TModelData::GetSecondRetYear(const TParticipant* Princ1, const TParticipant* Princ2) const {
  // Takes the earlier retirement year, so 2030 and 2033 give 2030. If Princ1 is missing or has no
  // retirement age, the start is CurYear, and the minimum here with the floor below then always
  // yields CurYear.
  std::int32_t y = Princ1 && Princ1->RetAge > 0 ? Princ1->YearAtAge(Princ1->RetAge) : CurYear;
  if (Princ2 && Princ2->RetAge > 0) y = std::min<std::int32_t>(y, Princ2->YearAtAge(Princ2->RetAge));
  return std::max<std::int32_t>(y, CurYear);
}

std::int32_t TModelData::GetPensionSplitExpenses(const TParticipant* Princ1, const TParticipant* Princ2) {
  if (!Princ2) return 100;
  // The amounts are read for the year after the later retirement, when both parties are past their
  // retirement years.
  const std::int32_t y = GetRetYearFrom(Princ1, Princ2);
  auto nomVal = [&](const TParticipant* p) {
    if (!p) return 0.0;
    const TFinItem* item = FindByEntryIDOwned({kPensionSplitEntry}, p->ID, false);
    return item ? ItemPayNomValByYear(item, y + 1) : 0.0;
  };
  const double a = nomVal(Princ1), b = nomVal(Princ2);
  // Without amounts on either side there is no ratio to take, and this also avoids dividing zero
  // by zero. The first party then carries the full 100.
  if (a + b == 0) return 100;
  // The first party's part in whole percent: 30000 against 10000 gives 75. In the default rounding
  // mode nearbyint takes halves to the even number, so 62.5 becomes 62.
  return static_cast<std::int32_t>(std::nearbyint(a / (a + b) * 100));
}

// ---- salary and income years ----

double TModelData::PartySalary(std::int32_t PartyID, std::int32_t Year) {
  TFinItemList items;
  FindByEntryID(&items, kSalaryEntries, false);
  double sum = 0;
  for (const TFinItem* item : items)
    if (const TPay* pay = item->PayByYear(Year)) sum += MaxZero(pay->ShareVal(PartyID) * pay->Val() / 100);
  // ShareVal is a percentage, so a pay of 80000 with a 50 share adds 40000. Negative amounts count
  // as zero per item and can't reduce another item's salary.
  return sum;
}

std::int32_t TModelData::PartySalaryLastYear(std::int32_t PartyID) {
  TFinItemList items;
  FindByEntryID(&items, kSalaryEntries, false);
  // The search starts at CurYear, so a party without later salary gets CurYear, not an earlier
  // year. PartyIncomeLastYear starts one year lower and can tell the two cases apart.
  return IcLastYear(items, PartyID, CurYear, [](const TPay& p) { return p.Val(); });
}

std::int32_t TModelData::PartyIncomeLastYear(std::int32_t PartyID) {
  TFinItemList items;
  FindByEntryID(&items, kIncomeEntries, false);
  // Starting from CurYear - 1 makes "no income now or later" visible: the result is then below
  // CurYear, which is what IsPartyRetired tests.
  return IcLastYear(items, PartyID, CurYear - 1, [](const TPay& p) { return p.NomVal(); });
}

std::int32_t TModelData::GetPartyLastPosibleContribYear(std::int32_t PartyID) {
  TFinItemList items;
  FindByEntryID(&items, kContribEntries, false);
  return IcLastYear(items, PartyID, CurYear - 1, [](const TPay& p) { return p.FullVal(); });
}

std::int32_t TModelData::PartiesFirstIncomeLastYear(const TParticipant* Party1, const TParticipant* Party2) {
  std::int32_t y = Party1 ? PartyIncomeLastYear(Party1->ID) : 0;
  if (Party2) y = std::min(y, PartyIncomeLastYear(Party2->ID));
  return y;
}

bool TModelData::IsPartyRetired(const TParticipant* Party) {
  // A missing party counts as retired. Income in CurYear itself is enough to count as not retired.
  return !Party || PartyIncomeLastYear(Party->ID) < CurYear;
}

// ---- income by year ----

void TModelData::PartiesIncome(const std::vector<std::int32_t>& EntryIDs, TIndDblList& ylIncome,
                               const std::vector<TParticipant*>& Parties) {
  // The list is emptied first, so results of an earlier call never mix with these. An empty
  // Parties means no split by owner: the full amount of each enabled pay is added.
  ylIncome.Clear();
  TFinItemList items;
  FindByEntryID(&items, EntryIDs, false);
  for (TFinItem* item : items) {
    if (!item->Pays()) continue;
    const bool joint = item->GetPartyId() == -1;
    for (const TPay* pay : *item->Pays()) {
      if (!pay || !pay->Enabled()) continue;
      // Rounded to whole units before the split, so a party's part can still have a fraction: 1001
      // at a 50 share adds 500.5.
      const double v = RoundToDecimals(pay->FullVal(), 0);
      if (Parties.empty()) {
        IcAdd(ylIncome, pay->Year(), v);
        continue;
      }
      for (const TParticipant* holder : Parties) {
        if (!holder) continue;
        if (IsPrincipalParty(holder) && joint) {
          IcAdd(ylIncome, pay->Year(), v);
          // A joint item is added in full for the first principal reached; going on would count
          // the same pay again for the other principal.
          break;
        }
        const double part = pay->ShareVal(holder->ID) * v / 100;
        if (part > 0) IcAdd(ylIncome, pay->Year(), part);
      }
    }
  }
}

// Takes each owned item's pays at their full amount, without applying the party's share;
// PartyIncomeFullLastYear does apply it.
void TModelData::PartyIncome(const std::vector<std::int32_t>& EntryIDs, TIndDblList& ylIncome,
                             std::int32_t PartyID) {
  ylIncome.Clear();
  TFinItemList items;
  FindByEntryIDOwned(&items, EntryIDs, PartyID, false);
  for (const TFinItem* item : items) {
    if (!item->Pays()) continue;
    for (const TPay* pay : *item->Pays())
      if (pay && pay->Enabled()) IcAdd(ylIncome, pay->Year(), RoundToDecimals(pay->FullVal(), 0));
  }
}

void TModelData::PartyIncomeFullLastYear(const std::vector<std::int32_t>& EntryIDs, TIndDblList& ylIncome,
                                         std::int32_t PartyID) {
  ylIncome.Clear();
  TFinItemList items;
  FindByEntryIDOwned(&items, EntryIDs, PartyID, false);
  for (const TFinItem* item : items) {
    if (!item->Pays()) continue;
    int endYear, endMonth, endDay;
    DecodeDate(item->dtEnd(), endYear, endMonth, endDay);
    for (const TPay* pay : *item->Pays()) {
      if (!pay || !pay->Enabled()) continue;
      double v = pay->ShareVal(PartyID) * pay->FullVal() / 100;
      // Scales the item's final year up to twelve months: 30000 in a year ending in June becomes
      // 30000 * 12 / 6 = 60000. The month test also keeps the division away from zero.
      if (pay->Year() == endYear && endMonth > 0) v = v * 12 / endMonth;
      IcAdd(ylIncome, pay->Year(), MaxZero(RoundToDecimals(v, 0)));
    }
  }
}

double TModelData::PartyIncomeForYear(std::int32_t PartyID, std::int32_t Year) {
  TIndDblList income;
  PartyIncome(kIncomeForYearEntries, income, PartyID);
  return income.GetVal(Year);
}

// ---- other party questions ----

bool TModelData::PartyHasRDSP(const TParticipant* Party) {
  if (!Party) return false;
  if (FindByEntryIDOwned({kRDSPEntry}, Party->ID, true)) return true;
  // Beyond plans the party owns, only a disabled party under 19 in CurYear is looked up as the
  // beneficiary of someone else's plan.
  if (!Party->fDisabled || Party->AgeInYear(CurYear) >= 19) return false;
  TFinItemList plans;
  FindByClassInherits(&plans, TItemClassAr{ItemClassOf(icl::TRDSP)}, false);
  for (TFinItem* plan : plans)
    if (RDSPBeneficiary(plan) == Party) return true;
  return false;
}

void TModelData::GetStartEducationYear(std::int32_t PartyID, bool& EducExists, std::int32_t& StartYear,
                                       std::int32_t& EndYear) {
  TFinItemList items;
  FindByClassInheritsOwned(&items, {ItemClassOf(icl::TEducation), ItemClassOf(icl::TEducationExpense)},
                           PartyID, false);
  EducExists = !items.Empty();
  // Zero stands for "no start found yet". It stays zero when the items have no enabled pay, so
  // EducExists can be true while the years come from the fallback at the end.
  StartYear = 0;
  for (const TFinItem* item : items)
    if (const TPay* first = item->GetFirstEnabledPay())
      if (StartYear == 0 || first->Year() < StartYear) StartYear = first->Year();
  EndYear = StartYear;
  if (StartYear != 0) {
    for (const TFinItem* item : items)
      if (item->GetLastPayYear() > EndYear) EndYear = item->GetLastNonZiroPayYear();
    return;
  }
  const TParticipant* p = GetParticipantByID(PartyID);
  if (!p) {
    EndYear = 0;
    return;
  }
  // Without a paid education item the start is the year the party turns 18, and the end is set one
  // year before it. The range is thus empty, and a loop from StartYear to EndYear does not run.
  StartYear = p->YearAtAge(18);
  EndYear = StartYear - 1;
}

}  // namespace zq
