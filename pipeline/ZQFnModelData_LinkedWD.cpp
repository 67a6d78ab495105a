// The runs that size a linked corporation's or trust's payments to the personal plan of its
// shareholders or beneficiaries: the corporate plan's automatic items are prepared and projected,
// then the personal plan's withdrawal solver runs in its linked mode with the corporation or trust
// as the source. Every run gives back what it changed on the plans and the library (marks,
// re-entrancy records, temporary items, fee defaults, account codes) on every path.
#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Config.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnJQShares.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "items/corporate/ZQFnRedemptions.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/more/ZQFnDeductions.h"
#include "items/more/ZQFnTrustItems.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnLinkedRun.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "portfolio/ZQPTTools_User.h"

namespace zq {

namespace {

// The dividend, trust and redemption runs follow one pattern: save the re-entrancy records, clear
// earlier automatic amounts on the paying side, project that plan, reset the personal plan,
// describe the payer in DoingAutoWDFromLinkedSolution and start the personal solver. The
// holding-company run stays inside one plan and needs only a projection. The trust run can nest
// the corporate preparation in itself, with the trust's plan taking the personal plan's place.
// Changes are undone by scope objects in reverse order of declaration, so the order in which a
// method declares them is part of its logic.
constexpr std::int32_t LwdkCapitalDividendEntry = -8200;
constexpr std::int32_t LwdkDefaultDividendEntries[] = {-6359, -7313};
constexpr std::int32_t LwdkShareholderLoanEntry = 6226;
constexpr std::int32_t LwdkLinkedSalaryEntry = 601;
constexpr std::int32_t LwdkTrustAutoWDEntry = -8123;
constexpr std::int32_t LwdkPrimaryAccountEntry = 948;
constexpr std::int32_t LwdkRedemptionsListEntry = -9301;

TItemClassAr LwdClassAr(icl::TItemClassId Id) { return TItemClassAr{ItemClassOf(Id)}; }

// The cast drops items of another type, so the result holds no null pointers. The items still
// belong to the plan.
template <class T>
std::vector<T*> LwdOwnedOf(TModelData& md, icl::TItemClassId Id, std::int32_t PartyID) {
  TFinItemList l;
  md.FindByClassOwned(&l, LwdClassAr(Id), PartyID, false);
  std::vector<T*> r;
  for (TFinItem* fi : l)
    if (auto* t = dynamic_cast<T*>(fi)) r.push_back(t);
  return r;
}

// Returns a separate list, so a caller may delete items from the plan while looping over it.
// IncludeExcluded also brings in items that are excluded from the plan, which the clean-up code
// needs.
template <class T>
std::vector<T*> LwdAllOf(TModelData& md, icl::TItemClassId Id, bool IncludeExcluded = false) {
  TFinItemList l;
  md.FindByClass(&l, LwdClassAr(Id), IncludeExcluded);
  std::vector<T*> r;
  for (TFinItem* fi : l)
    if (auto* t = dynamic_cast<T*>(fi)) r.push_back(t);
  return r;
}

// Gives 0 when the plan has no model information.
std::uint32_t LwdModelUid(const TModelData& md) { return md.PModelInfo() ? md.PModelInfo()->Uid : 0; }

// Both ends are included and missing years are created, so each year of the range holds an
// explicit 0. A range with From after To changes nothing.
void LwdZeroYears(TIndDblList& l, std::int32_t From, std::int32_t To) {
  for (std::int32_t y = From; y <= To; ++y) l.FindOrAdd(y)->Val = 0;
}

// The user portfolios of the personal plan's database ("UP.dat" beside its models).
void LwdLoadPersonalUserPortfolios(const TModelData& P) {
  if (TModels* m = P.Models()) LoadUserPortfolios(m->RootDir() + m->DbDir() + "UP.dat", false);
}

// The personal plan as it enters a linked solver run: its part year, its automatic pays cleared
// and its manual values set.
void LwdReadyPersonalPlan(TModelData& P) {
  {
    // The flag is limited to this block, so it is already back to its former value when the
    // clearing below starts.
    linked::TActScope life(P.DoingLifeExp, true);
    P.CalcPartYear();
  }
  // Automatic amounts are cleared before the manual ones are set, so the solver starts from the
  // manual values. CalculateDistributionsAutoWDForKXSolution spells out these same steps with
  // others in between, so a change here has to be considered there too.
  P.ClearAutoPays(true, true);
  P.ClearEducationCashSourceAndUse();
  P.ClearPortfoliosAggregatedFeeDeduction();
  P.SetNonRegManualValues();
  P.SetTFSAUnusedConManualValues();
  P.SetRRSPsManualDedValues();
  P.SetRetWDManualValues();
  P.SetRESPsManualValues();
}

// Called at the top of each run that links two plans, so that a missing plan or payer throws
// before anything has been changed.
void LwdRequireLinkedPlans(const TModelData* mdKX, const TParticipant* Body) {
  if (!mdKX || !Body)
    throw Exception("The linked calculation needs the linked personal plan and its corporation or trust.");
}

}  // namespace

namespace linked {

// The member initialisers copy the four global fee settings before the body loads the defaults of
// the product, so the copies hold the caller's values.
TFeeDefaultsScope::TFeeDefaultsScope(TProduct Product)
    : fBrackets(PortFeeBrackets), fApplyAll(PortFeeApplyAll), fTaxDed(PortFeeTaxDed), fFlat(PortFeeFlat) {
  GetPortfolioFeeDefaults(ProdConsts[Product].REGROOT);
}

TFeeDefaultsScope::~TFeeDefaultsScope() {
  PortFeeBrackets = fBrackets;
  PortFeeApplyAll = fApplyAll;
  PortFeeTaxDed = fTaxDed;
  PortFeeFlat = fFlat;
}

// Sets one of two marks on each participant, chosen by TrustMark, and remembers the earlier value.
// IDs that the personal plan does not know are skipped.
TMarksScope::TMarksScope(TModelData& P, const std::vector<std::int32_t>& IDs, bool TrustMark) : fTrust(TrustMark) {
  for (std::int32_t id : IDs)
    if (TParticipant* p = P.GetParticipantByID(id)) {
      bool& mark = fTrust ? p->ImpAutoWDCalcGQ : p->ImpAutoWDCalcRJ;
      fSaved.emplace_back(p, mark);
      mark = true;
    }
}

TMarksScope::~TMarksScope() {
  // Going backwards matters when an ID is listed twice: the second entry saved the value true, and
  // the first one, undone last, holds the original.
  for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it) (fTrust ? it->first->ImpAutoWDCalcGQ : it->first->ImpAutoWDCalcRJ) = it->second;
}

// Renames codes in the redemption tax accounts of the share records, excluded ones too, for as
// long as the scope lives.
TAccountCodesScope::TAccountCodesScope(TModelData& P) {
  for (TJQShares* s : LwdAllOf<TJQShares>(P, icl::TJQShares, true)) {
    TFinItem* tax = s->RedemptionsTax;
    if (!tax) continue;
    const std::string renamed = RenameAccounts(tax->Accounts());
    // Unchanged texts are not recorded, so the destructor writes back only those that were really
    // altered.
    if (renamed == tax->Accounts()) continue;
    fSaved.emplace_back(tax, tax->Accounts());
    tax->SetAccounts(renamed);
  }
}

TAccountCodesScope::~TAccountCodesScope() {
  for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it) it->first->SetAccounts(it->second);
}

// Rewrites a comma-separated account list and leaves the other expressions as they are:
// "+TI_D_L:0.5,ABC" becomes "+TI_D_L_8511:0.5,ABC".
std::string TAccountCodesScope::RenameAccounts(const std::string& Accounts) {
  // Each expression is an optional operator sign, the account code and an optional ":" factor;
  // only whole codes are renamed.
  std::string out;
  std::size_t from = 0;
  // The bound includes the end position, so a trailing comma yields one more empty expression and
  // the commas come out as they went in. The break below ends the loop at the last expression.
  while (from <= Accounts.size()) {
    std::size_t end = Accounts.find(',', from);
    if (end == std::string::npos) end = Accounts.size();
    std::string expr = Accounts.substr(from, end - from);
    std::size_t start = 0;
    while (start < expr.size() && std::string_view("*@-+=^~#/").find(expr[start]) != std::string_view::npos) ++start;
    const std::size_t colon = expr.find(':', start);
    const std::string code = expr.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // The whole code is compared, so a code that already carries the suffix does not match and a
    // second pass changes nothing.
    if (code == "TI_D_L" || code == "TI_D_G")
      expr = expr.substr(0, start) + code + "_8511" + (colon == std::string::npos ? "" : expr.substr(colon));
    out += expr;
    if (end == Accounts.size()) break;
    out += ',';
    from = end + 1;
  }
  return out;
}

}  // namespace linked

// Brings both plans into the state the personal solver expects. Two spans are used: the AutoWD
// years are stored on the items as their automatic range, while the Calc years select which
// amounts are cleared and which years the solver is given. It changes marks and records that it
// does not put back; the caller saves the records beforehand and calls
// FinishCalculateDividendsAutoWDForKXSolution afterwards.
void TModelData::PrepareCalculateDividendsAutoWDForKXSolution(
    bool SetDefaultAutoWD, TModelData* mdKX, const std::vector<TParty*>& lParties, TCorporation* Corporation,
    bool CalcSalary, bool CalcRCA, bool CalcDebt, bool CalcDiv, TFinItem* CalcInsSBLoan, std::int32_t AutoWDFromYear,
    std::int32_t AutoWDToYear, std::int32_t CalcFromYear, std::int32_t CalcToYear) {
  (void)CalcDebt;  // the debts are drawn by the solver; nothing to prepare for them here
  LwdRequireLinkedPlans(mdKX, Corporation);
  TModelData& P = *mdKX;
  for (TParty* party : lParties)
    if (TParticipant* p = party ? P.GetParticipantByID(party->ID) : nullptr) p->ImpAutoWDCalcRJ = true;
  DoingAutoWD.Act = true;
  // Year stays -1 through the preparation and the projection, and becomes 0 at the very end, just
  // before the solver takes over.
  DoingAutoWD.Year = -1;
  DoingAutoWD.LastBalanceCalcYear = Corporation->LifeExpYear();

  // A loan run and a run for dividends, compensation and salaries exclude each other: with a loan
  // given, the CalcSalary, CalcRCA and CalcDiv flags are not looked at here.
  if (CalcInsSBLoan) {
    if (auto* loan = dynamic_cast<TInsSBLoan*>(CalcInsSBLoan)) {
      // The run starts from the draws the planner typed; the solver's own go.
      typedwd::StartDraws(loan->Income, std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max(), false);
      // Recalculates the loan, so the projection below does not work from figures that still
      // contain the removed draws.
      loan->CalcAll(false);
    }
    // The personal plan's loan is matched through a link that holds both this plan's Uid and the
    // loan's UID, since the two plans keep separate items.
    const std::uint32_t mdUid = LwdModelUid(*this);
    for (TParty* party : lParties) {
      if (!party) continue;
      TFinItemList own;
      P.FindByClassOwnedAndJoint(&own, LwdClassAr(icl::TInsShareholderBLoan), party->ID);
      bool linkedOne = false;
      for (TFinItem* fi : own) {
        auto* sb = dynamic_cast<TInsShareholderBLoan*>(fi);
        if (!sb || !fi->UidLinks ||
            TUIDLink::IndexOfLink(*fi->UidLinks, UIDLINK_Item, mdUid, CalcInsSBLoan->UID()) < 0)
          continue;
        // The mark is kept per party, so a loan found for several parties is marked once for each
        // of them.
        sb->SubjectToRJAutoWD->FindOrAdd(party->ID)->Val = 1;
        linkedOne = true;
      }
      // Only a party without a linked loan goes on to get a temporary one.
      if (linkedOne) continue;
      bool found = false;
      TFinItem* added = P.AddEntry(nullptr, LwdkShareholderLoanEntry, party->ID, found, true, true);
      // An entry that was already there is left unmarked; only a newly added loan is used and
      // flagged.
      if (!added || found) continue;
      if (auto* sb = dynamic_cast<TInsShareholderBLoan*>(added)) {
        // This flag is what the finishing method looks for when it deletes the loans added for the
        // run.
        sb->IsTemporarty = true;
        sb->SubjectToRJAutoWD->FindOrAdd(party->ID)->Val = 1;
      } else {
        // The chart's entry is not a shareholder loan: nothing may stay behind in the plan.
        P.DeleteFinItemX(added, false, false);
      }
    }
  } else {
    auto* D = dynamic_cast<TCDiv*>(FindByEntryIDOwned({LwdkCapitalDividendEntry}, Corporation->ID));
    if (D) {
      D->AutoWDYearFrom = AutoWDFromYear;
      D->AutoWDYearTo = AutoWDToYear;
      // The defaults are written only when asked for and only if the corporation was not automatic
      // before, so an existing depletion order, dividend types and frequency are kept.
      if (SetDefaultAutoWD && !Corporation->AutoWD) {
        Corporation->AutoWD = true;
        D->SpecProps().SetValue("DepleteOrder", "0,1,2");
        D->SpecProps().SetValue("DivTypes", "0,1,2");
        D->Frequency = FREG_ANN;
        for (std::int32_t e : LwdkDefaultDividendEntries)
          if (auto* d = dynamic_cast<TCDiv*>(FindByEntryIDOwned({e}, Corporation->ID))) {
            d->AutoWD = true;
            d->AutoWDYearFrom = AutoWDFromYear;
            d->AutoWDYearTo = AutoWDToYear;
          }
      }
      // Without CalcDiv the dividends already stored for these years stay and enter the projection
      // as they are.
      if (CalcDiv) D->ClearCDivPaysForYears(CalcFromYear, CalcToYear);
    }
    // Called whether or not CalcDiv is set, and before the projection, which relies on the
    // prepared dividends.
    PrepareTCDivToAutoWD(Corporation, AutoWDFromYear, AutoWDToYear, CalcFromYear, CalcToYear);
    if (CalcDiv) {
      // The value per share is cleared only when the personal plan's Needs is NEEDS_NONE; in the
      // other modes those two lists keep their figures.
      const bool needs = P.PModelInfo() && P.PModelInfo()->Needs != NEEDS_NONE;
      for (TParty* party : lParties) {
        if (!party) continue;
        for (TJQShares* s : LwdOwnedOf<TJQShares>(P, icl::TJQShares, party->ID)) {
          // A party may hold shares of several corporations; the others are left alone.
          if (s->CorpUid != Corporation->UID) continue;
          for (TIndDblList* l : {&s->IncomePerShare, &s->LRIPPerShare, &s->CDAPerShare, &s->CDAAccount,
                                 &s->PartyMaxSharesNum, &s->RedeemPricePerShare, &s->CashPaidDivsPerShare,
                                 &s->PromissoryPaidDivsPerShare, &s->PromissoryNotesPerShare})
            LwdZeroYears(*l, CalcFromYear, CalcToYear);
          if (!needs) {
            LwdZeroYears(s->ValuePerShare, CalcFromYear, CalcToYear);
            LwdZeroYears(s->ValuePerShareMain, CalcFromYear, CalcToYear);
          }
          // The zeroed lists are applied and the edit is closed share by share, so the personal
          // plan does not go on with results of an earlier run.
          s->ApplyRate();
          s->NotifyEdit();
          s->FinishEdit();
        }
      }
      TFinItemList classes;
      GetCorpSharesList(Corporation->ID, classes, false);
      for (TFinItem* fi : classes)
        if (auto* cs = dynamic_cast<TCorpShare*>(fi)) {
          // Drops the optimised-income results of an earlier run, so the share classes start this
          // one without them.
          cs->CalcOptTaxIncomeYearFrom = -1;
          cs->ValuesForOptimizedIncome.Clear();
        }
    }
    // Retirement compensation: the corporation's own plans (of this model, whatever model the
    // host holds as current).
    std::vector<TRJRCAContrib*> rcas = LwdOwnedOf<TRJRCAContrib>(*this, icl::TRJRCAContrib, Corporation->ID);
    if (CalcRCA)
      for (TParty* party : lParties) {
        if (!party) continue;
        // Each personal plan item names its counterpart here by UID. The pair is used only if that
        // counterpart belongs to this corporation and has a positive BenefOption.
        for (TIPPImp* ipp : LwdOwnedOf<TIPPImp>(P, icl::TIPPImp, party->ID)) {
          auto* rca = dynamic_cast<TRJRCAContrib*>(FindByUID(ipp->ExternalItemUID()));
          auto at = std::find(rcas.begin(), rcas.end(), rca);
          if (!rca || at == rcas.end() || rca->BenefOption <= 0 || rca->GetPartyId() != Corporation->ID) continue;
          ipp->SubjectToRJAutoWD = true;
          // The benefit on the personal side is set to 0 for the calculated years, matching the
          // contributions cleared on the corporate side.
          if (ipp->Benefit)
            for (std::int32_t y = CalcFromYear; y <= CalcToYear; ++y) ipp->Benefit->SetNomValByYear(y, 0);
          ipp->ApplyRate();
          rca->ClearAutoWDFromToYear(CalcFromYear, CalcToYear);
          rca->AutoWD = true;
          rca->AutoWDYearFrom = AutoWDFromYear;
          rca->AutoWDYearTo = AutoWDToYear;
          // Taking the plan off the list spares it from the clearing below. It also means that a
          // second item pointing to the same plan finds nothing and is skipped.
          rcas.erase(at);
        }
      }
    // What remains was not matched and loses its automatic mode; without CalcRCA that is the
    // corporation's whole list.
    for (TRJRCAContrib* rca : rcas) rca->ClearAutoWD();
    // Salaries: every automatic salary goes; with CalcSalary the salaries of the parties who draw
    // a salary from the corporation in their personal plan become automatic again.
    std::vector<TRJEmpSal*> salaries;
    // A salary counts when it names the corporation directly or when the corporation is its party.
    for (TRJEmpSal* s : LwdAllOf<TRJEmpSal>(*this, icl::TRJEmpSal))
      if (s->Corp == Corporation || s->GetPartyId() == Corporation->ID) salaries.push_back(s);
    for (TRJEmpSal* s : salaries) s->ClearAutoWD();
    if (CalcSalary) {
      TFinItemList fromCorp;
      P.FindByEntryID(&fromCorp, {LwdkLinkedSalaryEntry}, false);
      for (TParty* party : lParties) {
        TParticipant* pp = party ? P.GetParticipantByID(party->ID) : nullptr;
        if (!pp) continue;
        // The party draws a salary if it has an item of the linked salary entry whose FROMRJ
        // property is "1".
        const bool draws = std::any_of(fromCorp.begin(), fromCorp.end(), [&](TFinItem* fi) {
          return fi->GetPartyId() == pp->ID && fi->SpecProps().Values("FROMRJ") == "1";
        });
        if (!draws) continue;
        // IDs are not comparable between the plans, so the employee is reached through the
        // participant's link to this plan. A result of 0 means there is no link and the party is
        // passed over.
        const std::uint32_t uid = TUIDLink::LinkedPartyUID(pp->UidLinks, LwdModelUid(*this));
        TParticipant* employee = uid ? GetParticipantByUID(uid) : nullptr;
        if (!employee) continue;
        for (TRJEmpSal* s : salaries)
          if (s->Employee == employee) s->SetAutoWD(CalcFromYear, CalcToYear);
      }
    }
    P.ApplyUsedBy();
  }
  // The paying side is projected before the personal plan is reset and before its records are
  // activated, so this projection does not run with the link already switched on.
  CalcBalance(-1, true, true, true, -1, false, false);
  LwdLoadPersonalUserPortfolios(P);
  LwdReadyPersonalPlan(P);
  P.DoingAutoWD.Act = true;
  // This record tells the personal solver who pays, from which plan, and for which years.
  // AutoWDValue starts at 0, so nothing is carried over from an earlier run.
  TDoingRec& link = P.DoingAutoWDFromLinkedSolution;
  link.Act = true;
  // Only the first party is recorded; with an empty list PartyID keeps its former value.
  if (!lParties.empty() && lParties.front()) link.PartyID = lParties.front()->ID;
  link.ImpMD = this;
  link.ImpPartyID = Corporation->ID;
  link.ImpPartyUID = Corporation->UID;
  link.YearFrom = static_cast<std::uint32_t>(CalcFromYear);
  link.YearTo = static_cast<std::uint32_t>(CalcToYear);
  link.AutoWDValue = 0;
  DoingAutoWD.Year = 0;
}

// Takes back the marks and temporary loans of the preparation and switches the records off. It
// does not restore the other fields of the records; that is left to the caller's record scope.
// With no personal plan only this plan's flag is cleared.
void TModelData::FinishCalculateDividendsAutoWDForKXSolution(TModelData* mdKX, const std::vector<TParty*>& lParties) {
  if (mdKX) {
    TModelData& P = *mdKX;
    for (TParty* party : lParties)
      if (TParticipant* p = party ? P.GetParticipantByID(party->ID) : nullptr) p->ImpAutoWDCalcRJ = false;
    // The loop runs over a copied list that includes excluded items, so loans can be deleted on
    // the way and none is missed for being excluded.
    for (TInsShareholderBLoan* sb : LwdAllOf<TInsShareholderBLoan>(P, icl::TInsShareholderBLoan, true)) {
      if (sb->IsTemporarty) {
        P.DeleteFinItemX(sb, true, true);
        // The loan is gone after the deletion and must not be touched again.
        continue;
      }
      for (TParty* party : lParties)
        if (party && sb->SubjectToRJAutoWD) sb->SubjectToRJAutoWD->FindOrAdd(party->ID)->Val = 0;
    }
    // The mark is cleared on each item of this class in the plan, not just on those of the listed
    // parties.
    for (TIPPImp* ipp : LwdAllOf<TIPPImp>(P, icl::TIPPImp, true)) ipp->SubjectToRJAutoWD = false;
    P.DoingAutoWD.Act = false;
    P.DoingAutoWDFromLinkedSolution.Act = false;
  }
  DoingAutoWD.Act = false;
}

// Sizes the corporation's payments for the given parties. The checks come first, then the scopes,
// then the preparation and the solver.
void TModelData::CalculateDividendsAutoWDForKXSolution(
    TModelData* mdKX, const std::vector<TParty*>& lParties, TCorporation* Corporation, bool CalcSalary, bool CalcRCA,
    bool CalcDebt, bool CalcDiv, bool CalcSalaryDivMix, TFinItem* CalcInsSBLoan, std::int32_t AutoWDFromYear,
    std::int32_t AutoWDToYear, std::int32_t CalcFromYear, std::int32_t CalcToYear) {
  LwdRequireLinkedPlans(mdKX, Corporation);
  TModelData& P = *mdKX;
  // Declared first and so undone last: the finishing call switches the flags off, and only then do
  // the records get their former contents back.
  linked::TRecordScope records({&P.DoingAutoWD, &P.DoingAutoWDFromLinkedSolution, &DoingAutoWD});
  // The solver's span is a run of this plan's (typedwd): a typed draw is kept as it was first
  // kept, and its recalculations inside the span neither put back nor record the projection's
  // cuts (each draw records what it leaves).
  const typedwd::TRunScope corporateRun(this);
  // Registered before the preparation starts, so a preparation that throws halfway is cleaned up
  // as well.
  linked::TFinishScope finish([&] { FinishCalculateDividendsAutoWDForKXSolution(mdKX, lParties); });
  PrepareCalculateDividendsAutoWDForKXSolution(false, mdKX, lParties, Corporation, CalcSalary, CalcRCA, CalcDebt,
                                               CalcDiv, CalcInsSBLoan, AutoWDFromYear, AutoWDToYear, CalcFromYear,
                                               CalcToYear);
  linked::TFeeDefaultsScope fees(PROD_KX);
  // A PROD_KX plan runs the withdrawal solver, whereas a PROD_GQ plan is just projected with the
  // link active. For another product nothing more is calculated after the preparation.
  if (P.Product() == PROD_KX) {
    linked::TActScope calc(P.DoingBalanceCalc, true);
    // The solver gets the main plan if there is one, otherwise this plan, and in addition this
    // plan itself as the payer.
    P.CalcRetPlanAutoWD(-1, false, true, Corporation->UID, Corporation->ID, MainPlanModel ? MainPlanModel : this,
                        this, CalcDebt, CalcDiv, CalcRCA, CalcSalary, CalcInsSBLoan != nullptr, false,
                        CalcSalaryDivMix);
  } else if (P.Product() == PROD_GQ) {
    P.CalcBalance(-1, true, true, true, -1, false, false);
  }
}

// Sizes what an operating corporation pays to its holding company. Both belong to this plan, so
// there is no personal plan to reset and no solver call: the projection does the work while the
// record is active.
void TModelData::CalculateDividendsAutoWDForHoldingCorp(TCorporation* Corporation, std::int32_t HoldingCorpID,
                                                        std::int32_t FromYear, std::int32_t ToYear) {
  if (!Corporation) throw Exception("The holding-company calculation needs its operating corporation.");
  linked::TRecordScope records({&DoingAutoWDForHoldingCompany});
  TDoingRec& r = DoingAutoWDForHoldingCompany;
  r.Act = true;
  // Unlike in the linked runs, Year is not moved to 0 here and stays -1 during the projection.
  r.Year = -1;
  r.LastBalanceCalcYear = Corporation->LifeExpYear();
  r.PartyID = Corporation->ID;
  r.ImpPartyID = HoldingCorpID;
  r.YearFrom = static_cast<std::uint32_t>(FromYear);
  r.YearTo = static_cast<std::uint32_t>(ToYear);
  r.AutoWDValue = 0;
  if (auto* D = dynamic_cast<TCDiv*>(FindByEntryIDOwned({LwdkCapitalDividendEntry}, Corporation->ID))) {
    D->AutoWDYearFrom = FromYear;
    D->AutoWDYearTo = ToYear;
    TFinItemList held;
    GetCorpSharesOwnedBy(Corporation->UID, HoldingCorpID, held);
    for (TFinItem* fi : held)
      if (auto* cs = dynamic_cast<TCorpShare*>(fi); cs && cs->CrpShr)
        D->ClearCDivPaysByShareTypeandClass(cs->CrpShr->ShareType(), cs->CrpShr->ShareClass());
  }
  PrepareTCDivToAutoWD(Corporation, FromYear, ToYear, FromYear, ToYear);
  CalcBalance(-1, true, true, true, -1, false, false);
}

// Sizes a trust's distributions to the beneficiaries. With LinkToRJ the corporation that pays the
// trust is prepared first, with this plan in the role of the personal plan and the trust as its
// only party.
void TModelData::CalculateDistributionsAutoWDForKXSolution(TModelData* mdKX, TModelData* mdRJ,
                                                            const std::vector<TParty*>& lParties,
                                                            TCorporation* Corporation, TTrust* Trust,
                                                            std::int32_t AutoWDFromYear, std::int32_t AutoWDToYear,
                                                            std::int32_t CalcFromYear, std::int32_t CalcToYear,
                                                            bool LinkToRJ) {
  LwdRequireLinkedPlans(mdKX, Trust);
  // The corporate plan and corporation may be null as long as LinkToRJ is false.
  if (LinkToRJ && (!mdRJ || !Corporation))
    throw Exception("The trust's linked corporation needs its corporate plan and its corporation.");
  TModelData& P = *mdKX;
  std::vector<std::int32_t> ids;
  for (TParty* party : lParties)
    if (party) ids.push_back(party->ID);
  linked::TRecordScope records({&P.DoingAutoWD, &P.DoingAutoWDFromLinkedSolution, &DoingAutoWD});
  linked::TMarksScope marks(P, ids, true);

  // Amounts and optimised-income results of an earlier run are dropped, and the new span is stored
  // on the trust's automatic item.
  if (auto* wd = dynamic_cast<TTrAutoWD*>(FindByEntryIDOwned({LwdkTrustAutoWDEntry}, Trust->ID))) {
    wd->ClearPaysFromYearToYear(CalcFromYear, CalcToYear);
    wd->ValuesForOptimizedIncome.Clear();
    wd->OptimizedIncomeFromYears.Clear();
    wd->BenefsAmountTypes.Clear();
    wd->CalcYearFrom = CalcFromYear;
    wd->CalcYearTo = CalcToYear;
  }
  const bool decemberYearEnd = Trust->FinYearEndMonth(CurYear) == 12;
  for (TTrBenefAllocation* a : LwdAllOf<TTrBenefAllocation>(*this, icl::TTrBenefAllocation)) {
    // Applies to allocations of each income type, not just cash, whenever the trust's year does
    // not end in December.
    if (!decemberYearEnd) a->Frequency = FREG_ANN;
    if (a->IncomeType == TIT_CASH) {
      a->AutoWD = true;
      a->AutoWDYearFrom = AutoWDFromYear;
      a->AutoWDYearTo = AutoWDToYear;
    } else if (a->IncomeType == TIT_PNCASH) {
      // Looks through the parents up to the root. Allocations of this type are cleared and set to
      // manual input only below the primary account entry; elsewhere they are left alone.
      bool underPrimary = false;
      for (TFinItem* up = a->Parent(); up && !underPrimary; up = up->Parent())
        underPrimary = up->Entry() && up->Entry()->EntryID == LwdkPrimaryAccountEntry;
      if (underPrimary) {
        a->ClearPaysFromYearToYear(CalcFromYear, CalcToYear);
        a->InpType = CDivINP_MAN;
      }
    }
  }
  for (std::int32_t id : ids)
    for (TTrBeneficiaryImp* b : LwdOwnedOf<TTrBeneficiaryImp>(P, icl::TTrBeneficiaryImp, id))
      if (b->TrustUID == Trust->UID) b->AllocationsClearPaysFromToYear(CalcFromYear, CalcToYear);

  // The trust's corporation is prepared with the trust as its linked plan; it is finished on
  // every path.
  std::vector<TParty*> trustOnly{Trust};
  // The records are declared before the finishing scope, so the finish runs first and the saved
  // records come back after it. Both pointers stay empty without LinkToRJ.
  std::unique_ptr<linked::TRecordScope> rjRecords;
  std::unique_ptr<linked::TFinishScope> rjFinish;
  if (LinkToRJ) {
    rjRecords = std::make_unique<linked::TRecordScope>(
        std::initializer_list<TDoingRec*>{&DoingAutoWD, &DoingAutoWDFromLinkedSolution, &mdRJ->DoingAutoWD});
    // The list of parties is captured by reference, which works because it is declared earlier and
    // so outlives this scope.
    rjFinish = std::make_unique<linked::TFinishScope>(
        [mdRJ, this, &trustOnly] { mdRJ->FinishCalculateDividendsAutoWDForKXSolution(this, trustOnly); });
    // Defaults are requested and only dividends are calculated. The call leaves this plan's own
    // DoingAutoWD and link record active, which is why both were saved again just above.
    mdRJ->PrepareCalculateDividendsAutoWDForKXSolution(true, this, trustOnly, Corporation, false, false, false, true,
                                                       nullptr, AutoWDFromYear, AutoWDToYear, CalcFromYear,
                                                       CalcToYear);
  }
  // Projects the trust's plan, after any corporate preparation, so the beneficiaries' solver works
  // from current trust figures.
  CalcBalance(-1, true, true, true, -1, false, false);
  {
    linked::TActScope life(P.DoingLifeExp, true);
    P.CalcPartYear();
  }
  LwdLoadPersonalUserPortfolios(P);
  RefreshUserPortfolios("", false, true, false);
  {
    // The product's fee defaults hold for this block only and are back before the corporate plan
    // is saved below.
    linked::TFeeDefaultsScope fees(PROD_KX);
    P.ClearAutoPays(true, true);
    P.ClearEducationCashSourceAndUse();
    P.DoingAutoWD.Act = true;
    P.ClearPortfoliosAggregatedFeeDeduction();
    P.SetNonRegManualValues();
    P.SetTFSAUnusedConManualValues();
    P.SetRRSPsManualDedValues();
    P.SetRetWDManualValues();
    P.SetRESPsManualValues();
    P.RecalculateEntiesUsedTQAllocations(nullptr);
    linked::TActScope calc(P.DoingBalanceCalc, true);
    // The trust is the payer here, and this plan is passed both as main plan and as source. The
    // flags for the corporate kinds of payment are all off.
    P.CalcRetPlanAutoWD(-1, false, true, Trust->UID, Trust->ID, this, this, false, false, false, false, false, false,
                        false);
  }
  P.DoingAutoWD.Act = false;
  if (LinkToRJ) {
    // The corporate plan is saved before it is finished. If the save reports Busy or NotLoaded the
    // exception still leads through the finishing scope.
    const TSaveResult saved = mdRJ->Save();
    if (saved == TSaveResult::Busy || saved == TSaveResult::NotLoaded)
      throw Exception("The linked corporate plan could not be saved.");
    rjFinish->Run();
    // Needed when the trust outlives the calculated years, for example 2060 against a CalcToYear
    // of 2050. It follows the finish, so the plan is projected with its automatic run switched
    // off.
    if (Trust->LifeExpYear() > CalcToYear) mdRJ->CalcBalance(-1, true, true, true, -1, false, false);
  }
}

// Sizes share redemptions for the given classes and years. Redemptions inside the span are
// removed, the corporation is projected, and the personal solver fills in new ones.
void TModelData::CalculateRedemptionsAutoWDForKXSolution(TModelData* mdKX, const std::vector<TParticipant*>& lParties,
                                                         const std::vector<TCorpShare*>& lCorpShares,
                                                         TCorporation* Corporation, std::int32_t FromYear,
                                                         std::int32_t ToYear) {
  LwdRequireLinkedPlans(mdKX, Corporation);
  TModelData& P = *mdKX;
  std::vector<std::int32_t> ids;
  for (TParticipant* party : lParties)
    if (party) ids.push_back(party->ID);
  linked::TRecordScope records({&P.DoingAutoWD, &P.DoingAutoWDFromLinkedSolution, &DoingAutoWD});
  linked::TMarksScope marks(P, ids, false);

  Corporation->AutoRedemYearFrom = FromYear;
  Corporation->AutoRedemYearTo = ToYear;
  // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  Corporation->AutoRedeemSharesList = ",";
#pragma GCC diagnostic pop
  for (TCorpShare* S : lCorpShares) {
    if (!S) continue;
    // Each ID ends up between commas, as in ",12,15,", so a search for ",5," cannot match 15.
    Corporation->AutoRedeemSharesList += std::to_string(S->ItemID()) + ",";
    bool removed = false;
    // Runs from the end, because deleting an element moves the later ones down and a forward loop
    // would skip some.
    for (int i = static_cast<int>(S->aRedeem.size()) - 1; i >= 0; --i) {
      const std::int32_t y = YearOf(S->aRedeem[static_cast<std::size_t>(i)].Date);
      if (y < FromYear || y > ToYear) continue;
      TPCShares::DeleteIndex(S->aRedeem, i);
      removed = true;
    }
    // The operations are encoded again only if something was removed.
    if (removed) S->EncodeCorpShareOps();
  }
  if (Balance)
    if (auto* cash = dynamic_cast<TCDiv*>(Balance->CDivs[REDEM_CASH].Find(Corporation->ID))) {
      TCDiv::ClearCDivPays(cash->CDivPays);
      cash->InpType = CDivINP_ALL;
    }
  if (auto* rl = dynamic_cast<TRedemptionsList*>(FindByEntryIDOwned({LwdkRedemptionsListEntry}, Corporation->ID)))
    rl->SetInpTypeCash(CDivINP_DCLR);
  CalcBalance(-1, true, true, true, -1, false, false);
  LwdLoadPersonalUserPortfolios(P);
  TModelData* mainMd = MainPlanModel ? MainPlanModel : this;
  {
    // The renamed codes are in force for the solver run and are restored at the end of this block.
    linked::TAccountCodesScope codes(P);
    for (std::int32_t id : ids)
      for (TJQShares* s : LwdOwnedOf<TJQShares>(P, icl::TJQShares, id)) {
        // Cleared first for each share record of the party, so a flag from an earlier run with
        // other classes does not survive.
        s->CalcAutoRedemptions = false;
        if (s->CorpUid != Corporation->UID || !s->FCrpShr) continue;
        // The two plans hold separate share objects, so they are matched by type and class rather
        // than by pointer.
        for (TCorpShare* S : lCorpShares)
          if (S && S->CrpShr && S->CrpShr->ShareType() == s->FCrpShr->ShareType() &&
              S->CrpShr->ShareClass() == s->FCrpShr->ShareClass())
            s->CalcAutoRedemptions = true;
      }
    LwdReadyPersonalPlan(P);
    P.DoingAutoWD.Act = true;
    // Filled after the personal plan has been reset. PartyID is not set in this run, and the marks
    // scope above identifies the parties.
    TDoingRec& link = P.DoingAutoWDFromLinkedSolution;
    link.Act = true;
    link.ImpMD = this;
    link.ImpPartyID = Corporation->ID;
    link.ImpPartyUID = Corporation->UID;
    link.YearFrom = static_cast<std::uint32_t>(FromYear);
    link.YearTo = static_cast<std::uint32_t>(ToYear);
    link.AutoWDValue = 0;
    DoingAutoWD.Year = 0;
    linked::TFeeDefaultsScope fees(PROD_KX);
    linked::TActScope calc(P.DoingBalanceCalc, true);
    // The second last argument, which the dividend and trust runs pass as false, is true here, and
    // the flags for the other kinds of payment are off.
    P.CalcRetPlanAutoWD(-1, false, true, Corporation->UID, Corporation->ID, mainMd, this, false, false, false, false,
                        false, true, false);
  }
  // Comes after the solver, when the final redemptions are known: zero ones are dropped and the
  // rest are encoded, in that order, so that the encoded form contains no zeros.
  for (TCorpShare* S : lCorpShares)
    if (S) {
      S->ClearZeroRedemptions();
      S->EncodeCorpShareOps();
    }
}

}  // namespace zq
