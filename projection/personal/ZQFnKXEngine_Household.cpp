// Household passes of the Canadian personal engine that need the whole household of the year:
// the aggregated portfolio fees, the children's income, the dividends moved between spouses and
// joining the ranking income, the automatic payment of education expenses, the additional
// payees' fees, and each participant's retiring allowances and pension amounts.
#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Config.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQFormat.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

// Computes the yearly amounts that depend on several household members at once and writes them to
// the year's accounts or to the person records. Several passes move the shared cursor
// (CurPersonID, CurParticipant, CurPersonRec) as they loop and leave it on the last person
// handled. DividendsBetweenSpouses needs the principals already ranked by income, and it must run
// before DividendsIntoRankingIncome, which adds the moved dividends to kaTI1_XX.
// SplitRetiringAllowance decodes the packed "RETBTAX" values that RetiringAllowancesAndPensions
// hands out.
void TKXEngine::SplitRetiringAllowance(double Value, double& Amount, std::int32_t& ParticipantID) {
  const std::string text = FloatToStrDot(Value);
  const std::size_t dot = text.find('.');
  Amount = StrToFloatDefDot(text.substr(0, dot), 0);
  // Without a point the whole text is the amount and the ID is 0. With one, the digits after it
  // are read as a whole number and not as a fraction, so 12000.5 means 12000 for participant 5.
  ParticipantID = dot == std::string::npos ? 0 : StrToIntDef(text.substr(dot + 1), 0);
}

// Works in three steps: every fee is prepared, then every fee is calculated, and last the items
// left in WorkList are filtered, projected and posted together. WorkList is a shared member, so it
// is emptied before use and again after posting.
void TKXEngine::AggregatedFeesOfYear() {
  if (!YearPersons) return;
  if (!WorkList) WorkList = std::make_unique<TFinItemList>();
  WorkList->Clear();
  // Null covers a missing record, no portfolio, no aggregated fee and an excluded fee alike, so
  // both loops below simply pass over such persons.
  auto aggregated = [](const TKXPersonRec* r) -> TAggregatedFees* {
    TPortfolio* pf = r ? r->AllocPortfolio : nullptr;
    if (!pf || !pf->AggreatedFee || pf->AggreatedFee->isExclude()) return nullptr;
    return ItemAs<TAggregatedFees>(pf->AggreatedFee);
  };
  // A joint portfolio's fee is computed once, for the first principal who holds it.
  for (int i = 0; i < YearPersons->Count(); ++i) {
    const TKXPersonRec* r = GetPersonRecord(YearPersons->AccountVal(i)->PeopleID, true);
    if (TAggregatedFees* f = aggregated(r)) f->PrepareCalculationForYear(CurYear, WorkList.get());
    if (r->JointPortfolio) break;
  }
  for (int i = 0; i < YearPersons->Count(); ++i) {
    const TKXPersonRec* r = GetPersonRecord(YearPersons->AccountVal(i)->PeopleID, true);
    if (TAggregatedFees* f = aggregated(r)) {
      double taxDeductible = 0;
      f->CalculateYear(CurYear, taxDeductible, CurDate);
    }
    if (ItemAs<TJointPortfolio>(r->AllocPortfolio)) break;
  }
  // The portfolios that pay the fee from their own value are projected again and posted.
  for (int i = WorkList->Count(); i-- > 0;) {
    auto* pf = ItemAs<TPortfolio>(WorkList->Get(i));
    // The negated comparison drops items that are no portfolio or have no positive deduction this
    // year. Walking backwards keeps the remaining indices valid after a Delete.
    if (!pf || !(pf->GetAggrFeeDeductionInYear(CurYear) > 0)) WorkList->Delete(i);
    else pf->ApplyRate();
  }
  if (WorkList->Count() > 0) {
    Model->ChangeBalanceValues(CurYear, *WorkList, false);
    WorkList->Clear();
  }
}

// Goes through the model's participants, not YearPersons, and skips IDs in the -1000 to 2 range.
// The "CHINC" balance is set first and the second amount is added on top; in the opposite order
// SetVal would wipe out that addition.
void TKXEngine::ChildrenIncomeOfYear() {
  const TParticipantList& ps = Model->Participants;
  for (int i = 0; i < ps.Count(); ++i) {
    TParticipant* p = ps.Get(i);
    if (!p || IsBetween(p->ID, -1000, 2)) continue;
    CurPersonID = p->ID;
    CurParticipant = p;
    CurPersonRec = GetPersonRecord(p->ID, true);
    TAccountDate* d = AD(kaCHINC1);
    if (!d) continue;
    WorkValue = CurPartyBalanceValue("CHINC", false);
    // No value stands for 0: a nil amount is written only over an earlier value.
    if (WorkValue != 0 || d->Find(CurPersonID)) d->SetVal(CurPersonID, WorkValue);
    // The kaTI_SCL_CH amount counts only while the person's kaTC_ED value is not positive, and a
    // negative amount counts as 0. An amount of 3000 is added in full when kaTC_ED is 0, and not
    // at all when it is 400.
    WorkValue = CurPartyValueIn(AD(kaTC_ED)) > 0 ? 0 : std::max(0.0, CurPartyValueIn(AD(kaTI_SCL_CH)));
    if (WorkValue != 0) d->SumVal(CurPersonID, WorkValue);
  }
}

// Moves the whole kaTI1_D amount of one principal to the other. Bit 0x04 of TaxOpt switches the
// move on and bit 0x08 sends it to the higher income instead of the lower. Without two different
// ranked principals nothing moves.
void TKXEngine::DividendsBetweenSpouses() {
  const TModelInfoRec* info = Model->PModelInfo();
  if (!info || (info->TaxOpt & 0x04) == 0) return;
  if (HouseholdTaxStatus != 1 && HouseholdTaxStatus != 2) return;
  if (!YearPersons || YearPersons->Count() <= 1) return;
  if (!LowestIncomePrincipal || !HighestIncomePrincipal || LowestIncomePrincipal == HighestIncomePrincipal)
    return;
  TAccountDate* d = AD(kaTI1_D);
  if (!d) return;
  const bool toHigher = (info->TaxOpt & 0x08) != 0;
  const TParticipant* to = toHigher ? HighestIncomePrincipal : LowestIncomePrincipal;
  const TParticipant* from = toHigher ? LowestIncomePrincipal : HighestIncomePrincipal;
  // The loop only confirms that the receiver is among the persons of the year; if not, both
  // amounts stay as they are.
  for (int i = 0; i < YearPersons->Count(); ++i) {
    if (YearPersons->AccountVal(i)->PeopleID != to->ID) continue;
    // The giver's amount must be read before it is cleared below. With 2000 at the receiver and
    // 5000 at the giver, the result is 7000 and 0.
    d->SumVal(to->ID, PartyValueIn(d, from->ID));
    if (d->Find(from->ID)) d->SetVal(from->ID, 0);
  }
}

void TKXEngine::EducationExpensesOfYear() {
  EducationAutoPD = false;
  if (!YearPersons) return;
  // The program never runs without output here, so only the persons decide.
  auto paysEducation = [](const TParticipant* p) {
    return p && p->GetTaxVal(TAX_EDUCATIONAUTOPD) == 1 && p->IsEducationChild();
  };
  // Missing participants stay in the list as null, which paysEducation accepts and turns down.
  std::vector<TParticipant*> persons;
  for (int i = 0; i < YearPersons->Count(); ++i) {
    TParticipant* p = Model->GetParticipantByID(YearPersons->AccountVal(i)->PeopleID);
    persons.push_back(p);
    if (paysEducation(p)) EducationAutoPD = true;
  }
  if (!EducationAutoPD) return;
  // The education sources may change the taxable income of the items: "TI1_XX" takes the new
  // value in place of the old.
  auto moveTaxable = [this, &persons](double Sign) {
    TAccountDate* xx = AD(kaTI1_XX);
    if (!xx) return;
    for (int i = 0; i < YearPersons->Count(); ++i) {
      const std::int32_t id = YearPersons->AccountVal(i)->PeopleID;
      const double v = Model->Balance->FindVal("TI_XX", CurYear, id, 0);
      if (v != 0) xx->SumVal(id, Sign * v);
    }
  };
  // Taking the old "TI_XX" values out before the calculation and adding the new ones after it
  // leaves only the change in kaTI1_XX: 1000 before and 800 after lowers it by 200. This is done
  // for all persons of the year, not just the children who pay.
  moveTaxable(-1);
  for (TParticipant* p : persons)
    if (paysEducation(p)) Model->CalcEducationAutoPD(CurYear, p, NeedEducCalcArg);
  moveTaxable(1);
}

// Applies only under PortFeeApplyAll, the same flag that makes PortfolioFeesOfYear skip its
// non-planning fee children. The rates of all persons are collected first, because each person's
// fee is computed from the complete list.
void TKXEngine::AdditionalPayeesFeesOfYear() {
  if (!PortFeeApplyAll || !YearPersons) return;
  TBalance& bal = *Model->Balance;
  const bool firstYear = CurYear == zq::CurYear;
  auto baseOf = [&](const TParticipant* p, const TKXPersonRec* r) {
    // In the first projected year the prior value comes from the participant; later years read
    // last year's "PRFALL". A prior value of 100000 and a portfolio of 20000 give a base of
    // 120000, and a negative portfolio value counts as 0.
    const double prior = firstYear ? (p ? p->CurrentPRFALL : 0) : bal.FindVal("PRFALL", CurYear - 1, p ? p->ID : 0, 0);
    return prior + std::max(0.0, r->PortfolioValue);
  };
  TSharesList rates;
  for (int i = 0; i < YearPersons->Count(); ++i) {
    TParticipant* p = Model->GetParticipantByID(YearPersons->AccountVal(i)->PeopleID);
    if (!p) continue;
    const TKXPersonRec* r = GetPersonRecord(p->ID, true);
    rates.AddShare(p, TPortfolioBase::GetAddFeesProc(PortFeeBrackets, PortFeeFlat, baseOf(p, r)) / 100);
  }
  for (int i = 0; i < YearPersons->Count(); ++i) {
    TParticipant* p = Model->GetParticipantByID(YearPersons->AccountVal(i)->PeopleID);
    if (!p) continue;
    CurPersonID = p->ID;
    CurParticipant = p;
    CurPersonRec = GetPersonRecord(p->ID, true);
    TKXPersonRec* r = CurPersonRec;
    const double base = baseOf(p, r);
    if (r->PortfolioItem && r->PortfolioItem->Ownership)
      if (TPay* own = r->PortfolioItem->Ownership->PayByYear(CurYear)) own->SetNomVal(r->PortfolioValue);
    double taxDeductible = 0;
    double fee = Model->GetAdditionalPayesFees(p, rates, CurYear, base, taxDeductible);
    // DeductionLinesForPerson later takes this amount off net income, so this pass has to come
    // first.
    r->AdditionalFees = taxDeductible;
    if (firstYear) fee = ProrateFromMonth(CurDate, fee);
    // The fee goes to both expense accounts. Where the slot has no account for the year, it is
    // posted through the balance by the account's name; a nil fee posts nothing.
    for (TKXAcc slot : {kaE1, kaE1_XX}) {
      if (fee == 0) break;
      if (TAccountDate* d = AD(slot)) d->SumVal(CurPersonID, fee);
      else bal.SummOrAdd(KXAccDefs[slot].Name, CurYear, CurPersonID, fee);
    }
    // The item's own account, named by its entry ID, is set and not summed, so an earlier figure
    // is replaced even when the fee is 0.
    if (const TFinItem* item = Model->FindByEntryIDOwned({-8789}, CurPersonID); item && item->Entry()) {
      TAccountDate* d = bal.FindOrAdd(std::to_string(item->Entry()->EntryID))->FindOrAdd(CurYear);
      d->SetVal(CurPersonID, fee);
      d->AddFinItem(CurPersonID, fee, item->ItemID(), false, -1);
    }
  }
}

// Adds to kaTI1_XX without taking anything out first, so a second call for the same year would
// count the dividends twice.
void TKXEngine::DividendsIntoRankingIncome() {
  if (!YearPersons) return;
  TAccountDate* xx = AD(kaTI1_XX);
  if (!xx) return;
  for (int i = 0; i < YearPersons->Count(); ++i) {
    const std::int32_t id = YearPersonID(i);
    const double dividends = PartyValueIn(AD(kaTI1_D), id);
    if (dividends != 0) xx->SumVal(id, dividends);
  }
}

// Reads RRSPIncome and kaTI1_PEN1, which InvestmentIncomeForPerson fills, so that step must come
// first.
void TKXEngine::RetiringAllowancesAndPensions() {
  const TParticipantList& ps = Model->Participants;
  for (int i = 0; i < ps.Count(); ++i) {
    TParticipant* p = ps.Get(i);
    if (!p || IsBetween(p->ID, -1000, 2)) continue;
    CurPersonID = p->ID;
    CurParticipant = p;
    CurPersonRec = GetPersonRecord(p->ID, true);
    TKXPersonRec* r = CurPersonRec;
    // This year's allowance counts for a dependant; next year's "amount.participant" for the
    // participant it names when the person is no dependant then. An ID that names no participant
    // adds nothing.
    RetbtaxYear = CurYear;
    const double now = CurPartyBalanceValue("RETBTAX", false);
    if (now > 0) {
      double amount = 0;
      std::int32_t unused = 0;
      SplitRetiringAllowance(now, amount, unused);
      if (IsTaxDependant(p, CurYear)) AddByAgeGroup(p, amount);
    }
    RetbtaxYear = CurYear + 1;
    const double next = Model->Balance->FindVal("RETBTAX", CurYear + 1, CurPersonID, 0);
    if (next > 0) {
      double amount = 0;
      std::int32_t target = 0;
      // A value of 8000.4 found on this person adds 8000 for participant 4, but the dependant test
      // below is made on the person holding the value.
      SplitRetiringAllowance(next, amount, target);
      if (!IsTaxDependant(p, CurYear + 1)) AddByAgeGroup(Model->GetParticipantByID(target), amount);
    }
    r->Entry1450Value = CurPartyBalanceValue("1450", false);
    r->Entry1452Value = CurPartyBalanceValue("1452", false);
    // Takes 15 % of the first amount and all of the second: 1000 and 300 give 450.
    r->PensionSplitBase = 0.15 * r->Entry1450Value + r->Entry1452Value;
    if (TAccountDate* pe = AD(kaTD1_PE)) {
      double v = CurPartyValueIn(AD(kaTI1_PEN1)) - r->PensionSplitBase;
      // Applies from age 65. With pensions of 20000, a base of 450 and RRSPIncome of 5000, the
      // result is 19550 at 64 and 24550 at 65.
      if (p->AgeInYear(CurYear) > 64) v += r->RRSPIncome;
      // No value stands for 0: a nil amount is written only over an earlier value.
      if (v != 0 || pe->Find(CurPersonID)) pe->SetVal(CurPersonID, v);
    }
    // Starts the year without a transfer. The income lines later read a positive value as pension
    // received and a negative one as a deduction.
    r->SplitPensionTransfer = 0;
    r->PensionTaxWithheld = r->RRSPIncome;
  }
}

}  // namespace zq
