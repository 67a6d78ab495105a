// Education, child-care and loss items.
#include "items/more/ZQFnEducation.h"

#include <algorithm>

#include "foundation/QvUtils.h"
#include "items/loans/ZQFnLoans.h"
#include "items/more/ZQFnMoreUtils.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

TItemClass TEducationSimple::ClassInfo() { return ItemClassOf(icl::TEducationSimple); }
TItemClass TChildCare::ClassInfo() { return ItemClassOf(icl::TChildCare); }
TItemClass TChildCare1::ClassInfo() { return ItemClassOf(icl::TChildCare1); }
TItemClass TEducation::ClassInfo() { return ItemClassOf(icl::TEducation); }
TItemClass TTaxIncDedLoss::ClassInfo() { return ItemClassOf(icl::TTaxIncDedLoss); }
TItemClass TNonCapLoss::ClassInfo() { return ItemClassOf(icl::TNonCapLoss); }
TItemClass TFarmLoss::ClassInfo() { return ItemClassOf(icl::TFarmLoss); }

namespace {

// Provinces count from 1, so province 1 takes the first table entry. A missing participant or a
// number outside the table gives 0, for which EducCreditApplied is false.
std::int32_t ProvinceEntryOf(const TParticipant* P) {
  return P && P->Province >= 1 && P->Province <= TModelData::kProvinceEntries.size()
             ? TModelData::kProvinceEntries[P->Province - 1]
             : 0;
}


}  // namespace

// ---- education expense of a child ----

bool TEducationSimple::FinishEdit() {
  const bool r = TFinItem::FinishEdit();
  CalcDeduction();
  return r;
}

void TEducationSimple::AfterLoaded() {
  TFinItem::AfterLoaded();
  CreditEQED = more::ChildByClass(this, -1);
}

namespace {
// The first of the owners a new item is made for: the item saves them only after it is created, so
// its own owners are read only when none is given.
std::int32_t NewOwnerID(const TFinItem* Item, const TSharesList* slOwners) {
  if (slOwners)
    for (int i = 0; i < slOwners->Count(); ++i)
      if (const TPayer* p = slOwners->Get(i); p && p->Party) return p->Party->ID;
  return more::FirstOwnerID(Item);
}
}  // namespace

void TEducationSimple::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  // Stored as text under "OWNER", the key by which CalcDeduction finds the child whose age decides
  // the credit.
  SpecProps().SetValue("OWNER", std::to_string(NewOwnerID(this, slOwners)));
}

void TEducationSimple::CalcDeduction() {
  // Cleared before the conditions are checked, so that setting "TCON" to 0 or losing the child
  // also removes the old credits.
  if (CreditEQED) CreditEQED->ClearPays();
  const TParticipant* child = more::ParticipantOf(this, more::SpecInt(this, "OWNER", 0));
  if (more::SpecInt(this, "TCON", 0) == 0 || !CreditEQED || !child || !Pays()) return;
  const double pct = more::SpecNum(this, "TCPCNT", 0);
  for (const TPay* p : *Pays()) {
    const double eligible = pct / 100 * p->NomVal();
    const int age = child->AgeInYear(p->Year());
    double credit = 0;
    // Both age limits are included. A cost of 8000 at 50 percent makes 4000 eligible: at age 5 it
    // is cut to 3500 and gives 350, at age 10 it gives 400. Outside these ages the year still gets
    // a pay, with 0.
    if (eligible > 0 && age >= 4 && age <= 21) credit = 0.1 * std::min(eligible, age < 6 ? 3500.0 : 7000.0);
    TPay* c = more::CopyPayInto(CreditEQED, p);
    c->SetNomVal(credit);
    c->SetRuleNo(1);
    c->SetRuleVal(0);
  }
}

// ---- child care ----

void TChildCare::AfterLoaded() {
  TEducationSimple::AfterLoaded();
  TaxDeduction = more::ChildByClass(this, -2);
}

bool TChildCare::CustomDetails() { return !Entry() || Entry()->EntryID != 586; }

double TChildCare::WeeklyLimit(const TParticipant* Child, std::int32_t Year) {
  if (!Child) return 0;
  // Tested before the age, so this limit also holds for a child over 16, who would otherwise get
  // 0. For other children age 6 gives 200, ages 7 to 16 give 125 and age 17 gives 0.
  if (Child->Disabled() || Child->InFirm()) return 275;
  const int age = Child->AgeInYear(Year);
  if (age < 7) return 200;
  if (age <= 16) return 125;
  return 0;
}

void TChildCare::CalcDeduction() {
  // The credit of the base is worked out first and does not need the deduction child; a missing
  // TaxDeduction stops only what follows.
  TEducationSimple::CalcDeduction();
  if (!TaxDeduction || !Pays()) return;
  TaxDeduction->ClearPays();
  const bool limited = !Entry() || Entry()->EntryID != 586;
  const TParticipant* child = more::ParticipantOf(this, GetPartyId());
  for (const TPay* p : *Pays()) {
    TPay* c = more::CopyPayInto(TaxDeduction, p);
    // The full cost stays as the deduction when the entry is 586 or the party is not a
    // participant; the weekly limit needs a child's age.
    if (!c || !limited || !child) continue;
    // The pay's Props text holds the number of weeks. A missing, unreadable or negative number
    // counts as 0 and brings the deduction down to 0. A cost of 8000 over 30 weeks for a child of
    // 5 is limited to 30 * 200 = 6000.
    const double weeks = std::max(0, StrToIntDef(p->Props(), 0));
    c->SetNomVal(std::min(c->NomVal(), weeks * WeeklyLimit(child, p->Year())));
    c->SetRuleNo(0);
  }
}

bool TChildCare1::FinishEdit() {
  const bool r = TFinItem::FinishEdit();
  if (TaxDeduction) CalcDeduction();
  return r;
}

void TChildCare1::AfterLoaded() {
  TFinItem::AfterLoaded();
  // The first child is taken whatever its class, so the order of the children matters here.
  TaxDeduction = Children.Empty() ? nullptr : Children.Get(0);
}

void TChildCare1::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  if (TaxDeduction) CalcDeduction();
  NotifyEdit();
}

void TChildCare1::CalcDeduction() {
  // These checks come before the clearing, so an item whose party is not a participant keeps the
  // deduction pays it had. Otherwise each pay is copied whole, without a weekly limit.
  if (!TaxDeduction || !Pays() || !more::ParticipantOf(this, GetPartyId())) return;
  TaxDeduction->ClearPays();
  for (const TPay* p : *Pays()) more::CopyPayInto(TaxDeduction, p);
}

// ---- tuition ----

bool TEducation::EducCreditApplied(std::int32_t ProvID) {
  switch (ProvID) {
    case 887: case 893: case 890: case 889: case 5613: case 5614: return true;
    default: return false;
  }
}

void TEducation::MonthlyAmounts(std::int32_t ProvID, double& FullTime, double& PartTime) {
  // The six listed codes are the ones EducCreditApplied accepts, and the two switches have to stay
  // in step. CalcTuition uses these rates only for accepted codes, so the default pair does not
  // reach its credit.
  switch (ProvID) {
    case 889: case 890: FullTime = 200; PartTime = 60; break;
    case 887: case 893: case 5613: case 5614: FullTime = 400; PartTime = 120; break;
    default: FullTime = 0; PartTime = 120;
  }
}

bool TEducation::FinishEdit() {
  const bool r = TEducationSimple::FinishEdit();
  CalcDeduction();
  // The payers are recomputed only when the item has a cash-payment child, and not for a party
  // that more::EducationLeftToAuto reports.
  if (CashPayment && md)
    if (TParticipant* P = more::ParticipantOf(this, GetPartyId()); P && !more::EducationLeftToAuto(P))
      md->CalcEducationPayers(P);
  return r;
}

void TEducation::AfterChildEdit(TFinItem* FinItem) {
  TEducationSimple::AfterChildEdit(FinItem);
  // An edited loan is stretched to the end of the student's last expected year and recalculated
  // before CalcDeduction runs, because the loan deductions are copied from the loan's interest.
  if (auto* loan = ItemAs<TMortgage>(FinItem)) {
    if (const TParticipant* s = Student()) {
      loan->SetdtEnd(EncodeDate(s->LifeExpYear(), 12, 31));
      loan->CalcAll();
    }
  }
  CalcDeduction();
}

void TEducation::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  // The active beneficiaries of the item or of the nearest ancestor that has some.
  TBenefList* benefs = nullptr;
  for (TFinItem* it = this; it && !benefs; it = it->Parent()) {
    TFinItem* own = it->Ownership;
    if (!own) continue;
    TBenefList* act = own->BenefsAct();
    // An ownership with neither beneficiaries nor a stored "Benef" text is passed over and the
    // search climbs on. With a stored text, an empty active list is accepted and ends the search
    // there.
    if ((act && act->Count() > 0) || !own->SpecProps().Values("Benef").empty()) benefs = act;
  }
  // Saved before the new start is set; the loans below are moved by the difference between the
  // two.
  const TDateTime oldStart = dtStart();
  fStatus.Include(isDirty);
  SetdtStart(AStart);
  SetdtEnd(AEnd);
  AdjustPays(benefs, SoftMode, false);
  const TDateTime today = ToFinDate(CurDate);
  for (TFinItem* c : Children) {
    // The child that started the shift is left out, so its own move does not come back to it.
    if (c == CausedBy) continue;
    if (ItemAs<TMortgage>(c)) {
      // A loan moves with the start: if the item goes from 1 September 2025 to 1 September 2026, a
      // loan of 1 January 2026 goes to 1 January 2027. It is then held at the item's end at the
      // latest. Only when the item starts today or later is it also held at the item's start, so
      // for an item already running the loan may begin earlier.
      TDateTime s = AddDateDiff(oldStart, AStart, c->dtStart());
      if (s > AEnd) s = AEnd;
      if (AStart >= today && s < AStart) s = AStart;
      c->ShiftDate(s, AEnd, this, SoftMode);
    } else {
      c->ShiftDate(AStart, AEnd, this, SoftMode);
    }
  }
}

TParticipant* TEducation::Student() const { return more::ParticipantOf(this, more::SpecInt(this, "OWN", 0)); }

void TEducation::CalcLoanInterest(TParticipant*) {
  if (!TaxDeductLoan) return;
  TaxDeductLoan->ClearPays();
  TMortgage* loan = nullptr;
  // Only the first mortgage child that is not excluded counts; interest of further loans is not
  // added here.
  for (TFinItem* c : Children)
    if (auto* m = ItemAs<TMortgage>(c); m && !m->isExclude()) {
      loan = m;
      break;
    }
  if (!loan || !loan->Interest || !loan->Interest->Pays() || loan->Loans.Count() == 0) return;
  const std::int32_t startYear = YearOf(loan->dtStart());
  const std::int32_t ty = YearOf(ToFinDate(CurDate));
  for (const TPay* p : *loan->Interest->Pays()) {
    // A loan that starts in 2024 gives pays for 2024 through 2033.
    if (p->Year() >= startYear + 10) continue;  // deductible for ten years from the loan's start
    TPay* c = more::CopyPayInto(TaxDeductLoan, p);
    if (p->Year() == ty)
      if (const TPay* own = PayByYear(ty)) {
        // In today's year the fourth field of this item's own Props text is added to the interest:
        // "0;0;0;250" raises that year's deduction by 250. Texts with fewer fields add nothing.
        const std::vector<std::string> tok = more::Split(own->Props(), ';');
        if (tok.size() > 3) c->SetNomVal(c->NomVal() + more::TextNum(tok[3], 0));
      }
  }
}

void TEducation::CalcUSLoanInterest(TParticipant* Student) {
  if (!TaxDeductLoanUSSelf || !TaxDeductLoanUSDep) return;
  // Both children are emptied before the status is known, so a student who changes from one case
  // to the other leaves no pays behind.
  TaxDeductLoanUSSelf->ClearPays();
  TaxDeductLoanUSDep->ClearPays();
  // At most one of the two cases holds. It decides which child gets the interest; if neither
  // holds, both stay empty.
  const bool self = Student->Status() == 1 && Student->TaxStatus() != 8;
  const bool dependant = !self && Student->TaxStatus() == 5;
  for (TFinItem* c : Children) {
    auto* loan = ItemAs<TMortgage>(c);
    if (!loan || loan->isExclude() || !loan->Interest || !loan->Interest->Pays()) continue;
    for (const TPay* p : *loan->Interest->Pays()) {
      if (!self && !dependant) continue;
      TPay* copy = more::CopyPayInto(self ? TaxDeductLoanUSSelf : TaxDeductLoanUSDep, p);
      for (int i = copy->Count() - 1; i >= 0; --i) {
        const auto* pp = dynamic_cast<const TParticipant*>(copy->Get(i)->Party);
        // In the student's own case only the student's part remains; for a dependant the parts of
        // payers with status 1 remain. A payer that is not a participant is dropped in both cases.
        const bool keep = self ? pp == Student : pp && pp->Status() == 1;
        if (keep) continue;
        copy->SetNomVal(copy->NomVal() - copy->NomVal() * copy->Get(i)->Share / 100);
        copy->Delete(i);
      }
      if (copy->Count()) copy->Validate(-1, 6);
    }
  }
  // The US medical expenses of the current party follow (no party is selected: 0).
  if (md) {
    TFinItemList medical;
    md->FindByClassOwned(&medical, TItemClassAr{ItemClassOf(icl::TMedicalUS)}, 0, false);
    for (TFinItem* m : medical) m->NotifyEdit();
  }
}

void TEducation::AfterChildDelete(TFinItem* FinItem) {
  TEducationSimple::AfterChildDelete(FinItem);
  // The deleted child may be the loan whose interest was deducted, so the deductions are worked
  // out again without it.
  CalcDeduction();
}

void TEducation::AfterIncludeExclude() {
  TEducationSimple::AfterIncludeExclude();
  // Excluded loans are passed over in both interest calculations, so switching a loan in or out
  // changes the result.
  CalcDeduction();
}

void TEducation::AfterLoaded() {
  TEducationSimple::AfterLoaded();
  // The tuition step needs all of the children -2, -3 and -4, and the US interest step needs both
  // -9 and -10. A missing link makes CalcDeduction skip that step and go on with the others.
  TaxDeduct = more::ChildByClass(this, -2);
  TaxDeductSps = more::ChildByClass(this, -3);
  TaxDeductP = more::ChildByClass(this, -4);
  TaxDeductLoan = more::ChildByClass(this, -5);
  CashPayment = more::ChildByClass(this, -6);
  TaxDeductLoanUSSelf = more::ChildByClass(this, -9);
  TaxDeductLoanUSDep = more::ChildByClass(this, -10);
  TaxDeductEducCredit = more::ChildByClass(this, -61);
}

void TEducation::AfterNewCreated(TSharesList* slOwners) {
  TEducationSimple::AfterNewCreated(slOwners);
  // Student() reads this key. The base call stores the same ID under "OWNER", which its own credit
  // uses, so an item carries both.
  SpecProps().SetValue("OWN", std::to_string(NewOwnerID(this, slOwners)));
  const TPay* first = nullptr;
  const TPay* last = nullptr;
  if (Pays())
    for (const TPay* p : *Pays())
      if (p->Enabled()) {
        if (!first) first = p;
        last = p;
      }
  // The period becomes the whole calendar years from the first to the last enabled pay: with 2025
  // disabled and 2026 and 2027 enabled it runs from 1 January 2026 to 31 December 2027. Without an
  // enabled pay the dates stay.
  if (first) ShiftDate(EncodeDate(first->Year(), 1, 1), EncodeDate(last->Year(), 12, 31), nullptr, false);
  CalcDeduction();
  NotifyEdit();
}

bool TEducation::CustomDetails() { return true; }

bool TEducation::ShowCustomDetailsForYear(std::int32_t Year) { return Year == CurYear; }

void TEducation::CalcDeduction() {
  TEducationSimple::CalcDeduction();
  // Emptied before the student is looked up, so an item whose student cannot be found shows no old
  // credit.
  if (TaxDeductEducCredit) TaxDeductEducCredit->ClearPays();
  TParticipant* student = Student();
  if (!student) return;
  if (Pays() && TaxDeduct && TaxDeductSps && TaxDeductP) CalcTuition(student);
  CalcLoanInterest(student);
  CalcUSLoanInterest(student);
}

void TEducation::CalcTuition(TParticipant* student) {
  TaxDeduct->ClearPays();
  TaxDeductSps->ClearPays();
  TaxDeductP->ClearPays();
  const std::int32_t prov = ProvinceEntryOf(student);
  double full = 0, part = 0;
  MonthlyAmounts(prov, full, part);
  const bool us = md && md->Product() == PROD_KXUS;
  bool firstPay = true;
  for (const TPay* p : *Pays()) {
    // The pay's Props text holds fields split by semicolons: the first two are multiplied by the
    // full-time and part-time rates, and the third is an extra amount. Missing fields read as 0.
    // CalcLoanInterest reads the fourth field of the same text.
    const std::vector<std::string> tok = more::Split(p->Props(), ';');
    auto num = [&](std::size_t i) { return i < tok.size() ? more::TextNum(tok[i], 0) : 0.0; };
    double credit = 0, deduction = 0;
    const double rated = p->GetValRated(false);
    if (rated > 0) {
      // For code 887 the text "8;4" gives 8 * 400 + 4 * 120 = 3680. A year whose prorated cost is
      // 0 gets neither a credit nor a deduction.
      if (EducCreditApplied(prov)) credit = num(0) * full + num(1) * part;
      deduction = rated + (firstPay ? num(2) : 0);
    }
    // Cleared after the first pay even when its cost was 0, so the extra amount counts in that
    // year or not at all and does not slip to a later one.
    firstPay = false;
    // In the US product the pay is copied as it stands, and the credit and the split between
    // payers are skipped. From age 24 the student becomes the only payer.
    if (us) {
      TPay* c = more::CopyPayInto(TaxDeduct, p);
      if (student->AgeInYear(p->Year()) > 23) more::SetSolePayer(c, student);
      continue;
    }
    // With status 5 in that year the whole deduction goes to one child in a single pay. Otherwise
    // it is split by payer: a payer with 60 percent of 5000 gets 3000.
    if (student->TaxStatus(p->Year()) == 5) {
      more::CopyPayInto(TaxDeduct, p)->SetNomVal(deduction);
    } else {
      for (int i = 0; i < p->Count(); ++i) {
        const TPayer* payer = p->Get(i);
        const auto* pp = dynamic_cast<const TParticipant*>(payer->Party);
        const double amount = deduction * payer->Share / 100;
        // Both the payer and the student must have status 1 in the pay's own year, so the same
        // payer can fall under TaxDeductSps in one year and TaxDeductP in another.
        const bool spouse = pp && pp != student && pp->TaxStatus(p->Year()) == 1 &&
                            student->TaxStatus(p->Year()) == 1;
        more::PayOfYear(spouse ? TaxDeductSps : TaxDeductP, p->Year())->AddAbsNomVal(payer->Party, amount);
      }
    }
    if (TaxDeductEducCredit) more::CopyPayInto(TaxDeductEducCredit, p)->SetNomVal(credit);
  }
}

// ---- losses ----

std::int32_t TTaxIncDedLoss::ExpiryYear(std::int32_t EntryID, std::int32_t Year) {
  switch (EntryID) {
    // A loss of 2005 expires in 2015, one of 2006 in 2026. For the second group a loss of 2010
    // expires in 2017, and for other entries the year stays as it is.
    case 859: case 860: case 861: return Year + (Year > 2005 ? 20 : 10);
    case 864: case 865: case 867: return Year + 7;
    default: return Year;
  }
}

void TTaxIncDedLoss::AfterLoaded() {
  TFinItem::AfterLoaded();
  ExpiredLosses = more::ChildByHint(this, "Expired Losses");
  ExpiredRestLosses = more::ChildByHint(this, "Expired Restricted Losses");
}

void TTaxIncDedLoss::NotifyEdit() {
  TFinItem::NotifyEdit();
  if (!ExpiredLosses) return;
  const std::int32_t id = Entry() ? Entry()->EntryID : 0;
  auto shift = [id](const TFinItem* from, TFinItem* to) {
    if (!to) return;
    to->ClearPays();
    if (!from || !from->Pays()) return;
    for (const TPay* p : *from->Pays()) {
      // A copy is moved to the expiry year, so the source keeps its loss in the year it arose. A
      // missing source still leaves the target emptied.
      auto c = p->Clone();
      c->iYear = ExpiryYear(id, p->Year());
      to->AddPay(std::move(c));
    }
  };
  // Entry 859 keeps its losses in two children, each with its own list of expired amounts; for
  // other entries the item's own pays are the losses.
  if (id == 859) {
    shift(more::ChildByClass(this, -1), ExpiredLosses);
    shift(more::ChildByClass(this, -2), ExpiredRestLosses);
  } else {
    shift(this, ExpiredLosses);
  }
}

void TNonCapLoss::AfterNewCreated(TSharesList* slOwners) {
  TTaxIncDedLoss::AfterNewCreated(slOwners);
  if (md && md->Product() == PROD_GQ) SpecProps().SetValue("BIL", FloatToStrDot(md->TD_CG_MAX_GQ(CurYear, 0, false)));
}

void TNonCapLoss::AfterLoaded() {
  TTaxIncDedLoss::AfterLoaded();
  Total = more::ChildByHint(this, "Total");
  CalcLoss = more::ChildByHint(this, "Calc loss");
  ManLoss = more::ChildByHint(this, "Manual loss");
}

void TNonCapLoss::NotifyEdit() {
  TTaxIncDedLoss::NotifyEdit();
  // The totals below are kept only for entry 861 in this one product; in other cases the work ends
  // with the base's expired losses.
  if (!md || md->Product() != PROD_GQ || !Entry() || Entry()->EntryID != 861) return;
  const double S = SumAllPaysNomVal();
  const double prev = more::SpecNum(this, "PBusInvLoss", 0);
  if (Total) {
    Total->ClearPays();
    auto p = std::make_unique<TPay>(YearOf(dtStart()));
    // Pays that sum to 3000 and a stored "PBusInvLoss" of 2000 give a total of 5000, placed in the
    // item's start year.
    p->SetNomVal(S + prev);
    if (const TSharesList* owners = FindItemOwners(this))
      for (int i = 0; i < owners->Count(); ++i)
        if (owners->Get(i)->Party) p->AddShare(owners->Get(i)->Party, 100);
    if (p->Count()) p->Validate(-1, 2);
    Total->AddPay(std::move(p));
  }
  // Stored even when there is no Total child, so the sum can be read from the properties alone.
  SpecProps().SetValue("Total", FloatToStrDot(prev + S));
}

void TFarmLoss::AfterLoaded() {
  TTaxIncDedLoss::AfterLoaded();
  // Children -1 and -2 are the same ones the base reads in NotifyEdit when the entry is 859.
  Regular = more::ChildByClass(this, -1);
  Restricted = more::ChildByClass(this, -2);
  TotRegular = more::ChildByClass(this, -3);
  TotRestricted = more::ChildByClass(this, -4);
}

}  // namespace zq
