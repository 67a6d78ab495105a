// The retirement savings plan item: settings, role children, names, the contributor, withdrawal
// rules, deletion, automatic unused-room contributions and the taxable withdrawals.
#include "items/plans/ZQFnRRSP.h"

#include "foundation/ZQfnTaxConsts.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

namespace zq {

namespace {

// Gives 0 for a null item or an item without an entry, so callers can compare class numbers
// without checking either first.
std::int32_t RsClassNo(const TFinItem* Item) { return Item && Item->Entry() ? Item->Entry()->ItemClassNo : 0; }
std::int32_t RsEntryID(const TFinItem* Item) { return Item && Item->Entry() ? Item->Entry()->EntryID : 0; }

// The whole contribution of a year in the plan's total child (the type digit taken off).
double RsContribAmount(const TFinItem* Child, std::int32_t Year) {
  // A missing child and a year without a pay both count as a contribution of 0.
  const TPay* p = Child ? Child->PayByYear(Year) : nullptr;
  return p ? DecodeRRSPContrib(p->NomVal()).Amount : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The type-coded contribution total

TRRSPContribCode DecodeRRSPContrib(double Value) {
  // The value carries a whole amount with the plan type as its first decimal: 5000.3 becomes 50003
  // tenths, which splits into amount 5000 and digit 3. Rounding the tenths absorbs binary error,
  // since 5000.3 has no exact double.
  TRRSPContribCode r;
  if (!std::isfinite(Value)) return r;
  const double tenths = std::round(std::fabs(Value) * 10);
  // Keeps the cast below within the range of a 64-bit integer; larger values return the default
  // result, as non-finite ones do.
  if (tenths > 9e17) return r;
  const auto t = static_cast<std::int64_t>(tenths);
  // The split works on the absolute value, so the sign is put back here: -200.2 gives -200, still
  // with digit 2.
  r.Amount = double(t / 10) * (Value < 0 ? -1 : 1);
  const auto type = static_cast<int>(t % 10);
  // A digit past the last plan type falls back to the ordinary plan instead of producing an
  // invalid enum value.
  r.Type = type <= RRSP_ESPP ? TRRSPType(type) : RRSP_RRSP;
  return r;
}

// Inverse of DecodeRRSPContrib for whole amounts. The digit is added away from zero, so -200 with
// type 2 is stored as -200.2; adding it upward would give -199.8, which decodes to another amount
// and type. The type must stay a single digit.
double EncodeRRSPContrib(double WholeAmount, TRRSPType Type) {
  const double digit = double(int(Type)) / 10;
  return WholeAmount < 0 ? WholeAmount - digit : WholeAmount + digit;
}

// An item that is not a TRRSP, or a null one, reports the ordinary plan type.
TRRSPType RRSPTypeOf(const TFinItem* Plan) {
  const auto* r = ItemAs<TRRSP>(Plan);
  return r ? r->RRSPType : RRSP_RRSP;
}

// ---------------------------------------------------------------------------------------------
// Creation and settings

TRRSP::TRRSP(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TDCP(Key, Entry, ItemID, md), lstRRSPUnusedLimit(std::make_unique<TIndDblList>()) {}

TRRSP::~TRRSP() = default;

TItemClass TRRSP::ClassInfo() { return ItemClassOf(icl::TRRSP); }

void TRRSP::DecodeSpecProps() {
  TDCP::DecodeSpecProps();
  const int t = StrToIntDef(lSpecProps->Values("RRSPTYPE"), 0);
  // The saved number is range-checked before the cast, so an unknown or unreadable setting loads
  // as the ordinary plan.
  RRSPType = t >= RRSP_RRSP && t <= RRSP_ESPP ? TRRSPType(t) : RRSP_RRSP;
  lstRRSPUnusedLimit->SetAsString(lSpecProps->Values("lstRRSPUnusedLimit"));
}

void TRRSP::EncodeSpecProps() {
  TDCP::EncodeSpecProps();
  lSpecProps->SetValue("RRSPTYPE", std::to_string(int(RRSPType)));
  lSpecProps->SetValue("lstRRSPUnusedLimit", lstRRSPUnusedLimit->AsString());
}

void TRRSP::AfterLoaded() {
  TDCP::AfterLoaded();
  // The role pointers are cleared before the children are scanned, so a role whose child is absent
  // ends up null. Later methods rely on that: CalcDed and ApplyRRSPTax do nothing without their
  // child.
  RRSPLimit = RRSPContrib = RRSPTax = RRSPDedPanel = nullptr;
  const bool imported = lSpecProps->Values("IMPFROMRJ") == "1";
  for (TFinItem* c : Children) {
    switch (RsClassNo(c)) {
      case -35: RRSPLimit = c; break;
      case -36: RRSPContrib = c; break;
      case -37: RRSPTax = c; break;
      case -42: RRSPDedPanel = c; break;
      default: break;
    }
    if (imported && RsEntryID(c) == -5318) c->SpecProps().SetValue("VISIBLE", "0");
  }
}

void TRRSP::AfterNewCreated(TSharesList* slOwners) {
  if (DCPWD) DCPWD->MarkChanged();
  if (RRSPDedPanel) RRSPDedPanel->MarkChanged();
  SaveOwnership(slOwners);
  TDCP::AfterNewCreated(slOwners);
  // The contributor deducts the contributions through a deduction item of its own: a plan with a
  // deduction panel makes it when the contributor has none.
  if (RRSPDedPanel && md && slOwners && slOwners->Count() > 0)
    if (auto* owner = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party)) {
      // The same choice as FindContributor, made from the owners passed in: for a spousal plan the
      // partner, or the owner when no partner is found.
      TParticipant* contributor = owner;
      if (RRSPType == RRSP_SPS)
        if (TParticipant* partner = md->GetPartnerByTaxStatus(owner->ID, -1, {1, 2})) contributor = partner;
      EnsureDeductionItem(md, TRRSPDeduction::ClassInfo(), contributor);
    }
}

// Beyond the base copy, this matters when a plan moves between models: the contributor's room and
// income live on the participant, not on the plan, so they must be carried over separately.
void TRRSP::Assign(const TFinItem* fiSrc) {
  TPortfolio::Assign(fiSrc);
  auto* src = const_cast<TRRSP*>(ItemAs<TRRSP>(fiSrc));
  // Within one model both plans already refer to the same participants, so there is nothing to
  // carry over.
  if (!src || src == this || !md || src->md == md) return;
  TParticipant* from = src->FindContributor();
  // Participants are matched by ID; without a counterpart in this model, the personal values are
  // left alone.
  TParticipant* to = from ? md->GetParticipantByID(from->ID) : nullptr;
  if (!to) return;
  for (TTaxVals v : {TAX_UNUSEDRRSP, TAX_UNDEDRRSP, TAX_RRSPOVER}) to->SetTaxVal(v, from->GetTaxVal(v));
  to->IncomeVals.PutVal(CurYear - 1, from->IncomeVals.GetVal(CurYear - 1));
}

// The contributor's room values are shared by every plan that person contributes to. They are
// reset only when no other plan and no entry in the person list still needs them, and before the
// base class does its own deletion work.
void TRRSP::BeforeDelete() {
  TParticipant* c = FindContributor();
  if (c && md) {
    bool keep = false;
    TFinItemList plans;
    md->FindByEntryID(&plans, {1239}, true);
    for (TFinItem* fi : plans) {
      auto* other = ItemAs<TRRSP>(fi);
      // Compares contributors, not owners, so a spousal plan owned by the partner also keeps the
      // values.
      if (other && other != this && other->FindContributor() == c) keep = true;
    }
    TPersonItems persons(md);
    persons.Load(866);
    for (int i = 0; !keep && i < persons.Count(); ++i)
      if (persons.Strings(i) == std::to_string(c->ID)) keep = true;
    if (!keep) {
      for (TTaxVals v : {TAX_UNUSEDRRSP, TAX_UNDEDRRSP, TAX_PASTPA, TAX_PAR, TAX_RRSPOVER}) c->SetTaxVal(v, 0);
      c->IncomeVals.PutVal(CurYear - 1, 0);
      // The deduction item stays in the model; its manual-edit flag is dropped and its pays are
      // set to zero rather than removed.
      if (TRRSPDeduction* d = GetRRSPDeductionEntry()) {
        d->EDITDED = false;
        for (TPay* p : *d->Pays()) p->SetNomVal(0);
      }
    }
  }
  TDCP::BeforeDelete();
}

// ---------------------------------------------------------------------------------------------
// Names, contributor and contribution years

void TRRSP::SetDefConNames() {
  TDCP::SetDefConNames();
  // The base names fit the other plan types; only a spousal plan replaces them.
  if (RRSPType != RRSP_SPS) return;
  const std::string& c = RetPlanCurrencySymbol;
  if (YourConD) YourConD->FName = IsFrenchLanguage ? "Contributions du conjoint en " + c : "Spousal " + c + " contributions";
  if (YourCon) YourCon->FName = IsFrenchLanguage ? "Contributions du conjoint en %" : "Spousal % contributions";
}

// Falls back to the owner when a spousal plan has no partner, so the type alone does not prove
// that two people are involved. ApplyRRSPTax therefore also compares the result with the owner.
TParticipant* TRRSP::FindContributor() {
  TParticipant* owner = FindOwner();
  if (!owner || RRSPType != RRSP_SPS || !md) return owner;
  TParticipant* partner = md->GetPartnerByTaxStatus(owner->ID, -1, {1, 2});
  return partner ? partner : owner;
}

// Searches by the contributor, so for a spousal plan this is the partner's deduction item. The
// first match is used.
TRRSPDeduction* TRRSP::GetRRSPDeductionEntry() {
  TParticipant* c = FindContributor();
  if (!c || !md) return nullptr;
  TFinItemList found;
  md->FindByClassOwned(&found, {TRRSPDeduction::ClassInfo()}, c->ID, false);
  for (TFinItem* fi : found)
    if (auto* d = ItemAs<TRRSPDeduction>(fi)) return d;
  return nullptr;
}

void TRRSP::CalcDed() {
  if (!RRSPDedPanel) return;
  if (TRRSPDeduction* d = GetRRSPDeductionEntry()) d->Calculate();
}

void TRRSP::CalcLastConYears(std::int32_t& EmpYear, std::int32_t& OwnPcntYear, std::int32_t& OwnDMaxYear,
                             std::int32_t& OwnDDefYear) {
  std::int32_t dMax = 0, dDef = 0;
  // Only the first two years are kept from the base class; its two dollar-contribution years land
  // in locals and are replaced below.
  TDCP::CalcLastConYears(EmpYear, OwnPcntYear, dMax, dDef);
  TParticipant* owner = FindOwner();
  if (RRSPType == RRSP_LIRA || RRSPType == RRSP_LIRRSP) {
    // Locked-in plans tie the default to the owner's last salary year rather than to the last
    // possible contribution year.
    OwnDDefYear = owner && md ? md->PartySalaryLastYear(owner->ID) : CurYear - 1;
  } else if (RRSPType == RRSP_SPS) {
    TParticipant* c = FindContributor();
    const std::int32_t last = c && md ? md->GetPartyLastPosibleContribYear(c->ID) : 0;
    // Zero means no contribution year was found, so the result falls back to the year before the
    // current one; a last year of 2040 gives 2041.
    OwnDDefYear = last != 0 ? last + 1 : CurYear - 1;
  } else {
    OwnDDefYear = owner && md ? md->GetPartyLastPosibleContribYear(owner->ID) + 1 : CurYear - 1;
  }
  // The maximum can never lie beyond the default year, even when the plan itself would allow later
  // contributions.
  OwnDMaxYear = std::min(OwnDDefYear, CalcLastRetPlanConYear());
}

double TRRSP::CalcEmpContribVal(const TIndDblList& Incomes, std::int32_t Year, bool Kind, double Rate1,
                                double Rate2, double SalaryFactor) {
  double base = 0;
  if (TParticipant* c = FindContributor()) {
    // Up to the current year the base is the contributor's entered salary, with the bonus only
    // when Kind is set. Later years use the projected income of the year before, scaled by
    // SalaryFactor.
    if (Year <= CurYear) base = c->LastYearSalaryVal + (Kind ? c->LastYearBonusVal : 0);
    else base = Incomes.GetVal(Year - 1) * SalaryFactor;
  }
  if (base <= 0) return 0;
  return CalcTwoTierValue(Year, md ? &md->GovInflRate() : nullptr, base, Rate1, Rate2);
}

// ---------------------------------------------------------------------------------------------
// Withdrawal rules

std::int32_t TRRSP::CalcWDStartDefValue(TSharesList* slOwners, std::int32_t) {
  auto* p = slOwners && slOwners->Count() > 0 ? dynamic_cast<TParticipant*>(slOwners->Get(0)->Party) : nullptr;
  if (!p) return 72;
  // Start age is 72, or earlier when the owner is not expected to live that long: a life
  // expectancy of 68 gives 68.
  return std::min(72, p->AgeInYear(p->LifeExpYear()));
}

double TRRSP::CalcWDMinRate(std::int32_t Age, std::int32_t Year, double LastValue) {
  if (PlanTYPE != 0) return TDCP::CalcWDMinRate(Age, Year, LastValue);
  TParticipant* person = FindOwner();
  if (person && fWDSTARTSPS && md)
    if (TParticipant* sp = md->GetPartnerByTaxStatus(person->ID, YearOf(person->Birthday()) + Age, {1, 2}))
      person = sp;
  // No minimum applies before the withdrawal start year.
  if (person && Year < CalcWDSTARTYear()) return 0;
  // Up to age 50 the rate is a formula, so age 40 gives 1/50, or 2%; above 50 it comes from the
  // factor table.
  if (Age <= 50) return Age < 90 ? 1.0 / (90 - Age) : 0;
  return RateFromAge50(MinWithdrawalFactors.data(), MinWithdrawalFactors.size(), Age);
}

void TRRSP::SetDefaultConvertToType() {
  if (RRSPType != RRSP_LIRA && RRSPType != RRSP_LIRRSP) return;
  const std::int32_t prov = AnnProvID();
  // Type 2 is replaced by type 3 where PRIFable refuses it; otherwise jurisdiction 895 forces type
  // 2. Plans that are not locked in keep their type.
  if (PlanTYPE == 2 && !PRIFable(prov)) PlanTYPE = 3;
  else if (prov == 895) PlanTYPE = 2;
}

// ---------------------------------------------------------------------------------------------
// Dates and the projection

void TRRSP::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  TDCP::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
  // The child that triggered the shift is skipped, so its own change is not applied to it a second
  // time.
  if (ContribUnusedLimit && ContribUnusedLimit != CausedBy) {
    TDateTime s = std::max(ContribUnusedLimit->dtStart(), AStart);
    TDateTime e = ContribUnusedLimit->dtEnd();
    // The end is capped at 1 January of the year the owner turns 71: a birth year of 1960 gives 1
    // January 2031.
    if (TParticipant* o = FindOwner()) e = std::min(e, EncodeDate(YearOf(o->Birthday()) + 71, 1, 1));
    if (s != ContribUnusedLimit->dtStart() || e != ContribUnusedLimit->dtEnd())
      ContribUnusedLimit->ShiftDate(s, std::max(s, e), CausedBy, SoftMode);
  }
  CalcRates(true);
}

void TRRSP::ApplyRate() {
  // The withdrawals after conversion the projection sets hold its values; the typed ones are kept.
  const typedwd::TProjectedPays typed(RetWD);
  // 1. The conversion type; 2. the plan projection order with this plan's contribution step.
  SetDefaultConvertToType();
  // Must follow the conversion type, because CalcWDMinRate branches on PlanTYPE, and precede the
  // tax step, which redistributes the pays of the finished projection.
  TDCP::ApplyRate();
  // 3. The unused-room contributions may run to any year; 4. the contributor's deductions.
  if (ContribUnusedLimit) AdjustContribEndYear(ContribUnusedLimit);
  CalcDed();
  // 5, 6. Who is taxed on the withdrawals.
  ApplyRRSPTax();
  // 7. The accounts of the plan's kind.
  if (RsEntryID(this) == 1239 && RetTotalValue) {
    // Exactly one of these two accounts is on at a time; both are set on each run because the plan
    // type can change.
    RetTotalValue->EnableAccount("PRFRRSP", RRSPType != RRSP_LIRA);
    RetTotalValue->EnableAccount("PRFLIRA", RRSPType == RRSP_LIRA);
  }
  if (RRSPPA) RRSPPA->EnableAccount("P206", RRSPType == RRSP_LIRRSP);
}

void TRRSP::ApplySpousalAccounts() {
  if (!RRSPTax) return;
  // A spousal plan's withdrawals are its owner's cash only: the taxable income is what its tax
  // children hold, each part with whoever is taxed on it. A plan whose entry taxes its withdrawals
  // to the owner directly takes that wiring while it is spousal, and its entry's own once it is not.
  const bool spousal = RRSPType == RRSP_SPS;
  auto entryTaxes = [](const TFinItem* c) {
    return c->Entry() && !TEntries::GetAccToken("TI_XX", c->Entry()->Accounts).empty();
  };
  // Spousal plans switch this account off on the cash children and on for the tax children below,
  // so the same withdrawal is not counted as income twice. Otherwise each child returns to what
  // its entry defines.
  for (TFinItem* c : {RetWD, DCPWD})
    if (c) c->EnableEntryAccount("TI_XX", !spousal && entryTaxes(c));
  for (TFinItem* c : {TaxInc, TaxInc1, RRSPTax})
    if (c) c->EnableEntryAccount("TI_XX", spousal || entryTaxes(c));
}

void TRRSP::ApplyRRSPTax() {
  if (!RRSPTax) return;
  ApplySpousalAccounts();
  // The pays are rebuilt on every projection; without clearing, repeated runs would pile up
  // duplicates.
  RRSPTax->ClearPays();
  TParticipant* owner = FindOwner();
  TParticipant* contributor = FindContributor();
  const bool spousal = RRSPType == RRSP_SPS && contributor && contributor != owner;
  // A contribution above 1 in the year or one of the two years before.
  auto contributed = [&](std::int32_t Y) {
    // For 2030 this checks 2030, 2029 and 2028.
    for (std::int32_t k = 0; k <= 2; ++k)
      if (RsContribAmount(RRSPContrib, Y - k) > 1) return true;
    return false;
  };
  TFinItem* wd = DCPWD;
  if (wd)
    for (const TPay* p : *wd->Pays()) {
      std::unique_ptr<TPay> c = p->Clone();
      c->Clear();
      // The whole pay is taxed to one person: the contributor if there was a recent contribution,
      // else the owner.
      TParticipant* payer = spousal && contributed(p->Year()) ? contributor : owner;
      if (payer) c->AddShare(payer, 100);
      RRSPTax->AddPay(std::move(c));
    }
  if (!spousal || !RetWD) return;
  std::vector<std::int32_t> years;
  // The years are copied out first, so edits to pays inside the loop cannot disturb the iteration.
  for (const TPay* p : *RetWD->Pays()) years.push_back(p->Year());
  for (std::int32_t Y : years) {
    if (!contributed(Y)) continue;
    // a. The year's minimum.
    double v = 0;
    // The first ownership year has no earlier pay to value, so the plan's own value stands in;
    // later years use the previous year's value.
    if (Ownership && !Ownership->Pays()->Empty() && Y == Ownership->Pays()->Get(0)->Year()) {
      v = Value();
    } else if (const TPay* prev = Ownership ? Ownership->PayByYear(Y - 1) : nullptr) {
      v = prev->GetValRated(false);
    }
    const double m = std::max(0.0, RoundToDecimals(v * CalcWDMinRate(CalcWDValAge(Y), Y, v), 0));
    // b. A contributor who has died, or a withdrawal of the minimum alone, changes nothing.
    if (contributor->LifeExpYear() < Y) continue;
    const double dcp = wd ? wd->NomValByYear(Y) : 0;
    // The minimum is rounded to a whole number, hence the tolerance of 1. Any DCPWD withdrawal in
    // the year rules out this exemption.
    if (dcp <= 0 && std::fabs(RetWD->NomValByYear(Y) - m) <= 1) continue;
    // c. The taxable withdrawals of the year go to the contributor's tax pay, the part above the
    //    recent contribution back to the owner.
    double s = 0;
    for (TFinItem* t : {TaxInc, TaxInc1})
      if (TPay* p = t ? t->PayByYear(Y) : nullptr) {
        // The amounts are moved, not copied: each source pay is zeroed so the income is taxed
        // once, through the contributor's tax pay.
        s += p->NomVal();
        p->SetNomVal(0);
        p->Clear();
      }
    TPay* tax = GetTaxPay(contributor, Y);
    if (!tax) continue;
    tax->SetNomVal(s);
    // Also protects the divisions by s below.
    if (s <= 0) continue;
    tax->Clear();
    // With 5000 contributed in Y - 2, a minimum of 2000 and 10000 withdrawn, g is 3000: 30% goes
    // to the contributor and 70% to the owner. The clamp keeps g between 0 and s, so the shares
    // total 100.
    const double g = std::clamp(RsContribAmount(RRSPContrib, Y - 2) - m, 0.0, s);
    tax->AddShare(contributor, g * 100 / s);
    if (owner && g < s) tax->AddShare(owner, (1 - g / s) * 100);
  }
}

// ---------------------------------------------------------------------------------------------
// Automatic unused-room contributions

double TRRSP::SetAutoContrib(std::int32_t Year, TParty* Party, bool, double Amount) {
  // The mark is set even when nothing can be added; ClearAutoContrib uses it to know that a
  // projection has to be undone.
  lSpecProps->SetValue("AUTOC", "1");
  if (!ContribUnusedLimit || YearOf(ContribUnusedLimit->dtEnd()) < Year || Amount <= 0 ||
      YearEndUnusedContributionsLimit->GetVal(Year) <= 0)
    return 0;
  TPay* p = ContribUnusedLimit->PayByYear(Year);
  if (!p) {
    auto made = std::make_unique<TPay>(Year);
    if (Party) made->AddShare(Party, 100);
    made->SetNode(true);
    // The raw pointer is taken before ownership passes to the child, because made is empty after
    // the move.
    p = made.get();
    ContribUnusedLimit->AddPay(std::move(made));
  }
  const double before = p->NomVal();
  TFinItem* fee = FindManagementFeeChild();
  const double feeBefore = fee ? fee->NomValByYear(Year) : 0;
  // Each contributor's part is theirs (a spousal plan takes its owner's and the spouse's).
  if (Party) p->AddAbsNomVal(Party, Amount);
  else p->SetNomVal(before + Amount);
  // Amounts of 100 or less do not trigger a new projection.
  if (std::fabs(Amount) > 100) ApplyRate();
  // Read again by year rather than through p, since the projection may have changed or replaced
  // the pay.
  const double after = ContribUnusedLimit ? ContribUnusedLimit->NomValByYear(Year) : 0;
  const double feeAfter = fee ? fee->NomValByYear(Year) : 0;
  // Returns what was actually absorbed, not what was asked: if 5000 is trimmed to 4000 and the fee
  // grows by 50, the result is 4050. Each part is floored at 0 separately, so a drop in one does
  // not reduce the other.
  return std::max(0.0, after - before) + std::max(0.0, feeAfter - feeBefore);
}

void TRRSP::ClearAutoContrib() {
  const bool checked = ContribChecked(GetPartyId());
  if (checked || lSpecProps->Values("AUTOC") == "1") {
    // Removes every pay of the child, then projects again so that dependent values follow.
    if (ContribUnusedLimit) ContribUnusedLimit->ClearPays();
    ApplyRate();
  }
  // The mark survives while ContribChecked holds for the party, so later calls keep clearing.
  if (!checked) lSpecProps->SetValue("AUTOC", "");
}

}  // namespace zq
