// The deferred profit sharing plan: the employer contribution limits, the maturity year, the
// instalments, the projection with its pension adjustment, the estate and the totals.
#include "items/plans/ZQFnDPSP.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnAnnuity.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// Minimum withdrawal rates of ages 68 to 95.
constexpr double kDsMinRates[] = {0.0455, 0.0476, 0.05,   0.0528, 0.054,  0.0553, 0.0567, 0.0582, 0.0598, 0.0617,
                                  0.0636, 0.0658, 0.0682, 0.0708, 0.0738, 0.0771, 0.0808, 0.0851, 0.0899, 0.0955,
                                  0.1021, 0.1099, 0.1192, 0.1306, 0.1449, 0.1634, 0.1879, 0.2};

// To is emptied before copying, so a null From, or one without pays, leaves it with no pays. To
// and From must be different items, or the source would be wiped first.
void DsCopyPays(TFinItem* To, const TFinItem* From) {
  if (!To) return;
  To->ClearPays();
  if (From && From->Pays())
    for (TPay* p : *From->Pays()) To->AddPay(p->Clone());
}

// A source's pays from year Y0 on, at their rated values and without growth, merged with their
// payers into the total's pay of the year.
void DsAddFrom(TFinItem* Total, TFinItem* Source, std::int32_t Y0) {
  if (!Total || !Source || !Source->Pays()) return;
  for (TPay* p : *Source->Pays()) {
    if (p->Year() < Y0) continue;
    // The work is done on a clone, so the source item keeps its own rule and nominal value.
    auto c = p->Clone();
    c->SetRuleNo(1);
    c->SetRuleVal(0);
    c->SetNomVal(p->Val());
    MergePayIntoItem(Total, c.get(), true);
  }
}

// The old payers are replaced, not merged, and only party and share are carried over. To is
// cleared first, so it must not be the same pay as From.
void DsCopyPayers(TPay* To, const TPay* From) {
  To->Clear();
  for (int i = 0; i < From->Count(); ++i) To->AddShare(From->Get(i)->Party, From->Get(i)->Share);
}

}  // namespace

TDPSP::TDPSP(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TRetPlan(Key, Entry, ItemID, md), ssInst(std::make_unique<TStringList>()) {}

TDPSP::~TDPSP() = default;

TItemClass TDPSP::ClassInfo() { return ItemClassOf(icl::TDPSP); }

// Both pointers are reset first, so a plan loaded without one of these children keeps null there,
// which the later methods test for. The pension plan link is then rebuilt from the ids stored in
// the properties.
void TDPSP::AfterLoaded() {
  TRetPlan::AfterLoaded();
  DPSPVal = DPSPWD = nullptr;
  for (TFinItem* c : Children) {
    const std::int32_t no = c->Entry() ? c->Entry()->ItemClassNo : 0;
    if (no == -34) DPSPVal = c;
    else if (no == -35) DPSPWD = c;
  }
  RefreshEmpConRPPItem();
}

// WDSTART is used here as an age, so it has to be set before the instalment start is derived from
// it: an owner born in 1970 with a WDSTART of 65 gets DistrInstStart 2035. Without an owner that
// property is left unset.
void TDPSP::AfterNewCreated(TSharesList* slOwners) {
  Rate = 8;
  WDSTART = CalcWDStartDefValue(slOwners, WDSTART);
  ApplyContribToPrevYear = true;
  TParticipant* owner = slOwners && slOwners->Count() > 0 ? dynamic_cast<TParticipant*>(slOwners->Get(0)->Party) : nullptr;
  if (owner) lSpecProps->SetValue("DistrInstStart", std::to_string(YearOf(owner->Birthday()) + WDSTART));
  lSpecProps->SetValue("AnnGuar", "15");
  lSpecProps->SetValue("DistrInstYears", "10");
  TRetPlan::AfterNewCreated(slOwners);
}

// The null case must come first, because a null FinItem would also equal an unset EmpConRPPItem.
// Clearing ylEmpIncome makes the next projection look the employment income up again. When the
// linked pension plan was edited, its pointer is dropped and CalcCon finds the plan again by its
// stored ids.
void TDPSP::AfterChildEdit(TFinItem* FinItem) {
  if (!FinItem) {
    if (ylEmpIncome) ylEmpIncome->Clear();
    ApplyRate();
    return;
  }
  if (FinItem == EmpConRPPItem) {
    EmpConRPPItem = nullptr;
    ApplyRate();
    return;
  }
  TRetPlan::AfterChildEdit(FinItem);
}

// Up to age 67 the rate is one over the years left to 90, so age 60 gives 1/30, about 0.0333. From
// 68 the table is indexed by Age - 68, its last entry being age 95, and older ages stay at 0.2.
double TDPSP::CalcWDMinRate(std::int32_t Age, std::int32_t, double) {
  if (Age <= 67) return Age < 90 ? 1.0 / (90 - Age) : 0;
  if (Age <= 95) return kDsMinRates[Age - 68];
  return 0.2;
}

TDateTime TDPSP::GetStatementDate() const { return EncodeDate(YearOf(CurDate), 1, 1); }

std::string TDPSP::GetTermsFinItemEntryName() { return "DPSP distribution"; }

TFinItem* TDPSP::FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID, TFinItem*& FinItemToShow) {
  if (FinItem && FinItem == Holdings) {
    // The children are created before the search, so that the terms child can be among those the
    // loop looks through.
    CreateStoreType0Children();
    for (TFinItem* c : Children)
      if (c->Entry() && c->Entry()->fHint == "DPSP terms") {
        FinItemToShow = c;
        return c;
      }
  }
  return TRetPlan::FindFinItemToShowPanel(FinItem, AccountID, FinItemToShow);
}

// Maturity is the year after the last income, but no later than the year the owner reaches
// LAST_CON_AGE. Income ending in 2040 with a cap of 2046 gives 2041. An empty income list gives 0,
// and without an owner there is no age cap.
void TDPSP::CalcMatYear(const TIndDblList& Incomes) {
  TParticipant* o = FindOwner();
  const std::int32_t after = Incomes.Empty() ? 0 : Incomes.LastInd() + 1;
  const std::int32_t cap = o ? YearOf(o->Birthday()) + LAST_CON_AGE : after;
  lSpecProps->SetValue("MATYEAR", std::to_string(std::min(after, cap)));
}

// ylEmpIncome works as a cache, searched again only while it is empty. Code that changes the
// employment income must clear it, as AfterChildEdit does, or the old last year stays in force.
std::int32_t TDPSP::CalcLastDPSPConYear() {
  std::int32_t y = CalcLastRetPlanConYear();
  if (ylEmpIncome->Empty()) FindEmpIncome({601}, false, *ylEmpIncome);
  if (!ylEmpIncome->Empty()) y = std::min(y, ylEmpIncome->LastInd());
  return y;
}

void TDPSP::CalcLastConYears(std::int32_t& EmpYear, std::int32_t& OwnPcntYear, std::int32_t& OwnDMaxYear,
                             std::int32_t& OwnDDefYear) {
  EmpYear = OwnPcntYear = OwnDMaxYear = OwnDDefYear = CalcLastDPSPConYear();
}

// The pointer is only a lookup result; the two stored ids are the lasting link. It stays null
// unless both ids are positive and the item found is another one, belongs to the stored entry and
// is a retirement plan.
void TDPSP::RefreshEmpConRPPItem() {
  EmpConRPPItem = nullptr;
  const std::int32_t entry = StrToIntDef(lSpecProps->Values("RPPEntryID"), -1);
  const std::int32_t item = StrToIntDef(lSpecProps->Values("RPPItemID"), -1);
  if (entry <= 0 || item <= 0 || !md) return;
  TFinItem* f = md->FindByID(item);
  if (f && f != this && f->Entry() && f->Entry()->EntryID == entry) EmpConRPPItem = ItemAs<TRetPlan>(f);
}

// The link is kept on both sides, so the order matters: the old pension plan is found through the
// old ids and loses its DPSPItemID before the new ids overwrite them. Only then is the new plan
// looked up and given this item's id.
void TDPSP::SetEmpConRPPItem(std::int32_t EntryID, std::int32_t ItemID) {
  const std::int32_t oldEntry = StrToIntDef(lSpecProps->Values("RPPEntryID"), -1);
  const std::int32_t oldItem = StrToIntDef(lSpecProps->Values("RPPItemID"), -1);
  if (oldEntry == EntryID && oldItem == ItemID) return;
  RefreshEmpConRPPItem();
  if (EmpConRPPItem) EmpConRPPItem->SpecProps().SetValue("DPSPItemID", "");
  lSpecProps->SetValue("RPPEntryID", std::to_string(EntryID));
  lSpecProps->SetValue("RPPItemID", std::to_string(ItemID));
  RefreshEmpConRPPItem();
  if (EntryID > 0 && ItemID > 0 && EmpConRPPItem)
    EmpConRPPItem->SpecProps().SetValue("DPSPItemID", std::to_string(this->ItemID()));
}

void TDPSP::CalcCon(TIndDblList& Contribs) {
  // 1.
  TIndDblList inc;
  FindEmpIncome({601}, false, inc);
  lSpecProps->SetValue("NOLIMIT", "1");
  TRetPlan::CalcCon(Contribs);
  if (!EmpConRPPItem) RefreshEmpConRPPItem();
  // 2. and 3. Each year's employer contribution within its limit.
  TPaysList* empPays = EmpContrib ? EmpContrib->Pays() : nullptr;
  if (empPays)
    for (TPay* pay : *empPays) {
      const std::int32_t y = pay->Year();
      const double E = inc.GetVal(y);
      double L = 0;
      if (E > 0) {
        double R = 0;
        if (TRetPlan* rpp = EmpConRPPItem) {
          // The first source that applies wins. If the pension plan's EmpCon has no pay in the
          // year, the search falls through to the dollar child, then EmpContrib, then Contrib.
          if (const TPay* ep = rpp->EmpCon ? rpp->EmpCon->PayByYear(y) : nullptr) R = ep->PropsVal(3);
          else if (rpp->EmpConD) R = std::round(rpp->EmpConD->NomValByYear(y));
          else if (rpp->EmpContrib) R = std::round(rpp->EmpContrib->NomValByYear(y));
          else if (rpp->Contrib) R = std::round(rpp->Contrib->NomValByYear(y));
        }
        // The limit is the lower of 18% of income and half the inflated money purchase limit, less
        // what the pension plan already takes. With income of 100000, a half limit of 15000 and R
        // of 4000, L is 15000 - 4000 = 11000. It never falls below 0.
        const double half = md ? md->InflateTaxValue(MoneyPurchaseLimit, y) / 2 : 0;
        L = std::max(0.0, std::round(std::min(0.18 * E, half) - R));
      } else if (EmpConD) {
        if (TPay* d = EmpConD->PayByYear(y)) d->SetEnabled(false);
      }
      if (pay->NomVal() > L) {
        pay->SetNomVal(L);
        if (EmpConD)
          if (TPay* d = EmpConD->PayByYear(y)) d->SetNomVal(L);
        // Contribs is keyed by date, not by year, so all entries falling in the year are removed
        // and replaced by one on 31 January. The loop runs backwards because a deletion shifts the
        // later indexes.
        for (int i = Contribs.Count() - 1; i >= 0; --i)
          if (YearOf(Contribs.Items(i)->Ind) == y) Contribs.Delete(i);
        if (L > 0) Contribs.PutVal(std::int32_t(EncodeDate(y, 1, 31)), L);
      }
      if (EmpCon)
        if (TPay* p = EmpCon->PayByYear(y); p && p->PropsVal(3) > L) {
          // Only the third value, the dollar amount, is lowered; the rates before it stay as
          // entered.
          std::string props = p->Props();
          SetNthToken(props, ",", FloatToStrDot(L), 3);
          p->SetProps(props);
        }
    }
  // 4. The dollar children keep only the nodes that shape their lines; amounts are whole units,
  // so a point within one unit of the line between its neighbours is no node of its own.
  for (TFinItem* c : {YourConD, EmpConD})
    if (c) SimplifyPayNodes(c, 1);
}

// The schedule is kept in ssInst as "year=instalment,rest" for ApplyInstalments to read. It is
// cleared before any early return, so a plan without instalments carries none over from the
// previous projection.
TDPSPInst TDPSP::CalcInst() {
  ssInst->Clear();
  TDPSPInst r;
  if (lSpecProps->Values("INST") != "1") return r;
  const std::int32_t S = StrToIntDef(lSpecProps->Values("DistrInstStart"), 0);
  std::int32_t N = StrToIntDef(lSpecProps->Values("DistrInstYears"), 0);
  const std::int32_t endYear = YearOf(dtEnd());
  // No instalment falls after the plan's end year: a start in 2040, 10 years and an end in 2045
  // leave 6.
  N = std::min(N, endYear - S + 1);
  if (S <= 0 || N <= 0) return r;
  // The year's withdrawals are added back to its value, so the instalments share out what was
  // there before them.
  double D = (Ownership ? Ownership->NomValByYear(S) : 0) + (RetWD ? RetWD->NomValByYear(S) : 0);
  if (lSpecProps->Values("INSTALL") == "0") {
    const double cap = StrToFloatDefDot(lSpecProps->Values("DistrInstVal"), 0);
    if (D > cap) D = cap;
    else lSpecProps->SetValue("DistrInstVal", FloatToStrDot(std::round(D)));
  }
  r.Year = S;
  r.Value = D;
  // Each instalment is the balance divided by the instalments left, and the rest grows for a year.
  // With 100000, three years and a Rate of 5, the instalments are 33333, 35000 and 36750, and the
  // last rest is 0. Rounding touches only the stored text, not the running balance.
  for (std::int32_t i = 0; i < N; ++i) {
    const double I = D / double(N - i);
    ssInst->Add(std::to_string(S + i) + "=" + FloatToStrDot(std::round(I)) + "," + FloatToStrDot(std::round(D - I)));
    D = (D - I) * (1 + Rate / 100);
  }
  return r;
}

// The steps depend on each other: contributions feed the value runs, the first run gives the
// balance the instalments are computed from, and estate and totals read the children that
// ApplyInstalments fills.
void TDPSP::ApplyRate() {
  // 1.
  SuccPplToBenef();
  if (Ownership) {
    Ownership->AdjustPays(Ownership->BenefsAct(), true, false);
    SetPayersFromBenef(Ownership, Ownership->BenefsAct(), nullptr, false);
  }
  // 2.
  const std::int32_t last = CalcLastDPSPConYear();
  for (TFinItem* c : {EmpCon, EmpConD})
    if (c && c->dtEnd() > EncodeDate(last, 1, 1)) c->SetdtEnd(EncodeDate(last, 1, 1));
  auto* rc = ItemAs<TRetPlanCon>(EmpCon);
  if (EmpCon && EmpCon->Pays() && !(rc && rc->isTwoRates))
    for (TPay* p : *EmpCon->Pays()) p->SetProps(FloatToStrDot(p->NomVal()) + "," + FloatToStrDot(p->NomVal()));
  // 3.
  TIndDblList dates;
  CalcCon(dates);
  // This run leaves the instalments out, because CalcInst needs the value and withdrawals of the
  // start year as they stand without them.
  CalcWD(&dates, nullptr, nullptr);
  TIndDblList inc;
  FindEmpIncome({601}, false, inc);
  CalcMatYear(inc);
  const TDPSPInst inst = CalcInst();
  TIndDblList endWD;
  if (inst.Year > 0) endWD.PutVal(inst.Year, inst.Value);
  // The second run takes the whole instalment balance out at the start year. From then on
  // ApplyInstalments carries the part not yet paid out.
  CalcWD(&dates, nullptr, &endWD);
  // 4.
  ApplyInstalments();
  // 5.
  Transfer();
  CalcEstate();
  CalcTotals();
  // 6. The pension adjustment of the employer contributions.
  if (RRSPPA) {
    RRSPPA->ClearPays();
    TParticipant* who = FindContributor();
    if (who && EmpContrib && EmpContrib->Pays())
      for (TPay* p : *EmpContrib->Pays()) {
        if (p->NomVal() == 0) continue;
        // A contribution counts in the following year, so one made in 2030 is booked in 2031.
        // Amounts are added to the year's pay, which is why RRSPPA is emptied first.
        RRSPPA->PayByYearEx(p->Year() + 1)->AddAbsNomVal(who, p->NomVal());
        if (p->Year() == CurYear && ApplyContribToPrevYear) RRSPPA->PayByYearEx(CurYear)->AddAbsNomVal(who, p->NomVal());
      }
  }
  // 7. The tax on the annuities bought from the plan.
  CalcExtraAnnTax(true);
}

// DPSPVal and DPSPWD start as copies of the computed value and withdrawals, and the schedule is
// added on top. They must be rebuilt on each projection, or the instalments would add up.
// Ownership and RetWD themselves stay unchanged.
void TDPSP::ApplyInstalments() {
  DsCopyPays(DPSPVal, Ownership);
  DsCopyPays(DPSPWD, RetWD);
  for (int i = 0; i < ssInst->Count(); ++i) {
    const std::int32_t y = StrToIntDef(ssInst->Names(i), 0);
    const std::string v = ssInst->ValueFromIndex(i);
    double I = StrToFloatDefDot(GetNthToken(v, ",", 1), 0);
    double rem = StrToFloatDefDot(GetNthToken(v, ",", 2), 0);
    // Text that gives no usable year is skipped, and an amount that is not finite counts as 0, so
    // it cannot spread into the totals.
    if (y < 1900 || y > 9999) continue;
    if (!std::isfinite(I)) I = 0;
    if (!std::isfinite(rem)) rem = 0;
    TPay* vp = DPSPVal ? DPSPVal->PayByYearEx(y) : nullptr;
    if (vp) vp->SetNomVal(vp->NomVal() + rem);
    if (DPSPWD) {
      TPay* wp = DPSPWD->PayByYearEx(y);
      wp->SetNomVal(wp->NomVal() + I);
      if (vp) DsCopyPayers(wp, vp);
    }
    if (vp && vp->Count() > 0)
      if (TPay* tp = GetTaxPay(dynamic_cast<TParticipant*>(vp->Get(0)->Party), y)) {
        // The instalment is also added to the tax pay found through the first payer, which then
        // takes over the payers of the year's value.
        tp->SetNomVal(tp->NomVal() + I);
        DsCopyPayers(tp, vp);
      }
  }
}

bool TDPSP::CalcEstate() {
  if (!DPSPVal || !Ownership) return TRetPlan::CalcEstate();
  // The beneficiaries are copied while Ownership still points to the real child; after the swap
  // both names would mean the same item.
  DPSPVal->SpecProps().SetValue("Benef", Ownership->SpecProps().Values("Benef"));
  DPSPVal->StrToBenefs(true, false);
  // The shown value stands in for the ownership child while the estate is worked out.
  struct Swap {
    TFinItem*& Slot;
    TFinItem* Saved;
    ~Swap() { Slot = Saved; }
  } swap{Ownership, Ownership};
  // The destructor of swap puts the real child back after the base method has returned, and also
  // if it throws.
  Ownership = DPSPVal;
  return TRetPlan::CalcEstate();
}

// This runs after ApplyInstalments, since both totals start from the children it fills. Each total
// is rebuilt by copying before anything is merged in, so repeated calls do not add up.
void TDPSP::CalcTotals() {
  const std::int32_t Y0 = YearOf(ToFinDate(CurDate));
  TFinItemList annuities, invMorts, shares, debts;
  TPortfolio::FindAnnuities(this, annuities, true);
  FindInvMort(this, invMorts);
  FindPCShares(this, shares);
  FindPCDebt(this, debts);
  // The shown value (instalments left included) with what the plan holds from this year on.
  if (RetTotalValue) {
    DsCopyPays(RetTotalValue, DPSPVal ? DPSPVal : Ownership);
    for (const TFinItemList* l : {&annuities, &invMorts, &shares, &debts})
      for (TFinItem* i : *l) DsAddFrom(RetTotalValue, i->Ownership, Y0);
  }
  // The distributions with the payments and interest of the annuities bought from the plan.
  if (TotalIncome) {
    DsCopyPays(TotalIncome, DPSPWD);
    for (TFinItem* i : annuities)
      if (auto* a = ItemAs<TAnnuity>(i)) {
        DsAddFrom(TotalIncome, a->Expense, Y0);
        DsAddFrom(TotalIncome, a->Interest, Y0);
      }
  }
}

}  // namespace zq
