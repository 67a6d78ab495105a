// The rankings of the trial lists.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "pipeline/ZQFnTrials.h"

namespace zq {

TTryResult::TTryResult(std::int32_t aTryNo, std::string aWDOrder, std::int32_t aTaxBracket, double aValEstate,
                       double aValEstateRD, double aValWealth)
    : TryNo(aTryNo),
      WDOrder(std::move(aWDOrder)),
      TaxBracket(aTaxBracket),
      ValEstate(aValEstate),
      ValEstateRD(aValEstateRD),
      ValWealth(aValWealth) {}

// Each character of WDOrder gives the position of the name with the same index, so "201" puts TFSA
// at 2, Reg. Plans at 0 and Non-Reg. Portfolios at 1: "Reg. Plans / Non-Reg. Portfolios / TFSA". A
// missing or non-digit character counts as position 0, and an empty order means the try was run by
// tax bracket.
std::string TTryResult::GetDescription() const {
  if (WDOrder.empty()) return "Optimized to Tax Bracket #" + std::to_string(TaxBracket);
  static const char* const kNames[3] = {"TFSA", "Reg. Plans", "Non-Reg. Portfolios"};
  std::vector<std::string> slots;
  for (int i = 0; i < 3; ++i) {
    const char c = i < static_cast<int>(WDOrder.size()) ? WDOrder[static_cast<std::size_t>(i)] : '0';
    const std::size_t pos = c >= '0' && c <= '9' ? static_cast<std::size_t>(c - '0') : 0;
    if (slots.size() <= pos) slots.resize(pos + 1);
    slots[pos] = kNames[i];
  }
  std::string r;
  for (std::size_t i = 0; i < slots.size(); ++i) r += (i ? " / " : "") + slots[i];
  return r;
}

bool TResultsList::AddResult(const std::string& aWDOrder, std::int32_t aTaxBracket, double aValEstate,
                             double aValEstateRD, double aValWealth, bool aAddDuplicates) {
  // Only the last stored try is compared, by exact estate and wealth values; an equal result
  // further back, or one differing only in ValEstateRD, does not stop the add.
  if (!aAddDuplicates && !fItems.empty() && fItems.back()->ValEstate == aValEstate &&
      fItems.back()->ValWealth == aValWealth)
    return false;
  fItems.push_back(std::make_unique<TTryResult>(Count(), aWDOrder, aTaxBracket, aValEstate, aValEstateRD, aValWealth));
  return true;
}

// The strict comparison keeps the earliest of equal tries. Returns -1 when no try is acceptable.
int TResultsList::FindBestTry(bool fEstate) const {
  int best = -1;
  for (int i = 0; i < Count(); ++i) {
    const TTryResult* t = Get(i);
    if (!t->Acceptable()) continue;
    if (best < 0) {
      best = i;
      continue;
    }
    const TTryResult* b = Get(best);
    if (fEstate ? t->ValEstate > b->ValEstate : t->ValWealth > b->ValWealth) best = i;
  }
  return best;
}

namespace {
// Rounding to whole units makes 999.6 and 1000.4 the same result for the rankings that use this
// key.
double Key(const TTryResult* t, bool fEstate) { return std::nearbyint(fEstate ? t->ValEstate : t->ValWealth); }
}  // namespace

// Ranks the distinct acceptable tries by one measure, then takes from the top four the one with
// the highest other measure. With estates 100, 98, 95, 90, 80 and wealths 10, 30, 20, 25, 99 it
// picks 98; the 80 is outside the window despite its wealth.
int TResultsList::Find75Best(bool fEstate) const {
  std::vector<int> kept;
  for (int i = 0; i < Count(); ++i) {
    if (!Get(i)->Acceptable()) continue;
    const double k = Key(Get(i), fEstate);
    // Of tries with the same rounded key, only the first in list order stays a candidate.
    if (std::none_of(kept.begin(), kept.end(), [&](int j) { return Key(Get(j), fEstate) == k; })) kept.push_back(i);
  }
  if (kept.empty()) return -1;
  std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) { return Key(Get(a), fEstate) < Key(Get(b), fEstate); });
  int best = kept.back();
  const int n = static_cast<int>(kept.size());
  for (int j = n - 2; j >= 0 && j >= n - 4; --j) {
    const TTryResult* t = Get(kept[static_cast<std::size_t>(j)]);
    const TTryResult* b = Get(best);
    if (fEstate ? t->ValWealth > b->ValWealth : t->ValEstate > b->ValEstate) best = kept[static_cast<std::size_t>(j)];
  }
  return best;
}

// Equal values are all counted here, unlike in Find75Best. An even count averages the middle two:
// 100, 200, 300, 500 gives 250.
double TResultsList::FindMedian(bool fEstate) const {
  std::vector<double> keys;
  for (int i = 0; i < Count(); ++i)
    if (Get(i)->Acceptable()) keys.push_back(Key(Get(i), fEstate));
  if (keys.empty()) return 0;
  std::sort(keys.begin(), keys.end());
  const std::size_t n = keys.size();
  if (n % 2) return keys[n / 2];
  return (keys[n / 2 - 1] + keys[n / 2]) / 2;
}

int TResultsList::Analyze(std::int32_t aEstatePortion) {
  auto highestRD = [this](int upTo) {
    int r = 0;
    for (int i = 1; i < upTo; ++i)
      if (Get(i)->ValEstateRD > Get(r)->ValEstateRD) r = i;
    return r;
  };
  const int first = [this] {
    for (int i = 0; i < Count(); ++i)
      if (Get(i)->Acceptable()) return i;
    return -1;
  }();
  // With no acceptable try, the highest ValEstateRD decides and no try is labelled.
  if (first < 0) return highestRD(Count());

  const int best0 = FindBestTry(false), best100 = FindBestTry(true);
  const double E = Get(best100)->ValEstate, W = Get(best0)->ValWealth;
  int best50 = -1;
  double dist = 0;
  for (int i = 0; i < Count(); ++i) {
    const TTryResult* t = Get(i);
    if (!t->Acceptable()) continue;
    // The balanced try is nearest to the pair of best values, which may come from two different
    // tries. With E 100 and W 50, a try of 90 and 45 (distance 15) beats one of 100 and 30
    // (distance 20).
    const double d = std::fabs(t->ValEstate - E) + std::fabs(t->ValWealth - W);
    if (best50 < 0 || d < dist) {
      best50 = i;
      dist = d;
    }
  }
  const int best25 = Find75Best(false), best75 = Find75Best(true);
  auto label = [this](int i, const char* text) {
    std::string& c = Get(i)->Comment;
    // Labels are appended because one try can win several titles, as in "Best Wealth, Balanced".
    c += c.empty() ? text : std::string(", ") + text;
  };
  label(best0, "Best Wealth");
  label(best50, "Balanced");
  label(best100, "Best Estate");
  switch (aEstatePortion) {
    case 0: return best0;
    case 25: return best25;
    case 50: return best50;
    case 75: return best75;
    case 100: return best100;
    // For other portions, only tries ahead of the first acceptable one compete, by ValEstateRD.
    default: return first == 0 ? 0 : highestRD(first);
  }
}

void TResultsListRetAge::AddResult(std::int32_t aFirstAge, std::int32_t aSecondAge, double aValMinMainAccount,
                                   double aValMaxNetWorth) {
  fItems.push_back({aFirstAge, aSecondAge, aValMinMainAccount, aValMaxNetWorth});
}

// One pass finds two independent winners: the highest net worth is returned, the highest minimum
// main account goes to the out parameter. Ties keep the earlier try, and an empty list gives -1
// for both.
int TResultsListRetAge::Analyze(int& iTryMaxMainAccount) const {
  if (fItems.empty()) {
    iTryMaxMainAccount = -1;
    return -1;
  }
  int r = 0;
  iTryMaxMainAccount = 0;
  for (int i = 1; i < Count(); ++i) {
    if (Get(i).ValMaxNetWorth > Get(r).ValMaxNetWorth) r = i;
    if (Get(i).ValMinMainAccount > Get(iTryMaxMainAccount).ValMinMainAccount) iTryMaxMainAccount = i;
  }
  return r;
}

}  // namespace zq
