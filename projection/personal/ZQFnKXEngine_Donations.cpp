// Donation credits of the Canadian personal engine: the federal band credit of a gift, the gift
// that leaves no tax, the yearly limit, the split of a couple's pooled gifts, the carry-forward
// pools by year of origin, the claim of a death year's excess against the year before, the gift
// records of a will kept for the repeat of a death year, and the provincial claim of all four
// kinds of gifts.
#include <algorithm>
#include <charconv>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPayRoutines.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// The kinds of capital-gain additions that count as gifted property (kinds 0 and 12).
constexpr std::uint16_t kGiftedGainsKinds = 4097;

// A gift to this party is charitable: a participant of status 20, or of status 10 with the
// charitable trust statuses 107 or 108.
bool CharitableGiftParty(const TParty* Party) {
  const auto* p = dynamic_cast<const TParticipant*>(Party);
  if (!p) return false;
  if (p->fStatus == 20) return true;
  if (p->fStatus != 10) return false;
  const std::uint8_t ts = p->TaxStatus(-1);
  return ts == 107 || ts == 108;
}

// The accounts of one kind of gift on the provincial side.
struct TGiftKind {
  std::int32_t PastYearsEntry;
  std::int32_t Window;
  TTaxVals ClaimAll;
  const char* ChosenClaimKey;
  TKXAcc Gifts, CarriedIn, Pool, Expiring, Available, Claimed;
};

constexpr TGiftKind kProvincialGiftKinds[] = {
    {-3325, 5, TAX_REGDONCLALL, "REGDONCLPR", kaTC_CH, kaTC_CH_FPR, kaTC1_CH_AVRPR, kaTC1_CH_REXPR,
     kaTC1_CH_RAPR, kaTC1_CH_RPR},
    {-3326, 10, TAX_ECODONCLALL, "ECODONCLPR", kaTC_CH1, kaTC_CH1_FPR, kaTC1_CH_AVEPR, kaTC1_CH_EEXPR,
     kaTC1_CH_EAPR, kaTC1_CH_EPR},
    {-3327, 5, TAX_CULTDONCLALL, "CULTDONCLPR", kaTC_CH2, kaTC_CH2_FPR, kaTC1_CH_AVCPR,
     kaTC1_CH_CEXPR, kaTC1_CH_CAPR, kaTC1_CH_CPR},
    {-1, 10, TAX_SHRDONCLALL, "SHRDONCLPR", kaTC_CH5, kaTC_CH5_FPR, kaTC1_CH_AVSPR, kaTC1_CH_SEXPR,
     kaTC1_CH_SAPR, kaTC1_CH_SPR},
};

// In the year of death or the year before, the whole net income may be claimed.
bool NearDeath(const TParticipant* P, std::int32_t Year) { return P && Year >= P->LifeExpYear() - 1; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The figures of a year

double TKXEngine::TTaxYear::operator()(const TTaxValue& V) const {
  return Model ? Model->InflateTaxValue(V, Year) : V.InflateValueToYear(Year, nullptr, nullptr);
}

double TKXEngine::TTaxYear::operator()(const TTaxOverTimeValue& V) const {
  return Model ? Model->InflateTaxValue(V, Year) : V.InflateValueToYear(Year, nullptr, nullptr);
}

double TKXEngine::TTaxYear::FedRate(int Index) const { return BracketRate(FedBrackets, Index, Year); }

double TKXEngine::TTaxYear::FedThreshold(int Index) const {
  return BracketThreshold(FedBrackets, Index, Year, Model ? &Model->GovInflRate() : nullptr);
}

// ---------------------------------------------------------------------------------------------
// Federal band credit and its inverses

double TKXEngine::CalcDonationCredit(double D, double TaxableIncome, const TTaxYear& Tax) {
  const double T = Tax(DonationTopThreshold);
  const double r0 = Tax.FedRate(0), r3 = Tax.FedRate(3), r4 = Tax.FedRate(4);
  const double B = Tax(DonationFirstBand);
  const double first = std::min(D, B);
  if (TaxableIncome <= T) return r0 * first + r3 * std::max(0.0, D - B);
  const double E = TaxableIncome - T;
  if (D <= E) return r0 * first + r4 * std::max(0.0, D - B);
  return r0 * first + r4 * E + r3 * std::max(0.0, D - E - B);
}

double TKXEngine::CalcDonationCredit(double D) {
  return CalcDonationCredit(D, CurPersonRec ? CurPersonRec->TaxableIncome : 0, TaxYear());
}

double TKXEngine::DonationForNilTax(const TKXPersonRec& Rec, const TTaxYear& Tax) {
  const double R = Rec.FederalTax - Rec.CreditTotal - Rec.DonationCredit;
  const double T = Tax(DonationTopThreshold);
  const double I = Rec.TaxableIncome;
  const double r0 = Tax.FedRate(0), r3 = Tax.FedRate(3), r4 = Tax.FedRate(4);
  const double B = Tax(DonationFirstBand);
  // A schedule without the rate column gives no gift rather than a division by 0.
  auto div = [](double a, double b) { return b != 0 ? a / b : 0.0; };
  // Tax left that the band's credit covers needs no more than a gift within the band, whatever
  // the income.
  if (R <= B * r0) return div(R, r0);
  if (I <= T) return div(R - B * r0, r3) + B;
  const double E = I - T;
  const double candidate = div((B + E) * r3 + R - E * r4 - B * r0, r3);
  if (candidate - E >= 0) return candidate;
  return div(R - B * r0 + B * r4, r4);
}

double TKXEngine::DonationForNilTax(const TKXPersonRec* Rec) {
  return Rec ? DonationForNilTax(*Rec, TaxYear()) : 0;
}

double TKXEngine::DonationForCredit(double Credit, double RateLow, double RateHigh, double Band) {
  if (Credit < Band * RateLow) return RateLow != 0 ? Credit / RateLow : 0;
  // A high rate of 0 (a row without that column) leaves nothing above the band.
  if (RateHigh == 0) return Band;
  return (Credit - Band * RateLow + Band * RateHigh) / RateHigh;
}

double TKXEngine::DonationForCredit(double Credit, double RateLow, double RateHigh) {
  return DonationForCredit(Credit, RateLow, RateHigh, TaxYear()(DonationFirstBand));
}

// ---------------------------------------------------------------------------------------------
// Limits and the couple's split

double TKXEngine::DonationLimit(const TKXPersonRec* Rec, bool AtDeath, std::uint8_t Kind) {
  if (!Rec) return 0;
  const bool shareKind = Kind == 0 || Kind == 2 || Kind == 13 || Kind == 14 || Kind == 15;
  const double rate = shareKind ? double(DonationIncomeShare) : 1.0;
  double gains = 0;
  if (Kind == 2 || Kind == 13 || Kind == 14) {
    // The gifted property of the record's own person.
    if (const TCGManager* cg = Model->Balance->GetPartyCGManager(Rec->PartyID))
      gains = 0.25 * cg->SumAdditions(TCGTypeSet::FromBits(kGiftedGainsKinds));
  }
  const double limit = AtDeath ? Rec->NetIncome : Rec->NetIncome * rate + gains;
  double nilTax = DonationForNilTax(Rec);
  if (nilTax <= 0) nilTax = 0.000001;
  return std::min(nilTax, limit);
}

double TKXEngine::HalfDifferenceTransfer(double Amount, double ThisSide, double OtherSide) {
  const double gap = std::min(Amount, std::abs(ThisSide - OtherSide));
  const double rest = (Amount - gap) / 2;
  return ThisSide > OtherSide ? gap + rest : rest;
}

double TKXEngine::SplitDonationsWithSpouse(std::uint8_t Kind, const TKXPersonRec* Rec,
                                           const TKXPersonRec* SpouseRecord, double Pooled,
                                           double OwnLimit) {
  if (!PoolWithSpouse || !Rec || !Rec->Spouse || !SpouseRecord) return Pooled;
  SpouseDonationLimit = DonationLimit(SpouseRecord, NearDeath(Rec->Spouse, CurYear), Kind);
  return HalfDifferenceTransfer(Pooled, OwnLimit, SpouseDonationLimit);
}

void TKXEngine::PostDonationRefund(double Amount) {
  for (const char* n : {"I1_ITP", "I1_ITP_DON"})
    Model->Balance->FindOrAdd(n)->FindOrAdd(CurYear)->SumVal(CurPersonID, Amount);
}

// ---------------------------------------------------------------------------------------------
// Carry-forward pools by year of origin

double TKXEngine::FillPastYearsFromEntry(std::int32_t EntryID, TAccount* Pool, std::int32_t PersonID,
                                         double& Expiring, std::int32_t Window) {
  Expiring = 0;
  double result = 0;
  if (!Pool) return 0;
  const TFinItem* item = Model->FindByEntryIDOwned({EntryID}, PersonID);
  if (item && YearIndex == 0) {
    Pool->FindOrAdd(CurYear - Window)->SetVal(PersonID, ItemPayManualValByYear(item, CurYear - Window));
    for (std::int32_t k = 1; k < Window; ++k) {
      const double v = ItemPayManualValByYear(item, CurYear - k);
      Pool->FindOrAdd(CurYear - k)->SetVal(PersonID, v);
      result += v;
    }
  }
  Expiring = Pool->FindVal(CurYear - Window, PersonID);
  return result;
}

double TKXEngine::UseCarryForwardPool(TAccount*, TAccount* Pool, std::int32_t PersonID, bool Post,
                                      std::int32_t Window, double Claim) {
  double x = Claim;
  if (!Pool) return x;
  for (std::int32_t y = CurYear - Window - 1; y <= CurYear; ++y) {
    const double c = Pool->FindVal(y, PersonID);
    const double remaining = std::max(0.0, c - x);
    x = std::max(0.0, x - c);
    if (Post) Pool->FindOrAdd(y)->SetVal(PersonID, remaining);
  }
  return x;
}

double TKXEngine::ApplyDonationCredit(double& Available, TAccount* CarryAccount,
                                      TAccountDate* RefundDate, bool Post, double Claimed) {
  const bool deathYear = CurParticipant && CurParticipant->LifeExpYear() == CurYear;
  double back = 0;
  if (deathYear && Claimed < Available) {
    const double excess = Available - Claimed;
    back = std::max(0.0, std::min(excess, PartyValueIn(DonationRoomPrevYear.get(), CurPersonID)));
    Available = std::max(0.0, Available - back);
    if (Post && DonationRoomPrevYear) DonationRoomPrevYear->SumVal(CurPersonID, -back);
  }
  LimitAndCarryForward(Available, CarryAccount, Post, Claimed);
  if (deathYear && back > 0) {
    double credit = CalcDonationCredit(back);
    const double prev = PartyValueIn(TaxLeftPrevYear.get(), CurPersonID);
    const double over = std::max(0.0, credit - prev);
    if (over > 0) {
      if (RefundDate && Post) RefundDate->SumVal(CurPersonID, over);
      credit = prev;
    }
    if (Post) {
      if (TaxLeftPrevYear) TaxLeftPrevYear->SumVal(CurPersonID, -credit);
      PostDonationRefund(credit);
    }
  }
  return back;
}

// ---------------------------------------------------------------------------------------------
// Gifts by will kept for the repeat of a death year

// The gift is kept as computed, cents and all: the shortest text that reads back as the same
// number.
void TKXEngine::AppendCharityGiftRecord(const TPayer* Payer, double Amount) {
  if (RedoRepeating || !Payer || !CharitableGiftParty(Payer->Party)) return;
  char digits[32];
  const auto written = std::to_chars(digits, digits + sizeof digits, Amount);
  const std::string tail = "," + std::to_string(CurYear) + "," + std::to_string(CurPersonID) + "," +
                           std::string(digits, written.ptr);
  if (!DeferredGiftRecords.empty()) DeferredGiftRecords += "~";
  DeferredGiftRecords += "TC_CH_F" + tail + "~TC_CH_FPR" + tail;
}

// ---------------------------------------------------------------------------------------------
// The provincial claim of the four kinds

double TKXEngine::CalcDonationCredits(bool Post, double TaxLeft, double RateLow, double RateHigh) {
  TKXPersonRec* R = CurPersonRec;
  if (!R || !CurParticipant || !(CurParticipant->fStatus == 1 || CurParticipant->fRelStatus == 6))
    return 0;
  const double share = DonationIncomeShare;
  double N = DonationForCredit(TaxLeft, RateLow, RateHigh);
  const double M = NearDeath(CurParticipant, CurYear) ? R->NetIncome : share * R->NetIncome;
  const TKXPersonRec* S = R->Spouse ? SpouseRec : nullptr;
  double N2 = 0, M2 = 0;
  if (S) {
    N2 = DonationForCredit(std::max(0.0, S->SavedProvTax - S->SavedProvCredits), RateLow, RateHigh);
    M2 = NearDeath(R->Spouse, CurYear) ? S->NetIncome : share * S->NetIncome;
  }
  const TModelInfoRec* info = Model->PModelInfo();
  const std::int32_t spouseID = R->SpouseID;
  double result = 0;
  for (const TGiftKind& k : kProvincialGiftKinds) {
    PoolWithSpouse = info && (info->TaxOpt & 0x01) != 0 &&
                     (HouseholdTaxStatus == 1 || HouseholdTaxStatus == 2) && !FewEarners &&
                     CurParticipant->fStatus == 1 && R->Spouse != nullptr &&
                     CurYear != Model->DoingEstateOverTimeCalcYear;
    TAccount* pool = Acc(k.Pool);
    double X1 = 0, X2 = 0;
    double P = PartyValueIn(AD(k.Gifts), CurPersonID) + PartyValueIn(AD(k.CarriedIn), CurPersonID) +
               FillPastYearsFromEntry(k.PastYearsEntry, pool, CurPersonID, X1, k.Window);
    if (PoolWithSpouse)
      P += PartyValueIn(AD(k.Gifts), spouseID) + PartyValueIn(AD(k.CarriedIn), spouseID) +
           FillPastYearsFromEntry(k.PastYearsEntry, pool, spouseID, X2, k.Window);
    if (Post && AD(k.Expiring)) AD(k.Expiring)->SetVal(CurPersonID, X1);
    if (YearIndex > 0) P -= X1 + X2;
    const double F = std::min(N, M);
    if (PoolWithSpouse && S) {
      const double G = std::min(N2, M2);
      const double spouseShare = std::min(G, HalfDifferenceTransfer(P, G, F));
      N2 = std::max(0.0, N2 - spouseShare);
      P = HalfDifferenceTransfer(P, F, G);
    }
    double A = P;
    if (Post && AD(k.Available)) AD(k.Available)->SetVal(CurPersonID, A);
    double chosen = A;
    if (CurParticipant->GetTaxVal(k.ClaimAll) != 1)
      chosen = std::min(A, Model->Balance->FindVal(k.ChosenClaimKey, CurYear, CurPersonID, 0));
    const double K = std::min(F, chosen);
    if (Post && AD(k.Claimed)) AD(k.Claimed)->SetVal(CurPersonID, K);
    ApplyDonationCredit(A, Acc(k.CarriedIn), nullptr, Post, K);
    result += K;
    const double rest = UseCarryForwardPool(nullptr, pool, CurPersonID, Post, k.Window, K);
    if (PoolWithSpouse) UseCarryForwardPool(nullptr, pool, spouseID, Post, k.Window, rest);
    N -= K;
  }
  return result;
}

}  // namespace zq
