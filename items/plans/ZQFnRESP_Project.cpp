// The yearly projection of an education savings plan: education and withdrawal years, the
// lifetime contribution limit, the federal and provincial grants, equal withdrawals found by
// search, scholarships, the taxable parts of the withdrawals, the ownership by beneficiary and the
// payers of the children's education.
#include <algorithm>
#include <cfenv>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnRESP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// The halved step in SearchEqualWithdrawals can reach 0, after which the amount no longer moves;
// this cap then ends the loop.
constexpr int kRsMaxSearchPasses = 100;

// The nearest whole number, halves to even.
double RsRoundEven(double v) {
  // nearbyint follows the thread's current rounding mode, so the mode is set for this one call and
  // put back afterwards. 2.5 gives 2 and 3.5 gives 4.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(v);
  std::fesetround(mode);
  return r;
}

// Compares who pays, not how much: equal counts plus each payer of a found in b, which holds as a
// set comparison while a names no party twice.
bool RsSameParties(const TPay* a, const TSharesList* b) {
  if (a->Count() != b->Count()) return false;
  for (int i = 0; i < a->Count(); ++i)
    if (!b->Find(a->Get(i)->Party)) return false;
  return true;
}

// A missing parent or model counts as 0 income, which puts the family in the lowest income band of
// CalcGrants.
double RsFamilyIncome(TModelData* md, std::int32_t Year) {
  if (!md) return 0;
  TParticipant* p1 = nullptr;
  TParticipant* p2 = nullptr;
  md->GetPrincParties(p1, p2);
  return (p1 ? p1->NetIncomeVals.GetVal(Year) : 0) + (p2 ? p2->NetIncomeVals.GetVal(Year) : 0);
}

}  // namespace

double TRESP::PlanValueInYear(std::int32_t Year) const {
  const TPay* p = Ownership ? Ownership->PayByYear(Year) : nullptr;
  return p ? p->NomVal() : 0;
}

// The withdrawal of the whole plan in that year, for all its payers together, not for one
// beneficiary.
double TRESP::WithdrawalInYear(std::int32_t Year) const {
  const TPay* p = Withdraw ? Withdraw->PayByYear(Year) : nullptr;
  return p ? p->NomVal() : 0;
}

// The result of PayByYearEx is used without a null check, unlike that of PayByYear: the search
// relies on getting a pay for years that had no withdrawal yet.
void TRESP::SetBeneficiaryWithdrawal(const TRRSPBeneficiary& B, std::int32_t Year, double Amount) {
  if (!Withdraw) return;
  Withdraw->PayByYearEx(Year)->AddOrSetPartyNomVal(B.Party, Amount);
}

// The order matters: contributions are rebuilt before the grants computed from them, and
// withdrawals are cleaned up before any projection. The base class does the projection itself,
// inside the equal search or in step 13, and the taxable parts are split afterwards, from the
// withdrawals it leaves.
void TRESP::ApplyRate() {
  const std::int32_t Y0 = CurYear;
  const std::int32_t endYear = YearOf(dtEnd());
  TRRSPBeneficiaryList& benefs = *RESPBeneficiaries;
  // 1.
  if (TaxInc1) TaxInc1->ClearPays();
  // Keeps step 12 from searching equal amounts in a family plan with several beneficiaries, whose
  // withdrawals can overlap.
  if (FamilyRESP && benefs.Count() > 1)
    for (int i = 0; i < benefs.Count(); ++i) benefs.Get(i)->WdType = RESPWD_Custom;
  // 2. Education and withdrawal years.
  std::int32_t firstLast = 0;
  for (int i = 0; i < benefs.Count(); ++i) {
    TRRSPBeneficiary& b = *benefs.Get(i);
    bool exists = false;
    std::int32_t first = 0, last = 0;
    if (md) md->GetStartEducationYear(b.Party->ID, exists, first, last);
    // Outside a family plan the others wait for the first beneficiary: if its education ends in
    // 2030, each other one starts in 2031, whatever its own start year.
    if (i == 0) firstLast = last;
    else if (!FamilyRESP) first = firstLast + 1;
    b.EducStartYear = first;
    b.EducEndYear = b.EducRealEndYear = last;
    b.EducExists = exists;
    if (!FamilyRESP) {
      // Only pulls a later start back to the first education year; an equal withdrawal keeps the
      // start chosen for it.
      if (b.WdType != RESPWD_Equal && first < b.WDStartYear) b.WDStartYear = first;
      if (i > 0) b.WDStartYear = std::max({firstLast + 1, first, b.WDStartYear});
    } else if (b.WdType != RESPWD_Equal) {
      b.WDStartYear = first;
    }
  }
  // The last beneficiary stays an owner until the plan ends, so ApplyOwnershipToBeneficiaries has
  // somebody for the years after education. EducRealEndYear keeps the true last year.
  if (benefs.Count() > 0) benefs.Get(benefs.Count() - 1)->EducEndYear = endYear;
  // 3.
  for (TFinItem* c : {TransOut, TaxTransfer, Contrib})
    if (c) c->ClearPays();
  // 4.
  const std::int32_t transferYear = StrToIntDef(lSpecProps->Values("TransferYear"), 0);
  if (ContribPnl) {
    // Without a transfer year, contributions stop 384 months (32 years) after they start, or at
    // the plan's end if that comes first.
    if (transferYear > 0) ContribPnl->SetdtEnd(EncodeDate(transferYear, 12, 31));
    else ContribPnl->SetdtEnd(std::min<TDateTime>(IncMonth(ContribPnl->dtStart(), 384), dtEnd()));
  }
  // 5. Contributors as percentages.
  TSharesList contributors;
  // The shares are changed on a local list because step 6 and CalcGrants still need the amounts in
  // ContrPplCurVal.
  contributors.Assign(ContrPplCurVal.get());
  bool allZero = true;
  for (int i = 0; i < contributors.Count(); ++i) allZero = allZero && contributors.Get(i)->Share == 0;
  // Without past amounts there is no ratio to derive, so the contributors start with equal
  // weights.
  if (allZero)
    for (int i = 0; i < contributors.Count(); ++i) contributors.Get(i)->Share = 50;
  if (contributors.Count() > 0) contributors.Validate(-1, 2);
  if (ContribPnl && ContribPnl->Pays())
    for (TPay* p : *ContribPnl->Pays()) {
      // Shares already entered on a pay survive as long as its payers are the same parties as the
      // contributors.
      if (contributors.Count() > 0 && !RsSameParties(p, &contributors)) p->CopySharesFrom(&contributors);
      if (p->Count() == 1) p->Get(0)->Share = 100;
      else if (p->Count() > 1) p->Validate(-1, 2);
    }
  // 6. The lifetime contribution limit.
  if (ContribPnl && ContribPnl->Pays()) {
    // Each beneficiary brings 50000 less what other plans received for them. Two children, one
    // with 10000 elsewhere, give 90000; the floor at 0 keeps one child's excess from using up
    // another's room.
    double room = 0;
    for (int i = 0; i < benefs.Count(); ++i)
      room += MaxZero(50000 - GetContributionsValueToOtherRESPForBeneficiary(benefs.Get(i)));
    double total = ContrPplCurVal->Sum();
    for (TPay* p : *ContribPnl->Pays()) {
      // Earlier years are skipped because total already starts from the past contributions.
      if (p->Year() < Y0) continue;
      // With room 50000 and total 48000, a pay of 5000 is 3000 over and becomes 2000; the pays
      // after it drop to 0.
      if (total + p->NomVal() > room) p->SetNomVal(std::max(0.0, p->NomVal() - (total + p->NomVal() - room)));
      total += p->NomVal();
      p->SetProps("");
    }
  }
  // 7. The contributions of the plan.
  if (Contrib && ContribPnl && ContribPnl->Pays()) {
    // The pays are cloned because CalcGrants adds the grants to those in Contrib, while ContribPnl
    // must keep the planned amounts. The current year is left out when it is marked as paid.
    const std::int32_t pnlEnd = YearOf(ContribPnl->dtEnd());
    const bool paid = ContribPnl->SpecProps().Values("CURYEARPAID") == "1";
    for (TPay* p : *ContribPnl->Pays())
      if (p->Year() <= pnlEnd && !(paid && p->Year() == Y0)) Contrib->AddPay(p->Clone());
  }
  // 8. to 10.
  CalcGrants();
  // A withdrawal's payers without a share (a beneficiary whose amount is 0) go.
  auto dropZeroShares = [this] {
    // Counts down because Delete shifts the entries behind it. A pay that loses its last payer
    // stays in the list.
    if (Withdraw && Withdraw->Pays())
      for (TPay* p : *Withdraw->Pays())
        for (int k = p->Count() - 1; k >= 0; --k)
          if (p->Get(k)->Share == 0) p->Delete(k);
  };
  // 11. Withdrawals before the first start and of parties that are not due.
  std::int32_t S = 0;
  for (int i = 0; i < benefs.Count(); ++i)
    S = i == 0 ? benefs.Get(i)->WDStartYear : std::min(S, benefs.Get(i)->WDStartYear);
  if (Withdraw && Withdraw->Pays())
    for (TPay* p : *Withdraw->Pays()) {
      // The props go with the amount, so that no growth or grant part remains on an emptied pay.
      if (p->Year() < S) {
        p->SetNomVal(0);
        p->SetProps("");
      }
      for (int k = p->Count() - 1; k >= 0; --k) {
        auto* who = dynamic_cast<TParticipant*>(p->Get(k)->Party);
        const TRRSPBeneficiary* b = benefs.Find(who);
        // Covers payers that are not beneficiaries and those whose withdrawals start after this
        // year; dropZeroShares then removes them.
        if (!b || b->WDStartYear > p->Year()) p->AddOrSetPartyNomVal(p->Get(k)->Party, 0);
      }
    }
  dropZeroShares();
  // 12. Equal withdrawals.
  bool anyCustom = false;
  for (int i = 0; i < benefs.Count(); ++i) {
    TRRSPBeneficiary& b = *benefs.Get(i);
    if (b.WdType != RESPWD_Equal) {
      anyCustom = true;
      continue;
    }
    SearchEqualWithdrawals(b, i == benefs.Count() - 1);
  }
  // The search sets a beneficiary's amount in every year of its withdrawals, 0 ones too: the
  // payers it leaves without a share go as step 11's do, so that the next projection starts
  // from the withdrawals this one leaves.
  dropZeroShares();
  // 13.
  if (anyCustom || benefs.Count() == 0) {
    // When each beneficiary has equal withdrawals, the search has already projected the plan, so
    // this run is for custom ones or a plan without beneficiaries.
    TPortfolio::ApplyRate();
    MarkPayNodes(ContribPnl);
  }
  // 14.
  CalcWShares();
  // 15.
  ApplyOwnershipToBeneficiaries();
  // 16. Who pays the child's education.
  if (md)
    if (TParticipant* child = md->Participants.FindByID(GetPartyId()))
      if (!(child->GetTaxVal(TAX_EDUCATIONAUTOPD) == 1 && child->IsEducationChild())) md->CalcEducationPayers(child);
  EncodeSpecProps();
}

// Adds the grants onto the pays of Contrib, so those must be fresh copies of the plan, as step 7
// makes them; a second run over the same pays would treat the first grants as contributions. The
// props carry the federal amount from the first loop to the provincial one.
void TRESP::CalcGrants() {
  const std::int32_t Y0 = CurYear;
  TRRSPBeneficiaryList& benefs = *RESPBeneficiaries;
  if (!Contrib || !Contrib->Pays() || benefs.Count() == 0) return;
  // 8. Grants only for a child under 16 in the plan's first year.
  bool young = false;
  for (int i = 0; i < benefs.Count(); ++i) young = young || benefs.Get(i)->Party->AgeInYear(YearOf(fdtStart)) < 16;
  if (!young) return;
  TParticipant* grantParty = md ? md->Participants.FindByID(1) : nullptr;
  // 9. The federal grant.
  const double limit = LifetimeGrantLimit();
  double totalGrant = PastCESG;
  double sofar = ContrPplCurVal->Sum();
  int years100 = 0;
  // Unused grant room from earlier years, 500 per year of age less what was received: a child aged
  // 6 with 2000 received leaves 1000. It can start below 0.
  double room = -PastCESG;
  for (int i = 0; i < benefs.Count(); ++i) room += 500.0 * benefs.Get(i)->Party->AgeInTheBeginningOfTheYear(Y0);
  // Cleared up front because the loop can skip years or end early, and the provincial part reads
  // an empty text as 0.
  for (TPay* p : *Contrib->Pays()) p->SetProps("");
  bool stopped = false;
  int under18 = 0;
  for (int i = 0; i < benefs.Count(); ++i) under18 += benefs.Get(i)->Party->AgeInTheBeginningOfTheYear(Y0) < 18;
  for (TPay* p : *Contrib->Pays()) {
    const std::int32_t y = p->Year();
    const double value = p->NomVal();
    sofar += value;
    if (value >= 100) ++years100;
    if (stopped) break;
    int youngest = 200;
    for (int i = 0; i < benefs.Count(); ++i) youngest = std::min(youngest, benefs.Get(i)->Party->AgeInYear(y));
    if (y < Y0 || youngest >= 18) continue;
    // In the year the youngest turns 15, the plan needs contributions of 2500 in total or four
    // years of at least 100; otherwise this and later years get no federal grant.
    if (youngest == 15 && sofar < 2500 && years100 < 4) {
      stopped = true;
      break;
    }
    const double n = under18;
    double grant = CESGRate * std::min(value, 8000 * n);
    const double income = RsFamilyIncome(md, y);
    const double lower = md ? md->InflateTaxValue(CESGIncomeThreshold1, y) : CESGIncomeThreshold1.fDefValue;
    const double upper = md ? md->InflateTaxValue(CESGIncomeThreshold2, y) : CESGIncomeThreshold2.fDefValue;
    const double first = std::min(value, double(CESGAnnualMax) * benefs.Count());
    double yearMax = CESGAnnualMax * n;
    // Lower income raises both the grant on the first part of the contribution and the yearly
    // maximum, by a fifth below the lower threshold and a tenth between the two.
    if (income < lower) {
      grant += CESGRate * first;
      yearMax = CESGAnnualMax * 1.2 * n;
    } else if (income < upper) {
      grant += CESGExtraRate * first;
      yearMax = CESGAnnualMax * 1.1 * n;
    }
    // Unused room lifts the yearly maximum, up to 1000 per child. With a yearly maximum of 500,
    // room of 300 allows 800, while room of 1200 allows 1000, not 1700.
    if (room > 0) grant = std::min({grant, yearMax + room, 1000 * n});
    else grant = std::min(grant, yearMax);
    room = room + yearMax - grant;
    totalGrant += grant;
    // The grant that crosses the lifetime limit is cut by the excess: 150 over takes 150 off it,
    // and the loop ends below.
    if (totalGrant > limit) grant = std::max(0.0, grant - (totalGrant - limit));
    if (grant > 0) p->AddAbsNomVal(grantParty, grant);
    p->SetProps(FloatToStrDot(grant));
    if (ContribPnl)
      if (TPay* q = ContribPnl->PayByYear(y)) q->SetProps(FloatToStrDot(grant));
    if (totalGrant > limit) break;
  }
  // 10. The provincial grant.
  if (RESPResidence() != 894) return;
  double totalQ = fPastQESI;
  // 250 for each year after the start year and before the current one: a plan started in 2018 has
  // 1250 in 2024, less the grant already received.
  double roomQ = MaxZero(250.0 * MaxZeroInt(Y0 - 1 - YearOf(fdtStart)) - fPastQESI);
  for (TPay* p : *Contrib->Pays()) {
    const double federal = StrToFloatDefDot(p->Props(), 0);
    // The pay already includes the federal grant, so it is taken off first: 3000 with 500 federal
    // is a contribution of 2500 and gives 250.
    double grant = 0.1 * (p->NomVal() - federal);
    const double yearAmount = RsFamilyIncome(md, p->Year()) <= 30000 ? 300 : 250;
    grant = std::min(grant, yearAmount + roomQ);
    roomQ = roomQ + yearAmount - grant;
    totalQ += grant;
    // From 3500, a grant of 250 would reach 3750, so only 100 is paid and the loop ends.
    if (totalQ > 3600) grant = std::max(0.0, grant - (totalQ - 3600));
    if (grant > 0) p->AddAbsNomVal(grantParty, grant);
    const std::string text = FloatToStrDot(federal + grant);
    p->SetProps(text);
    if (ContribPnl)
      if (TPay* q = ContribPnl->PayByYear(p->Year())) q->SetProps(text);
    if (totalQ > 3600) break;
  }
}

// Looks for the amount that leaves the plan empty after the last withdrawal year with the last two
// withdrawals alike. Each guess is written into Withdraw and projected, since growth depends on
// what was taken out before.
void TRESP::SearchEqualWithdrawals(TRRSPBeneficiary& B, bool Last) {
  // 1. Start from no withdrawals for this beneficiary.
  if (Withdraw && Withdraw->Pays())
    for (TPay* p : *Withdraw->Pays())
      if (p->Year() >= B.EducStartYear && p->Find(B.Party)) {
        p->AddOrSetPartyNomVal(B.Party, 0);
        p->SetProps("");
      }
  // Calls the base class explicitly; the override would come back here through its step 12. This
  // run shows what the plan is worth without these withdrawals.
  TPortfolio::ApplyRate();
  // 2.
  const std::int32_t endYear = YearOf(dtEnd());
  // Four withdrawals from 2030 in a plan ending in 2031 become two; a start after the plan's end
  // leaves none.
  if (B.WDStartYear + B.WdNum - 1 > endYear) B.WdNum = std::max(0, endYear - B.WDStartYear + 1);
  const std::int32_t L = B.WDStartYear + B.WdNum - 1;
  // 3. The search: each pass sets the same amount in every year and projects the plan again.
  double A = B.WdNum > 0 ? RsRoundEven(RsRoundEven(PlanValueInYear(L)) / B.WdNum) : 0;
  // Nothing to share out: the beneficiary keeps no withdrawals, and the steps below are skipped
  // too.
  if (A <= 0) return;
  double step = std::trunc(A / 2);
  double D = RsRoundEven(PlanValueInYear(L));
  double P = D;
  for (int pass = 0; pass < kRsMaxSearchPasses && std::abs(D) > 2; ++pass) {
    // A change of sign means the last step jumped over the answer, so the step is halved: from
    // 5000 to 2500, for instance.
    if ((D > 0 && P < 0) || (D < 0 && P > 0)) step = std::trunc(step / 2);
    // The first pass tries the starting estimate unchanged.
    if (pass > 0) A += D > 0 ? step : -step;
    for (std::int32_t y = B.WDStartYear; y <= L; ++y) SetBeneficiaryWithdrawal(B, y, A);
    TPortfolio::ApplyRate();
    P = D;
    // Positive when money is left over, negative when the last withdrawal falls short. 10000 paid,
    // 1500 left and 10000 the year before give 1500, so the amount rises; 7000 paid and nothing
    // left give -3000, so it falls. A single withdrawal has no year before it, so one pass is
    // enough.
    D = B.WdNum < 2 ? 0
                    : RsRoundEven(WithdrawalInYear(L)) + RsRoundEven(PlanValueInYear(L)) -
                          RsRoundEven(WithdrawalInYear(L - 1));
  }
  // 4. A small residue joins the last withdrawal.
  if (Last && std::abs(PlanValueInYear(L)) < 10 && PlanValueInYear(L) != 0) {
    // The residue is added to this beneficiary's own part, not to the pay's total, which may
    // include other payers.
    const TPay* w = Withdraw ? Withdraw->PayByYear(L) : nullptr;
    const double mine = w ? w->PartyNomVal(B.Party->ID) : 0;
    SetBeneficiaryWithdrawal(B, L, mine + PlanValueInYear(L));
    TPortfolio::ApplyRate();
  }
  // 5. Scholarships.
  if (isScholarship && Withdraw && RESPBeneficiaries->Count() > 0) {
    const std::int32_t first = RESPBeneficiaries->Get(0)->WDStartYear;
    for (std::int32_t y = first; y <= L; ++y) {
      const std::int32_t k = y - first + 1;
      // ScholCon has four entries, so only the first four years from the first beneficiary's start
      // get an amount.
      if (k >= 5) break;
      if (TPay* p = Withdraw->PayByYear(y)) p->SetNomVal(p->NomVal() + ScholCon[std::size_t(k - 1)]);
    }
  }
  // 6.
  MarkPayNodes(ContribPnl);
  DistributeWD();
}

// Only growth and grant are taxable; the principal is left out. A third field of "6000:3000:1000"
// with payers at 75 and 25 percent makes 4000 taxable, 3000 for one and 1000 for the other.
void TRESP::CalcWShares() {
  if (!TaxInc) return;
  TaxInc->ClearPays();
  if (!Withdraw || !Withdraw->Pays()) return;
  for (TPay* p : *Withdraw->Pays()) {
    std::string props = p->Props();
    const std::string parts = GetNthToken(props, ";", 3);
    const double grow = StrToFloatDefDot(GetNthToken(parts, ":", 2), 0);
    const double grant = StrToFloatDefDot(GetNthToken(parts, ":", 3), 0);
    auto t = std::make_unique<TPay>(p->Year());
    t->SetProps(props);
    for (int i = 0; i < p->Count(); ++i) t->AddAbsNomVal(p->Get(i)->Party, (grow + grant) * p->Get(i)->Share / 100);
    TaxInc->AddPay(std::move(t));
    SetNthToken(props, ";", FloatToStrDot(grow), 1);
    SetNthToken(props, ";", FloatToStrDot(grant), 2);
    p->SetProps(props);
  }
}

void TRESP::ApplyOwnershipToBeneficiaries() {
  if (!Ownership || !Ownership->Pays()) return;
  TRRSPBeneficiaryList& benefs = *RESPBeneficiaries;
  for (TPay* p : *Ownership->Pays()) {
    p->Clear();
    if (benefs.Count() == 0) continue;
    const std::int32_t y = p->Year();
    // Outside a family plan the first beneficiary owns everything until its last year; only then
    // do the others share.
    if (!FamilyRESP && benefs.Get(0)->EducEndYear >= y) {
      p->AddShare(benefs.Get(0)->Party, 100);
      continue;
    }
    int k = 0;
    // Counts those whose years are not over. Two left own 50 percent each; when none is left, all
    // beneficiaries share equally, so the year still has owners.
    for (int i = 0; i < benefs.Count(); ++i) k += benefs.Get(i)->EducEndYear >= y;
    for (int i = 0; i < benefs.Count(); ++i) {
      if (k == 0) p->AddShare(benefs.Get(i)->Party, 100.0 / benefs.Count());
      else if (benefs.Get(i)->EducEndYear >= y) p->AddShare(benefs.Get(i)->Party, 100.0 / k);
    }
  }
}

}  // namespace zq
