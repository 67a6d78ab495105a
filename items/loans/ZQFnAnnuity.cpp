// The annuity item: its settings, its people and its yearly schedule of payments; the variable
// annuity and the advanced life deferred annuity.
#include "items/loans/ZQFnAnnuity.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "model/ZQFnModelData.h"
#include "items/loans/ZQFnResidences.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

namespace zq {

// Turns an annuity's settings and people into a yearly schedule of payments, and from that into
// ownership, taxable income and estate amounts. CalcAll drives it: it settles the dates, builds
// the records in FPayments either year by year or through the mortgage calculation, and has
// CalcPays carry them to the child items before payers, survivor shares and taxes are applied.
// AfterLoaded must have found the children first. When there is a Deposits child, the start date
// is replaced by the purchase date during the calculation, and the fund's years before the
// purchase are added at the end. The variable annuity feeds its own yearly amounts into the
// schedule, and the deferred annuity sets its own latest dates.
TItemClass TAnnuity::ClassInfo() { return ItemClassOf(icl::TAnnuity); }
TItemClass TVariableAnnuity::ClassInfo() { return ItemClassOf(icl::TVariableAnnuity); }
TItemClass TALDA::ClassInfo() { return ItemClassOf(icl::TALDA); }

namespace {

// Empty text and values that are not finite give Def; the other readers build on this one and add
// their ranges.
double AnNum(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}
std::int32_t AnInt(const std::string& s, std::int32_t Def) {
  const double v = AnNum(s, Def);
  // The range is tested before the cast, because converting a double outside the range of the
  // integer is undefined behaviour.
  if (v < double(std::numeric_limits<std::int32_t>::min()) || v > double(std::numeric_limits<std::int32_t>::max()))
    return Def;
  // Fractions are cut towards zero: 3.9 reads 3 and -3.9 reads -3.
  return std::int32_t(std::trunc(v));
}
// An amount of money, a rate in percent and a year of a setting: out-of-range texts read Def.
double AnMoney(const std::string& s, double Def) {
  const double v = AnNum(s, Def);
  return std::abs(v) <= 1e12 ? v : Def;
}
double AnRate(const std::string& s, double Def) {
  const double v = AnNum(s, Def);
  return v >= -100 && v <= 1000 ? v : Def;
}
std::int32_t AnYear(const std::string& s, std::int32_t Def) {
  const std::int32_t y = AnInt(s, Def);
  return y >= 1 && y <= 9999 ? y : Def;
}
// A day number of the years 1 to 9999, else Def.
TDateTime AnDate(const std::string& s, TDateTime Def) {
  const double v = AnNum(s, Def);
  // The fraction of the day is dropped, so a stored date compares as midnight.
  return v >= EncodeDate(1, 1, 1) && v <= EncodeDate(9999, 12, 31) ? TDateTime(std::trunc(v)) : Def;
}
std::string AnStr(double v) { return FloatToStrDot(v); }
std::string AnStr(std::int32_t v) { return std::to_string(v); }
std::string AnStr(bool v) { return v ? "1" : "0"; }

// Accepts derived classes too, unlike IsExactly, which tells a class from its descendants.
bool IsOf(const TFinItem* Item, icl::TItemClassId Class) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Class));
}
bool IsExactly(const TFinItem* Item, icl::TItemClassId Class) {
  return Item && Item->ItemClass() && Item->ItemClass() == ItemClassOf(Class);
}
// The year is clamped so that EncodeDate gets one it can encode, even after adding ages or
// periods.
TDateTime YearEnd(std::int32_t Year) { return EncodeDate(std::clamp(Year, 1, 9999), 12, 31); }
double RoundUnits(double v) { return std::round(v); }

}  // namespace

// Finds the rate per period at which N payments are worth Balance today. The present value falls
// as the rate rises, so halving the interval finds it: 2 payments of 60 for 100 give about 0.1307.
// Payments that do not exceed the balance in total have no positive rate and return 0. The negated
// tests also catch NaN.
double AnnuityRate(double N, double Payment, double Balance) {
  if (!(N >= 1) || !(Payment > 0) || !(Balance > 0) || !std::isfinite(N * Payment)) return 0;
  if (!(N * Payment > Balance)) return 0;
  auto pv = [&](double q) { return Payment * (1 - std::pow(1 + q, -N)) / q; };
  double lo = 1e-15, hi = 1;
  if (pv(hi) > Balance) return 0;  // would take more than 100 % a period
  // From a width of 1, about 44 halvings reach 1e-13; the count of 400 is only a stop.
  for (int i = 0; i < 400 && hi - lo > 1e-13; ++i) {
    const double mid = (lo + hi) / 2;
    if (pv(mid) > Balance) lo = mid; else hi = mid;
  }
  return std::max(0.0, (lo + hi) / 2);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle and settings

TAnnuity::TAnnuity(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TMortgage(Key, Entry, ItemID, md), AnnPpl(std::make_unique<TSharesList>()), SuccPpl(this) {}

// SuccPpl holds plain pointers that the annuity owns, so they are deleted explicitly here.
TAnnuity::~TAnnuity() { ClearSuccPpl(); }

void TAnnuity::ClearSuccPpl() {
  for (TBenef* b : SuccPpl) delete b;
  SuccPpl.Clear();
}

// Writes one piece per successor record, as the annuitant's ID, an equals sign and the encoded
// shares, with semicolons between pieces. Records without a participant are left out, because they
// could not be matched on reading.
std::string TAnnuity::SuccPplToStr() const {
  std::string s;
  for (const TBenef* b : SuccPpl) {
    if (!b || !b->Participant) continue;
    if (!s.empty()) s += ";";
    s += std::to_string(b->Participant->ID) + "=" + b->Encode();
  }
  return s;
}

// The old records go first, even when there is no model, and then the list stays empty. Empty text
// yields one piece without an equals sign, which is skipped.
void TAnnuity::StrToSuccPpl(const std::string& Text) {
  ClearSuccPpl();
  if (!md) return;
  std::size_t pos = 0;
  while (pos <= Text.size()) {
    std::size_t end = Text.find(';', pos);
    if (end == std::string::npos) end = Text.size();
    const std::string piece = Text.substr(pos, end - pos);
    pos = end + 1;
    // The split is at the first equals sign, so later ones remain part of the encoded shares.
    const std::size_t eq = piece.find('=');
    if (eq == std::string::npos) continue;
    TParticipant* who = md->GetParticipantByID(AnInt(piece.substr(0, eq), 0));
    if (!who) continue;  // a successor of nobody known is dropped
    auto b = std::make_unique<TBenef>();
    b->Decode(piece.substr(eq + 1), md->Participants);
    // Set after Decode, so the participant named by the key is the one that counts.
    b->Participant = who;
    SuccPpl.Add(b.release());
  }
}

// The mortgage settings are read first because the purchase date falls back on the start date.
// Reading the annuitants and successors needs the model's participants.
void TAnnuity::DecodeSpecProps() {
  TMortgage::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  AnnPpl->Clear();
  if (md) AnnPpl->SetAsString(ss.Values("ANNPPL"), md->Participants);
  StrToSuccPpl(ss.Values("SUCCPPL"));
  CurVal = AnMoney(ss.Values("CV"), 0);
  // Ages and periods outside what a life can hold read as their defaults.
  auto within = [](double v, double lo, double hi, double def) { return v >= lo && v <= hi ? v : def; };
  // Without this key BaseAge keeps the value it had; a stored value outside 0 to 150 becomes 90.
  if (ss.IndexOfName("BASEAGE") >= 0) BaseAge = within(AnNum(ss.Values("BASEAGE"), 90), 0, 150, 90);
  // These months are added to BaseAge; 1800 of them make 150 years.
  BaseAgeM = within(AnNum(ss.Values("BASEAGEM"), 0), 0, 1800, 0);
  dtPurchase = AnDate(ss.Values("PURDATE"), dtStart());
  dtPurchaseMax = AnDate(ss.Values("MAXDTPUR"), 0);
  dtStartMax = AnDate(ss.Values("MAXDTSTART"), 0);
  GuarPer = within(AnNum(ss.Values("LIFEGUAR"), 0), 0, 150, 0);
  IsJoint = AnNum(ss.Values("JNT"), 0) != 0;
  IsLife = AnNum(ss.Values("LIFE"), 0) != 0;
  IsPrescribed = AnNum(ss.Values("PRESCR"), 0) != 0;
  JSBenShare = within(AnNum(ss.Values("ANN2SHARE"), 100), 0, 100, 100);
  ParentVal = AnMoney(ss.Values("PARENTVAL"), 0);
  PayCalcType = AnInt(ss.Values("PAYTYPE"), 0) == 1 ? ANNCLC_INT : ANNCLC_VAL;
  PayYearVal = AnMoney(ss.Values("PAYVAL"), 0);
  const std::int32_t spt = AnInt(ss.Values("SUCCPAYTYPE"), 0);
  // The number is checked before the cast, so an unknown one becomes a lump sum and not an enum
  // value without a meaning.
  SuccPayType = spt >= 0 && spt <= SPT_GovPension ? TSuccPayType(spt) : SPT_LumpSum;
  DepositFreq = AnInt(ss.Values("DepositFreq"), 0);
  // The month is clamped, not replaced by the default: 15 reads 12.
  DepositMonth = std::clamp(AnInt(ss.Values("DepositMonth"), 1), 1, 12);
  RetRate = AnRate(ss.Values("RetRate"), 0);
  FundCurrVal = AnMoney(ss.Values("FundCurrVal"), 0);
  FullValue = AnNum(ss.Values("FullValue"), 0) != 0;
  PrescribedPrinc = AnMoney(ss.Values("PrescribedPrinc"), 0);
  PrescribedInt = AnMoney(ss.Values("PrescribedInt"), 0);
  LumpSum = AnMoney(ss.Values("LumpSum"), 0);
  WasUpdated = AnNum(ss.Values("WasUpdated"), 0) != 0;
}

// Dates go out as day numbers and enums as integers, the forms DecodeSpecProps reads back; a new
// setting has to be added to both methods.
void TAnnuity::EncodeSpecProps() {
  TMortgage::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("ANNPPL", AnnPpl->AsString());
  ss.SetValue("SUCCPPL", SuccPplToStr());
  ss.SetValue("CV", AnStr(CurVal));
  ss.SetValue("BASEAGE", AnStr(BaseAge));
  ss.SetValue("BASEAGEM", AnStr(BaseAgeM));
  ss.SetValue("PURDATE", AnStr(double(dtPurchase)));
  ss.SetValue("MAXDTPUR", AnStr(double(dtPurchaseMax)));
  ss.SetValue("MAXDTSTART", AnStr(double(dtStartMax)));
  ss.SetValue("LIFEGUAR", AnStr(GuarPer));
  ss.SetValue("JNT", AnStr(IsJoint));
  ss.SetValue("LIFE", AnStr(IsLife));
  ss.SetValue("PRESCR", AnStr(IsPrescribed));
  ss.SetValue("ANN2SHARE", AnStr(JSBenShare));
  ss.SetValue("PARENTVAL", AnStr(ParentVal));
  ss.SetValue("PAYTYPE", AnStr(std::int32_t(PayCalcType)));
  ss.SetValue("PAYVAL", AnStr(PayYearVal));
  ss.SetValue("SUCCPAYTYPE", AnStr(std::int32_t(SuccPayType)));
  ss.SetValue("DepositFreq", AnStr(DepositFreq));
  ss.SetValue("DepositMonth", AnStr(DepositMonth));
  ss.SetValue("RetRate", AnStr(RetRate));
  ss.SetValue("FundCurrVal", AnStr(FundCurrVal));
  ss.SetValue("FullValue", AnStr(FullValue));
  ss.SetValue("PrescribedPrinc", AnStr(PrescribedPrinc));
  ss.SetValue("PrescribedInt", AnStr(PrescribedInt));
  ss.SetValue("LumpSum", AnStr(LumpSum));
  ss.SetValue("WasUpdated", AnStr(WasUpdated));
}

void TAnnuity::AfterLoaded() {
  TMortgage::AfterLoaded();
  // Cleared so that a child removed since the last call leaves no pointer behind.
  TaxInc1 = Beneficiaries1 = Deposits = DepositTaxes = Withdrawals = nullptr;
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    if (!e) continue;
    switch (e->ItemClassNo) {
      case -14: TaxInc = c; break;
      case -16: TaxInc1 = c; break;
      case -17: Deposits = c; break;
      case -18: DepositTaxes = c; break;
      case -19: Withdrawals = c; break;
      default: break;
    }
    // The account text decides between the two beneficiary children. The second kind is taken only
    // when Beneficiaries is still empty, so the first match stands.
    if (e->Accounts == "PEWILLxB") Beneficiaries1 = c;
    else if (!Beneficiaries && e->Accounts.find("PEWILLxSxExl") != std::string::npos) Beneficiaries = c;
    if (IsOf(c, icl::TRetPlanOwnership)) Ownership = c;
  }
  // Recalculating waits until the children are found, because CalcAll writes into them.
  if (WasUpdated) CalcAll();
}

// ---------------------------------------------------------------------------------------------
// Queries

bool TAnnuity::Registered() const {
  // Both a retirement plan and a corporation's pension contribution count. The answer decides the
  // default tax treatment, the age limits and whether the whole payment is taxed.
  const TFinItem* p = Parent();
  return IsOf(p, icl::TRetPlan) || IsOf(p, icl::TRJIPPContrib);
}

bool TAnnuity::UnderInsurance() const {
  const TFinItem* p = Parent();
  return IsOf(p, icl::TInsurance) || IsOf(p, icl::TCIInsurance) || IsOf(p, icl::TLTCInsurance) ||
         IsOf(p, icl::TDInsurance);
}

double TAnnuity::Compounds(std::int32_t, double) { return 1; }

// The value counts only while the ownership period covers today; an end date of 0 means an open
// end. CurVal is the figure left by the last CalcAll.
double TAnnuity::GetNowValue(bool) {
  if (!Ownership) return 0;
  const TDateTime today = ToFinDate(CurDate);
  if (Ownership->dtStart() > today) return 0;
  if (Ownership->dtEnd() > 0 && Ownership->dtEnd() < today) return 0;
  return CurVal;
}

std::string TAnnuity::NameForCM() {
  return Parent() ? Parent()->FName + " - " + FName : FName;
}

std::string TAnnuity::GetTermsFinItemEntryName() { return "Annuity terms"; }

void TAnnuity::SetPaymentsRuleNo(std::int32_t Value) { TMortgage::SetPaymentsRuleNo(Value); }

void TAnnuity::CalcPayments() { TMortgage::CalcPayments(); }

// Returns null for an index out of range and for a party that is not a participant, so callers
// must test the result.
TParticipant* TAnnuity::Annuitant(int Index) const {
  if (Index < 0 || Index >= AnnPpl->Count()) return nullptr;
  return dynamic_cast<TParticipant*>(AnnPpl->Get(Index)->Party);
}

// Returns 0 when nobody is found, which callers treat as no date. For successors it looks at the
// people who receive shares, not at the annuitants the records belong to.
TDateTime TAnnuity::LatestLifeExp(bool Successors) const {
  TDateTime r = 0;
  if (!Successors) {
    for (int i = 0; i < AnnPpl->Count(); ++i)
      if (const TParticipant* p = Annuitant(i)) r = std::max(r, p->LifeExp);
    return r;
  }
  for (const TBenef* b : SuccPpl)
    for (int k = 0; b && k < b->Count(); ++k)
      if (const TParty* p = b->Get(k)->Party) r = std::max(r, p->LifeExp);
  return r;
}

// Gives the fund balance nearest the date from the yearly ownership pays: a death on 1 July 2030
// uses 2030, one in March 2030 uses 2029. A missing pay gives 0.
double TAnnuity::GetDepositValue(TDateTime Date) {
  if (!Deposits || !Ownership) return 0;
  int y, m, d;
  DecodeDate(Date, y, m, d);
  const TPay* p = Ownership->PayByYear(m > 6 ? y : y - 1);
  return p ? p->NomVal() : 0;
}

// From the year in which the party turns 65 the second taxable income child is used, if there is
// one: born in 1960, that is 2025. The result may be null.
TPay* TAnnuity::TaxIncForAge(TParty* Party, std::int32_t Year) {
  TFinItem* child = TaxInc;
  if (Party && TaxInc1 && Year - YearOf(Party->Birthday()) > 64) child = TaxInc1;
  return child ? child->PayByYear(Year) : nullptr;
}

// For a term annuity the length is the amortization in months. For a life annuity it runs from the
// start to the base age of the annuitant who reaches it last: born in 1950 with base age 90 and a
// start on 1 January 2030, about 132 months up to the end of 2040.
double TAnnuity::PaymentMonths() {
  TLoanProps* T = GetLoanProps();
  if (!IsLife) return T ? std::round(T->Amort * 12) : 0;
  TDateTime last = 0;
  for (int i = 0; i < AnnPpl->Count(); ++i) {
    const TParticipant* p = Annuitant(i);
    if (!p || p->Status() == PEOPLE_JP) continue;
    const TDateTime at = AddLoanMonths(YearEnd(YearOf(p->Birthday()) + std::int32_t(std::round(BaseAge))),
                                       std::round(BaseAgeM));
    last = std::max(last, at);
  }
  // A base age reached before the start gives no payments, so callers must allow for 0 before
  // dividing.
  if (!(last > dtStart())) return 0;
  return std::round(MonthFractionsBetween(dtStart(), last));
}

// ---------------------------------------------------------------------------------------------
// The people

void TAnnuity::AfterNewCreated(TSharesList* slOwners) {
  const int owners = slOwners ? slOwners->Count() : 0;
  IsJoint = owners > 1;
  // Outside a registered plan an annuity starts out as prescribed.
  IsPrescribed = !Registered();
  TFinItem* plan = Parent();
  if (IsOf(plan, icl::TDPSP)) {
    const std::int32_t mat = AnInt(plan->SpecProps().Values("MATYEAR"), 0);
    // Such a plan sets the start at 1 January of its maturity year. This comes before the purchase
    // date is copied from the start.
    if (mat > 0) SetdtStart(EncodeDate(std::min(mat, 9998), 1, 1));
  }
  dtPurchase = dtStart();
  AnnPpl->Clear();
  if (Ownership && HasPays(Ownership)) {
    SetDefBenef(nbAlways);
    const TPay* first = Ownership->Pays()->Get(0);
    // The annuitants and their shares are those of the first ownership pay.
    for (int i = 0; i < first->Count(); ++i) AnnPpl->AddShare(first->Get(i)->Party, first->Get(i)->Share);
    bool lockedIn = IsExactly(plan, icl::TLRIF) || IsExactly(plan, icl::TDCP);
    if (IsExactly(plan, icl::TRRSP)) {
      const int type = RRSPTypeOf(plan);
      lockedIn = type == 1 || type == 3;  // a locked-in account or locked-in savings plan
    }
    // With a single owner in a locked-in plan the partner is added too, which makes the annuity
    // joint.
    if (owners == 1 && lockedIn && md) {
      for (int i = 0; i < md->Participants.Count(); ++i) {
        // IDs from -999 to 1 are left out here, as they are in CreateDefSuccessors.
        TParticipant* p = md->Participants.Get(i);
        if (p && p->Status() == PEOPLE_PRT && (p->ID <= -1000 || p->ID >= 2) && !AnnPpl->Find(p))
          AnnPpl->AddShare(p, 100);
      }
      AnnPpl->Validate(-1, 6);
      IsJoint = AnnPpl->Count() > 1;
    }
    // Needs the annuitants in place, because it makes one successor record for each of them.
    CreateDefSuccessors();
  }
  // An annuity of a corporation's pension plan pays the plan's employee alone.
  if (md && md->Product() == PROD_RJ && IsOf(plan, icl::TRJIPPContrib))
    if (TParticipant* employee = ItemAs<TRJIPPContrib>(plan) ? ItemAs<TRJIPPContrib>(plan)->Employee : nullptr) {
      AnnPpl->Clear();
      AnnPpl->AddShare(employee, 100);
    }
  TMortgage::AfterNewCreated(slOwners);
  // Creating the annuity does not count as a change of its ownership, unless one is stored.
  if (Ownership && Ownership != this) {
    TItemStatusSet st = Ownership->Status();
    st.Exclude(isChanged);
    const std::string stored = Ownership->SpecProps().Values("ISCHANGED");
    if (stored == "1") st.Include(isChanged);
    Ownership->SetStatus(st);
  }
}

// Makes one record per annuitant. With several owners the shares come from an existing beneficiary
// record, and a sole annuitant who is the only owner uses the record kept for that person.
// Otherwise everyone eligible who is not an annuitant is entered at 100 before Validate.
void TAnnuity::CreateDefSuccessors() {
  ClearSuccPpl();
  if (!md || !Ownership || !HasPays(Ownership)) return;
  const TPay* first = Ownership->Pays()->Get(0);
  TBenefList* benefs = Ownership->Benefs();
  for (int i = 0; i < AnnPpl->Count(); ++i) {
    TParticipant* who = Annuitant(i);
    if (!who) continue;
    auto b = std::make_unique<TBenef>();
    b->Participant = who;
    const TBenef* from = nullptr;
    if (first->Count() > 1) {
      // There is no early exit, so the last record that names anyone is used for every annuitant.
      for (const TBenef* e : *benefs)
        if (e && e->Count() > 0) from = e;
    } else if (AnnPpl->Count() == 1) {
      from = benefs->Find(who);
    }
    if (from) {
      b->CopySharesFrom(from);
    } else {
      for (int k = 0; k < md->Participants.Count(); ++k) {
        TParticipant* p = md->Participants.Get(k);
        if (!p || AnnPpl->Find(p) || (p->ID > -1000 && p->ID < 2)) continue;
        b->AddShare(p, 100);
      }
      if (b->Count() > 0) b->Validate(-1, 2);
    }
    SuccPpl.Add(b.release());
  }
}

// Rewrites the ownership's beneficiaries from the annuitants and their successors, so that each
// death passes the annuity to the right people. Nothing changes when the ownership has no pays or
// nobody in its first one.
void TAnnuity::SetOwnershipBenefs() {
  if (!Ownership || !HasPays(Ownership) || Ownership->Pays()->Get(0)->Count() == 0) return;
  // Both lists go: the active records are rebuilt from the new ones when next asked.
  Ownership->ClearOwnershipBenefs();
  Ownership->ClearActBenefsX();
  TBenefList* list = Ownership->Benefs();
  for (TBenef* b : *list) delete b;
  list->Clear();
  if (AnnPpl->Count() < 2) {
    // With fewer than two annuitants the successor records are copied as they are.
    for (const TBenef* s : SuccPpl) {
      auto b = std::make_unique<TBenef>();
      b->Assign(s);
      b->Participant = s->Participant;
      list->Add(b.release());
    }
  } else {
    std::vector<TParticipant*> order;
    for (int i = 0; i < AnnPpl->Count(); ++i)
      if (TParticipant* p = Annuitant(i)) order.push_back(p);
    // Ordered by expected death; a stable sort keeps the listed order for equal dates.
    std::stable_sort(order.begin(), order.end(),
                     [](const TParticipant* a, const TParticipant* b) { return a->LifeExp < b->LifeExp; });
    for (std::size_t i = 0; i < order.size(); ++i) {
      auto b = std::make_unique<TBenef>();
      b->Participant = order[i];
      // An annuitant passes the annuity to those expected to live longer, and the last one to the
      // successors. If A is expected to die in 2040 and B in 2045, A's record names B and B's
      // record names B's successors.
      if (i + 1 < order.size()) {
        for (std::size_t k = i + 1; k < order.size(); ++k) b->AddShare(order[k], 100);
        b->Validate(-1, 6);
      } else if (const TBenef* s = SuccPpl.Find(order[i])) {
        b->CopySharesFrom(s);
      }
      list->Add(b.release());
    }
  }
  Ownership->BenefsToStr();
}

// Sets the people of the first ownership pay only; CalcAll then derives the later pays from it and
// the beneficiary records.
void TAnnuity::SetOwnershipPayers() {
  if (!Ownership || !HasPays(Ownership)) return;
  TPay* first = Ownership->Pays()->Get(0);
  first->Clear();
  const std::int32_t purYear = YearOf(dtPurchase);
  if (IsJoint) {
    // A joint annuitant expected to die before the purchase year is left out; one dying within
    // that year still counts.
    for (int i = 0; i < AnnPpl->Count(); ++i)
      if (TParticipant* p = Annuitant(i); p && !(YearOf(p->LifeExp) < purYear)) first->AddShare(p, 100);
  } else if (TParticipant* p = Annuitant(0)) {
    first->AddShare(p, 100);
  }
  if (first->Count() > 0) first->Validate(-1, 6);
}

// Sets the latest purchase and start dates from the first annuitant's birth year. Born in 1960
// with a limit of 69, the purchase is due by 1 January 2029 and the start by 1 January 2030.
// Without an annuitant or a model the dates stay as they were.
void TAnnuity::CalcMaxDates() {
  TParticipant* a = Annuitant(0);
  if (!a || !md) return;
  const std::int32_t born = YearOf(a->Birthday());
  std::int32_t limit = 80;
  const std::int32_t prov = md->Residences ? md->Residences->Find(a->ID, born + 69, true) : 0;
  if (prov == 893 || prov == 5615 || prov == 5613 || prov == 5614) limit = 69;
  const TFinItem* plan = Parent();
  // Tested after the residence, so this limit replaces the others; 200 years is in effect no
  // limit.
  if ((plan && plan->Entry() && plan->Entry()->EntryID == 1307) || !Registered()) limit = 200;
  std::int32_t z = born + limit;
  const bool spouseAge = !Registered() || (IsOf(plan, icl::TRetPlan) && plan->SpecProps().Values("WDSTARTSPS") == "1");
  if (spouseAge) {
    // A younger partner's birth year moves the limit later: with a limit of 69, a partner born in
    // 1965 instead of 1960 gives 2034 instead of 2029.
    const TParticipant* sp = md->GetPartnerByTaxStatus(a->ID, born + limit, {1});
    if (sp && sp->Birthday() > a->Birthday()) z = YearOf(sp->Birthday()) + limit;
  }
  // The clamp stops one year short so that the start date, a year later, still fits in the
  // calendar.
  dtPurchaseMax = EncodeDate(std::clamp(z, 1, 9998), 1, 1);
  dtStartMax = EncodeDate(std::clamp(z + 1, 1, 9999), 1, 1);
}

void TAnnuity::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  TMortgage::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
  // Without a deposit phase the purchase may not fall after the start, so it follows the start
  // when that moves back.
  if (!Deposits && dtStart() < dtPurchase) dtPurchase = dtStart();
}

// Turns the taxable and pension income accounts on or off according to the plan's setting for
// paying the owner directly. Annuities outside a retirement plan keep their accounts unchanged.
void TAnnuity::SetAccounts() {
  TFinItem* plan = Parent();
  if (!IsOf(plan, icl::TRetPlan)) return;
  const bool direct = plan->SpecProps().Values("PayAnnuityDirectlyToOwner") == "1";
  if (TaxInc) {
    TaxInc->EnableAccount("TI_XX", direct);
    TaxInc->EnableAccount("TI_ANN", direct);
  }
  if (TaxInc1) {
    TaxInc1->EnableAccount("TI_XX", direct);
    TaxInc1->EnableAccount("TI_ANN1", direct);
  }
  for (TFinItem* c : {Interest, Expense})
    if (c) c->EnableAccount("I,I1_PE,PENINC", direct);
  if (Beneficiaries) Beneficiaries->EnableAccount("PEWILLxSxExl", true);
}

// ---------------------------------------------------------------------------------------------
// Value handlers

double TAnnuity::PaymentsValRated(bool FromNow, TPay* Pay) {
  // Own indexing applies only when IndexInfl is set and the payments rule is 0; otherwise the
  // mortgage's handling stands.
  if (!Pay) return 0;
  const std::string infl = SpecProps().Values("IndexInfl");
  if (infl.empty() || FPaymentsRuleNo != 0) return TMortgage::PaymentsValRated(FromNow, Pay);
  const TDateTime today = ToFinDate(CurDate);
  const std::int32_t year = YearOf(today);
  // In the current year only the principal still to come counts, so the records from today to 31
  // December are added up.
  if (FromNow && Pay->Year() == year) {
    double sum = 0;
    for (int i = 0; FPayments && i < FPayments->Count(); ++i) {
      const TMortPaymentRec* r = FPayments->Get(i);
      if (!(r->PayDate < today) && !(r->PayDate > YearEnd(year))) sum += r->Princ;
    }
    return sum;
  }
  return GrowByRate(year + 1, Pay->Year(), Pay->NomVal(), AnRate(infl, 0) / 100);
}

// Works like PaymentsValRated but adds up the part of each remaining payment above its principal,
// taken as 0 when negative.
double TAnnuity::InterestValRated(bool FromNow, TPay* Pay) {
  if (!Pay) return 0;
  const std::string infl = SpecProps().Values("IndexInfl");
  if (infl.empty() || FPaymentsRuleNo != 0) return TMortgage::InterestValRated(FromNow, Pay);
  const TDateTime today = ToFinDate(CurDate);
  const std::int32_t year = YearOf(today);
  if (FromNow && Pay->Year() == year) {
    double sum = 0;
    for (int i = 0; FPayments && i < FPayments->Count(); ++i) {
      const TMortPaymentRec* r = FPayments->Get(i);
      if (!(r->PayDate < today) && !(r->PayDate > YearEnd(year))) sum += MaxZero(r->Val - r->Princ);
    }
    return sum;
  }
  return Pay->NomVal() * (1 + AnRate(infl, 0) / 100);
}

// In the current year only the deposits still to be made count; for other years, or when FromNow
// is false, the full amount is returned.
double TAnnuity::DepositValRated(bool FromNow, TPay* Pay) {
  if (!Pay) return 0;
  int y, m, d;
  DecodeDate(ToFinDate(CurDate), y, m, d);
  if (!FromNow || Pay->Year() != y) return Pay->NomVal();
  // Spread over the year, the current month is included: 1200 seen in October gives 1200 * 3 / 12
  // = 300.
  if (DepositFreq != 0) return Pay->NomVal() * (13 - m) / 12;
  // A yearly deposit counts in full through its own month and as 0 after it.
  return DepositMonth < m ? 0 : Pay->NomVal();
}

// ---------------------------------------------------------------------------------------------
// The schedule

void TAnnuity::GetYearPayments(std::int32_t, double&, double&) {}

void TAnnuity::ClearSchedule(bool WithIncome) {
  ClearPayments();
  for (TFinItem* c : {Interest, Insurance, PaidByEstate, Transfered, Expense})
    if (c) c->ClearPays();
  if (WithIncome && Income && Income != this) Income->ClearPays();
  if (Ownership && HasPays(Ownership)) {
    // The first ownership pay stays, with its amount at 0, because later steps read the owners
    // from it.
    Ownership->ClearPays(1);
    Ownership->Pays()->Get(0)->SetNomVal(0);
  }
}

// Removes a closing record that is all principal and leaves no balance, which is a pay-out of the
// remainder and not a regular payment. A schedule of one record is left alone.
void TAnnuity::DropFinalPayOff() {
  if (!FPayments || FPayments->Count() < 2) return;
  const TMortPaymentRec* last = FPayments->Get(FPayments->Count() - 1);
  if (last->Val == last->Princ && last->Balance == 0) {
    FPayments->Delete(FPayments->Count() - 1);
    if (FPayments->Count() > 1) FPayments->Get(FPayments->Count() - 1)->Balance = 0;
  }
}

// Builds one record per calendar year, dated 31 December, with Capital reducing the balance and
// Interest paid on top. The schedule stops early if the annuity's end date comes first. CalcPays
// runs at the end to bring the child items in line with the new records.
void TAnnuity::BuildYearlySchedule(double Capital, double Interest, double Value) {
  ClearPayments();
  TLoanProps* T = GetLoanProps();
  const double amort = T ? T->Amort : 0;
  int y0, m0, d0;
  DecodeDate(dtStart(), y0, m0, d0);
  // A broken number of years takes one more calendar year: 10.5 years from 2030 run to 2040.
  const std::int32_t last = y0 + std::int32_t(std::ceil(std::clamp(amort, 0.0, 9000.0))) - 1;
  // The first year counts from the start month: a start in April gives 9 / 12 = 0.75 of the yearly
  // amounts.
  const double f = (13.0 - m0) / 12;
  const std::int32_t endYear = dtEnd() > 0 ? YearOf(dtEnd()) : 9999;
  double rem = Value;
  for (std::int32_t y = y0; y <= last && y <= 9999; ++y) {
    // This call may replace both amounts for the year; the plain annuity leaves them alone and so
    // pays the same every year.
    GetYearPayments(y, Capital, Interest);
    if (endYear < y) {
      const int n = FPayments->Count();
      // The annuity ended before its term. Without a pay-out the last balance is set to 0; with
      // one, the remaining principal is paid in a single record in the year after the end.
      if (!BenefPaysOff) {
        if (n > 0) FPayments->Get(n - 1)->Balance = 0;
      } else if (n > 0) {
        auto r = std::make_unique<TMortPaymentRec>();
        r->PayDate = YearEnd(y);
        r->Val = r->Princ = rem;
        FPayments->Add(std::move(r));
      }
      break;
    }
    auto r = std::make_unique<TMortPaymentRec>();
    r->PayDate = YearEnd(y);
    const double k = y == y0 ? Capital * f : Capital;
    r->Val = y == y0 ? (Capital + Interest) * f : Capital + Interest;
    r->Princ = k;
    // Trims the last year to the broken part of the term, so 10.5 years pay half the amount. It is
    // skipped when the annuity goes on beyond that year and for prescribed life annuities.
    if (y == last && amort != std::floor(amort) && !(last < endYear) && !(IsLife && IsPrescribed)) {
      const double frac = amort - std::floor(amort);
      r->Val = RoundUnits(r->Val * frac);
      r->Princ = RoundUnits(r->Princ * frac);
    }
    rem -= r->Princ;
    r->Balance = rem;
    FPayments->Add(std::move(r));
  }
  CalcPays();
}

void TAnnuity::CalcAll() {
  TLoanProps* T = GetLoanProps();
  // Without loan terms there is nothing to work from, so earlier results are left untouched.
  if (!T) return;
  // 1.
  if (Prepayments) Prepayments->ClearPays();
  // Clearing the records and running CalcPays starts the run without an earlier schedule.
  ClearPayments();
  CalcPays();
  // The start is given back on every path.
  struct TStartGuard {
    TAnnuity* A;
    TDateTime Start;
    bool Armed = false;
    ~TStartGuard() {
      if (Armed) A->SetdtStart(Start);
    }
  } startGuard{this, dtStart()};
  // 2. Deposit phase.
  if (Deposits) {
    // The deposit phase ends at the purchase, or at the first expected death among the annuitants
    // if that comes sooner.
    TDateTime p = dtPurchase;
    for (int i = 0; i < AnnPpl->Count(); ++i)
      if (const TParticipant* a = Annuitant(i); a && a->LifeExp > 0) p = std::min(p, a->LifeExp);
    const TDateTime from = EncodeDate(YearOf(ToFinDate(CurDate)), 1, 1);
    for (TFinItem* c : {Deposits, Withdrawals})
      if (c) {
        c->SetdtStart(from);
        c->SetdtEnd(p);
      }
    // The handler keeps a pointer to this annuity, so these pays must not be used after it is
    // destroyed.
    if (Deposits->Pays())
      for (TPay* d : *Deposits->Pays())
        d->SetValRatedHandler([this](bool FromNow, TPay* P) { return DepositValRated(FromNow, P); });
    const TParticipant* leaver = nullptr;
    // Picks the annuitant with the latest expected death among those before the purchase; the fund
    // then goes to that person's successors in the following year.
    for (int i = 0; i < AnnPpl->Count(); ++i)
      if (const TParticipant* a = Annuitant(i); a && a->LifeExp < dtPurchase && (!leaver || a->LifeExp > leaver->LifeExp))
        leaver = a;
    if (leaver && Prepayments) {
      const std::int32_t y = YearOf(leaver->LifeExp) + 1;
      TPay* pp = Prepayments->PayByYear(y);
      if (!pp) pp = Prepayments->CreatePay(y, 0, 0, "");
      if (pp) {
        pp->Clear();
        if (const TBenef* s = SuccPpl.Find(leaver)) pp->CopySharesFrom(s);
        pp->SetNomVal(GetDepositValue(leaver->LifeExp));
      }
    }
    // Armed before the start date is replaced, so that an exception or early return still restores
    // it.
    startGuard.Armed = true;
    SetdtStart(dtPurchase);
  }
  // 3.
  if (AnnPpl->Count() == 0 || !(Value() > 0)) {
    // With nobody to pay or no positive value there is no payment schedule, but the deposit years
    // are still worked out.
    if (Deposits) {
      SetdtStart(startGuard.Start);
      startGuard.Armed = false;
      AddDepositPays();
    }
    return;
  }
  // a.
  if (Book) Book->ClearPays();
  // Unlike the change made for the deposit phase, this one is not undone at the end.
  if (!Deposits && IsPrescribed) SetdtStart(dtPurchase);
  // b.
  const TDateTime L = LatestLifeExp(false);
  const TDateTime S = LatestLifeExp(true);
  // Done before the schedule because the later payer steps read the beneficiaries written here.
  SetOwnershipBenefs();
  // c.
  const double M = PaymentMonths();
  // Amort is in years, so for a life annuity the months to the base age become its term.
  if (IsLife) T->Amort = M / 12;
  BenefPaysOff = false;
  bool fromLoan = false;  // the schedule comes from the loan machinery, one record a payment
  TDateTime E = L;
  if (IsLife) {
    if (GuarPer > 0) {
      E = AddLoanMonths(L, std::round(GuarPer * 12));
      if (S > 0 && S < E) E = S;
      if (SuccPayType != SPT_Continue) {
        // What remains is paid out once, at the last death, and only when that death falls
        // within the guarantee; a joint annuity keeps paying the survivor after the first death.
        E = L;
        // With a start in 2030 and a guarantee of 10 years, a last death in 2037 pays out the
        // remainder and one in 2042 does not.
        BenefPaysOff = L < AddLoanMonths(dtStart(), std::round(GuarPer * 12));
      }
    }
  } else {
    TDateTime life = L;
    if (SuccPayType == SPT_Continue && S > 0) life = std::max(L, S);
    // A term annuity ends with its term or with the last life that counts, whichever is earlier:
    // 20 years from 2030 end in 2045 if that life does. With no expected deaths known,
    // LastLoanDate stands in and the term decides.
    E = std::min(AddLoanMonths(dtStart(), M), life > 0 ? life : LastLoanDate());
    BenefPaysOff = SuccPayType != SPT_Continue;
  }
  SetdtEnd(E);
  SpecProps().SetValue("PAYOFF", AnStr(double(E)));
  // d.
  T->LoanValue = Value();
  T->LoanInflKoef = 1;
  T->LoanStart = dtStart();
  T->LoanStartMax = dtEnd();
  if (PayCalcType == ANNCLC_VAL) T->RepayType = RepayBLND;
  if (IsPrescribed && IsLife) {
    // e.
    const double K = PrescribedPrinc, I = PrescribedInt;
    // Without prescribed amounts there is nothing to schedule; the income pays are cleared too
    // only when the value is below 10.
    if (!(K + I > 0)) {
      ClearSchedule(Value() < 10);
    } else {
      BuildYearlySchedule(K, I, Value());
      // Written after the schedule is built, because CalcPays would otherwise replace the amount.
      if (Expense && HasPays(Expense) && SuccPayType == SPT_LumpSum)
        Expense->Pays()->Get(Expense->Pays()->Count() - 1)->SetNomVal(LumpSum);
    }
  } else if (IsPrescribed) {
    // f.
    const double Q = PayCalcType == ANNCLC_INT ? BLNDPay(M, std::pow(1 + T->IntRate / 100, 1.0 / 12) - 1, T->LoanValue)
                                               : PayYearVal / 12;
    // A schedule is made only if it can work: a given payment must be positive, and payments
    // worked out from the rate must together at least equal the value.
    if ((PayCalcType == ANNCLC_VAL && Q > 0) || (PayCalcType == ANNCLC_INT && M > 0 && !(Value() > Q * M))) {
      // The principal is spread evenly: 120000 over 240 months is 6000 a year. A yearly payment of
      // 8400 then leaves 2400 as interest, while one of 5000 is all principal with no interest.
      double K = M > 0 ? RoundUnits(Value() / (M / 12)) : 0;
      if (PayCalcType == ANNCLC_VAL) K = std::min(K, PayYearVal);
      const double I = PayCalcType == ANNCLC_INT ? 12 * Q - K : MaxZero(PayYearVal - K);
      BuildYearlySchedule(K, I, Value());
    } else {
      ClearSchedule(true);
    }
  } else {
    // g. The loan schedule of a life annuity ends at the annuity's end date ("PAYOFF"), never at
    // the first death among its annuitants; what is left there is kept as a pay-out only when
    // BenefPaysOff says so.
    auto loanSchedule = [&] {
      struct TGuard {
        bool& Flag;
        bool Kept;
        ~TGuard() { Flag = Kept; }
      } guard{BenefPaysOff, BenefPaysOff};
      // Turned off only while the mortgage calculation runs; the guard puts the flag back even if
      // that throws, since the steps after it test the flag.
      if (IsLife) BenefPaysOff = false;
      fromLoan = true;
      TMortgage::CalcAll();
    };
    T->RepayType = RepayBLND;
    // When the rate is given, the loan calculation finds the payment.
    if (PayCalcType == ANNCLC_INT) {
      loanSchedule();
      if (!BenefPaysOff) DropFinalPayOff();
    } else if (PayYearVal != 0) {
      // Here the payment is given, so the monthly rate is solved from it and stored as a yearly
      // effective rate: 0.005 a month becomes about 6.17 %.
      const double q = AnnuityRate(M, PayYearVal / 12, T->LoanValue);
      if (q > 0) {
        T->IntRate = T->RemIntRate = (std::pow(1 + q, 12) - 1) * 100;
        T->Amort = M / 12;
        loanSchedule();
        if (!BenefPaysOff) DropFinalPayOff();
      } else {
        // No positive rate fits these payments, so they are entered wholly as principal.
        BuildYearlySchedule(PayYearVal, 0, Value());
      }
      if (!BenefPaysOff) DropFinalPayOff();
    }
    // Terms of several sets leave the children's merged pays and no schedule of their own.
    if (FPayments) CalcPays();
  }
  // h. A life annuity whose schedule ends before its end date goes on paying the full yearly
  // amount: the regular payment of a loan schedule (the record before its last, short one) times
  // the payments of a year, or the last yearly record.
  if (IsLife && FPayments && FPayments->Count() > 0 && FPayments->Get(FPayments->Count() - 1)->PayDate < E) {
    const int n = FPayments->Count();
    // The record before last is used for a loan schedule because its last payment may be short; a
    // single record has to serve as its own reference.
    const TMortPaymentRec ref = *FPayments->Get(fromLoan && n > 1 ? n - 2 : n - 1);
    const double perYear = fromLoan ? PaymentsPerYear(T->Freq) : 1;
    for (std::int32_t y = YearOf(FPayments->Get(n - 1)->PayDate) + 1; y <= YearOf(E); ++y) {
      auto r = std::make_unique<TMortPaymentRec>();
      r->PayDate = YearEnd(y);
      // The added years are all principal, and the last is paid in full whatever the month of E.
      // Monthly payments of 500 become 6000 a year.
      r->Val = r->Princ = perYear * ref.Val;
      FPayments->Add(std::move(r));
    }
    CalcPays();
  }
  // i.
  if (Income && Income != this && Income->Pays() && Income->Pays()->Count() == 1) {
    // A single income pay is the price of the annuity, so it belongs to the purchase year.
    Income->SetdtStart(dtPurchase);
    Income->Pays()->Get(0)->SetYear(YearOf(dtPurchase));
  }
  // Between purchase and start nothing is paid out, so the full value is shown: bought in 2028 and
  // starting in 2031, the years 2028 to 2030 carry it.
  if (Ownership)
    for (std::int32_t y = YearOf(dtPurchase); y < YearOf(dtStart()); ++y) {
      TPay* p = Ownership->PayByYear(y);
      if (!p) p = Ownership->CreatePay(y, 0, 0, "");
      if (p) p->SetNomVal(Value());
    }
  // j.
  CurVal = 0;
  // The value stays 0 up to and including the purchase day. After that it is last year's ownership
  // amount, or the purchase value when there is none. GetNowValue returns this figure.
  if (ToFinDate(CurDate) > dtPurchase) {
    CurVal = RoundUnits(Value());
    if (const TPay* prev = Ownership ? Ownership->PayByYear(YearOf(ToFinDate(CurDate)) - 1) : nullptr)
      CurVal = RoundUnits(prev->NomVal());
  }
  // k. The active records are made again from the payers just set: asked before (with the pays
  // of an earlier step), they would leave out an annuitant whose share they did not reach.
  SetOwnershipPayers();
  if (Ownership) Ownership->ClearActBenefsX();
  if (Ownership && Ownership->Pays() && Ownership->Pays()->Count() > 1)
    SetPayersFromBenef(Ownership, Ownership->BenefsAct(), nullptr, true);
  // l. The survivor's share, from the year after the first death (G), or after the guarantee
  // when that ends later.
  const bool survivorShare = IsJoint && AnnPpl->Count() >= 2 && JSBenShare < 100;
  // Stays 9999 when no reduced share applies, which puts G beyond the scheduled years.
  std::int32_t firstDeath = 9999;
  for (int i = 0; survivorShare && i < AnnPpl->Count(); ++i)
    if (const TParticipant* a = Annuitant(i)) firstDeath = std::min(firstDeath, YearOf(a->LifeExp));
  // A first death in 2036 with a start in 2030 and a guarantee of 10 years gives 2040, so the
  // reduction starts in 2041.
  const std::int32_t G = std::max(firstDeath, YearOf(dtStart()) + std::int32_t(std::round(GuarPer)));
  if (survivorShare) {
    // Ownership, payments and interest are cut alike: at a share of 60, an amount of 1000 becomes
    // 600. This comes before the taxable income, which is built from the reduced figures.
    for (TFinItem* c : {Ownership, Expense, Interest}) {
      if (!c || !c->Pays()) continue;
      for (TPay* p : *c->Pays())
        if (p->Year() > G) p->SetNomVal(RoundUnits(p->NomVal() * JSBenShare / 100));
    }
  }
  // m. Taxable income.
  for (TFinItem* t : {TaxInc, TaxInc1}) {
    if (!t) continue;
    t->ClearPays();
    // Copying the ownership pays at 0 gives each taxable income child the same years and people,
    // so the amounts below find a pay to go into.
    if (Ownership && Ownership->Pays())
      for (TPay* o : *Ownership->Pays()) {
        auto c = o->Clone();
        c->SetNomVal(0);
        c->SetProps("");
        t->AddPay(std::move(c));
      }
  }
  if (Interest && Interest->Pays())
    for (TPay* p : *Interest->Pays()) {
      if (p->Count() == 0) continue;
      // The age of the first payer decides which child receives the whole amount; a year without a
      // pay there is skipped.
      if (TPay* t = TaxIncForAge(p->Get(0)->Party, p->Year())) {
        t->SetNomVal(t->NomVal() + p->NomVal());
        t->Clear();
        t->CopySharesFrom(p);
      }
    }
  // In these cases the payments are taxed as well as the interest. They must follow the interest
  // loop, which clears the shares of the taxable pays, because these amounts are added person by
  // person.
  if ((Registered() || Deposits) && Expense && Expense->Pays())
    for (TPay* p : *Expense->Pays()) {
      if (p->Count() == 0) continue;
      if (TPay* t = TaxIncForAge(p->Get(0)->Party, p->Year()))
        for (int k = 0; k < p->Count(); ++k) t->AddAbsNomVal(p->Get(k)->Party, p->NomVal() * p->Get(k)->Share / 100);
    }
  // n.
  TSharesList equal;
  for (int i = 0; i < AnnPpl->Count(); ++i) equal.AddShare(AnnPpl->Get(i)->Party, 100);
  if (equal.Count() > 0) {
    equal.SetEqualShares();
    // Income can be the annuity itself, which must not be given payers as if it were a child.
    for (TFinItem* c : {Income == this ? nullptr : Income, Expense, Interest, Insurance})
      if (c) SetPaysPayersEqual(c, equal);
    for (TFinItem* c : {Expense, Interest}) {
      if (!c || !c->Pays()) continue;
      for (int i = c->Pays()->Count() - 1; i >= 0; --i) {
        TPay* p = c->Pays()->Get(i);
        // Starting from equal shares, the payers are adjusted with the successor records; a pay
        // left with nobody is deleted, hence the backward loop.
        p->FixPayers(&SuccPpl, this, false);
        if (p->Count() == 0) c->DeletePay(i);
      }
    }
    // For these two products the ownership's payers then replace the equal ones.
    if (md && (md->Product() == PROD_RJ || md->Product() == PROD_GQ) && Ownership && Ownership->Pays())
      for (TFinItem* c : {Income == this ? nullptr : Income, Expense, Interest, Insurance})
        if (c) CopyPayersFromPays(c, *Ownership->Pays());
  }
  // o. What passes at each death; for a joint annuity, what passes to the survivor at the first
  // death is the survivor's share of it, whichever annuitant is listed first. Within the
  // guarantee (G after the first death) the full amount goes on, and so passes in full.
  CalcEstate(nullptr, -1);
  if (survivorShare && G == firstDeath)
    for (TFinItem* c : {Beneficiaries, Beneficiaries1})
      if (TPay* p = c ? c->PayByYear(G) : nullptr) p->SetNomVal(RoundUnits(p->NomVal() * JSBenShare / 100));
  // p.
  if (Deposits) {
    // The start date is restored and the guard disarmed before the fund's years are written.
    SetdtStart(startGuard.Start);
    startGuard.Armed = false;
    AddDepositPays();
  }
  SetAccounts();
}

// Carries the deposit fund forward from the current year to the year before the purchase, writing
// balance, yearly return and withdrawals. Automatic withdrawals of an earlier run are removed
// first, so repeated calculation does not pile them up.
void TAnnuity::AddDepositPays() {
  if (DepositTaxes) DepositTaxes->ClearPays();
  if (Withdrawals && Withdrawals->Pays())
    for (int i = Withdrawals->Pays()->Count() - 1; i >= 0; --i)
      if (Withdrawals->Pays()->Get(i)->Props() == "AutoWD") Withdrawals->DeletePay(i);
  int cy, cm, cd;
  DecodeDate(ToFinDate(CurDate), cy, cm, cd);
  const std::int32_t purYear = YearOf(dtPurchase);
  if (Withdrawals && SpecProps().Values("WDRET") == "1") {
    // These pays are only placeholders at 0; the loop below fills in their amounts.
    const std::int32_t from = AnYear(SpecProps().Values("WDYEAR"), cy);
    for (std::int32_t y = from; y < purYear; ++y) {
      TPay* w = Withdrawals->PayByYear(y);
      if (!w) w = Withdrawals->CreatePay(y, 0, 0, "");
      if (!w) continue;
      w->SetProps("AutoWD");
      w->SetNomVal(0);
      w->SetNode(true);
    }
  }
  double F = 0;
  for (std::int32_t y = cy; y < purYear; ++y) {
    const double dep = Deposits ? Deposits->NomValByYear(y) : 0;
    double R;
    if (y == cy) {
      // The present fund earns only for the months left, while the year's deposit earns a full
      // year's rate. In October, 10000 and a deposit of 1000 at 6 % give 150 + 60 = 210.
      R = (13.0 - cm) / 12 * FundCurrVal * RetRate / 100 + dep * RetRate / 100;
      F = FundCurrVal + dep;
    } else {
      F += dep;
      R = F * RetRate / 100;
    }
    TPay* w = Withdrawals ? Withdrawals->PayByYear(y) : nullptr;
    double W = 0;
    // An automatic withdrawal takes exactly the year's return and leaves the principal; an entered
    // one is limited to what the fund holds.
    if (w) W = w->Props() == "AutoWD" ? R : std::min(w->NomVal(), F + R);
    F = F + R - W;
    auto set = [&](TFinItem* c, double v) {
      if (!c) return;
      TPay* p = c->PayByYear(y);
      if (!p) p = c->CreatePay(y, 0, 0, "");
      if (!p) return;
      // The shares are rebuilt as equal parts for the annuitants, whoever was on the pay before.
      p->SetNomVal(v);
      p->Clear();
      for (int i = 0; i < AnnPpl->Count(); ++i) p->AddShare(AnnPpl->Get(i)->Party, 100);
      if (p->Count() > 0) p->SetEqualShares();
    };
    set(Ownership, F);
    set(DepositTaxes, R);
    if (w) set(Withdrawals, W);
  }
  // Zero withdrawals go last, including placeholders for years before the current one, which the
  // loop above does not reach.
  if (Withdrawals && Withdrawals->Pays())
    for (int i = Withdrawals->Pays()->Count() - 1; i >= 0; --i)
      if (Withdrawals->Pays()->Get(i)->NomVal() == 0) Withdrawals->DeletePay(i);
}

// ---------------------------------------------------------------------------------------------
// The variable annuity

void TVariableAnnuity::AfterLoaded() {
  TAnnuity::AfterLoaded();
  IntRateOverTime = PrincPaymentOverTime = IntPaymentOverTime = nullptr;
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    if (!e) continue;
    // The rate child is known by its entry type, the two payment children by their hints.
    if (e->EntryType && e->EntryType->ID == 10) IntRateOverTime = c;
    else if (e->fHint == "Principal Payment") PrincPaymentOverTime = c;
    else if (e->fHint == "Interest Payment") IntPaymentOverTime = c;
  }
}

// Shows only the yearly lists that fit the way of calculating, then runs the common calculation:
// principal and interest for a prescribed annuity, rates when the payment is worked out, and
// payments otherwise.
void TVariableAnnuity::CalcAll() {
  auto show = [](TFinItem* c, bool v) {
    if (c) c->SpecProps().SetValue("Visible", v ? "1" : "0");
  };
  if (IsPrescribed) {
    show(IntRateOverTime, false);
    show(PrincPaymentOverTime, true);
    show(IntPaymentOverTime, true);
    // The name is put back because the mode with given payments renames this child.
    if (PrincPaymentOverTime && PrincPaymentOverTime->Entry()) PrincPaymentOverTime->FName = PrincPaymentOverTime->Entry()->fHint;
  } else if (PayCalcType == ANNCLC_INT) {
    show(IntRateOverTime, true);
    show(PrincPaymentOverTime, false);
    show(IntPaymentOverTime, false);
  } else {
    show(IntRateOverTime, false);
    show(PrincPaymentOverTime, true);
    show(IntPaymentOverTime, false);
    if (PrincPaymentOverTime) PrincPaymentOverTime->FName = "Annual Payments";
  }
  TAnnuity::CalcAll();
}

// Overwrites both amounts, so a year without a pay counts as 0 and does not repeat the year
// before. The first year is still scaled to its months by BuildYearlySchedule.
void TVariableAnnuity::GetYearPayments(std::int32_t Year, double& Capital, double& Interest) {
  const TPay* k = PrincPaymentOverTime ? PrincPaymentOverTime->PayByYear(Year) : nullptr;
  const TPay* i = IntPaymentOverTime ? IntPaymentOverTime->PayByYear(Year) : nullptr;
  Capital = k ? k->NomVal() : 0;
  Interest = i ? i->NomVal() : 0;
}

// Changes the rate and payment in place for the given year, working out the other one from the
// balance and the payments left. When the year's figure equals the one in use, both stay as they
// are.
void TVariableAnnuity::AdjustPayment(std::int32_t Year, std::int32_t PaymentsLeft, double& Rate, double& Payment,
                                     double Balance) {
  if (PayCalcType == ANNCLC_INT) {
    const TPay* p = IntRateOverTime ? IntRateOverTime->PayByYear(Year) : nullptr;
    const double r = p ? p->NomVal() : 0;
    // The yearly rate is turned into the rate for one of 12 periods before it is compared.
    const double periodic = PIF(12, EAR(1, r / 100));
    if (periodic != Rate) {
      Rate = periodic;
      Payment = BLNDPay(PaymentsLeft, periodic, Balance);
    }
  } else {
    const TPay* p = PrincPaymentOverTime ? PrincPaymentOverTime->PayByYear(Year) : nullptr;
    // The yearly amount is split into 12 and rounded to cents, so 10000 gives 833.33. The rate
    // that follows is 0 when those payments do not exceed the balance.
    const double q = std::round((p ? p->NomVal() : 0) / 12 * 100) / 100;
    if (q != Payment) {
      Payment = q;
      Rate = AnnuityRate(std::max(0.0, std::round(double(PaymentsLeft))), q, Balance);
    }
  }
}

// Sets one value in a yearly list, either throughout or only in the run of equal values that
// starts now. With 2025 as the current year and 5, 5, 6, 5 from that year on, a new value of 4
// gives 4, 4, 6, 5.
void TVariableAnnuity::SetOverTimePays(TFinItem* Child, bool SetAll, double Value) {
  if (!Child || !HasPays(Child)) return;
  TPaysList& pays = *Child->Pays();
  if (SetAll) {
    for (TPay* p : pays) p->SetNomVal(Value);
    MarkPayNodes(Child);
    return;
  }
  const std::int32_t cur = YearOf(ToFinDate(CurDate));
  // A list that starts in the future takes its first year as the reference.
  const TPay* refPay = Child->PayByYear(std::max(pays.Get(0)->Year(), cur));
  if (!refPay) refPay = pays.Get(0);
  const double ref = refPay->NomVal();
  for (TPay* p : pays) {
    if (p->NomVal() == ref) p->SetNomVal(Value);
    else if (p->Year() > cur) break;
  }
}

// ---------------------------------------------------------------------------------------------
// The advanced life deferred annuity

void TALDA::AfterNewCreated(TSharesList* slOwners) {
  // The base method goes first because it sets the purchase date, for which the plan is then asked
  // how much is available.
  TAnnuity::AfterNewCreated(slOwners);
  if (!Registered()) return;
  auto* plan = ItemAs<TRetPlan>(Parent());
  // A registered parent that is not a retirement plan gives 0.
  SetValue(plan ? plan->GetAmountAvailableForALDA(nullptr, dtPurchase) : 0);
}

void TALDA::CalcMaxDates() {
  TAnnuity::CalcMaxDates();
  // Both limits become the first annuitant's 85th birthday and replace the base result; without an
  // annuitant that result stays.
  if (const TParticipant* a = Annuitant(0)) dtPurchaseMax = dtStartMax = a->BirthdayDate(85);
}

}  // namespace zq
