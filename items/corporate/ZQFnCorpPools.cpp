/*
 * Stores the settings of several corporate items and turns some of them into yearly pays. Scalar
 * settings travel through the item's text properties, read with checked fallbacks and written back
 * under the same keys, while the tax-credit lists travel in the item's own pays. After loading,
 * result children are tied to member pointers by class number; the refund calculation and the
 * group sharing work through these pointers, so binding must come first. The party of the first
 * owner share decides who owns the pays and which items form a group. Both pay calculations clear
 * earlier pays before adding new ones, so they can be repeated.
 */
#include "items/corporate/ZQFnCorpPools.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

TItemClass TCorpValue::ClassInfo() { return ItemClassOf(icl::TCorpValue); }
TItemClass TSBD::ClassInfo() { return ItemClassOf(icl::TSBD); }
TItemClass TRDTOH::ClassInfo() { return ItemClassOf(icl::TRDTOH); }
TItemClass TFilmCredit::ClassInfo() { return ItemClassOf(icl::TFilmCredit); }
TItemClass TITCCfwd::ClassInfo() { return ItemClassOf(icl::TITCCfwd); }
TItemClass TDonPropList::ClassInfo() { return ItemClassOf(icl::TDonPropList); }
TItemClass TBalanceSheetDetails::ClassInfo() { return ItemClassOf(icl::TBalanceSheetDetails); }

namespace {

// The child of each class number; the last of equal numbers wins, a missing one stays nil.
void BindChildren(TFinItem* Item, std::initializer_list<std::pair<std::int32_t, TFinItem**>> Slots) {
  // Clearing first means a repeated load can't leave a pointer to a child that is no longer there.
  for (const auto& s : Slots) *s.second = nullptr;
  for (TFinItem* c : Item->Children) {
    const TEntry* e = c ? c->Entry() : nullptr;
    if (!e) continue;
    for (const auto& s : Slots)
      if (e->ItemClassNo == s.first) *s.second = c;
  }
}

// Later owner shares are ignored, and callers must handle null for an item without owners.
TParty* FirstOwner(const TFinItem* Item) {
  const TSharesList* owners = TFinItem::FindItemOwners(Item);
  return owners && owners->Count() > 0 ? owners->Get(0)->Party : nullptr;
}

// Empty, unparsable and non-finite text all give Def, so a damaged file can't bring NaN or
// infinity into the amounts.
double CpDbl(const TFinItemSplecProps& ss, const char* Key, double Def = 0) {
  const std::string s = ss.Values(Key);
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}

// An integer setting within [Min, Max]; anything else (damaged text, out of range) is Def.
std::int32_t CpInt(const TFinItemSplecProps& ss, const char* Key, std::int32_t Def, std::int32_t Min,
                   std::int32_t Max) {
  const double v = CpDbl(ss, Key, Def);
  // The range is tested on the double before the cast, because converting an out-of-range double
  // to an integer is undefined. A fraction inside the range is cut off: 2.7 becomes 2.
  return v >= Min && v <= Max ? static_cast<std::int32_t>(v) : Def;
}

// Any nonzero number is true; text that isn't a number gives Def.
bool CpBool(const TFinItemSplecProps& ss, const char* Key, bool Def) { return CpDbl(ss, Key, Def ? 1 : 0) != 0; }

// Without an owner the pay is still made, but carries no share.
std::unique_ptr<TPay> OwnedPay(std::int32_t Year, double NomVal, TParty* Owner) {
  auto p = std::make_unique<TPay>(Year);
  if (Owner) p->AddShare(Owner, 100);
  p->SetNomVal(NomVal);
  return p;
}

// The result follows today's date as the item's fiscal calendar sees it, so the same calculation
// can cover other years when run later.
std::int32_t FiscalYearToday(TFinItem* Item) { return YearOf(Item->ToFinDate(CurDate)); }

constexpr std::int32_t kMaxYear = 9999;

}  // namespace

// ---- corporate value ----

void TCorpValue::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  // The range check keeps the cast within the enumerators: a stored 11 is above CVAL_EQL (10) and
  // falls back to 0, CVAL_VPS.
  ValueType = static_cast<TCorpValueType>(CpInt(ss, "ValueType", 0, 0, CVAL_EQL));
  InclGdwl = CpBool(ss, "InclGdwl", false);
  PTBPcnt = CpDbl(ss, "PTBPcnt");
  MEarn = CpDbl(ss, "MEarnl");
  PbkStart = CpInt(ss, "Pbkl", 0, -kMaxYear, kMaxYear);
  // The fallback tests for empty text, not for 0, so a stored Pbk of 0 is kept even when PbkStart
  // differs.
  Pbk = ss.Values("Pbk").empty() ? PbkStart : CpInt(ss, "Pbk", 0, -kMaxYear, kMaxYear);
  ShareCE = CpDbl(ss, "ShareCEl");
  ShareABV = CpDbl(ss, "ShareABV");
  InclDiv = CpBool(ss, "InclDiv", true);
  InclSalary = CpBool(ss, "InclSalary", false);
}

void TCorpValue::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("ValueType", IntToStr(ValueType));
  ss.SetValue("InclGdwl", IntToStr(InclGdwl ? 1 : 0));
  ss.SetValue("PTBPcnt", FloatToStrDot(PTBPcnt));
  ss.SetValue("MEarnl", FloatToStrDot(MEarn));
  ss.SetValue("Pbk", IntToStr(Pbk));
  ss.SetValue("Pbkl", IntToStr(PbkStart));
  ss.SetValue("ShareCEl", FloatToStrDot(ShareCE));
  ss.SetValue("ShareABV", FloatToStrDot(ShareABV));
  ss.SetValue("InclDiv", IntToStr(InclDiv ? 1 : 0));
  ss.SetValue("InclSalary", IntToStr(InclSalary ? 1 : 0));
}

void TCorpValue::AfterLoaded() {
  TFinItem::AfterLoaded();
  BindChildren(this, {{-1, &FutEarnDisc}});
}

void TCorpValue::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  // These starting values differ from the fallbacks used in decoding: a missing ValueType reads as
  // CVAL_VPS and a missing InclDiv as true.
  ValueType = CVAL_EQL;
  InclGdwl = true;
  InclDiv = false;
  InclSalary = false;
  PTBPcnt = 100;
  MEarn = 1.0;
  Pbk = PbkStart = 0;
  ShareCE = ShareABV = 50;
  SetValue(0);
  ClearPays();
}

TParty* TCorpValue::FindCorp() const { return FirstOwner(this); }

// ---- small business deduction sharing ----

void TSBD::AfterLoaded() {
  TFinItem::AfterLoaded();
  BindChildren(this, {{-1, &SBD}, {-2, &LCCPC}});
}

// An owner flagged as associated shares with the items of the whole model, any other owner with
// its own items. Without a model the result is empty; without an owner it is this item alone. The
// pointers are borrowed from the model.
std::vector<TSBD*> TSBD::Group() {
  std::vector<TSBD*> group;
  TParty* owner = FirstOwner(this);
  auto* corp = dynamic_cast<TCorporation*>(owner);
  TModelData* m = md ? md : CurrentModel;
  if (!m) return group;
  TFinItemList found;
  if (!corp || !corp->CorpFlags.Contains(CORPF_ASSOC)) {
    if (!owner) return {this};
    m->FindByClassOwned(&found, {ClassInfo()}, owner->ID, false);
  } else {
    m->FindByClass(&found, {ClassInfo()}, false);
  }
  const bool assoc = corp && corp->CorpFlags.Contains(CORPF_ASSOC);
  for (int i = 0; i < found.Count(); ++i) {
    auto* s = ItemAs<TSBD>(found.Get(i));
    if (!s) continue;
    if (assoc) {
      auto* c = dynamic_cast<TCorporation*>(FirstOwner(s));
      // The model-wide search also finds items of unrelated owners, so each one must belong to a
      // corporation with both flags. This item is tested too and drops out if its corporation
      // lacks CORPF_CCPC.
      if (!c || !c->CorpFlags.Contains(CORPF_CCPC) || !c->CorpFlags.Contains(CORPF_ASSOC)) continue;
    }
    group.push_back(s);
  }
  return group;
}

void TSBD::ListChild(TSharesList& sl, bool SBDOnly, bool UseSBD) {
  sl.Clear();
  const std::int32_t year = FiscalYearToday(this);
  for (TSBD* s : Group()) {
    TParty* owner = FirstOwner(s);
    if (SBDOnly) {
      auto* c = dynamic_cast<TCorporation*>(owner);
      if (!c || !c->CorpFlags.Contains(CORPF_SBD)) continue;
    }
    TFinItem* child = UseSBD ? s->SBD : s->LCCPC;
    const TPay* p = child ? child->PayByYear(year) : nullptr;
    // The share list carries amounts here, not percents. A member without a pay for the year is
    // left out rather than listed with 0.
    if (p && owner) sl.AddShare(owner, p->NomVal());
  }
}

void TSBD::SetChild(const TSharesList& sl, bool UseSBD) {
  const std::int32_t year = FiscalYearToday(this);
  for (TSBD* s : Group()) {
    TFinItem* child = UseSBD ? s->SBD : s->LCCPC;
    if (!child || !child->Pays()) continue;
    TParty* owner = FirstOwner(s);
    const double amount = owner ? sl.ShareVal(owner) : 0;
    // Tested once before the loop, since it decides the amount for every pay of the child.
    const bool hasYear = child->PayByYear(year) != nullptr;
    for (int i = 0; i < child->Pays()->Count(); ++i) {
      TPay* p = child->Pays()->Get(i);
      // The amount goes into all the child's pays, not just this year's. With pays for 2024 to
      // 2026, a current year of 2025 and an amount of 300, all three become 300; if the current
      // year were 2027, all three would become 0.
      p->SetNomVal(hasYear ? amount : 0);
      // A pay already held by this one owner keeps its share; any other split is replaced by 100
      // percent for the owner.
      if (owner && !(p->Count() == 1 && p->Get(0)->Party == owner)) {
        p->Clear();
        p->AddShare(owner, 100);
      }
    }
  }
}

void TSBD::ListSBD(TSharesList& sl) { ListChild(sl, true, true); }
void TSBD::SetSBD(const TSharesList& sl) { SetChild(sl, true); }
void TSBD::ListLCCPC(TSharesList& sl) { ListChild(sl, false, false); }
void TSBD::SetLCCPC(const TSharesList& sl) { SetChild(sl, false); }

// ---- refundable dividend tax on hand ----

void TRDTOH::AfterLoaded() {
  TFinItem::AfterLoaded();
  BindChildren(this, {{-1, &Cfwd}, {-2, &Refund}, {-3, &ECfwd}, {-4, &ERefund}, {-5, &NECfwd}, {-6, &NERefund}});
}

void TRDTOH::CalcAll() {
  // All six children are emptied first, so those that get no new pay below don't keep old results.
  for (TFinItem* c : {Cfwd, Refund, ECfwd, ERefund, NECfwd, NERefund})
    if (c) c->ClearPays();
  TParty* owner = FirstOwner(this);
  auto* person = dynamic_cast<TParticipant*>(owner);
  // The carry-forwards are filled for an owner who is a participant; for a corporation they stay
  // empty.
  if (person)
    for (TFinItem* c : {Cfwd, ECfwd, NECfwd})
      if (c) c->AddPay(OwnedPay(person->GetCurrentYear() - 1, c->Value(), owner));
  // With a current fiscal year of 2025 and an end in 2027, each refund child gets four pays, 2024
  // to 2027. The loop stops after 1000 years, so a far-off end date can't flood the item.
  const std::int32_t from = FiscalYearToday(this) - 1, to = YearOf(dtEnd());
  for (TFinItem* c : {Refund, ERefund, NERefund})
    if (c)
      for (std::int32_t y = from; y <= to && y - from < 1000; ++y) c->AddPay(OwnedPay(y, c->Value(), owner));
}

// ---- film credit ----

double TFilmCredit::Credit() const {
  const double labour = SalPaid + RemInd + RemCorp + RemPart + RemSubs + LEPast - QLEPast;
  // With ProdCost 1000, QLEPast 100, SalPaid 600, LEPast 50 and the rest 0, the limit is 600 - 100
  // = 500 and labour is 650 - 100 = 550, so the credit is 0.25 * 500 = 125. A negative base gives
  // 0.
  return std::max(0.0, 0.25 * std::min(CalcProdCostLimit(), labour));
}

void TFilmCredit::CalcAll() {
  const std::int32_t from = FiscalYearToday(this);
  const double credit = Credit();
  ClearPays();
  TParty* owner = FindOwner();
  // A RepeatYear before the current fiscal year leaves the item without pays.
  for (std::int32_t y = from; y <= RepeatYear && y - from < 1000; ++y) AddPay(OwnedPay(y, credit, owner));
}

TParty* TFilmCredit::FindOwner() const { return FirstOwner(this); }

void TFilmCredit::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  ProdCost = CpDbl(ss, "ProdCost");
  QLEPast = CpDbl(ss, "QLEPast");
  LEPast = CpDbl(ss, "LEPast");
  SalPaid = CpDbl(ss, "SalPaid");
  RemInd = CpDbl(ss, "RemInd");
  RemCorp = CpDbl(ss, "RemCorp");
  RemPart = CpDbl(ss, "RemPart");
  RemSubs = CpDbl(ss, "RemSubs");
  RepeatYear = CpInt(ss, "RepeatYear", 0, 0, kMaxYear);
}

void TFilmCredit::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("ProdCost", FloatToStrDot(ProdCost));
  ss.SetValue("QLEPast", FloatToStrDot(QLEPast));
  ss.SetValue("LEPast", FloatToStrDot(LEPast));
  ss.SetValue("SalPaid", FloatToStrDot(SalPaid));
  ss.SetValue("RemInd", FloatToStrDot(RemInd));
  ss.SetValue("RemCorp", FloatToStrDot(RemCorp));
  ss.SetValue("RemPart", FloatToStrDot(RemPart));
  ss.SetValue("RemSubs", FloatToStrDot(RemSubs));
  ss.SetValue("RepeatYear", IntToStr(RepeatYear));
}

bool TFilmCredit::FinishEdit() {
  // The pays are rebuilt from the edited figures before the base class finishes the edit.
  CalcAll();
  return TFinItem::FinishEdit();
}

void TFilmCredit::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  RepeatYear = FiscalYearToday(this);
  // The inner max keeps the upper bound from falling below the birth year, since std::clamp is
  // undefined when its bounds are reversed.
  if (auto* p = dynamic_cast<TParticipant*>(FindOwner()))
    RepeatYear = std::clamp(RepeatYear, YearOf(p->Birthday()), std::max(YearOf(p->Birthday()), p->LifeExpYear()));
}

// ---- investment tax credits carried forward ----

void TITCCfwd::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  // The pays are rebuilt from the lists on each encode, so changes made directly to the pays are
  // lost.
  ClearPays();
  const TIndDblList* lists[] = {&QProp, &SRED, &PreProdMin};
  std::int32_t first = 0, last = -1;
  bool any = false;
  for (const TIndDblList* l : lists) {
    if (l->Count() == 0) continue;
    // The first non-empty list sets the range instead of being compared with the initial 0 and -1,
    // which are not real years.
    first = any ? std::min(first, l->FirstInd()) : l->FirstInd();
    last = any ? std::max(last, l->LastInd()) : l->LastInd();
    any = true;
  }
  if (!any) return;
  TParty* corp = FindCorp();
  // Years between the ends get a pay even if no list has an entry there: QProp for 2019 to 2021
  // and SRED for 2023 give five pays, 2019 to 2023.
  for (std::int32_t y = first; y <= last && y - first < 1000; ++y) {
    auto p = OwnedPay(y, 0, corp);
    // The order must match the list order in DecodeSpecProps. A decimal comma in a number would be
    // taken there for a separator.
    p->SetProps(FloatToStrDot(QProp.GetVal(y)) + "," + FloatToStrDot(SRED.GetVal(y)) + "," +
                FloatToStrDot(PreProdMin.GetVal(y)));
    AddPay(std::move(p));
  }
}

void TITCCfwd::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  // The lists are emptied before the check for pays, so an item without pays ends with empty
  // lists, not old amounts.
  QProp.Clear();
  SRED.Clear();
  PreProdMin.Clear();
  if (!Pays()) return;
  TIndDblList* lists[] = {&QProp, &SRED, &PreProdMin};
  for (int i = 0; i < Pays()->Count(); ++i) {
    const TPay* p = Pays()->Get(i);
    const std::string& text = p->Props();
    std::size_t pos = 0;
    for (TIndDblList* l : lists) {
      const std::size_t comma = text.find(',', pos);
      const std::string part = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
      const double v = StrToFloatDefDot(part, 0);
      l->PutVal(p->Year(), std::isfinite(v) ? v : 0);
      // Once the commas run out, the remaining lists read empty text and get 0: "5,7" gives QProp
      // 5, SRED 7 and PreProdMin 0.
      if (comma == std::string::npos) pos = text.size();
      else pos = comma + 1;
    }
  }
}

TParty* TITCCfwd::FindCorp() const { return FirstOwner(this); }

// ---- donated properties ----

void TDonPropList::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  SetChanged();
}

// ---- opening balance sheet ----

namespace {
// The position of a key is the index of its figure in Val, so reordering the keys changes what
// callers read and write.
constexpr const char* kSheetKeys[TBalanceSheetDetails::kFigures] = {
    "RetEarn", "ContrSurpl", "TangAssets", "IntangAssets", "IncorpCosts", "AccReceivable", "AmtPayable"};
}

void TBalanceSheetDetails::AfterLoaded() {
  TFinItem::AfterLoaded();
  BindChildren(this, {{-1, &Details},
                      {-2, &RetEarn},
                      {-3, &ContrSurpl},
                      {-4, &TangAssets},
                      {-5, &IntangAssets},
                      {-6, &IncorpCosts},
                      {-7, &AccReceivable},
                      {-8, &AmtPayable}});
}

void TBalanceSheetDetails::GetValues(std::int32_t, double (&Val)[kFigures], double (&ValPr)[kFigures]) {
  const TFinItemSplecProps& ss = SpecProps();
  for (int i = 0; i < kFigures; ++i) {
    // Figures come from the item's properties, not from the bound children; a missing or damaged
    // one reads as 0.
    Val[i] = CpDbl(ss, kSheetKeys[i]);
    ValPr[i] = 0;
  }
}

void TBalanceSheetDetails::SetValues(std::int32_t, const double (&Val)[kFigures]) {
  TFinItemSplecProps& ss = SpecProps();
  for (int i = 0; i < kFigures; ++i) ss.SetValue(kSheetKeys[i], FloatToStrDot(Val[i]));
}

}  // namespace zq
