// Figures for summary pages read from a recalculated plan: the principals' income tax, the
// yearly ratios of personal and corporate plans, the value-weighted return of the investment
// accounts and its manual override.
#include <array>
#include <cfloat>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

namespace {

// A primary account that works as a bank account: it has no holdings of its own.
bool RatioBanking(const TPortfolio* p) { return p && p->IsBankingAccount; }

// The MarketValue child of the account's guaranteed-withdrawal part; nil without the part.
TFinItem* RatioGMWBMarketValue(const TPortfolio* p) {
  // A null p passes through as null, so a caller may hand in the result of a failed cast.
  const TGMWP* g = p ? ItemAs<TGMWP>(p->GMWB) : nullptr;
  return g ? g->MarketValue : nullptr;
}

}  // namespace

namespace {

// A value of the balance for some people in a year; 0 for a missing account, year or person.
double RatioVal(const TBalance* b, const std::string& Acc, std::int32_t Year,
                std::span<const std::int32_t> IDs) {
  const TAccount* a = b ? b->Find(Acc) : nullptr;
  return a ? a->FindValX(Year, IDs) : 0;
}

// Accounts missing from the balance add 0, so a misspelt code shrinks the sum without any error.
double RatioSum(const TBalance* b, std::initializer_list<const char*> Accs, std::int32_t Year,
                std::span<const std::int32_t> IDs) {
  double s = 0;
  for (const char* acc : Accs) s += RatioVal(b, acc, Year, IDs);
  return s;
}

double R2(double x) { return RoundToDecimals(x, 2); }

// Rounded to a whole number, a half to the even neighbour.
double Whole(double x) { return std::nearbyint(x); }

// The ids come in participant order, and the result is empty when the model has no principals.
std::vector<std::int32_t> RatioPrincipalIDs(const TModelData& md) {
  std::vector<std::int32_t> ids;
  for (int i = 0; i < md.Participants.Count(); ++i)
    if (md.IsPrincipalParty(md.Participants.Get(i))) ids.push_back(md.Participants.Get(i)->ID);
  return ids;
}

}  // namespace

// Balance is used without a check, so the plan must be calculated before this is called for a
// model with principals.
double TModelData::GetTotalPrincipalTaxes() {
  double total = 0;
  for (std::int32_t id : RatioPrincipalIDs(*this)) total += Balance->FindValSumm("E1_IT", id, 0);
  return total;
}

// Covers the principals as a pair, from CurYear to the later of their last years. Each year gets
// an entry in all six lists, a fixed figure standing in where the divisor is 0. Without a first
// principal the lists and LastYear are left as they were.
void TModelData::CalcSummaryRatiosKX(TIndDblList& Ratio1, TIndDblList& Ratio2, TIndDblList& Ratio3,
                                     TIndDblList& Ratio4, TIndDblList& Ratio5, TIndDblList& Ratio6,
                                     std::int32_t& LastYear) {
  std::array<std::int32_t, 2> arr{};
  // GetPrincipalPartiesArr marks an empty slot with -10000, so that value must not reach
  // GetParticipantByID.
  GetPrincipalPartiesArr(arr);
  TParticipant* P1 = arr[0] != -10000 ? GetParticipantByID(arr[0]) : nullptr;
  TParticipant* P2 = arr[1] != -10000 ? GetParticipantByID(arr[1]) : nullptr;
  if (!P1) return;
  LastYear = P1->LifeExpYear();
  if (P2 && P2->LifeExpYear() > LastYear) LastYear = P2->LifeExpYear();
  // The array has a fixed size of two, so -1 fills the place of a missing second principal.
  const std::array<std::int32_t, 2> ids{P1->ID, P2 ? P2->ID : -1};
  const TBalance* b = Balance.get();

  TFinItemList residences;
  FindByEntryID(&residences, {1, 95, 57, 184, 242, 298}, false);
  // The expense items are gathered once, before the year loop, which then only looks up each
  // year's payment.
  std::vector<TFinItem*> opex;
  for (TFinItem* r : residences) {
    const TAsset* residence = ItemAs<TAsset>(r);
    if (TFinItem* e = residence ? residence->OperatingExp : nullptr) opex.push_back(e);
  }

  for (std::int32_t Y = CurYear; Y <= LastYear; ++Y) {
    auto v = [&](const char* acc) { return RatioVal(b, acc, Y, ids); };
    // Floored at 0, so a year whose deductions exceed I1 takes the fixed figures below instead of
    // a negative ratio.
    const double B = MaxZero(v("I1") - RatioSum(b, {"I1_SALES", "I1_HM", "I1_PP", "I1_DB"}, Y, ids));
    const double L = v("L");
    const double A1 = v("A1");
    // A debt of 500 or less gives a flat 100, which keeps a tiny divisor from producing a huge
    // ratio. With A1 250000 and L 100000 the result is 2.5.
    Ratio1.PutVal(Y, std::fabs(L) <= 500 ? 100 : MaxZero(R2(A1 / L)));
    Ratio2.PutVal(Y, B != 0 ? MaxZero(R2(v("CF") * 100 / B)) : 30);
    // The current year counts only the months left, the running one included: CurMonth 10 gives 13
    // - 10 = 3. Later years count 12.
    const double M = Y == CurYear ? 13 - CurMonth : 12;
    // Average monthly spending: E1 less the listed accounts, divided by the months of the year.
    // Dividing by 12 in a part year would understate it.
    const double S =
        (v("E1") - RatioSum(b,
                            {"E1_A_P", "E1_CA_P", "E1_H_P", "E1_JP_P", "E1_JV_P", "E1_P_P", "E1_PC_P",
                             "E1_RP_P", "E1_TRS_P", "-2277", "-2269", "-2271", "-2281", "-2285", "-2289",
                             "-2293", "-2297", "-2309", "-2301", "-2305", "-2313"},
                            Y, ids)) /
        M;
    // The number of months the two balances would last at that spending: 30000 against 5000 a
    // month gives 6.
    Ratio3.PutVal(Y, S != 0 ? MaxZero(R2((v("FA1_BA") + v("FA1_PF")) / S)) : 6);
    double residenceShare = 0;
    for (TFinItem* e : opex)
      if (const TPay* pay = e->PayByYear(Y)) {
        // The percentage sits in the payment's comma-separated properties. A missing or unreadable
        // one becomes 0, and the payment then adds nothing.
        const double p = StrToFloatDefDot(GetNthToken(pay->Props(), ",", 7), 0);
        const double part = pay->Val() * (p / 100);
        // With a payment of 12000, p of 50 and shares of 60 and 40, part is 6000 and the sum grows
        // by 3600 + 2400.
        residenceShare += part * pay->ShareVal(ids[0]) / 100 + part * pay->ShareVal(ids[1]) / 100;
      }
    const double H = v("E1_DB_H") + residenceShare + v("E1_H_E_TX") + v("E1_H_E_CF");
    Ratio4.PutVal(Y, B != 0 ? MaxZero(R2(H * 100 / B)) : 30);
    Ratio5.PutVal(Y, B != 0 ? MaxZero(R2(v("E1_DB") * 100 / B)) : 35);
    Ratio6.PutVal(Y, A1 != 0 ? MaxZero(R2(v("FA1") * 100 / A1)) : 1);
  }
}

// Works for one participant, starting at that participant's own current year. Unlike
// CalcSummaryRatiosKX it empties the lists first and, apart from Ratio1, writes no entry for a
// year whose divisor rounds to 0. A null P leaves the lists empty and LastYear unchanged.
void TModelData::CalcSummaryRatiosRJ(TIndDblList& Ratio1, TIndDblList& Ratio2, TIndDblList& Ratio3,
                                     TIndDblList& Ratio4, TIndDblList& Ratio5, TIndDblList& Ratio6,
                                     TParticipant* P, std::int32_t& LastYear) {
  for (TIndDblList* r : {&Ratio1, &Ratio2, &Ratio3, &Ratio4, &Ratio5, &Ratio6}) r->Clear();
  if (!P) return;
  const std::int32_t F = P->GetCurrentYear();
  LastYear = P->LifeExpYear();
  const std::array<std::int32_t, 1> ids{P->ID};
  const TBalance* b = Balance.get();
  // Null for a person, whose Ratio1 then stays at 0, as it does for a corporation flagged as
  // holding.
  auto* corp = dynamic_cast<TCorporation*>(P);
  // One amount for the whole plan, added to the divisor of Ratio4 in each year. It stays 0 when no
  // such item exists.
  double contrSurplus = 0;
  if (TFinItem* plan = FindByEntryID(std::vector<std::int32_t>{5859}))
    contrSurplus = StrToFloatDefDot(plan->SpecProps().Values("ContrSurpl"), 0);

  for (std::int32_t Y = F; Y <= LastYear; ++Y) {
    auto v = [&](const char* acc, std::int32_t year) { return RatioVal(b, acc, year, ids); };
    const double R = RatioSum(b,
                              {"I1_SALES", "I_HM", "I1_PP", "I1_CB_S", "I1_JP_S", "I1_PC_S", "I1_RP_S",
                               "I1_RS_S", "I1_XA_S", "I1_DB"},
                              Y, ids);
    // Written first so that Ratio1 has an entry for each year even when the cases below don't
    // apply.
    Ratio1.PutVal(Y, 0);
    if (corp && !corp->fHolding) {
      const double G = v("GROSSINC", Y) + v("GROSSRNT", Y);
      // The test uses the rounded value but the division the exact one, so a divisor of 0.4 counts
      // as zero while 0.6 is used as it is.
      if (Whole(G) != 0) Ratio1.PutVal(Y, R2((v("TI_RNT", Y) + v("TI_BUS", Y)) / G));
    }
    // Looks one year ahead, and in the first year takes off L1_CDBT. With 50000 next year and
    // 20000 taken off, D is 30000, and assets of 60000 give 2. In the last year the lookup goes
    // past LastYear, and a year absent from the balance gives 0 and no entry.
    double D = v("E1_DB", Y + 1);
    if (Y == F) D -= v("L1_CDBT", F);
    if (Whole(D) != 0) Ratio2.PutVal(Y, R2((v("A1_LI", Y) + v("A1_BA", Y) + v("A1_PF", Y)) / D));
    const double A1 = v("A1", Y);
    const double L1 = v("L1", Y);
    if (Whole(A1) != 0) Ratio3.PutVal(Y, R2(L1 / A1));
    const double C = v("T100s3849", Y) + contrSurplus;
    if (Whole(C) != 0) Ratio4.PutVal(Y, R2(MaxZero(L1 / C)));
    // Floored at 0 and shared by Ratio5, as divisor, and Ratio6, as numerator. A year with nothing
    // left gets no Ratio5.
    const double N = MaxZero(v("I1", Y) - R);
    if (Whole(N) != 0) Ratio5.PutVal(Y, R2(v("E1_D", Y) / N));
    if (Whole(A1) != 0) Ratio6.PutVal(Y, R2(N / A1));
  }
}

// Sums value times return and divides by total value: 60000 at 5 and 40000 at 3 give 4.2. PID 0
// means the principals' accounts, and Year -1 means today's values in the current year.
double TModelData::CalcPortAverageRate(std::int32_t PID, std::int32_t Year) {
  const std::int32_t Y = Year == -1 ? std::int32_t(CurYear) : Year;
  TFinItemList accounts;
  const TItemClassAr classes{ItemClassOf(icl::TPortfolio)};
  if (PID == 0) {
    std::vector<std::int32_t> owners = RatioPrincipalIDs(*this);
    // Owner id -1 is searched as well, so accounts filed under it are not lost from the
    // principals' average.
    owners.push_back(-1);
    FindByClassInheritsOwnedX(&accounts, classes, owners, false);
  } else {
    FindByClassInheritsOwned(&accounts, classes, PID, false);
  }
  double W = 0, T = 0;
  for (TFinItem* a : accounts) {
    TPortfolio* p = ItemAs<TPortfolio>(a);
    if (p && !p->IsBankingAccount) {
      double w = a->Value();
      std::string text = p->CURHOLD;
      // The year's payment supplies the allocation when there is one, otherwise CURHOLD does. The
      // payment's value becomes the weight only for an explicitly requested year.
      if (const TPay* pay = a->Ownership ? a->Ownership->PayByYear(Y) : nullptr) {
        text = pay->Props();
        if (Year != -1) w = pay->Val();
      }
      W += w;
      T += GetAllocRefTotalReturn(text, Y) * w;
    }
    // Stands outside the banking test, so this part counts for a banking account too. Its weight
    // is CurVal whatever the year.
    if (TFinItem* mv = RatioGMWBMarketValue(p); mv && mv->Pays() && !mv->Pays()->Empty()) {
      const double v = StrToFloatDefDot(mv->SpecProps().Values("CurVal"), 0);
      if (v > 0) {
        W += v;
        if (const TPay* pay = mv->PayByYear(Y)) T += v * GetAllocRefTotalReturn(pay->Props(), Y);
      }
    }
  }
  // A total weight of 0 skips the division, so a party without accounts gets 0.
  return W > 0 ? T / W : T;
}

// Gives all non-banking accounts of the party one allocation text carrying PrRate. PID goes
// straight to the search, without the special meaning CalcPortAverageRate gives to 0.
void TModelData::SetPortAverageRate(double PrRate, std::int32_t PID) {
  const std::string text = "1|0|100|" + TPortAllocation::GetBasicStr(0, 0, 0, PrRate, 0, 0, 0);
  TFinItemList accounts;
  FindByClassInheritsOwned(&accounts, TItemClassAr{ItemClassOf(icl::TPortfolio)}, PID, false);
  for (TFinItem* a : accounts) {
    TPortfolio* p = ItemAs<TPortfolio>(a);
    if (!p || p->IsBankingAccount) continue;
    p->CURHOLD = text;
    // The payments need the text as well as CURHOLD, because CalcPortAverageRate prefers a
    // payment's text and would otherwise keep reading the old allocation.
    if (a->Ownership && a->Ownership->Pays())
      for (TPay* pay : *a->Ownership->Pays()) pay->SetProps(text);
    // This is the mark IsManualPortfRetUsed looks for, so name and value must match there.
    a->SpecProps().SetValue("RAManualPortfRet", "1");
    p->CalcRates(true);
    a->NotifyEdit();
    a->FinishEdit();
  }
}

bool TModelData::IsManualPortfRetUsed() {
  TFinItemList accounts;
  FindByClassInherits(&accounts, ItemClassOf(icl::TPortfolio), false);
  for (TFinItem* a : accounts)
    if (a->SpecProps().Values("RAManualPortfRet") == "1") return true;
  return false;
}

// Weights by value across accounts and years, so an account counts once for each year in range.
// 100000 at 4 and 110000 at 6 the next year give 1060000 / 210000, about 5.05. PortValueSum
// returns the divisor.
double TModelData::GetAllYearsTotalPortfoliosWeightedReturn(std::int32_t PartyID, bool IncludeImported,
                                                            std::int32_t YearTo, double& PortValueSum) {
  PortValueSum = 0;
  double T = 0;
  std::vector<std::int32_t> entries;
  switch (FProduct) {
    case PROD_RJ: entries = {948, 2232, 1063, 1062}; break;
    case PROD_GQ: entries = {948, 2232}; break;
    default:
      entries = {948, 2232, 1239, 1132, 1307, 5098, 1375, 2333, 1068, 6105, 6180, 1070, 6213, 6245};
      break;
  }
  TFinItemList accounts;
  FindByEntryIDOwned(&accounts, entries, PartyID, false);
  for (TFinItem* a : accounts) {
    if (RatioBanking(ItemAs<TPortfolio>(a)) || !a->Ownership || !a->Ownership->Pays()) continue;
    for (const TPay* pay : *a->Ownership->Pays()) {
      // YearTo -1 means no upper limit, and past years are left out in either case.
      if (pay->Year() < CurYear || (YearTo != -1 && pay->Year() > YearTo)) continue;
      const double v = PartyID == -1 ? pay->PrincPartyNomVal() : pay->PartyNomVal(PartyID);
      if (v <= 0) continue;
      PortValueSum += v;
      T += v * GetAllocRefTotalReturn(pay->Props(), pay->Year());
    }
  }
  // Both prefixes are read whatever the product, under keys such as RJIPSWR12 for party 12. YearTo
  // has no effect on these lines.
  if (IncludeImported)
    for (const char* prefix : {"RJ", "GQ"}) {
      std::string lines = SpecProps.Values(std::string(prefix) + "IPSWR" + std::to_string(PartyID));
      std::size_t at = 0;
      while (at < lines.size()) {
        std::size_t end = lines.find_first_of("\r\n", at);
        if (end == std::string::npos) end = lines.size();
        const std::string line = lines.substr(at, end - at);
        // Steps over one break character. A CR LF pair therefore yields an empty line in between,
        // which the next test skips.
        at = end + 1;
        if (line.empty()) continue;
        const double v = StrToIntDef(GetNthToken(line, ":", 1), 0);
        const double r = StrToFloatDefDot(GetNthToken(line, ":", 2), 0);
        PortValueSum += v;
        T += v * r;
      }
    }
  return PortValueSum > 0 ? T / PortValueSum : T;
}

}  // namespace zq
