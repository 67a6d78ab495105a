// The federal donation passes of the Canadian personal engine: the four kinds of gift, each with
// its gift, carried, pool and result accounts, its carry-forward window and its claim limit, and
// the closing of the non-refundable credits at lines 349 and 350.
#include <algorithm>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// One row of the table that drives FederalDonationPasses. Window goes to both
// FillPastYearsFromEntry and UseCarryForwardPool, so filling and using the pool work with the same
// window. If the ClaimAll tax value is anything but 1, the claim is capped at the balance under
// ClaimKey.
struct TFederalGiftKind {
  std::int32_t PastYearsEntry;
  std::int32_t Window;
  std::uint8_t DonationType;
  TTaxVals ClaimAll;
  const char* ClaimKey;
  TKXAcc Gifts, CarriedIn, CreditCarry, Pool, Expiring, Limit, Available, Claimed;
  bool Registered, Cultural;
};

// The row order is the order of claiming, because the credit of each kind is added up and
// published before the next kind starts.
constexpr TFederalGiftKind kFederalGiftKinds[] = {
    {-3325, 5, 0, TAX_REGDONCLALL, "REGDONCL", kaTC_CH, kaTC_CH_F, kaTC_CHC_F, kaTC1_CH_AVR, kaTC1_CH_REX,
     kaTC1_CH_RM, kaTC1_CH_RA, kaTC1_CH_R, true, false},
    {-3326, 10, 2, TAX_ECODONCLALL, "ECODONCL", kaTC_CH1, kaTC_CH1_F, kaTC_CHC1_F, kaTC1_CH_AVE, kaTC1_CH_EEX,
     kaTC1_CH_EM, kaTC1_CH_EA, kaTC1_CH_E, false, false},
    {-3327, 5, 1, TAX_CULTDONCLALL, "CULTDONCL", kaTC_CH2, kaTC_CH2_F, kaTC_CHC2_F, kaTC1_CH_AVC, kaTC1_CH_CEX,
     kaTC1_CH_CM, kaTC1_CH_CA, kaTC1_CH_C, false, true},
    {-1, 10, 13, TAX_SHRDONCLALL, "SHRDONCL", kaTC_CH5, kaTC_CH5_F, kaTC_CHC5_F, kaTC1_CH_AVS, kaTC1_CH_SEX,
     kaTC1_CH_SM, kaTC1_CH_SA, kaTC1_CH_S, false, false},
};

// A missing account date is skipped silently, so these postings never create one.
void FedSetIn(TAccountDate* D, std::int32_t Person, double V) {
  if (D) D->SetVal(Person, V);
}

}  // namespace

// The kinds form the outer loop and the persons the inner one, so each kind is settled for the
// whole household before the next begins. Without Final the results stay in the records, the work
// done by the helpers and the TC1_CH account.
void TKXEngine::FederalDonationPasses(bool Final) {
  const int n = YearPersons->Count();
  for (int i = 0; i < n; ++i) {
    FederalVisit(i, false, false, false);
    CurPersonRec->DonationsClaimed = CurPersonRec->DonationCredit = CurPersonRec->DonationCreditRunning = 0;
    CurPersonRec->DonationsCarriedBack = 0;
  }
  for (const TFederalGiftKind& k : kFederalGiftKinds) {
    for (int i = 0; i < n; ++i) {
      FederalVisit(i, false, false, true);
      TKXPersonRec* R = CurPersonRec;
      TParticipant* P = CurParticipant;
      if (!P || !(P->fStatus == 1 || P->fRelStatus == 6) || !R->ClaimsCredits) continue;
      const TModelInfoRec* info = Model->PModelInfo();
      const bool pooled = info && (info->TaxOpt & 0x01) != 0 &&
                          (HouseholdTaxStatus == 1 || HouseholdTaxStatus == 2) && !FewEarners &&
                          P->fStatus == 1 && R->Spouse && CurYear != Model->DoingEstateOverTimeCalcYear;
      // Set for each claimant, also to false, so that the value of the person before does not
      // linger.
      PoolWithSpouse = pooled;
      TAccount* pool = Acc(k.Pool);
      double ownExpiring = 0, spouseExpiring = 0;
      // The gifts of the year, those carried in and those still open from past years make up the
      // amount; the part about to lapse comes back through ownExpiring.
      double amount = CurPartyValueIn(AD(k.Gifts)) + CurPartyValueIn(AD(k.CarriedIn)) +
                      FillPastYearsFromEntry(k.PastYearsEntry, pool, CurPersonID, ownExpiring, k.Window);
      if (pooled)
        amount += PartyValueIn(AD(k.Gifts), R->SpouseID) + PartyValueIn(AD(k.CarriedIn), R->SpouseID) +
                  FillPastYearsFromEntry(k.PastYearsEntry, pool, R->SpouseID, spouseExpiring, k.Window);
      if (Final) FedSetIn(AD(k.Expiring), CurPersonID, ownExpiring);
      // From the second projection year the lapsing part is taken out: 1,500 with 200 expiring
      // leaves 1,300. In the first year it still counts.
      if (YearIndex > 0) amount -= ownExpiring + spouseExpiring;
      // The flag is true from the year before the last year of life: with 2050 as the last year,
      // from 2049.
      double limit = DonationLimit(R, CurYear >= P->LifeExpYear() - 1, k.DonationType);
      if (pooled) amount = SplitDonationsWithSpouse(k.DonationType, R, SpouseRec, amount, limit);
      // Kept here because amount holds only the claimed part after ApplyDonationCredit.
      const double available = amount;
      if (Final) {
        if (k.Registered)
          FedSetIn(AD(k.Limit), CurPersonID, amount > 0 ? limit : 0);
        else if (amount > 0)
          FedSetIn(AD(k.Limit), CurPersonID, limit);
        if (k.Registered) FedSetIn(AD(k.Available), CurPersonID, available);
      }
      if (P->GetTaxVal(k.ClaimAll) != 1) {
        double claim = CurPartyBalanceValue(k.ClaimKey, false);
        // A claim of zero or less becomes a tiny positive limit instead of zero. A claim of 3,000
        // against a limit of 8,000 gives 3,000.
        if (!(claim > 0)) claim = 0.000001;
        limit = std::min(limit, claim);
      }
      R->DonationsCarriedBack += ApplyDonationCredit(amount, Acc(k.CarriedIn), AD(k.CreditCarry), Final, limit);
      R->DonationsClaimed += amount;
      if (k.Cultural) R->ProvDonationsClaimed += amount;
      if (Final) {
        FedSetIn(AD(k.Claimed), CurPersonID, amount);
        if (!k.Registered) FedSetIn(AD(k.Available), CurPersonID, available);
      }
      // The claimant's own gifts and pool are used first; only what they do not cover is drawn
      // from the spouse's.
      const double rest = UseCarryForwardPool(Acc(k.Gifts), pool, CurPersonID, Final, k.Window, amount);
      if (pooled) UseCarryForwardPool(Acc(k.Gifts), pool, R->SpouseID, Final, k.Window, rest);
      R->DonationCreditRunning += CalcDonationCredit(amount);
    }
    // Published only after the last person, so that everyone in one pass sees the credit of the
    // earlier kinds and the order of persons does not matter to it.
    for (int i = 0; i < n; ++i) {
      FederalVisit(i, false, false, false);
      CurPersonRec->DonationCredit = CurPersonRec->DonationCreditRunning;
    }
  }
  for (int i = 0; i < n; ++i) {
    FederalVisit(i, false, false, false);
    TKXPersonRec* R = CurPersonRec;
    R->DonationCredit = std::max(0.0, R->DonationCreditRunning);
    TAccount* a = Acc(kaTC1_CH);
    // A newly made account is also put in YearAcc, so that later lookups find it.
    if (!a) a = YearAcc[kaTC1_CH] = Model->Balance->FindOrAdd("TC1_CH");
    a->FindOrAdd(CurYear)->SetVal(CurPersonID, R->DonationCredit);
    R->CreditTotal += R->DonationCredit;
    R->Line349Credit = R->DonationCredit;
    R->Line350Total = R->CreditTotal;
    AddTaxLine("P349", 544, 0, R->DonationCredit);
    AddTaxLine("P350", 552, 0, R->Line350Total);
  }
}

}  // namespace zq
