// The locked-in income funds: the jurisdiction, the unlocking age, the minimum and maximum
// withdrawals of the life income fund, the locked-in and the prescribed fund, and their yearly
// projection.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/loans/ZQFnResidences.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// Pension jurisdictions.
constexpr std::int32_t kAB = 885, kBC = 886, kMB = 887, kNB = 888, kNS = 890, kON = 892, kPE = 893, kQC = 894,
                       kSK = 895, kNT = 5613, kNU = 5614, kYT = 5615;
// A jurisdiction the greater-of-growth rule names besides Alberta, British Columbia and Ontario.
constexpr std::int32_t kGrowthRuleOther = 6209;
// The only entry a fund under the federal rules transfers to.
constexpr const char* kFederalTransferEntry = "5098";

bool LfIn(std::int32_t v, std::initializer_list<std::int32_t> l) { return std::find(l.begin(), l.end(), v) != l.end(); }

template <std::size_t N>
double LfRate(const std::array<double, N>& Table, std::int32_t Age) {
  return RateFromAge50(Table.data(), Table.size(), Age);
}

// The rated value of an item's ownership pay of the year; 0 without it.
double LfOwnershipValue(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = Item && Item->Ownership ? Item->Ownership->PayByYear(Year) : nullptr;
  return p ? p->Val() : 0;
}

// The sum of the rated values of an item's pays of the years From..To.
double LfPaysFromTo(const TFinItem* Item, std::int32_t From, std::int32_t To) {
  double s = 0;
  if (Item && Item->Pays())
    for (const TPay* p : *Item->Pays())
      if (p->Year() >= From && p->Year() <= To) s += p->Val();
  return s;
}

std::int32_t LfWDFreq(const TFinItem* RetWD) {
  return RetWD ? StrToIntDef(RetWD->SpecProps().Values("Freq"), 0) : 0;
}
std::int32_t LfWDMonth(const TFinItem* RetWD) {
  return RetWD ? StrToIntDef(RetWD->SpecProps().Values("Month"), 1) : 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Jurisdictions

bool TLRIF::LIFable(std::int32_t ProvID) { return !LfIn(ProvID, {kPE, kSK, kNT, kNU, kYT}); }
bool TLRIF::LRIFable(std::int32_t ProvID) { return !LfIn(ProvID, {kBC, kNB, kNS, kPE, kQC, kSK, kNT, kNU, kYT}); }
bool TLRIF::PRIFable(std::int32_t ProvID) { return ProvID == kMB || ProvID == kSK; }

std::int32_t TLRIF::AnnProvID() { return Province == -1 ? TRetPlan::AnnProvID() : Province; }

std::int32_t TLRIF::UnlockMinAge() {
  if (PlanTYPE == 0) switch (AnnProvID()) {
      case kAB: return 50;
      case kMB: return 65;
      case kNB: return 0;
      case kON:
      case kSK: return 55;
      default: break;
    }
  return TRetPlan::UnlockMinAge();
}

void TLRIF::GetTransItemsEntryIDs(bool AllPossible, std::string& Text) {
  TRetPlan::GetTransItemsEntryIDs(AllPossible, Text);
  if (!AllPossible && ApplyPBSARule) Text = kFederalTransferEntry;
}

// ---------------------------------------------------------------------------------------------
// Settings, creation and editing

void TLRIF::DecodeSpecProps() {
  TRetPlan::DecodeSpecProps();
  Province = StrToIntDef(lSpecProps->Values("Province"), -1);
}

void TLRIF::EncodeSpecProps() {
  TRetPlan::EncodeSpecProps();
  lSpecProps->SetValue("Province", std::to_string(Province));
}

void TLRIF::AfterLoaded() {
  TRetPlan::AfterLoaded();
  SetWDFirstYearFrequency();
}

void TLRIF::AfterNewCreated(TSharesList* slOwners) {
  WDSTART = CalcWDStartDefValue(slOwners, 71);
  auto* owner = slOwners && slOwners->Count() > 0 ? dynamic_cast<TParticipant*>(slOwners->Get(0)->Party) : nullptr;
  Province = -1;
  if (PlanTYPE == 0 && owner && md && md->Residences)
    Province = md->Residences->Find(owner->ID, YearOf(owner->Birthday()) + WDSTART, true);
  TRetPlan::AfterNewCreated(slOwners);
}

void TLRIF::AfterChildEdit(TFinItem* FinItem) { TRetPlan::AfterChildEdit(FinItem); }

void TLRIF::AfterIncludeExclude() {
  if (Ownership) Ownership->NotifyEdit();
  if (md) md->CallItemAfterEdit(this);
}

bool TLRIF::FinishEdit() { return TPortfolio::FinishEdit(); }

std::int32_t TLRIF::GetStartYear() {
  if (STARTYEAR != 0) return STARTYEAR;
  TParticipant* o = FindOwner();
  return o ? YearOf(o->Birthday()) + WDSTART : 0;
}

// ---------------------------------------------------------------------------------------------
// Withdrawals

double TLRIF::GetFirstYearWDVal(bool, TPay* Pay) {
  if (!Pay || Pay->Year() != CurYear) return 0;
  const std::int32_t f = LfWDFreq(RetWD);
  if (f == 0) return LfWDMonth(RetWD) < CurMonth ? 0 : Pay->NomVal();
  if (f == 3) return Pay->GetValRated(true);
  return Pay->NomVal();
}

double TLRIF::ProrateStartYear(double Value) {
  TParticipant* o = FindOwner();
  if (!o || Value <= 0) return Value;
  return RoundToDecimals(Value * (13 - MonthOf(o->Birthday())) / 12, 0);
}

double TLRIF::ApplyWDPartYear(std::int32_t Year, double Value) {
  if (Year != CalcWDSTARTYear() || Value <= 0) return Value;
  if (PlanTYPE == 0 && (AnnProvID() == kMB || ApplyPBSARule)) return Value;
  return ProrateStartYear(Value);
}

double TLRIF::CalcWDMinRate(std::int32_t Age, std::int32_t Year, double LastValue) {
  if (PlanTYPE != 0) return TRetPlan::CalcWDMinRate(Age, Year, LastValue);
  TParticipant* person = FindOwner();
  if (person && fWDSTARTSPS && md)
    if (TParticipant* sp = md->GetPartnerByTaxStatus(person->ID, person->YearAtAge(Age), {1, 2})) person = sp;
  if (HasAnnuityForFullValue(Year, true)) return 0;
  if (person && Year < CalcWDSTARTYear()) return 0;
  if (Age <= 50) return 1.0 / (90 - Age);
  return LfRate(MinWithdrawalFactors, Age);
}

double TLRIF::CalcWDMax(std::int32_t a, std::int32_t y, double g, double v) {
  double result = -1;
  // A savings plan that is not locked in (an ordinary, spousal or share purchase plan) becomes an
  // ordinary income fund, which has no maximum: the locked-in fund's rules are not its own.
  if (auto* rrsp = ItemAs<TRRSP>(this); rrsp && rrsp->RRSPType != RRSP_LIRA && rrsp->RRSPType != RRSP_LIRRSP)
    return TRetPlan::CalcWDMax(a, y, g, v);
  // 1. What the annuities bought from the fund were worth at the end of last year.
  TFinItemList annuities;
  FindAnnuities(this, annuities, true);
  double s = 0;
  for (TFinItem* an : annuities) s += LfOwnershipValue(an, y - 1);
  const std::int32_t prov = AnnProvID();
  // 2. A locked-in savings plan of prescribed-fund type follows the life income fund's maximum
  //    before the age its jurisdiction frees it.
  std::int32_t type = PlanTYPE;
  if (auto* rrsp = ItemAs<TRRSP>(this);
      rrsp && Entry() && Entry()->EntryID == 1239 && (rrsp->RRSPType == RRSP_LIRA || rrsp->RRSPType == RRSP_LIRRSP) &&
      PlanTYPE == 2 && ((prov == kSK && a < 55) || (prov == kMB && a < 65)))
    type = 0;
  if (type == 0) {
    // 3. The life income fund.
    if (!annuities.Empty() && HasAnnuityForFullValue(y, true)) return -1;
    const double V = v + s;
    if (ApplyPBSARule) result = V * LfRate(LIFMaxFactorsD, a);
    else if (LfIn(prov, {kAB, kBC})) result = V * LfRate(LIFMaxFactorsC, a);
    else if (ApplyPRIFRule) result = V + g;
    else if (LfIn(prov, {kMB, kNS, kQC})) result = V * LfRate(LIFMaxFactorsB, a);
    else result = V * LfRate(LIFMaxFactorsA, a);
    if (!ApplyPBSARule) {
      if (prov == kMB) result = std::max(result, CalcPrevYearGrow + CalcPrevTransIn6);
      else if (LfIn(prov, {kAB, kBC, kON, kGrowthRuleOther})) result = std::max(result, CalcPrevYearGrow);
      if (UnlockAge() == a + 1 && UnlockMinAge() <= UnlockAge()) {
        if (LfIn(prov, {kMB, kSK})) result = V + g;
        else if (LfIn(prov, {kON, kAB})) result = std::max(result, (V + g) * 0.5);
        else if (prov == kNB) result = std::max(result, (V + g) * 0.25);
      }
    }
  } else if (type == 1) {
    // 4. The locked-in retirement income fund: the minimum, last year's return, the first years'
    //    allowance and what the fund gained since it started.
    const double m = v * CalcWDMinRate(a, y, v);
    const std::int32_t Y0 = YearOf(ToFinDate(CurDate));
    double r = 0;
    if (y == GetStartYear() || y == Y0) {
      r = LRIFPrevRet;
    } else if (const TPay* np = OwnershipNext ? OwnershipNext->PayByYear(y - 1) : nullptr) {
      r = StrToIntDef(np->Props(), 0);
    }
    const double f = y - STARTYEAR <= 1 ? v * 0.06 : 0;
    double d = v - LRIFInitVal - LRIFPrevDep + LRIFPrevOut + LRIFPrevAnn;
    d -= LfPaysFromTo(TransIn, Y0, y);
    for (TFinItem* t : *TransOut()) d += LfPaysFromTo(t, Y0, y);
    for (TFinItem* an : annuities) {
      const auto* a2 = ItemAs<TAnnuity>(an);
      const TDateTime bought = a2 ? a2->dtPurchase : an->dtStart();
      if (YearOf(bought) == y) d += an->Value();
    }
    result = std::max(m + r + f + d, 0.0);
  } else if (type == 2) {
    // 5. The prescribed fund.
    result = LfIn(prov, {kMB, kSK}) ? v + g : TRetPlan::CalcWDMax(a, y, g, v);
  } else {
    result = TRetPlan::CalcWDMax(a, y, g, v);
  }
  // 6. The withdrawal start year counts from the owner's birth month.
  if (y == CalcWDSTARTYear() && result > 0 &&
      !(type == 0 && (LfIn(prov, {kMB, kQC, kNB, kNS, kBC}) || ApplyPBSARule)))
    result = ProrateStartYear(result);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Yearly projection

void TLRIF::ApplyRate() {
  const typedwd::TProjectedPays typed(RetWD);
  SetWDFirstYearFrequency();
  // A prescribed fund grows as an investment account.
  if (PlanTYPE >= 2) return TPortfolio::ApplyRate();
  ProjectIncomeFund(*this, true);
}

}  // namespace zq
