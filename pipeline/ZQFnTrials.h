#pragma once
// Trial lists of the optimisations that re-run the whole projection: the estate-versus-wealth
// trials (target tax brackets and orders of withdrawal sources) and the government-pension
// start-age trials, with the rankings that pick their winners.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zq {

// One estate-versus-wealth trial. A trial is acceptable when ValEstateRD is not negative.
class TTryResult {
public:
  TTryResult(std::int32_t aTryNo, std::string aWDOrder, std::int32_t aTaxBracket, double aValEstate,
             double aValEstateRD, double aValWealth);
  std::int32_t TryNo = 0;
  std::string WDOrder;  // three digits: positions of TFSA, registered plans, portfolios
  std::int32_t TaxBracket = 0;
  double ValEstate = 0, ValEstateRD = 0, ValWealth = 0;
  std::string Comment;

  bool Acceptable() const { return !(ValEstateRD < 0); }
  // "Reg. Plans / Non-Reg. Portfolios / TFSA" for "201"; "Optimized to Tax Bracket #2" for a
  // bracket trial.
  std::string GetDescription() const;
};

class TResultsList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TTryResult* Get(int Index) const { return fItems.at(static_cast<std::size_t>(Index)).get(); }
  // Appends a trial numbered by the count; without aAddDuplicates a trial with the same estate
  // and wealth as the last one is not added. Whether it was added.
  bool AddResult(const std::string& aWDOrder, std::int32_t aTaxBracket, double aValEstate, double aValEstateRD,
                 double aValWealth, bool aAddDuplicates);
  // The acceptable trial of greatest estate (fEstate) or wealth; -1 when none is acceptable.
  int FindBestTry(bool fEstate) const;
  // Among the four highest distinct rounded keys of one measure, the trial best by the other;
  // -1 when none is acceptable.
  int Find75Best(bool fEstate) const;
  // The median of the rounded keys of the acceptable trials; 0 when none.
  double FindMedian(bool fEstate) const;
  // Labels the winners of 0, 50 and 100 percent and returns the trial of aEstatePortion.
  int Analyze(std::int32_t aEstatePortion);
  void Print() const {}

private:
  std::vector<std::unique_ptr<TTryResult>> fItems;
};

// One start-age trial of the government pensions.
struct TTryResultRetAge {
  std::int32_t FirstAge = 0, SecondAge = 0;
  double ValMinMainAccount = 0, ValMaxNetWorth = 0;
};

class TResultsListRetAge {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  const TTryResultRetAge& Get(int Index) const { return fItems.at(static_cast<std::size_t>(Index)); }
  void AddResult(std::int32_t aFirstAge, std::int32_t aSecondAge, double aValMinMainAccount,
                 double aValMaxNetWorth);
  // The trial of greatest net worth, and in iTryMaxMainAccount the one of greatest lowest main
  // account (earlier trials win ties); -1 and -1 for an empty list: the caller has no trial.
  int Analyze(int& iTryMaxMainAccount) const;
  void Print() const {}

private:
  std::vector<TTryResultRetAge> fItems;
};

}  // namespace zq
