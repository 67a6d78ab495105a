// The individual pension plan: its settings, the pension, the fund value, the pension adjustment,
// the commuted value and the transfer at death before retirement.
#include "items/plans/ZQFnIPP.h"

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

// Projects a pension plan year by year and keeps the results in its child items and settings text.
// ApplyRate drives the run: it sets beneficiaries and payers, writes the pension, rolls the fund
// value forward, then computes the commuted value, the transfer, the estate and the totals. The
// steps hand data on through shared state, namely the yearly pays of Ownership and RetWD, the
// income cache ylEmpIncome and the "COMVAL" setting, so their order matters. Whether the member
// dies before the pension starts decides if the commuted value is paid over.
constexpr std::int32_t kIpAddContribEntry = 1222;

// A setting that parses to infinity or NaN counts as missing and gives Def, so it can't spread
// through the yearly sums.
double IpNum(const TFinItem* Item, const char* Key, double Def = 0) {
  const double v = StrToFloatDefDot(Item->SpecProps().Values(Key), Def);
  return std::isfinite(v) ? v : Def;
}

// Takes over party and share only; the callers set the amount themselves after the copy.
void IpCopyPayers(TPay* To, const TPay* From) {
  To->Clear();
  for (int i = 0; i < From->Count(); ++i) To->AddShare(From->Get(i)->Party, From->Get(i)->Share);
}

}  // namespace

// P is a monthly amount, so the yearly percentages become equivalent monthly rates by the twelfth
// root: 4.25 % a year is about 0.347 % a month, not 4.25 / 12. The bridge and the guaranteed part
// use CRate and are cut by Disc; the life part uses BRate and is not cut.
double IPPCommutedValue(double P, double n, double CRate, double BRate, double Disc, double Bridge,
                        double BridgeMonths) {
  const double c = CRate / 100, b = BRate / 100, d = Disc / 100;
  const double mc = std::pow(1 + c, 1.0 / 12) - 1;
  const double mb = std::pow(1 + b, 1.0 / 12) - 1;
  // Both monthly rates are divisors below.
  if (mc == 0 || mb == 0 || c == 0) return 0;
  const double bridge = (1 - std::pow(1 + mc, -BridgeMonths)) / mc * (1 - d) * Bridge;
  const double guaranteed = (1 - std::pow(1 + mc, -180.0)) / mc * P * (1 - d);
  // With n = 20 this is 240 - 180 = 60 months; with n = 15 or less the life part is 0, while the
  // guaranteed part still counts its full 180 months.
  const double lifeMonths = 12 * n - 180;
  const double life = lifeMonths > 0 ? (1 - std::pow(1 + mb, -lifeMonths)) / mb * P : 0;
  // The life annuity is valued at the end of year 15, so it is brought back 15 years at CRate
  // before it is added.
  return life / std::pow(1 + c, 15) + guaranteed + bridge;
}

TItemClass TIPP::ClassInfo() { return ItemClassOf(icl::TIPP); }

// Can still be nil, when no owner is found and the party ID has no match or there is no model; the
// callers test for it.
TParticipant* TIPP::Member() {
  if (TParticipant* o = FindOwner()) return o;
  return md ? md->Participants.FindByID(GetPartyId()) : nullptr;
}

TFinItem* TIPP::FindAddContrib() const {
  for (TFinItem* c : Children)
    if (!c->isExclude() && c->Entry() && c->Entry()->EntryID == kIpAddContribEntry) return c;
  return nullptr;
}

// The default start age is the age in the year after the last employment income, capped at 65.
// With income ending in 2030 and an age of 61 in 2031 the result is 61; an age of 68 gives 65. No
// participant or no income also gives 65, and the second parameter is not used.
std::int32_t TIPP::CalcWDStartDefValue(TSharesList* slOwners, std::int32_t) {
  TParticipant* o = slOwners && slOwners->Count() > 0 ? dynamic_cast<TParticipant*>(slOwners->Get(0)->Party) : Member();
  if (!o) return 65;
  if (ylEmpIncome->Empty()) FindEmpIncome({601}, false, *ylEmpIncome);
  if (ylEmpIncome->Empty()) return 65;
  const std::int32_t age = o->AgeInYear(ylEmpIncome->LastInd() + 1);
  return age < 65 ? age : 65;
}

// Passes the member in a one-entry list because the age calculation takes the person from the
// first share. Born in 1970 with an age of 61, the start becomes 1 January 2031.
void TIPP::SetDefWDSTART() {
  TParticipant* o = Member();
  if (!o) return;
  TSharesList owner;
  owner.AddShare(o, 100);
  const std::int32_t age = CalcWDStartDefValue(&owner, 65);
  lSpecProps->SetValue("WDSTARTDATE", FloatToStrDot(EncodeDate(YearOf(o->Birthday()) + age, 1, 1)));
}

void TIPP::AfterNewCreated(TSharesList* slOwners) {
  Rate = 6;
  TParticipant* o = slOwners && slOwners->Count() > 0 ? dynamic_cast<TParticipant*>(slOwners->Get(0)->Party) : nullptr;
  const std::int32_t age = CalcWDStartDefValue(slOwners, 65);
  const std::int32_t startYear = o ? YearOf(o->Birthday()) + age : YearOf(CurDate);
  TStringList& s = *lSpecProps;
  s.SetValue("WDSTARTDATE", FloatToStrDot(EncodeDate(startYear, 1, 1)));
  // A pension starting in 2035 in a plan begun in 2020 gives 15 years of service; a plan that
  // begins after the pension year gives 0 instead of a negative count.
  s.SetValue("SERV", std::to_string(std::max(0, startYear - YearOf(dtStart()))));
  s.SetValue("BENINPTYPE", "1");
  s.SetValue("SUCCPOSTVAL", "60");
  s.SetValue("CRATE", "4.25");
  s.SetValue("BRATE", "4.25");
  s.SetValue("DISC", "1");
  s.SetValue("BRDG", "444");
  s.SetValue("BRDGLN", "120");
  TRetPlan::AfterNewCreated(slOwners);
  if (RetWD) RetWD->MarkUnchanged();  // new pension payments start as not edited
}

// Nil means the plan itself was edited: the cached income is dropped so that ApplyRate searches
// for it again. An edit of the contributions recalculates with the cached income, and other
// children are left to the base class.
void TIPP::AfterChildEdit(TFinItem* FinItem) {
  if (!FinItem || FinItem == Contrib) {
    if (!FinItem && ylEmpIncome) ylEmpIncome->Clear();
    ApplyRate();
    FinishEdit();
    return;
  }
  TRetPlan::AfterChildEdit(FinItem);
}

std::int32_t TIPP::CalcWDSTARTYear() {
  if (lSpecProps->Values("BENINPTYPE") == "1") return YearOf(IpNum(this, "WDSTARTDATE"));
  return YearOf(ToFinDate(CurDate));
}

void TIPP::RefreshEmpIncome() {
  ylEmpIncome->Clear();
  FindEmpIncome({601}, false, *ylEmpIncome);
}

// Compares the first year with an enabled, positive pension payment, or the year of age 65 when
// there is none, with the year of death. Equality counts as dying before retirement: a first
// payment in 2040 and death in 2040 give true. It reads RetWD, so within a recalculation CalcWD
// has to run first.
bool TIPP::DiesPreRet() {
  TParticipant* o = Member();
  if (!o) return false;
  std::int32_t first = YearOf(o->Birthday()) + 65;
  if (RetWD && RetWD->Pays())
    for (TPay* p : *RetWD->Pays())
      if (p->Enabled() && p->NomVal() > 0) {
        first = p->Year();
        break;
      }
  return first >= o->LifeExpYear();
}

// The member's own tax status in the year of death is tested first; only with status 1 or 2 is a
// partner with one of these statuses looked up for that same year.
TParticipant* TIPP::Survivor() {
  TParticipant* o = Member();
  if (!o || !md) return nullptr;
  const std::int32_t L = o->LifeExpYear();
  const std::uint8_t ts = o->TaxStatus(L);
  if (ts != 1 && ts != 2) return nullptr;
  return md->GetPartnerByTaxStatus(o->ID, L, {1, 2});
}

// The end is the member's life expectancy, or the later of the two lives when the pension starts
// before death and a partner is a beneficiary.
TDateTime TIPP::MaxDtEnd() {
  TParticipant* o = Member();
  if (!o) return 0;
  if (!DiesPreRet() && Ownership)
    if (TBenefList* act = Ownership->BenefsAct(); act && act->Count() > 0)
      for (int i = 0; i < act->Get(0)->Count(); ++i) {
        auto* b = dynamic_cast<TParticipant*>(act->Get(0)->Get(i)->Party);
        if (!b || b == o) continue;
        const std::uint8_t ts = b->TaxStatus(o->LifeExpYear());
        if (ts == 1 || ts == 2) return std::max(o->LifeExp, b->LifeExp);
        // The first participant other than the member decides; later shares of the set are not
        // looked at.
        break;
      }
  return o->LifeExp;
}

// Rewrites the props of all successors in "SUCCPPL" with one and the same text, replacing what
// they held. Only a transfer carries the two target IDs; with 0 and 0 its text ends in "*0*0".
void TIPP::SetSuccPayType(std::int32_t Code, std::int32_t TransEntryID, std::int32_t TransItemID) {
  if (!md) return;
  std::string props = "*" + std::to_string(Code);
  if (Code == SPT_Transfer) props += "*" + std::to_string(TransEntryID) + "*" + std::to_string(TransItemID);
  TSharesList succ;
  succ.SetAsString(lSpecProps->Values("SUCCPPL"), md->Participants);
  for (int i = 0; i < succ.Count(); ++i) succ.Get(i)->Props = props;
  lSpecProps->SetValue("SUCCPPL", succ.AsString());
}

// Contributions are entered: only the contribution line's nodes are thinned (a point within one
// unit of the line between its neighbours is no node of its own).
void TIPP::CalcCon() {
  if (Contrib) SimplifyPayNodes(Contrib, 1);
}

// With "BENINPTYPE" 1 the limit, inflated to Year, is multiplied by the years of service: a limit
// of 3,000 and 20 years give 60,000 a year. Otherwise the entered value of RetWD is the pension.
double TIPP::PensionValue(std::int32_t Year) {
  if (lSpecProps->Values("BENINPTYPE") == "1") {
    const double max = md ? md->InflateTaxValue(DBPensionLimit, Year) : 0;
    return max * IpNum(this, "SERV");
  }
  return RetWD ? RetWD->Value() : 0;
}

// Rebuilds the pension payments from the years present in Ownership, so those pays must be
// adjusted beforehand. The three parameters are not used.
void TIPP::CalcWD(TIndDblList*, TIndDblList*, TIndDblList*) {
  if (!RetWD) return;
  RetWD->ClearPays();
  for (TFinItem* t : {TaxInc, TaxInc1})
    if (t && t->Pays())
      for (TPay* p : *t->Pays()) p->SetNomVal(0);
  TParticipant* o = Member();
  if (!o || !Ownership || !Ownership->Pays()) return;
  const std::int32_t L = o->LifeExpYear();
  TParticipant* survivor = Survivor();
  const std::int32_t start = CalcWDSTARTYear();
  const double pension = PensionValue(start);
  const std::int32_t rule = StrToIntDef(lSpecProps->Values("INDTYPE"), 0) + 1;
  const double ruleVal = IpNum(this, "INDVAL");
  const double post = IpNum(this, "SUCCPOSTVAL");
  for (TPay* own : *Ownership->Pays()) {
    const std::int32_t y = own->Year();
    if (y < start || y > YearOf(dtEnd())) continue;
    auto p = std::make_unique<TPay>(y);
    p->SetRuleNo(rule);
    p->SetRuleVal(ruleVal);
    IpCopyPayers(p.get(), own);
    // After the year of death the survivor gets the "SUCCPOSTVAL" percentage: 60,000 at 60 %
    // becomes 36,000. The amounts are not indexed here; the rule number and value set above travel
    // with each pay.
    p->SetNomVal(survivor && y > L ? pension * post / 100 : pension);
    TPay* raw = p.get();
    RetWD->AddPay(std::move(p));
    if (TaxInc1) {
      TPay* t = TaxInc1->PayByYearEx(y);
      IpCopyPayers(t, raw);
      t->SetNomVal(raw->NomVal());
    }
  }
}

// The additional contributions go on top of what the base call leaves in TotalExpense1, so they
// must follow it. A year without a total gets a clone, as the original pay stays with its own
// item.
void TIPP::CalcTotals() {
  TRetPlan::CalcTotals();
  TFinItem* add = FindAddContrib();
  if (!add || !add->Pays() || !TotalExpense1) return;
  for (TPay* p : *add->Pays()) {
    if (TPay* t = TotalExpense1->PayByYear(p->Year())) t->SetNomVal(t->NomVal() + p->NomVal());
    else TotalExpense1->AddPay(p->Clone());
  }
}

// CalcWD walks the pays of Ownership, the fund value subtracts what CalcWD wrote, and Transfer
// reads the "COMVAL" that CalcComVal stores; moving one of these calls would feed it results of
// the previous run.
void TIPP::ApplyRate() {
  // 1.
  SuccPplToBenef();
  if (Ownership) {
    Ownership->AdjustPays(Ownership->BenefsAct(), true, false);
    SetPayersFromBenef(Ownership, Ownership->BenefsAct(), nullptr, false);
  }
  // The adjustments are added per year below, so old ones must go first or they would pile up with
  // each recalculation.
  if (RRSPPA) RRSPPA->ClearPays();
  CalcCon();
  CalcWD(nullptr, nullptr, nullptr);
  if (ylEmpIncome->Empty()) FindEmpIncome({601}, false, *ylEmpIncome);
  // 2. The fund value.
  TParticipant* who = FindContributor();
  TFinItem* add = FindAddContrib();
  const double empCon = IpNum(this, "EMPCON");
  if (Ownership && Ownership->Pays()) {
    double prev = IpNum(this, "CONCURVAL");
    for (TPay* p : *Ownership->Pays()) {
      const std::int32_t y = p->Year();
      const bool employed = ylEmpIncome->GetVal(y) > 0;
      // Only the opening value earns the rate; the year's payments in and out count in full at its
      // end. From 100,000 at 6 % with 5,000 contributed, 3,000 from the employer and no pension,
      // the year closes at 114,000.
      const double v = prev * (1 + Rate / 100) + (Contrib ? Contrib->NomValByYear(y) : 0) + (employed ? empCon : 0) +
                       (add ? add->NomValByYear(y) : 0) - (RetWD ? RetWD->NomValByYear(y) : 0);
      p->SetNomVal(std::max(0.0, v));
      // Carries on from the floored value, so a shortfall in one year is not held against the
      // next.
      prev = p->NomVal();
      // 3. The pension adjustment of an employed year.
      if (RRSPPA && who && employed && md) {
        // Earnings of 100,000 give 18,000, but an inflated limit of 30,000 caps the adjustment at
        // 15,000. It is booked in the following year.
        const double pa = std::min(md->InflateTaxValue(MoneyPurchaseLimit, y) / 2, 0.18 * ylEmpIncome->GetVal(y));
        if (pa > 0) RRSPPA->PayByYearEx(y + 1)->AddAbsNomVal(who, pa);
      }
    }
  }
  // 4.
  CalcComVal();
  Transfer();
  CalcEstate();
  CalcTotals();
}

// The remaining life comes from the life expectancy lookup, not from the member's own LifeExp: age
// 60 and a looked-up 85 give n = 25. A yearly pension of 60,000 enters as 5,000 a month. Without a
// member "COMVAL" is set to 0.
void TIPP::CalcComVal() {
  TParticipant* o = Member();
  double value = 0;
  if (o) {
    const int age = o->AgeInYear(CurYear);
    const int death = LookupLifeExpectancyAge(age, o->Gender == MALE, o->Disabled(), o->Smoker, md && md->isQuickPlan);
    const double n = death - age;
    const double monthly =
        (lSpecProps->Values("BENINPTYPE") == "1"
             ? (md ? md->InflateTaxValue(DBPensionLimit, o->LifeExpYear()) : 0) * IpNum(this, "SERV")
             : (RetWD ? RetWD->Value() : 0)) /
        12;
    value = IPPCommutedValue(monthly, n, IpNum(this, "CRATE"), IpNum(this, "BRATE"), IpNum(this, "DISC"),
                             IpNum(this, "BRDG"), IpNum(this, "BRDGLN"));
  }
  lSpecProps->SetValue("COMVAL", FloatToStrDot(value));
}

// Lump sums are cleared even when nothing is transferred, so none remain from an earlier run. On
// death before retirement a survivor becomes the sole first beneficiary and the commuted value
// moves through the base transfer.
void TIPP::Transfer() {
  if (LumpSumm) LumpSumm->ClearPays();
  if (!DiesPreRet() || !Ownership || !Ownership->Pays() || Ownership->Pays()->Empty()) return;
  TParticipant* o = Member();
  TParticipant* survivor = Survivor();
  const double comVal = IpNum(this, "COMVAL");
  TPay* last = Ownership->Pays()->Last();
  TBenefList* benefs = Ownership->Benefs();
  TBenef* first = benefs && benefs->Count() > 0 ? benefs->Get(0) : nullptr;
  if (survivor) {
    if (first) {
      first->Clear();
      first->AddShare(survivor, 100);
    }
    last->SetNomVal(comVal);
    SetSuccPayType(SPT_Transfer, 0, 0);
    TRetPlan::Transfer();
  } else {
    if (first) first->Clear();
    // Without a survivor the base transfer runs on a closing value of 0 and an empty first
    // beneficiary set. The commuted value is put back afterwards and entered as taxable income in
    // the year of death.
    last->SetNomVal(0);
    SetSuccPayType(SPT_Transfer, 0, 0);
    TRetPlan::Transfer();
    // Fetched again, so the code does not depend on the base transfer having kept the same last
    // pay.
    last = Ownership->Pays()->Last();
    last->SetNomVal(comVal);
    if (TaxInc1 && o) {
      TPay* t = TaxInc1->PayByYearEx(o->LifeExpYear());
      IpCopyPayers(t, last);
      t->SetNomVal(comVal);
    }
  }
}

// The fund value and the total are computed, so selecting either opens the contributions, where
// there is something to enter.
TFinItem* TIPP::FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                       TFinItem*& FinItemToShow) {
  if (FinItem && (FinItem == Ownership || FinItem == RetTotalValue) && Contrib) {
    FinItemToShow = Contrib;
    return Contrib;
  }
  return TRetPlan::FindFinItemToShowPanel(FinItem, AccountID, FinItemToShow);
}

}  // namespace zq
