#pragma once
// The carry-forward pools of the corporate engine: a pool is a balance account with one entry per
// year of origin; these routines sum the current party's amounts of a pool over its usable years
// and use an amount against it oldest first (non-capital losses with their fixed carry-forward
// windows), spend the dividend pools on the year's share redemptions treated as dividends, and give
// a party's adjusted aggregate investment income of the previous year. They run in the driver's
// context for the current party and YearCalc; missing entries and values read as 0.
//
// The use routines take a compute-only flag (the engine passes FirstRun): compute-only returns the
// balance that would be left and changes no entry.
#include <cstdint>

#include "foundation/ZQFnDecl_AcNum.h"

namespace zq {

class TAccount;
class TCDiv;
class TCorpRunContext;
class TParticipant;

// The party's entries before YearCalc: the start year's into AtStart, later ones into Available.
void SumPoolFromYear(const TCorpRunContext& c, const TAccount* Pool, std::int32_t StartYear, double& Available,
                     double& AtStart);
// Uses Amount against the entries after the start year (oldest first), then against the current
// year's amount; the balance left. Unless ComputeOnly the reduced entries and the current amount
// (into the YearCalc entry) are written.
double UsePoolFromYear(const TCorpRunContext& c, TAccount* Pool, std::int32_t StartYear, bool ComputeOnly,
                       double Amount, double CurrentAmount);

// The years a non-capital loss of the year of origin may be carried forward: 7 before 2004, 10 for
// 2004 and 2005, 20 from 2006.
int NonCapitalLossWindow(std::int32_t OriginYear);
// The losses still usable in YearCalc into Available, those reaching their window's end into
// Expiring.
void SumNonCapitalLossPool(const TCorpRunContext& c, const TAccount* Pool, double& Available, double& Expiring);
// As UsePoolFromYear over the usable losses; the current year's loss is written only outside
// compute-only and from the party's first projection year on.
double UseNonCapitalLossPool(const TCorpRunContext& c, TAccount* Pool, bool ComputeOnly, double Amount,
                             double CurrentLoss);

// One redemption being paid from the pools.
struct TRedemptionTake {
  double Amount = 0;     // number x price + commission
  double Remaining = 0;  // what the pools have not paid yet
};
// Takes the redemption's share of one pool: books it on the line and in the dividend item's
// redemptions treated as dividends of YearCalc, and sets the operation's percent (hundredths of a
// percent of the amount, halves to even).
void TakeFromLimit(TCorpRunContext& c, double& Pool, TAcNum Line, std::int32_t& OpPercent, TRedemptionTake& Take,
                   TCDiv* DivItem);
// Pays the current corporation's redemptions of YearCalc treated as dividends from the CDA, GRIP
// and LRIP pools in each redemption's order, and writes what the pools keep (CDA_D, GRIP_D, LRIP_D).
void PayRedemptionsFromPools(TCorpRunContext& c);

// The participant's adjusted aggregate investment income of the year before YearCalc.
double PrevYearAdjAggInvIncome(const TCorpRunContext& c, TParticipant* Participant);

}  // namespace zq
