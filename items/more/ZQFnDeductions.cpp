// Education expenses, instalments, business investment losses, profit-sharing plans, shareholder
// loans, accrued taxes, imported pension plans and other deductions.
#include "items/more/ZQFnDeductions.h"

#include <algorithm>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/more/ZQFnMoreUtils.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

namespace zq {

TItemClass TEducationExpense::ClassInfo() { return ItemClassOf(icl::TEducationExpense); }
TItemClass TInstallments::ClassInfo() { return ItemClassOf(icl::TInstallments); }
TItemClass TABILs::ClassInfo() { return ItemClassOf(icl::TABILs); }
TItemClass TEPSP::ClassInfo() { return ItemClassOf(icl::TEPSP); }
TItemClass TRJLoanToShareholder::ClassInfo() { return ItemClassOf(icl::TRJLoanToShareholder); }
TItemClass TLoanFromCorp::ClassInfo() { return ItemClassOf(icl::TLoanFromCorp); }
TItemClass TAccruedTaxes::ClassInfo() { return ItemClassOf(icl::TAccruedTaxes); }
TItemClass TIPPImp::ClassInfo() { return ItemClassOf(icl::TIPPImp); }
TItemClass TOtherDed::ClassInfo() { return ItemClassOf(icl::TOtherDed); }

// ---- education expense ----

bool TEducationExpense::FinishEdit() {
  // CashPayment is the link set in AfterLoaded; without it, or without a model, nothing is
  // recomputed. The result is false on every path.
  if (!CashPayment || !md) return false;
  if (TParticipant* P = more::ParticipantOf(this, GetPartyId()); P && !more::EducationLeftToAuto(P))
    md->CalcEducationPayers(P);
  return false;
}

void TEducationExpense::AfterLoaded() {
  TFinItem::AfterLoaded();
  CashPayment = more::ChildByClass(this, -6);
}

// ---- instalments ----

void TInstallments::DecodeSpecProps() { IntRate = more::SpecNum(this, "IntRate", 0); }

void TInstallments::EncodeSpecProps() { SpecProps().SetValue("IntRate", FloatToStrDot(IntRate)); }

void TInstallments::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem*, bool) {
  // An end before the start pulls the start back to the end, so the period is never negative.
  if (AEnd < AStart) AStart = AEnd;
  fStatus.Include(isDirty);
  SetdtStart(AStart);
  SetdtEnd(AEnd);
  // The user's dates are filled only while they are 0, so a later shift leaves them as they are.
  if (dtUserStart == 0) dtUserStart = AStart;
  if (dtUserEnd == 0) dtUserEnd = AEnd;
  // With plan year 2024, a start in 2020 and an end in 2028, F is 2024 and L is min(2038, 2034) =
  // 2034, eleven years. With an end in 2022, L is 2032. An end more than ten years before F puts L
  // below F, and the last loop then removes every pay.
  const std::int32_t F = std::max<std::int32_t>(YearOf(AStart), CurYear);
  const std::int32_t L = std::min(YearOf(AEnd) + 10, F + 10);
  // The first pay is the pattern of new years; an item without pays has none to copy.
  if (!Pays() || Pays()->Empty()) return;
  // The pattern is a copy of its own, so the loop does not depend on a list that it is changing.
  auto pattern = Pays()->Get(0)->Clone();
  for (std::int32_t y = F; y <= L; ++y) {
    if (PayByYear(y)) continue;
    auto p = pattern->Clone();
    p->SetNomVal(0);
    p->iYear = y;
    AddPay(std::move(p));
  }
  // Going backwards keeps the indexes still to visit valid after a deletion.
  for (int i = Pays()->Count() - 1; i >= 0; --i) {
    const std::int32_t y = Pays()->Get(i)->Year();
    if (y < F || y > L) DeletePay(i);
  }
}

// ---- business investment loss ----

void TABILs::DecodeSpecProps() {
  ABIL = more::SpecNum(this, "ABIL", 0);
  // An item stored without a rate gets 50, the same as the field's initial value.
  CapGainsRate = more::SpecInt(this, "CapGainsRate", 50);
  DeductibleLoss = more::SpecNum(this, "DeductibleLoss", 0);
}

void TABILs::EncodeSpecProps() {
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("ABIL", FloatToStrDot(ABIL));
  ss.SetValue("CapGainsRate", std::to_string(CapGainsRate));
  ss.SetValue("DeductibleLoss", FloatToStrDot(DeductibleLoss));
}

bool TABILs::FinishEdit() {
  const bool r = TFinItem::FinishEdit();
  // The item's pays are thrown away on each edit, so it ends with a single pay in the plan year.
  // That pay is derived from ABIL and the rate; amounts entered in the pays do not survive.
  ClearPays();
  auto p = std::make_unique<TPay>(CurYear);
  // An ABIL of 10000 at a rate of 50 gives 50 * 10000 / 100 = 5000. Without an owner the pay is
  // still added, but with no payer.
  p->SetNomVal(CapGainsRate * ABIL / 100);
  if (TParticipant* o = more::ParticipantOf(this, more::FirstOwnerID(this))) p->AddShare(o, 100);
  AddPay(std::move(p));
  return r;
}

// ---- profit-sharing plan ----

void TEPSP::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  // The item's own dates are passed, so this asks for the work of a shift on the new item without
  // asking for another period.
  ShiftDate(dtStart(), dtEnd(), nullptr, false);
}

TFinItem* TEPSP::IncomeItem() {
  // The income item is found through the first payer of the first pay, not through the item's
  // owners. A plan without pays or without a payer therefore has no income item, and both date
  // limits below come out as 0.
  if (!md || (md->Product() != PROD_KX && md->Product() != PROD_KXUS) || !Pays()) return nullptr;
  const TPay* first = Pays()->Count() ? Pays()->Get(0) : nullptr;
  if (!first || first->Count() == 0 || !first->Get(0)->Party) return nullptr;
  return md->FindByEntryIDOwned({601}, first->Get(0)->Party->ID);
}

TDateTime TEPSP::LastIncDate() {
  TFinItem* inc = IncomeItem();
  if (!inc || !inc->Pays()) return 0;
  const TPaysList& pays = *inc->Pays();
  for (int i = pays.Count() - 1; i >= 0; --i) {
    const TPay* p = pays.Get(i);
    if (!p->Enabled()) continue;
    // Only the income's last pay can end within its year; any earlier one counts to 31 December.
    // For an income that ends on 30 June 2030 the answer is that day, but if the 2030 pay is
    // disabled and 2029 is enabled, it is 31 December 2029.
    if (i == pays.Count() - 1 && p->Year() == YearOf(inc->dtEnd())) return inc->dtEnd();
    return EncodeDate(p->Year(), 12, 31);
  }
  return 0;
}

TDateTime TEPSP::MinDtStart() {
  TFinItem* inc = IncomeItem();
  if (!inc || !inc->Pays()) return 0;
  const TPaysList& pays = *inc->Pays();
  for (int i = 0; i < pays.Count(); ++i) {
    const TPay* p = pays.Get(i);
    if (!p->Enabled()) continue;
    // Mirrors LastIncDate: an income that starts on 15 March 2024 gives that day, but if the 2024
    // pay is disabled and 2025 is the first enabled one, it gives 1 January 2025.
    if (i == 0 && p->Year() == YearOf(inc->dtStart())) return inc->dtStart();
    return EncodeDate(p->Year(), 1, 1);
  }
  return 0;
}

TDateTime TEPSP::MaxDtEnd() {
  const TDateTime M = TFinItem::MaxDtEnd();
  const TDateTime L = LastIncDate();
  // A 0 on either side means no limit from that side; when both are set, the earlier date wins.
  return L > 0 && (L < M || M == 0) ? L : M;
}

// ---- loans between a corporation and a person ----

void TRJLoanToShareholder::DecodeSpecProps() {
  TInvMort::DecodeSpecProps();
  Shareholder = more::ParticipantOf(this, more::SpecInt(this, "Shareholder", 0));
}

void TRJLoanToShareholder::EncodeSpecProps() {
  TInvMort::EncodeSpecProps();
  // The pointer is stored as the participant's ID and looked up again by DecodeSpecProps; 0 stands
  // for no shareholder.
  SpecProps().SetValue("Shareholder", std::to_string(Shareholder ? Shareholder->ID : 0));
}

std::string TLoanFromCorp::CorpName() const {
  // Without a model there is no confidentiality setting to ask, so the plain name is returned.
  if (!md || !md->isKeepConfidential) return fCorpName;
  std::string masked;
  MaskParticipantNames(fCorpName, md, masked);
  return masked;
}

void TLoanFromCorp::DecodeSpecProps() {
  TMortgage::DecodeSpecProps();
  fCorpName = SpecProps().Values("CorpName");
}

void TLoanFromCorp::EncodeSpecProps() {
  TMortgage::EncodeSpecProps();
  // The field is stored, not CorpName(), so saving a confidential model does not replace the real
  // name with the masked one.
  SpecProps().SetValue("CorpName", fCorpName);
}

// ---- accrued taxes ----

void TAccruedTaxes::AfterLoaded() {
  TFinItem::AfterLoaded();
  // The order of this table is the mapping: position i takes the child of class -1 - i, so
  // Interest is -1, MedicalExpenses is -5 and CareerIncome is -13. It differs from the order of
  // the fields in the class, so a new role must go in by its class number, and the loop's count
  // must grow with it.
  TFinItem** roles[] = {&Interest,        &ForeignDividends, &EligibleDividends, &OrdinaryDividends,
                        &MedicalExpenses, &CapitalGains,     &CapitalLosses,     &OtherIncome,
                        &CharitableDonations, &CapitalGainsQSB, &CulturalDonations, &EcoLandDonations,
                        &CareerIncome};
  for (int i = 0; i < 13; ++i) *roles[i] = more::ChildByClass(this, -1 - i);
}

// ---- imported pension plan ----

bool TIPPImp::ImportedBenefit() const {
  return SpecProps().Values("BenefOption") == "0" && SpecProps().Values("FromType") == "IPP";
}

void TIPPImp::DecodeSpecProps() {
  TRetPlan::DecodeSpecProps();
  // A plan stored without a guarantee year gets the plan year, not the field's initial 0.
  GuaranteeYearEnd = more::SpecInt(this, "GuaranteeYearEnd", CurYear);
}

void TIPPImp::EncodeSpecProps() {
  TRetPlan::EncodeSpecProps();
  SpecProps().SetValue("GuaranteeYearEnd", std::to_string(GuaranteeYearEnd));
}

void TIPPImp::AfterLoaded() {
  TRetPlan::AfterLoaded();
  Benefit = more::ChildByClass(this, -23);
  // Set to null first, so that a reload does not keep an old link. The loop does not stop at a
  // match: with several such children the last one is kept.
  Beneficiaries2 = nullptr;
  for (TFinItem* c : Children)
    if (c->Entry() && c->Entry()->EntryID == -7957) Beneficiaries2 = c;
  SubjectToRJAutoWD = false;
}

void TIPPImp::AfterNewCreated(TSharesList* slOwners) {
  TRetPlan::AfterNewCreated(slOwners);
  SpecProps().SetValue("SUCCPOSTVAL", "67");
}

void TIPPImp::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  // Read before the base shift, which may move the children. The benefit keeps this start and
  // follows only the plan's new end.
  const TDateTime benefStart = Benefit ? Benefit->dtStart() : 0;
  TRetPlan::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
  if (Benefit) Benefit->ShiftDate(benefStart, AEnd, this, SoftMode);
}

TParticipant* TIPPImp::Owner() { return more::ParticipantOf(this, GetPartyId()); }

TDateTime TIPPImp::MaxDtEnd() {
  TParticipant* O = Owner();
  const TDateTime ownerEnd = O ? O->LifeExp : 0;
  TBenefList* benefs = Ownership ? Ownership->BenefsAct() : nullptr;
  const TBenef* first = benefs && benefs->Count() ? benefs->Get(0) : nullptr;
  const TParticipant* B = first ? first->Participant : nullptr;
  if (!B) return ownerEnd;
  // The status is taken for the owner's last year. With status 1 or 2 the plan may run to the
  // later of the two lives, otherwise to the end of the guarantee year if that is later than the
  // owner's life. If the owner's life ends in 2040 and the guarantee in 2045, the limit is 31
  // December 2045; a beneficiary of status 1 who lives to 2050 moves it to 2050.
  const std::uint8_t ts = B->TaxStatus(O ? O->LifeExpYear() : -1);
  if (ts == 1 || ts == 2) return std::max(B->LifeExp, ownerEnd);
  return std::max(ownerEnd, EncodeDate(GuaranteeYearEnd, 12, 31));
}

double TIPPImp::GetTransferInValue(std::int32_t Year, double& GrowAmount, double& AddByGovAmount) {
  // Both output amounts are set to 0 even when there is no transfer, so the caller gets defined
  // values.
  GrowAmount = AddByGovAmount = 0;
  return TransIn ? ItemPayValByYear(TransIn, Year) : 0;
}

TFinItem* TIPPImp::SellEstChild() { return SellEst; }
TFinItem* TIPPImp::LumpSumChild() { return LumpSumm; }
TFinItem* TIPPImp::TotalIncomeChild() { return TotalIncome; }
void TIPPImp::CalcBaseTotals() { TRetPlan::CalcTotals(); }
void TIPPImp::MergePensionAdjustment() {
  if (!RRSPPA) return;
  // Cleared before the contributions are checked, so a plan without contributions does not keep an
  // old adjustment.
  RRSPPA->ClearPays(0);
  if (Contrib && Contrib->Pays())
    for (const TPay* p : *Contrib->Pays()) MergePayIntoItem(RRSPPA, p, true);
}
void TIPPImp::BaseSuccPplToBenef() { TRetPlan::SuccPplToBenef(); }

void TIPPImp::ApplyRate() {
  // 1. The account projection and the totals.
  TRetPlan::ApplyRate();
  CalcBaseTotals();
  // 2. A bought annuity's prepayments count as the plan's income.
  TFinItem* annuity = nullptr;
  // The loop has no break, so the last annuity child counts. Its prepayment is added payer by
  // payer: 1000 with shares of 60 and 40 adds 600 to the first payer and 400 to the second.
  for (TFinItem* c : Children)
    if (ItemAs<TAnnuity>(c)) annuity = c;
  if (auto* ann = ItemAs<TAnnuity>(annuity); ann && ann->Prepayments)
    if (TFinItem* total = TotalIncomeChild(); total->Pays())
      for (TPay* p : *total->Pays())
        if (const TPay* pre = ann->Prepayments->PayByYear(p->Year()))
          for (int i = 0; i < pre->Count(); ++i)
            p->AddAbsNomVal(pre->Get(i)->Party, pre->NomVal() * pre->Get(i)->Share / 100);
  // 3. The imported benefit by year.
  if (ImportedBenefit() && Benefit && Benefit->Pays()) {
    // A text that cannot be read must not stop the calculation: the handler drops whatever was
    // parsed, and the loop then works with an empty list. The amounts the projection gave the
    // benefit are overwritten in either case.
    TIndDblList imported;
    try {
      imported.SetAsString(SpecProps().Values("ImpBenef"));
    } catch (const std::exception&) {
      imported.Clear();
    }
    for (TPay* p : *Benefit->Pays()) p->SetNomVal(imported.GetVal(p->Year()));
  }
  // 4. The pension adjustment follows the contributions.
  MergePensionAdjustment();
  // 5. The value transferred at the end, then the estate.
  if (ImportedBenefit() && Ownership)
    if (TPay* p = Ownership->PayByYear(YearOf(dtEnd())))
      p->SetNomVal(more::SpecNum(this, "TransferredEndValue", 0));
  // This has to come last, because the estate copies the last ownership pay, whose amount the step
  // above may just have replaced.
  CalcEstate();
}

bool TIPPImp::CalcEstate() {
  // The four children are cleared before the plan's last pay and owner are checked, so a plan that
  // lacks either shows no estate amounts from an earlier run.
  TFinItem* sellEst = SellEstChild();
  TFinItem* lumpSum = LumpSumChild();
  for (TFinItem* c : {Beneficiaries, Beneficiaries2, sellEst, lumpSum})
    if (c) c->ClearPays();
  const TPay* last = Ownership && Ownership->Pays() ? Ownership->Pays()->Last() : nullptr;
  if (!last || !Owner()) return false;
  TSharesList cap;
  ResolveCapitalBeneficiaries(last->Year(), cap);
  // Without capital beneficiaries the whole last pay counts as the estimated sale, and the lump
  // sum and both beneficiaries children stay empty.
  if (cap.Count() == 0) {
    more::CopyPayInto(sellEst, last);
    return false;
  }
  TPay* lump = more::CopyPayInto(lumpSum, last);
  // The copy keeps the amount of the last pay, but its payers are replaced by the capital
  // beneficiaries. Beneficiaries2 receives this changed pay, while Beneficiaries receives the last
  // pay with the owners' shares.
  if (lump) {
    lump->Clear();
    lump->CopySharesFrom(&cap);
    more::CopyPayInto(Beneficiaries2, lump);
  }
  more::CopyPayInto(Beneficiaries, last);
  return false;
}

void TIPPImp::SuccPplToBenef() {
  if (!ImportedBenefit()) return BaseSuccPplToBenef();
  TParticipant* O = Owner();
  // The plan is moved to the owner's life expectancy just for the base step and then set back, so
  // the end must be saved before the first shift. Without an owner neither shift takes place.
  const TDateTime end = dtEnd();
  if (O) ShiftDate(dtStart(), O->LifeExp, nullptr, false);
  BaseSuccPplToBenef();
  if (O) ShiftDate(dtStart(), end, nullptr, false);
}

void TIPPImp::ResolveCapitalBeneficiaries(std::int32_t Year, TSharesList& Cap) const {
  const TParticipantList& parties = md->Participants;
  Cap.SetAsString(SpecProps().Values("CapBenef"), parties);
  TSharesList Cont;
  Cont.SetAsString(SpecProps().Values("CapBenefC"), parties);
  // Going backwards keeps the entries still to visit in place when one is deleted.
  for (int i = Cap.Count() - 1; i >= 0; --i) {
    const TPayer* b = Cap.Get(i);
    const auto* bp = dynamic_cast<const TParticipant*>(b->Party);
    // With Year 2040 a beneficiary whose life ends in 2039 is replaced, and one whose life ends in
    // 2040 stays. A party that is not a participant has no life expectancy and stays too.
    if (!bp || bp->LifeExpYear() >= Year) continue;
    // Copied out first, because b points to the entry that the next line deletes. A share of 40
    // with two contingent beneficiaries at 50 each gives each of them 50 * 40 / 100 = 20.
    const double share = b->Share;
    Cap.Delete(i);
    for (int j = 0; j < Cont.Count(); ++j) {
      const TPayer* c = Cont.Get(j);
      const auto* cp = dynamic_cast<const TParticipant*>(c->Party);
      if (cp && cp->LifeExpYear() > Year) Cap.AddShare(c->Party, c->Share * share / 100);
    }
  }
}

// ---- other deductions ----

void TOtherDed::DecodeSpecProps() {
  // The stored keys count from 1, so Val[0] is "Val1" and Val[5] is "Val6"; a missing key reads as
  // 0. EncodeSpecProps must keep the same numbering.
  for (int i = 0; i < 6; ++i) Val[i] = more::SpecNum(this, "Val" + std::to_string(i + 1), 0);
}

void TOtherDed::EncodeSpecProps() {
  for (int i = 0; i < 6; ++i) SpecProps().SetValue("Val" + std::to_string(i + 1), FloatToStrDot(Val[i]));
}

}  // namespace zq
