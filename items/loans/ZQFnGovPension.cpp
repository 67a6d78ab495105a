// Government pensions: the item, its benefit formulas and its yearly projection; the income
// supplement and the US social security benefit.
#include "items/loans/ZQFnGovPension.h"
#include "items/loans/ZQFnGovPension_Util.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

namespace zq {

// Holds the settings, start dates and benefit formulas of the government pension item, and the
// smaller income supplement and US social security items. For the pension, loading decodes the
// settings and finds the child items by class number, and creation fills default dates and amounts
// from the owner. Child edits and a new retirement age end in CalcAll, which therefore needs the
// start dates and child values set beforehand. Most formulas reach the person through FindOwner or
// the party id and fall back to a neutral value when there is none. The US item copies its own
// pays into an income child.
TItemClass TOAS_CPP::ClassInfo() { return ItemClassOf(icl::TOAS_CPP); }
TItemClass TGIS::ClassInfo() { return ItemClassOf(icl::TGIS); }
TItemClass TUSSocialSecurity::ClassInfo() { return ItemClassOf(icl::TUSSocialSecurity); }

// Days divided by the average month of 30.4375 and rounded, so 45 days make 1 month and 46 days
// make 2. The order of the two dates does not matter.
std::int32_t WholeMonthsBetween(TDateTime A, TDateTime B) {
  return std::int32_t(std::round(std::abs(double(B) - double(A)) / 30.4375));
}

namespace {

using govpension::FirstOfMonth;
using govpension::Today;
constexpr auto GpNum = govpension::Num;
constexpr auto GpInt = govpension::Int;
constexpr auto GpDate = govpension::Date;

// Rates per month of starting before or after 65. Rows must stay in ascending year order, because
// GetCPPCoef takes the first one not before the wanted year.
constexpr struct {
  std::int32_t Year;
  double Early, Late;
} kCPPCoefs[] = {{2010, 0.005, 0.005},   {2011, 0.005, 0.0057}, {2012, 0.0052, 0.0064}, {2013, 0.0054, 0.007},
                 {2014, 0.0056, 0.007}, {2015, 0.0058, 0.007}, {2016, 0.006, 0.007}};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Settings and lifecycle

void TOAS_CPP::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  CPPPrWorkYears = GpInt(ss.Values("CPPPrWorkYears"), 0);
  // Without a saved entry year the worked years count as entered this year, so no elapsed years
  // are added to them.
  CPPPrWorkYearsEnterYear = GpInt(ss.Values("CPPPrWorkYearsEnterYear"), CurYear);
  OASStartDate = GpDate(ss.Values("OASStartDate"), Today());
  CPPStartDate = GpDate(ss.Values("CPPStartDate"), Today());
  OASEnteredDate = GpDate(ss.Values("OASEnteredDate"), 0);
}

namespace {
// The entries of the old age security and pension plan children, and their numbers in older
// default charts.
constexpr std::int32_t kOASEntry = 1447, kCPPEntry = 1446, kOldOASEntry = 144401, kOldCPPEntry = 144402;
}  // namespace

void TOAS_CPP::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("CPPPrWorkYears", std::to_string(CPPPrWorkYears));
  ss.SetValue("CPPPrWorkYearsEnterYear", std::to_string(CPPPrWorkYearsEnterYear));
  ss.SetValue("OASStartDate", FloatToStrDot(double(OASStartDate)));
  ss.SetValue("CPPStartDate", FloatToStrDot(double(CPPStartDate)));
  ss.SetValue("OASEnteredDate", FloatToStrDot(double(OASEnteredDate)));
}

void TOAS_CPP::AfterLoaded() {
  TFinItem::AfterLoaded();
  // A plan saved with an older default chart holds the old age security and pension plan
  // children under their old entries: they take the entries the returns read them by, with those
  // entries' accounts.
  if (TEntries* chart = md ? md->Entries() : nullptr)
    for (TFinItem* c : Children) {
      const std::int32_t old = c->Entry() ? c->Entry()->EntryID : 0;
      if (old != kOldOASEntry && old != kOldCPPEntry) continue;
      TEntry* now = chart->GetEntryByID(old == kOldOASEntry ? kOASEntry : kCPPEntry);
      // The new entry is taken only if it sits under the same parent with the same class number;
      // otherwise the child keeps its old entry and accounts.
      if (!now || now->Parent != c->Entry()->Parent || now->ItemClassNo != c->Entry()->ItemClassNo) continue;
      c->oEntry = now;
      c->TFinItem::SetAccounts(now->Accounts);
    }
  // Children are found by class number, not position. One that is absent stays null, which is why
  // the formulas test these pointers.
  OAS = CPP = ChildCPP = DeathBenCPP = SurvivorsChildCPP = AddContribCPP = PRBCPP = nullptr;
  for (TFinItem* c : Children) {
    switch (c->Entry() ? c->Entry()->ItemClassNo : 0) {
      case -1: OAS = c; break;
      case -2: CPP = c; break;
      case -3: ChildCPP = c; break;
      case -4: DeathBenCPP = c; break;
      case -5: SurvivorsChildCPP = c; break;
      case -6: AddContribCPP = c; break;
      case -7: PRBCPP = c; break;
      default: break;
    }
  }
  // -1 marks the retirement age as not yet worked out; RetAge fills it on first use.
  fRetAge = -1;
}

void TOAS_CPP::AfterChildEdit(TFinItem* FinItem) {
  TFinItem::AfterChildEdit(FinItem);
  CalcAll();
  NotifyEdit();
  FinishEdit();
}

// Start ages outside 0 to 150 read as their defaults.
std::int32_t TOAS_CPP::CppAge(std::int32_t Def) {
  return CPP ? govpension::Age(CPP->SpecProps().Values("AGE"), Def) : Def;
}
std::int32_t TOAS_CPP::OasStartAge() { return govpension::Age(SpecProps().Values("OASStartAge"), 65); }

void TOAS_CPP::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  // The worked years must be set before CalcDefaultCPPBEN, which counts past contributions from
  // them.
  OASEnteredDate = Today();
  CPPPrWorkYears = GetDefPrWorkingYears();
  SetChanged();
  if (OAS) OAS->SetValue(kOASBase);
  const TParty* owner = slOwners && slOwners->Count() > 0 ? slOwners->Get(0)->Party : nullptr;
  if (owner) {
    // Both pensions start one month after the birthday at the chosen age. The base amount set
    // above is then replaced by one that takes the owner's age at the start into account.
    OASStartDate = IncMonth(owner->BirthdayDate(OasStartAge()), 1);
    CPPStartDate = IncMonth(owner->BirthdayDate(CppAge(65)), 1);
    if (OAS) OAS->SetValue(OASBEN(owner->Birthday(), OASStartDate));
  }
  if (CPP) CPP->SetValue(CalcDefaultCPPBEN());
  CalcAll();
}

// ---------------------------------------------------------------------------------------------
// Formulas

TParticipant* TOAS_CPP::FindOwner() {
  // The first share of the first ownership pay decides. The pension plan child is asked only when
  // the ownership has no such share, so an owner there who is not a participant gives null.
  if (TSharesList* own = Ownership && HasPays(Ownership) ? Ownership->Pays()->Get(0) : nullptr; own && own->Count() > 0)
    return dynamic_cast<TParticipant*>(own->Get(0)->Party);
  if (CPP && HasPays(CPP) && CPP->Pays()->Get(0)->Count() > 0)
    return dynamic_cast<TParticipant*>(CPP->Pays()->Get(0)->Get(0)->Party);
  return nullptr;
}

double TOAS_CPP::OASBEN(TDateTime Birthday, TDateTime StartDate) {
  // A start in the past is judged as of today, so someone who has since reached 75 gets the higher
  // amount.
  StartDate = std::max(StartDate, Today());
  int by, bm, bd, sy, sm, sd;
  DecodeDate(Birthday, by, bm, bd);
  DecodeDate(StartDate, sy, sm, sd);
  const std::int32_t y75 = by + 75;
  // Months are compared without days: for a June 1960 birthday the 1.1 factor applies to starts
  // from June 2035 on.
  const bool from75 = sy > y75 || (sy == y75 && sm >= bm);
  return from75 ? kOASBase * 1.1 : kOASBase;
}

double TOAS_CPP::GetOASValue(std::int32_t ResYear, TDateTime StartDate) {
  const TParticipant* p = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
  if (!p) return 0;
  // A residence starting after the pension's start counts no year (never a negative pension).
  const double years = std::clamp(double(YearOf(StartDate) - ResYear), 0.0, 40.0);
  return OASBEN(p->Birthday(), StartDate) * years / 40;
}

double TOAS_CPP::GetAdjOASValue(std::int32_t Age, double Value) {
  const TParticipant* p = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
  if (!p) return 0;
  // -1 asks for the stored value or start age.
  if (Value == -1) Value = OAS ? OAS->Value() : 0;
  if (Age == -1) Age = OasStartAge();
  const TDateTime normal = GpDate(SpecProps().Values("NormalOASStartAge"), p->BirthdayDate(65));
  // Each year past the normal start adds 7.2 percent, so 70 against 65 gives 5 * 0.072 + 1 = 1.36.
  // An earlier age is not reduced, as the difference stops at 0.
  return (std::max(0, Age - p->AgeInYear(YearOf(normal))) * 0.072 + 1) * Value;
}

double TOAS_CPP::GetCPPCoef(std::int32_t Year, std::int32_t Age) {
  if (Age == 65) return 0;
  // Begins at the last row, so years after the table use its final rates; years before it match
  // the first row.
  const auto* row = &kCPPCoefs[std::size(kCPPCoefs) - 1];
  for (const auto& r : kCPPCoefs)
    if (!(r.Year < Year)) {
      row = &r;
      break;
    }
  return Age < 65 ? row->Early : row->Late;
}

double TOAS_CPP::CalcCPPDeferredAmount(bool fInflate, double Value) {
  const TParticipant* owner = FindOwner();
  if (!owner) return Value;
  // A plan without a start age starts at 65, and one cannot start before 60 or after 72: an age
  // of 0 would turn the early-start reduction of 65 years into a negative pension.
  const std::int32_t age = std::clamp(CppAge(65), 60, 72);
  // Growth to the start year comes before the early or late adjustment, which then applies to the
  // grown amount.
  if (fInflate && md) Value = GrowByValueOverTime(CurYear + 1, YearOf(CPPStartDate), &md->GovInflRate(), Value, 0, 1);
  // Negative before 65 and positive after. With the last table row, age 60 gives 0.006 * -60 =
  // -0.36 and age 70 gives 0.007 * 60 = 0.42.
  double d = GetCPPCoef(owner->YearAtAge(age), age) * (age - 65) * 12;
  // The coefficient is 0 at 65, so a start postponed by months within that age takes the late rate
  // of age 66. Six months at 0.007 add 4.2 percent.
  if (age == 65) {
    const TDateTime from = IncMonth(owner->BirthdayDate(65), 1);
    if (WholeMonthsBetween(from, CPPStartDate) >= 1)
      d = GetCPPCoef(owner->YearAtAge(66), 66) * WholeMonthsBetween(FirstOfMonth(from), FirstOfMonth(CPPStartDate));
  }
  return Value + Value * d;
}

double TOAS_CPP::CalcCPPAmount(bool Inflated) {
  if (!CPP) return 0;
  // TYPE 1 takes the child's value as it stands, without growth or age adjustment.
  if (GpInt(CPP->SpecProps().Values("TYPE"), 0) == 1) return CPP->Value();
  double v = CalcCPPDeferredAmount(true, CPP->Value());
  // Owner and model are tested again because without either of them the amount was never grown,
  // and discounting it would make it too small.
  if (!Inflated && FindOwner() && md) v = DiscountByValueOverTime(CurYear + 1, YearOf(CPPStartDate), &md->GovInflRate(), v);
  return v;
}

double TOAS_CPP::CalcDefaultCPPBEN() {
  TParticipant* owner = FindOwner();
  // Without an owner or model there is no income to project, so the maximum is stored and
  // returned.
  if (!owner || !md) {
    if (CPP) CPP->SpecProps().SetValue("CALCVAL", FloatToStrDot(kMaxCPP));
    return kMaxCPP;
  }
  const std::int32_t y65 = owner->YearAtAge(65);
  const double a65 = md->GetAvgYMPEfor5Years(y65);
  TIndDblList e1, e2;
  md->PartyIncomeFullLastYear({601, 602, 608, 613, 614, 806, 807, 808, 7809}, e1, owner->ID);
  md->PartyIncomeFullLastYear({-3524, -3735, -3525, -3526, -3527, -4833}, e2, owner->ID);
  auto inc = [](const TIndDblList& l, std::int32_t y) {
    return l.Contains(y) ? double(l.GetVal(y)) : 0.0;
  };
  // Worked years brought up to date: 20 entered in 2020 count as 24 in 2024.
  const std::int32_t P = CurYear + CPPPrWorkYears - CPPPrWorkYearsEnterYear;
  std::int32_t F = CurYear;
  std::int32_t N = P + y65 - CurYear + 1;
  // With no past years the count begins the year after the first projected income. If there is
  // none up to 65, F passes y65, the loop does not run and N is 0, hence the test on N below.
  if (P == 0) {
    std::int32_t first = y65;
    for (std::int32_t y = CurYear; y <= y65; ++y)
      if (inc(e1, y) > 0 || inc(e2, y) > 0) {
        first = y;
        break;
      }
    F = first + 1;
    N = y65 - F + 1;
  }
  double S = 0, aF = 0, H = 0, K1 = 0, K2 = 0, base = 0, t1 = 0, t2 = 0;
  for (std::int32_t y = F; y <= y65; ++y) {
    const double M = GetCPPMaxEarnings(y, &md->GovInflRate());
    if (!(M > 0)) continue;
    const double E1 = inc(e1, y);
    const double E2 = inc(e2, y);
    // Earnings are capped at the year's maximum and rescaled to the average maximum around 65.
    // With a65 at 70,000 and M at 60,000, earnings of 30,000 count as 35,000.
    const double a = a65 * std::min(E1 + E2, M) / M;
    if (y == F) aF = a;
    S += a;
    // Past years have no income records here, so each is credited with the adjusted earnings of
    // the first counted year.
    const double T = S + P * aF;
    const std::int32_t n = P + y - CurYear + 1;
    // Overwritten on each pass, so the last counted year, with all earnings summed, sets the base.
    base = (n > 0 ? (n * T / 40) / n : 0) * 0.25;
    // The enhancement is phased in: 15 percent of 2019 earnings count, rising to all of them from
    // 2023.
    if (y >= 2019) H += a * (y == 2019 ? 0.15 : y == 2020 ? 0.3 : y == 2021 ? 0.5 : y == 2022 ? 0.75 : 1);
    if (y >= 2024) {
      // From 2024 earnings between M and a second ceiling count too, 7 percent above M at first
      // and 14 percent later. With M at 70,000 the 2024 band is 4,900 wide, so 73,000 in the first
      // list uses 3,000 of it. The lists are tested separately, and the second weighs double.
      const double U = M * (y == 2024 ? 1.07 : 1.14);
      K1 += a65 * (std::max(0.0, std::min(U - M, E1 - M)) * 0.04) / M;
      K2 += a65 * (std::max(0.0, std::min(U - M, E2 - M)) * 0.08) / M;
      t1 = K1 * 12 / 40 * 0.3333;
      t2 = K2 * 12 / 40 * 0.3333;
    }
  }
  const double enh = (N > 0 ? H / N : 0) * 0.0833;
  // Discounted from the year of 65 to today's money and cut to a whole number. The same figure
  // goes into CALCVAL.
  const double r = std::trunc(DiscountByValueOverTime(CurYear + 1, y65, &md->GovInflRate(), base + enh + t1 + t2));
  if (CPP) CPP->SpecProps().SetValue("CALCVAL", FloatToStrDot(r));
  return r;
}

void TOAS_CPP::CalcSpouseAmount(TParticipant* Owner, TParticipant* Spouse, bool& Immediate, double& Amount) {
  Immediate = true;
  Amount = 0;
  if (!Owner || !Spouse || !CPP) return;
  // The spouse's age in the year of the owner's death decides. For a value of 10,000 a spouse of
  // 65 or more gets 6,000. A younger one gets 37.5 percent of the calculated amount plus a flat
  // 213 * 12 = 2,556, which is left out when the value is 1 or less.
  if (Spouse->AgeInYear(YearOf(Owner->LifeExp)) >= 65)
    Amount = CPP->Value() * 0.6;
  else
    Amount = CalcCPPAmount(false) * 0.375 + (CPP->Value() > 1 ? 213 * 12 : 0);
}

bool TOAS_CPP::ChildIsBeneficiary(TParticipant* Owner, TParticipant* Participant) {
  if (!Owner || !Participant || !md) return false;
  const int age = Participant->AgeInYear(YearOf(Owner->LifeExp));
  // Up to 17 a child always qualifies and over 25 never. Between them it must hold a share in a
  // pay of an item with one of the entries listed below.
  if (age <= 17) return true;
  if (age > 25) return false;
  bool owns = false;
  md->ForEachItem([&](TFinItem* it) {
    const TEntry* e = it->Entry();
    if (owns || !e) return;
    const std::int32_t id = e->EntryID;
    if (id != 1549 && id != 1553 && id != 1557 && id != 1561 && id != 1562) return;
    if (TFinItem* o = it->Ownership ? it->Ownership : it; o->Pays())
      for (const TPay* p : *o->Pays()) owns = owns || p->Find(Participant);
  });
  return owns;
}

// True means the person is already past the latest start age, which is handed back in aStartAge.
// Province 894 allows 72, measured at the end of the year before the start; elsewhere it is 70 on
// the start date itself.
bool TOAS_CPP::CheckCPPMinStart(TParticipant* aParticipant, std::int32_t& aStartAge, TDateTime aStartDate) {
  aStartAge = 70;
  if (!aParticipant) return false;
  const std::int32_t prov = md && md->Residences ? md->Residences->Find(aParticipant->ID, YearOf(aStartDate), true) : 0;
  if (prov == 894) {
    aStartAge = 72;
    return aParticipant->AgeInDate(EncodeDate(YearOf(aStartDate) - 1, 12, 31)) > 72;
  }
  return aParticipant->AgeInDate(aStartDate) > 70;
}

double TOAS_CPP::GetCPPSum() {
  double s = 0;
  if (CPP && CPP->Pays())
    for (const TPay* p : *CPP->Pays()) s += p->ValTd();
  return s;
}

double TOAS_CPP::GetCPPFSumorYear(std::int32_t Year) {
  double s = 0;
  for (const TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    // Both the hint text and the account mark must match, so rewording the hint of an entry drops
    // its child from the sum.
    if (e && e->fHint.find("CPP/QPP") != std::string::npos && c->Accounts().find("I1_GB") != std::string::npos)
      s += ItemPayValByYear(c, Year);
  }
  return s;
}

double TOAS_CPP::GetFirstCPPVal(bool FirstYear) {
  if (!CPP || !HasPays(CPP)) return 0;
  // Years already past are skipped: a pension paid since 2020 answers for the current year, or for
  // the next one when FirstYear is false.
  std::int32_t y = std::max<std::int32_t>(CPP->Pays()->Get(0)->Year(), CurYear);
  if (!FirstYear) y = std::max<std::int32_t>(y + 1, CurYear + 1);
  const TPay* p = CPP->PayByYear(y);
  return p ? p->Val() : 0;
}

std::int32_t TOAS_CPP::GetNumBerOfYearsCNDRes(std::int32_t PfYear, TDateTime PBirthday) {
  // Without a saved residence year the person counts as resident since birth.
  return PfYear - GpInt(SpecProps().Values("CNDResYear"), YearOf(PBirthday));
}

std::int32_t TOAS_CPP::GetDefPrWorkingYears() {
  const TParticipant* owner = FindOwner();
  if (!owner) return 0;
  const std::int32_t Y = owner->YearAtAge(CppAge(0));
  // Residence years, at most 40, less the years still to come up to the pension start. In 2025,
  // resident since 1980 and starting in 2035, that is 40 - 11 = 29.
  return std::max(0, std::min(GetNumBerOfYearsCNDRes(CurYear, owner->Birthday()) + 1, 40) - std::max(0, Y - CurYear + 1));
}

void TOAS_CPP::AdjustCndResYear(TDateTime NewBirthday, TDateTime OldBirthday) {
  const std::string v = SpecProps().Values("CNDResYear");
  if (v.empty()) return;
  const std::int32_t y = GpInt(v, 0);
  // The residence year follows a corrected birthday if it was the old birth year or would now fall
  // before birth; any other year is kept.
  if (y == YearOf(OldBirthday) || y < YearOf(NewBirthday)) SpecProps().SetValue("CNDResYear", std::to_string(YearOf(NewBirthday)));
}

std::int32_t TOAS_CPP::RetAge() {
  // The earlier of the two start ages, kept until SetRetAge or a reload changes it.
  if (fRetAge == -1) fRetAge = std::min(OasStartAge(), CppAge(65));
  return fRetAge;
}

void TOAS_CPP::SetRetAge(std::int32_t Value) {
  fRetAge = Value;
  const TParticipant* p = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
  if (!p) return;
  const std::string text = std::to_string(Value);
  // The date moves only when the age text differs, so setting the same age again keeps a start
  // date chosen by hand.
  if (SpecProps().Values("OASStartAge") != text) {
    SpecProps().SetValue("OASStartAge", text);
    OASStartDate = IncMonth(p->BirthdayDate(Value), 1);
  }
  if (CPP && CPP->SpecProps().Values("AGE") != text) {
    CPP->SpecProps().SetValue("AGE", text);
    CPPStartDate = IncMonth(p->BirthdayDate(Value), 1);
  }
  CalcAll();
}

// ---------------------------------------------------------------------------------------------
// Income supplement

void TGIS::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  SetChanged();
  const TParty* owner = slOwners && slOwners->Count() > 0 ? slOwners->Get(0)->Party : nullptr;
  // A partner of either status selects the couple's amount, which is then copied into every pay.
  const bool partner = owner && md && md->GetPartnerByTaxStatus(owner->ID, -1, {1, 2});
  SetValue(partner ? kWithPartner : kSingle);
  if (Pays())
    for (TPay* p : *Pays()) p->SetNomVal(Value());
}

bool TGIS::FinishEdit() {
  // The answer is the inherited one; the start follows the owner's birthday.
  const bool result = TFinItem::FinishEdit();
  const TParticipant* p = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
  if (p && HasPays(this)) {
    int by, bm, bd;
    DecodeDate(p->Birthday(), by, bm, bd);
    const std::int32_t first = Pays()->Get(0)->Year();
    TDateTime start = IncMonth(EncodeDateSafe(first, bm, bd), 1);
    // A December birthday pushes the start into January of the next year, so it is pulled back: 10
    // December 2030 becomes 10 January 2031 and then 10 January 2030.
    if (YearOf(start) > first) start = IncMonth(start, -12);
    SetdtStart(start);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// US social security

void TUSSocialSecurity::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  // A rate saved with the item wins over the model's current one.
  SUSRate = GpNum(SpecProps().Values("SUSRate"), md ? md->USRate : 0);
  ConvertFromUS = GpNum(SpecProps().Values("ConvertUS"), 0) != 0;
}

void TUSSocialSecurity::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  SpecProps().SetValue("SUSRate", FloatToStrDot(SUSRate));
  SpecProps().SetValue("ConvertUS", ConvertFromUS ? "1" : "0");
}

void TUSSocialSecurity::AfterLoaded() {
  TFinItem::AfterLoaded();
  // The income child is taken by position, so it must remain the last child.
  Income = Children.Count() > 0 ? Children.Get(Children.Count() - 1) : nullptr;
}

void TUSSocialSecurity::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  SUSRate = md ? md->USRate : 0;
}

bool TUSSocialSecurity::FinishEdit() {
  const bool result = TFinItem::FinishEdit();
  if (!Income) return result;
  Income->FName = FName;
  // The child's pays are rebuilt on each finished edit; without clearing they would pile up.
  Income->ClearPays();
  if (Pays())
    for (const TPay* p : *Pays()) {
      auto c = p->Clone();
      // Only the clone is converted, so the item's own pays stay as entered and a repeated edit
      // does not convert twice. At a rate of 0.8, 1,000 becomes 1,250; a rate of 0 leaves the
      // amount alone.
      if (ConvertFromUS && SUSRate > 0) c->SetNomVal(c->NomVal() / SUSRate);
      Income->AddPay(std::move(c));
    }
  return result;
}

}  // namespace zq
