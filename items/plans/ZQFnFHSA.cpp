// The first home savings account: its period, how it closes, its contributions within the yearly
// and lifetime limits, and its deduction item.
#include "items/plans/ZQFnFHSA.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

std::int32_t FhClassNo(const TFinItem* Item) {
  return Item && Item->Entry() ? Item->Entry()->ItemClassNo : 0;
}

TFHSAWDMethod FhMethod(std::int32_t v) {
  return v >= FHSAWD_None && v <= FHSAWD_Trans ? TFHSAWDMethod(v) : FHSAWD_None;
}

TPay* FhPayOrNew(TFinItem* Item, std::int32_t Year, TParty* Payer) {
  if (!Item || !Item->Pays()) return nullptr;
  if (TPay* p = Item->PayByYear(Year)) return p;
  auto np = std::make_unique<TPay>(Year);
  if (Payer) np->AddShare(Payer, 100);
  TPay* raw = np.get();
  Item->AddPay(std::move(np));
  return raw;
}

double FhNom(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = Item ? Item->PayByYear(Year) : nullptr;
  return p ? p->NomVal() : 0;
}

bool FhMaximized(TFinItem* Con) {
  auto* c = ItemAs<TRetPlanCon>(Con);
  return c && (c->isMaximized || c->isMaximizedProp);
}

}  // namespace

TItemClass TFHSA::ClassInfo() { return ItemClassOf(icl::TFHSA); }

// ---------------------------------------------------------------------------------------------
// Roles, settings, creation

void TFHSA::AfterLoaded() {
  TDCP::AfterLoaded();
  FHSATax = nullptr;
  for (TFinItem* c : Children)
    if (FhClassNo(c) == -37) FHSATax = c;
}

void TFHSA::DecodeSpecProps() {
  TDCP::DecodeSpecProps();
  const TStringList& s = *lSpecProps;
  const double v = StrToFloatDefDot(s.Values("ContributionsToDate"), 0);
  fContributionsToDate = std::isfinite(v) ? v : 0;
  fWDMethod = FhMethod(StrToIntDef(s.Values("WDMethod"), 0));
  fWDYear = StrToIntDef(s.Values("WDYear"), 0);
  // A closing year outside any plan's years reads as none.
  if (fWDYear < 0 || fWDYear > 9999) fWDYear = 0;
}

void TFHSA::EncodeSpecProps() {
  TDCP::EncodeSpecProps();
  TStringList& s = *lSpecProps;
  s.SetValue("ContributionsToDate", FloatToStrDot(fContributionsToDate));
  s.SetValue("WDMethod", std::to_string(int(fWDMethod)));
  s.SetValue("WDYear", std::to_string(fWDYear));
}

void TFHSA::AfterNewCreated(TSharesList* slOwners) {
  fWDYear = YearOf(dtStart()) + 15;
  auto* owner = slOwners && slOwners->Count() > 0 ? dynamic_cast<TParticipant*>(slOwners->Get(0)->Party) : nullptr;
  if (owner) fWDYear = std::min(fWDYear, owner->YearAtAge(kMaxAge));
  fWDMethod = FHSAWD_WD;
  TDCP::AfterNewCreated(slOwners);
  // The owner deducts the contributions through a deduction item of its own.
  if (owner) EnsureDeductionItem(md, ItemClassOf(icl::TFHSADeduction), owner);
}

void TFHSA::BeforeDelete() {
  TDCP::BeforeDelete();
  fStatus.Include(isBeingDeleted);
  CalcDed();
}

// ---------------------------------------------------------------------------------------------
// The plan rules

std::int32_t TFHSA::CalcWDSTARTYear() { return YearOf(dtEnd()); }
double TFHSA::CalcWDMinRate(std::int32_t, std::int32_t, double) { return 0; }
double TFHSA::CalcWDMax(std::int32_t, std::int32_t, double, double) { return -1; }
bool TFHSA::IsLumpSumTaxed() { return false; }

void TFHSA::DecodeLastDate(std::int32_t& Year, std::int32_t& Month, TDateTime EndDate) {
  Year = YearOf(EndDate);
  Month = fWDMethod == FHSAWD_None ? 0 : MonthOf(EndDate);
}

TFinItem* TFHSA::GetFHSADeductionEntry() {
  TParticipant* c = FindContributor();
  if (!c || !md) return nullptr;
  TFinItemList l;
  md->FindByClassOwned(&l, {ItemClassOf(icl::TFHSADeduction)}, c->ID, false);
  return l.Empty() ? nullptr : l.Get(0);
}

void TFHSA::CalcDed() {
  if (auto* ded = ItemAs<TRRSPDeduction>(GetFHSADeductionEntry())) ded->Calculate();
}

// ---------------------------------------------------------------------------------------------
// The yearly projection

void TFHSA::ApplyRate() {
  TParticipant* P = FindContributor();
  // 1. Open from 2023 and from the age of 18.
  TDateTime start = std::max<TDateTime>(dtStart(), EncodeDate(kOpeningYear, 1, 1));
  if (P) start = std::max<TDateTime>(start, P->BirthdayDate(kMinAge));
  if (start != dtStart()) {
    SetdtStart(start);
    if (Ownership && Ownership->dtStart() < start) Ownership->SetdtStart(start);
  }
  fAutoWithdraw = false;
  const std::int32_t startY = YearOf(start);
  const std::int32_t age71 = P ? P->YearAtAge(kMaxAge) : startY + 15;
  // 2. Buying a principal residence closes the account with a qualifying withdrawal.
  TFinItem* home = P && md ? md->GetPrincipalResidence(P, startY + 1, std::min(startY + 15, age71)) : nullptr;
  if (home) {
    fAutoWithdraw = true;
    fWDMethod = FHSAWD_WD;
    fWDYear = YearOf(home->dtStart());
  }
  // 3. At most 15 years, and not beyond the year of age 71.
  const TDateTime D = std::min<TDateTime>(IncMonth(start, kMaxMonths), EncodeDate(age71, 12, 31));
  if (std::max<std::int32_t>(CurYear, kOpeningYear) >= fWDYear || YearOf(D) < fWDYear) fWDYear = YearOf(D);
  // 4. The end.
  TDateTime E = home ? home->dtStart()
                     : (fWDMethod == FHSAWD_WD || fWDMethod == FHSAWD_Trans ? EncodeDate(fWDYear, 12, 31) : D);
  if (P && P->LifeExp < E) {
    fWDMethod = FHSAWD_None;
    E = P->LifeExp;
  }
  if (E != dtEnd()) TDCP::ShiftDate(start, E, nullptr, false);
  if (YearOf(dtEnd()) < fWDYear || fWDMethod == FHSAWD_None) fWDYear = YearOf(dtEnd());
  // 5. Closing by a withdrawal takes the whole balance in the end year.
  if (RetWD) RetWD->ClearPays();
  if (FHSATax) FHSATax->ClearPays();
  if (P && RetWD && (fWDMethod == FHSAWD_None || fWDMethod == FHSAWD_WD) && startY < fWDYear &&
      fWDYear < P->LifeExpYear()) {
    TPay* wd = FhPayOrNew(RetWD, YearOf(dtEnd()), P);
    wd->Clear();
    wd->AddShare(P, 100);
    wd->SetNomVal(kWholeBalance);
    // The closing withdrawal is the account's own, not one the automatic withdrawals plan: the
    // balance calculation, which puts a plan's withdrawals back to their entered values before
    // automatic withdrawals start, puts this one back to the whole balance.
    wd->ManualVal = kWholeBalance;
    for (TFinItem* t : *TransOut()) t->ClearPays();
  }
  // 6. Or a transfer out does.
  if (fWDMethod == FHSAWD_Trans)
    for (TFinItem* t : *TransOut())
      if (t->Pays() && !t->Pays()->Empty()) {
        TPay* first = t->Pays()->Get(0);
        first->SetNomVal(kWholeBalance);
        std::string props = first->Props();
        SetNthToken(props, ":", FloatToStrDot(kWholeBalance), 3);
        first->SetProps(props);
        break;
      }
  // 7. The plan's projection order, then the deduction.
  TDCP::ApplyRate();
  // The projection caps the closing withdrawal at what the account holds; in an end year it did
  // not reach (the account holds nothing then) the marker of the whole balance is no amount and
  // nothing is withdrawn.
  if (TPay* wd = RetWD ? RetWD->PayByYear(YearOf(dtEnd())) : nullptr; wd && wd->NomVal() >= kWholeBalance)
    wd->SetNomVal(0);
  CalcDed();
  // 8. Without a qualifying use the withdrawal is taxable.
  if (P && FHSATax && RetWD && fWDMethod == FHSAWD_None && startY < fWDYear && !RetWD->Pays()->Empty())
    FHSATax->AddPay(RetWD->Pays()->Get(0)->Clone());
}

// ---------------------------------------------------------------------------------------------
// The contributions of each year

void TFHSA::CalcCon(TIndDblList& Contribs) {
  if (Contrib)
    for (TPay* p : *Contrib->Pays()) p->SetNomVal(0);
  if (TaxContrib) TaxContrib->ClearPays();
  Contribs.Clear();
  if (!YourConD || !md) return;
  TParticipant* contributor = FindContributor();
  // 1. The person's accounts of this kind; the own contributions and transfers follow the plan.
  TFinItemList accounts;
  if (contributor && Entry()) md->FindByEntryIDOwned(&accounts, {Entry()->EntryID}, contributor->ID, false);
  for (TFinItem* c : {YourConD, TransIn})
    if (c && (c->dtStart() != dtStart() || c->dtEnd() != dtEnd())) c->ShiftDate(dtStart(), dtEnd(), nullptr, true);
  // 2. Lifetime contributions so far and the room carried in.
  double T = fContributionsToDate;
  double K = contributor ? contributor->GetTaxVal(TAX_UNUSEDFHSA) : 0;
  const bool maximized = FhMaximized(YourConD);
  const std::int32_t from = YearOf(dtStart());
  const std::int32_t to = std::min<std::int32_t>(YearOf(dtEnd()), from + 100);
  // 3. Year by year.
  for (std::int32_t y = from; y <= to; ++y) {
    // 3.1 What the person's other accounts take.
    double others = 0;
    for (TFinItem* a : accounts) {
      auto* f = ItemAs<TFHSA>(a);
      if (!f || f == this) continue;
      others += FhNom(f->YourConD, y) + FhNom(f->TransIn, y);
    }
    T += others;
    // 3.2 The room of the year.
    double R = MaxZero(kYearLimit - others + K);
    // 3.3 The own contribution.
    TPay* own = YourConD->PayByYear(y);
    if (!own && maximized) own = FhPayOrNew(YourConD, y, contributor);
    if (own) {
      double A = own->NomVal();
      if (y >= CurYear) A = maximized ? R : std::min(A, R);
      if (T + A > kLifetimeLimit) A = MaxZero(kLifetimeLimit - T);
      T += A;
      for (int i = 0; i < own->Count(); ++i)
        AddConPay(dynamic_cast<TParticipant*>(own->Get(i)->Party), y, 12, false, TaxContrib, Contrib, Contribs,
                  YourConD, own->Get(i)->Share * A / 100);
      own->SetNomVal(A);
      own->SetNode(true);
      R = MaxZero(R - A);
    }
    // The room not used this year is carried, at most one year's limit; a year without a
    // contribution carries its room too.
    K = std::min(R, kYearLimit);
    // 3.4 Transfers in.
    if (TransIn && y >= CurYear)
      if (TPay* in = TransIn->PayByYear(y)) {
        const bool exempt = in->Props().find("6243") != std::string::npos;
        if (!exempt) in->SetNomVal(std::min({in->NomVal(), R, MaxZero(kLifetimeLimit - T)}));
        if (in->Props().find("TFSE") != std::string::npos) {
          std::string props = in->Props();
          SetNthToken(props, ":", FloatToStrDot(in->NomVal()), 3);
          in->SetProps(props);
        }
        if (!exempt) {
          T += in->NomVal();
          K = std::min(R - in->NomVal(), kYearLimit);
        }
      }
  }
}

// ---------------------------------------------------------------------------------------------
// The first-home deduction

TItemClass TFHSADeduction::ClassInfo() { return ItemClassOf(icl::TFHSADeduction); }

void TFHSADeduction::PopulateSource(TFinItemList& List) {
  List.Clear();
  if (md) md->FindByClass(&List, {TFHSA::ClassInfo()}, false);
}

double TFHSADeduction::GetUnusedDed(TParticipant* Participant) {
  return Participant ? Participant->GetTaxVal(TAX_UNDEDFHSA) : 0;
}

double TFHSADeduction::GetContributionsForYear(const TFinItemList& List, TParticipant* Contributor,
                                               std::int32_t Year) {
  if (!Contributor) return 0;
  double sum = 0;
  for (TFinItem* fi : List) {
    auto* plan = ItemAs<TPortfolio>(fi);
    if (!plan || plan->Status().Contains(isBeingDeleted) || !plan->TaxContrib) continue;
    if (const TPay* p = plan->TaxContrib->PayByYear(Year)) sum += p->ShareVal(Contributor->ID) * p->NomVal() / 100;
  }
  return sum;
}

std::int32_t TFHSADeduction::GetFirstYear(const TFinItemList& List) {
  std::int32_t y = 0;
  for (TFinItem* fi : List)
    if (fi) y = y == 0 ? YearOf(fi->dtStart()) : std::min(y, YearOf(fi->dtStart()));
  return y == 0 ? TFHSA::kOpeningYear : y;
}

void TFHSADeduction::Init() {}

}  // namespace zq
