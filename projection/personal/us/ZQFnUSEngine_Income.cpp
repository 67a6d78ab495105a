// The US return of a person up to adjusted gross income: the farm and business schedules, other
// income, total income, the educator-expense limit, the student-loan-interest worksheet, the
// tuition and fees deduction and the adjustments.
//
// Amounts the plan's items enter (wages, business receipts, the "B" lines) are summed over the
// filers of the return; lines this engine writes already hold the whole return of the person, so
// they are read as the person's own value (a second spouse filing jointly would otherwise count
// the first spouse's lines again).
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnFinItem.h"
#include "projection/personal/us/ZQFnUSEngine.h"

namespace zq {

namespace {

bool USSingleLike(std::uint8_t s) { return s == 4 || s == 10 || s == 11; }

// The families every product's chart shares (bank accounts, loans to others, the rental, the
// capital assets and their sales, the share plans, the annuities) post their taxable income under
// the names of the Canadian return; this return reads each of those accounts on the line its kind
// of income belongs to. An item posts the same amount to several of them where the Canadian return
// sets a part of its other taxable income "TI_XX" apart (the rental's net income "RNT_TI", a bank
// account's interest "TI_BA", a foreign share plan's dividends "TI_INT"), where a gain may still
// be a loss ("TI_CG,TI_CGL"), or where an older chart posted a line of this return beside one of
// them ("TI_XX,B1s8"), or where a citizen's other income is a business's receipts as well
// ("B1s8,TCs1"): such an item counts once, on the first of its accounts in this order. The lines
// this return reads from the items itself come first, so what they hold is never counted again;
// the other income of line 8 ("B1s8") is read here with the shared families' other income.
enum TSharedLine : std::uint8_t { slRead, slWages, slInterest, slDividends, slPensions, slGains, slRental, slOther };

struct TSharedAccount {
  const char* Name;
  TSharedLine Line;
};
constexpr TSharedAccount kSharedAccounts[] = {  // at most 32: SharedAccountsOf gives one bit each
    {"TW2s1", slRead},        {"TCs1", slRead},         {"TI_BUS", slRead},      {"B1s8", slOther},
    {"T1s2a", slRead},        {"T1s7", slRead},         {"T1040s2b", slRead},    {"T1040s3b", slRead},
    {"T1040s4b", slRead},     {"T1040s5b", slRead},     {"T1040s6b", slRead},    {"T1040s7", slRead},
    {"RNT_TI", slRental},     {"TI_BA", slInterest},    {"TI_INT", slInterest},  {"TI_D", slDividends},
    {"TI_DIV", slDividends},  {"TI1_GE", slWages},      {"TI_PEN1", slPensions}, {"TI_CG", slGains},
    {"TI_CG50", slGains},     {"TI_CGL", slGains},      {"TI_CGL50", slGains},   {"TI_XX", slOther},
};
static_assert(std::size(kSharedAccounts) <= 32);

// The line of the sums that an account's value goes to; nil for the lines read elsewhere.
double* LineOf(TKXUSEngine::TSharedIncome& R, TSharedLine L) {
  switch (L) {
    case slWages: return &R.Wages;
    case slInterest: return &R.Interest;
    case slDividends: return &R.Dividends;
    case slPensions: return &R.Pensions;
    case slGains: return &R.Gains;
    case slRental: return &R.Rental;
    case slOther: return &R.Other;
    case slRead: break;
  }
  return nullptr;
}

}  // namespace

namespace usreturn {

// The student-loan interest deduction of the worksheet; the lines 2 to 7 go to Lines.
double StudentLoanDeduction(double Interest, double Line3, std::uint8_t Status, double Lines[8]) {
  Lines[2] = Interest < 2500 ? Interest : 2500;
  Lines[3] = Line3;
  Lines[4] = USSingleLike(Status) ? 60000 : Status == 9 ? 125000 : 0;
  Lines[5] = std::max(0.0, Lines[3] - Lines[4]);
  Lines[6] = USSingleLike(Status) ? RoundToDecimals(Lines[5] / 15000, 3)
             : Status == 9      ? RoundToDecimals(Lines[5] / 30000, 3)
                                : 0;
  Lines[7] = Lines[2] * Lines[6];
  double d = std::min({Lines[2] - Lines[7], 2500.0, Lines[3] - Lines[7]});
  if ((USSingleLike(Status) && Lines[3] >= 75000) || (Status == 9 && Lines[3] > 155000)) d = 0;
  return d;
}

// The tuition and fees deduction for an income of line 5.
double TuitionDeduction(double Line5, std::uint8_t Status) {
  double d = 0;
  if (USSingleLike(Status))
    d = Line5 <= 65000 ? 4000 : 2000;
  else if (Status == 9)
    d = Line5 <= 130000 ? 4000 : 2000;
  if (Line5 > (Status == 9 ? 160000 : 80000) || Line5 == 0) d = 0;
  return d;
}

}  // namespace usreturn

// The accounts of kSharedAccounts that an item's expressions name, one bit each.
std::uint32_t TKXUSEngine::SharedAccountsOf(const std::string& Accounts) {
  std::uint32_t named = 0;
  std::string_view rest = Accounts;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    // An expression is an account, or an operator, the account and ":" and its figure
    // (TEntries::ExtractAccount, read here without copying).
    std::string_view account = rest.substr(0, comma);
    if (!account.empty() && kAccOperators.find(account[0]) != std::string_view::npos) {
      account.remove_prefix(1);
      account = account.substr(0, account.find(':'));
    }
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    for (std::size_t i = 0; i < std::size(kSharedAccounts); ++i)
      if (account == kSharedAccounts[i].Name) named |= 1u << i;
  }
  return named;
}

void TKXUSEngine::ReadSharedItems() {
  SharedItemsRead = true;
  SharedItems.clear();
  Model->ForEachItem([this](TFinItem* Item) {
    if (!Item->Entry() || Item->Accounts().empty()) return;
    const std::uint32_t named = SharedAccountsOf(Item->Accounts());
    if (!named) return;
    // A death realises no gain in this edition (the estate tax takes the estate): a gain the
    // families deem realised at death (their entries' hint "EstCG") is no income of the return.
    const bool deemed = Item->Entry()->fHint == "EstCG";
    if ((named & (named - 1)) || deemed)
      SharedItems.push_back({std::to_string(Item->Entry()->EntryID), Item->ItemID(), Item->Accounts(), named, deemed});
  });
}

TKXUSEngine::TSharedIncome TKXUSEngine::SharedFamiliesIncome() {
  if (!SharedItemsRead) ReadSharedItems();
  const TBalance& b = *Model->Balance;
  TSharedIncome r;
  for (const TSharedAccount& a : kSharedAccounts)
    if (double* line = LineOf(r, a.Line)) *line += SUMNamed(a.Name);
  // What an item posting several of the accounts put on the later ones (on all of them, for a
  // gain deemed at death) is taken off again: its value of the year, as its entry's account holds
  // it for each filer, read through each account's expression.
  for (const TSharedItem& item : SharedItems) {
    const TAccountDate* d = b.FindAccountDate(item.EntryAccount, CurYear);
    for (int i = 0; d && i < d->FICount(); ++i) {
      const TFinItemVal* v = d->FinItemVal(i);
      if (v->FinItemID != item.ItemID || std::find(Filers.begin(), Filers.end(), v->PeopleID) == Filers.end())
        continue;
      bool first = !item.Deemed;
      for (std::size_t k = 0; k < std::size(kSharedAccounts); ++k) {
        if (!(item.Named & (1u << k))) continue;
        if (first) {
          first = false;
          continue;
        }
        const TSharedAccount& a = kSharedAccounts[k];
        if (double* line = LineOf(r, a.Line))
          *line -= TEntries::DecodeAccVal(Model->Product(), a.Name, item.Accounts, v->fVal, kDefaultCGRate);
      }
    }
  }
  return r;
}

void TKXUSEngine::ReturnIncome() {
  BuildFilers();
  TUSPersonRec& r = *CurPersonRec;
  // 1. farm income
  Set(anTFs34, BV("TFs34Pr") + BV("TD_VH") + BV("TD_HM") * (BV("APRINCEX") + BV("APRINCMORT")) / 100);
  const TSharedIncome shared = SharedFamiliesIncome();
  // 2. wages, with the adoption benefits carried from last year and the taxable benefits of the
  // share plans and stock options
  const double wages =
      SUM(anTW2s1) + Model->Balance->FindVal("T8839s25", CurYear - 1, CurPersonID, 0) + shared.Wages;
  Set(anT1040s1, wages);
  r.Wages = wages;
  // 3. business
  Set(anTCs7, SUM(anTCs1));
  Set(anTCs29, SUMNamed("TI_BUS") + CV(anTCs7));
  Set(anTCs31, CV(anTCs29));
  // 4. other income
  Set(anT1s3, CV(anTCs29));
  Set(anT1s6, SUM(anTFs34));
  double winnings = shared.Other;
  if (CurYear == FirstYear) {
    Model->FindByEntryIDOwnedX(&WorkList, {6182}, Filers, false);
    for (TFinItem* it : WorkList) winnings += StrToFloatDefDot(it->SpecProps().Values("PrevWinnings"), 0);
    WorkList.Clear();
  }
  // other income: the winnings and other income the items enter and the shared families' other
  // taxable income (annuities, the older charts' benefits); the rental's net income is the
  // Schedule E income of line 5
  Set(anT1s8, winnings);
  Set(anT1s9, SUM(anT1s2a) + CV(anT1s3) + shared.Rental + CV(anT1s6) + SUM(anT1s7) + CV(anT1s8));
  // 5. educator expenses
  const double educ = SUM(anB1s10);
  Set(anT1s10, educ < 250 ? educ : 250);
  // 6., 7. total income, with the filers' default portfolios' interest, dividends (taxed as
  // ordinary dividends) and realised gains, and the shared families' interest, dividends, pensions
  // and capital gains (less losses), beside the amounts the items enter on those lines
  Set(anT1040s8, CV(anT1s9));
  double portfolioIncome = 0;
  for (std::int32_t id : Filers) {
    const TUSPersonRec* f = USGetPersonRecord(id);
    portfolioIncome += f->PortfolioTaxedInterest + f->PortfolioTaxedDividends + f->PortfolioTaxedGains;
  }
  Set(anT1040s9, CV(anT1040s1) + SUM(anT1040s2b) + SUM(anT1040s3b) + SUM(anT1040s4b) + SUM(anT1040s5b) +
                     SUM(anT1040s6b) + SUM(anT1040s7) + CV(anT1040s8) + portfolioIncome + shared.Interest +
                     shared.Dividends + shared.Pensions + shared.Gains);
  // The income the two worksheets test: total income less the adjustments before them.
  const double modifiedIncome = CV(anT1040s9) - SUM(anT1s18a) - CV(anT1s10);
  // 8. student-loan interest
  const double interest = SUMNamed("T1040As1Self") + SUMNamed("T1040As1Dep");
  double loanDed = 0;
  if (interest > 0) {
    double l[8] = {};
    loanDed = usreturn::StudentLoanDeduction(interest, modifiedIncome, CurTaxStatus, l);
    Set(anT1040As2, l[2]);
    Set(anT1040As3, l[3]);
    Set(anT1040As4, l[4]);
    Set(anT1040As5, l[5]);
    Set(anT1040As6, l[6]);
    Set(anT1040As7, l[7]);
  }
  Set(anT1040As8, loanDed);
  // 9. tuition and fees
  const double tuition = SUMNamed("B8917s1S") + SUMNamed("B8917s1D");
  Set(anT8917s2, tuition);
  double tuitionDed = 0;
  if (tuition > 0) {
    Set(anT8917s3, modifiedIncome);
    const double line5 = modifiedIncome - SUMNamed("T8917s4");
    Set(anT8917s5, line5);
    tuitionDed = usreturn::TuitionDeduction(line5, CurTaxStatus);
    Set(anT8917s6, tuitionDed);
  }
  // 10.-12. adjustments and adjusted gross income
  Set(anT1s20, loanDed);
  Set(anT1s21, tuitionDed);
  Set(anT1s22, SUM(anT1s18a) + CV(anT1s10) + loanDed + tuitionDed);
  Set(anT1040s10a, CV(anT1s22));
  Set(anT1040s10c, CV(anT1s22));
  r.AdjustedGrossIncome = CV(anT1040s9) - CV(anT1040s10c);
  Set(anT1040s11, r.AdjustedGrossIncome);
}

}  // namespace zq
