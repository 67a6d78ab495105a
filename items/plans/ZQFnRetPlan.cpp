// The registered plan item: creation, settings, role children, editing reactions and lookups.
#include "items/plans/ZQFnRetPlan.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_As.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/loans/ZQFnResidences.h"
#include "items/plans/ZQFnESPP.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "platform/ZQText.h"
#include "portfolio/ZQPTTools_Classes.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

using namespace zq::literals;

std::string RetPlanCurrencySymbol = "$";

namespace {

// Def covers both text that doesn't parse and text that parses to an infinity or NaN, so a damaged
// settings line can't put a non-finite number into the plan's fields.
double RpNum(const TStringList& s, const std::string& Key, double Def) {
  const double v = StrToFloatDefDot(s.Values(Key), Def);
  return std::isfinite(v) ? v : Def;
}

std::int32_t RpInt(const TStringList& s, const std::string& Key, std::int32_t Def) {
  return StrToIntDef(s.Values(Key), Def);
}

bool RpIs(const TFinItem* Item, icl::TItemClassId Id) {
  // Descendants of the class match too, so a caller that wants to keep a subclass out has to test
  // for it separately, as FindMortgage does.
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}

// An item without an entry gives 0, which matches none of the negative class numbers tested in
// BindRetRole.
std::int32_t RpClassNo(const TFinItem* Item) {
  return Item && Item->Entry() ? Item->Entry()->ItemClassNo : 0;
}

std::int32_t RpEntryID(const TFinItem* Item) {
  return Item && Item->Entry() ? Item->Entry()->EntryID : 0;
}

// The range check comes before the cast because the number is read from stored text: anything
// outside RETCON_NONE to RETCON_SALBNSPCNT turns into RETCON_NONE.
TRetConType RpConType(std::int32_t v) {
  return v >= RETCON_NONE && v <= RETCON_SALBNSPCNT ? TRetConType(v) : RETCON_NONE;
}

bool IsBeneficiaryEntry(std::int32_t EntryID) {
  static constexpr std::int32_t kIDs[] = {2333, 1239, 1307, 1132, 5098};
  return std::find(std::begin(kIDs), std::end(kIDs), EntryID) != std::end(kIDs);
}

// Every item of the class below Item (Item included), skipping excluded items, not below a match.
void RpFind(TFinItem* Item, TFinItemList& List, icl::TItemClassId Id) {
  // Exclusion hides the whole subtree: the search stops here before any child of the excluded item
  // is looked at.
  if (!Item || Item->isExclude()) return;
  if (RpIs(Item, Id)) {
    List.Add(Item);
    return;
  }
  for (TFinItem* c : Item->Children) RpFind(c, List, Id);
}

}  // namespace

// Every field of a comma-separated text, empty ones included.
std::vector<std::string> SplitComma(const std::string& Text) {
  // The result always has one field more than the text has commas: "a,,b" gives "a", "" and "b",
  // and an empty text gives a single empty field. Callers therefore have to skip blanks
  // themselves, as ReadManWDYears and LoadTransItems do.
  std::vector<std::string> out;
  std::size_t at = 0;
  while (true) {
    const std::size_t c = Text.find(',', at);
    out.push_back(Text.substr(at, c == std::string::npos ? std::string::npos : c - at));
    if (c == std::string::npos) break;
    at = c + 1;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The growth parts

void TYearGrow::Clear(bool ClearCont) {
  // The parts that come from contributions survive unless ClearCont is set, so a caller can
  // restart the growth of the plan's own value and keep what the contributions have earned so far.
  IntDiv = CG = Fees = 0;
  if (ClearCont) ContribIntDiv = ContribCG = 0;
}

void TYearGrow::Add(double aIntDiv, double aCG, double aFees, double aContribIntDiv, double aContribCG) {
  IntDiv += aIntDiv;
  CG += aCG;
  Fees += aFees;
  ContribIntDiv += aContribIntDiv;
  ContribCG += aContribCG;
}

// Appends one item of the form year:intdiv,cg,fees,contrib followed by a bar. The contribution
// growth is merged into the first two fields: with IntDiv 10, ContribIntDiv 5, CG 0, ContribCG 0,
// Fees 2 and aContrib 100 for 2024 the item is "2024:15,0,2,100|". The split between the two
// sources can't be read back from the text.
void TYearGrow::AddToStr(std::int32_t aYear, double aContrib, std::string& GrowStr) const {
  // Most of a year's parts are nothing, written "0" (as a number's text writes 0 and -0).
  auto add = [&GrowStr](double v) {
    if (v == 0) GrowStr += '0';
    else GrowStr += FloatToStrDot(v);
  };
  GrowStr += std::to_string(aYear);
  GrowStr += ':';
  add(IntDiv + ContribIntDiv);
  GrowStr += ',';
  add(CG + ContribCG);
  GrowStr += ',';
  add(Fees);
  GrowStr += ',';
  add(aContrib);
  GrowStr += '|';
}

// Reads the text built by TYearGrow::AddToStr. An item is taken whole or not at all: a missing
// colon, a bad year, a field that isn't a finite number or a field count other than four drops
// that item, and reading goes on with the next one.
std::vector<TYearGrowItem> ReadYearGrowText(const std::string& Text) {
  std::vector<TYearGrowItem> out;
  std::size_t at = 0;
  while (at < Text.size()) {
    std::size_t end = Text.find('|', at);
    if (end == std::string::npos) end = Text.size();
    const std::string item = Text.substr(at, end - at);
    // When no bar is left, end equals the text size and this moves past it, which ends the loop.
    // After a closing bar at equals the size, so no empty last item is read.
    at = end + 1;
    const std::size_t colon = item.find(':');
    if (colon == std::string::npos) continue;
    TYearGrowItem g;
    bool ok = TryStrToInt(item.substr(0, colon), g.Year);
    const std::string rest = item.substr(colon + 1);
    // The order of these pointers has to match the order in which AddToStr writes the fields.
    double* fields[] = {&g.IntDiv, &g.CG, &g.Fees, &g.Contrib};
    for (int i = 0; ok && i < 4; ++i) {
      const std::string t = GetNthToken(rest, ",", i + 1);
      ok = !t.empty() && TryStrToFloat(t, *fields[i], DotFormatSettings) && std::isfinite(*fields[i]);
    }
    if (ok && CountTokens(rest, ",") == 4) out.push_back(g);
  }
  return out;
}

// The years keep the order of the text, and duplicates stay in. Blank or non-numeric fields are
// skipped.
std::vector<std::int32_t> ReadManWDYears(const std::string& Text) {
  std::vector<std::int32_t> out;
  for (const std::string& t : SplitComma(Text)) {
    std::int32_t y = 0;
    if (!t.empty() && TryStrToInt(t, y)) out.push_back(y);
  }
  return out;
}

// The props hold two rates and then the amount. Each value has its own flag, so a stored 0 can be
// told from a missing or unreadable field, which also reads as 0. The third position is the one
// TRRSP::CalcCon overwrites with the amount fitted into the room, so the positions must stay as
// they are.
TConRates ReadConRates(const std::string& Props) {
  TConRates r;
  auto read = [&](int n, double& v, bool& has) {
    const std::string t = GetNthToken(Props, ",", n);
    double d = 0;
    has = !t.empty() && TryStrToFloat(t, d, DotFormatSettings) && std::isfinite(d);
    v = has ? d : 0;
  };
  read(1, r.Rate1, r.HasRate1);
  read(2, r.Rate2, r.HasRate2);
  read(3, r.Amount, r.HasAmount);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Creation and settings

TRetPlan::TRetPlan(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TPortfolio(Key, Entry, ItemID, md),
      lSavedWDValues(std::make_unique<TIndDblList>()),
      YearEndUnusedContributionsLimit(std::make_unique<TIndDblList>()),
      ylEmpIncome(std::make_unique<TIndDblList>()) {}

TRetPlan::~TRetPlan() = default;

TItemClass TRetPlan::ClassInfo() { return ItemClassOf(icl::TRetPlan); }

// A missing line gives the default named here: 0, false or empty text, but -1 for UnlockAge. The
// flags compared with "1" accept only that exact text, while those read through RpInt are set by
// any non-zero integer.
void TRetPlan::DecodeSpecProps() {
  TPortfolio::DecodeSpecProps();
  const TStringList& s = *lSpecProps;
  YourConType = RpConType(RpInt(s, "YOURCONTYPE", 0));
  EmpConType = RpConType(RpInt(s, "EMPCONTYPE", 0));
  PreviousYearEndValue = RpNum(s, "PreviousYearEndValue", 0);
  PreviousYearGrow = RpNum(s, "PreviousYearGrow", 0);
  fWDSTARTSPS = RpInt(s, "WDSTARTSPS", 0) != 0;
  PlanTYPE = RpInt(s, "TYPE", 0);
  LRIFInitVal = RpNum(s, "LRIFInitVal", 0);
  LRIFPrevDep = RpNum(s, "LRIFPrevDep", 0);
  LRIFPrevOut = RpNum(s, "LRIFPrevOut", 0);
  LRIFPrevAnn = RpNum(s, "LRIFPrevAnn", 0);
  LRIFPrevRet = RpNum(s, "LRIFPrevRet", 0);
  ApplyPBSARule = s.Values("PBSA") == "1";
  ApplyPRIFRule = s.Values("PRIF") == "1";
  MANWDYEARS = s.Values("MANWDYEARS");
  AnnuityWithdraw = s.Values("AnnuityWithdraw") == "1";
  STARTYEAR = RpInt(s, "STARTYEAR", 0);
  ApplyContribToPrevYear = RpInt(s, "ApplyContribToPrevYear", 0) != 0;
  PayAnnuityDirectlyToOwner = RpInt(s, "PayAnnuityDirectlyToOwner", 0) != 0;
  SubjectToMeltdown = RpInt(s, "SubjectToMeltdown", 0) != 0;
  SubjectToMeltdownLastYear = RpInt(s, "SubjectToMeltdownLastYear", 0);
  SubjectToMeltdownFirstYear = RpInt(s, "SubjectToMeltdownFirstYear", 0);
  lSavedWDValues->SetAsString(s.Values("lSavedWDValues"));
  fUnlockAge = RpInt(s, "UnlockAge", -1);
}

// Counterpart of DecodeSpecProps. Each key has to be spelled the same in both methods, or the
// setting falls back to its default at the next load. Numbers are written with a dot, as RpNum
// expects, whatever the locale.
void TRetPlan::EncodeSpecProps() {
  TPortfolio::EncodeSpecProps();
  TStringList& s = *lSpecProps;
  auto flag = [](bool v) { return std::string(v ? "1" : "0"); };
  auto num = [](bool v) { return std::to_string(v ? 1 : 0); };
  s.SetValue("YOURCONTYPE", std::to_string(int(YourConType)));
  s.SetValue("EMPCONTYPE", std::to_string(int(EmpConType)));
  s.SetValue("PreviousYearEndValue", FloatToStrDot(PreviousYearEndValue));
  s.SetValue("PreviousYearGrow", FloatToStrDot(PreviousYearGrow));
  s.SetValue("WDSTARTSPS", num(fWDSTARTSPS));
  s.SetValue("TYPE", std::to_string(PlanTYPE));
  s.SetValue("LRIFInitVal", FloatToStrDot(LRIFInitVal));
  s.SetValue("LRIFPrevDep", FloatToStrDot(LRIFPrevDep));
  s.SetValue("LRIFPrevOut", FloatToStrDot(LRIFPrevOut));
  s.SetValue("LRIFPrevAnn", FloatToStrDot(LRIFPrevAnn));
  s.SetValue("LRIFPrevRet", FloatToStrDot(LRIFPrevRet));
  s.SetValue("PBSA", flag(ApplyPBSARule));
  s.SetValue("PRIF", flag(ApplyPRIFRule));
  s.SetValue("MANWDYEARS", MANWDYEARS);
  // "AnnuityWithdraw" is only read: the stored line stays as it is.
  s.SetValue("STARTYEAR", std::to_string(STARTYEAR));
  s.SetValue("ApplyContribToPrevYear", num(ApplyContribToPrevYear));
  s.SetValue("PayAnnuityDirectlyToOwner", num(PayAnnuityDirectlyToOwner));
  s.SetValue("SubjectToMeltdown", num(SubjectToMeltdown));
  s.SetValue("SubjectToMeltdownLastYear", std::to_string(SubjectToMeltdownLastYear));
  s.SetValue("SubjectToMeltdownFirstYear", std::to_string(SubjectToMeltdownFirstYear));
  s.SetValue("lSavedWDValues", lSavedWDValues->AsString());
  s.SetValue("UnlockAge", std::to_string(fUnlockAge));
}

// ---------------------------------------------------------------------------------------------
// Role children

void TRetPlan::BindRetRole(TFinItem* c) {
  // Gives the child its role from its entry. The first matching test wins, so the order of the
  // chain matters: a child whose entry type is 47 becomes RetBeneficiaries whatever its class
  // number or hint. If two children match the same role, the one bound later replaces the earlier.
  const TEntry* e = c->Entry();
  // A child without an entry gets zeros and empty texts here, so only the Ownership test, which
  // looks at the item's class, can still match it.
  const std::int32_t no = RpClassNo(c);
  const std::int32_t id = RpEntryID(c);
  const std::string hint = e ? e->fHint : std::string();
  const std::string acc = e ? e->Accounts : std::string();
  if (e && e->EntryType && e->EntryType->ID == 47) RetBeneficiaries = c;
  else if (acc == "PEWILLxB") Beneficiaries1 = c;
  else if (acc == "SLEST") SellEst = c;
  else if (no == -14) TaxInc = c;
  else if (no == -16) TaxInc1 = c;
  else if (no == -18) Donation = c;
  else if (no == -23) RetWD = c;
  else if (no == -24) RetTotalValue = c;
  else if (no == -25) TotalIncome = c;
  else if (no == -26) LumpSumm = c;
  else if (no == -27) TotalExpense = c;
  else if (no == -47) TotalExpense1 = c;
  else if (hint == "ConEmpPcnt") EmpCon = c;
  else if (hint == "ConOwnPcnt") YourCon = c;
  else if (hint == "ConEmp") EmpConD = c;
  else if (hint == "ConOwn") YourConD = c;
  else if (no == -33) EmpContrib = c;
  else if (no == -40) RRSPPA = c;
  else if (no == -41) BTaxInc = c;
  else if (RpIs(c, icl::TRetPlanOwnership)) Ownership = c;
  else if (id == -8743 || id == -8750) ContribUnusedLimit = c;
  else if (no == -52) TaxTransfer = c;
  else if (hint == "EstUS") EstUS = c;
  else if (hint == "Autowithdrawals") AutoWithdrawals = c;
}

void TRetPlan::AfterLoaded() {
  TPortfolio::AfterLoaded();
  // The roles are plain pointers to children, so they are all emptied before binding. A role whose
  // child no longer exists then stays null instead of pointing to an old item.
  RetBeneficiaries = Beneficiaries1 = SellEst = EstUS = RetWD = RetWD2 = AutoWithdrawals = nullptr;
  LumpSumm = TaxInc = TaxInc1 = TaxTransfer = Donation = BTaxInc = nullptr;
  RetTotalValue = TotalIncome = TotalExpense = TotalExpense1 = RRSPPA = EmpContrib = nullptr;
  EmpCon = EmpConD = YourCon = YourConD = ContribUnusedLimit = nullptr;
  for (TFinItem* c : Children) BindRetRole(c);
  LoadTransItems(false);
  SetDefConNames();
}

// ---------------------------------------------------------------------------------------------
// Creation of a new plan

void TRetPlan::AfterNewCreated(TSharesList* slOwners) {
  // 1. The transfer and withdrawal children are stored.
  if (TransIn) TransIn->SetChanged();
  for (TFinItem* t : *TransOut()) t->SetChanged();
  if (RetWD) RetWD->SetChanged();
  // 2. Default beneficiaries; the first record becomes the successors.
  SetDefBenef(nbAlways);
  // Only the first beneficiary record is copied. This has to come before FoldSuccessorsPayType,
  // which reads SUCCPPL and writes it back with the pay types added.
  if (Ownership && Ownership->Benefs() && Ownership->Benefs()->Count() > 0)
    lSpecProps->SetValue("SUCCPPL", Ownership->Benefs()->Get(0)->AsString());
  // 3. The successors' pay type folds into the successor list.
  FoldSuccessorsPayType();
  // 4. The contribution children; dollar amounts grow by the plan's rule.
  ApplyConTypes();
  for (TFinItem* c : {YourConD, EmpConD})
    if (c)
      for (TPay* p : *c->Pays()) p->SetRuleNo(1);
  // 5. The account's creation.
  TPortfolio::AfterNewCreated(slOwners);
  // 6. The ownership runs whole years.
  if (Ownership) {
    // Widens the ownership to full calendar years: a start of 15 May 2024 becomes 1 January 2024,
    // and the end becomes 31 December of the year of MaxDtEnd.
    Ownership->ShiftDate(EncodeDate(YearOf(Ownership->dtStart()), 1, 1),
                         EncodeDate(YearOf(MaxDtEnd()), 12, 31), nullptr, false);
    Ownership->NotifyEdit();
  }
  // 7. Automatic withdrawals from the start age.
  ItemRETAUTOWD = true;
  lSpecProps->SetValue("AUTOWDSTART", std::to_string(WDSTART));
}

// Moves the single SUCCPAYTYPE setting into the Props of each successor in SUCCPPL, then blanks
// the setting. Type 2 names a target plan as "*2*entry*item", for example "*2*2333*57" for item 57
// of entry 2333. Other types are written as "*" and the number. Without the setting or the model
// nothing is touched.
void TRetPlan::FoldSuccessorsPayType() {
  if (lSpecProps->IndexOfName("SUCCPAYTYPE") < 0 || !md) return;
  std::int32_t t = StrToIntDef(lSpecProps->Values("SUCCPAYTYPE"), 0);
  TSharesList succ;
  succ.SetAsString(lSpecProps->Values("SUCCPPL"), md->Participants);
  for (int i = 0; i < succ.Count(); ++i) {
    TPayer* p = succ.Get(i);
    if (t == 2) {
      TFinItemList found;
      if (p->Party) md->FindByEntryIDOwned(&found, {RpEntryID(this)}, p->Party->ID, false);
      // Type 2 needs exactly one plan of this plan's own entry owned by the successor. With none,
      // with several, or with no party the target isn't clear, and this successor gets "*0".
      if (found.Count() == 1) {
        p->Props = "*2*" + std::to_string(RpEntryID(found.Get(0))) + "*" + std::to_string(found.Get(0)->ItemID());
        continue;
      }
      t = 0;
    }
    p->Props = "*" + std::to_string(t);
  }
  lSpecProps->SetValue("SUCCPPL", succ.AsString());
  lSpecProps->SetValue("SUCCPAYTYPE", "");
}

// The default start age is the age the first owner reaches in the last year of life expectancy,
// but at most 71: an owner expected to live to 68 gives 68, one expected to live to 90 gives 71.
// DefValue is returned when there is no first owner or it isn't a participant.
std::int32_t TRetPlan::CalcWDStartDefValue(TSharesList* slOwners, std::int32_t DefValue) {
  auto* p = slOwners && slOwners->Count() > 0 ? dynamic_cast<TParticipant*>(slOwners->Get(0)->Party) : nullptr;
  if (!p) return DefValue;
  return std::min(p->AgeInYear(p->LifeExpYear()), 71);
}

// ---------------------------------------------------------------------------------------------
// Editing reactions

void TRetPlan::AfterChildCreated(TFinItem* FinItem) {
  TPortfolio::AfterChildCreated(FinItem);
  if (RpIs(FinItem, icl::TRetPlanESPP)) ApplyESPP(true, false);
}

void TRetPlan::AfterChildDelete(TFinItem* FinItem) {
  // Runs in the mirror order of AfterChildCreated: the ESPP change is made before the base class
  // handles the deletion. The common edit reaction comes last and recalculates the plan.
  if (RpIs(FinItem, icl::TRetPlanESPP)) ApplyESPP(false, false);
  TPortfolio::AfterChildDelete(FinItem);
  AfterChildEdit(FinItem);
}

// Common reaction to a changed child. A call without an item means no particular child is known,
// so the collected employment income is dropped as well.
void TRetPlan::AfterChildEdit(TFinItem* FinItem) {
  if (!FinItem) ylEmpIncome->Clear();
  TPortfolio::AfterChildEdit(FinItem);
  if (FinItem && FinItem == Ownership) {
    SuccPplToBenef();
    // The plan follows its ownership's dates. No child is named as the cause, so ShiftDate also
    // moves Ownership itself to the year end. ShiftDate finishes with CalcRates(true), which is
    // why this branch doesn't call it again.
    ShiftDate(Ownership->dtStart(), EncodeDate(YearOf(MaxDtEnd()), 12, 31), nullptr, false);
  } else {
    CalcRates(true);
  }
  NotifyEdit();
  FinishEdit();
}

void TRetPlan::AfterMonthChanged() {
  TPortfolio::AfterMonthChanged();
  // A plan already marked dirty, as ShiftDate marks it, isn't recalculated here.
  if (!fStatus.Contains(isDirty)) {
    ApplyRate();
    NotifyEdit();
    FinishEdit();
  }
}

void TRetPlan::AfterIncludeExclude() {
  // A successor's plan loses or regains this plan's transfer; without a plan to transfer to there
  // is nothing to move.
  LoadTransItems(false);
  // The targets are reloaded first, so this test and Transfer work on the current list and not on
  // one made before the exclusion changed.
  if (!TransItems.empty()) Transfer();
  TPortfolio::AfterIncludeExclude();
}

// A plan without an ESPP child takes any child. Once it has one, only ESPP items and portfolio
// fees may be added, and an entry whose class can't be found is refused. A null entry is accepted.
bool TRetPlan::CanCreateChild(TEntry* Entry) {
  if (!HasESPP() || !Entry) return true;
  const TItemClass c = ItemClassForEntry(Entry);
  return c && (c->InheritsFrom(ItemClassOf(icl::TRetPlanESPP)) || c->InheritsFrom(ItemClassOf(icl::TPortfolioFees)));
}

// Sets the plan's own dates and then fits the children to them by kind. Contributions and
// annuities keep their own span and are only trimmed, while the other children take the plan's
// start and end.
void TRetPlan::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  fStatus.Include(isDirty);
  SetdtStart(AStart);
  SetdtEnd(AEnd);
  std::int32_t empY = 0, ownPY = 0, ownDMax = 0, ownDDef = 0;
  CalcLastConYears(empY, ownPY, ownDMax, ownDDef);
  for (TFinItem* c : Children) {
    // The child that caused the shift already has its new dates; moving it again would overwrite
    // the edit that led here.
    if (c == CausedBy) continue;
    std::int32_t last = 0;
    // The contribution children have their own last years, taken from CalcLastConYears. The own
    // lump contribution uses the default last year here, while TRRSP::CalcCon cuts it at the
    // maximum one.
    const bool con = c == EmpCon || c == EmpConD || c == YourCon || c == YourConD;
    if (c == EmpCon || c == EmpConD) last = empY;
    else if (c == YourCon) last = ownPY;
    else if (c == YourConD) last = ownDDef;
    if (RpIs(c, icl::TAnnuity)) {
      // An annuity's end is left alone. Its start moves only when it lies before the plan's start.
      if (c->dtStart() < AStart) c->ShiftDate(AStart, c->dtEnd(), CausedBy, SoftMode);
    } else if (con) {
      if (c->dtStart() < AStart) c->ShiftDate(AStart, c->dtEnd(), CausedBy, SoftMode);
      // The end can only come earlier. With a last year of 2035, a contribution ending in 2040 is
      // cut to 1 January 2035, and one ending in 2030 stays as it is.
      if (YearOf(c->dtEnd()) > last) c->ShiftDate(c->dtStart(), EncodeDate(last, 1, 1), CausedBy, SoftMode);
    } else {
      c->ShiftDate(AStart, AEnd, CausedBy, SoftMode);
    }
  }
  // Forced, because the amounts depend on the dates even when no rate has changed.
  CalcRates(true);
}

// Turns the allocation reference of each ownership year into the yearly rates of the Holdings,
// Interest and Dividends children. ApplyRate runs once at the end, and only when Force is set or a
// rate really moved, so calls that change nothing stay cheap.
void TRetPlan::CalcRates(bool Force) {
  bool changed = Force;
  if (Ownership) {
    // The kind of a reference is read from its text alone: the years of one reference, most
    // often all of them, parse it once.
    std::string kindOf;
    // Needed besides the text comparison: the first reference may be empty and would then equal
    // the initial kindOf, leaving the kind unread.
    bool kindRead = false;
    TPortAllocType kind = PAT_Basic;
    for (int i = 0; i < Ownership->Pays()->Count(); ++i) {
      TPay* own = Ownership->Pays()->Get(i);
      const std::string& ref = own->Props();
      double IntR = 0, DivR = 0, FDivR = 0, CGR = 0, NAVR = 0, ROC = 0, Fees = 0;
      // Unlike the kind, the returns also depend on the year, so they are fetched for every pay
      // even when the reference repeats.
      GetAllocRefReturns(ref, IntR, DivR, FDivR, CGR, NAVR, ROC, Fees, own->Year());
      if (!kindRead || kindOf != ref) {
        kind = GetAllocRefType(ref);
        kindOf = ref;
        kindRead = true;
      }
      // Must come before the rates are added up, since the adjusted NAVR is part of the Holdings
      // rate.
      if (kind == PAT_Basic) NAVR = GetCGRateOverTime(own->Year(), ref, NAVR);
      // The order matches kids below. With CGR 3, NAVR 1, ROC 0.5, IntR 2, DivR 1 and FDivR 0.5,
      // Holdings gets 4.5, Interest 2 and Dividends 1.5.
      const double rates[3] = {CGR + NAVR + ROC, IntR, DivR + FDivR};
      TFinItem* kids[3] = {Holdings, Interest, Dividends};
      for (int k = 0; k < 3; ++k) {
        TFinItem* c = kids[k];
        if (!c) continue;
        TPay* p = c->PayByYear(own->Year());
        if (!p) {
          auto np = own->Clone();
          // The raw pointer has to be taken before AddPay receives the pay, because np is empty
          // after the move.
          p = np.get();
          c->AddPay(std::move(np));
          p->SetNomVal(rates[k] + 1);  // any different value: the rate is new
        }
        // Differences up to 0.00001 count as rounding: a rate going from 5 to 5.000004 is still
        // stored below, but doesn't cause a recalculation by itself.
        if (std::fabs(p->NomVal() - rates[k]) > 1e-5) changed = true;
        p->SetNomVal(rates[k]);
      }
    }
  }
  if (changed) ApplyRate();
}

// ---------------------------------------------------------------------------------------------
// Panels and views

bool TRetPlan::ShowForMode(TFormMode aMode) {
  // For the listed beneficiary entries the will view follows the same rule as their beneficiaries
  // panel, so the two can't disagree.
  if (aMode == mdWill && IsBeneficiaryEntry(RpEntryID(this))) return BeneficiariesPanelShowForMode(aMode);
  return TPortfolio::ShowForMode(aMode);
}

bool TRetPlan::BeneficiariesPanelShowForMode(TFormMode aMode) {
  if (IsBeneficiaryEntry(RpEntryID(this))) {
    if (TParticipant* owner = FindOwner()) {
      // Without a model or its residences the code is 0, which is handled like any value other
      // than 894.
      const std::int32_t prov = md && md->Residences ? md->Residences->Find(owner->ID, CurYear, true) : 0;
      // With residence code 894 the panel shows only in the will mode, and with any other code
      // only outside it. This settles the question for these entries as soon as an owner is found;
      // without one, the display set of the entry decides.
      return (prov == 894) == (aMode == mdWill);
    }
  }
  if (!RetBeneficiaries || !RetBeneficiaries->Entry()) return false;
  // The cast makes one test cover both ends: a negative mode becomes a very large unsigned number
  // and is refused too.
  if (unsigned(aMode) > 31) return false;
  return RetBeneficiaries->Entry()->FShow.Contains(aMode);
}

TFinItem* TRetPlan::GetBeneficiariesFinItem() {
  for (TFinItem* c : Children)
    if (c->Entry() && c->Entry()->Panel == 130) return c;
  return nullptr;
}

bool TRetPlan::IsWillAsset() { return true; }

double TRetPlan::ValueInYear(std::int32_t Year) {
  double v = TPortfolio::ValueInYear(Year);
  // FindESPP skips an excluded item, so an excluded ESPP adds nothing to the plan's value.
  if (TFinItem* e = FindESPP()) v += e->ValueInYear(Year);
  return v;
}

TFinItem* TRetPlan::FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                           TFinItem*& FinItemToShow) {
  // The base class's answer stands unless one of the two cases below replaces it. Both of them
  // also overwrite FinItemToShow.
  TFinItem* r = TPortfolio::FindFinItemToShowPanel(FinItem, AccountID, FinItemToShow);
  if (FinItem && FinItem == TotalIncome && (RetWD || RetWD2)) {
    FinItemToShow = RetWD ? RetWD : RetWD2;
    return FinItemToShow;
  }
  if (FinItem && FinItem == Contrib) {
    TFinItem* show = this;
    // The booked contribution total opens the panel of the first contribution child that exists,
    // in this order. When there is none, the plan itself is shown.
    for (TFinItem* c : {YourCon, YourConD, EmpCon, EmpConD, ContribUnusedLimit})
      if (c) {
        show = c;
        break;
      }
    FinItemToShow = show;
    return show;
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Lookups

TParticipant* TRetPlan::FindOwner() {
  // The owner is the first share of the first ownership year; shares and owners of later years
  // aren't looked at. Callers have to expect null for a plan without ownership pays or shares.
  if (!Ownership || Ownership->Pays()->Empty()) return nullptr;
  TPay* p = Ownership->Pays()->Get(0);
  if (p->Count() == 0) return nullptr;
  return AsParticipant(p->Get(0)->Party);
}

TParticipant* TRetPlan::FindContributor() { return FindOwner(); }

// Picks the taxable-income child by the party's age in the year: TaxInc1 from 65 on, TaxInc below
// that or without a party. A missing pay is created empty and belongs to the child, so null comes
// back only when the plan lacks that child.
TPay* TRetPlan::GetTaxPay(TParticipant* Party, std::int32_t Year) {
  TFinItem* c = Party && Party->AgeInYear(Year) >= 65 ? TaxInc1 : TaxInc;
  if (!c) return nullptr;
  if (TPay* p = c->PayByYear(Year)) return p;
  auto np = std::make_unique<TPay>(Year);
  TPay* raw = np.get();
  c->AddPay(std::move(np));
  return raw;
}

void TRetPlan::FindRepayment(TFinItem*, TFinItemList&) {}

std::int32_t TRetPlan::AnnProvID() {
  TParticipant* c = FindContributor();
  if (!c || !md || !md->Residences) return 0;
  // Uses the residence in the year the contributor turns 65, not the current one. The result is 0
  // when the contributor or the residences are missing.
  return md->Residences->Find(c->ID, c->YearAtAge(65), true);
}

// Counts an excluded ESPP as well, whereas FindESPP skips it. A true result here therefore doesn't
// mean that FindESPP returns an item.
bool TRetPlan::HasESPP() const {
  for (TFinItem* c : Children)
    if (RpIs(c, icl::TESPP)) return true;
  return false;
}

TFinItem* TRetPlan::FindESPP() const {
  for (TFinItem* c : Children)
    if (!c->isExclude() && RpIs(c, icl::TRetPlanESPP)) return c;
  return nullptr;
}

void TRetPlan::FindPCShares(TFinItem* Item, TFinItemList& List) { RpFind(Item, List, icl::TPCShares); }
void TRetPlan::FindPCDebt(TFinItem* Item, TFinItemList& List) { RpFind(Item, List, icl::TPCDebt); }
void TRetPlan::FindInvMort(TFinItem* Item, TFinItemList& List) { RpFind(Item, List, icl::TInvMort); }
void TRetPlan::FindLLP(TFinItem* Item, TFinItemList& List) { RpFind(Item, List, icl::TLLP); }

void TRetPlan::FindMortgage(TFinItem* Item, TFinItemList& List) {
  if (!Item || Item->isExclude()) return;
  // The class test also accepts descendants, so investment mortgages and annuities are ruled out
  // by name. They aren't listed, but their children are still searched, because only a match
  // returns early.
  if (RpIs(Item, icl::TMortgage) && !RpIs(Item, icl::TInvMort) && !RpIs(Item, icl::TAnnuity)) {
    List.Add(Item);
    return;
  }
  for (TFinItem* c : Item->Children) FindMortgage(c, List);
}

bool TRetPlan::IsLumpSumTaxed() { return true; }
std::int32_t TRetPlan::ESPPEntryID() { return 6139; }
TParty* TRetPlan::GetOwner(TParty* Party) { return Party; }
double TRetPlan::SetAutoContrib(std::int32_t, TParty*, bool, double) { return 0; }
bool TRetPlan::ConLimited() { return true; }
std::int32_t TRetPlan::UnlockMinAge() { return 200; }

void TRetPlan::DecodeLastDate(std::int32_t& Year, std::int32_t& Month, TDateTime EndDate) {
  Year = YearOf(EndDate);
  Month = MonthOf(EndDate);
}

// ---------------------------------------------------------------------------------------------
// Transfer targets

void TRetPlan::GetTransItemsEntryIDs(bool, std::string& Text) { Text = lSpecProps->Values("TransEntries"); }

namespace {

// Adds the outermost items of the entry below Item, each paired with the ID of the party that
// receives through it. A matching item without such a party is left out, and the search doesn't go
// below it either.
void CollectTransItems(TFinItem* Item, std::int32_t EntryID, std::vector<TRetPlanTransItem>& Out) {
  if (!Item || Item->FisExclude) return;
  if (RpEntryID(Item) == EntryID) {
    // A disability savings plan receives for its beneficiary.
    const bool rdsp = Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(icl::TRDSP));
    // When the item isn't of this class or has no beneficiary, the first owner is used instead.
    if (TParticipant* b = rdsp ? TModelData::RDSPBeneficiary(Item) : nullptr)
      Out.push_back({std::to_string(b->ID), Item});
    else if (TSharesList* owners = TFinItem::FindItemOwners(Item); owners && owners->Count() > 0 && owners->Get(0)->Party)
      Out.push_back({std::to_string(owners->Get(0)->Party->ID), Item});
    return;
  }
  for (TFinItem* c : Item->Children) CollectTransItems(c, EntryID, Out);
}

}  // namespace

// Rebuilds the list from nothing, in the order of the entry IDs and then of the model. The entries
// hold plain pointers to other items, so the list must be loaded again after items are deleted or
// excluded, as AfterIncludeExclude does.
void TRetPlan::LoadTransItems(bool AllPossible) {
  TransItems.clear();
  if (!md) return;
  std::string ids;
  GetTransItemsEntryIDs(AllPossible, ids);
  for (const std::string& t : SplitComma(ids)) {
    const std::int32_t id = StrToIntDef(t, 0);
    // An empty setting still gives one blank field. It reads as 0 and is skipped here; otherwise
    // it would match the items without an entry, whose ID also counts as 0.
    if (id == 0) continue;
    for (int k = 0; k < md->Count(); ++k)
      if (TFinItem* top = md->Get(k); top != this) CollectTransItems(top, id, TransItems);
  }
}

// ---------------------------------------------------------------------------------------------
// Parts of the plan that the successor and projection steps build


}  // namespace zq
