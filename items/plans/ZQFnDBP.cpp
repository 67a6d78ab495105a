// The defined benefit pension plan item: settings, role children, creation, editing reactions,
// start of the pension, indexation lists, successors and the commuted transfer's factor.
#include "items/plans/ZQFnDBP.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// Keeps the settings of a defined benefit plan and of its commuted transfer, and answers the date,
// age and limit questions that depend on them. DecodeSpecProps turns the text properties into
// fields and EncodeSpecProps writes them back under the same keys; AfterLoaded binds the role
// children to pointers that the editing reactions and queries use. A new plan first gets dates
// from its member's birthday and life expectancy, then fixed starting values, then the base
// class's creation, and is encoded last. The transfer item caps its value with an age factor from
// the table here.
double DbNum(const TStringList& s, const std::string& Key, double Def) {
  const double v = StrToFloatDefDot(s.Values(Key), Def);
  return std::isfinite(v) ? v : Def;
}

std::int32_t DbInt(const TStringList& s, const std::string& Key, std::int32_t Def) {
  return StrToIntDef(s.Values(Key), Def);
}

// Any nonzero integer counts as set; a missing or unreadable text counts as not set.
bool DbFlag(const TStringList& s, const std::string& Key) { return DbInt(s, Key, 0) != 0; }

std::string DbStr(double v) { return FloatToStrDot(v); }

// A delimited array text; a damaged one reads as empty.
template <class T>
void DbArray(const std::string& Text, std::vector<T>& Out) {
  Out.clear();
  if (Text.empty()) return;
  try {
    if constexpr (std::is_same_v<T, double>) StrToDblArray(Text, Out);
    else StrToIntArray(Text, Out);
  } catch (const std::exception&) {
    // Drops whatever was parsed before the failure, so a list is never half filled.
    Out.clear();
  }
}

// The transfer factors by age 49 to 96.
constexpr double kDbFactors[] = {
    9.0,                               // 49
    9.4,  9.6,  9.8,  10.0, 10.2,      // 50-54
    10.4, 10.6, 10.8, 11.0, 11.3,      // 55-59
    11.5, 11.7, 12.0, 12.2, 12.4,      // 60-64
    12.4, 12.0, 11.7, 11.3, 11.0,      // 65-69
    10.6, 10.3, 10.1, 9.8,  9.4,       // 70-74
    9.1,  8.7,  8.4,  8.0,  7.7,       // 75-79
    7.3,  7.0,  6.7,  6.4,  6.1,       // 80-84
    5.8,  5.5,  5.2,  4.9,  4.7,       // 85-89
    4.4,  4.2,  3.9,  3.7,  3.5,       // 90-94
    3.2,  3.0,                         // 95-96
};

// The table index is the age less 49, so 72 reads entry 23, which is 10.1. The two bounds keep the
// index inside the table.
double DbFactorAt(int Age) {
  if (Age < 49) return 9.0;
  if (Age > 96) return 3.0;
  return kDbFactors[Age - 49];
}

TDateTime BirthdayAt(TDateTime Birthday, int Age) {
  int y, m, d;
  DecodeDate(Birthday, y, m, d);
  y += Age;
  // A birthday on 29 February falls on the 28th in a common year, because EncodeDate needs a day
  // that exists: born 29 February 1960, age 65 is reached on 28 February 2025.
  if (m == 2 && d == 29 && !IsLeapYear(y)) d = 28;
  return EncodeDate(y, m, d);
}

}  // namespace

double DBPTransferFactor(TDateTime Birthday, TDateTime TransferDate) {
  // The time of day is dropped so that a transfer on the birthday itself compares as equal to it.
  const TDateTime date = std::trunc(TransferDate);
  int by, bm, bd;
  DecodeDate(Birthday, by, bm, bd);
  // The age reached at the first birthday on or after the date.
  int a = YearOf(date) - by;
  // The year difference is the age reached in the calendar year; once that birthday has passed,
  // the next one counts. Born 1 March 1960 with a transfer on 1 July 2020, a goes from 60 to 61.
  if (BirthdayAt(Birthday, a) < date) ++a;
  if (a < 49) return 9.0;
  if (a > 96) return 3.0;
  const double d = date - BirthdayAt(Birthday, a - 1);
  return DbFactorAt(a) + d * (DbFactorAt(a + 1) - DbFactorAt(a)) / 365;
}

TItemClass TDBP::ClassInfo() { return ItemClassOf(icl::TDBP); }
TItemClass TDBPCommute::ClassInfo() { return ItemClassOf(icl::TDBPCommute); }

double TDBP::ApplyServYears(double ServiceYears, double Value) { return Value * ServiceYears; }

// ---------------------------------------------------------------------------------------------
// Settings

void TDBP::DecodeSpecProps() {
  TRetPlan::DecodeSpecProps();
  const TStringList& s = *lSpecProps;
  WdStartDt = DbNum(s, "WdStartDt", 0);
  BenCalcType = DbInt(s, "BENCALCTYPE", 0);
  PACalcType = DbInt(s, "PACALCTYPE", 0);
  BenInpType = DbInt(s, "BENINPTYPE", 0);
  BenBSalRate = DbNum(s, "BENBSALRATE", 0);
  BenESalRate = DbNum(s, "BENESALRATE", 0);
  // A missing key gives -1, which matches none of the contribution types tested here, while a new
  // plan starts with type 0.
  ConType = DbInt(s, "CONTYPE", -1);
  ConSalPcnt = DbNum(s, "CONSALPCNT", 0);
  ConBSalRate = DbNum(s, "CONBSALRATE", 0);
  ConESalRate = DbNum(s, "CONESALRATE", 0);
  ConCurVal = DbNum(s, "CONCURVAL", 0);
  CppType = DbInt(s, "CPPTYPE", 0);
  // This value and the factor after it default to 100 rather than 0, so plans stored without the
  // keys keep a full percentage.
  CppVal = DbNum(s, "CPPVAL", 100);
  CppFac = DbNum(s, "CPPFAC", 100);
  ErbRate1 = DbNum(s, "ERB_RATE1", 0);
  ErbAge1 = DbNum(s, "ERB_AGE1", 0);
  ErbRate2 = DbNum(s, "ERB_RATE2", 0);
  ErbUrAge0 = DbNum(s, "ERB_UR_AGE0", 0);
  ErbUrAge1 = DbNum(s, "ERB_UR_AGE1", 0);
  ErbUrYears1 = DbNum(s, "ERB_UR_YEARS1", 0);
  ErbUrAge2 = DbNum(s, "ERB_UR_AGE2", 0);
  ErbUrFactor2 = DbNum(s, "ERB_UR_FACTOR2", 0);
  ErbUrYears3 = DbNum(s, "ERB_UR_YEARS3", 0);
  isErbUr0 = DbFlag(s, "ERB_UR0");
  isErbUr1 = DbFlag(s, "ERB_UR1");
  isErbUr2 = DbFlag(s, "ERB_UR2");
  isErbUr3 = DbFlag(s, "ERB_UR3");
  FlatBen = DbNum(s, "FLATBEN", 0);
  PrevEmpIncome = DbNum(s, "PREVEMPINC", 0);
  FullBenDt = DbNum(s, "FULLBENDATE", 0);
  IncFinal = DbInt(s, "INCFINAL", 1);
  IncBest = DbInt(s, "INCBEST", 1);
  isConBonus = DbFlag(s, "BONUS");
  isCPP = DbFlag(s, "CPP");
  ManualBenefCalc = DbFlag(s, "ManualBenefCalc");
  DbArray(s.Values("ManualBenefits"), ManualBenefits);
  isOverride = DbFlag(s, "OVERRIDE");
  DbArray(s.Values("BenOvrdVals"), OverrideVals);
  isTopUp = DbFlag(s, "TOPUP");
  TopUpDBPID = DbInt(s, "TOPUPDBP", 0);
  NormRetDt = DbNum(s, "NORMRETDATE", 0);
  PlnStartDt = DbNum(s, "PLNSTART", 0);
  PlnEndDt = DbNum(s, "PLNEND", 0);
  SuccType = DbInt(s, "SUCCTYPE", 0);
  Succ0Type = DbInt(s, "SUCC0TYPE", 0);
  SuccVal0 = DbNum(s, "SUCCVAL0", 0);
  SuccVal1 = DbNum(s, "SUCCVAL1", 0);
  SuccPostVal = DbNum(s, "SUCCPOSTVAL", 0);
  ContribStartYear = DbInt(s, "CONTRIBSTARTYEAR", 0);
  ContribEndYear = DbInt(s, "CONTRIBENDYEAR", 0);
  DbArray(s.Values("BenIndTypes"), IndTypes);
  DbArray(s.Values("BenIndVals"), IndVals);
}

// Each key written here must keep the spelling DecodeSpecProps reads, or the setting falls back to
// its default at the next load.
void TDBP::EncodeSpecProps() {
  TRetPlan::EncodeSpecProps();
  TStringList& s = *lSpecProps;
  auto num = [&](const char* k, double v) { s.SetValue(k, DbStr(v)); };
  auto inty = [&](const char* k, std::int32_t v) { s.SetValue(k, std::to_string(v)); };
  auto flag = [&](const char* k, bool v) { s.SetValue(k, v ? "1" : "0"); };
  num("WdStartDt", WdStartDt);
  inty("BENCALCTYPE", BenCalcType);
  inty("PACALCTYPE", PACalcType);
  inty("BENINPTYPE", BenInpType);
  num("BENBSALRATE", BenBSalRate);
  num("BENESALRATE", BenESalRate);
  inty("CONTYPE", ConType);
  num("CONSALPCNT", ConSalPcnt);
  num("CONBSALRATE", ConBSalRate);
  num("CONESALRATE", ConESalRate);
  num("CONCURVAL", ConCurVal);
  inty("CPPTYPE", CppType);
  num("CPPVAL", CppVal);
  num("CPPFAC", CppFac);
  num("ERB_RATE1", ErbRate1);
  num("ERB_AGE1", ErbAge1);
  num("ERB_RATE2", ErbRate2);
  num("ERB_UR_AGE0", ErbUrAge0);
  num("ERB_UR_AGE1", ErbUrAge1);
  num("ERB_UR_YEARS1", ErbUrYears1);
  num("ERB_UR_AGE2", ErbUrAge2);
  num("ERB_UR_FACTOR2", ErbUrFactor2);
  num("ERB_UR_YEARS3", ErbUrYears3);
  flag("ERB_UR0", isErbUr0);
  flag("ERB_UR1", isErbUr1);
  flag("ERB_UR2", isErbUr2);
  flag("ERB_UR3", isErbUr3);
  num("FLATBEN", FlatBen);
  num("PREVEMPINC", PrevEmpIncome);
  num("FULLBENDATE", FullBenDt);
  inty("INCFINAL", IncFinal);
  inty("INCBEST", IncBest);
  flag("BONUS", isConBonus);
  flag("CPP", isCPP);
  flag("ManualBenefCalc", ManualBenefCalc);
  s.SetValue("ManualBenefits", DblArrayToStr(ManualBenefits, ';'));
  flag("OVERRIDE", isOverride);
  s.SetValue("BenOvrdVals", DblArrayToStr(OverrideVals, ';'));
  flag("TOPUP", isTopUp);
  inty("TOPUPDBP", TopUpDBPID);
  num("NORMRETDATE", NormRetDt);
  num("PLNSTART", PlnStartDt);
  num("PLNEND", PlnEndDt);
  inty("SUCCTYPE", SuccType);
  inty("SUCC0TYPE", Succ0Type);
  num("SUCCVAL0", SuccVal0);
  num("SUCCVAL1", SuccVal1);
  num("SUCCPOSTVAL", SuccPostVal);
  inty("CONTRIBSTARTYEAR", ContribStartYear);
  inty("CONTRIBENDYEAR", ContribEndYear);
  s.SetValue("BenIndTypes", IntArrayToStr(IndTypes, ';'));
  s.SetValue("BenIndVals", DblArrayToStr(IndVals, ';'));
  // Derived from ConCurVal and not read back by DecodeSpecProps; for contribution types other than
  // 0 and 3 it is written as 0, though CONCURVAL still keeps the amount.
  s.SetValue("CVTTL", ConType == 0 || ConType == 3 ? DbStr(ConCurVal) : "0");
}

// ---------------------------------------------------------------------------------------------
// Roles, creation and reactions

void TDBP::BindDBPRole(TFinItem* c) {
  // An item without an entry gets 0, which matches no role.
  const std::int32_t no = c->Entry() ? c->Entry()->ItemClassNo : 0;
  if (auto* dc = ItemAs<TDBPCommute>(c)) DBPCommute = dc;
  else if (no == -42) Insurance = c;
  else if (no == -43) PastInc = c;
  else if (no == -67) GovernmentPension = c;
}

void TDBP::AfterLoaded() {
  TRetPlan::AfterLoaded();
  // The pointers are borrowed from Children, so they are cleared before binding; otherwise a role
  // whose child has gone would keep its old address.
  Insurance = PastInc = GovernmentPension = nullptr;
  DBPCommute = nullptr;
  for (TFinItem* c : Children) BindDBPRole(c);
}

// Searched afresh on each call instead of being bound as a role, so a child that becomes excluded
// stops counting at once.
TFinItem* TDBP::FindAddContrib() const {
  for (TFinItem* c : Children)
    if (!c->isExclude() && c->Entry() && c->Entry()->ItemClassNo == -49) return c;
  return nullptr;
}

// The owner comes first, then the participant with the item's party ID; the result is null when
// neither is found, and callers have to check it.
TParticipant* TDBP::Member() {
  if (TParticipant* o = const_cast<TDBP*>(this)->FindOwner()) return o;
  return md ? md->Participants.FindByID(GetPartyId()) : nullptr;
}

void TDBP::InitPersonProps(TParticipant* Party) {
  if (!Party) return;
  // A member not expected to reach 65 gets the start and end dates from the age at life expectancy
  // instead.
  const std::int32_t leAge = std::min(Party->AgeInDate(Party->LifeExp), 65);
  // The first day of the month after the birthday: 10 May 2030 gives 1 June 2030, and a birthday
  // on 1 May also moves to 1 June.
  WdStartDt = IncMonth(EncodeDate(YearOf(Party->BirthdayDate(leAge)), MonthOf(Party->BirthdayDate(leAge)), 1), 1);
  PlnEndDt = Party->BirthdayDate(leAge);
  // Service cannot run past the last year with employment income, when such a list is present.
  if (ylEmpIncome && !ylEmpIncome->Empty())
    PlnEndDt = std::min<TDateTime>(PlnEndDt, EncodeDate(ylEmpIncome->LastInd(), 12, 31));
  const TDateTime at65 = Party->BirthdayDate(65);
  NormRetDt = IncMonth(EncodeDate(YearOf(at65), MonthOf(at65), 1), 1);
  if (!md) return;
  const std::int32_t leYear = Party->LifeExpYear();
  for (int i = 0; i < md->Participants.Count(); ++i) {
    TParticipant* p = md->Participants.Get(i);
    if (!p || p == Party || p->ID <= 0) continue;
    const std::uint8_t ts = p->TaxStatus(leYear);
    // The successor is the first other participant with tax status 1 or 2 in the member's last
    // year who lives at least as long; the loop stops there, so the order of the participants
    // decides.
    if ((ts == 1 || ts == 2) && p->LifeExp >= Party->LifeExp) {
      TSharesList succ;
      succ.AddShare(p, 100);
      lSpecProps->SetValue("SUCCPPL", succ.AsString());
      break;
    }
  }
}

void TDBP::AfterNewCreated(TSharesList* slOwners) {
  TParticipant* owner = nullptr;
  // An owner that is not a participant gives null here, and InitPersonProps then leaves the dates
  // and the successor alone.
  if (slOwners && slOwners->Count() > 0) owner = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party);
  // Cleared before InitPersonProps, which would otherwise cap the plan's end by the income years
  // already in the list.
  if (owner && !ylEmpIncome->Empty()) ylEmpIncome->Clear();
  InitPersonProps(owner);
  BenCalcType = 0;
  PACalcType = 0;
  BenInpType = 1;
  BenBSalRate = 1;
  BenESalRate = 1.25;
  ConType = 0;
  ConSalPcnt = 100;
  const bool quick = md && md->isQuickPlan;
  ConBSalRate = quick ? 0 : 7;
  ConESalRate = quick ? 0 : 8.5;
  ErbRate1 = 0.5;
  ErbAge1 = 60;
  ErbRate2 = 0.25;
  ErbUrAge0 = 62;
  ErbUrAge1 = 60;
  ErbUrYears1 = 10;
  ErbUrAge2 = 55;
  ErbUrFactor2 = 85;
  ErbUrYears3 = 30;
  isErbUr0 = true;
  isErbUr1 = isErbUr2 = isErbUr3 = false;
  IncFinal = 3;
  IncBest = 5;
  PlnStartDt = dtStart();
  SuccType = Succ0Type = 0;
  SuccVal0 = 6;
  SuccVal1 = 100000;
  SuccPostVal = 60;
  ContribStartYear = ContribEndYear = 0;
  // Both texts are read before the base class's creation step so that it cannot change what is
  // used after it; the successor list found by InitPersonProps is then put back.
  const std::string succ = lSpecProps->Values("SUCCPPL");
  const std::string overrideSet = lSpecProps->Values("OVERRIDE");
  TRetPlan::AfterNewCreated(slOwners);
  // Just the text 0 turns the override off here, unlike DbFlag, which needs a nonzero number to
  // turn it on.
  isOverride = overrideSet != "0";
  lSpecProps->SetValue("SUCCPPL", succ);
  // The ownership runs to the end of the calendar year in which MaxDtEnd falls, so the last year
  // is covered whole.
  if (Ownership) {
    const TDateTime end = MaxDtEnd();
    if (end > 0) Ownership->SetdtEnd(EncodeDate(YearOf(end), 12, 31));
  }
  if (RetWD) RetWD->MarkUnchanged();  // new pension payments start as not edited
  // Comes last so that the texts match the final fields, including the override flag settled
  // above.
  EncodeSpecProps();
}

void TDBP::AfterChildEdit(TFinItem* FinItem) {
  // A null item stands for a change of no particular child: the income list is emptied and the
  // base class handles it as an edit of the ownership.
  if (!FinItem) {
    if (ylEmpIncome) ylEmpIncome->Clear();
    TRetPlan::AfterChildEdit(Ownership);
    return;
  }
  // An edit of the additional contribution recalculates the whole plan and skips the base class's
  // reaction.
  if (FinItem == FindAddContrib()) {
    ApplyRate();
    FinishEdit();
    return;
  }
  TRetPlan::AfterChildEdit(FinItem);
}

void TDBP::AfterChildDelete(TFinItem* FinItem) {
  // Compared before the base class runs, while the pointer still refers to the child being
  // deleted.
  const bool commute = FinItem && FinItem == DBPCommute;
  TRetPlan::AfterChildDelete(FinItem);
  if (commute) {
    // Cleared before the recalculation, so that ApplyRate does not reach the removed transfer
    // through this pointer.
    DBPCommute = nullptr;
    ApplyRate();
  }
}

void TDBP::AfterMonthChanged() {
  if (!Status().Contains(isDirty)) ApplyRate();
}

// ---------------------------------------------------------------------------------------------
// Queries

std::int32_t TDBP::CalcWDSTARTYear() {
  // The tests run in order of precedence: contribution type 2 wins over the override, and the
  // override wins over the benefit input type.
  const std::int32_t planYear = YearOf(ToFinDate(CurDate));
  if (ConType == 2) return planYear;
  if (isOverride) return YearOf(WdStartDt);
  if (BenInpType != 1) return planYear;
  // The pension starts no later than the year of the month after normal retirement. With NormRetDt
  // on 1 December 2030 that month is January 2031, so a WdStartDt in 2032 still gives 2031.
  return std::min(YearOf(WdStartDt), YearOf(IncMonth(NormRetDt, 1)));
}

std::int32_t TDBP::CalcWDSTARTMonth() {
  // January goes with exactly those settings for which CalcWDSTARTYear answers with the plan year.
  if (ConType == 2 || (BenInpType != 1 && !isOverride)) return 1;
  return MonthOf(WdStartDt);
}

double TDBP::MaxBenKoef(std::int32_t Year) {
  // Without a model the limit is inflated by its own rule, with no model data to draw on.
  return md ? md->InflateTaxValue(DBPensionLimit, Year) : DBPensionLimit.InflateValueToYear(Year, nullptr, nullptr);
}

// Past its end each list repeats its last entry, separately from the other: with types 1 and 2,
// index 5 gives rule 2. A negative index or an empty list gives 0.
void TDBP::GetBenPayRule(std::int32_t Index, std::int32_t& Rule, double& Value) const {
  Rule = 0;
  Value = 0;
  if (Index < 0) return;
  if (!IndTypes.empty()) Rule = IndTypes[std::min<std::size_t>(std::size_t(Index), IndTypes.size() - 1)];
  if (!IndVals.empty()) Value = IndVals[std::min<std::size_t>(std::size_t(Index), IndVals.size() - 1)];
}

bool TDBP::DiesPreRet() {
  if (BenInpType != 1) return false;
  TParticipant* o = Member();
  if (!o) return false;
  // The year of the 65th birthday stands in until the first enabled pay above zero is found; the
  // search takes the pays in list order.
  std::int32_t firstPension = YearOf(o->Birthday()) + 65;
  if (RetWD && RetWD->Pays())
    for (TPay* p : *RetWD->Pays())
      if (p->Enabled() && p->NomVal() > 0) {
        firstPension = p->Year();
        break;
      }
  const std::int32_t le = o->LifeExpYear();
  // Both comparisons are strict, so a member whose last year is also the first pension year does
  // not count as dying before retirement.
  return le < YearOf(NormRetDt) && le < firstPension;
}

// The value passes through the first pension pay to pick up that pay's own conversion in FullVal.
// This is not a pure query: the pay keeps Value as its amount afterwards.
double TDBP::GetDBPBeneftValue(double Value) {
  if (!RetWD || !RetWD->Pays() || RetWD->Pays()->Empty()) return Value;
  TPay* p = RetWD->Pays()->Get(0);
  p->SetNomVal(Value);
  return p->FullVal();
}

void TDBP::SetSuccPayType(std::int32_t Type, std::int32_t Type0, std::int32_t TransItemID,
                          std::int32_t TransEntryID) {
  SuccType = Type;
  Succ0Type = Type0;
  if (!md) return;
  // Type decides first, and Type0 matters only when Type is neither 1 nor 2; with Type0 at 0 the
  // lump sum remains.
  TSuccPayType code = SPT_LumpSum;
  if (Type == 2) code = SPT_GovPension;
  else if (Type == 1) code = SPT_LifeIns;
  else if (Type0 != 0) code = SPT_Transfer;
  std::string props = "*" + std::to_string(int(code));
  // The entry ID goes before the item ID, the reverse of the parameter order.
  if (code == SPT_Transfer) props += "*" + std::to_string(TransEntryID) + "*" + std::to_string(TransItemID);
  TSharesList succ;
  succ.SetAsString(lSpecProps->Values("SUCCPPL"), md->Participants);
  // Every successor receives the same payment choice, replacing the one held before.
  for (int i = 0; i < succ.Count(); ++i) succ.Get(i)->Props = props;
  // The receivers of the old choice give back what they took; the beneficiaries follow the lists.
  const std::string cont = lSpecProps->Values("SUCCPPLC");
  SetSuccPpl(succ.AsString(), cont.empty() ? nullptr : &cont);
}

void TDBP::LoadTransItems(bool AllPossible) {
  TRetPlan::LoadTransItems(AllPossible);
  // Narrows the base class's list to LIRA and LIRRSP plans. The class is tested first, so the plan
  // type is asked only of retirement savings items.
  std::erase_if(TransItems, [](const TRetPlanTransItem& t) {
    if (!ItemAs<TRRSP>(t.Item)) return true;
    const TRRSPType type = RRSPTypeOf(t.Item);
    return type != RRSP_LIRA && type != RRSP_LIRRSP;
  });
}

TDateTime TDBP::MaxDtEnd() {
  TParticipant* o = Member();
  if (!o) return TRetPlan::MaxDtEnd();
  TDateTime end = o->LifeExp;
  // A survivor can lengthen the plan only if the member lives to retirement.
  if (!DiesPreRet() && Ownership) {
    TBenefList* act = Ownership->BenefsAct();
    if (act && act->Count() > 0) {
      const TBenef* b = act->Get(0);
      for (int i = 0; b && i < b->Count(); ++i) {
        auto* s = dynamic_cast<TParticipant*>(b->Get(i)->Party);
        if (!s || s == o) continue;
        const std::uint8_t ts = s->TaxStatus(o->LifeExpYear());
        if ((ts == 1 || ts == 2) && s->LifeExp > end) end = s->LifeExp;
        // Only the first participant other than the member is considered, even if the status or
        // life expectancy does not qualify and a later one would.
        break;
      }
    }
  }
  // A transfer still to come ends the plan early: with lives to 2050 and 2055 and a transfer in
  // 2030, the end is 2030. One on or before the plan date has no effect here.
  if (DBPCommute && DBPCommute->TransferDate > ToFinDate(CurDate)) end = std::min(end, DBPCommute->TransferDate);
  return end;
}

TFinItem* TDBP::FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                       TFinItem*& FinItemToShow) {
  // The two expense totals open the contribution child's panel instead of their own, as long as
  // there is such a child.
  if (FinItem && (FinItem == TotalExpense || FinItem == TotalExpense1)) {
    FinItemToShow = Contrib ? Contrib : FinItem;
    return FinItemToShow;
  }
  return TRetPlan::FindFinItemToShowPanel(FinItem, AccountID, FinItemToShow);
}

double TDBP::ServiceMonths() const {
  // Equal or reversed dates give no service instead of a negative count; otherwise the fraction is
  // rounded, so 119.97 months count as 120.
  if (PlnEndDt <= PlnStartDt) return 0;
  return std::round(MonthFractionsBetween(PlnStartDt, PlnEndDt));
}

// ---------------------------------------------------------------------------------------------
// The commuted transfer

void TDBPCommute::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TStringList& s = SpecProps();
  TransferDate = DbNum(s, "TransferDate", 0);
  PortValue = DbNum(s, "PortValue", 0);
  // An ID of -1 marks a missing target, here and for LIRAID, since 0 is not used as the default.
  PortID = DbInt(s, "PortID", -1);
  LIRAValue = DbNum(s, "LIRAValue", 0);
  LIRAID = DbInt(s, "LIRAID", -1);
}

void TDBPCommute::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  TStringList& s = SpecProps();
  s.SetValue("TransferDate", DbStr(TransferDate));
  s.SetValue("PortValue", DbStr(PortValue));
  s.SetValue("PortID", std::to_string(PortID));
  s.SetValue("LIRAValue", DbStr(LIRAValue));
  s.SetValue("LIRAID", std::to_string(LIRAID));
}

void TDBPCommute::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  // The qualified call runs the base class's SetValue directly, bypassing any override.
  TFinItem::SetValue(0);
  // The parent binds its role pointers in AfterLoaded, so running it again lets the plan find this
  // new child as DBPCommute.
  if (FParent) FParent->AfterLoaded();
}

// The smaller of the plan's value and the yearly pension times the age factor: a pension of 10000
// at factor 12.4 allows 124000 of a total of 150000. Without a plan or a member there is no age to
// go by, and the total is returned uncapped.
double TDBPCommute::GetMaxTransferValue(TDateTime Date, double Pension, double TotalValue) {
  auto* plan = ItemAs<TDBP>(FParent);
  TParticipant* o = plan ? plan->Member() : nullptr;
  if (!o) return TotalValue;
  return std::min(TotalValue, Pension * DBPTransferFactor(o->Birthday(), Date));
}

}  // namespace zq
