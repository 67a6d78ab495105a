// The US personal items.
#include "items/more/ZQFnUSItems.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnModelData.h"

namespace zq {

// Copies the yearly pays of a US personal item into child items that separate the amount by payer,
// age or purpose. AfterLoaded finds the children by class number or hint and keeps borrowed
// pointers to them; NotifyEdit then empties those children and fills them again from the item's
// own pays, so a child that was not found ends the work early. The income item fills no child and
// just switches an account by citizenship. Settings come from the item's text properties through
// UsNum, which falls back to a default.
TItemClass TMedicalUS::ClassInfo() { return ItemClassOf(icl::TMedicalUS); }
TItemClass TIncomeUS::ClassInfo() { return ItemClassOf(icl::TIncomeUS); }
TItemClass TAdoptExpUS::ClassInfo() { return ItemClassOf(icl::TAdoptExpUS); }
TItemClass TTaxableDisabilityUS::ClassInfo() { return ItemClassOf(icl::TTaxableDisabilityUS); }
TItemClass TAlimonyUS::ClassInfo() { return ItemClassOf(icl::TAlimonyUS); }

namespace {

std::int32_t UsChildCls(const TFinItem* c) { return c->Entry() ? c->Entry()->ItemClassNo : 0; }
// The static empty string outlives the call, so the returned reference stays valid for an item
// without an entry.
const std::string& UsChildHint(const TFinItem* c) {
  static const std::string none;
  return c->Entry() ? c->Entry()->fHint : none;
}
TParticipant* UsCurrentParty(TModelData* md) { return md ? md->GetParticipantByID(CurrentPartyID) : nullptr; }
double UsNum(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}
// A copy of Pay added to Dest, with NomVal Val and, when To is given, paid by To alone.
TPay* UsCopyPayInto(TFinItem* Dest, const TPay* Pay, double Val, TParty* To) {
  auto c = Pay->Clone();
  c->SetNomVal(Val);
  // The clone brings the source's shares along; a null To keeps that split, otherwise the shares
  // give way to a single one of 100 percent.
  if (To) {
    c->Clear();
    c->AddShare(To, 100);
  }
  Dest->AddPay(std::move(c));
  return Dest->PayByYear(Pay->Year());
}

}  // namespace

void TMedicalUS::AfterLoaded() {
  TFinItem::AfterLoaded();
  TaxDeduction = nullptr;
  for (TFinItem* c : Children)
    if (UsChildCls(c) == -2) TaxDeduction = c;
}

void TMedicalUS::NotifyEdit() {
  TFinItem::NotifyEdit();
  if (!TaxDeduction || !TaxDeduction->Pays()) return;
  TaxDeduction->ClearPays();
  TParticipant* P = UsCurrentParty(md);
  // The child is already empty here, so a missing party or pay list leaves no amounts of an
  // earlier edit behind.
  if (!P || !Pays()) return;
  TFinItemList edu;
  md->FindByClassOwned(&edu, {ItemClassOf(icl::TEducation)}, P->ID, false);
  auto studies = [&](std::int32_t y) {
    for (int i = 0; i < edu.Count(); ++i)
      if (edu.Get(i)->PayByYear(y)) return true;
    return false;
  };
  for (const TPay* p : *Pays()) {
    const int age = P->AgeInYear(p->Year());
    // Decides year by year who pays. At 21 without an education pay in that year the party carries
    // the whole amount; at 21 with one, or at 18, the copy keeps the original shares.
    const bool own = P->RelStatus() == 4 && (age > 23 || (age >= 19 && age <= 23 && !studies(p->Year())));
    UsCopyPayInto(TaxDeduction, p, p->NomVal(), own ? P : nullptr);
  }
}

void TIncomeUS::NotifyEdit() {
  TParticipant* P = UsCurrentParty(md);
  if (!P) return;
  EnableAccount("TCs1", P->Citizenship == STAT_CIT_USCIT);
}

void TAdoptExpUS::AfterLoaded() {
  TFinItem::AfterLoaded();
  TaxDeduction = EmployerAssistance = nullptr;
  for (TFinItem* c : Children) {
    if (UsChildCls(c) == -1) TaxDeduction = c;
    else if (UsChildCls(c) == -2) EmployerAssistance = c;
  }
}

void TAdoptExpUS::NotifyEdit() {
  if (!TaxDeduction || !EmployerAssistance || !TaxDeduction->Pays() || !EmployerAssistance->Pays()) return;
  TaxDeduction->ClearPays();
  EmployerAssistance->ClearPays();
  TParticipant* P = UsCurrentParty(md);
  if (!P || P->RelStatus() != 4 || !Pays()) return;
  // One amount serves for the whole item and is written in full to each year that has a pay.
  const double assistance = UsNum(SpecProps().Values("EmployerAssistance"), 0);
  for (const TPay* p : *Pays()) {
    UsCopyPayInto(TaxDeduction, p, p->NomVal(), nullptr);
    UsCopyPayInto(EmployerAssistance, p, assistance, nullptr);
  }
}

void TTaxableDisabilityUS::AfterLoaded() {
  TFinItem::AfterLoaded();
  BeforeMinRetAge = AfterMinRetAge = nullptr;
  for (TFinItem* c : Children) {
    if (UsChildHint(c) == "BeforeMinRetAge") BeforeMinRetAge = c;
    else if (UsChildHint(c) == "AfterMinRetAge") AfterMinRetAge = c;
  }
}

void TTaxableDisabilityUS::NotifyEdit() {
  TFinItem::NotifyEdit();
  if (!BeforeMinRetAge || !AfterMinRetAge || !BeforeMinRetAge->Pays() || !AfterMinRetAge->Pays()) return;
  BeforeMinRetAge->ClearPays();
  AfterMinRetAge->ClearPays();
  if (!Pays()) return;
  const double minAge = UsNum(SpecProps().Values("MinRetAge"), 65);
  for (const TPay* p : *Pays())
    for (int i = 0; i < p->Count(); ++i) {
      TParty* party = p->Get(i)->Party;
      if (!party) continue;
      // The yearly amount is split by payer because two payers can fall on different sides of the
      // age limit: 12000 at a share of 50 gives 6000 to be placed.
      const double part = p->NomVal() * p->Get(i)->Share / 100;
      TFinItem* to = party->AgeInYear(p->Year()) > minAge ? AfterMinRetAge : BeforeMinRetAge;
      TPay* dest = to->PayByYear(p->Year());
      // The first payer to reach a child in a year creates its pay; later payers of that year add
      // to the same one.
      if (!dest) {
        auto c = std::make_unique<TPay>(p->Year());
        to->AddPay(std::move(c));
        dest = to->PayByYear(p->Year());
      }
      if (dest) dest->AddAbsNomVal(party, part);
    }
}

void TAlimonyUS::AfterLoaded() {
  TFinItem::AfterLoaded();
  Recapture = nullptr;
  for (TFinItem* c : Children)
    if (UsChildHint(c) == "Recapture") Recapture = c;
}

void TAlimonyUS::NotifyEdit() {
  TFinItem::NotifyEdit();
  if (!Recapture || !Recapture->Pays()) return;
  Recapture->ClearPays();
  const TFinItemSplecProps& ss = SpecProps();
  const double y = UsNum(ss.Values("RecaptureYear"), 0);
  // Without a usable year or a source pay the recapture child stays empty.
  if (y == 0 || std::abs(y) > 9999 || !Pays() || Pays()->Empty()) return;
  const auto year = static_cast<std::int32_t>(std::trunc(y));
  auto c = Pays()->Get(0)->Clone();
  c->SetNomVal(GetRecapture(year, UsNum(ss.Values("Val1"), 0), UsNum(ss.Values("Val2"), 0),
                            UsNum(ss.Values("Val3"), 0)));
  // The plain pointer is taken before the move, since c is null afterwards and the year is still
  // to be set.
  TPay* raw = c.get();
  Recapture->AddPay(std::move(c));
  raw->SetYear(year);
}

double TAlimonyUS::GetRecapture(std::int32_t Year, double Val1, double Val2, double Val3) {
  TAlimonyRecapture l;
  return GetRecapture(Year, Val1, Val2, Val3, l);
}

// Adds the excess of the second year to that of the first, each floored at zero. With 60000, 40000
// and 20000: l5 = 40000 - 35000 = 5000, l7 = 35000, l10 = 55000 / 2 = 27500, l13 = 60000 - 42500 =
// 17500, and the result is 22500.
double TAlimonyUS::GetRecapture(std::int32_t, double Val1, double Val2, double Val3, TAlimonyRecapture& l) {
  l.l3 = 15000;
  l.l4 = Val3 + 15000;
  l.l5 = std::max(0.0, Val2 - l.l4);
  l.l7 = std::max(0.0, Val2 - l.l5);
  l.l9 = Val3 + l.l7;
  l.l10 = l.l9 / 2;
  l.l11 = 15000;
  l.l12 = l.l10 + 15000;
  l.l13 = std::max(0.0, Val1 - l.l12);
  return l.l5 + l.l13;
}

}  // namespace zq
