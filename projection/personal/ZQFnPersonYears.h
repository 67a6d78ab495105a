#pragma once
// What the personal engines (the Canadian and the US one) share about the persons of the years:
// the years that project a person, and the couple's joint main account across them.
#include <cstdint>

namespace zq {

class TAccount;
class TFinItem;
class TModelData;
class TPay;
class TPortfolioBaseShares;

// The person's value in Account (one date a year) at the end of the last year before Year among
// its first YearIndex dates that holds the person: the years between, which did not project the
// person, leave it as it was. False when none does.
// FromYear, when given, takes the year of that date.
bool LastValueOfPerson(const TAccount* Account, int YearIndex, std::int32_t Year, std::int32_t PeopleID,
                       double& Value, std::int32_t* FromYear = nullptr);
// The index of the first year of DrivingAccount (the persons of the years) that holds at most one
// principal living through it: where a couple's joint holding ends. The count of its years when
// every year holds two.
int JointHoldingEnd(const TModelData& Model, const TAccount* DrivingAccount);
// The pay of the joint main account's ownership (Ownership) that the year of index YearIndex of
// DrivingAccount starts from: the pay of the latest year before it that the run projected and that
// holds one. The pays of the years between, which no year projects, hold nothing a run wrote: the
// account's value waits in the pay of the last year projected, as a person's cash does. Nil in
// the first year, and when no earlier projected year holds a pay.
const TPay* JointPayBefore(const TFinItem* Ownership, const TAccount* DrivingAccount, int YearIndex);
// The person's part of a joint main account worth JointValue today when the joint holding ends in
// the first year (EndIndex, the index of the year it ends, is 0): an equal part among the
// principals living in it; 0 for anyone else, or when the holding lasts past the first year.
double JointShareOfToday(const TModelData& Model, const TAccount* DrivingAccount, int EndIndex, std::int32_t PeopleID,
                         double JointValue);

// Makes the share records of Own hold Value at Cost, spread over its records by their shares, as
// an own account opened from a principal's part of the joint main account holds that part at the
// part's cost rather than at the records of its value today, which the joint holding took in.
void HoldAtCost(TPortfolioBaseShares& Own, double Value, double Cost);
// The cost of the share records of the joint main account.
double SharesCost(const TPortfolioBaseShares& Account);

}  // namespace zq
