// The disability savings plan: settings, binding, creation, receivers, visibility and the yearly
// projection.
#include "items/more/ZQFnRDSP.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/more/ZQFnMoreUtils.h"
#include "items/core/ZQFnBalance.h"
#include "items/plans/ZQFnDBP.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnTFSA.h"
#include "foundation/ZQFnParty_Codes.h"
#include "foundation/ZQFnParty_Person.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

namespace zq {

TItemClass TRDSP::ClassInfo() { return ItemClassOf(icl::TRDSP); }

TRDSP::TRDSP(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TRetPlan(Key, Entry, ItemID, md), ContrPpl(std::make_unique<TSharesList>()) {}

TRDSP::~TRDSP() = default;

namespace {

struct TListKey {
  const char* Key;
  TIndDblList TRDSP::*List;
};
constexpr TListKey kListKeys[] = {
    {"FAMNETINC", &TRDSP::FamilyNetInc}, {"ANNENT", &TRDSP::ManAnnEntitl},
    {"GRAVAIL", &TRDSP::ManGrantAvail},  {"GRREC", &TRDSP::ManGrantReceiv},
    {"PCONTR", &TRDSP::PastContrib},     {"NORETF", &TRDSP::NoReturnFiled},
    {"BNREC", &TRDSP::ManBondReceiv},    {"BNANNENT", &TRDSP::ManBondAnnEntitl},
    {"BNAVAIL", &TRDSP::ManBondAvail},
};

// Reads a year list; a damaged text reads as an empty list.
void ReadList(TIndDblList& List, const std::string& Text) {
  try {
    List.SetAsString(Text);
  } catch (const std::exception&) {
    List.Clear();
  }
}

}  // namespace

// ---- settings ----

void TRDSP::DecodeSpecProps() {
  TRetPlan::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  ContrPpl->Clear();
  if (md) ContrPpl->SetAsString(ss.Values("CONTRPPL"), md->Participants);
  Beneficiary = more::ParticipantOf(this, more::SpecInt(this, "BENID", 0));
  DisabilityStartYear = std::clamp(more::SpecInt(this, "DISSY", 2008), 1900, 2300);
  SDSP = more::SpecInt(this, "SDSP", 0) != 0;
  CertYear = std::clamp(more::SpecInt(this, "CERTY", 0), 0, 2300);
  PreviousESDC = more::SpecNum(this, "PRESDC", 0);
  for (const TListKey& k : kListKeys) ReadList(this->*k.List, ss.Values(k.Key));
}

void TRDSP::EncodeSpecProps() {
  TRetPlan::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("CONTRPPL", ContrPpl->AsString());
  if (Beneficiary) ss.SetValue("BENID", std::to_string(Beneficiary->ID));
  ss.SetValue("DISSY", std::to_string(DisabilityStartYear));
  ss.SetValue("SDSP", SDSP ? "1" : "0");
  ss.SetValue("CERTY", std::to_string(CertYear));
  ss.SetValue("PRESDC", FloatToStrDot(PreviousESDC));
  // The current year's contribution is kept as made, unless the projection drops it (the
  // beneficiary is 60 or over): a save does not record a contribution the plan never takes.
  if (ContribPnl) PastContrib.PutVal(CurYear, TakesContributionIn(CurYear) ? ContribPnl->NomValByYear(CurYear) : 0);
  for (const TListKey& k : kListKeys) ss.SetValue(k.Key, (this->*k.List).AsString());
}

// ---- binding and creation ----

void TRDSP::AfterLoaded() {
  TRetPlan::AfterLoaded();
  ContribPnl = more::ChildByClass(this, -17);
  RetWD2 = more::ChildByClass(this, -48);
  ESDC = more::ChildByClass(this, -49);
  BalCalcYear = -1;
  LastCalc = 0;
  YearMemo = {};
  if (TPay* p = ContribPnl ? ContribPnl->PayByYear(CurYear) : nullptr)
    p->SetValRatedHandler([this](bool FromNow, TPay* Pay) { return ConValFrequency(FromNow, Pay); });
}

void TRDSP::AfterNewCreated(TSharesList* slOwners) {
  Beneficiary = nullptr;
  if (slOwners && slOwners->Count() == 1)
    if (auto* p = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party); p && p->Disabled()) Beneficiary = p;
  if (!Beneficiary && md)
    for (int i = 0; i < md->Participants.Count(); ++i)
      if (TParticipant* p = md->Participants.Get(i); p->Disabled() && p->Status() != 1) {
        Beneficiary = p;
        break;
      }
  if (!Beneficiary && slOwners && slOwners->Count())
    Beneficiary = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party);
  ContrPpl->Clear();
  if (Beneficiary) ContrPpl->AddShare(Beneficiary, 100);
  if (RetWD2) RetWD2->ClearPays();
  WDSTART = CalcWDStartDefValue(slOwners, kDefaultWDStart);
  TRetPlan::AfterNewCreated(slOwners);
  if (Ownership && Beneficiary) {
    ClearBenefs(Ownership->lBenefs, Ownership);
    auto b = std::make_unique<TBenef>();
    b->Participant = Beneficiary;
    Ownership->lBenefs->Add(b.release());
    Ownership->BenefsToStr();
  }
  BeneficiaryChanged();
  ApplyRate();
}

std::int32_t TRDSP::CalcWDStartDefValue(TSharesList*, std::int32_t) { return kDefaultWDStart; }

// ---- years and ages ----

std::int32_t TRDSP::CalcWDSTARTYear() {
  if (!Beneficiary) return -1;
  return YearOf(Beneficiary->Birthday()) + std::min<std::int32_t>(WDSTART, 72);
}

std::int32_t TRDSP::CalcWDValAge(std::int32_t Year) { return Beneficiary ? Beneficiary->AgeInYear(Year) : -1; }

std::int32_t TRDSP::GetLastCDSGYear() const {
  if (SDSP) return CertYear;
  return Beneficiary ? Beneficiary->YearAtAge(49) : -1;
}

std::int32_t TRDSP::GetLastContribYear() const {
  if (SDSP) return CertYear;
  return Beneficiary ? Beneficiary->YearAtAge(59) : -1;
}

std::int32_t TRDSP::GetFirstDAPYear() const { return CurYear; }

std::int32_t TRDSP::GetFirstLDAPAge() const { return Beneficiary ? Beneficiary->AgeInYear(CurYear) : -1; }

// ---- receivers and visibility ----

bool TRDSP::BeneficiaryInfirm() const { return Beneficiary && Beneficiary->InFirm(); }

void TRDSP::ApplyReceiver(TPay* Pay) {
  if (!Pay) return;
  if (!Beneficiary || BeneficiaryInfirm()) {
    if (const TPay* own = Ownership ? Ownership->PayByYear(Pay->Year()) : nullptr) {
      Pay->Clear();
      Pay->CopySharesFrom(own);
    }
    return;
  }
  more::SetSolePayer(Pay, Beneficiary);
}

void TRDSP::ApplyWDReceiver(TPay* PayWD, TPay*) {
  if (PayWD && PayWD->Count() == 0) ApplyReceiver(PayWD);
}

std::int32_t TRDSP::GetRecipient(std::int32_t DefOwnerID, const TFinItem* FinItem) const {
  // The lifetime payments child is bound by the registered-plan base; until then the assistance
  // payments and the contributions are the plan's own children that go to the beneficiary.
  const bool ownChild = FinItem && (FinItem == RetWD2 || FinItem == ContribPnl);
  return ownChild && Beneficiary && !BeneficiaryInfirm() ? Beneficiary->ID : DefOwnerID;
}

TParticipant* TRDSP::GetOwner(TParticipant* Owner) {
  return BeneficiaryInfirm() && Owner ? Owner : Beneficiary;
}

void TRDSP::BeneficiaryChanged() {
  if (BeneficiaryInfirm() || !Beneficiary) return;
  for (TFinItem* c : {LifetimePaymentsOrNull(), RetWD2})
    if (c && c->Pays())
      for (TPay* p : *c->Pays()) more::SetSolePayer(p, Beneficiary);
}

bool TRDSP::IsContribVisible() {
  if (!Beneficiary) return false;
  if (!SDSP) return Beneficiary->AgeInYear(CurYear) < 60;
  return CurYear < CertYear;
}

bool TRDSP::IsDAPVisible() { return Beneficiary && Beneficiary->AgeInYear(CurYear) < 60; }

std::int32_t TRDSP::FreqSetting() const {
  return fFreqMemo.Held ? fFreqMemo.Freq : more::SpecInt(this, "Freq", 0);
}

std::int32_t TRDSP::MonthSetting() const {
  return fFreqMemo.Held ? fFreqMemo.Month : more::SpecInt(this, "Month", 1);
}

double TRDSP::ConValFrequency(bool FromNow, TPay* Pay) const {
  if (!Pay) return 0;
  if (!FromNow || Pay->Year() != CurYear) return Pay->GetValRated(FromNow);
  switch (FreqSetting()) {
    case 0: return MonthSetting() >= CurMonth ? Pay->NomVal() : 0;
    case 3: return Pay->GetValRated(FromNow);
    default: return Pay->NomVal();
  }
}

void TRDSP::FixWDPayers() {
  TFinItem* wd = LifetimePayments();
  const std::string v = BeneficiaryInfirm() ? "0" : "1";
  wd->SpecProps().SetValue("FIXEDPAYERS", v);
  if (RetWD2) RetWD2->SpecProps().SetValue("FIXEDPAYERS", v);
}

void TRDSP::FindRepayment(TFinItem*, TFinItemList& List) {
  if (ESDC) List.Add(ESDC);
}

// ---- children of the registered-plan base ----

TFinItem* TRDSP::LifetimePaymentsOrNull() { return RetWD; }
TFinItem* TRDSP::LifetimePayments() { return RetWD; }
TFinItem* TRDSP::TaxablePart(bool Second) { return Second ? TaxInc1 : TaxInc; }
TFinItem* TRDSP::EstateChild(bool LumpSum) { return LumpSum ? LumpSumm : SellEst; }
TFinItem* TRDSP::TaxTransferChild() { return TaxTransfer; }
void TRDSP::RunRetPlanProjection(TIndDblList& idlContrib) {
  struct THoldScope {
    TProjectionHold& H;
    ~THoldScope() {
      H.Held = false;
      H.Annuities.Clear();
    }
  } holdScope{fProjectionHold};
  fProjectionHold.Annuities.Clear();
  TPortfolio::FindAnnuities(this, fProjectionHold.Annuities, true);
  HoldReceivedSums(fProjectionHold.ReceivedTo);
  fProjectionHold.Held = true;
  TRetPlan::CalcWD(&idlContrib, nullptr, nullptr);
}
void TRDSP::CalcRetPlanTotals() { TRetPlan::CalcTotals(); }

// ---- the year loop's projections ----

namespace {

// The bytes of what a projection reads, in one string to compare.
struct TInputsText {
  std::string S;
  template <class T>
  void Put(const T& V) {
    S.append(reinterpret_cast<const char*>(&V), sizeof V);
  }
  void Text(const std::string& T) {
    Put(T.size());
    if (!T.empty()) S += T;
  }
  void List(const TIndDblList& L) {
    Put(L.Count());
    for (const auto& r : L) {
      Put(r.Ind);
      Put(r.Val);
    }
  }
  // An item and everything below it: its dates, value, settings lines and pays with their payers.
  void Item(const TFinItem* Fi) {
      Put(Fi->ItemID());
    Put(Fi->fdtStart);
    Put(Fi->fdtEnd);
    Put(Fi->fValue);
    Put(Fi->fInflApplied);
    Put(Fi->isExclude());
    const TFinItemSplecProps& ss = Fi->SpecProps();
    Put(ss.Count());
    for (int i = 0; i < ss.Count(); ++i) Text(ss.Strings(i));
    const TPaysList* pays = Fi->Pays();
    Put(pays ? pays->Count() : -1);
    if (pays)
      for (const TPay* p : *pays) {
        // The pay's numbers in one record without gaps, then its texts and payers.
        struct TPayRec {
          double NomVal, RuleVal, ManualVal;
          std::int32_t Year, RuleNo, GraphType, Payers;
          std::uint16_t Flags;
          std::uint8_t Handler, Unused[5];
        } rec{};
        static_assert(sizeof rec == 3 * 8 + 4 * 4 + 2 + 6);
        rec.NomVal = p->fNomVal;
        rec.RuleVal = p->fRuleVal;
        rec.ManualVal = p->ManualVal;
        rec.Year = p->iYear;
        rec.RuleNo = p->fRuleNo;
        rec.GraphType = p->GraphType;
        rec.Payers = p->Count();
        static_assert(sizeof p->Flags == sizeof rec.Flags);
        std::memcpy(&rec.Flags, &p->Flags, sizeof rec.Flags);
        rec.Handler = p->fValRatedHandler != nullptr;
        Put(rec);
        Text(p->Props());
        Text(p->ManualProps);
        for (int k = 0; k < p->Count(); ++k) {
          const TPayer* y = p->Get(k);
          struct TPayerRec {
            double Share;
            std::int32_t Party;
            std::uint8_t Enabled, Unused[3];
          } pr{};
          static_assert(sizeof pr == 8 + 4 + 4);
          pr.Share = y->Share;
          pr.Party = y->Party ? y->Party->ID : INT32_MIN;
          pr.Enabled = y->Enabled;
          Put(pr);
          Text(y->Props);
        }
      }
    Put(Fi->Children.Count());
    for (const TFinItem* c : Fi->Children) Item(c);
  }
};

}  // namespace

bool TRDSP::ProjectsOnlyItself() {
  if (!md) return false;
  TFinItemList held;
  TPortfolio::FindAnnuities(this, held, true);
  TPortfolio::FindALDA(this, held);
  TRetPlan::FindMortgage(this, held);
  TRetPlan::FindInvMort(this, held);
  TRetPlan::FindPCShares(this, held);
  TRetPlan::FindPCDebt(this, held);
  TRetPlan::FindLLP(this, held);
  TPortfolio::FindGMWP(this, held);
  if (!held.Empty() || FindESPP()) return false;
  // A transfer record of another account reads and writes that account's pays.
  auto linked = [](const TFinItem* c) {
    if (c && c->Pays())
      for (const TPay* p : *c->Pays())
        if (p->Props().find("TFSE") != std::string::npos || p->Props() == "DBPCommute") return true;
    return false;
  };
  if (linked(TransIn)) return false;
  for (const TFinItem* c : *TransOut())
    if (linked(c)) return false;
  // A commuted pension paid into the plan.
  TFinItemList commutes;
  md->FindByClass(&commutes, {ItemClassOf(icl::TDBPCommute)}, false);
  for (const TFinItem* i : commutes)
    if (const auto* c = ItemAs<TDBPCommute>(i); c && (c->PortID == ItemID() || c->LIRAID == ItemID())) return false;
  const std::string self = std::to_string(ItemID());
  if (const std::vector<TFinItem*>* taking = md->TFSAsTakingFrom(self)) {
    for (const TFinItem* it : *taking)
      if (it != this) return false;
    return true;
  }
  for (int k = 0; k < md->Count(); ++k)
    if (TFinItem* it = md->Get(k); it && it != this && it->ItemClass() &&
                                  it->ItemClass()->InheritsFrom(ItemClassOf(icl::TTFSA)) &&
                                  it->SpecProps().Values("TransIntoFrom") == self)
      return false;
  return true;
}

std::string TRDSP::YearInputs() {
  if (!Beneficiary || !md || !md->Balance || BalCalcYear == -1 || !RunsNow() || !ProjectsOnlyItself()) return {};
  TInputsText t;
  t.S.reserve(YearMemo.Inputs.size());
  // The date and the run's state the projection asks.
  t.Put(CurDate);
  t.Put(CurYear);
  t.Put(CurMonth);
  t.Put(md->DoingBalanceCalc.Act);
  t.Put(md->DoingAutoWD.Act);
  t.Put(md->DoingAutoWD.Year);
  t.Put(md->ClearingAutoCalculatedPays);
  t.Put(typedwd::Running(md));
  // The people: the beneficiary's, the parents' and the holders' dates and statuses.
  t.Put(md->Participants.Count());
  for (int i = 0; i < md->Participants.Count(); ++i) {
    const TParticipant* p = md->Participants.Get(i);
    t.Put(p->ID);
    t.Put(p->Status());
    t.Put(p->Birthday());
    t.Put(p->LifeExp);
    t.Put(p->Disabled());
    t.Put(p->InFirm());
    t.Put(p->TaxVal(TAX_ASSETWDAUTO));
  }
  // The family income as the projection fills it: the balance's from the current year to the
  // year computed, the plan's own beyond.
  TIndDblList income = FamilyNetInc;
  for (std::int32_t y = CurYear; y <= BalCalcYear; ++y) income.PutVal(y, FamilyIncomeOf(y));
  t.List(income);
  // The plan's own fields.
  t.Put(Beneficiary->ID);
  t.Put(DisabilityStartYear);
  t.Put(SDSP);
  t.Put(CertYear);
  t.Put(PreviousESDC);
  t.Put(WDSTART);
  t.Put(PreviousYearEndValue);
  t.Put(PreviousYearGrow);
  t.Put(AnnuityWithdraw);
  t.Put(Rate);
  t.Put(ItemASSETAUTOWD);
  t.Put(ItemRETAUTOWD);
  t.Put(TotalContrUsed);
  t.Put(TotalReturn);
  for (const TIndDblList* l : {&AnnEntitl, &ManAnnEntitl, &UnusedEntitl, &ExpiredEntitl, &GrantAvail, &ManGrantAvail,
                               &ManGrantReceiv, &GrantReceiv, &RemGrant, &PastContrib, &NoReturnFiled, &BondAnnEntitl,
                               &ManBondAnnEntitl, &BondUnusedEntitl, &BondExpiredEntitl, &BondAvail, &ManBondAvail,
                               &ManBondReceiv, &BondReceiv, &RemBond})
    t.List(*l);
  t.Put(fRunCuts.size());
  for (const auto& [y, c] : fRunCuts) {
    t.Put(y);
    t.Put(c.Before);
    t.Put(c.Left);
  }
  t.Text(ContrPpl->AsString());
  // The plan and every item below it.
  t.Item(this);
  return std::move(t.S);
}

// ---- the yearly projection ----

bool TRDSP::RunsNow() const { return md && (md->DoingBalanceCalc.Act || typedwd::Running(md)); }

void TRDSP::ApplyRate() {
  if (!Beneficiary) {
    // A plan without a beneficiary projects nothing and sells nothing into an estate: its
    // estimated sale, which only the estate step below writes, holds nothing either (what it
    // held would enter the owner's cash every year).
    if (TFinItem* sale = SellEst) sale->ClearPays();
    return;
  }
  // The projection writes into the plan's payment, transfer, estate and taxable children; a plan
  // read without one of them (a damaged file) is refused before anything changes.
  if (!LifetimePayments() || !TaxTransferChild() || !EstateChild(false) || !EstateChild(true) ||
      !TaxablePart(false) || !TaxablePart(true))
    throw Exception("The disability savings plan \"" + FName + "\" has lost one of its yearly items and cannot be projected.");
  // The frequency's settings are read once for the projection and let go on every way out.
  struct TFreqMemoScope {
    TFreqMemo& M;
    ~TFreqMemoScope() { M.Held = false; }
  } freqScope{fFreqMemo};
  fFreqMemo = {true, more::SpecInt(this, "Freq", 0), more::SpecInt(this, "Month", 1)};
  // 1. The current year's contribution follows the contribution frequency.
  if (TPay* p = ContribPnl ? ContribPnl->PayByYear(CurYear) : nullptr)
    p->SetValRatedHandler([this](bool FromNow, TPay* Pay) { return ConValFrequency(FromNow, Pay); });
  FixWDPayers();
  // 2. The plan ends with the beneficiary's life expectancy.
  if (dtEnd() != Beneficiary->LifeExp) ShiftDate(dtStart(), Beneficiary->LifeExp, nullptr, false);
  // 3. The ownership follows its beneficiaries.
  if (Ownership) {
    Ownership->AdjustPays(Ownership->BenefsAct(), false, true);
    Ownership->StrToBenefs(false, false);
  }
  // 4. A specified plan pays from the year after certification.
  if (SDSP) WDSTART = std::min(WDSTART, Beneficiary->AgeInYear(CertYear) + 1);
  // 5. Contributions run to the last contribution year.
  if (ContribPnl) ContribPnl->ShiftDate(dtStart(), EncodeDate(GetLastContribYear(), 12, 31), this, false);
  // 6. The payment periods.
  TFinItem* wd = LifetimePayments();
  if (SDSP) {
    const TDateTime until = Beneficiary->BirthdayDate(Beneficiary->AgeInYear(CertYear + 5));
    if (YearOf(wd->dtEnd()) > CertYear + 5) wd->ShiftDate(wd->dtStart(), until, this, false);
    if (RetWD2 && YearOf(RetWD2->dtEnd()) > CertYear + 5) RetWD2->ShiftDate(wd->dtStart(), until, this, false);
  } else {
    WDSTART = std::max(WDSTART, GetFirstLDAPAge());
    const std::int32_t startYear = CalcWDSTARTYear();
    const std::int32_t oldStart = YearOf(wd->dtStart());
    if (startYear < oldStart) {
      wd->ShiftDate(EncodeDate(startYear, 1, 1), wd->dtEnd(), this, false);
      for (std::int32_t y = startYear; y < oldStart; ++y)
        if (TPay* p = wd->PayByYear(y)) p->SetNomVal(0);
    }
    if (RetWD2)
      RetWD2->ShiftDate(EncodeDate(std::max<std::int32_t>(GetFirstDAPYear(), CurYear), 1, 1), RetWD2->dtEnd(), this, false);
    if (dtEnd() > wd->dtEnd()) wd->ShiftDate(wd->dtStart(), dtEnd(), this, false);
  }
  // 7. The family income, then contributions, grants and bonds by date for the projection.
  if (ESDC) ESDC->ClearPays();
  // Within a run each projection cuts the assistance payments anew, from what they held before
  // the last projection cut them: the cut of a year follows what the plan holds at the last
  // projection (the family income the run has made so far sets its grants), not the least it
  // held at any, nor what the run before left in the family income. A pay another step changed
  // since the cut goes on from its new amount.
  if (!fRunCuts.empty()) {
    if (RunsNow() && RetWD2)
      for (const auto& [y, c] : fRunCuts)
        if (TPay* p = RetWD2->PayByYear(y); p && p->NomVal() == c.Left) p->SetNomVal(c.Before);
    fRunCuts.clear();
  }
  PopulateNetFamilyIncome();
  TIndDblList idlContrib;
  CalcCon(idlContrib);
  TotalContrUsed = TotalReturn = 0;
  RunRetPlanProjection(idlContrib);
  // 8. The taxable transfers in: the amounts of each transfer's settings lines.
  TFinItem* taxTransfer = TaxTransferChild();
  taxTransfer->ClearPays();
  if (TransIn && TransIn->Pays())
    for (const TPay* p : *TransIn->Pays()) {
      double sum = 0;
      for (const std::string& line : more::Split(p->Props(), '\n')) {
        const std::size_t eq = line.find('=');
        std::string v = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (!v.empty() && v.back() == '\r') v.pop_back();
        sum += more::TextNum(v, 0);
      }
      if (sum <= 0) continue;
      TPay* c = more::CopyPayInto(taxTransfer, p);
      c->SetNomVal(sum);
      c->Clear();
      ApplyReceiver(c);
    }
  // 9. The estate, the totals for the beneficiary and the yearly tax.
  CalcEstate();
  CalcRetPlanTotals();
  if (TotalValue && TotalValue->Pays())
    for (TPay* p : *TotalValue->Pays()) more::SetSolePayer(p, Beneficiary);
  TRetPlan::CalcExtraAnnTax(true);
}

}  // namespace zq
