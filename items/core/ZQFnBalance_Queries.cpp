// Read-only queries of a balance (values, sums, totals, extremes, tax lines) and the account
// breakdowns ("A~", "E~" and "I~" lines). A missing account, year or person contributes 0 (or
// the default) and never raises.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

// An empty ID list matches nobody, so when PrincipalSet returns no one, the -1 branches of
// AccountTotal and AccountMax end at 0 and AccountMin keeps its not-found result.
bool HoldsId(const std::vector<std::int32_t>& ids, std::int32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A whole number, exact halves toward zero (1.5 -> 1, 2.5 -> 2, -1.5 -> -1).
double RoundWholeHalfTowardZero(double v) {
  const double r = std::round(v);  // halves away from zero
  // std::round has already moved an exact half away from zero, so one step back corrects it: 2.5
  // rounds to 3, the distance is 0.5, and 3 - 1 gives 2; -1.5 rounds to -2 and becomes -1.
  if (std::fabs(r - v) == 0.5) return r - (v > 0 ? 1 : -1);
  return r;
}

}  // namespace

double TBalance::FindVal(const std::string& AccountName, std::int32_t Year, std::int32_t PeopleID,
                         double DefVal) const {
  const TAccount* a = Find(AccountName);
  if (!a) return DefVal;
  const TAccountDate* y = a->Find(Year);
  if (!y) return DefVal;
  // A PeopleID of -1 adds up the values of everyone stored in the year, whether principal or not.
  // AccountTotal, AccountMax and AccountMin read -1 differently, as the principals only.
  if (PeopleID == -1) {
    double s = DefVal;
    for (const auto& v : *y) s += v->fVal;
    return s;
  }
  const TAccountVal* v = y->Find(PeopleID);
  return v ? v->fVal : DefVal;
}

double TBalance::FindValX(const std::string& AccountName, std::int32_t Year,
                          std::span<const std::int32_t> PeopleIDs) const {
  const TAccount* a = Find(AccountName);
  return a ? a->FindValX(Year, PeopleIDs) : 0;
}

// Unlike AccountTotal, this adds the stored values unrounded and does not limit them to the
// principals.
double TBalance::FindValXX(const std::string& AccountName, std::int32_t Year) const {
  const TAccountDate* y = FindAccountDate(AccountName, Year);
  if (!y) return 0;
  double s = 0;
  for (const auto& v : *y) s += v->fVal;
  return s;
}

// DefVal stands in only for a missing account. Once the account exists the sum starts at 0 and
// takes in the years from CurYear on, so earlier years do not count.
double TBalance::FindValSumm(const std::string& AccountName, std::int32_t PeopleID, double DefVal) const {
  const TAccount* a = Find(AccountName);
  if (!a) return DefVal;
  double s = 0;
  for (const auto& y : *a)
    if (y->Year >= CurYear) s += y->FindVal(PeopleID);
  return s;
}

// There is no lower bound on the years. YearTo is inclusive, and -1 lifts the upper bound as well,
// so the whole stored history is summed.
double TBalance::FindValSummX(const std::string& AccountName, std::span<const std::int32_t> PeopleIDs,
                              std::int32_t YearTo) const {
  const TAccount* a = Find(AccountName);
  if (!a) return 0;
  double s = 0;
  for (const auto& y : *a)
    if (YearTo == -1 || y->Year <= YearTo) s += y->FindVal(PeopleIDs);
  return s;
}

double TBalance::FindValSummFromYear(const std::string& AccountName, std::int32_t PeopleID,
                                     std::int32_t Year, std::int32_t LastYear) const {
  const TAccount* a = Find(AccountName);
  if (!a) return 0;
  double s = 0;
  for (const auto& y : *a)
    if (y->Year >= Year && y->Year <= LastYear) s += y->FindVal(PeopleID);
  return s;
}

// Both year limits are inclusive. Each value is rounded to a whole number before it is added, so
// two values of 1.5 total 2, not 3; rounding the finished sum instead would change the result.
double TBalance::AccountTotal(const std::string& AccountID, std::int32_t FromYear,
                              std::int32_t ToYear, std::int32_t PeopleID) const {
  const TAccount* a = Find(AccountID);
  if (!a) return 0;
  // The principals are fetched once, before the loops, and only when -1 asks for them; for a
  // single person the list stays empty and is not consulted.
  const std::vector<std::int32_t> prt = PeopleID == -1 ? PrincipalSet() : std::vector<std::int32_t>{};
  double s = 0;
  for (const auto& y : *a) {
    if (y->Year < FromYear || y->Year > ToYear) continue;
    for (const auto& v : *y)
      if (PeopleID == -1 ? HoldsId(prt, v->PeopleID) : v->PeopleID == PeopleID)
        s += RoundWholeHalfTowardZero(v->fVal);
  }
  return s;
}

double TBalance::AccountTotalFromYear(const std::string& AccountID, std::int32_t FromYear,
                                      const TParticipant* People) const {
  if (!People) return 0;
  const TAccount* a = Find(AccountID);
  if (!a) return 0;
  const std::int32_t last = People->LifeExpYear() - 1;
  double s = 0;
  // The range runs from the year before FromYear through the year before LifeExpYear: FromYear
  // 2020 with a LifeExpYear of 2050 covers 2019 to 2049.
  for (std::int32_t yr = FromYear - 1; yr <= last; ++yr) s += a->FindVal(yr, People->ID);
  return s;
}

// The extremes keep a "found" flag instead of starting from the 32-bit integer limits: an account
// whose values all lie beyond those limits still reports its real extreme.
double TBalance::AccountMax(const std::string& AccountID, std::int32_t FromYear, std::int32_t ToYear,
                            std::int32_t PeopleID) const {
  const TAccount* a = Find(AccountID);
  if (!a) return 0;
  const std::vector<std::int32_t> prt = PeopleID == -1 ? PrincipalSet() : std::vector<std::int32_t>{};
  bool found = false;
  double mx = 0;
  for (const auto& y : *a) {
    if (y->Year < FromYear || y->Year > ToYear) continue;
    for (const auto& v : *y)
      if (PeopleID == -1 ? HoldsId(prt, v->PeopleID) : v->PeopleID == PeopleID)
        if (!found || v->fVal > mx) {
          mx = v->fVal;
          found = true;
        }
  }
  // The 0 here means that no value matched. Because of the flag, an account holding only -5 and -3
  // reports -3.
  return found ? mx : 0;
}

// Result.Ind carries the year of the minimum, and -1 there tells "nothing found" apart from a real
// minimum of 0. The comparison is strict, so of several equal minimums the first one met keeps its
// year.
void TBalance::AccountMin(const std::string& AccountID, std::int32_t FromYear, std::int32_t ToYear,
                          std::int32_t PeopleID, TIndDblObjRec& Result) const {
  Result.Ind = -1;
  Result.Val = 0;
  const TAccount* a = Find(AccountID);
  if (!a) return;
  const std::vector<std::int32_t> prt = PeopleID == -1 ? PrincipalSet() : std::vector<std::int32_t>{};
  bool found = false;
  for (const auto& y : *a) {
    if (y->Year < FromYear || y->Year > ToYear) continue;
    for (const auto& v : *y)
      if (PeopleID == -1 ? HoldsId(prt, v->PeopleID) : v->PeopleID == PeopleID)
        if (!found || Result.Val > v->fVal) {
          Result.Ind = y->Year;
          Result.Val = v->fVal;
          found = true;
        }
  }
}

void TBalance::AccountFAMin(std::int32_t FromYear, std::int32_t ToYear, std::int32_t PeopleID,
                            TIndDblObjRec& Result) const {
  AccountMin("FA1", FromYear, ToYear, PeopleID, Result);
}

// Finds the lowest difference of I1 minus E1. For one person with 500 in I1 and 800 in E1 the
// candidate is -300. The years examined come from I1, and a missing E1 value counts as 0 through
// the default passed to FindVal.
void TBalance::AccountCFMin(std::int32_t FromYear, std::int32_t ToYear, std::int32_t PeopleID,
                            TIndDblObjRec& Result) const {
  Result.Ind = -1;
  Result.Val = 0;
  const TAccount* a = Find("I1");
  if (!a) return;
  const std::vector<std::int32_t> prt = PeopleID == -1 ? PrincipalSet() : std::vector<std::int32_t>{};
  bool found = false;
  for (const auto& y : *a) {
    if (y->Year < FromYear || y->Year > ToYear) continue;
    for (const auto& v : *y)
      if (PeopleID == -1 ? HoldsId(prt, v->PeopleID) : v->PeopleID == PeopleID) {
        const double cf = v->fVal - FindVal("E1", y->Year, PeopleID, 0);
        if (!found || Result.Val > cf) {
          Result.Ind = y->Year;
          Result.Val = cf;
          found = true;
        }
      }
  }
}

double TBalance::GetTaxLineValue(const std::string& TaxLineNo, std::int32_t Year,
                                 std::int32_t PeopleID) const {
  if (!md) return 0;
  // Null entries are passed over, and the first entry that matches year, person and code wins;
  // further matches are not added to it.
  for (const auto& t : md->lTaxOutput)
    if (t && t->Year == Year && t->PeopleID == PeopleID && t->Code == TaxLineNo) return t->Value;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Breakdowns

void TBalance::ListAllE(const std::string& AccountID, std::int32_t Year, TStringList& Result) const {
  // The list is emptied first, whereas ListEntryAccounts, ExploreAccount, ExploreEntry and
  // ListAccountItems append to what the caller passes in.
  Result.Clear();
  for (const auto& l : fLines)
    if (TEntries::AccountIn(AccountID, "," + l.Account->Accounts + ",") && l.Account->Find(Year))
      Result.Add(l.Name);
}

// Returns the chart names, joined by ", ", of the direct subaccounts of MainAcc that hold a
// positive value for PIDs in at least one year of the inclusive range. For MainAcc "X" the name
// "X_1" qualifies, while "X" and "X_1_2" fail the two-token test.
std::string TBalance::ListPopulatedAccounts(const std::string& MainAcc,
                                            std::span<const std::int32_t> PIDs,
                                            std::int32_t YearFrom, std::int32_t YearTo,
                                            std::span<const std::string> ExcludeAcc) const {
  std::string text;
  const TEntries* chart = md ? md->Entries() : nullptr;
  for (const auto& l : fLines) {
    if (CountTokens(l.Name, "_") != 2) continue;
    if (GetNthToken(l.Name, "_", 1) != MainAcc) continue;
    if (IndexOfStr(ExcludeAcc, l.Name) >= 0) continue;
    for (std::int32_t yr = YearFrom; yr <= YearTo; ++yr) {
      const TAccountDate* y = l.Account->Find(yr);
      if (!y || !(y->FindVal(PIDs) > 0)) continue;
      if (const TAcc* acc = chart ? chart->lAcc.Find(l.Name) : nullptr) {
        if (!text.empty()) text += ", ";
        text += acc->Name();
      }
      // One positive year is enough, so the search stops here and an account is named at most
      // once. It also stops when the chart does not know the account, since a later year could not
      // change that.
      break;
    }
  }
  return text;
}

namespace {

// The value of the explored person, or of the first and second principal for -1.
double ExploredValue(const TAccountDate* y, std::int32_t PeopleID, std::int32_t First,
                     std::int32_t Second) {
  if (PeopleID != -1) return y->FindVal(PeopleID);
  double v = y->FindVal(First);
  // A Second of -1 marks a missing second principal and must not be passed on as a person ID.
  if (Second != -1) v += y->FindVal(Second);
  return v;
}

}  // namespace

// Appends an "E~name~value" line for each entry whose Accounts list contains AccountID and that
// has the year. First and Second matter only when PeopleID is -1.
void TBalance::ListEntryAccounts(const std::string& AccountID, std::int32_t Year,
                                 std::int32_t PeopleID, std::int32_t First, std::int32_t Second,
                                 TStringList& Target) const {
  const TProduct prod = md ? md->Product() : PROD_KX;
  for (const auto& l : fLines) {
    const std::string accs = "," + l.Account->Accounts + ",";
    if (!TEntries::AccountIn(AccountID, accs)) continue;
    const TAccountDate* y = l.Account->Find(Year);
    if (!y) continue;
    TItemAccRec rec;
    TEntries::DecodeAccKoefs(prod, AccountID, l.Account->Accounts, rec, CGRate(Year));
    double v = ExploredValue(y, PeopleID, First, Second);
    // The coefficients are applied only when PropNum is 0; otherwise the plain value is listed.
    // ExploreEntry treats the other case differently and yields no item lines for it.
    if (rec.PropNum == 0) v = TEntries::ApplyAccKoefs(rec, v, "");
    if (std::fabs(v) > 0.01) Target.Add("E~" + l.Name + "~" + FloatToStrDot(v));
  }
}

// Breaks an account down one level, with the chart's NextLvl choosing the kind of line: "SA" gives
// "A~" subaccounts, "E" gives "E~" entries and "I" gives "I~" items. Nothing is added when the
// account is absent from the balance or from the chart, or has another level.
void TBalance::ExploreAccount(const std::string& AccountID, std::int32_t Year, std::int32_t PeopleID,
                              TStringList& Result) const {
  std::int32_t first = -1, second = -1;
  if (PeopleID == -1) {
    const std::vector<std::int32_t> prt = PrincipalSet();
    if (!prt.empty()) {
      first = prt.front();
      // With a single principal, front and back are the same person, so second stays -1 to keep
      // that value from being counted twice.
      if (prt.size() > 1) second = prt.back();
    }
  }
  if (!Find(AccountID)) return;
  const TEntries* chart = md ? md->Entries() : nullptr;
  const TAcc* acc = chart ? chart->lAcc.Find(AccountID) : nullptr;
  if (!acc) return;
  if (acc->NextLvl == "SA") {
    const std::string prefix = AccountID + "_";
    for (const auto& l : fLines) {
      if (l.Name.compare(0, prefix.size(), prefix) != 0) continue;
      // Another underscore after the prefix means a deeper level: below "X", "X_1" is kept and
      // "X_1_2" is skipped, as its amount belongs to the breakdown of "X_1".
      if (l.Name.find('_', prefix.size()) != std::string::npos) continue;
      const TAccountDate* y = l.Account->Find(Year);
      if (!y) continue;
      if (PeopleID == -1) {
        const double v = ExploredValue(y, -1, first, second);
        if (std::fabs(v) > 0.01) Result.Add("A~" + l.Name + "~" + FloatToStrDot(v));
      } else if (const TAccountVal* v = y->Find(PeopleID); v && std::fabs(v->fVal) > 0.01) {
        Result.Add("A~" + l.Name + "~" + FloatToStrDot(v->fVal));
      }
    }
  } else if (acc->NextLvl == "E") {
    ListEntryAccounts(AccountID, Year, PeopleID, first, second, Result);
  } else if (acc->NextLvl == "I") {
    // The entries are only a stepping stone to their items, so they go into a separate list and
    // the caller never sees the "E~" lines. An entry whose listed value is within 0.01 of zero is
    // dropped there, and its items are then not explored.
    TStringList tmp;
    ListEntryAccounts(AccountID, Year, PeopleID, first, second, tmp);
    for (int i = 0; i < tmp.Count(); ++i)
      ExploreEntry(AccountID, GetNthToken(tmp[i], "~", 2), Year, PeopleID, Result);
  }
}

void TBalance::ExploreEntry(const std::string& AccountID, const std::string& EntryID,
                            std::int32_t Year, std::int32_t PeopleID, TStringList& Result) const {
  const TAccount* e = Find(EntryID);
  if (!e) return;
  TItemAccRec rec;
  TEntries::DecodeAccKoefs(md ? md->Product() : PROD_KX, AccountID, e->Accounts, rec, CGRate(Year));
  TAccountDate* y = e->Find(Year);
  if (!y) return;
  // This must run before the loop, which dereferences FinItemSums. The call acts on the stored
  // year itself, for the person given.
  y->SumFinVals(PeopleID, md);
  for (const auto& s : *y->FinItemSums) {
    const double v = rec.PropNum != 0 ? 0 : TEntries::ApplyAccKoefs(rec, s->fVal, "");
    if (std::fabs(v) > 0.01) Result.Add("I~" + std::to_string(s->FinItemID) + "~" + FloatToStrDot(v));
  }
}

// Appends "name|value" lines and adds their values to Summ without resetting it, so the caller
// must initialise Summ.
void TBalance::ListAccountItems(const std::string& AccountID,
                                std::span<const std::int32_t> ExcludedEntries, std::int32_t Year,
                                std::int32_t PeopleID, TStringList& Result, double& Summ) const {
  TStringList tmp;
  ExploreAccount(AccountID, Year, PeopleID, tmp);
  // Each "A~" line is replaced by the breakdown of its subaccount. Going backwards keeps the lower
  // indexes valid after Delete, and the new lines land at the end, where the loop does not return,
  // so just one level is expanded.
  for (int i = tmp.Count() - 1; i >= 0; --i) {
    if (GetNthToken(tmp[i], "~", 1) != "A") continue;
    const std::string sub = GetNthToken(tmp[i], "~", 2);
    tmp.Delete(i);
    ExploreAccount(sub, Year, PeopleID, tmp);
  }
  for (int i = 0; i < tmp.Count(); ++i) {
    std::string rest = tmp[i];
    // Takes the line apart from the left: "I~12~3.5" loses "I", then yields "12" as the ID and
    // leaves "3.5" as the value.
    ExtractToken(rest, "~");
    const std::string idText = ExtractToken(rest, "~");
    const double v = StrToFloatDefDot(rest, 0);
    char* endp = nullptr;
    const long id = std::strtol(idText.c_str(), &endp, 10);
    // The ID counts only if strtol consumed the whole text. A leftover line that carries an
    // account name such as "X_1" therefore looks up ID 0, which names no item, and is skipped.
    const bool isNum = !idText.empty() && endp && *endp == '\0';
    TFinItem* item = md ? md->FindByID(isNum ? std::int32_t(id) : 0) : nullptr;
    if (!item) continue;
    TFinItem* shown = TModelData::ChartItem(item);
    if (!shown) continue;
    // An item without an entry gets the entry ID 0, so a 0 in ExcludedEntries leaves out all such
    // items.
    const std::int32_t entryId = shown->oEntry ? shown->oEntry->EntryID : 0;
    if (IndexOfInt(ExcludedEntries, entryId) >= 0) continue;
    Result.Add(shown->Name() + "|" + FloatToStrDot(v));
    Summ += v;
  }
}

}  // namespace zq
