#pragma once
// What the year-end steps of the corporate engine share: publishing the party's running cash on
// its portfolio's pays and the call of the automatic pay-down of liabilities.
namespace zq {

class TCorpRunContext;

// The portfolio's ownership pay of the year (when there is one, and when Ownership) and its value
// before the automatic pay-downs (created when missing) take the running cash S.POWNext.
void CorpPublishRunningCash(TCorpRunContext& c, bool Ownership = true);

// The automatic pay-down of the party's liabilities and, with ContribCash, the contributions from
// its spare cash, with ValPF available; Liabilities says whether liabilities are paid down here.
void CorpAutoPayDown(TCorpRunContext& c, double ValPF, bool ContribCash, bool Liabilities);

// The party pays its liabilities down before its dividends (its tax value TAX_LIABAUTOPDBD is 1).
bool CorpPaysDownFirst(const TCorpRunContext& c);

}  // namespace zq
