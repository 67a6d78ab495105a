// Government pensions: the yearly projection. CalcAll rebuilds every pay of the pension item's
// children from the owner's birthday, life expectancy, residence, spouse, children and earnings:
// the old-age security pension, the public plan's own pension with pension sharing between
// spouses and the survivor pensions, the orphans' and death benefits, and the contributions and
// post-retirement benefit of a person who keeps working while receiving the pension.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/loans/ZQFnGovPension_Util.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"

namespace zq {

namespace {

// The part of the public-plan value that ProjectOrphans pays for one child in one year: a value of
// 10000 gives 2355.
constexpr double kOrphanShare = 0.2355;
constexpr double kBasicExemption = 3500;  // the year's basic exemption of the public plan
// The TaxOpt bit that lets FindPeople fill SharingSpouse and SpouseItem. Without it ProjectCPP
// projects the owner's pension unshared.
constexpr std::int32_t kTaxOptPensionSharing = 0x10;

// The pensions item that P owns, other than Self; nil when none.
TOAS_CPP* PensionItemOf(TModelData* md, const TParticipant* P, const TOAS_CPP* Self) {
  TOAS_CPP* found = nullptr;
  md->ForEachItem([&](TFinItem* it) {
    // The visit goes on after a match, so the test of found keeps the first matching item.
    if (found || it == Self) return;
    if (auto* g = ItemAs<TOAS_CPP>(it); g && g->FindOwner() == P) found = g;
  });
  return found;
}

// A pensions item whose entered amount is already being received cannot start after this year:
// its start age comes down to this year's age.
void HoldEnteredStart(TOAS_CPP* Item, const TParticipant* Owner, std::int32_t Y0) {
  // TYPE 1 marks the entered amount; other types keep their start. Born in 1955 with AGE 72 in
  // 2025, the start year 2027 is still ahead, so AGE becomes 70 and the start date moves to one
  // month after that birthday.
  if (!Item->CPP || govpension::Int(Item->CPP->SpecProps().Values("TYPE"), 0) != 1) return;
  const std::int32_t born = YearOf(Owner->Birthday());
  if (born + govpension::Age(Item->CPP->SpecProps().Values("AGE"), 0) <= Y0) return;
  Item->CPP->SpecProps().SetValue("AGE", std::to_string(Y0 - born));
  Item->CPPStartDate = IncMonth(Owner->BirthdayDate(Y0 - born), 1);
}

// The party's part of the values of the items (and their descendants) in the year.
double PartyValue(const std::vector<TFinItem*>& Items, std::int32_t Year, std::int32_t PartyID) {
  double v = 0;
  for (const TFinItem* it : Items) v += it->PayValByYearParty(Year, PartyID, false);
  return v;
}

// Appends Item before its subtree and does not clear Out, so repeated calls gather several trees
// in one flat list.
void WithDescendants(TFinItem* Item, std::vector<TFinItem*>& Out) {
  Out.push_back(Item);
  for (TFinItem* c : Item->Children) WithDescendants(c, Out);
}

}  // namespace

// The people and amounts that FindPeople gathers for the later steps. One participant can hold
// several roles, such as Spouse and Survivor. SharingSpouse and SpouseItem are set together, as
// are Deceased and DeceasedItem, so testing one of a pair is enough.
struct TOAS_CPP::TPeople {
  TParticipant* Spouse = nullptr;
  TParticipant* SharingSpouse = nullptr;
  TOAS_CPP* SpouseItem = nullptr;
  std::int32_t SpouseStartYear = 0;
  double SpouseCPP = 0;
  TParticipant* Survivor = nullptr;
  TParticipant* SurvivorWithout = nullptr;
  TParticipant* Deceased = nullptr;
  TOAS_CPP* DeceasedItem = nullptr;
};

// Gives the pay a single payer with 100 percent and the child's growth rule, or rule 1 with value
// 0 when the settings are empty. The result can be null, so callers test it before use.
TPay* TOAS_CPP::NewCPPPay(TFinItem* Child, std::int32_t Year, TParticipant* Payer) {
  TPay* p = Child ? Child->CreatePay(Year, 0, Payer ? Payer->ID : 0, "") : nullptr;
  if (!p) return nullptr;
  p->Clear();
  if (Payer) p->AddShare(Payer, 100);
  p->SetRuleNo(govpension::Int(Child->SpecProps().Values("RuleNo"), 1));
  p->SetRuleVal(govpension::Int(Child->SpecProps().Values("RuleVal"), 0));
  return p;
}

// Goes once through the participants. When several fit the same role, the later one replaces the
// earlier.
void TOAS_CPP::FindPeople(TParticipant* Owner, TPeople& People) {
  const std::int32_t Y0 = YearOf(ToFinDate(CurDate));
  const std::int32_t lifeYear = YearOf(Owner->LifeExp);
  const TModelInfoRec* info = md->PModelInfo();
  const bool sharing = info && (info->TaxOpt & kTaxOptPensionSharing) != 0;
  for (int i = 0; i < md->Participants.Count(); ++i) {
    TParticipant* P = md->Participants.Get(i);
    if (!P || P == Owner) continue;
    TOAS_CPP* item = nullptr;
    bool looked = false;
    // Looks up the pensions item of P at most once and not before a role needs it, because the
    // lookup visits the model's items.
    auto itemOfP = [&] {
      if (!looked) item = PensionItemOf(md, P, this);
      looked = true;
      return item;
    };
    if (govpension::SpouseStatus(Owner, -1) && govpension::SpouseStatus(P, -1)) {
      People.Spouse = P;
      if (sharing && itemOfP()) {
        People.SharingSpouse = P;
        People.SpouseItem = item;
        // This can change the settings of the spouse's item, not just those of this one. It comes
        // first so that the age and amount asked for below follow the correction.
        HoldEnteredStart(item, P, Y0);
        const std::int32_t statusYear = P->TaxStatusYear();
        // Sharing cannot begin before the union: a spouse who reaches the start age in 2026 with a
        // status year of 2030 gives 2030. A status year of 0 counts as this year.
        People.SpouseStartYear = std::max(P->YearAtAge(item->CppAge(0)), statusYear ? statusYear : Y0);
        People.SpouseCPP = item->CalcCPPAmount(false);
      }
    }
    // Equal life expectancies make P neither a survivor here nor a deceased below.
    if (Owner->LifeExp < P->LifeExp && govpension::SpouseStatus(P, lifeYear)) {
      People.Survivor = P;
      // A survivor with a pensions item gets the survivor pension in the projection of that item,
      // where this owner is the Deceased. Paying it here as well would count it twice.
      if (!itemOfP()) People.SurvivorWithout = P;
    }
    if (Owner->LifeExp > P->LifeExp && govpension::SpouseStatus(P, YearOf(P->LifeExp)) && itemOfP()) {
      People.Deceased = P;
      People.DeceasedItem = item;
    }
  }
}

void TOAS_CPP::ProjectOAS(TParticipant* Owner) {
  const TDateTime today = ToFinDate(CurDate);
  const std::int32_t Y0 = YearOf(today);
  const std::int32_t born = YearOf(Owner->Birthday());
  const std::int32_t lifeYear = YearOf(Owner->LifeExp);
  OAS->ClearPays();
  TDateTime normal = Owner->BirthdayDate(65);
  // Despite the setting's name, the stored number is the date of the 65th birthday, taken before
  // the shift by a month below.
  SpecProps().SetValue("NormalOASStartAge", FloatToStrDot(double(normal)));
  const bool starting = govpension::Int(OAS->SpecProps().Values("TYPE"), 0) == 0;
  // TYPE 0 is a pension still to start, normally a month after the 65th birthday: 15 March 2025
  // gives 15 April 2025. Another type is already being received and runs from 1 January of this
  // year.
  if (starting) normal = IncMonth(normal, 1);
  else OASStartDate = EncodeDate(Y0, 1, 1);
  OASStartDate = std::max(OASStartDate, normal);
  OAS->SetdtStart(OASStartDate);
  OAS->SetdtEnd(Owner->LifeExp);
  if (!(OASStartDate > Owner->LifeExp) && OAS->Pays())
    for (std::int32_t y = YearOf(OASStartDate); y <= lifeYear; ++y)
      if (TPay* p = OAS->CreatePay(y, 0, Owner->ID, "")) {
        p->Clear();
        p->AddShare(Owner, 100);
      }
  double F1 = 1, FL = 1;
  GetYearFractions(F1, FL, OAS->dtStart(), OAS->dtEnd());

  // The deferral increase: by month in the first two years after the normal start, else by year.
  double factor = 1;
  if (starting) {
    // WholeMonthsBetween has no sign; the maximum taken above ensures that the start is not before
    // the normal one. From April 2025 to October 2026 are 18 months, so the factor is 1 + 18 *
    // 0.072 / 12 = 1.108. A start three calendar years later gives 1.216.
    const std::int32_t ny = YearOf(normal), sy = YearOf(OASStartDate);
    if (sy == ny || sy == ny + 1)
      factor = 1 + std::max(0.0, WholeMonthsBetween(govpension::FirstOfMonth(normal), govpension::FirstOfMonth(OASStartDate)) * 0.072 / 12);
    else
      factor = 1 + std::max(0.0, (sy - ny) * 0.072);
    // The value holds the amount prorated by residence, with the birth year as the default for the
    // first year of residence. The deferral factor is left out of it and applied to the pays
    // below.
    OAS->SetValue(GetOASValue(govpension::Int(SpecProps().Values("CNDResYear"), born), OASStartDate));
  } else {
    // An amount being received rises once at 75.
    const TDateTime b75 = Owner->BirthdayDate(75);
    int cy, cm, cd;
    DecodeDate(today, cy, cm, cd);
    const TDateTime monthEnd = EncodeDate(cy, cm, DaysInAMonth(cy, cm));
    if (govpension::FirstOfMonth(b75) > OASEnteredDate && b75 < monthEnd) {
      OAS->SetValue(OAS->Value() * 1.1);
      // This stamp keeps the rise from repeating: the birthday's month has begun by now, so its
      // first day is no longer after OASEnteredDate on the next run.
      OASEnteredDate = govpension::Today();
    }
    // A birthday edited across the 75th year's line takes the built-in amount of today.
    if (md->DoingLifeExp.PartyID == Owner->ID && Owner->BirthdayOld != 0 && Owner->BirthdayOld != Owner->fBirthday) {
      if ((Owner->AgeInDateOld(monthEnd) >= 75) != (Owner->AgeInDate(monthEnd) >= 75)) {
        // Replaces the whole amount, including a rise made just above.
        OAS->SetValue(OASBEN(Owner->Birthday(), govpension::Today()));
        OASEnteredDate = govpension::Today();
      }
    }
  }

  // The increase from 75 for a person under 75 today: from July 2022, in the year of turning 75
  // by the months left.
  const bool under75 = Owner->AgeInDate(govpension::Today()) < 75;
  const std::int32_t y75 = Owner->YearAtAge(75);
  const int birthMonth = MonthOf(Owner->Birthday());
  const bool excluded = SpecProps().Values("ExcludeOAS") == "1";
  if (!OAS->Pays()) return;
  const int n = OAS->Pays()->Count();
  for (int i = 0; i < n; ++i) {
    TPay* p = OAS->Pays()->Get(i);
    const std::int32_t y = p->Year();
    double v = OAS->Value() * factor;
    // With 8000 a year and a 75th birthday in April 2030, the extra is 800 * (13 - 4) / 12 = 600
    // in 2030 and 800 from 2031. If the birthday falls in 2022, the later of July and the birth
    // month counts.
    if (y >= 2022 && under75 && Owner->AgeInYear(y) >= 75) {
      double extra = v * 0.1;
      if (y == 2022 || y == y75) extra *= (13.0 - std::max(y == 2022 ? 7 : 1, y == y75 ? birthMonth : 1)) / 12;
      v += extra;
    }
    // The last of several pays covers just its part of the year; a single pay is left whole.
    if (n > 1 && i == n - 1) v *= FL;
    p->SetNomVal(excluded ? 0 : v);
  }
}

void TOAS_CPP::ProjectOrphans(TParticipant* Owner, const TPeople& People) {
  if (!SurvivorsChildCPP || !CPP) return;
  const std::int32_t after = YearOf(Owner->LifeExp) + 1;
  const double benefit = CPP->Value() * kOrphanShare;
  // Items of entry 514 and their descendants. A positive value for the child in a year is what
  // continues the benefit from 18 to 25.
  std::vector<TFinItem*> school;
  {
    TFinItemList l;
    md->FindByEntryID(&l, {514}, false);
    for (TFinItem* it : l) WithDescendants(it, school);
  }
  auto add = [&](std::int32_t y, TParticipant* To) {
    // Several children share one pay per year, so an existing pay is extended with the child's
    // amount instead of being replaced.
    TPay* p = SurvivorsChildCPP->PayByYear(y);
    if (!p) p = NewCPPPay(SurvivorsChildCPP, y, To);
    if (p) p->AddAbsNomVal(To, benefit);
  };
  for (int i = 0; i < md->Participants.Count(); ++i) {
    TParticipant* Ch = md->Participants.Get(i);
    if (!Ch || Ch == Owner || Ch->RelStatus() != 4) continue;
    // A child who turns 18 in 2034 after a death in 2029 is paid for 2030 to 2033 by this loop;
    // the next one takes over in 2034. The money goes to the spouse up to the year before the
    // spouse's life expectancy year, then to the child.
    if (Ch->AgeInYear(after) < 18)
      for (std::int32_t y = after; y <= Ch->YearAtAge(17); ++y) {
        const bool toSpouse = People.Spouse && y < YearOf(People.Spouse->LifeExp);
        add(y, toSpouse ? People.Spouse : Ch);
      }
    if (Ch->AgeInYear(after) <= 25)
      for (std::int32_t y = std::max(Ch->YearAtAge(18), after); y <= Ch->YearAtAge(25); ++y)
        if (PartyValue(school, y, Ch->ID) > 0) add(y, Ch);
  }
}

void TOAS_CPP::ProjectCPP(TParticipant* Owner, TPeople& People) {
  const std::int32_t lifeYear = YearOf(Owner->LifeExp);
  const double own = CalcCPPAmount(false);
  // The cap on own plus survivor pension. It is at least the owner's own amount, which may be
  // above the deferred maximum.
  const double cap = std::max(CalcCPPDeferredAmount(false, kMaxCPP), own);
  const std::int32_t startYear = YearOf(CPPStartDate);
  std::int32_t survStart = startYear;
  double amount = 0;
  // A survivor pension: from a deceased spouse's item, or entered as an item of its own.
  TFinItem* survivorItem = nullptr;
  if (People.Deceased) {
    bool immediate = true;
    People.DeceasedItem->CalcSpouseAmount(People.Deceased, Owner, immediate, amount);
    survStart = YearOf(People.Deceased->LifeExp);
  } else {
    // An entered survivor item counts from its first pay or this year, whichever is later. One
    // year is taken off because the loop below tests y > survStart: a first pay in 2028 gives
    // 2027.
    TFinItemList l;
    md->FindByEntryIDOwned(&l, {1449}, Owner->ID, false);
    for (TFinItem* it : l)
      if (HasPays(it)) {
        survivorItem = it;
        break;
      }
    if (survivorItem)
      survStart = std::max<std::int32_t>(survivorItem->Pays()->Get(0)->Year(), CurYear) - 1;
  }

  ProjectOrphans(Owner, People);

  // Pension sharing: the ratio of the years together to the years since the earlier 18th birthday.
  double R = 0;
  std::int32_t J = 0;
  if (People.SharingSpouse) {
    // J is the first year in which both pensions can run. With J 2030, a union in 1990 and the
    // earlier 18th birthday in 1980, R is 40 / 50 = 0.8.
    J = std::max(std::min(startYear, survStart), People.SpouseStartYear);
    const std::int32_t y18 = std::min(Owner->YearAtAge(18), People.SharingSpouse->YearAtAge(18));
    const std::int32_t statusYear = Owner->TaxStatusYear();
    const std::int32_t T = statusYear ? statusYear : std::int32_t(CurYear);
    // A union after the sharing starts shares nothing (never a negative ratio).
    if (J - y18 > 0) R = std::clamp(double(J - T) / double(J - y18), 0.0, 1.0);
  }
  // Half the difference of the two pensions, weighted by R: own 8000, spouse 12000 and R 0.8 give
  // 1600. It is negative when the owner has the larger pension.
  const double share = (People.SpouseCPP - own) * R / 2;
  const TFinItem* spouseCPP = People.SpouseItem ? People.SpouseItem->CPP : nullptr;
  // Years before the own start get a pay too, as a survivor pension may already run then.
  for (std::int32_t y = std::min(startYear, survStart); y <= lifeYear; ++y) {
    TPay* p = NewCPPPay(CPP, y, Owner);
    if (!p) break;
    double v = 0;
    if (y >= startYear) {
      if (!People.SharingSpouse || y > YearOf(People.SharingSpouse->LifeExp) || y < People.SpouseStartYear) {
        v = own;
      } else if (y == J && People.SpouseItem) {
        int months = 12;
        if (YearOf(CPPStartDate) == y) months = 13 - MonthOf(CPPStartDate);
        else if (spouseCPP && YearOf(People.SpouseItem->CPPStartDate) == y && People.SpouseItem->CPPStartDate > CPPStartDate)
          months = 13 - MonthOf(People.SpouseItem->CPPStartDate);
        // When the owner's pension runs since 2028 and the spouse's starts in October 2030, the
        // first shared year takes 3 of 12 months of the share.
        v = std::nearbyint(own + share / 12 * (startYear < y ? months : 12));
      } else {
        v = std::nearbyint(own + share);
      }
    }
    // For an entered survivor item, amount stays 0 and the item's pay lowers the cap instead: a
    // cap of 16375 with 6000 paid there leaves at most 10375 here.
    if ((People.Deceased || survivorItem) && y > survStart)
      v = std::min(v + amount, cap - (survivorItem ? ItemPayNomValByYear(survivorItem, y) : 0));
    p->SetNomVal(v);
  }

  // The survivor pension paid to a spouse without a pensions item of their own.
  if (People.SurvivorWithout) {
    bool immediate = true;
    double a = 0;
    CalcSpouseAmount(Owner, People.SurvivorWithout, immediate, a);
    if (a > 0)
      for (std::int32_t y = lifeYear + 1; y <= YearOf(People.SurvivorWithout->LifeExp); ++y) {
        // These pays follow the owner's death, so the child can end after the owner's life
        // expectancy; CalcAll takes its end from the last pay.
        TPay* p = CPP->PayByYear(y);
        if (!p) p = NewCPPPay(CPP, y, People.SurvivorWithout);
        if (!p) break;
        p->AddAbsNomVal(People.SurvivorWithout, a);
      }
  }

  // The death benefit, paid to the survivor in the year after the death.
  if (People.Survivor && DeathBenCPP)
    if (TPay* p = NewCPPPay(DeathBenCPP, lifeYear + 1, People.Survivor))
      p->SetNomVal(govpension::Int(CPP->SpecProps().Values("DEATHBEN"), 0));
}

// Must run after ProjectCPP, because the benefit earned here is added to the pays which that step
// made. Clearing comes before the EXADDCONTRIB test so that switching the option off removes the
// old pays.
void TOAS_CPP::ProjectContributions(TParticipant* Owner) {
  if (!AddContribCPP || !PRBCPP || !CPP) return;
  AddContribCPP->ClearPays();
  PRBCPP->ClearPays();
  const std::int32_t lifeYear = YearOf(Owner->LifeExp);
  const TDateTime S = govpension::FirstOfMonth(govpension::Date(CPP->SpecProps().Values("AddConStartDate"), Owner->BirthdayDate(65)));
  const TDateTime E = govpension::Date(CPP->SpecProps().Values("AddConEndDate"), Owner->BirthdayDate(70));
  const std::int32_t sYear = YearOf(S), eYear = YearOf(E);
  const int sMonth = MonthOf(S);
  const int eMonth = MonthOf(E);
  const std::int32_t first = std::max<std::int32_t>(sYear, CurYear);
  if (CPP->SpecProps().Values("EXADDCONTRIB") != "1") return;

  // The earnings that keep contributing: employment (601) and self-employment.
  std::vector<TFinItem*> employed, self;
  TDateTime L = 0;
  {
    TFinItemList l;
    md->FindByEntryID(&l, {601, -2394, -2395, -2396, -2397, -2398}, false);
    for (TFinItem* it : l) {
      (it->Entry() && it->Entry()->EntryID == 601 ? employed : self).push_back(it);
      L = std::max(L, it->dtEnd());
    }
  }
  const int lMonth = L > 0 ? MonthOf(L) : 12;
  double months = 0;  // contribution months counted so far
  for (std::int32_t y = first; y <= lifeYear; ++y) {
    const double maxEarnings = GetCPPMaxEarnings(y, &md->GovInflRate());
    const double emp = std::min(PartyValue(employed, y, Owner->ID), maxEarnings);
    const double slf = std::min(PartyValue(self, y, Owner->ID), maxEarnings);
    const double rate = md->InflateTaxValue(CPPRate, y);
    double con = MaxZero(emp - kBasicExemption) * rate / 2 + MaxZero(slf - kBasicExemption) * rate;
    // A start in April leaves 9 of 12 months. In the end year, earnings that stop in August with
    // contributions ending in May give con / 8 * 5.
    if (y == sYear) con *= (13.0 - sMonth) / 12;
    else if (y == eYear) con = YearOf(L) == y ? con / lMonth * std::min(lMonth, eMonth) : con * eMonth / 12.0;
    if (!(S < L)) con = 0;
    if (con > 0 && y <= eYear)
      if (TPay* p = NewCPPPay(AddContribCPP, y, Owner)) p->SetNomVal(con);
    if (y > eYear + 1) continue;
    // Counts the contribution months up to the end of the year before y. From April 2026 to March
    // 2028 the counts are 0 in 2026, 9 in 2027, 21 in 2028 and 24 in 2029, the last year that adds
    // a benefit.
    if (y == sYear) months = 0;
    else if (y == sYear + 1) months = 13 - sMonth;
    else if (y == eYear + 1) months += eMonth;
    else months += 12;
    if (months == 0 || !(maxEarnings > 0)) continue;
    double B = md->GetAvgYMPEfor5Years(y) * (slf / maxEarnings) / 40 * 0.25 * (months * 0.7 + 100) / 100;
    B = DiscountByValueOverTime(CurYear + 1, y, &md->InflRate(), B);
    if (B > 0)
      for (std::int32_t k = y; k <= lifeYear; ++k) {
        // The benefit earned up to y is added to the pays from y to the end of life, so the
        // amounts of successive years build up.
        TPay* p = CPP->PayByYear(k);
        if (!p) p = NewCPPPay(CPP, k, Owner);
        if (p) p->SetNomVal(p->NomVal() + B);
      }
  }
}

// The order matters: the entered start is corrected before people and amounts are read, and
// contributions come last. Without an owner or model the existing pays stay untouched.
void TOAS_CPP::CalcAll() {
  TParticipant* owner = FindOwner();
  if (!owner || !md) return;
  const std::int32_t Y0 = YearOf(ToFinDate(CurDate));
  const std::int32_t lifeYear = YearOf(owner->LifeExp);
  HoldEnteredStart(this, owner, Y0);
  TPeople people;
  FindPeople(owner, people);
  if (OAS) ProjectOAS(owner);
  // The steps below add to pays they find, so pays left from an earlier run would be counted
  // again.
  for (TFinItem* c : {CPP, ChildCPP, DeathBenCPP, SurvivorsChildCPP})
    if (c) c->ClearPays();
  if (CPP) ProjectCPP(owner, people);

  // Dates: the children end with their last pay (the life expectancy in its year).
  auto endOf = [&](TFinItem* c) -> TDateTime {
    // A last pay in another year than the owner's death, such as a survivor's, ends on 31
    // December. The clamp keeps the year inside the calendar.
    const std::int32_t last = c->GetLastPayYear();
    return last == lifeYear ? owner->LifeExp : EncodeDate(std::clamp(last, 1, 9999), 12, 31);
  };
  TDateTime end = 0;
  for (TFinItem* c : {OAS, CPP})
    if (c && HasPays(c)) {
      c->SetdtEnd(endOf(c));
      end = std::max(end, c->dtEnd());
    }
  SetdtStart(EncodeDate(Y0, 1, 1));
  if (end > 0) SetdtEnd(end);
  if (CPP) CPP->SetdtStart(CPPStartDate);
  int by, bm, bd;
  DecodeDate(owner->Birthday(), by, bm, bd);
  // The other children keep their start year but take the birthday's month and day; 29 February is
  // missing in common years, hence EncodeDateSafe.
  for (TFinItem* c : Children)
    if (c != OAS && c != CPP) c->SetdtStart(EncodeDateSafe(YearOf(c->dtStart()), bm, bd));

  ProjectContributions(owner);
}

}  // namespace zq
