#pragma once
// The settlor records of a trust whose income is attributed to its settlors: how they are made
// when the trust is first met, how settlors past their life expectancy leave the record, and how
// each settlor's share of the trust's portfolio is carried into the next year.
#include <cstdint>

namespace zq {

class TModelData;
class TTrust;
struct TPValRec;
struct TPValSettlor;
class TrustRunContext;

// One settlor record per settlor of the trust living in the plan year, in item order, each with
// its income and capital beneficiary entries and the first of the trust's settlor portfolios
// (entry 6242) whose "SettlorID" is the settlor's ID (its shares built); the records' portfolio
// values start at 0.
void MakeSettlorRecords(TModelData& md, TTrust& Trust, TPValRec& Rec);

// Removes the settlors whose life expectancy year is before Year and spreads their carried
// portfolio values (POWNext) evenly over the settlors that remain.
void DropDeadSettlors(TPValRec& Rec, std::int32_t Year);

// The settlors' next-year portfolio values of the current trust's record: each settlor's opening
// value plus its attributed income less its attributed expenses; what the trust's income (I1 less
// I1_PF_I) or expenses (E1 less E1_D) hold beyond the settlors' sums is spread evenly over them.
void CalcSettlorsPOWNext(TrustRunContext& c, TPValRec& Rec);

// The settlor's part of the year's settlor income of the trust's portfolios (entry 2232).
double SumListValues(TrustRunContext& c, const TPValSettlor& Settlor);

}  // namespace zq
