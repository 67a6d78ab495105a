// Around the recalculation: the survival test of the withdrawal solver, the disability savings
// plans re-projected within a projection year, the quick plan's additional savings and its largest
// sustainable general expense, the holding company's correction of an operating corporation's
// share withdrawals and the two wind-up measures of a corporation.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/loans/ZQFnLSExp.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// Tunes a plan around balance runs: one group of methods writes a trial amount into an item's
// pays, has CalcBalance run again, reads accounts back from Balance and repeats until what is left
// over is close enough to zero. The savings and expense searches work that way, each under a
// raised re-entrancy record, and the savings search leaves a date stamp by which a later check
// tells whether its result still stands. The other methods work on one year or one corporation,
// from the balance and the items as the last run left them.
constexpr std::int32_t QskPrimaryAccountEntry = 948;
constexpr std::int32_t QskNonRegPortfolioEntry = 2232;
constexpr std::int32_t QskLSExpEntry = -2337;
constexpr std::int32_t QskJointLSExpEntry = -2334;
// Cash down to this much below zero still counts as covered, so the savings search and its check
// do not chase small remainders.
constexpr double QskCashFloor = -500;

// Lowers a re-entrancy record's Act when the scope ends, on every path.
struct QsTActGuard {
  TDoingRec& Rec;
  explicit QsTActGuard(TDoingRec& r) : Rec(r) { Rec.Act = true; }
  // Act goes to false here, not back to an earlier value, so a scope must not be opened inside
  // another one on the same record.
  ~QsTActGuard() { Rec.Act = false; }
  QsTActGuard(const QsTActGuard&) = delete;
  QsTActGuard& operator=(const QsTActGuard&) = delete;
};

TDateTime QsModelLastEdit(const TModelData& md) { return md.PModelInfo() ? md.PModelInfo()->LastEdit : 0; }

// A missing balance reads as 0, which callers cannot tell from an account that holds 0.
double QsVal(const TModelData& md, const char* Account, std::int32_t Year, std::int32_t PartyID) {
  return md.Balance ? md.Balance->FindVal(Account, Year, PartyID, 0) : 0;
}

std::vector<TParticipant*> QsPrincipals(const TModelData& md) {
  std::vector<TParticipant*> r;
  for (int k = 0; k < md.Participants.Count(); ++k)
    if (TParticipant* p = md.Participants.Get(k); p && p->Status() == PEOPLE_PRT) r.push_back(p);
  return r;
}

TPortfolio* QsDefaultPortfolio(TModelData& md, const TParticipant* P) {
  return dynamic_cast<TPortfolio*>(md.FindDefaultPortfolioForQuickPlan(P->ID));
}

TFinItem* QsSavingsOf(TPortfolio* pf) { return pf ? pf->AdditionalSavings : nullptr; }

}  // namespace

// The comparison is strict: the life expectancy year itself no longer counts. With years 2050 and
// 2055 the answer is true up to 2049. A plan with one principal gives false.
bool TModelData::BothPrincPartiesAlive(std::int32_t aYear) {
  TParticipant *p1 = nullptr, *p2 = nullptr;
  GetPrincParties(p1, p2);
  return p1 && p2 && aYear < p1->LifeExpYear() && aYear < p2->LifeExpYear();
}

void TModelData::RecalcRDSPs(const std::vector<TFinItem*>& RDSPs, std::int32_t aYear) {
  TFinItemList changed;
  for (TFinItem* fi : RDSPs) {
    auto* plan = dynamic_cast<TRDSP*>(fi);
    if (!plan || !plan->Beneficiary || plan->Beneficiary->AgeInYear(aYear) >= 50) continue;
    // Takes the calculation year off the plan again however the loop body is left, including the
    // early continue for a plan whose memo still stands.
    struct TCalcYear {
      TRDSP* P;
      ~TCalcYear() { P->BalCalcYear = -1; }
    } back{plan};
    plan->BalCalcYear = aYear;
    // The year after a projection that changed nothing it reads, with the plan still holding all
    // it read then: this year's would write the same again.
    TRDSP::TYearMemo& memo = plan->YearMemo;
    std::string inputs = plan->YearInputs();
    const bool consecutive = memo.Year + 1 == aYear;
    // The year moves on even when the projection is skipped below, so a run of unchanged years
    // stays consecutive and can be skipped one after another.
    memo.Year = aYear;
    if (!inputs.empty() && memo.Stands && consecutive && inputs == memo.Inputs) continue;
    // The memo is withdrawn before projecting and rebuilt only afterwards, so a projection that is
    // broken off cannot leave one that seems to stand.
    memo.Stands = false;
    memo.Inputs.clear();
    // The yearly totals are kept by year before ApplyRate rewrites them; they are what decides
    // below whether the balance needs this plan's new values.
    TIndDblList before;
    if (plan->TotalValue && plan->TotalValue->Pays())
      for (TPay* p : *plan->TotalValue->Pays()) before.FindOrAdd(p->Year())->Val = p->NomVal();
    plan->ApplyRate();
    if (!inputs.empty()) {
      // The inputs are read a second time because the projection may change what it reads itself.
      // Only when both readings agree would a repeat write the same values.
      memo.Inputs = plan->YearInputs();
      memo.Stands = memo.Inputs == inputs;
    }
    bool moved = false;
    if (plan->TotalValue && plan->TotalValue->Pays())
      for (TPay* p : *plan->TotalValue->Pays()) {
        const auto* rec = before.Find(p->Year());
        // A year that had no total before counts as moved, and so does any difference at all,
        // since the values are compared exactly.
        if (!rec || rec->Val != p->NomVal()) {
          moved = true;
          break;
        }
      }
    if (moved) changed.Add(plan);
  }
  // The balance is updated once for all the plans that moved, after the last projection, and not
  // at all when none did.
  if (changed.Count() > 0) {
    TStringList ss;
    for (TFinItem* fi : changed) ss.AddObject("", ItemObject(fi));
    ChangeBalanceValues(aYear, ss, true, false, false);
  }
}

// Makes the present savings count as up to date: CheckAdditionalSavings passes over a principal
// whose stamp is not older than the model's last edit.
void TModelData::SetAdditionalSavingsDateToLastModelEdit() {
  if (!isQuickPlan) return;
  for (TParticipant* p : QsPrincipals(*this))
    if (TPortfolio* pf = QsDefaultPortfolio(*this, p))
      pf->SpecProps().SetValue("LastASCalcDate", FloatToStrDot(QsModelLastEdit(*this)));
}

// Adds up, for the last year before the life expectancy year, what the person's withdrawal sources
// could still have paid out. CheckAdditionalSavings and the savings search read a large sum as a
// sign that more was saved than needed.
double TModelData::CalcWDEntriesExcessSaved(TParticipant* Party) {
  if (!Party) return 0;
  const std::int32_t y = Party->LifeExpYear() - 1;
  std::vector<TFinItem*> sources = AssetAutoWDItems(Party->ID, false);
  // The two lists may share an item, so one already present is left out; otherwise its money would
  // be counted twice.
  for (TFinItem* fi : RetAutoWDItems(Party->ID, false))
    if (std::find(sources.begin(), sources.end(), fi) == sources.end()) sources.push_back(fi);
  double sum = 0;
  for (TFinItem* fi : sources) {
    if (auto* plan = dynamic_cast<TRetPlan*>(fi)) {
      TPay* wd = plan->RetWD ? plan->RetWD->PayByYear(y) : nullptr;
      if (!wd) continue;
      // The second token of the withdrawal's Props is its maximum, and -1 stands for none. With a
      // maximum of 20000 and 15000 withdrawn, 5000 is added; without a maximum the plan's whole
      // value is added.
      const double maximum = StrToFloatDefDot(GetNthToken(wd->Props(), ",", 1), -1);
      if (maximum != -1)
        sum += MaxZero(maximum - wd->NomVal());
      else
        sum += ItemPayValByYear(plan->TotalValue, y);
    } else if (auto* pf = dynamic_cast<TPortfolio*>(fi)) {
      sum += ItemPayValByYear(pf->TotalValue, y);
    }
  }
  return sum;
}

// Answers false as soon as one principal's savings need to be searched again. A principal is
// passed over when cash and excess are both within tolerance, or when the stamp shows a search
// since the last edit.
bool TModelData::CheckAdditionalSavings() {
  if (!isQuickPlan) return true;
  const TDateTime lastEdit = RoundToDecimals(QsModelLastEdit(*this), 4);
  for (TParticipant* p : QsPrincipals(*this)) {
    TPortfolio* pf = QsDefaultPortfolio(*this, p);
    const double excess = MaxZero(CalcWDEntriesExcessSaved(p));
    const double cash = QsVal(*this, "-2268", p->LifeExpYear() - 1, p->ID);
    if (cash >= QskCashFloor && excess <= 1000) continue;
    const std::string stamp = pf ? pf->SpecProps().Values("LastASCalcDate") : std::string();
    // Both dates are rounded to four decimals because the stamp has been through text, and a lost
    // last digit would make it look older than the edit it records.
    if (RoundToDecimals(StrToFloatDefDot(stamp, 0), 4) >= lastEdit) continue;
    double sum = 0;
    bool low = true;
    if (TFinItem* as = QsSavingsOf(pf); as && as->Pays())
      for (TPay* pay : *as->Pays()) {
        sum += pay->NomVal();
        // Stays true only while the account is at most 50 in each later year that has a savings
        // pay; the current year is not tested.
        if (low && pay->Year() > CurYear) low = QsVal(*this, "-5557", pay->Year(), p->ID) <= 50;
      }
    if (sum > 0 && (!low || excess > 1000)) return false;
    // With no savings at all, a new search is called for only when cash is short and an earlier
    // search has left a stamp.
    if (sum != 0 || cash >= QskCashFloor || stamp.empty()) continue;
    return false;
  }
  return true;
}

namespace {

// One principal's round of the additional-savings search; true when nothing is to change.
bool QsAdditionalSavingsStep(TModelData& md, TParticipant* P, std::vector<std::string>& Log) {
  TPortfolio* pf = QsDefaultPortfolio(md, P);
  TFinItem* as = QsSavingsOf(pf);
  const std::int32_t last = md.PartyIncomeLastYear(P->ID) - 1;
  const std::int32_t n = last - CurYear + 1;
  // The middle of the span: for 2025 to 2034, n is 10 and mid is 2034 - 5 = 2029. The shortfalls
  // of the single years are brought to this year before they are added up.
  const std::int32_t mid = last - n / 2;
  if (!as || !as->Pays() || as->Pays()->Count() == 0 || n <= 0) return true;
  // The caps of the years.
  std::vector<TPay*> pays;
  for (std::int32_t y = CurYear; y <= last; ++y) {
    TPay* pay = as->PayByYear(y);
    if (!pay) continue;
    // A year can take what it already saves plus what the account still shows as left. The cap is
    // stored in the pay's Props before any pay is set to zero below, as it depends on the present
    // amount.
    double cap = pay->NomVal() + QsVal(md, "-5557", y, P->ID);
    if (y == CurYear && last - CurYear > 1) cap = ProrateFromMonth(CurDate, cap);
    pay->SetProps(FloatToStrDot(cap));
    pays.push_back(pay);
  }
  double s = 0, c = 0;
  for (TPay* pay : pays) {
    s += pay->NomVal();
    c += StrToFloatDefDot(pay->Props(), 0);
  }
  const double cash = QsVal(md, "-2268", P->LifeExpYear() - 1, P->ID);
  const double excess = MaxZero(md.CalcWDEntriesExcessSaved(P));
  Log.push_back(FloatToStrDot(cash) + "|" + FloatToStrDot(excess) + "|" + FloatToStrDot(s) + "|" +
                std::to_string(P->ID));
  double target = s;
  bool found = false;
  // Looks back from the entry before the one just added for this person's latest trial on the
  // other side of the cash floor, and aims halfway between the two totals. If 60000 left cash
  // above the floor and 40000 leaves it below, the next total is 50000.
  for (int i = static_cast<int>(Log.size()) - 2; i >= 0 && !found; --i) {
    if (StrToIntDef(GetNthToken(Log[i], "|", 3), -1) != P->ID) continue;
    const double other = StrToFloatDefDot(GetNthToken(Log[i], "|", 0), 0);
    if ((other > QskCashFloor && cash < QskCashFloor) || (other < QskCashFloor && cash > QskCashFloor)) {
      target = (StrToFloatDefDot(GetNthToken(Log[i], "|", 2), 0) + s) / 2;
      found = true;
    }
  }
  double r = 0;
  if (found) {
    // Once the floor has been crossed, the search ends on the side where cash suffices, with
    // little excess or almost nothing saved.
    if ((s < 100 && cash > QskCashFloor) || (excess < 1000 && cash > QskCashFloor)) return true;
    // The target is a whole new total, so the pays start again from zero. In the other branch r is
    // an increase on top of what they hold.
    for (TPay* pay : *as->Pays()) pay->SetNomVal(0);
    r = target;
  } else {
    // Nothing can be gained when the pays already sit at their caps, and nothing is needed when
    // cash is above the floor.
    if (std::fabs(s - c) < 100 || cash > QskCashFloor) return true;
    for (std::int32_t y = CurYear; y <= P->LifeExpYear() - 1; ++y) {
      const double v = std::trunc(std::fabs(MinZero(QsVal(md, "I1", y, P->ID) - QsVal(md, "E1", y, P->ID))));
      r += pf->DefalteValue(y, mid, v);
    }
  }
  if (std::fabs(r) <= 50) return true;
  bool changedRound = true;
  // Spreads r evenly and hands on what the caps refuse. With r 10000 over 10 years each gets 1000;
  // if four are full, 6000 is placed and the next round offers 400 each. It ends at 50 or less, or
  // when no pay moves.
  for (int round = 0; round < 50 && std::fabs(r) > 50 && changedRound; ++round) {
    changedRound = false;
    const double g = r / n;
    for (TPay* pay : pays) {
      const double cap = StrToFloatDefDot(pay->Props(), 0);
      const double nv = MaxZero(std::min(cap, pay->NomVal() + g));
      r = MaxZero(r - (nv - pay->NomVal()));
      if (nv != pay->NomVal()) changedRound = true;
      pay->SetNomVal(nv);
    }
  }
  pf->ApplyRate();
  return false;
}

}  // namespace

// Searches the yearly savings that keep the principals' cash above the floor in their last year.
// It first clears the savings and runs the balance without them, then alternates
// QsAdditionalSavingsStep with a full run. The result is false only when 30 rounds pass without a
// round that changes nothing.
bool TModelData::CalcAutoNonRegPortContibForQuickPlan() {
  QsTActGuard act(DoingAutoAS);
  std::vector<std::string> log;
  TFinItemList accounts;
  FindByEntryID(&accounts, {QskPrimaryAccountEntry, QskNonRegPortfolioEntry}, false);
  const std::vector<TFinItem*> portfolios(accounts.begin(), accounts.end());
  for (TFinItem* fi : portfolios)
    if (auto* pf = dynamic_cast<TPortfolio*>(fi); pf && pf->AdditionalSavings) {
      pf->AdditionalSavings->ClearPays(0);
      pf->ApplyRate();
    }
  CalcBalance(-1, true, true, true, -1);
  bool need = false;
  const std::vector<TParticipant*> princ = QsPrincipals(*this);
  for (TParticipant* p : princ) {
    const double cash = QsVal(*this, "-2268", p->LifeExpYear() - 1, p->ID);
    const std::int32_t last = PartyIncomeLastYear(p->ID) - 1;
    TFinItem* as = QsSavingsOf(QsDefaultPortfolio(*this, p));
    if (!as) continue;
    as->SetdtEnd(EncodeDateSafe(last, 12, 31));
    // NaN is tested by itself, since a comparison with it is false and the person would pass as
    // covered.
    if (cash < QskCashFloor || std::isnan(cash)) {
      need = true;
      for (std::int32_t y = CurYear; y <= last; ++y) {
        auto pay = std::make_unique<TPay>(y);
        pay->AddShare(p, 100);
        pay->SetNode(true);
        as->AddPay(std::move(pay));
      }
    }
  }
  bool settled = !need;
  for (int round = 0; need && round < 30; ++round) {
    bool ok = true;
    // Both principals take their step before the balance runs again, even when the first has
    // already changed something.
    for (TParticipant* p : princ)
      if (!QsAdditionalSavingsStep(*this, p, log)) ok = false;
    if (ok) {
      settled = true;
      break;
    }
    CalcBalance(-1, true, true, true, -1);
  }
  for (TFinItem* fi : portfolios) {
    fi->SpecProps().SetValue("LastASCalcDate", FloatToStrDot(QsModelLastEdit(*this)));
    const std::int32_t pid = fi->GetPartyId();
    if (pid == -1) continue;
    if (TParticipant* p = GetParticipantByID(pid))
      fi->SpecProps().SetValue("LastASCalcIA", FloatToStrDot(QsVal(*this, "FA1", p->LifeExpYear() - 1, p->ID)));
  }
  return settled;
}

void TModelData::CorrectAutoNonRegPortContibForQuickPlanForYear(std::int32_t iYear, TParticipant* Participant,
                                                                double ValPF) {
  if (!Participant) return;
  TFinItem* as = QsSavingsOf(QsDefaultPortfolio(*this, Participant));
  TPay* pay = as ? as->PayByYear(iYear) : nullptr;
  if (!pay || pay->NomVal() <= 0) return;
  const double net = QsVal(*this, "I1", iYear, Participant->ID) - QsVal(*this, "E1", iYear, Participant->ID);
  // Only a negative ValPF lowers the limit. With net 5000 and ValPF -2000 the cap is 3000, so a
  // pay of 4500 is cut to 3000 and -1500 goes to NR_PT.
  const double cap = std::min(net, net + ValPF);
  if (pay->NomVal() <= cap) return;
  Balance->SummOrAdd("NR_PT", iYear, Participant->ID, cap - pay->NomVal());
  pay->SetNomVal(cap);
}

namespace {

// The general-expense search of a quick plan: its trial log (remaining assets, expense; largest
// assets first) and the expense item it sets.
struct QsTGeneralExpSearch {
  explicit QsTGeneralExpSearch(TModelData& m) : md(m) {}
  TModelData& md;
  TFinItem* Item = nullptr;
  std::vector<std::int32_t> IDs;
  bool TdDlrs = false;
  std::int32_t Start = 0, E = 0;
  std::vector<std::pair<double, double>> Log;

  double Assets(std::int32_t y) const {
    static const char* const kAccounts[] = {"FA1_BA", "FA1_LI", "FA1_OA", "FA1_PE", "FA1_PF"};
    double v = 0;
    if (md.Balance)
      for (const char* a : kAccounts) v += md.Balance->FindValX(a, y, std::span<const std::int32_t>(IDs));
    return v;
  }
  // The smallest Assets over a..b, the earliest year on ties; 0 at a for an empty range.
  std::pair<double, std::int32_t> Minimum(std::int32_t a, std::int32_t b) const {
    if (b < a) return {0, a};
    std::pair<double, std::int32_t> m{Assets(a), a};
    for (std::int32_t y = a + 1; y <= b; ++y)
      if (double v = Assets(y); v < m.first) m = {v, y};
    return m;
  }
  // Takes x as the total for the years a to b and turns it into the amount of one pay. Without
  // TdDlrs, 600000 over ten years is 60000 a year, or 5000 when the item is monthly. Pays with
  // empty Props, or Props starting with a minus sign, keep their amounts.
  void SetExpense(double x, std::int32_t a, std::int32_t b) {
    if (TdDlrs) x = DiscountByValueOverTime(Start, E, &md.InflRate(), x);
    if (b - a + 1 > 0) x /= (b - a + 1);
    if (StrToIntDef(Item->SpecProps().Values("MONTHLY"), 0) != 0) x /= 12;
    if (Item->Pays())
      for (TPay* pay : *Item->Pays()) {
        const std::string& pr = pay->Props();
        if (pr.empty() || pr[0] == '-' || pay->Year() < a || pay->Year() > b) continue;
        if (TdDlrs)
          pay->SetNomVal(x);
        else
          pay->SetVal(x);
      }
    MarkPayNodes(Item);
    Item->NotifyEdit();
    Item->FinishEdit();
    Item->AfterChildEdit(nullptr);
  }
  void Record(double x, double v) {
    const double tx = std::trunc(x), tv = std::trunc(v);
    // An expense tried again replaces its earlier entry, so no two entries share an expense and
    // the slope in NextGuess has a nonzero divisor.
    for (int i = static_cast<int>(Log.size()) - 1; i >= 0; --i)
      if (Log[i].second == tx) {
        Log.erase(Log.begin() + i);
        break;
      }
    auto at = std::find_if(Log.begin(), Log.end(), [&](const auto& l) { return l.first < v; });
    Log.insert(at, {tv, tx});
  }
  // Draws a line through the trial with assets nearest zero and a neighbour, and takes the expense
  // where it meets zero. If 0 leaves 900000 and 600000 leaves 300000, the slope is -1 and the
  // guess is 900000. With a single trial, its remaining assets are simply added to its expense.
  double NextGuess() const {
    if (Log.empty()) return 0;
    const int count = static_cast<int>(Log.size());
    int d = 0;
    for (int i = 1; i < count; ++i)
      if (std::fabs(Log[i].first) < std::fabs(Log[d].first)) d = i;
    const double g = Log[d].first, l = Log[d].second;
    int m = -1;
    if (count > 1) {
      if (g > 0)
        m = d == 0 ? d + 1 : d - 1;
      else
        m = d == count - 1 ? d - 1 : d + 1;
    }
    double guess;
    if (m >= 0) {
      const double r = Log[m].first, t = Log[m].second;
      const double k = l != t ? (g - r) / (l - t) : 0;
      guess = k == 0 ? l + g : l - g / k;
    } else {
      guess = std::trunc(MaxZero(l + g));
    }
    int near = 0;
    for (int i = 1; i < count; ++i)
      if (std::fabs(Log[i].second - guess) < std::fabs(Log[near].second - guess)) near = i;
    // A guess within 100 of a tried expense would teach little, so it is moved by that trial's
    // assets: guess 50050 near 50000 with 1000 left gives (50050 + 51000) / 2 = 50525.
    if (std::fabs(Log[near].second - guess) <= 100)
      guess = MaxZero((guess + Log[near].second + Log[near].first) / 2);
    return guess;
  }
};

}  // namespace

// Works in two stages: one expense for the whole span, aimed at spending the assets by the last
// year, then a pass that splits the span wherever assets run out earlier. It returns true on each
// path, also when there is no principal or no expense item to set.
bool TModelData::CalcMaxGeneralExpForQuickPlan(bool TdDlrs) {
  QsTActGuard act(DoingAutoGE);
  TParticipant *p1 = nullptr, *p2 = nullptr;
  GetPrincParties(p1, p2);
  if (!p1) return true;
  QsTGeneralExpSearch s(*this);
  s.TdDlrs = TdDlrs;
  s.IDs = {p1->ID};
  if (p2) s.IDs.push_back(p2->ID);
  auto* own = dynamic_cast<TLSExp*>(FindByEntryIDOwned({QskLSExpEntry}, p1->ID));
  if (own) s.Start = own->FirstDoNoSpendAllCashYear();
  s.Item = own;
  if (p2) {
    s.Item = FindByEntryID({QskJointLSExpEntry});
    if (s.Item) s.Item->AfterChildEdit(nullptr);
  }
  if (!s.Item) return true;
  // The span ends with the principal who lives longer, in the year before that life expectancy
  // year.
  TParticipant* L = !p2 || p2->LifeExpYear() < p1->LifeExpYear() ? p1 : p2;
  s.E = L->LifeExpYear() - 1;

  s.SetExpense(0, s.Start, s.E);
  CalcBalance(-1, true, true, true, -1);
  double v = s.Assets(s.E);
  s.Record(0, v);
  std::int32_t out = s.E;
  for (int round = 0; v > 500 && round < 15; ++round) {
    const double x = s.NextGuess();
    s.SetExpense(x, s.Start, out);
    CalcBalance(-1, true, true, true, out);
    v = s.Assets(out);
    s.Record(x, v);
    if (!(std::fabs(v) > 500 && x > 10)) break;
  }
  do {
    // Trials for an earlier span say nothing about this one, so the log starts empty.
    s.Log.clear();
    std::tie(v, out) = s.Minimum(s.Start, s.E);
    // An earlier low point matters only when it is below -500, while the last year must come
    // within 500 of zero on either side. The first round tries an expense of 0.
    for (int round = 0; ((v < -500 && out < s.E) || (std::fabs(v) > 500 && out == s.E)) && round < 15; ++round) {
      const double x = round == 0 ? 0 : s.NextGuess();
      s.SetExpense(x, s.Start, out);
      CalcBalance(-1, true, true, true, out);
      v = s.Assets(out);
      s.Record(x, v);
      if (!(std::fabs(v) > 500 && (x > 10 || round == 0))) break;
    }
    // The years up to the low point keep their expense, and the remaining years get a search of
    // their own.
    s.Start = out + 1;
  } while (out < s.E);
  return true;
}

bool TModelData::CorrectPOWNextForAutoWD(std::int32_t aPartyID, std::int32_t aYearCalc, double aNegPortValue) {
  const TDoingRec& r = DoingAutoWDForHoldingCompany;
  // A negative year is turned away first because it would become a huge number in the unsigned
  // comparison below.
  if (!r.Act || r.ImpPartyID != aPartyID || aYearCalc < 0) return false;
  const auto y = static_cast<std::uint32_t>(aYearCalc);
  if (y < r.YearFrom || y > r.YearTo || aNegPortValue <= 10 || r.AutoWDValue <= 0) return false;
  auto& calc = EngineCalls().DoSharesAutoWithdrawalsCalcForOperatincCo;
  if (!calc) return false;
  bool changed = false;
  calc(this, r.PartyID, aPartyID, aYearCalc, -aNegPortValue, changed);
  return changed;
}

namespace {

std::vector<TCorpShare*> QsCommonSharesOf(TModelData& md, TCorporation* Corp) {
  std::vector<TCorpShare*> r;
  TFinItemList list;
  md.FindByClassOwned(&list, {ItemClassOf(icl::TCorpShare)}, Corp->ID, false);
  for (TFinItem* fi : list)
    if (auto* s = dynamic_cast<TCorpShare*>(fi); s && s->CrpShr && s->CrpShr->IsAsCommon()) r.push_back(s);
  return r;
}

// Sums the dividends of one kind that the balance holds for this share type and class in the year;
// 0 when the corporation has none of that kind.
double QsDividendsFor(TModelData& md, TDivType Kind, std::int32_t CorpID, const TCrpShr& Terms, std::int32_t Year) {
  if (!md.Balance) return 0;
  auto* div = dynamic_cast<TCDiv*>(md.Balance->CDivs[Kind].Find(CorpID));
  return div ? div->PaySumForShareByYear(Terms.ShareType(), Terms.ShareClass(), Year) : 0;
}

}  // namespace

double TModelData::CalcWindUpInsuranceBenefitPerCommonShare(TCorporation* Corp) {
  if (!Corp) return 0;
  const double b = QsVal(*this, "I1_INS_L", Corp->WindUpYear(), Corp->ID);
  double n = 0;
  for (TCorpShare* s : QsCommonSharesOf(*this, Corp)) n += s->WindUpShareRedemptionNumber;
  // Without redeemed common shares the answer is 0 instead of a division by zero. For example,
  // 500000 over 1000 shares gives 500 a share.
  return n > 0 ? b / n : 0;
}

// Adds up a reduction for each common share holding, none below zero, so one holding's negative
// result does not offset another's.
double TModelData::CalcWindUp164Reduction(TCorporation* Corp) {
  if (!Corp) return 0;
  const std::int32_t W = Corp->WindUpYear();
  const double R = GetCGRATE(Corp->WindUpYear1);
  const std::int32_t ids[] = {Corp->ID};
  const double cdaFromIns =
      Balance ? Balance->FindValSummX("CDA_FromIns", std::span<const std::int32_t>(ids), W) : 0;
  double sum = 0;
  for (TCorpShare* s : QsCommonSharesOf(*this, Corp)) {
    const double N = s->WindUpShareRedemptionNumber;
    const double puc = s->FinPUCForWindUp() * N;
    const double fmv = GetCorpShareValue(s, Corp->ID, Corp->WindUpYear1 - 1) * N;
    const double proceeds = N * s->WindUpShareRedemptionPrice;
    // The capital dividends count only up to the amount in CDA_FromIns, and that limit is applied
    // to each holding separately.
    const double cd = std::min(QsDividendsFor(*this, DIV_CDA, Corp->ID, *s->CrpShr, W), cdaFromIns);
    const double td = QsDividendsFor(*this, DIV_GRIP, Corp->ID, *s->CrpShr, W) +
                      QsDividendsFor(*this, DIV_LRIP, Corp->ID, *s->CrpShr, W);
    const double gain = fmv - puc;
    const double loss = gain - proceeds;
    const double base = std::min(gain, loss);
    const double j = td - R * base;
    // With R 0.5, gain 900, proceeds 300 and td 400, loss is 600, j is 400 - 300 = 100 and the
    // threshold is 500. A cd of 200 gives k 500 and adds nothing, as 300 - 500 is negative; a cd
    // of 600 gives k 0 and adds 300.
    const double k = cd <= loss - j ? loss - j : 0;
    sum += MaxZero(R * loss - k);
  }
  return sum;
}

}  // namespace zq
