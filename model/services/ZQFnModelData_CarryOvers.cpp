// Carry-overs of credits and losses: what of a pool is available and what expires in a year, how
// much is used (oldest first) and what the year adds.
#include <algorithm>
#include <string>

#include "items/core/ZQFnBalance.h"
#include "items/corporate/ZQFnCrdUse.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

// Skipped years are neither summed nor reduced: their amounts stay in the pool untouched.
enum class TCoValidity { Skipped, Available, Expired };

// The life depends on the year the loss arose: 7 years before 2004, 10 for 2004 and 2005, 20 from
// 2006. For T = 2016 a 2006 loss has age 10 and is available, a 2005 loss is 11 years old and
// skipped. Expired holds just in the year when age equals life, so a loss is reported as expiring
// once.
TCoValidity LossValidity(std::int32_t Year, std::int32_t T) {
  const std::int32_t age = T - Year;
  const std::int32_t life = Year < 2004 ? 7 : Year <= 2005 ? 10 : 20;
  if (age < life) return TCoValidity::Available;
  return age == life ? TCoValidity::Expired : TCoValidity::Skipped;
}

// ExpiryYear is the origin year whose credits lapse now, not the year in which a credit ends. With
// T = 2016 and a five-year life it is 2011: 2011 expires, 2012 and later are available, 2010 and
// earlier are skipped.
TCoValidity CreditValidity(std::int32_t Year, std::int32_t ExpiryYear) {
  if (Year == ExpiryYear) return TCoValidity::Expired;
  return Year > ExpiryYear ? TCoValidity::Available : TCoValidity::Skipped;
}

// Splits the party's amounts from years before T into available and expiring. Stopping at the
// first year not before T relies on the pool being in ascending year order. A null pool gives 0
// for both.
template <class Rule>
void Unused(TAccount* Pool, Rule rule, double& Available, double& Expired, std::int32_t T, std::int32_t Party) {
  Available = Expired = 0;
  if (!Pool) return;
  for (const auto& d : *Pool) {
    if (d->Year >= T) break;
    switch (rule(d->Year)) {
      case TCoValidity::Available: Available += d->FindVal(Party); break;
      case TCoValidity::Expired: Expired += d->FindVal(Party); break;
      case TCoValidity::Skipped: break;
    }
  }
}

// Uses up the available years oldest first, then the new amount, and returns what is left of both.
// With 100 from 2012, 50 from 2013, NewCredit 30 and Used 120, 2012 falls to 0, 2013 to 30, the
// new 30 stays and the result is 60. TestOnly gives the same result without writing to the pool.
template <class Rule>
double Carry(TAccount* Pool, Rule rule, double NewCredit, double Used, bool TestOnly, std::int32_t T,
             std::int32_t Party) {
  double result = 0;
  if (Pool)
    for (const auto& d : *Pool) {
      if (d->Year >= T) break;
      if (rule(d->Year) != TCoValidity::Available) continue;
      const double v = d->FindVal(Party);
      // The clamp at 0 keeps a negative amount or a negative Used from enlarging an entry. Used
      // shrinks by what each year gives, so later years see only the remainder.
      const double u = std::max(0.0, std::min(v, Used));
      if (!TestOnly) d->SetVal(Party, v - u);
      result += v - u;
      Used -= u;
    }
  const double u = std::max(0.0, std::min(NewCredit, Used));
  result += NewCredit - u;
  // Year T keeps only the unused part of the new amount, replacing any earlier entry for the
  // party. In the following year the walk meets it as a past year.
  if (!TestOnly && Pool) Pool->FindOrAdd(T)->SetVal(Party, NewCredit - u);
  return result;
}

bool IsLossKind(std::uint8_t Kind) {
  return Kind == CRDUSE_NCAPLOSS || Kind == CRDUSE_FRMLOSS || Kind == CRDUSE_RFRMLOSS || Kind == CRDUSE_FSHLOSS;
}

}  // namespace

void TModelData::GetUnusedCredit(TAccount* acPastUnused, std::int32_t ExpiryYear, double& Available, double& Expired,
                                 std::int32_t YearCalc, std::int32_t PartyCalcId) {
  Unused(acPastUnused, [ExpiryYear](std::int32_t y) { return CreditValidity(y, ExpiryYear); }, Available, Expired,
         YearCalc, PartyCalcId);
}

double TModelData::CarryOver(TAccount* acPastUnused, std::int32_t ExpiryYear, double NewCredit, double UsedThisYear,
                             bool TestOnly, std::int32_t YearCalc, std::int32_t PartyCalcId) {
  return Carry(acPastUnused, [ExpiryYear](std::int32_t y) { return CreditValidity(y, ExpiryYear); }, NewCredit,
               UsedThisYear, TestOnly, YearCalc, PartyCalcId);
}

void TModelData::GetUnusedNonCapLoss(TAccount* acPastUnused, double& Available, double& Expired, std::int32_t YearCalc,
                                     std::int32_t PartyCalcId) {
  Unused(acPastUnused, [YearCalc](std::int32_t y) { return LossValidity(y, YearCalc); }, Available, Expired,
         YearCalc, PartyCalcId);
}

double TModelData::CarryOverNonCapLoss(TAccount* acPastUnused, double NewCredit, double UsedThisYear, bool TestOnly,
                                       std::int32_t YearCalc, std::int32_t PartyCalcId) {
  return Carry(acPastUnused, [YearCalc](std::int32_t y) { return LossValidity(y, YearCalc); }, NewCredit,
               UsedThisYear, TestOnly, YearCalc, PartyCalcId);
}

namespace {

// The asked amount, capped by the amount the party typed for the year.
double CoAsked(TModelData& md, std::uint8_t Kind, const std::string& Account, std::int32_t T, std::int32_t Party) {
  // A typed amount can lower the claim but not raise it: with 500 asked, a typed 300 gives 300 and
  // a typed 800 gives 500. A typed 0 claims nothing, while -1 counts as not typed. The check on
  // Kind keeps the index within CrdUses.
  double Q = md.Balance->FindVal(Account, T, Party, 0);
  if (Kind < kCrdUseTypeCount)
    if (const auto* use = ItemAs<TCrdUse>(md.Balance->CrdUses[Kind].Find(Party)))
      if (use->InpType == CrdUseINP_MAN && use->Values.Contains(T) && use->Values.GetVal(T) != -1)
        Q = std::min(use->Values.GetVal(T), Q);
  return Q;
}

}  // namespace

// Works out one kind for one party and year: the usable pool, the amount brought in, the claim,
// then the reduction of the pool. The pool must be read before CarryOver reduces it. PrePass
// protects only the pool; AVACC, CLACC and EXACC, where given, are filled in a trial too.
void TModelData::CalcCRDUSE(std::int32_t YearCalc, std::int32_t PartyCalcID, std::uint8_t CrdUseType,
                            const std::string& CrdUseTypeAsString, TAccount* CACLACC, TAccountDate* CLACC,
                            TAccountDate* AVACC, TAccountDate* EXACC, std::int32_t YearExp, bool PrePass,
                            const std::string& CarryOverAcc, double AddVal) {
  const std::int32_t T = YearCalc;
  const bool loss = IsLossKind(CrdUseType);
  double available = 0, expired = 0;
  // Losses take their life from the year they arose, so YearExp matters only for the other kinds.
  if (loss)
    GetUnusedNonCapLoss(CACLACC, available, expired, T, PartyCalcID);
  else
    GetUnusedCredit(CACLACC, T - YearExp, available, expired, T, PartyCalcID);
  // The amount brought in is normally the previous year's balance; CRDUSE_REGDON and CRDUSE_LPLOSS
  // take it from the current year.
  const bool sameYear = CrdUseType == CRDUSE_REGDON || CrdUseType == CRDUSE_LPLOSS;
  const double N = Balance->FindVal(CarryOverAcc, sameYear ? T : T - 1, PartyCalcID, 0);
  available += N;
  // A trial leaves the pool as it is.
  if (!PrePass && CACLACC) CACLACC->FindOrAdd(T)->SetVal(PartyCalcID, available);
  if (AVACC) AVACC->SetVal(PartyCalcID, available);
  const double Q = CoAsked(*this, CrdUseType, CrdUseTypeAsString, T, PartyCalcID);
  // The claim is limited to what is available: 400 available and 500 asked records 400.
  if (CLACC) CLACC->SetVal(PartyCalcID, std::min(available, Q));
  // AddVal enters the carry-over of losses only. It is not part of the available amount recorded
  // above, nor of the limit on the claim.
  if (loss)
    CarryOverNonCapLoss(CACLACC, N + AddVal, Q, PrePass, T, PartyCalcID);
  else
    CarryOver(CACLACC, T - YearExp, N, Q, PrePass, T, PartyCalcID);
  if (EXACC) EXACC->SetVal(PartyCalcID, expired);
}

// Two pools share one claim: the regular one with a five-year life and the ecological one with
// ten. Availability, claim and expiry are recorded as sums of both, while each pool is read and
// reduced by its own expiry year.
void TModelData::CalcCRDUSEREGANDECODON(std::int32_t YearCalc, std::int32_t PartyCalcID, TAccount* CACLACCRegD,
                                        TAccount* CACLACCEcoD, TAccountDate* CLACC, TAccountDate* AVACC,
                                        TAccountDate* EXACC, bool PrePass) {
  const std::int32_t T = YearCalc;
  auto val = [&](const char* a) { return Balance->FindVal(a, T, PartyCalcID, 0); };
  double avR = 0, exR = 0, avE = 0, exE = 0;
  GetUnusedCredit(CACLACCRegD, T - 5, avR, exR, T, PartyCalcID);
  const double NR = val("AV_REGDON1") + val("T1As1512") + val("T1As1522");
  avR += NR;
  GetUnusedCredit(CACLACCEcoD, T - 10, avE, exE, T, PartyCalcID);
  const double NE = val("AV_ECODON1") + val("TC_CH2");
  avE += NE;
  if (!PrePass) {
    if (CACLACCRegD) CACLACCRegD->FindOrAdd(T)->SetVal(PartyCalcID, avR);
    if (CACLACCEcoD) CACLACCEcoD->FindOrAdd(T)->SetVal(PartyCalcID, avE);
  }
  if (AVACC) AVACC->SetVal(PartyCalcID, avR + avE);
  // One request, kept under CRDUSE_REGDON, covers both pools together, including any amount the
  // party typed.
  const double Q = CoAsked(*this, CRDUSE_REGDON, "CRDUSE_REGDON", T, PartyCalcID);
  const double U = std::min(avR + avE, Q);
  if (CLACC) CLACC->SetVal(PartyCalcID, U);
  // The regular pool is drawn on first and the other gives the rest. With 300 and 200 available
  // and 400 asked, U is 400, UR is 300 and 100 comes from the second pool.
  const double UR = std::min(U, avR);
  CarryOver(CACLACCRegD, T - 5, NR, UR, PrePass, T, PartyCalcID);
  CarryOver(CACLACCEcoD, T - 10, NE, U - UR, PrePass, T, PartyCalcID);
  if (EXACC) EXACC->SetVal(PartyCalcID, exR + exE);
}

// Recalculates the one kind handled here, CRDUSE_NCAPLOSS; other kinds return with nothing
// changed. PrePass is false, so the pool is really updated. The YearExp of 0 has no effect because
// this kind is a loss.
void TModelData::CalcCRDUSEdlg(std::int32_t YearCalc, std::int32_t PartyCalcID, std::uint8_t CrdUseType) {
  if (CrdUseType != CRDUSE_NCAPLOSS) return;
  // FindOrAdd creates a missing account or year, so the results have a record to go into even on
  // the first calculation.
  auto rec = [&](const char* a) { return Balance->FindOrAdd(a)->FindOrAdd(YearCalc); };
  CalcCRDUSE(YearCalc, PartyCalcID, CrdUseType, "CRDUSE_NCAPLOSS", Balance->FindOrAdd("CALC_NCAPLOSS"),
             rec("CL_NCAPLOSS"), rec("AV_NCAPLOSS"), rec("EX_NCAPLOSS"), 0, false, "AV_NCAPLOSS1", 0);
}

// Sets the four donation settings to 1 for each participant, replacing earlier values, so the
// participants must already be in the model when it is called.
void TModelData::SetDefPropertiesOnNewFile() {
  for (int i = 0; i < Participants.Count(); ++i)
    for (TTaxVals v : {TAX_REGDONCLALL, TAX_CULTDONCLALL, TAX_ECODONCLALL, TAX_SHRDONCLALL})
      Participants.Get(i)->SetTaxVal(v, 1);
}

}  // namespace zq
