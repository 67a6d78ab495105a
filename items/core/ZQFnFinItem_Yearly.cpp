// Yearly values of an item and its automatic-withdrawal settings: creating pays with the item's
// defaults, setting and summing a year's amounts, a party's part of a year, the enabled pays,
// copying amounts from another item, the saved pattern of the pays, following a source item, cash
// flows with the return on investment, and the start age and year of automatic withdrawals.
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPayRoutines.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// The model an item acts on: its own, else the current one.
TModelData* YearlyModelOf(const TFinItem* Item) { return Item->md ? Item->md : CurrentModel; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creating pays and setting a year's amount

TPay* TFinItem::CreatePay(std::int32_t Year, double Val, std::int32_t OwnerID,
                          const std::string& LastPayProps) {
  auto owned = std::make_unique<TPay>(Year);
  // The raw pointer is kept because the move gives the pay to the list, while the settings below
  // are still written through it.
  TPay* pay = owned.get();
  pay->SetNomVal(Val);
  // These defaults last only for an item's first pay; otherwise the neighbour's rule replaces them
  // below.
  pay->SetRuleNo(StrToIntDef(lSpecProps->Values("RuleNo"), 1));
  pay->SetRuleVal(StrToIntDef(lSpecProps->Values("RuleVal"), 0));
  if (!lPays) return nullptr;  // an item without pays keeps none; AddPay frees it

  if (!lPays->Empty()) {
    const int i = AddPay(std::move(owned));
    // The template is the pay just before the new one. When the new pay lands at index 0, the old
    // first pay is now at index 1, which exists because the list was not empty.
    const TPay* tmpl = i > 0 ? lPays->Get(i - 1) : lPays->Get(1);
    pay->SetRuleNo(tmpl->RuleNo());
    pay->SetRuleVal(tmpl->RuleVal());
    pay->SetProps(tmpl->Props());
    // The qualified call copies the shares alone, so the new pay keeps its own year and amount.
    pay->TSharesList::Assign(tmpl);
    return pay;
  }

  AddPay(std::move(owned));
  pay->SetProps(LastPayProps);
  TModelData* m = YearlyModelOf(this);
  if (!m) return pay;
  if (OwnerID > 0) {
    if (TParticipant* p = m->GetParticipantByID(OwnerID)) pay->AddShare(p, 100);
  } else {
    // Without an owner, each participant with status 1 enters at 100, so two of them total 200
    // until Validate runs on the list.
    for (int i = 0; i < m->Participants.Count(); ++i)
      if (TParticipant* p = m->Participants.Get(i); p && p->fStatus == 1) pay->AddShare(p, 100);
    if (pay->Count() > 0) pay->Validate(-1, 2);
  }
  return pay;
}

// Sets the amount and gives the year to a single owner: when PartyId names a participant, that
// party replaces the existing shares at 100; otherwise the shares stay. The pay ends up enabled
// even for an amount of 0.
void TFinItem::SetNomValByYear(std::int32_t Year, double Value) {
  if (!lPays) return;
  TPay* p = PayByYearEx(Year);
  p->SetNomVal(Value);
  if (TModelData* m = YearlyModelOf(this))
    if (TParticipant* owner = m->GetParticipantByID(PartyId())) {
      p->Clear();
      p->AddShare(owner, 100);
    }
  p->SetEnabled(true);
}

// Unlike SetNomValByYear, adding leaves the pay's shares and enabled flag as they are.
void TFinItem::AddNomValByYear(std::int32_t Year, double Value) {
  if (!lPays) return;
  TPay* p = PayByYearEx(Year);
  p->SetNomVal(p->NomVal() + Value);
}

void TFinItem::ClearPayValForYear(std::int32_t Year) {
  if (TPay* p = PayByYear(Year)) p->SetNomVal(0);
}

// ---------------------------------------------------------------------------------------------
// Sums and a party's part

double TFinItem::SumAllPaysNomVal() const {
  // The enabled flag is not tested here or in the sums below.
  double s = 0;
  if (lPays)
    for (const TPay* p : *lPays) s += p->NomVal();
  return s;
}

double TFinItem::SumAllPaysVal() const {
  double s = 0;
  if (lPays)
    for (const TPay* p : *lPays) s += p->Val();
  return s;
}

double TFinItem::SumAllPaysProp(int PropNo) const {
  // Token numbers start at 1: with Props "5,7.5", PropNo 2 adds 7.5. A token that is not a number
  // adds 0.
  double s = 0;
  if (lPays)
    for (const TPay* p : *lPays) s += StrToFloatDefDot(GetNthToken(p->Props(), ",", PropNo), 0);
  return s;
}

// Both year bounds are inclusive, and a FromYear of -1 means no lower bound. With CurYear 2024 and
// Year 2026, pays of 2023 and 2024 add NomVal, those of 2025 and 2026 add Val, and 2027 is
// skipped.
double TFinItem::SumPaysValByYear(std::int32_t Year, std::int32_t FromYear) const {
  double s = 0;
  if (!lPays) return s;
  for (const TPay* p : *lPays) {
    if (p->Year() > Year || (FromYear != -1 && p->Year() < FromYear)) continue;
    s += p->Year() > CurYear ? p->Val() : p->NomVal();
  }
  return s;
}

double TFinItem::PayValByYearParty(std::int32_t Year, std::int32_t PartyID, bool FullYear) const {
  const TPay* p = PayByYear(Year);
  if (!p) return 0;
  // Shares are percentages: a share of 25 in an amount of 1000 gives 250.
  return p->ShareVal(PartyID) * (FullYear ? p->FullVal() : p->Val()) / 100;
}

double TFinItem::PayNomValByYearParty(std::int32_t Year, std::int32_t PartyID) const {
  const TPay* p = PayByYear(Year);
  if (!p) return 0;
  return p->ShareVal(PartyID) * p->NomVal() / 100;
}

void TFinItem::AddPartyValsToDblList(std::int32_t YearFrom, std::int32_t YearTo,
                                     std::int32_t PartyID, TIndDblList& dbl) const {
  // Adds onto what the list already holds, so several items can be summed into one list; both end
  // years are included.
  for (std::int32_t y = YearFrom; y <= YearTo; ++y)
    dbl.PutVal(y, dbl.GetVal(y) + PayValByYearParty(y, PartyID, false));
}

double TFinItem::ValueInYear(std::int32_t Year) {
  if (!Ownership) return 0;
  return ItemPayValByYear(Ownership, Year);
}

// ---------------------------------------------------------------------------------------------
// Enabled and non-zero pays

TPay* TFinItem::GetEnabledPay(int Index) const {
  if (!lPays || Index < 0) return nullptr;
  int n = 0;
  // Index counts enabled pays only, since n advances only past the Enabled test. With pays off,
  // on, on, index 1 is the third pay.
  for (TPay* p : *lPays)
    if (p->Enabled() && n++ == Index) return p;
  return nullptr;
}

TPay* TFinItem::LastNonZiroPay() const {
  if (!lPays) return nullptr;
  // Walks from the end; the test is strictly positive, so a negative amount is passed over, while
  // HasNonZeroPays accepts one.
  for (int i = lPays->Count() - 1; i >= 0; --i) {
    TPay* p = lPays->Get(i);
    if (p->Enabled() && p->NomVal() > 0) return p;
  }
  return nullptr;
}

bool TFinItem::HasNonZeroPays() const {
  if (lPays)
    for (const TPay* p : *lPays)
      if (p->Val() != 0) return true;
  return false;
}

bool TFinItem::HasPays(const TFinItem* FinItem) {
  return FinItem && FinItem->lPays && !FinItem->lPays->Empty();
}

// ---------------------------------------------------------------------------------------------
// Copying amounts from another item

void TFinItem::CopyPaysVals(const TFinItem* SourceFinItem, double k) {
  // Copies by matching year and creates nothing: source years for which the item has no pay are
  // dropped.
  if (!SourceFinItem || !SourceFinItem->lPays) return;
  for (const TPay* src : *SourceFinItem->lPays)
    if (TPay* own = PayByYear(src->Year())) own->SetNomVal(src->NomVal() * k);
}

void TFinItem::CopyPayVal(const TFinItem* SourceFinItem, std::int32_t Year, bool fCopyToAll) {
  if (!SourceFinItem || !SourceFinItem->lPays || !lPays) return;
  const TPay* src = SourceFinItem->PayByYear(Year);
  if (!src) return;
  double prev = -1;
  for (TPay* p : *lPays) {
    // Only the leading run of equal amounts is replaced unless fCopyToAll is set. prev holds the
    // amount before overwriting, so own pays of 100, 100, 200 with a source of 50 become 50, 50,
    // 200.
    if (prev != -1 && p->NomVal() != prev && !fCopyToAll) break;
    prev = p->NomVal();
    p->SetNomVal(src->NomVal());
  }
}

bool TFinItem::ClearNewPayProps() const {
  return oEntry && oEntry->SpecProps.Values("ClearNewPayProps") == "1";
}

// ---------------------------------------------------------------------------------------------
// The saved pattern of the pays

void TFinItem::SavePaysPattern(std::int32_t YearFrom) {
  // Clearing first keeps an old pattern from surviving when the item has no pays. A 2025 pay of
  // 1000 with its node set and rule 3 is saved as 2025:1000:1:3 and a closing bar.
  lSpecProps->SetValue("PaysPattern", "");
  if (!lPays) return;
  std::string s;
  for (const TPay* p : *lPays)
    if (p->Year() >= YearFrom)
      s += std::to_string(p->Year()) + ":" + FloatToStrDot(p->NomVal()) + ":" +
           (p->Node() ? "1" : "0") + ":" + std::to_string(p->RuleNo()) + "|";
  lSpecProps->SetValue("PaysPattern", s);
}

// Changes amount, node and rule only, on pays that still exist from YearFrom on; shares and the
// enabled flag are not in the pattern. The saved text stays, so it can be restored again.
void TFinItem::RestorePaysPattern(std::int32_t YearFrom) {
  if (!lPays) return;
  std::string rest = lSpecProps->Values("PaysPattern");
  while (!rest.empty()) {
    const std::string rec = ExtractTokenA(rest, "|");
    if (rec.empty()) continue;
    const std::int32_t year = StrToIntDef(GetNthToken(rec, ":", 1), 0);
    TPay* p = PayByYear(year);
    if (year < YearFrom || !p) continue;
    p->SetNomVal(StrToFloatDefDot(GetNthToken(rec, ":", 2), 0));
    p->SetNode(StrToIntDef(GetNthToken(rec, ":", 3), 0) != 0);
    p->SetRuleNo(StrToIntDef(GetNthToken(rec, ":", 4), 0));
  }
}

// ---------------------------------------------------------------------------------------------
// Following a source item

void TFinItem::SetPaysToTheLastSoursePay(TFinItem* FinItem, const TFinItem* FromFinItem,
                                         std::int32_t Year) {
  if (!FinItem || !FromFinItem) return;
  const TPay* src = nullptr;
  if (HasPays(FromFinItem))
    src = Year == -1 ? FromFinItem->lPays->Last() : FromFinItem->PayByYear(Year);
  TFinItemSplecProps& sp = FinItem->SpecProps();
  if (!src) {
    sp.SetValue("SETFROMSOURCEVAL", "");
    FinItem->ClearPays(0);
    return;
  }
  // An amount the user changed since the last copy stays.
  const std::string last = sp.Values("SETFROMSOURCEVAL");
  const TPay* first = FinItem->GetFirstEnabledPay();
  // With 500 remembered, a first enabled pay of 600 stops the copy and one of 500 lets it go on.
  // Having no remembered amount or no enabled pay also lets it go on.
  if (!last.empty() && first && first->NomVal() != StrToFloatDefDot(last, 0)) return;
  sp.SetValue("SETFROMSOURCEVAL", FloatToStrDot(src->NomVal()));
  if (FinItem->lPays)
    for (TPay* p : *FinItem->lPays) p->AssignProperties(src);
  MarkPayNodes(FinItem);
}

// ---------------------------------------------------------------------------------------------
// Return on investment

void TFinItem::ROI(TIntDblDictionary& iddROI) {
  iddROI.Clear();
  TIntDblDictionary cf, add;
  double initial = 0;
  {
    // The cash flow of a return is taken without the income the item pays out; the setting
    // gets its own text back on every path (an absent key stays absent).
    struct Restore {
      TFinItemSplecProps& sp;
      std::string text;
      ~Restore() { sp.SetValue("IRRINC", text); }
    } restore{*lSpecProps, lSpecProps->Values("IRRINC")};
    lSpecProps->SetValue("IRRINC", "0");
    PopulateCashFlow(cf, add, initial, false);
  }
  // Years before the current one are left out, so additions in them do not enter the cumulative
  // base.
  const std::int32_t y0 = std::max<std::int32_t>(YearOf(fdtStart), CurYear);
  const std::int32_t y1 = YearOf(fdtEnd);
  double cumulative = initial;
  for (std::int32_t y = y0; y <= y1; ++y) {
    cumulative += add.GetVal(y);
    // With 1000 initially, 500 added this year and a flow of 75, the return is 75 * 100 / 1500 =
    // 5. A base of zero or less yields no entry for the year.
    if (cumulative > 0) iddROI.SetVal(y, cf.GetVal(y) * 100 / cumulative);
  }
}

// ---------------------------------------------------------------------------------------------
// Automatic withdrawals

std::int32_t TFinItem::GetAutoWDStartAge() {
  return StrToIntDef(lSpecProps->Values("AUTOWDSTART"), 0);
}

std::int32_t TFinItem::GetRetWDStartAge(const TParticipant* Participant) {
  std::int32_t age = StrToIntDef(lSpecProps->Values("AUTOWDSTART"), 0);
  if (Participant) {
    // A participant's own key, such as AUTOWDSTARTP7 for ID 7, overrides the shared age; if its
    // text is not a number the age becomes 0, not the shared one.
    const std::string own = lSpecProps->Values("AUTOWDSTARTP" + std::to_string(Participant->ID));
    if (!own.empty()) age = StrToIntDef(own, 0);
  }
  return age;
}

std::int32_t TFinItem::GetRetWDStartYear(const TParticipant* Participant) {
  if (!Participant) return YearOf(fdtStart);
  return GetRetWDStartAge(Participant) + YearOf(Participant->Birthday());
}

bool TFinItem::IsAutoWDItem(bool RetOnly) {
  const TSharesList* owners = FindItemOwners(this);
  // The lambda may be built before the null test below because it uses owners only when called.
  // Parties that are not a TParticipant are passed over.
  auto anyOwnerHas = [owners](TTaxVals tv) {
    for (int i = 0; i < owners->Count(); ++i)
      if (const auto* p = dynamic_cast<const TParticipant*>(owners->Get(i)->Party))
        if (p->GetTaxVal(tv) > 0) return true;
    return false;
  };
  if (!owners) return false;
  if (!RetOnly && ItemASSETAUTOWD && anyOwnerHas(TAX_ASSETWDAUTO)) return true;
  return ItemRETAUTOWD && anyOwnerHas(TAX_RETWDAUTO);
}

}  // namespace zq
