// The line of credit: settings, role children, draws, the yearly projection and the automatic
// pay-down; and the loans secured by a life policy.
#include "items/loans/ZQFnLineOfCredit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnParty_Person.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/loans/ZQFnInsurance.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"

namespace zq {

// Projects revolving debt year by year, together with loans held against a life policy. CalcAll is
// the hub: edits, cleared draws and automatic pay-downs end in it. It settles the pay-off year and
// the draws, then walks the ownership pays and hands each year to ProjectYear, whose closing
// balance opens the next. Results land in the role children found by AfterLoaded, so a missing
// child just drops that output. The Props text of a pay tells amounts the planner typed (empty)
// from the run's own, which later runs may remove. The policy loans reuse this projection with
// their own balance and limit rules.
TItemClass TLineOfCredit::ClassInfo() { return ItemClassOf(icl::TLineOfCredit); }
TItemClass TInsLoan::ClassInfo() { return ItemClassOf(icl::TInsLoan); }
TItemClass TInsBLoan::ClassInfo() { return ItemClassOf(icl::TInsBLoan); }
TItemClass TInsPLoan::ClassInfo() { return ItemClassOf(icl::TInsPLoan); }
TItemClass TInsSBLoan::ClassInfo() { return ItemClassOf(icl::TInsSBLoan); }
TItemClass TInsShareholderBLoan::ClassInfo() { return ItemClassOf(icl::TInsShareholderBLoan); }

namespace {

constexpr double kNoLimit = std::numeric_limits<double>::max();

// Empty, unreadable and non-finite text all give Def, so a damaged setting can't carry a NaN or an
// infinity into the projection, where it would spread to each later year.
double LcNum(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}
// The range is tested on the double, because converting an out-of-range double to an integer is
// undefined in C++. Fractions are cut toward zero: "12.9" gives 12 and "-1.5" gives -1, while
// "3000000000" gives Def.
std::int32_t LcInt(const std::string& s, std::int32_t Def) {
  const double v = LcNum(s, Def);
  if (v < double(std::numeric_limits<std::int32_t>::min()) || v > double(std::numeric_limits<std::int32_t>::max()))
    return Def;
  return std::int32_t(std::trunc(v));
}
bool LcBool(const std::string& s) { return LcNum(s, 0) != 0; }
std::string LcB(bool v) { return v ? "1" : "0"; }
double Cents(double v) { return std::round(v * 100) / 100; }

// A projection's cut of a draw the planner typed (typedwd): the typed form is kept and the cut is
// the run's value of the year; the next recalculation starts from the typed amount again. A
// guaranteed loan's draws come back as the linked run starts its draws: its cut is kept apart
// from them ("TYPEDCUT") until a draw of that run takes the pay over. A draw for an expense the
// parent finances is made again from the expense by every projection.
const char* LcDrawLine(const TFinItem* Draws, std::int32_t Year, bool Linked) {
  return Linked && !typedwd::Kept(Draws, Year) ? typedwd::kCutLine : typedwd::kLine;
}
// Empty Props mark a draw as typed. Keep runs before the amount is changed and Left after it, so
// the order of the three calls matters: with SetNomVal first, the form put aside would be the cut
// one. A draw with Props is only given its new value and keeps its Props.
void LcCutDraw(TFinItem* Draws, TPay* Pay, double To, bool Linked) {
  const bool typed = Pay->Props().empty();
  const std::int32_t y = Pay->Year();
  const char* line = LcDrawLine(Draws, y, Linked);
  if (typed) typedwd::Keep(Draws, Pay, line);
  Pay->SetNomVal(To);
  if (typed) typedwd::Left(Draws, y, line);
}
// A draw of a year the line is paid off in or after goes for the run only, in the same way: a draw
// the planner typed is kept as typed, and the next recalculation starts from it again.
void LcDropDraw(TFinItem* Draws, int Index, bool Linked) {
  // Props, year and line are read before DeletePay, since the pay must not be touched once it has
  // been removed.
  const TPay* pay = Draws->Pays()->Get(Index);
  const bool typed = pay->Props().empty();
  const std::int32_t y = pay->Year();
  const char* line = LcDrawLine(Draws, y, Linked);
  if (typed) typedwd::Keep(Draws, pay, line);
  Draws->DeletePay(Index);
  if (typed) typedwd::Left(Draws, y, line);
}

// Whether a pay-down is the run's own: an automatic pay-down's ("AUTOPD"), a pay-off's ("ASSET")
// or the withdrawal solver's ("AUTO").
bool LcRunsPayDown(const TPay* Pay) {
  return Pay->Props() == "AUTOPD" || Pay->Props() == "ASSET" || Pay->Props() == "AUTO";
}

// The pay-down child and year an automatic pay-down is adding to on this thread: a cut of that
// pay while it does is a cut of what it adds, which it measures when it is done.
struct TLcPayingDown {
  const TFinItem* Child = nullptr;
  std::int32_t Year = 0;
};
// A null Child means that no automatic pay-down is in progress. SetAutoPayDown sets this before it
// calls CalcAll and puts the earlier value back when it leaves, so the mark is valid only inside
// that call.
thread_local TLcPayingDown tLcPayingDown;

// A projection's cut of a pay-down to what the line owes: the pay-off added onto a pay the planner
// typed gives first, then what the automatic pay-down added onto it; what is left of the cut falls
// on the typed amount, as the run's value of the year, with the typed form kept ("TYPEDCUT") for
// the next recalculation. The run's own pay-downs are simply cut.
void LcCutPayDown(TFinItem* PayDowns, TPay* Pay, double To) {
  // Example: a typed 1000 with a pay-off part of 500 and an automatic part of 200 stands at 1700,
  // to be cut to 900. The pay-off part gives its 500 and the automatic part its 200, and the last
  // 100 falls on the typed amount. Each step returns early once no more than half a cent is left
  // to cut.
  const bool payingDown = tLcPayingDown.Child == PayDowns && tLcPayingDown.Year == Pay->Year();
  if (payingDown || LcRunsPayDown(Pay)) {
    Pay->SetNomVal(To);
    return;
  }
  const std::int32_t y = Pay->Year();
  if (Pay->NomVal() > To && HasPayOffPart(PayDowns, y) && !(CutPayOffPart(PayDowns, y, Pay->NomVal() - To) > 0.005))
    return;
  if (!(HasAutoPayDownPart(PayDowns, y) && Pay->NomVal() > To &&
        !(CutAutoPayDownParts(PayDowns, y, Pay->NomVal() - To) > 0.005))) {
    typedwd::Keep(PayDowns, Pay, typedwd::kCutLine);
    Pay->SetNomVal(To);
    typedwd::Left(PayDowns, y, typedwd::kCutLine);
  }
  NotePayOffPart(PayDowns, y);
}

// The pay-off of the balance in a year (the whole balance: Amount is at least what the line owes,
// which the year's cut brings it down to). A year without a pay-down of the planner's gets the
// run's own pay-off ("ASSET"), with the payers given; onto one the planner typed the pay-off is
// added and recorded apart, the typed pay keeping its form (a pay switched off is switched on for
// the run, its typed form kept as "TYPEDCUT"), so that the next projection takes the pay-off off
// again and the next recalculation starts from the typed amount.
void LcPayOff(TFinItem* PayDowns, std::int32_t Year, double Amount, const TSharesList* Payers) {
  TPay* pd = PayDowns->PayByYear(Year);
  if (pd && !LcRunsPayDown(pd)) {
    if (!pd->Enabled()) {
      typedwd::Keep(PayDowns, pd, typedwd::kCutLine);
      pd->SetEnabled(true);
      typedwd::Left(PayDowns, Year, typedwd::kCutLine);
    }
    AddPayOffPart(PayDowns, Year, Amount);
    return;
  }
  // A pay-down of the run's own in that year is taken over: its amount is replaced, not added to,
  // and its mark becomes "ASSET", which FindPayOff deletes at the next projection and
  // PaysOffInYear looks for.
  pd = PayDowns->PayByYearEx(Year);
  pd->SetNomVal(Amount);
  pd->SetEnabled(true);
  pd->SetNode(true);
  pd->SetProps("ASSET");
  if (Payers) pd->CopySharesFrom(Payers);
}

// Months of a period by a child's "FREQ": 0 monthly, 1 yearly, 2 half-yearly, 3 quarterly.
std::int32_t FreqMonths(const TFinItem* Child) {
  // Without a child the answer is one period a year, while a child with no "FREQ" counts as
  // monthly. The results 1, 3, 6 and 12 all divide 12, so ProjectYear gets a whole number of
  // periods in a year.
  if (!Child) return 12;
  switch (LcInt(Child->SpecProps().Values("FREQ"), 0)) {
    case 1: return 12;
    case 2: return 6;
    case 3: return 3;
    default: return 1;
  }
}

// The last day of a month.
TDateTime MonthEnd(std::int32_t Year, int Month) {
  // December is taken apart because there is no month 13. Any other month end is the day before
  // the first of the next month, which gets leap years right: 1 March 2024 less one day is 29
  // February.
  return Month == 12 ? EncodeDate(Year, 12, 31) : EncodeDate(Year, Month + 1, 1) - 1;
}

// A pay of Year on Item as a clone of Source (the ownership pay) with that value; nil without an item.
TPay* AddCloneOf(TFinItem* Item, const TPay* Source, std::int32_t Year, double Value) {
  // Year, value and Props are set after Assign so that they win over whatever was taken from
  // Source. Item owns the new pay, and the pointer returned is good only until that pay is
  // deleted. With a null Source the caller adds the shares itself, as SplitEstate does.
  if (!Item) return nullptr;
  auto p = std::make_unique<TPay>(Year);
  if (Source) p->Assign(Source);
  p->SetYear(Year);
  p->SetNomVal(Value);
  p->SetProps("");
  TPay* raw = p.get();
  Item->AddPay(std::move(p));
  return raw;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lifecycle and settings

TLineOfCredit::TLineOfCredit(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinItem(Key, Entry, ItemID, md),
      SPBankAccount(std::make_unique<TSPBankAccount>(&SpecProps())),
      InsBenefUsed(std::make_unique<TIndDblList>()),
      CalculatedInterests(std::make_unique<TIndDblList>()) {}

// SPBankAccount was built on a pointer to this item's SpecProps, so it is released here, before
// the base class is torn down.
TLineOfCredit::~TLineOfCredit() {
  Payments.Clear();
  SPBankAccount.reset();
}

double TLineOfCredit::SettingNum(const char* Key, double Def) const { return LcNum(SpecProps().Values(Key), Def); }

// One record looks like "45000;120.5;0|": date, interest, pay-down. Princ and Balance are not
// written, so rows read back by StrToPayments lack them until CalcAll builds the schedule again.
std::string TLineOfCredit::PaymentsToStr(const TOwnedList<TMortPaymentRec>& Rows) {
  std::string out;
  for (int i = 0; i < Rows.Count(); ++i) {
    const TMortPaymentRec* r = Rows.Get(i);
    out += FloatToStrDot(r->PayDate) + ";" + FloatToStrDot(r->Val) + ";" + FloatToStrDot(r->Prepayment) + "|";
  }
  return out;
}

// Reads what PaymentsToStr writes, and is lenient about it: the last bar may be absent, empty
// records are skipped, and missing fields count as 0. "45000;120.5" gives a row with no pay-down.
void TLineOfCredit::StrToPayments(const std::string& Text, TOwnedList<TMortPaymentRec>& Rows) {
  Rows.Clear();
  std::size_t pos = 0;
  while (pos < Text.size()) {
    std::size_t bar = Text.find('|', pos);
    if (bar == std::string::npos) bar = Text.size();
    const std::string rec = Text.substr(pos, bar - pos);
    pos = bar + 1;
    if (rec.empty()) continue;
    std::string f[3];
    std::size_t start = 0;
    for (int k = 0; k < 3; ++k) {
      const std::size_t semi = rec.find(';', start);
      f[k] = rec.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    auto row = std::make_unique<TMortPaymentRec>();
    row->PayDate = LcNum(f[0], 0);
    if (row->PayDate < -693593.0 || row->PayDate > 2958465.0) row->PayDate = 0;
    row->Val = LcNum(f[1], 0);
    row->Prepayment = LcNum(f[2], 0);
    Rows.Add(std::move(row));
  }
}

// Each key read here has its partner in EncodeSpecProps, and a new setting must be added to both
// or it is lost on saving. The balance, limit, rates and payment type have no field here:
// SettingNum and LcInt read them from SpecProps whenever they are needed.
void TLineOfCredit::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  SPBankAccount->DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  IsInsured = LcBool(ss.Values("INS"));
  InsPrem = LcNum(ss.Values("IP"), 0);
  InsUID = StrToInt62(ss.Values("InsUID"));
  InsBenefUsed->SetAsString(ss.Values("InsBU"));
  CancelYear = LcInt(ss.Values("CancelYear"), 0);
  LinkedResidenceID = LcInt(ss.Values("LinkedResidenceID"), 0);
  StrToPayments(ss.Values("PMTS"), Payments);
  ItemASSETAUTOWD = LcBool(ss.Values("ASSETAUTOWD"));
  ItemRETAUTOWD = LcBool(ss.Values("RETAUTOWD"));
  WDSTART = LcInt(ss.Values("WDSTART"), 0);
  DeferMortgagePayments = LcBool(ss.Values("DeferMortgagePayments"));
  DeferralStartDate = LcNum(ss.Values("DeferralStartDate"), 0);
  if (DeferralStartDate < -693593.0 || DeferralStartDate > 2958465.0) DeferralStartDate = 0;
  // The deferral lasts six months when nothing is set, and the clamp keeps the period between 0
  // and 2400 months, so a negative or huge number can't reach the date arithmetic in ProjectYear.
  DeferralPeriod = std::clamp(LcInt(ss.Values("DeferralPeriod"), 6), 0, 12 * 200);
  InterestsDeductible = LcBool(ss.Values("DED"));
  CapitalizeInterests = LcBool(ss.Values("CapInt"));
}

// The fields win over the text. Code that changes one of these keys directly in SpecProps must
// call DecodeSpecProps afterwards, or the next encoding writes the old field value back.
void TLineOfCredit::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  SPBankAccount->EncodeSpecProps(md && md->ClearPersonalDataZOLT());
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("INS", LcB(IsInsured));
  ss.SetValue("IP", FloatToStrDot(InsPrem));
  ss.SetValue("InsUID", IntToStr62(InsUID));
  ss.SetValue("InsBU", InsBenefUsed->AsString());
  ss.SetValue("CancelYear", std::to_string(CancelYear));
  ss.SetValue("LinkedResidenceID", std::to_string(LinkedResidenceID));
  ss.SetValue("PMTS", PaymentsToStr(Payments));
  ss.SetValue("ASSETAUTOWD", LcB(ItemASSETAUTOWD));
  ss.SetValue("RETAUTOWD", LcB(ItemRETAUTOWD));
  ss.SetValue("WDSTART", std::to_string(WDSTART));
  ss.SetValue("DeferMortgagePayments", LcB(DeferMortgagePayments));
  ss.SetValue("DeferralStartDate", FloatToStrDot(DeferralStartDate));
  ss.SetValue("DeferralPeriod", std::to_string(DeferralPeriod));
  ss.SetValue("DED", LcB(InterestsDeductible));
  ss.SetValue("CapInt", LcB(CapitalizeInterests));
}

void TLineOfCredit::AfterLoaded() {
  TFinItem::AfterLoaded();
  // The roles are emptied first, so that a child removed since the last load leaves a null pointer
  // and not a stale one. Code using a role child has to expect null.
  Ownership = PayDowns = PrincPays = Interest = DedInterest = Insurance = Income = nullptr;
  PaidByEstate = Transfered = AutoReturn = CoverAmount = Liabilities = LinkedAutoWD = nullptr;
  for (TFinItem* c : Children) {
    // Children that carry "RPConvItemID" are converted copies of another child. They take no role
    // here, as they could otherwise replace the real Interest or PayDowns child; BindHandlers
    // deals with them. When two children share a role number, the later one wins.
    if (!c || !c->Entry() || !c->SpecProps().Values("RPConvItemID").empty()) continue;
    if (c->Entry()->EntryType && c->Entry()->EntryType->ID == 44) {
      Ownership = c;
      continue;
    }
    switch (c->Entry()->ItemClassNo) {
      case -1: PayDowns = c; break;
      case -2: PrincPays = c; break;
      case -3: Interest = c; break;
      case -11: DedInterest = c; break;
      case -4: Insurance = c; break;
      case -5: Income = c; break;
      case -6: PaidByEstate = c; break;
      case -7: Transfered = c; break;
      case -8: AutoReturn = c; break;
      case -9: CoverAmount = c; break;
      case -10: Liabilities = c; break;
      case -73: LinkedAutoWD = c; break;
      default: break;
    }
  }
  const std::int32_t type = LcInt(SpecProps().Values("PAYTYPE"), 0);
  if (type != 2 && type != 3) {
    if (Interest && Interest->SpecProps().Values("FREQ").empty()) Interest->SpecProps().SetValue("FREQ", "0");
    BindHandlers();
  }
}

// Gives the pays of Interest, PrincPays, PayDowns and their converted copies a handler that rates
// the current year through PaymentsValRated. CalcAll deletes and creates pays, and new ones have
// no handler, so it calls this again at its end. The handler captures this, so it must not run
// after the line is destroyed. Converted copies also take over the payment frequency of their
// source.
void TLineOfCredit::BindHandlers() {
  for (TFinItem* source : {Interest, PayDowns}) {
    if (!source) continue;
    for (TFinItem* c : Children) {
      const bool converted = c && c->Entry() && source->Entry() &&
                             c->SpecProps().Values("RPConvItemID") == std::to_string(source->Entry()->EntryID);
      if (c != source && !(source == Interest && c == PrincPays) && !converted) continue;
      if (converted) c->SpecProps().SetValue("FREQ", source->SpecProps().Values("FREQ"));
      for (int i = 0; c->Pays() && i < c->Pays()->Count(); ++i)
        c->Pays()->Get(i)->SetValRatedHandler([this](bool FromNow, TPay* P) { return PaymentsValRated(FromNow, P); });
    }
  }
}

void TLineOfCredit::AfterNewCreated(TSharesList* slOwners) {
  if (slOwners) SpecProps().SetValue("BPAYERS", slOwners->AsString());
  // The yearly frequency must be set before CalcAll, which reads it for the number of instalments
  // in a year. CalcAll(true) starts the limit from the financed expenses alone.
  if (PayDowns) PayDowns->SpecProps().SetValue("FREQ", "1");
  CalcAll(true);
  if (PayDowns) PayDowns->SetChanged();
  if (Income) Income->SetChanged();
  WDSTART = CalcWDStartDefValue(slOwners, 71);
  SpecProps().SetValue("AUTOWDSTART", std::to_string(WDSTART));
  TFinItem::AfterNewCreated(slOwners);
}

// Only the first owner counts, and only when it is a person. With a default of 71, an owner whose
// last year is at age 68 gets 68, and one who lives to 85 gets 71.
std::int32_t TLineOfCredit::CalcWDStartDefValue(TSharesList* slOwners, std::int32_t DefValue) {
  if (!slOwners || slOwners->Count() == 0 || !slOwners->Get(0)->Party) return DefValue;
  const auto* p = dynamic_cast<const TParticipant*>(slOwners->Get(0)->Party);
  if (!p) return DefValue;
  return std::min(DefValue, p->AgeInYear(p->LifeExpYear()));
}

void TLineOfCredit::NotifyEdit() {
  CalcAll(false);
  TFinItem::NotifyEdit();
}

// An edit of any child can move the whole projection, so the line and all its children get the
// same status and NotifyEdit recalculates. An ownership edit is projected once beforehand as well,
// so the statuses are set on up-to-date pays.
void TLineOfCredit::AfterChildEdit(TFinItem* FinItem) {
  if (FinItem && FinItem == Ownership) CalcAll(false);
  TItemStatusSet st = Status();
  st.Include(TItemStatus(2));
  SetStatus(st);
  for (TFinItem* c : Children) {
    TItemStatusSet cs = c->Status();
    cs.Include(TItemStatus(2));
    c->SetStatus(cs);
  }
  NotifyEdit();
}

bool TLineOfCredit::FinishEdit() {
  const bool result = TFinItem::FinishEdit();
  // Pairs "entry ID:item ID" of the items that use the line: those whose item still exists under
  // that entry, a policy only when it is the one that pays the line off; then that policy's pair.
  std::string used;
  bool policyListed = false;
  // Without a policy of its own the line keeps no policy pair at all, because the test below
  // compares each policy found with this pointer. Without a model no pair can be checked and the
  // list ends up empty.
  TFinItem* policy = (md && InsUID != 0) ? md->FindByUID(InsUID) : nullptr;
  const std::string text = SpecProps().Values("USEDBY");
  std::size_t pos = 0;
  // The loop leaves through the break once the last pair has been read. With "12:340,15:77", where
  // item 77 is a policy other than the one that pays the line off, only "12:340" is kept, and the
  // right policy's pair is added after the loop if it was not met.
  while (pos <= text.size() && !text.empty()) {
    std::size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    const std::string pair = text.substr(pos, comma - pos);
    pos = comma + 1;
    const std::size_t colon = pair.find(':');
    if (colon != std::string::npos && md) {
      const std::int32_t entryID = LcInt(pair.substr(0, colon), 0);
      const std::int32_t itemID = LcInt(pair.substr(colon + 1), 0);
      TFinItem* it = md->FindByID(itemID, true);
      if (it && it->Entry() && it->Entry()->EntryID == entryID) {
        const bool isPolicy = ItemAs<TInsurance>(it) != nullptr;
        if (!isPolicy || it == policy) {
          used += (used.empty() ? "" : ",") + pair;
          policyListed |= it == policy;
        }
      }
    }
    if (comma == text.size()) break;
  }
  if (policy && !policyListed && policy->Entry())
    used += (used.empty() ? "" : ",") + std::to_string(policy->Entry()->EntryID) + ":" + std::to_string(policy->ItemID());
  SpecProps().SetValue("USEDBY", used);
  return result;
}

void TLineOfCredit::OnPaysCloned(TFinItem* FinItem, TPaysList* ClonedPays) {
  TFinItem::OnPaysCloned(FinItem, ClonedPays);
  // Empty Props make the clones count as typed by the planner. With the old marks they would be
  // taken for the run's own pays or for draws tied to an expense, and a later projection could
  // delete them.
  for (int i = 0; ClonedPays && i < ClonedPays->Count(); ++i) ClonedPays->Get(i)->SetProps("");
}

double TLineOfCredit::GetNowValue(bool) { return GetBal(); }
double TLineOfCredit::GetBal() { return SettingNum("BAL", 0); }

double TLineOfCredit::Limit(std::int32_t) {
  // A limit of 0, or none entered, means no limit. The largest double stands in for it, so the
  // comparisons in CalcAll need no special case.
  const double l = SettingNum("L", 0);
  return l == 0 ? kNoLimit : l;
}

// Gives -1 when there is no wind-up to follow. Only the first owner is looked at, so a corporation
// further down the list has no effect.
std::int32_t TLineOfCredit::GetCorporationWindUpYear() {
  if (!md || md->Product() != PROD_RJ) return -1;
  const TSharesList* owners = FindItemOwners(this);
  const auto* corp = owners && owners->Count() > 0 ? dynamic_cast<const TCorporation*>(owners->Get(0)->Party) : nullptr;
  return corp && corp->WindUp ? corp->WindUpYear() : -1;
}

// ---------------------------------------------------------------------------------------------
// Draws

double TLineOfCredit::CanDrawInYear(std::int32_t Year) {
  // The room is the limit less the balance at the end of the year, as the last projection left it.
  // A limit of 50,000 with 42,000 owed leaves 8,000; a balance above the limit leaves 0, not a
  // negative room.
  const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr;
  return std::max(0.0, Limit(Year) - (own ? own->Val() : 0));
}

// Raises a draw so that the asked amount is left after the year's interest and minimum payment. At
// 6% with no minimum payment, 9,400 over a full year becomes 9,400 / 0.94 = 10,000. In the current
// year only the months from this one on count: in October that is 3, and the divisor is 0.985.
double TLineOfCredit::AdjustWDToInt(std::int32_t Year, double Val) {
  const TDateTime today = ToFinDate(Now());
  const double months = Year == YearOf(today) ? 13 - MonthOf(today) : 12;
  const double divisor = 1 - (SettingNum("I", 0) / 100 + SettingNum("MP", 0) / 100) * months / 12;
  // A rate that leaves nothing to draw grosses nothing up: the draw stays as asked.
  return divisor > 0 ? Val / divisor : Val;
}

// AddVal adds to the year's draw, otherwise PayVal replaces it. A draw that carries an expense's
// hash is not touched: a new pay marked "AUTO" is added beside it, with the shares of the
// ownership pay. A year without an ownership pay is outside the line's life and is ignored.
void TLineOfCredit::SetPaidVal(std::int32_t Year, bool AddVal, double PayVal) {
  if (!Income) return;
  TPay* p = Income->PayByYear(Year);
  double before = 0;
  if (!p || (!p->Props().empty() && p->Props() != "AUTO")) {
    const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr;
    if (!own) return;
    p = AddCloneOf(Income, own, Year, PayVal);
    p->SetProps("AUTO");
    p->SetNode(true);
  } else {
    before = p->NomVal();
    p->SetNomVal(AddVal ? before + PayVal : PayVal);
  }
  // A change of 10 or less is stored but not projected at once, which saves the caller a full
  // recalculation for small corrections. Going from 500 to 508 waits for the next CalcAll, while
  // 500 to 520 runs it now.
  if (std::fabs(p->NomVal() - before) > 10) CalcAll(false);
}

// Draws with empty Props go together with the "AUTO" ones; those tied to a financed expense stay.
// The loop runs backwards because each deletion shifts the pays after it.
void TLineOfCredit::ClearAutoDraws() {
  if (Income)
    for (int i = Income->Pays() ? Income->Pays()->Count() - 1 : -1; i >= 0; --i) {
      const std::string& pr = Income->Pays()->Get(i)->Props();
      if (pr.empty() || pr == "AUTO") Income->DeletePay(i);
    }
  CalcAll(false);
}

// The hash is the first field of Props. It is searched with a comma on both sides, so that "12"
// doesn't match inside "112"; the stored list therefore has to begin and end with a comma.
bool TLineOfCredit::IsYearFinanced(const TPay* Pay) const {
  if (!Pay) return false;
  const std::string& pr = Pay->Props();
  const std::string first = pr.substr(0, pr.find(','));
  return !first.empty() && SpecProps().Values("FinAddsHashes").find("," + first + ",") != std::string::npos;
}

// For the current year, counted from now, only the scheduled payments dated today or later are
// summed. With quarterly interest of 300 and a date in mid-August, the two quarter ends left give
// 600 out of 1,200. In other cases the pay's full nominal value is returned. The child the pay
// belongs to decides which part of each payment is counted.
double TLineOfCredit::PaymentsValRated(bool FromNow, TPay* Pay) {
  if (!Pay) return 0;
  const TDateTime today = ToFinDate(Now());
  const std::int32_t y0 = YearOf(today);
  if (!FromNow || Pay->Year() != y0 || Pay->Year() < YearOf(dtStart())) return Pay->NomVal();
  double sum = 0;
  const TFinItem* item = Pay->FinItem;
  for (int i = 0; i < Payments.Count(); ++i) {
    const TMortPaymentRec* r = Payments.Get(i);
    if (YearOf(r->PayDate) != y0 || r->PayDate < today) continue;
    sum += item == Interest ? r->Val : item == PrincPays ? r->Princ : r->Prepayment;
  }
  return sum;
}

// The base class takes the automatic amounts off the pay-downs. The balances and interest still
// reflect them until CalcAll has run.
void TLineOfCredit::ClearAutoPayDown() {
  TFinItem::ClearAutoPayDown();
  CalcAll(false);
}

void TLineOfCredit::ClearAutoPayDownForYear(std::int32_t Year) {
  TFinItem::ClearAutoPayDownForYear(Year);
  CalcAll(false);
}

// ---------------------------------------------------------------------------------------------
// Projection

TLineYearResult TLineOfCredit::ProjectYear(const TLineYearInputs& In) {
  // Works from In alone and changes nothing on the line, so a year can be projected without side
  // effects. The year's draw is owed from the first event on. Interest dates and pay-down
  // instalments are gathered as events, put in order and applied to the running balance B one at a
  // time.
  TLineYearResult R;
  double B = In.Balance + In.Draw;
  const int pdMonths = std::clamp(In.PayDownMonths, 1, 12);
  const int intMonths = std::clamp(In.InterestMonths, 1, 12);
  // The year's pay-down in instalments of whole cents that add up to it.
  const int periods = 12 / pdMonths;
  const auto instalmentOf = [&](int k) {
    // Each instalment is the difference of two rounded running totals, so rounding never piles up.
    // A yearly 100 in twelve parts gives 8.33, then 16.67 - 8.33 = 8.34, then 25.00 - 16.67 =
    // 8.33, and the twelve add up to exactly 100.
    return Cents(In.PayDown * k / periods) - Cents(In.PayDown * (k - 1) / periods);
  };
  struct Event {
    TDateTime Date;
    bool IsInterest;
    double Instalment = 0;
  };
  std::vector<Event> events;
  events.reserve(periods + 12 / intMonths);
  for (int k = 1; k <= periods; ++k) {
    const TDateTime d = MonthEnd(In.Year, k * pdMonths);
    const double instalment = instalmentOf(k);
    // Instalments due before the line starts are dropped, not spread over the rest of the year. A
    // line that starts on 15 May with a monthly pay-down of 1,200 a year pays the eight
    // instalments from May on, 800 in all.
    if (d < In.Start || instalment <= 0) continue;
    events.push_back({d, false, instalment});
    // Today's balance already holds the instalments paid before today.
    if (YearOf(In.Today) == In.Year && d < In.Today) B += instalment;
  }
  const bool monthly = intMonths == 1;
  for (int m = intMonths; m <= 12; m += intMonths) {
    TDateTime d = MonthEnd(In.Year, m);
    if (monthly && In.Start > 0) {
      // Monthly interest falls on the day of the month the line started.
      int sd = DayOf(In.Start);
      // A short month uses its last day: a line started on the 31st has its interest on 30 April
      // and on 28 or 29 February.
      const int last = DayOf(MonthEnd(In.Year, m));
      d = EncodeDate(In.Year, m, std::min(sd, last));
    }
    if (d < In.Start) continue;
    // The dates only rise within this loop, so the first one past the stop ends it; interest due
    // on the stop day itself is still charged. A stop of 0 means there is none. The pay-down
    // events gathered above are not affected.
    if (In.InterestStop > 0 && d > In.InterestStop) break;
    events.push_back({d, true, 0});
  }
  // In the order of the text of their date numbers; interest before a pay-down of the same day.
  // In the order of the text of their date numbers. Whole non-negative day numbers order as
  // text by their number of digits, then by value; other numbers compare as their text.
  const auto digits = [](TDateTime d) { return d < 10 ? 1 : d < 100 ? 2 : d < 1000 ? 3 : d < 10000 ? 4 : d < 100000 ? 5 : 6; };
  const bool whole = std::all_of(events.begin(), events.end(),
                                 [](const Event& e) { return e.Date >= 0 && e.Date < 1e6 && e.Date == std::floor(e.Date); });
  if (whole) {
    std::stable_sort(events.begin(), events.end(), [&](const Event& a, const Event& b) {
      const int da = digits(a.Date), db = digits(b.Date);
      if (da != db) return da < db;
      if (a.Date != b.Date) return a.Date < b.Date;
      // Interest of the same day is reckoned on the balance before the instalment. With the order
      // turned round, a pay-down on 31 March would already lower the interest due that day.
      return a.IsInterest && !b.IsInterest;
    });
  } else {
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(events.size());
    for (std::size_t k = 0; k < events.size(); ++k) keys.emplace_back(FloatToStrDot(events[k].Date), k);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return events[a.second].IsInterest && !events[b.second].IsInterest;
    });
    std::vector<Event> ordered;
    ordered.reserve(events.size());
    for (const auto& k : keys) ordered.push_back(events[k.second]);
    events.swap(ordered);
  }
  const bool perMonth = In.PayType == 0 || In.PayType > 3;
  const bool mayDefer = !In.CapitalizeInterests && In.Defer;
  // The deferral covers its first day but not its end day: six months from 1 March include
  // interest due on 31 August, and interest due on 1 September is paid normally. Capitalised lines
  // never defer, since their interest stays in the debt anyway.
  const TDateTime deferralEnd = mayDefer ? AddLoanMonths(In.DeferralStart, In.DeferralMonths) : 0;
  R.Rows.reserve(events.size());
  for (const Event& e : events) {
    const bool deferred = mayDefer && In.DeferralStart <= e.Date && e.Date < deferralEnd;
    TMortPaymentRec row;
    row.PayDate = e.Date;
    if (!e.IsInterest) {
      // The last instalment shrinks to what is still owed. Later ones pay nothing and leave no
      // row, so the schedule ends with the debt.
      const double paid = std::min(e.Instalment, B);
      B = Cents(std::max(0.0, B - paid));
      R.PaidDown += paid;
      R.Sum += paid;
      row.Prepayment = paid;
      row.Balance = B;
      if (paid > 0) R.Rows.push_back(row);
      continue;
    }
    // On a balance of 12,000 at 6%, payment type 0 charges 12,000 * 0.06 / 12 = 60 each month,
    // while type 1 with quarterly interest charges 12,000 * 0.06 / 4 = 180 each quarter.
    double i = perMonth ? B * In.Rate / 12 : B * In.Rate / (12.0 / intMonths);
    double q = 0;
    if (deferred) {
      // Deferred interest joins the balance and bears interest from then on. It is set to 0
      // afterwards, so the year's interest, the sums and the schedule don't show it as paid.
      B += i;
      i = 0;
    } else if (perMonth && In.PayType == 0) {
      // The minimum payment is a share of the balance at each interest date, so it falls as the
      // debt does: 3% of 10,000 is 300, and the next one is 3% of 9,700. Interest that isn't
      // deferred leaves B as it is, because it is paid and not owed.
      q = std::max(0.0, B * In.MinPay);
      B = std::max(0.0, B - B * In.MinPay);
    }
    R.Interest += i;
    R.Principal += q;
    R.LastInterest = i;
    R.Sum += i + q;
    row.Val = i;
    row.Princ = q;
    row.Balance = B;
    // Capitalised interest is still summed into the result, but it gets no row, since no payment
    // is made.
    if (!In.CapitalizeInterests && (i > 0 || q > 0)) R.Rows.push_back(row);
  }
  R.Balance = B;
  return R;
}

// Makes the draws for financed expenses again from the parent's present list. Draws with Props are
// first taken out of Income. Those whose hash is still listed return with a new value; the others
// do not come back, and neither do those of expenses dated before Y0. Typed draws have empty Props
// and stay in Income.
void TLineOfCredit::ApplyFinancedExpenses(bool fInit, std::int32_t Y0) {
  if (!Income || !Income->Pays()) return;
  const TFinItemSplecProps& ss = SpecProps();
  const TFinExpAr recs = Parent()->ListFinancedExpenses(true, false, ss.Values("FinAsset") == "1",
                                                        ss.Values("FinAdds") == "1", ss.Values("FinAddsHashes"));
  // The draws made for earlier expenses ("hash,expense value,draw value") wait on the side.
  std::vector<std::unique_ptr<TPay>> side;
  for (int i = Income->Pays()->Count() - 1; i >= 0; --i) {
    const TPay* p = Income->Pays()->Get(i);
    if (p->Props().empty()) continue;
    auto copy = std::make_unique<TPay>(p->Year());
    copy->Assign(p);
    side.push_back(std::move(copy));
    Income->DeletePay(i);
  }
  const auto field = [](const std::string& Props, int N) {
    std::size_t start = 0;
    for (int k = 0; k < N; ++k) {
      start = Props.find(',', start);
      if (start == std::string::npos) return std::string();
      ++start;
    }
    return Props.substr(start, Props.find(',', start) - start);
  };
  double increase = 0;
  const std::int32_t ruleNo = LcInt(Income->SpecProps().Values("RuleNo"), 1);
  const double ruleVal = LcNum(Income->SpecProps().Values("RuleVal"), 0);
  for (const TFinExpRec& r : recs) {
    auto match = std::find_if(side.begin(), side.end(), [&](const auto& p) { return field(p->Props(), 0) == r.Hash; });
    double U = 1;
    if (match != side.end()) {
      const double E = LcNum(field((*match)->Props(), 1), 0), W = LcNum(field((*match)->Props(), 2), 0);
      // U is the part of the expense that the line paid for. With "h1,5000,4000" it is 0.8, so if
      // the expense is now 6,000 the draw becomes 4,800. A cut by LcCutDraw changes the pay's
      // value but not its Props, so the share outlives a year in which the limit was tight.
      if (E != 0) U = std::clamp(W / E, 0.0, 1.0);
    }
    if (YearOf(r.Date) < Y0) continue;
    std::unique_ptr<TPay> pay;
    if (match != side.end()) {
      pay = std::move(*match);
      side.erase(match);
      // A returning draw keeps its own year, even if the expense has another date, but is moved
      // inside the life of the line. The inner max is needed because std::clamp requires its upper
      // bound not to be below the lower one.
      pay->SetYear(std::clamp(pay->Year(), YearOf(dtStart()), std::max(YearOf(dtStart()), YearOf(dtEnd()))));
    } else {
      increase += r.Value;
      const std::int32_t y = YearOf(r.Date);
      pay = std::make_unique<TPay>(y);
      if (const TPay* own = Ownership ? Ownership->PayByYear(y) : nullptr) pay->Assign(own);
      pay->SetYear(y);
      pay->SetNode(true);
      // A rule number or value of -1 in the record means that it has none of its own; the rule set
      // on the Income child then applies.
      pay->SetRuleNo(r.RuleNo != -1 ? r.RuleNo : ruleNo);
      pay->SetRuleVal(r.RuleVal != -1 ? r.RuleVal : ruleVal);
    }
    TPay* target = Income->PayByYear(pay->Year());
    if (!target) {
      target = pay.get();
      Income->AddPay(std::move(pay));
    }
    target->SetNomVal(r.Value * U);
    // Hash, full value and draw value are stored for the next projection, which finds the expense
    // by the first and works out the financed share from the other two.
    target->SetProps(r.Hash + "," + FloatToStrDot(r.Value) + "," + FloatToStrDot(target->NomVal()));
  }
  // Only expenses without an earlier draw raise the limit. An expense of 5,000 lifts 20,000 to
  // 25,000 once; at the next run its hash is found and nothing more is added. On the first
  // calculation the limit is replaced, not raised.
  SpecProps().SetValue("L", FloatToStrDot(fInit ? increase : SettingNum("L", 0) + increase));
}

// ---------------------------------------------------------------------------------------------
// Links of the projection: owners, the parent, the linked asset and the estate

namespace {

bool LcIsA(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}

// The month key of a death ("yyyy.mm").
std::string LcMonthKey(TDateTime D) {
  const int m = MonthOf(D);
  return std::to_string(YearOf(D)) + "." + (m < 10 ? "0" : "") + std::to_string(m);
}

// The Val of an item's pay of a year; 0 without one.
double LcValOf(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = Item ? Item->PayByYear(Year) : nullptr;
  return p ? p->Val() : 0;
}

}  // namespace

// One owner is enough, but it must be a person whose own setting and the line's matching flag are
// both on; the person's setting for one kind doesn't work with the line's flag for the other.
bool TLineOfCredit::AutoWithdrawalsOn() {
  const TSharesList* owners = FindItemOwners(this);
  for (int i = 0; owners && i < owners->Count(); ++i) {
    const auto* p = dynamic_cast<const TParticipant*>(owners->Get(i)->Party);
    if (!p) continue;
    if ((p->GetTaxVal(TAX_ASSETWDAUTO) > 0 && ItemASSETAUTOWD) || (p->GetTaxVal(TAX_RETWDAUTO) > 0 && ItemRETAUTOWD))
      return true;
  }
  return false;
}

// LinkedAutoWD remembers what the last run added to Income for the linked items. That amount is
// taken off before the new one goes on, or each projection would add it again. Example: 5,000
// drawn, 2,000 of it linked, and 2,500 linked now gives 5,000 - 2,000 + 2,500 = 5,500.
void TLineOfCredit::ApplyLinkedAutoWithdrawals(bool AutoWD) {
  if (!LinkedAutoWD || !Income) return;
  TFinItemList linked;
  if (TFinItem* account = Parent()) ListPortfolioLinkedItems(linked, account);
  if (AutoWD) {
    for (int i = 0; LinkedAutoWD->Pays() && i < LinkedAutoWD->Pays()->Count(); ++i) {
      const TPay* w = LinkedAutoWD->Pays()->Get(i);
      if (TPay* d = Income->PayByYear(w->Year())) {
        d->SetNomVal(d->NomVal() - w->NomVal());
        if (d->NomVal() <= 0) Income->DeletePayByYear(w->Year());
      }
    }
  } else if (linked.Count() > 0) {
    // With automatic withdrawals off, the draws consist of the linked pays alone, so Income is
    // emptied and filled again below. Without linked items its draws are left as they are.
    Income->ClearPays();
  }
  LinkedAutoWD->ClearPays();
  const TSharesList* owners = FindItemOwners(this);
  TSharesList none;
  CollectPortfolioLinkedPays(linked, LinkedAutoWD, owners ? *owners : none, false);
  for (int i = 0; LinkedAutoWD->Pays() && i < LinkedAutoWD->Pays()->Count(); ++i) {
    const TPay* w = LinkedAutoWD->Pays()->Get(i);
    TPay* d = Income->PayByYearEx(w->Year());
    d->SetNode(true);
    d->SetNomVal(d->NomVal() + w->NomVal());
  }
}

// Takes over the parent's beneficiaries, and its owners' shares for the years that the parent has
// a pay for. With automatic withdrawals on, the draws keep their own shares, because a draw may
// belong to one person only.
void TLineOfCredit::FollowParentOwnership(bool AutoWD) {
  TFinItem* p = Parent();
  if (!LcIsA(p, icl::TFinanced) || !p->Ownership || !Ownership) return;
  Ownership->SpecProps().SetValue("Benef", p->Ownership->SpecProps().Values("Benef"));
  Ownership->StrToBenefs(true, false);
  for (TFinItem* c : {Ownership, AutoWD ? nullptr : Income})
    for (int i = 0; c && c->Pays() && i < c->Pays()->Count(); ++i)
      if (const TPay* src = p->Ownership->PayByYear(c->Pays()->Get(i)->Year())) c->Pays()->Get(i)->CopySharesFrom(src);
}

void TLineOfCredit::FindPayOff(TPayOff& R) {
  R = TPayOff{};
  // The pay-offs of the last projection go: the run's own pay-downs, and what was added onto the
  // pay-downs the planner typed (outside a run, one the planner has changed since stands).
  if (PayDowns && PayDowns->Pays()) {
    TakeOffPayOffPart(PayDowns, typedwd::InRun(PayDowns));
    for (int i = PayDowns->Pays()->Count() - 1; i >= 0; --i)
      if (PayDowns->Pays()->Get(i)->Props() == "ASSET") PayDowns->DeletePay(i);
  }
  // A linked residence takes precedence over the parent, which counts only if it is an asset
  // itself. Without an asset, a corporate owner or an account as parent, nothing can set a pay-off
  // year and the search ends.
  TFinItem* linked = (LinkedResidenceID > 0 && md) ? md->FindByID(LinkedResidenceID, true) : nullptr;
  if (!LcIsA(linked, icl::TAsset)) linked = LcIsA(Parent(), icl::TAsset) ? Parent() : nullptr;
  auto* asset = ItemAs<TAsset>(linked);
  const TSharesList* owners = FindItemOwners(this);
  const bool corp = md && md->Product() == PROD_RJ && owners && owners->Count() > 0 &&
                    dynamic_cast<const TCorporation*>(owners->Get(0)->Party);
  auto* portfolio = ItemAs<TPortfolioX>(Parent());
  if (!asset && !corp && !portfolio) return;
  R.Asset = asset;
  if (asset) {
    SetdtEnd(asset->dtEnd());
    // The end of the line follows the asset, but its start only ever moves later: debt on an asset
    // can't begin before the asset does.
    if (asset->dtStart() > dtStart()) SetdtStart(asset->dtStart());
  }
  const TPay* payers = nullptr;
  if (asset) {
    // Without a sale the line can still end when the asset passes to a corporation or trust. The
    // asset then says whether the debt is repaid or handed on, and the date also stops the
    // interest in ProjectYear.
    if (!asset->Sell || !asset->Sell->Pays() || asset->Sell->Pays()->Count() == 0) {
      if (asset->IsTransferredToCorpOrTrust()) {
        R.Date = asset->dtEnd();
        R.Year = YearOf(R.Date);
        R.PayOff = asset->PayOffLiabilitiesOnEndDate();
      }
    } else {
      const TPay* sale = asset->Sell->Pays()->Get(0);
      if (sale->Enabled() && sale->NomVal() > 0) {
        R.Year = sale->Year();
        payers = sale;
      }
    }
  }
  // A line under an account is paid off when the account is liquidated.
  if (portfolio && portfolio->LiquidateInYear != -1 && portfolio->LiquidateInYear >= CurYear) {
    R.Year = portfolio->LiquidateInYear;
    payers = portfolio->GetOwnership() ? portfolio->GetOwnership()->PayByYear(R.Year) : nullptr;
  }
  if (corp) {
    const std::int32_t w = GetCorporationWindUpYear();
    // A wind-up sets the year only when it comes before the sale or liquidation found so far, or
    // when there is none.
    if (w != -1 && (R.Year == -1 || w < R.Year)) R.Year = w;
  }
  if (R.Year == -1) return;
  // No draw from the year of the pay-off on, for this run.
  const bool linkedDraws = ItemAs<TInsSBLoan>(this) != nullptr;
  for (int i = Income && Income->Pays() ? Income->Pays()->Count() - 1 : -1; i >= 0; --i)
    if (Income->Pays()->Get(i)->Year() >= R.Year) LcDropDraw(Income, i, linkedDraws);
  // This is not what gets paid: CalcAll brings the pay-down back to the balance of the year. It
  // only has to be at least as large as the debt.
  double A = 1e9;
  if (md && md->Product() == PROD_RJ && !SpecProps().Values("WINDUPPAYOFF").empty()) A = SettingNum("WINDUPPAYOFF", 0);
  // When the debt is handed on no pay-down is made. CalcAll then stores the balance of that year
  // in "TransferBalance" for the line that takes over.
  if (!R.PayOff || !PayDowns) return;
  LcPayOff(PayDowns, R.Year, A, payers ? payers : owners);
}

bool TLineOfCredit::PaysOffInYear(std::int32_t Year) const {
  const TPay* pd = PayDowns ? PayDowns->PayByYear(Year) : nullptr;
  return pd && (pd->Props() == "ASSET" || HasPayOffPart(PayDowns, Year));
}

// Drops beneficiary entries of people who hold no share in the first ownership pay, unless the
// beneficiaries are a copy. It then stretches or shortens the line to the last owner's life, or to
// the policy's end date for a loan under a policy. This has to come before the yearly loop, since
// moving the dates can change which ownership pays there are.
void TLineOfCredit::FitBeneficiariesAndDates() {
  if (!Ownership || !Ownership->Pays() || Ownership->Pays()->Count() == 0) return;
  if (SpecProps().Values("BenefCopy") != "1") {
    const TPay* first = Ownership->Pays()->Get(0);
    TBenefList* list = Ownership->Benefs();
    bool changed = false;
    for (int i = list ? list->Count() - 1 : -1; i >= 0; --i) {
      TBenef* b = list->Get(i);
      if (b && b->Participant && first->Find(b->Participant)) continue;
      // The entry is taken into gone before it is dropped from the list, and is freed at the end
      // of the loop step. The backward loop keeps the remaining indexes valid.
      std::unique_ptr<TBenef> gone(b);
      list->Delete(i);
      changed = true;
    }
    if (changed) {
      // The stored text and the list of acting beneficiaries both derive from the edited list, so
      // both are refreshed before SetPayersFromBenef reads the acting one.
      Ownership->BenefsToStr();
      Ownership->ClearActBenefsX();
    }
  }
  TDateTime end = 0;
  if (md && md->Product() == PROD_RJ && LcIsA(Parent(), icl::TInsurance)) {
    end = Parent()->dtEnd();
  } else if (const TSharesList* owners = FindItemOwners(this)) {
    for (int i = 0; i < owners->Count(); ++i)
      if (owners->Get(i)->Party) end = std::max(end, owners->Get(i)->Party->LifeExp);
  }
  if (end > 0 && end != dtEnd()) ShiftDate(dtStart(), end, nullptr, false);
  if (!Ownership->Pays() || Ownership->Pays()->Count() < 2) return;
  TBenef disp;
  TBenef* gift = nullptr;
  if (LcIsA(Parent(), icl::TAsset) && !Parent()->SpecProps().Values("DSP").empty()) {
    Parent()->DecodeDisp(&disp, -1);
    if (disp.DspType == DSPGIVE) gift = &disp;
  }
  SetPayersFromBenef(Ownership, Ownership->BenefsAct(), gift, false);
}

// Lists what happens to the debt at each death. A person with a 50% share who dies in March 2041
// and has heirs at 60 and 40 gives "-2041.03=30" and "-2041.03=20", each with the heir attached.
// If the estate pays, or there are no heirs, the entry is "2041.03=50" with the person. The
// parties are borrowed pointers that the list doesn't own.
void TLineOfCredit::ListEstatePaid(TStringList& List) {
  List.Clear();
  TFinItem* holder = this;
  if (TFinItem* p = Parent(); LcIsA(p, icl::TFinanced)) {
    holder = p;
    if (!LcIsA(p, icl::TAsset) && LcIsA(p->Parent(), icl::TAsset)) holder = p->Parent();
  }
  TFinItem* own = holder->Ownership;
  TBenefList* benefs = own ? own->BenefsAct() : nullptr;
  if (!benefs) return;
  const bool benefCopy = SpecProps().Values("BenefCopy") == "1";
  for (TBenef* b : *benefs) {
    TParticipant* person = b ? b->Participant : nullptr;
    if (!person || person->LifeExp <= 0) continue;
    const TPay* pay = own->PayByYear(YearOf(person->LifeExp));
    const double share = pay ? pay->ShareVal(person) : -1;
    // Written as a negated test so that a missing share of -1, a zero and a NaN are all skipped.
    // For copied beneficiaries only the death on the line's end date counts.
    if (!(share > 0) || (benefCopy && person->LifeExp != dtEnd())) continue;
    const std::string key = LcMonthKey(person->LifeExp);
    if (!b->EstDbt && b->Count() > 0) {
      for (int i = 0; i < b->Count(); ++i)
        if (TParty* heir = b->Get(i)->Party) List.AddObject("-" + key + "=" + FloatToStrDot(share * b->Get(i)->Share / 100), heir);
    } else {
      List.AddObject(key + "=" + FloatToStrDot(share), person);
    }
  }
}

// Posts the year's part of the debt that passes to heirs and the part the estates pay. Only the
// estate part lowers B: 100,000 with 50% paid by the estate posts 50,000 and leaves 50,000. The
// part for heirs is recorded while the debt itself runs on. A cancelled line returns its whole
// balance first, so nothing is left to split.
void TLineOfCredit::SplitEstate(const TStringList& Estate, const TPay* Own, double& B) {
  const std::int32_t y = Own->Year();
  const std::string year = std::to_string(y);
  TSharesList transfer, estate;
  double tT = 0, tE = 0;
  for (int i = 0; i < Estate.Count(); ++i) {
    const std::string name = Estate.Names(i);
    const std::string before = name.substr(0, name.find('.'));
    auto* party = static_cast<TParty*>(Estate.Objects(i));
    const double share = LcNum(Estate.ValueFromIndex(i), 0);
    if (before == "-" + year) {
      transfer.AddShare(party, share);
      tT += share;
    } else if (before == year) {
      estate.AddShare(party, share);
      tE += share;
    }
  }
  if (AutoReturn && CancelYear == y && y < YearOf(dtEnd()) && B > 0) {
    AddCloneOf(AutoReturn, Own, y, B);
    B = 0;
  }
  const auto post = [&](TFinItem* Child, const TSharesList& Shares, double T) {
    TPay* p = AddCloneOf(Child, nullptr, y, B * T / 100);
    // The shares are scaled to 100 within the posted amount: heirs with 30 and 20 out of T = 50
    // get 60 and 40. Both callers check that T is above 0, so there is no division by zero.
    for (int i = 0; i < Shares.Count(); ++i) p->AddShare(Shares.Get(i)->Party, Shares.Get(i)->Share * 100 / T);
  };
  if (tT > 0 && Transfered) post(Transfered, transfer, tT);
  if (tE > 0 && PaidByEstate) {
    post(PaidByEstate, estate, tE);
    B -= B * tE / 100;
  }
}

// Rebuilds the outputs from the settings and the typed pays, and may run any number of times. It
// therefore first takes off or clears what the last run produced. The draws and the pay-off year
// must be settled before the yearly loop, which reads them. fInit only matters for the limit in
// ApplyFinancedExpenses.
void TLineOfCredit::CalcAll(bool fInit) {
  // 1. Preparation.
  CalculatedInterests->Clear();
  SpecProps().SetValue("TransferBalance", "");
  const TDateTime today = ToFinDate(Now());
  const std::int32_t y0 = YearOf(today);
  TStringList estate;
  ListEstatePaid(estate);
  // 2.-6. Automatic withdrawals, the linked draws, the parent's owners and the pay-off year.
  const bool autoWD = AutoWithdrawalsOn();
  ApplyLinkedAutoWithdrawals(autoWD);
  FollowParentOwnership(autoWD);
  TPayOff payOff;
  FindPayOff(payOff);
  // 7. Reset of the outputs.
  for (TFinItem* c : {PrincPays, Insurance, Transfered, PaidByEstate, AutoReturn, DedInterest})
    if (c) c->ClearPays();
  if (Interest && Interest->Pays())
    for (int i = 0; i < Interest->Pays()->Count(); ++i) Interest->Pays()->Get(i)->SetNomVal(0);
  InsBenefUsed->Clear();
  Payments.Clear();
  // Totals for the report text at the end: years with a balance, the first year's last interest
  // charge, the pay-downs, all payments, and the interest.
  int AA = 0;
  double P1 = -1, PS = 0, S = 0, IS = 0;
  const std::int32_t type = LcInt(SpecProps().Values("PAYTYPE"), 0);
  if (Ownership && Ownership->Pays() && Ownership->Pays()->Count() > 0) {
    // 9., 10.
    FitBeneficiariesAndDates();
    if (Parent()) ApplyFinancedExpenses(fInit, y0);
    double B = GetBal();
    TLineYearInputs in;
    in.Rate = SettingNum("I", 0) / 100;
    in.MinPay = SettingNum("MP", 0) / 100;
    in.PayType = type;
    in.InterestMonths = type == 0 ? 1 : FreqMonths(Interest);
    in.PayDownMonths = FreqMonths(PayDowns);
    in.Start = dtStart();
    in.Today = today;
    in.InterestStop = payOff.Date;
    in.CapitalizeInterests = CapitalizeInterests;
    in.Defer = DeferMortgagePayments;
    in.DeferralStart = DeferralStartDate;
    in.DeferralMonths = DeferralPeriod;
    TInsurance* policy = (md && InsUID != 0) ? ItemAs<TInsurance>(md->FindByUID(InsUID)) : nullptr;
    const TParticipant* insured = policy ? policy->WhoDies() : nullptr;
    const bool types1to3 = type >= 1 && type <= 3;
    for (int k = 0; k < Ownership->Pays()->Count(); ++k) {
      TPay* own = Ownership->Pays()->Get(k);
      const std::int32_t y = own->Year();
      // The entered balance is today's, so the current year always starts from it, whatever the
      // earlier years came to.
      if (y == y0) B = GetBal();
      if (B > 0) ++AA;
      // An account that has ended with nothing left pays the line off from its last ownership.
      if (auto* account = ItemAs<TPortfolioX>(Parent()); account && B > 0 && PayDowns) {
        TFinItem* aown = account->GetOwnership();
        const TPay* ap = aown ? aown->PayByYear(y) : nullptr;
        // The account must hold nothing in the year and must also have ended earlier; an account
        // that is only empty for a while doesn't trigger the pay-off.
        if (ap && !(ap->Val() > 0) && YearOf(account->dtEnd()) < y) {
          LcPayOff(PayDowns, y, B, ap);
        }
      }
      TPay* dp = Income ? Income->PayByYear(y) : nullptr;
      TPay* pp = PayDowns ? PayDowns->PayByYear(y) : nullptr;
      double d = dp ? std::max(0.0, std::round(dp->Val())) : 0;
      double p = pp ? std::max(0.0, std::round(pp->FullVal())) : 0;
      const double L = Limit(y);
      d = std::min(d, L);
      // The draw gives way to the limit, and the pay-down makes room for it. With 48,000 owed, a
      // limit of 50,000, a draw of 5,000 and a pay-down of 1,000, the draw is cut to 50,000 +
      // 1,000 - 48,000 = 3,000. The next line keeps the pay-down from exceeding what is owed.
      if (B + d - p > L) d = std::max(0.0, L + p - B);
      if (B + d - p < 0) p = std::max(0.0, B + d);
      PS += p;
      // Differences up to 1 come from rounding and leave the pay alone. While the model balances
      // after automatic withdrawals, an "AUTO" draw keeps its amount too, though the projection
      // still uses the cut value d.
      if (dp && std::fabs(std::round(dp->Val()) - d) > 1 &&
          !(dp->Props() == "AUTO" && md && md->DoingBalanceCalcAfterAutoWD))
        LcCutDraw(Income, dp, d, ItemAs<TInsSBLoan>(this) != nullptr);
      if (pp && std::fabs(std::round(pp->FullVal()) - p) > 1) LcCutPayDown(PayDowns, pp, p);
      in.Year = y;
      in.Balance = B;
      in.Draw = d;
      in.PayDown = p;
      TLineYearResult r = ProjectYear(in);
      B = r.Balance;
      for (const auto& row : r.Rows) Payments.Add(std::make_unique<TMortPaymentRec>(row));
      double Iy = r.Interest;
      if (P1 == -1) P1 = r.LastInterest;
      CalculatedInterests->PutVal(y, Iy);
      // The interest goes onto the balance here and comes off again below, unless it is
      // capitalised: Iy is then 0 by that point and the amount stays. With 10,000 owed and 600
      // interest, the year ends at 10,600 when capitalised and at 10,000 when paid.
      if (types1to3 && B > 1) B += Iy;
      if (Interest) {
        TPay* ip = Interest->PayByYear(y);
        if (!ip) ip = AddCloneOf(Interest, own, y, 0);
        if (DedInterest) {
          TPay* dip = AddCloneOf(DedInterest, ip, y, Iy);
          // The year's interest is also kept in Props, where ReCalcTaxableInterests finds it if
          // the Interest child has no pay for the year, for example after the trimming of zero
          // years.
          dip->SetProps(FloatToStrDot(Iy));
        }
        if (CapitalizeInterests && (type == 1 || type == 3)) {
          // Interest the linked asset adds to its cost base leaves the balance.
          auto* asset = ItemAs<TAsset>(payOff.Asset ? payOff.Asset : Parent());
          if (asset && asset->LoCCapitalizedInterestsAddedToACB() && B > 1) B -= Iy;
          // Capitalised interest stays in the balance from this year on.
          if (y >= y0) Iy = 0;
        }
        ip->SetNomVal(Iy);
      }
      if (types1to3 && B > 1) B -= Iy;
      // Only lines that pay their interest are held to the limit here; capitalised interest may
      // carry the balance past it.
      if (types1to3 && !CapitalizeInterests) B = std::min(B, L);
      if (PrincPays) AddCloneOf(PrincPays, own, y, r.Principal);
      if (IsInsured && InsPrem != 0 && Iy != 0 && (r.Principal > 0 || B > 0)) AddCloneOf(Insurance, own, y, InsPrem);
      // The policy pays in the year after the death: with a death in 2040, the benefit of 2040
      // lowers the balance of 2041. It never exceeds the balance, and a difference of 1 or less
      // counts as paid in full, so no rounding remainder lives on as a debt.
      if (insured && y == YearOf(insured->LifeExp) + 1) {
        double benefit = std::min(policy->GetBenefVal(YearOf(insured->LifeExp)), B);
        if (std::fabs(B - benefit) <= 1) benefit = B;
        InsBenefUsed->PutVal(y, benefit);
        B -= benefit;
      }
      // A balance the pay-off does not repay passes to the successor.
      if (y == payOff.Year && !payOff.PayOff) {
        SpecProps().SetValue("TransferBalance", FloatToStrDot(B));
        B = 0;
      }
      // The pay gets the balance before SplitEstate reduces it, so the year of a death still shows
      // the full debt and the next year starts with the rest. The cancellation is tested before
      // the split with the same condition as there, because the split sets B to 0.
      own->SetNomVal(B);
      const bool cancelled = AutoReturn && CancelYear == y && y < YearOf(dtEnd()) && B > 0;
      SplitEstate(estate, own, B);
      if (cancelled) own->SetNomVal(0);
      S += r.Sum;
      IS += r.Interest;
    }
    // 13.
    for (TFinItem* c : {Interest, PrincPays, Insurance}) {
      if (!c || !c->Pays()) continue;
      while (c->Pays()->Count() > 0 && c->Pays()->Get(0)->NomVal() == 0) c->DeletePay(0);
      while (c->Pays()->Count() > 0 && c->Pays()->Get(c->Pays()->Count() - 1)->NomVal() == 0)
        c->DeletePay(c->Pays()->Count() - 1);
    }
    // Without a separate child for deductible interest, the deduction is made by switching the
    // listed accounts of the Interest child on or off.
    if (Interest && !DedInterest && Entry()) {
      const std::string accounts = Entry()->SpecProps.Values("DedAc");
      std::size_t pos = 0;
      while (pos < accounts.size()) {
        std::size_t comma = accounts.find(',', pos);
        if (comma == std::string::npos) comma = accounts.size();
        const std::string ac = accounts.substr(pos, comma - pos);
        if (!ac.empty()) Interest->EnableAccount(ac, InterestsDeductible);
        pos = comma + 1;
      }
    }
  }
  // Both steps read finished pays: the first needs the balances and interest of all years, the
  // second the amounts paid by the estates. BindHandlers follows because the loop has created new
  // pays.
  ReCalcTaxableInterests();
  RecalcLiabilities();
  if (type != 2 && type != 3) BindHandlers();
  SpecProps().SetValue("RPT_R", "F:" + (Interest ? Interest->SpecProps().Values("FREQ") : std::string()) +
                                    ",AA:" + std::to_string(AA) + ",P:" + FloatToStrDot(P1) + ",IP:0,PS:" +
                                    FloatToStrDot(PS) + ",S:" + FloatToStrDot(S) + ",IS:" + FloatToStrDot(IS) + ",");
}

void TLineOfCredit::ReCalcTaxableInterests() {
  if (!DedInterest) return;
  bool deductible = InterestsDeductible;
  if (auto* a = ItemAs<TAsset>(Parent()); a && CapitalizeInterests && a->LoCCapitalizedInterestsAddedToACB())
    deductible = false;
  auto* portfolio = ItemAs<TPortfolio>(Parent());
  TFinItem* parentOwn = portfolio ? portfolio->GetOwnership() : nullptr;
  if (!deductible || !portfolio || !parentOwn || !Ownership || !DedInterest->Pays()) {
    // An empty child stands for no deduction. That is the result when the flag is off, when the
    // parent isn't a portfolio, or when the interest already goes into the asset's cost base.
    DedInterest->ClearPays();
    return;
  }
  // The interest is deductible on the part of the line that lifts the account above its own funds.
  double E = 0;
  const double bal = GetBal();
  for (int i = 0; i < DedInterest->Pays()->Count(); ++i) {
    TPay* p = DedInterest->Pays()->Get(i);
    const std::int32_t y = p->Year();
    const double V = LcValOf(parentOwn, y), Lb = LcValOf(Ownership, y);
    // E is the account's own money, fixed at the first year. With an account of 100,000 and a loan
    // of 40,000 it is 60,000. In a year with 90,000 in the account, (90,000 - 60,000) / 40,000 =
    // 0.75 of the interest is deductible. The share is capped at 1 and is 0 once the account is
    // worth no more than E.
    if (i == 0) E = bal != 0 ? portfolio->Value() - bal : LcValOf(parentOwn, y - 1);
    const TPay* ip = Interest ? Interest->PayByYear(y) : nullptr;
    const double interest = ip ? ip->FullVal() : LcNum(p->Props(), 0);
    p->SetNomVal(V > 0 && Lb > 0 && V > E ? std::min((V - E) / Lb, 1.0) * interest : 0);
  }
}

// Copies the yearly balances to Liabilities and takes the cover amount off what the estates pay:
// 50,000 with cover of 30,000 leaves 20,000, never less than 0. The cover is subtracted in place,
// so this must run once for each filling of PaidByEstate, as it does in CalcAll; a second call
// alone would subtract it again.
void TLineOfCredit::RecalcLiabilities() {
  if (!Liabilities || !Ownership || !Ownership->Pays()) return;
  Liabilities->ClearPays();
  for (int i = 0; i < Ownership->Pays()->Count(); ++i) {
    const TPay* own = Ownership->Pays()->Get(i);
    AddCloneOf(Liabilities, own, own->Year(), own->NomVal());
  }
  if (!PaidByEstate || !CoverAmount || !PaidByEstate->Pays()) return;
  for (int i = 0; i < PaidByEstate->Pays()->Count(); ++i) {
    TPay* e = PaidByEstate->Pays()->Get(i);
    const double cover = CoverAmount->NomValByYear(e->Year());
    if (e->NomVal() > 0 && cover > 0) e->SetNomVal(std::max(0.0, e->NomVal() - cover));
  }
}

// "AUTOPD" holds records such as "7:1;9:0", a party number and a flag, with anything after a
// second colon ignored. The result is the first other person whose flag is 1 and who has automatic
// pay-down switched on in their own settings, or null.
TParty* TLineOfCredit::AutoPayDownPartner(const TParty* Party) {
  if (!md || !Party) return nullptr;
  const std::string text = SpecProps().Values("AUTOPD");
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t semi = text.find(';', pos);
    if (semi == std::string::npos) semi = text.size();
    const std::string rec = text.substr(pos, semi - pos);
    pos = semi + 1;
    const std::size_t c1 = rec.find(':');
    if (c1 == std::string::npos) continue;
    const std::size_t c2 = rec.find(':', c1 + 1);
    const std::int32_t id = LcInt(rec.substr(0, c1), 0);
    const std::string flag = rec.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    if (id == 0 || id == Party->ID || flag != "1") continue;
    TParticipant* p = md->GetParticipantByID(id);
    if (p && p->GetTaxVal(TAX_LIABAUTOPD) == 1) return p;
  }
  return nullptr;
}

// Puts spare cash of a party into the year's pay-down and returns the cash left over; UsedValue is
// what the pay really gained for that party. With a balance of 1 or less, or without a PayDowns
// child, the cash comes back untouched.
double TLineOfCredit::SetAutoPayDown(double Value, std::int32_t Year, TParty* Party, double& UsedValue) {
  UsedValue = 0;
  const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr;
  if (!own || own->Val() <= 1 || !PayDowns || !Party) return Value;
  const double cap = own->Val();
  TParty* partner = AutoPayDownPartner(Party);
  // A party's amount in a pay: its share of the pay's value.
  const auto amountOf = [](const TPay* P, const TParty* Who, bool Nominal) {
    if (!P || !Who) return 0.0;
    return (Nominal ? P->NomVal() : P->Val()) * P->ShareVal(Who) / 100;
  };
  TPay* pd = PayDowns->PayByYear(Year);
  const double N0 = amountOf(pd, Party, true);
  const double V0 = amountOf(pd, Party, false);
  // A pay-down the planner typed keeps its form; what this call adds is recorded apart.
  const bool typed = pd && pd->Props() != "AUTOPD" && pd->Props() != "ASSET";
  const std::string typedProps = typed ? pd->Props() : std::string();
  const double P0 = amountOf(pd, partner, true);
  const TDateTime today = ToFinDate(Now());
  const bool yearly = FreqMonths(PayDowns) == 12;
  const auto interestOf = [&](const TParty* Who) { return Interest ? amountOf(Interest->PayByYear(Year), Who, false) : 0; };
  double x = 0, xp = 0, a = 0;
  struct TPayingDown {
    TLcPayingDown before = tLcPayingDown;
    // The destructor puts the earlier mark back however the method is left. Without the mark, the
    // CalcAll calls below would treat a cut as falling on the planner's typed amount.
    ~TPayingDown() { tLcPayingDown = before; }
  } payingDown;
  tLcPayingDown = {PayDowns, Year};
  // A pay-down saves interest in the same year, and that saving can be paid down as well. If 5,000
  // saves 300, the second pass pays 5,300; if that saves no more than another 10, the loop stops.
  // Three passes are the most.
  for (int pass = 0; pass < 3; ++pass) {
    const double before = interestOf(Party), beforeP = interestOf(partner);
    // The pay is looked up again in each pass, since the CalcAll of the pass before may have
    // deleted or replaced pays and left the old pointer dangling.
    pd = PayDowns->PayByYearEx(Year);
    pd->SetNode(true);
    // The amounts of the other parties stay as they were.
    std::vector<std::pair<TParty*, double>> amounts;
    double partnerAmount = 0;
    for (int i = 0; i < pd->Count(); ++i) {
      TParty* who = pd->Get(i)->Party;
      const double v = pd->NomVal() * pd->Get(i)->Share / 100;
      if (who == Party) continue;
      if (partner && who == partner) partnerAmount = v;
      else amounts.emplace_back(who, v);
    }
    a = std::min(Value + x, cap);
    double amount = a;
    // With instalments during the current year, only the rest of the year's share of the nominal
    // amount is still to come. In October that is 3 / 12, so 1,000 of cash needs a nominal amount
    // of 4,000.
    if (Year == YearOf(today) && !yearly) amount = a / ((13.0 - MonthOf(today)) / 12);
    amounts.emplace_back(Party, std::ceil(N0 + amount));
    if (partner) amounts.emplace_back(partner, std::ceil(partnerAmount + xp));
    double total = 0;
    for (const auto& [who, v] : amounts) total += v;
    // The qualified call empties only the list of shares. They are then rebuilt from the amounts
    // as percentages; when the total is 0 no share is added, which avoids a division by zero.
    pd->TSharesList::Clear();
    pd->SetNomVal(total);
    for (const auto& [who, v] : amounts)
      if (total > 0) pd->AddShare(who, v / total * 100);
    pd->SetProps(typed ? typedProps : "AUTOPD");
    CalcAll(false);
    x = std::max(0.0, Cents(before - interestOf(Party)));
    xp = partner ? std::max(0.0, Cents(beforeP - interestOf(partner))) : 0;
    if (x <= 10 && xp <= 10) break;
  }
  if (typed) {
    const TPay* now = PayDowns->PayByYear(Year);
    // The part is measured on the pay after the last projection, so any cut made there is already
    // in it and only what really stayed is recorded.
    AddAutoPayDownPart(PayDowns, Year, Party->ID, amountOf(now, Party, true) - N0);
    if (partner) AddAutoPayDownPart(PayDowns, Year, partner->ID, amountOf(now, partner, true) - P0);
  }
  UsedValue = amountOf(PayDowns->PayByYear(Year), Party, false) - V0;
  // The cash left after what this pay-down takes in the year.
  return std::max(0.0, Value - a);
}

// Both items are encoded first, because their fields may be newer than the text that is copied.
// This line's own "UIL" is saved and put back. "TransferBalance" is written by CalcAll of the
// source, so that line must have been projected before. With a balance carried over, the equal
// limit leaves no room for new draws.
void TLineOfCredit::SetTransferredFrom(TLineOfCredit* aFromItem, TDateTime aStartDate) {
  if (!aFromItem || aFromItem == this) return;
  EncodeSpecProps();
  const std::string uil = SpecProps().Values("UIL");
  aFromItem->EncodeSpecProps();
  SpecProps().Assign(aFromItem->SpecProps());
  SpecProps().SetValue("UIL", uil);
  DecodeSpecProps();
  if (Interest && aFromItem->Interest)
    Interest->SpecProps().SetValue("FREQ", aFromItem->Interest->SpecProps().Values("FREQ"));
  SetdtStart(aStartDate);
  const std::string balance = aFromItem->SpecProps().Values("TransferBalance");
  SpecProps().SetValue("BAL", balance);
  SpecProps().SetValue("L", balance);
  SpecProps().SetValue("TransferredFromKX", "1");
}

// An item with a panel of its own is shown as it is. For Ownership, or an item without a panel,
// the last child of store type 0 is used; those children are created first if need be, and FinItem
// itself is returned when there is none.
TFinItem* TLineOfCredit::FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                                TFinItem*& FinItemToShow) {
  (void)AccountID;
  FinItemToShow = this;
  if (FinItem && FinItem != Ownership && FinItem->Entry() && FinItem->Entry()->Panel != 0) return FinItem;
  CreateStoreType0Children();
  TFinItem* found = FinItem;
  for (TFinItem* c : Children)
    if (c->Entry() && c->Entry()->EntryType && c->Entry()->EntryType->StoreType == 0) found = c;
  return found;
}

// Money received counts as positive and payments as negative. The opening balance reduces the
// initial payment only when the parent starts in the same year as the line. Draws of the start
// year are left out, and later ones are added to what the year already holds.
void TLineOfCredit::PopulateCashFlow(TIntDblDictionary& cf, TIntDblDictionary& add, double& aInitialPaymentVal,
                                     bool aForIRR) {
  (void)add;
  (void)aForIRR;
  auto addTo = [&cf](std::int32_t Year, double V) { cf.SetVal(Year, cf.GetVal(Year) + V); };
  const std::int32_t start = YearOf(dtStart());
  if (Parent() && YearOf(Parent()->dtStart()) == start) aInitialPaymentVal -= GetBal();
  // Each later draw comes in in its own year.
  for (int i = 0; Income && Income->Pays() && i < Income->Pays()->Count(); ++i) {
    const TPay* p = Income->Pays()->Get(i);
    if (p->Year() > start) addTo(p->Year(), p->Val());
  }
  for (int i = 0; i < Payments.Count(); ++i) {
    const TMortPaymentRec* r = Payments.Get(i);
    addTo(YearOf(r->PayDate), -(r->Val + r->Princ + r->Prepayment));
  }
}

// ---------------------------------------------------------------------------------------------
// Loans secured by a policy

TInsurance* TInsLoan::Policy() const { return ItemAs<TInsurance>(Parent()); }

// A missing policy, cash value child or pay for the year all count as a cash value of 0, so the
// loans that take their limit from it can't lend anything then.
double TInsLoan::PolicyCashValue(std::int32_t Year) const {
  const TInsurance* p = Policy();
  if (!p || !p->CashVal) return 0;
  const TPay* pay = p->CashVal->PayByYear(Year);
  return pay ? pay->Val() : 0;
}

// The entered balance counts only if the policy has a cash value in its first year; otherwise
// there is nothing to borrow against and the loan starts at 0.
double TInsLoan::GetBal() {
  const TInsurance* p = Policy();
  if (!p || PolicyCashValue(YearOf(p->dtStart())) <= 0) return 0;
  return TLineOfCredit::GetBal();
}

// A policy that is handed over at the wind-up takes its loan along, so the wind-up does not end
// the loan.
std::int32_t TInsLoan::GetCorporationWindUpYear() {
  const TInsurance* p = Policy();
  if (p && p->WindUpTransLifeIns) return -1;
  return TLineOfCredit::GetCorporationWindUpYear();
}

bool TInsLoan::Empty() {
  if (GetBal() > 0) return false;
  for (TFinItem* c : {Income, PayDowns})
    for (int i = 0; c && c->Pays() && i < c->Pays()->Count(); ++i)
      if (c->Pays()->Get(i)->Val() != 0) return false;
  return true;
}

void TInsBLoan::AfterLoaded() {
  TInsLoan::AfterLoaded();
  // The loan acts as its own ownership child, so CalcAll writes the yearly balances into the
  // loan's own pays.
  Ownership = this;
}

void TInsBLoan::NotifyEdit() {
  // Stores the balance as GetBal judges it before the projection runs, so a loan on a policy
  // without a first-year cash value is saved with 0.
  SpecProps().SetValue("BAL", FloatToStrDot(GetBal()));
  TInsLoan::NotifyEdit();
}

double TInsBLoan::Limit(std::int32_t Year) {
  if (LimitDisabled) return kNoLimit;
  // With 90 percent and a cash value of 50,000 the limit is 45,000. Unlike the plain line of
  // credit, a result of 0 means that nothing may be drawn, not that there is no limit.
  return SettingNum("PCNT", 0) / 100 * PolicyCashValue(Year);
}

void TInsPLoan::NotifyEdit() {
  SpecProps().SetValue("BAL", FloatToStrDot(GetBal()));
  TInsLoan::NotifyEdit();
}

double TInsPLoan::Limit(std::int32_t Year) {
  if (LimitDisabled) return kNoLimit;
  const TInsurance* p = Policy();
  return p && p->CashVal ? PolicyCashValue(Year) : 0;
}

// Pays after the year the insured dies are switched off once the projection has filled them, since
// the policy behind the loan has been paid out. Without a known insured all of them are switched
// off.
void TInsPLoan::CalcAll(bool fInit) {
  TInsLoan::CalcAll(fInit);
  if (!Ownership || !Ownership->Pays()) return;
  TInsurance* p = Policy();
  const TParticipant* who = p ? p->WhoDies() : nullptr;
  for (int i = 0; i < Ownership->Pays()->Count(); ++i) {
    TPay* pay = Ownership->Pays()->Get(i);
    if (!who || pay->Year() > who->LifeExpYear()) pay->SetEnabled(false);
  }
}

TInsSBLoan::TInsSBLoan(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TInsBLoan(Key, Entry, ItemID, md), idlGuaranteeFeePer(std::make_unique<TIndDblList>()) {}

void TInsSBLoan::DecodeSpecProps() {
  TInsBLoan::DecodeSpecProps();
  idlGuaranteeFeePer->SetAsString(SpecProps().Values("GuaranteeFeePer"));
  const std::int32_t o = LcInt(SpecProps().Values("LoanOption"), 0);
  // A number outside 0 to 2 falls back to the guarantee option, so the cast can't produce a value
  // that the enum doesn't know.
  LoanOption = (o >= 0 && o <= 2) ? TSLoanOption(o) : SLO_Guarantee;
}

void TInsSBLoan::EncodeSpecProps() {
  TInsBLoan::EncodeSpecProps();
  SpecProps().SetValue("GuaranteeFeePer", idlGuaranteeFeePer->AsString());
  SpecProps().SetValue("LoanOption", std::to_string(int(LoanOption)));
}

void TInsSBLoan::AfterLoaded() {
  TInsBLoan::AfterLoaded();
  GuaranteeFee = nullptr;
  for (TFinItem* c : Children)
    if (c && c->Entry() && c->Entry()->ItemClassNo == -70) GuaranteeFee = c;
}

void TInsSBLoan::AfterNewCreated(TSharesList* slOwners) {
  TInsBLoan::AfterNewCreated(slOwners);
  LoanOption = SLO_Guarantee;
  typedwd::MarkDraws(Income);
}

double TInsSBLoan::GetGuaranteeFeePer(std::int32_t Year) const {
  // A year without a percentage of its own is charged 2 percent.
  return idlGuaranteeFeePer->ValueExists(Year) ? idlGuaranteeFeePer->GetVal(Year) : 2;
}

void TInsSBLoan::SetGuaranteeFeePer(std::int32_t Year, double Val) { idlGuaranteeFeePer->PutVal(Year, Val); }

// The fee follows the balances, so it comes after the inherited projection: 100,000 owed at 2
// percent costs 2,000 for the year. The old fees are cleared even when the option is no longer a
// guarantee, so none are left behind after a change.
void TInsSBLoan::CalcAll(bool fInit) {
  TInsBLoan::CalcAll(fInit);
  if (!GuaranteeFee) return;
  GuaranteeFee->ClearPays();
  if (LoanOption != SLO_Guarantee || !Ownership || !Ownership->Pays()) return;
  for (int i = 0; i < Ownership->Pays()->Count(); ++i) {
    const TPay* own = Ownership->Pays()->Get(i);
    AddCloneOf(GuaranteeFee, own, own->Year(), own->NomVal() * GetGuaranteeFeePer(own->Year()) / 100);
  }
}

// A positive Value draws more and a negative one gives cash back. Taking back 5,000 from a draw of
// 3,000 leaves 0, never a negative draw. PayForDraw has to come before the change and DrawLeft
// after it, and CalcAll last, so that the balances include the new draw.
void TInsSBLoan::SetAutoWDValue(std::int32_t Year, double Value) {
  if (!Income) return;
  // A draw never passes the loan's limit: no more than the room left under it in the year, and
  // none in a year the loan holds no balance of.
  if (Value > 0) Value = Ownership && Ownership->PayByYear(Year) ? std::min(Value, CanDrawInYear(Year)) : 0;
  // A typed draw of the year keeps its typed form apart (typedwd): the solver's draw is added
  // to it, or spare cash taken back from it, as the run's value.
  TPay* p = typedwd::PayForDraw(Income, Year);
  if (!p) return;
  p->SetNomVal(std::max(0.0, p->NomVal() + Value));
  p->SetNode(true);
  if (md)
    if (TParticipant* who = md->GetParticipantByID(GetPartyId())) {
      // The whole draw goes to the one person it is made for; shares left from an earlier owner
      // would split it.
      p->Clear();
      p->AddShare(who, 100);
    }
  typedwd::DrawLeft(Income, Year);
  CalcAll(false);
}

TInsShareholderBLoan::TInsShareholderBLoan(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinItem(Key, Entry, ItemID, md), SubjectToRJAutoWD(std::make_unique<TIndDblList>()) {}

TInsShareholderBLoan::~TInsShareholderBLoan() { SubjectToRJAutoWD.reset(); }

// This loan derives straight from TFinItem and so has none of the line's projection. It finds its
// draws by the hint text of the child's entry instead of a role number, and holds its balance in
// its own pays.
void TInsShareholderBLoan::AfterLoaded() {
  TFinItem::AfterLoaded();
  IsTemporarty = false;
  Income = nullptr;
  for (TFinItem* c : Children)
    if (c && c->Entry() && c->Entry()->fHint == "Withdraw") Income = c;
  Ownership = this;
}

}  // namespace zq
