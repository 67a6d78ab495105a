#pragma once
// The automatic distribution of a trust's income of a year. The trust's automatic-withdrawals
// item (entry -8123) names for each beneficiary an amount of the year, fixed (amount type 0) or a
// percentage of the distributable total (type 1), and the trust may aim at an optimized income
// for a beneficiary; its setting "DisTypes" lists the income types the trust distributes. The
// distribution serves the beneficiaries with fixed amounts first, then the others, each from the
// income pools by type as they run down, and writes what each receives as the pay of the trust's
// taxation year on the beneficiary's allocation item of that type.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class TModelData;
class TParticipant;
class TTrust;
class TTrAutoWD;
class TTrustDistributions;
class TTrBenefAllocation;
class TrustRunContext;

// The pool account of an income type; nil for the types without a pool (4, 5, 9) and numbers
// that are no type.
const char* TrustIncomePoolAccount(int IncomeType);

// The state of one distribution and its routines.
class TTrustIncomeDistribution {
public:
  TTrustIncomeDistribution(TModelData& md, TTrust& Trust, std::int32_t Year);

  // The whole distribution; nothing while the trust is a graduated-rate estate (outside the
  // taxable-year run), without its automatic-withdrawals item, or outside its automatic years.
  void Run();

  // The distributable total of the listed types (a type listed twice counts twice; with the
  // capital type listed, at least the capital pool).
  double TotalOf(const std::string& Types) const;
  // The beneficiaries, those with fixed amounts first (each group in its order).
  void OrderBeneficiaries();
  // The amount type of a beneficiary: 0 fixed, 1 percentage (its stored type truncated to a byte).
  std::uint8_t AmountType(const TParticipant* Benef) const;
  // Distributes to the current beneficiary over its allocation items of the listed types.
  void DistributeToBeneficiary(const std::string& Types, double& aRemaining, bool Gross, bool Add);
  // The current beneficiary's allocation items of the listed types, in the order of the text.
  void ParseDistributionTypes(const std::string& Types);
  // One allocation: the lesser of Amount and Pool x Ratio written on the item.
  void AllocateToBeneficiary(TTrBenefAllocation* Item, double& aAmount, double& aPool, bool Add);
  // The beneficiary's amount of the year, less, in the month after the graduated-rate period,
  // what the trust has already paid in cash since 1 January.
  double BenefAmountForYear(const TParticipant* Benef) const;
  // The ratio of the current beneficiary: its share of what is free (percentage) or of all fixed
  // amounts still to serve (fixed amounts), 0 when that base is below 1. Position is the
  // beneficiary's index in Benefs.
  double RatioFor(std::size_t Position, std::uint8_t Type) const;

  TModelData& md;
  TTrust& Trust;
  std::int32_t Year;
  TTrAutoWD* AutoWD = nullptr;
  TTrustDistributions* Dist = nullptr;
  std::string DisTypes;
  std::array<double, 11> Pools{};  // by income type; 0 for the types without a pool
  std::vector<TParticipant*> Benefs;
  TParticipant* Benef = nullptr;
  bool HasPercent = false;
  double Total = 0;
  double Used = 0;
  double Amount = 0;
  double Remaining = 0;
  double OptVal = 0;
  double Ratio = 0;
  std::vector<TTrBenefAllocation*> Items;
};

// The automatic distribution of the trust's income of the year.
void DistributeTrustIncome(TrustRunContext& c, std::int32_t Year, TTrust& Trust);

// M = the lesser of A and B; both lose M (not below 0).
void ReduceBothByMin(double& A, double& B);

}  // namespace zq
