// Life-insurance needs of a personal plan: the lump sum on a participant that keeps the surviving
// partner's financial assets from running out (searched by trial recalculations of a temporary
// copy of the plan holding a trial policy), and what the estate needs at death.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Person.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/services/ZQFnNeedsSearch.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

namespace {

constexpr std::int32_t kPrimaryAccountEntry = 948;
constexpr std::int32_t kTrialPolicyEntry = 1464;
// Both search stages get this cap together with a count n of points or trials already spent, and
// the second stage restarts its count at 1, so it has its own allowance.
constexpr int kMaxTrials = 12;

// Puts a re-entrancy record back as it was, on every path.
struct TDoingRecRestore {
  TDoingRec& Rec;
  // The whole record is kept rather than just cleared at the end, so a calculation nested in
  // another hands the outer one its own values back.
  TDoingRec Saved;
  explicit TDoingRecRestore(TDoingRec& r) : Rec(r), Saved(r) {}
  ~TDoingRecRestore() { Rec = Saved; }
};

double LifeRound(double v) { return RoundToDecimals(v, 0); }

void Progress(TNeedsProgress* p, int Completed) {
  if (p) p->Completed = Completed;
}

// A dollar amount of the estate settings grown by the plan's inflation to the evaluation year.
double Grown(const TModelData* md, double Value, std::int32_t Year) {
  return GrowByValueOverTime(CurYear + 1, Year, &md->InflRate(), Value, 0, 1);
}

double WholeSetting(const TStringList& s, const char* Key) { return StrToFloatDefDot(s.Values(Key), 0); }

}  // namespace

// Discounts Value from YearLast back to YearFirst, both years included, by the return of the
// person's primary account; k scales the rate. At a rate of 5 and k of 1, 110250 over two years
// becomes 105000, then 100000. Without that account, or when YearLast lies before YearFirst, Value
// comes back unchanged.
double TModelData::ReduceByPortfolioRate(double Value, std::int32_t YearLast, std::int32_t YearFirst,
                                         std::int32_t PeopleID, double k) {
  auto* acc = ItemAs<TPortfolio>(FindByEntryIDOwned({kPrimaryAccountEntry}, PeopleID));
  if (!acc) return Value;
  const double r = acc->Rate;
  double rate = 0;  // a negative rate without a pay in the first year visited: no growth
  for (std::int32_t y = YearLast; y >= YearFirst; --y) {
    if (r >= 0) {
      rate = r;
    } else if (const TPay* p = acc->Ownership ? acc->Ownership->PayByYear(y) : nullptr) {
      // A negative account rate means the return is looked up year by year. A year without a pay
      // keeps the rate of the later year visited just before it.
      rate = GetAllocRefTotalReturn(p->Props(), y);
    }
    Value = Value / (1 + rate * k / 100);
  }
  return Value;
}

// Measures the existing cover and lets SearchLifeNeed find how much to add or take away. The
// header is cleared first and marked calculated at the end.
void TModelData::CalcLifeNeeds(TParticipant* Party, TNeedsProgress* psNeedsCalc) {
  if (!Party) return;
  auto* hdr = dynamic_cast<TInsNeedHdrKXL*>(FindInsNeedHdr(NEEDS_KX_L, Party->UID));
  if (hdr) {
    hdr->FCurVal = hdr->CurValLS = hdr->NeedLS = 0;
    hdr->NeedLSValid = hdr->Calculated = false;
  }
  // 2. The first of the principals to die and the survivor.
  TParticipant *P1 = nullptr, *P2 = nullptr;
  std::vector<TParticipant*> principals;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (!p) continue;
    // Trials write this field on participants, so leftovers are cleared before anything is
    // measured.
    p->LifeInsuranceNeedsTryValTransferredToPortfolio = 0;
    if (p->fStatus == 1 && IsPrincipalParty(p)) principals.push_back(p);
  }
  for (TParticipant* p : principals)
    if (!P1 || p->LifeExp < P1->LifeExp) P1 = p;  // the first met on equal dates
  for (TParticipant* p : principals)
    if (p != P1 && !P2) P2 = p;
  // The survivor's finances are watched from the year after the first death.
  const std::int32_t F = P1 ? YearOf(P1->LifeExp) + 1 : 0;
  const std::int32_t D = Party->LifeExpYear();
  const double CT = Balance ? std::max(0.0, Balance->FindVal("INS_LT", D, Party->ID, 0)) : 0;
  const double CL = Balance ? std::max(0.0, Balance->FindVal("INS_L", D, Party->ID, 0)) : 0;

  TDoingRecRestore doing(DoingLifeExp);
  DoingLifeExp.Act = true;

  double A = 0;
  // A search makes sense just for the principal who dies first and leaves a survivor; for others A
  // stays 0 and the need equals the existing cover.
  const bool search = P2 && P1 == Party && Balance;
  if (search) A = SearchLifeNeed(Party, P1, P2, F, D, CL, psNeedsCalc);
  if (hdr) {
    hdr->FCurVal = CT;
    hdr->CurValLS = CL;
    // A is a change relative to the existing cover: cover of 100000 and an A of -30000 give a need
    // of 70000.
    hdr->NeedLS = std::max(0.0, LifeRound(CL + A));
    hdr->NeedLSValid = search;
    hdr->Calculated = true;
  }
}

// Returns the change in cover, from -CL upwards, at which the survivor's lowest yearly assets come
// close to 0. Each trial puts an amount on a policy in a temporary copy, recalculates and reads
// the minimum again.
double TModelData::SearchLifeNeed(TParticipant* Party, TParticipant* P1, TParticipant* P2, std::int32_t F,
                                  std::int32_t D, double CL, TNeedsProgress* psNeedsCalc) {
  (void)P1;
  // With automatic withdrawals set for either person, each trial recalculates the whole balance;
  // otherwise the policy is swapped in and out of the balance and a shorter recalculation follows.
  const bool full = P2->TaxVal(TAX_RETWDAUTO) > 0 || P2->TaxVal(TAX_ASSETWDAUTO) > 0 ||
                    Party->TaxVal(TAX_RETWDAUTO) > 0 || Party->TaxVal(TAX_ASSETWDAUTO) > 0;
  const std::int32_t last = P2->LifeExpYear() - 1;
  auto minOf = [&](const TModelData* m, const char* Account, std::int32_t PartyID) {
    TIndDblObjRec r;
    m->Balance->AccountMin(Account, F, last, PartyID, r);
    r.Val = LifeRound(r.Val);
    return r;
  };
  const TIndDblObjRec base = minOf(this, "FA1", P2->ID);
  const double Y0 = base.Val;
  // Without a shortfall there is still work to do when cover exists, because part of it may be
  // more than needed.
  if (Y0 >= 0 && CL == 0 && minOf(this, "FA1_PF", P2->ID).Val >= 0) return 0;

  // 8. The trial copy, freed at the end.
  std::unique_ptr<TModelData> copy = needs::NewTrialCopy(*this);
  if (!copy) return 0;
  copy->DoingLifeNeeds.Act = true;
  copy->DoingLifeNeeds.PartyID = Party->ID;
  copy->DoingLifeNeeds.Year = D + 1;
  TParticipant* cParty = copy->GetParticipantByID(Party->ID);
  TParticipant* cP2 = copy->GetParticipantByID(P2->ID);
  if (!cParty || !cP2) return 0;

  // 9. The trial policy of the insured.
  auto* policy = ItemAs<TInsurance>(needs::NewTrialPolicy(*copy, kTrialPolicyEntry, cParty));
  if (!policy) return 0;
  if (policy->Expense) {
    needs::TEntryPayGuard payType(policy->Expense->oEntry);
    policy->Expense->AdjustPays(nullptr, false, true);
  }
  if (Balance->FindVal("I1_INS_L", F, P2->ID, 0) != 0) {
    if (policy->Expense) policy->Expense->SetValue(0);
    for (TFinItem* c : {policy->Expense, policy->Premiums, policy->CashVal}) needs::SetAllPays(c, 0.001);
  }
  TPortfolioX* inv = nullptr;
  // Each trial clears the transfers into the investment account, so the original pays are cloned
  // here beforehand.
  std::vector<std::unique_ptr<TPay>> initPays;
  if (const std::string id = SpecProps.Values("InvPortfolioID"); !id.empty()) {
    inv = ItemAs<TPortfolioX>(copy->FindByID(StrToIntDef(id, -1)));
    if (inv && inv->IsPrimaryAccount()) inv = nullptr;
    if (inv && inv->TransIn && inv->TransIn->Pays())
      for (const TPay* p : *inv->TransIn->Pays()) initPays.push_back(p->Clone());
  }

  bool firstTrial = true;
  TIndDblObjRec lastMin = base;
  auto trial = [&](double x, const char* Account) {
    // The previous trial's policy must leave the balance before its amount changes, so that what
    // is removed matches what was added. The first trial has nothing to remove.
    if (!full && !firstTrial) copy->DelFromBalance(policy, 9999, false);
    firstTrial = false;
    policy->SetValue(x);
    needs::SetAllPays(policy->BenefVal, x);
    policy->ApplyRate();
    if (inv && inv->TransIn) {
      inv->TransIn->ClearPays(0);
      if (policy->Benefits && policy->Benefits->Pays())
        for (const TPay* bp : *policy->Benefits->Pays()) {
          const std::int32_t y = bp->Year();
          const TPay* init = nullptr;
          for (const auto& ip : initPays)
            if (ip->Year() == y) init = ip.get();
          inv->SetTransInInsuranceInvest(y, cP2, x, init);
          const TPay* tp = inv->TransIn->PayByYear(y);
          if (tp && !inv->ContribChecked(cP2->ID))
            for (int k = 0; k < tp->Count(); ++k)
              if (auto* pp = dynamic_cast<TParticipant*>(tp->Get(k)->Party))
                pp->LifeInsuranceNeedsTryValTransferredToPortfolio = x * tp->Get(k)->Share / 100;
        }
      inv->ApplyRate();
    }
    if (!full) copy->AddToBalance(policy, 9999, false);
    if (full)
      copy->CalcBalance(-1, true, false, true, -1);
    else
      copy->CalcPfBalance(true, -1);
    // The year of the minimum is kept along with its value, since the first estimate is discounted
    // from that year.
    lastMin = minOf(copy.get(), Account, cP2->ID);
    return lastMin.Val;
  };

  needs::TTrialPoints points;
  auto runTrial = [&](const char* Account) { return [&trial, Account](double v) { return trial(v, Account); }; };
  // One stage of the search on Account from the points held; Floor is -CL in the first stage.
  auto stage = [&](const char* Account, double& x, double& y, int& n, double Floor) {
    needs::RunStage(points, runTrial(Account), x, y, n, kMaxTrials, Floor, 1, INFINITY, psNeedsCalc);
    Progress(psNeedsCalc, 14);
    // If the stage ends more than 1000 from zero, the estimate is taken without another trial. The
    // exception is an amount at the floor with assets still positive, as it cannot go lower.
    if (std::abs(y) > 1000 && (x > Floor || y <= 0)) x = points.Estimate();
  };

  // The plan as it stands counts as the trial with no change in cover.
  points.Add(0, Y0);
  int n = 0;
  double x = 0, y = Y0;
  // With cover and a surplus, the first trial removes all the cover: a CL of 300000 gives an x of
  // -300000. If assets stay positive even then, the next block is skipped.
  if (CL > 0 && Y0 > 0) {
    n = 1;
    x = -CL;
    y = trial(x, "FA1");
    points.Add(x, y);
  }
  if (x > -CL || y <= 0) {
    ++n;
    const bool onePoint = points.Count() == 1;
    x = LifeRound(points.Estimate());
    // A lone point gives a shortfall in money of the year it occurs, so it is discounted to year
    // F.
    if (onePoint) x = ReduceByPortfolioRate(x, lastMin.Ind, F, P2->ID, 1);
    y = trial(x, "FA1");
    points.Add(x, y);
  }
  stage("FA1", x, y, n, -CL);

  // Second stage on the survivor's financial assets without the primary account.
  double s = x;
  double V = minOf(copy.get(), "FA1_PF", cP2->ID).Val;
  if (V < 0) {
    // The held points measure FA1 and cannot be mixed with values of FA1_PF.
    points.Clear();
    n = 1;
    points.Add(s, V);
    stage("FA1_PF", s, V, n, 0);
  }
  Progress(psNeedsCalc, 26);
  // The larger amount is returned so that the demands of both accounts count.
  return std::max(s, x);
}

// Adds up what the estate must pay in year Ye, then replaces the sum when bequests exceed the
// liquid assets. Without estate settings it leaves early, with EstCalculated still false.
void TModelData::CalcEstNeeds(TParticipant* Party, TInsNeedHdrKXL* aInsNeedHdr, std::int32_t aYear,
                              bool SubstractInsEst, bool /*DoRound*/) {
  if (!Party) return;
  TInsNeedHdrKXL* hdr = aInsNeedHdr ? aInsNeedHdr : dynamic_cast<TInsNeedHdrKXL*>(FindInsNeedHdr(NEEDS_KX_L, Party->UID));
  if (!hdr) return;
  hdr->NeedEst = 0;
  hdr->EstCalculated = false;
  TDoingRecRestore doing(DoingLifeExp);
  DoingLifeExp.Act = true;
  const std::int32_t Ye = aYear >= 1 ? aYear : Party->LifeExpYear();
  auto val = [&](const char* Account) { return Balance ? Balance->FindVal(Account, Ye, Party->ID, 0) : 0.0; };
  hdr->CurValEst = val("INSEST");
  TFinItem* estate = Balance ? Balance->EstateWills.Find(Party->ID) : nullptr;
  if (!estate) return;
  const TStringList& s = estate->SpecProps();
  double X = 0;
  double XRate = -1;  // a fee given as a percentage: the fraction of the liquid assets
  if (const std::string ex = s.Values("EXECUTOR"); !ex.empty() && ex.back() == '%') {
    const double pc = StrToFloatDefDot(ex.substr(0, ex.size() - 1), NAN);
    // "3%" gives 0.03; text before the sign that is not a number falls back to 5 percent.
    XRate = std::isfinite(pc) ? pc / 100 : 0.05;
  } else {
    X = Grown(this, WholeSetting(s, "EXECUTOR"), Ye);
  }
  const double T = s.Values("TRUSTEE") == "1" ? Grown(this, WholeSetting(s, "TRUSTEEVAL"), Ye) : 0;
  double S = WholeSetting(s, "SUPPORT");
  if (s.Values("COLA") == "1") S = Grown(this, S, Ye);
  const double I = SubstractInsEst ? val("INSEST") : 0;
  const double FU = Grown(this, WholeSetting(s, "FUNERAL"), Ye);
  const double LE = Grown(this, WholeSetting(s, "LEGAL"), Ye);
  const double EQ = WholeSetting(s, "EQSPS");
  const double L = val("A1_PF") - val("LPF") + val("A1_BA") + val("E1_IT");
  // A percentage fee has to wait until L is known, and is nil when L is negative.
  if (XRate >= 0) X = std::max(0.0, L) * XRate;
  const double Sh = L > 0 ? 0 : std::abs(L);
  const double B = val("BQST") + val("SBQST");
  hdr->NeedEst = val("E1_IT") + val("USEST") + val("PROB") + val("ESTL") + val("LPF") + FU + LE + X + T + S + EQ - I + Sh;
  double R = L - B - val("E1_IT") - val("USEST") - val("PROB") + val("INSEST") - val("ESTL") - FU - LE - X - EQ - S;
  if (s.Values("WILL") == "1") {
    R -= T;
  } else {
    double P = val("SPSPREF");
    // The preferential share is limited to what remains: 200000 against an R of 150000 takes
    // 150000, and against a negative R takes nothing.
    if (P > R) P = R < 0 ? 0 : R;
    R -= P;
  }
  // With L at 100000, bequests of 150000 and funeral costs of 20000 alone, R is -70000, so the
  // need becomes 70000 instead of 20000.
  if (R < 0 && L - B < 0) hdr->NeedEst = std::abs(R);
  hdr->EstCalculated = true;
}

}  // namespace zq
