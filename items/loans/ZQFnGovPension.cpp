// Government pensions: the item, its benefit formulas and its yearly projection; the income
// supplement and the US social security benefit.
#include "items/loans/ZQFnGovPension.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

namespace zq {

TItemClass TOAS_CPP::ClassInfo() { return ItemClassOf(icl::TOAS_CPP); }
TItemClass TGIS::ClassInfo() { return ItemClassOf(icl::TGIS); }
TItemClass TUSSocialSecurity::ClassInfo() { return ItemClassOf(icl::TUSSocialSecurity); }

TGovPensionServices& GovPensionServices() {
  static TGovPensionServices calls{
      [](TModelData*, std::int32_t) -> double { ZQ_PENDING("TModelData::GetAvgYMPEfor5Years"); },
      [](TModelData*, std::int32_t) -> double { ZQ_PENDING("GetCPPMaxEarnings"); },
  };
  return calls;
}

std::int32_t WholeMonthsBetween(TDateTime A, TDateTime B) {
  return std::int32_t(std::round(std::abs(double(B) - double(A)) / 30.4375));
}

namespace {

double GpNum(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}
std::int32_t GpInt(const std::string& s, std::int32_t Def) {
  const double v = GpNum(s, Def);
  return std::abs(v) < 1e9 ? std::int32_t(std::trunc(v)) : Def;
}
TDateTime GpDate(const std::string& s, TDateTime Def) {
  const double v = GpNum(s, Def);
  return v >= EncodeDate(1, 1, 1) && v <= EncodeDate(9999, 12, 31) ? TDateTime(std::trunc(v)) : Def;
}
TDateTime FirstOfMonth(TDateTime D) {
  int y, m, d;
  DecodeDate(D, y, m, d);
  return EncodeDate(y, m, 1);
}
TDateTime Today() { return TDateTime(CurDate); }
bool SpouseStatus(const TParticipant* P, std::int32_t Year) {
  const std::uint8_t s = P->TaxStatus(Year);
  return s == 1 || s == 2;
}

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
  CPPPrWorkYearsEnterYear = GpInt(ss.Values("CPPPrWorkYearsEnterYear"), CurYear);
  OASStartDate = GpDate(ss.Values("OASStartDate"), Today());
  CPPStartDate = GpDate(ss.Values("CPPStartDate"), Today());
  OASEnteredDate = GpDate(ss.Values("OASEnteredDate"), 0);
}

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
  fRetAge = -1;
}

void TOAS_CPP::AfterChildEdit(TFinItem* FinItem) {
  TFinItem::AfterChildEdit(FinItem);
  CalcAll();
  NotifyEdit();
  FinishEdit();
}

std::int32_t TOAS_CPP::CppAge(std::int32_t Def) {
  return CPP ? GpInt(CPP->SpecProps().Values("AGE"), Def) : Def;
}
std::int32_t TOAS_CPP::OasStartAge() { return GpInt(SpecProps().Values("OASStartAge"), 65); }

void TOAS_CPP::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  OASEnteredDate = Today();
  CPPPrWorkYears = GetDefPrWorkingYears();
  SetChanged();
  if (OAS) OAS->SetValue(kOASBase);
  const TParty* owner = slOwners && slOwners->Count() > 0 ? slOwners->Get(0)->Party : nullptr;
  if (owner) {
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
  if (TSharesList* own = Ownership && HasPays(Ownership) ? Ownership->Pays()->Get(0) : nullptr; own && own->Count() > 0)
    return dynamic_cast<TParticipant*>(own->Get(0)->Party);
  if (CPP && HasPays(CPP) && CPP->Pays()->Get(0)->Count() > 0)
    return dynamic_cast<TParticipant*>(CPP->Pays()->Get(0)->Get(0)->Party);
  return nullptr;
}

double TOAS_CPP::OASBEN(TDateTime Birthday, TDateTime StartDate) {
  StartDate = std::max(StartDate, Today());
  int by, bm, bd, sy, sm, sd;
  DecodeDate(Birthday, by, bm, bd);
  DecodeDate(StartDate, sy, sm, sd);
  const std::int32_t y75 = by + 75;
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
  if (Value == -1) Value = OAS ? OAS->Value() : 0;
  if (Age == -1) Age = OasStartAge();
  const TDateTime normal = GpDate(SpecProps().Values("NormalOASStartAge"), p->BirthdayDate(65));
  return (std::max(0, Age - p->AgeInYear(YearOf(normal))) * 0.072 + 1) * Value;
}

double TOAS_CPP::GetCPPCoef(std::int32_t Year, std::int32_t Age) {
  if (Age == 65) return 0;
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
  const std::int32_t age = CppAge(0);
  if (fInflate && md) Value = GrowByValueOverTime(CurYear + 1, YearOf(CPPStartDate), &md->GovInflRate(), Value, 0, 1);
  double d = GetCPPCoef(owner->YearAtAge(age), age) * (age - 65) * 12;
  if (age == 65) {
    const TDateTime from = IncMonth(owner->BirthdayDate(65), 1);
    if (WholeMonthsBetween(from, CPPStartDate) >= 1)
      d = GetCPPCoef(owner->YearAtAge(66), 66) * WholeMonthsBetween(FirstOfMonth(from), FirstOfMonth(CPPStartDate));
  }
  return Value + Value * d;
}

double TOAS_CPP::CalcCPPAmount(bool Inflated) {
  if (!CPP) return 0;
  if (GpInt(CPP->SpecProps().Values("TYPE"), 0) == 1) return CPP->Value();
  double v = CalcCPPDeferredAmount(true, CPP->Value());
  if (!Inflated && FindOwner() && md) v = DiscountByValueOverTime(CurYear + 1, YearOf(CPPStartDate), &md->GovInflRate(), v);
  return v;
}

double TOAS_CPP::CalcDefaultCPPBEN() {
  TParticipant* owner = FindOwner();
  if (!owner || !md) {
    if (CPP) CPP->SpecProps().SetValue("CALCVAL", FloatToStrDot(kMaxCPP));
    return kMaxCPP;
  }
  const std::int32_t y65 = owner->YearAtAge(65);
  const double a65 = GovPensionServices().AvgYMPEfor5Years(md, y65);
  TIndDblList e1, e2;
  md->PartyIncomeFullLastYear({601, 602, 608, 613, 614, 806, 807, 808, 7809}, e1, owner->ID);
  md->PartyIncomeFullLastYear({-3524, -3735, -3525, -3526, -3527, -4833}, e2, owner->ID);
  auto inc = [](const TIndDblList& l, std::int32_t y) {
    return l.Contains(y) ? double(l.GetVal(y)) : 0.0;
  };
  const std::int32_t P = CurYear + CPPPrWorkYears - CPPPrWorkYearsEnterYear;
  std::int32_t F = CurYear;
  std::int32_t N = P + y65 - CurYear + 1;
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
    const double M = GovPensionServices().CPPMaxEarnings(md, y);
    if (!(M > 0)) continue;
    const double E1 = inc(e1, y);
    const double E2 = inc(e2, y);
    const double a = a65 * std::min(E1 + E2, M) / M;
    if (y == F) aF = a;
    S += a;
    const double T = S + P * aF;
    const std::int32_t n = P + y - CurYear + 1;
    base = (n > 0 ? (n * T / 40) / n : 0) * 0.25;
    if (y >= 2019) H += a * (y == 2019 ? 0.15 : y == 2020 ? 0.3 : y == 2021 ? 0.5 : y == 2022 ? 0.75 : 1);
    if (y >= 2024) {
      const double U = M * (y == 2024 ? 1.07 : 1.14);
      K1 += a65 * (std::max(0.0, std::min(U - M, E1 - M)) * 0.04) / M;
      K2 += a65 * (std::max(0.0, std::min(U - M, E2 - M)) * 0.08) / M;
      t1 = K1 * 12 / 40 * 0.3333;
      t2 = K2 * 12 / 40 * 0.3333;
    }
  }
  const double enh = (N > 0 ? H / N : 0) * 0.0833;
  const double r = std::trunc(DiscountByValueOverTime(CurYear + 1, y65, &md->GovInflRate(), base + enh + t1 + t2));
  if (CPP) CPP->SpecProps().SetValue("CALCVAL", FloatToStrDot(r));
  return r;
}

void TOAS_CPP::CalcSpouseAmount(TParticipant* Owner, TParticipant* Spouse, bool& Immediate, double& Amount) {
  Immediate = true;
  Amount = 0;
  if (!Owner || !Spouse || !CPP) return;
  if (Spouse->AgeInYear(YearOf(Owner->LifeExp)) >= 65)
    Amount = CPP->Value() * 0.6;
  else
    Amount = CalcCPPAmount(false) * 0.375 + (CPP->Value() > 1 ? 213 * 12 : 0);
}

bool TOAS_CPP::ChildIsBeneficiary(TParticipant* Owner, TParticipant* Participant) {
  if (!Owner || !Participant || !md) return false;
  const int age = Participant->AgeInYear(YearOf(Owner->LifeExp));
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

std::int32_t TOAS_CPP::GetNumBerOfYearsCNDRes(std::int32_t PfYear, TDateTime PBirthday) {
  return PfYear - GpInt(SpecProps().Values("CNDResYear"), YearOf(PBirthday));
}

std::int32_t TOAS_CPP::GetDefPrWorkingYears() {
  const TParticipant* owner = FindOwner();
  if (!owner) return 0;
  const std::int32_t Y = owner->YearAtAge(CppAge(0));
  return std::max(0, std::min(GetNumBerOfYearsCNDRes(CurYear, owner->Birthday()) + 1, 40) - std::max(0, Y - CurYear + 1));
}

void TOAS_CPP::AdjustCndResYear(TDateTime NewBirthday, TDateTime OldBirthday) {
  const std::string v = SpecProps().Values("CNDResYear");
  if (v.empty()) return;
  const std::int32_t y = GpInt(v, 0);
  if (y == YearOf(OldBirthday) || y < YearOf(NewBirthday)) SpecProps().SetValue("CNDResYear", std::to_string(YearOf(NewBirthday)));
}

std::int32_t TOAS_CPP::RetAge() {
  if (fRetAge == -1) fRetAge = std::min(OasStartAge(), CppAge(65));
  return fRetAge;
}

void TOAS_CPP::SetRetAge(std::int32_t Value) {
  fRetAge = Value;
  const TParticipant* p = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
  if (!p) return;
  const std::string text = std::to_string(Value);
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
// The yearly projection

void TOAS_CPP::CalcAll() {
  TParticipant* owner = FindOwner();
  if (!owner || !md) return;
  const TDateTime today = ToFinDate(CurDate);
  const std::int32_t Y0 = YearOf(today);
  const std::int32_t born = YearOf(owner->Birthday());
  const std::int32_t lifeYear = YearOf(owner->LifeExp);
  // 1.
  if (CPP && GpInt(CPP->SpecProps().Values("TYPE"), 0) == 1 && born + CppAge(0) > Y0) {
    CPP->SpecProps().SetValue("AGE", std::to_string(Y0 - born));
    CPPStartDate = IncMonth(owner->BirthdayDate(Y0 - born), 1);
  }
  // 2. The spouse, a survivor and a deceased spouse.
  TParticipant *survivor = nullptr, *survivorWithout = nullptr, *deceased = nullptr;
  TOAS_CPP* deceasedItem = nullptr;
  auto itemOf = [&](const TParticipant* P) -> TOAS_CPP* {
    TOAS_CPP* found = nullptr;
    md->ForEachItem([&](TFinItem* it) {
      if (auto* g = ItemAs<TOAS_CPP>(it); g && !found && g != this && g->FindOwner() == P) found = g;
    });
    return found;
  };
  for (int i = 0; i < md->Participants.Count(); ++i) {
    TParticipant* P = md->Participants.Get(i);
    if (!P || P == owner) continue;
    if (owner->LifeExp < P->LifeExp && SpouseStatus(P, lifeYear)) {
      survivor = P;
      if (!itemOf(P)) survivorWithout = P;
    }
    if (owner->LifeExp > P->LifeExp && SpouseStatus(P, YearOf(P->LifeExp)))
      if (TOAS_CPP* g = itemOf(P)) {
        deceased = P;
        deceasedItem = g;
      }
  }
  // 3. Old-age security.
  if (OAS) {
    OAS->ClearPays();
    TDateTime normal = owner->BirthdayDate(65);
    const bool starting = GpInt(OAS->SpecProps().Values("TYPE"), 0) == 0;
    if (starting) normal = IncMonth(normal, 1);
    else OASStartDate = EncodeDate(Y0, 1, 1);
    SpecProps().SetValue("NormalOASStartAge", FloatToStrDot(double(owner->BirthdayDate(65))));
    OASStartDate = std::max(OASStartDate, normal);
    OAS->SetdtStart(OASStartDate);
    OAS->SetdtEnd(owner->LifeExp);
    if (!(OASStartDate > owner->LifeExp) && OAS->Pays()) {
      for (std::int32_t y = YearOf(OASStartDate); y <= lifeYear; ++y)
        if (TPay* p = OAS->CreatePay(y, 0, owner->ID, "")) {
          p->Clear();
          p->AddShare(owner, 100);
        }
    }
    double F1 = 1, FL = 1;
    GetYearFractions(F1, FL, OAS->dtStart(), OAS->dtEnd());
    // 4.
    double factor = 1;
    if (starting) {
      const std::int32_t ny = YearOf(normal), sy = YearOf(OASStartDate);
      if (sy == ny || sy == ny + 1)
        factor = 1 + std::max(0.0, WholeMonthsBetween(FirstOfMonth(normal), FirstOfMonth(OASStartDate)) * 0.072 / 12);
      else
        factor = 1 + std::max(0.0, (sy - ny) * 0.072);
      OAS->SetValue(GetOASValue(GpInt(SpecProps().Values("CNDResYear"), born), OASStartDate));
    } else {
      const TDateTime b75 = owner->BirthdayDate(75);
      int cy, cm, cd;
      DecodeDate(today, cy, cm, cd);
      const TDateTime monthEnd = EncodeDate(cy, cm, DaysInAMonth(cy, cm));
      if (FirstOfMonth(b75) > OASEnteredDate && b75 < monthEnd) {
        OAS->SetValue(OAS->Value() * 1.1);
        OASEnteredDate = Today();
      }
    }
    // 5.
    const bool under75 = owner->AgeInDate(Today()) < 75;
    const std::int32_t y75 = owner->YearAtAge(75);
    int bby, bbm, bbd;
    DecodeDate(owner->Birthday(), bby, bbm, bbd);
    if (OAS->Pays()) {
      const int n = OAS->Pays()->Count();
      for (int i = 0; i < n; ++i) {
        TPay* p = OAS->Pays()->Get(i);
        const std::int32_t y = p->Year();
        double v = OAS->Value() * factor;
        if (y >= 2022 && under75 && owner->AgeInYear(y) >= 75) {
          double extra = v * 0.1;
          if (y == 2022 || y == y75) {
            const int a = y == 2022 ? 7 : 1;
            const int b = y == y75 ? bbm : 1;
            extra *= (13.0 - std::max(a, b)) / 12;
          }
          v += extra;
        }
        if (n > 1 && i == n - 1) v *= FL;
        if (SpecProps().Values("ExcludeOAS") == "1") v = 0;
        p->SetNomVal(v);
      }
    }
  }
  // 6. Public pension plan.
  for (TFinItem* c : {CPP, ChildCPP, DeathBenCPP, SurvivorsChildCPP})
    if (c) c->ClearPays();
  if (CPP) {
    const double own = CalcCPPAmount(false);
    const double cap = std::max(CalcCPPDeferredAmount(false, kMaxCPP), own);
    const std::int32_t startYear = YearOf(CPPStartDate);
    std::int32_t survStart = startYear;
    double amount = 0;
    if (deceased) {
      bool immediate = true;
      deceasedItem->CalcSpouseAmount(deceased, owner, immediate, amount);
      survStart = YearOf(deceased->LifeExp);
    }
    const std::int32_t ruleNo = GpInt(CPP->SpecProps().Values("RuleNo"), 1);
    const std::int32_t ruleVal = GpInt(CPP->SpecProps().Values("RuleVal"), 0);
    // 9. Own pension (pension sharing between spouses is not applied here), with the survivor
    // pension from a deceased spouse within the cap.
    for (std::int32_t y = std::min(startYear, survStart); y <= lifeYear; ++y) {
      TPay* p = CPP->CreatePay(y, 0, owner->ID, "");
      if (!p) break;
      p->Clear();
      p->AddShare(owner, 100);
      p->SetRuleNo(ruleNo);
      p->SetRuleVal(ruleVal);
      double v = y >= startYear ? std::nearbyint(own) : 0;
      if (deceased && y > survStart) v = std::min(v + amount, cap);
      p->SetNomVal(v);
    }
    // 10. The survivor pension paid to a spouse without an item of their own.
    if (survivorWithout) {
      bool immediate = true;
      double a = 0;
      CalcSpouseAmount(owner, survivorWithout, immediate, a);
      if (a > 0)
        for (std::int32_t y = lifeYear + 1; y <= YearOf(survivorWithout->LifeExp); ++y) {
          TPay* p = CPP->PayByYear(y);
          if (!p) p = CPP->CreatePay(y, 0, survivorWithout->ID, "");
          if (!p) break;
          p->AddAbsNomVal(survivorWithout, a);
        }
    }
  }
  // 11. Death benefit.
  if (survivor && DeathBenCPP && CPP) {
    if (TPay* p = DeathBenCPP->CreatePay(lifeYear + 1, 0, survivor->ID, "")) {
      p->Clear();
      p->AddShare(survivor, 100);
      p->SetNomVal(GpInt(CPP->SpecProps().Values("DEATHBEN"), 0));
      p->SetRuleNo(GpInt(DeathBenCPP->SpecProps().Values("RuleNo"), 1));
      p->SetRuleVal(GpInt(DeathBenCPP->SpecProps().Values("RuleVal"), 0));
    }
  }
  // 12. Dates.
  auto endOf = [&](TFinItem* c) -> TDateTime {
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
  int bby, bbm, bbd;
  DecodeDate(owner->Birthday(), bby, bbm, bbd);
  for (TFinItem* c : Children)
    if (c != OAS && c != CPP) c->SetdtStart(EncodeDateSafe(YearOf(c->dtStart()), bbm, bbd));
}

// ---------------------------------------------------------------------------------------------
// Income supplement

void TGIS::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  SetChanged();
  const TParty* owner = slOwners && slOwners->Count() > 0 ? slOwners->Get(0)->Party : nullptr;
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
    if (YearOf(start) > first) start = IncMonth(start, -12);
    SetdtStart(start);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// US social security

void TUSSocialSecurity::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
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
  Income->ClearPays();
  if (Pays())
    for (const TPay* p : *Pays()) {
      auto c = p->Clone();
      if (ConvertFromUS && SUSRate > 0) c->SetNomVal(c->NomVal() / SUSRate);
      Income->AddPay(std::move(c));
    }
  return result;
}

}  // namespace zq
