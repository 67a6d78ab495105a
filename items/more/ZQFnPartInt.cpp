// Partnership and trust interests held as share holdings, and the entered inventory.
#include "items/more/ZQFnPartInt.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnParty_Links.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnPartnership.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

TItemClass TJQPartInt::ClassInfo() { return ItemClassOf(icl::TJQPartInt); }
TItemClass TRJPartInt::ClassInfo() { return ItemClassOf(icl::TRJPartInt); }
TItemClass TGQTrustInt::ClassInfo() { return ItemClassOf(icl::TGQTrustInt); }
TItemClass TInventory::ClassInfo() { return ItemClassOf(icl::TInventory); }

namespace {

// The pay of the year of Child, made as a copy of Model (its year and payers, no value and no
// properties) when the child has none.
TPay* YearPayOf(TFinItem* Child, const TPay* Model) {
  if (TPay* p = Child->PayByYear(Model->Year())) return p;
  std::unique_ptr<TPay> p = Model->Clone();
  p->SetNomVal(0);
  p->SetProps("");
  TPay* raw = p.get();
  // A negative result from AddPay counts as a refusal, and then the pointer is not handed out.
  return Child->AddPay(std::move(p)) >= 0 ? raw : nullptr;
}

// A per-unit list read from its "key:value" text; a value that is not a finite number counts as 0.
void ReadPerUnit(const std::string& Text, TIndDblList& List) {
  List.SetAsString(Text);
  for (int i = 0; i < List.Count(); ++i)
    if (!std::isfinite(List.Items(i)->Val)) List.Items(i)->Val = 0;
}

// The holding writes some of its keys afresh on every write; the interest's own keys are taken out
// first so that they always follow the holding's and a text written twice stays the same.
void RemoveKeys(TFinItemSplecProps& s, std::initializer_list<const char*> Keys) {
  // The name is looked up again after each deletion, so repeated lines of one key are removed too
  // and no index is used after the list has shifted.
  for (const char* k : Keys)
    for (int i = s.IndexOfName(k); i >= 0; i = s.IndexOfName(k)) s.Delete(i);
}

// A year missing from the list counts as 0 per unit; GetVal is asked only for years that exist.
double PerUnit(const TIndDblList& List, std::int32_t Year) {
  return List.ValueExists(Year) ? List.GetVal(Year) : 0.0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TJQPartInt

void TJQPartInt::DecodeSpecProps() {
  TPCShares::DecodeSpecProps();
  ReadPerUnit(SpecProps().Values("EPS"), ExpPerShare);
  ReadPerUnit(SpecProps().Values("LPS"), LiabPerShare);
  ReadPerUnit(SpecProps().Values("TPS"), TaxIncPerShare);
}

void TJQPartInt::EncodeSpecProps() {
  RemoveKeys(SpecProps(), {"EPS", "LPS", "TPS"});
  TPCShares::EncodeSpecProps();
  SpecProps().SetValue("EPS", ExpPerShare.AsString());
  SpecProps().SetValue("LPS", LiabPerShare.AsString());
  SpecProps().SetValue("TPS", TaxIncPerShare.AsString());
}

void TJQPartInt::AfterLoaded() {
  TPCShares::AfterLoaded();
  // Reset before binding, so that a child no longer present leaves a null role. With two children
  // of one class, the last one is bound.
  Liability = Expense = TaxInc = nullptr;
  for (TFinItem* c : Children) {
    if (!c || !c->Entry()) continue;
    switch (c->Entry()->ItemClassNo) {
      case -41: Liability = c; break;
      case -42: Expense = c; break;
      case -43: TaxInc = c; break;
      default: break;
    }
  }
}

double TJQPartInt::GetNowValue(bool /*Refresh*/) {
  // The operations are decoded before the units are counted. With 40 units today and 2.5 per unit
  // in CurYear the value is 100.
  DecodeOps();
  return NumInDate(CurDate) * PerUnit(ValuePerShare, CurYear);
}

void TJQPartInt::ApplyRate() {
  // The roles are emptied before the link is tested, so an unlinked interest keeps no old amounts.
  // It is also needed because the loop below adds to the pays: without it, each new projection
  // would add to the last one's amounts.
  for (TFinItem* c : {Liability, Expense, TaxInc})
    if (c) c->ClearPays();
  if (CorpUid == 0) {
    ClearCalculatedPays();
    return;
  }
  TPCShares::ApplyRate();
  if (!Ownership || !Ownership->Pays()) return;
  // Pairs each child with its per-unit list, so that one loop serves the three roles; a role
  // without a child is skipped.
  const struct {
    TFinItem* Child;
    const TIndDblList* PerUnit;
  } roles[] = {{Liability, &LiabPerShare}, {Expense, &ExpPerShare}, {TaxInc, &TaxIncPerShare}};
  for (int i = 0; i < Ownership->Pays()->Count(); ++i) {
    const TPay* own = Ownership->Pays()->Get(i);
    double N = 0, rdm = 0, value = 0, cost = 0;
    DecodeOwnershipPayProps(own->Props(), N, rdm, value, cost);
    // Written as a negated test so that a NaN count of units is skipped along with 0 and negative
    // ones.
    if (!(N > 0)) continue;
    for (const auto& r : roles) {
      if (!r.Child || r.Child == this) continue;
      // Adds rather than sets, so that several ownership pays of one year sum up: 10 units and 5
      // units at 3 per unit give 30 + 15 = 45. The payers are those of the first of these pays,
      // from which the year's pay was copied.
      if (TPay* p = YearPayOf(r.Child, own)) p->SetNomVal(p->NomVal() + PerUnit(*r.PerUnit, own->Year()) * N);
    }
  }
}

void TJQPartInt::SetUidLink(std::unique_ptr<TUIDLink> UidLink) {
  if (!UidLink) return;
  // Read before the move, which leaves UidLink empty.
  const std::uint32_t uid = UidLink->PartyUid();
  TFinItem::SetUidLink(std::move(UidLink));
  CorpUid = uid;
}

// ---------------------------------------------------------------------------------------------
// TRJPartInt

TJointVenture* TRJPartInt::JV() const {
  if (!md || CorpUid == 0) return nullptr;
  // A participant with that UID who is not a joint venture gives null, just as a missing one does.
  return dynamic_cast<TJointVenture*>(md->GetParticipantByUID(CorpUid));
}

void TRJPartInt::SetJV(const TParticipant* Value) { CorpUid = Value ? Value->UID : 0; }

void TRJPartInt::DecodeSpecProps() {
  TPCShares::DecodeSpecProps();
  FOwnerId = StrToIntDef(SpecProps().Values("OWN"), 0);
}

void TRJPartInt::EncodeSpecProps() {
  RemoveKeys(SpecProps(), {"OWN"});
  TPCShares::EncodeSpecProps();
  SpecProps().SetValue("OWN", std::to_string(FOwnerId));
}

void TRJPartInt::AfterLoaded() {
  TPCShares::AfterLoaded();
  // Unlike the roles of TJQPartInt, the first child of the class is taken here.
  AddCap = nullptr;
  for (TFinItem* c : Children)
    if (c && c->Entry() && c->Entry()->ItemClassNo == -24) {
      AddCap = c;
      break;
    }
}

void TRJPartInt::AfterNewCreated(TSharesList* slOwners) {
  // Without a first owner, FOwnerId keeps the value it had.
  if (slOwners && slOwners->Count() > 0 && slOwners->Get(0)->Party) FOwnerId = slOwners->Get(0)->Party->ID;
  // The test against this keeps the interest's own pays when one of these members points at the
  // interest itself.
  for (TFinItem* c : {Rate, NetOpInc, GRIP_DivRate, LRIP_DivRate})
    if (c && c != this) c->ClearPays();
  TPCShares::AfterNewCreated(slOwners);
}

void TRJPartInt::SetDefName() {
  if (const TJointVenture* jv = JV()) SetName("Interest in " + jv->FirstName());
}

void TRJPartInt::ApplyRate() {
  TJointVenture* jv = JV();
  if (!jv) {
    ClearCalculatedPays();
    return;
  }
  TPCShares::ApplyRate();
  // The interest is held, never sold: every disposal result is 0.
  for (TFinItem* c : {BuySell, Sell, CG, Loss, EstCG, JTWROS, JTWROS1, Beneficiaries, Beneficiaries1, Donate, Income,
                      Liquidate, TaxBen, GetSellEst(), Ownership}) {
    // Only the amounts become 0. The pays keep their years, payers and props, and the
    // added-capital step below still reads those of Ownership.
    if (!c || c == this || !c->Pays()) continue;
    for (int i = 0; i < c->Pays()->Count(); ++i) c->Pays()->Get(i)->SetNomVal(0);
  }
  // Must follow the zeroing above: the added-capital child is also bound as TaxBen, so amounts
  // written earlier would be set back to 0.
  if (AddCap && AddCap != this) {
    AddCap->ClearPays();
    TFinItemList added;
    if (md) md->FindByClassOwned(&added, {TPartnershipAddCapital::ClassInfo()}, jv->ID, false);
    for (int i = 0; Ownership && Ownership->Pays() && i < Ownership->Pays()->Count(); ++i) {
      const TPay* own = Ownership->Pays()->Get(i);
      // T gathers the year's income over the joint venture's added-capital items; an item without
      // a pay in that year adds nothing.
      double T = 0;
      for (int k = 0; k < added.Count(); ++k) {
        auto* a = ItemAs<TPartnershipAddCapital>(added.Get(k));
        // The list is of that exact class.
        if (!a || a->ItemClass() != TPartnershipAddCapital::ClassInfo() || !a->Income) continue;
        if (const TPay* p = a->Income->PayByYear(own->Year())) T += p->NomVal();
      }
      double P = 0, rdm = 0, value = 0, cost = 0;
      // The first decoded number is used here as a percentage, where TJQPartInt uses it as a count
      // of units. With P at 25 and incomes of 1000 and 600, the pay below becomes 25 / 100 * 1600
      // = 400.
      DecodeOwnershipPayProps(own->Props(), P, rdm, value, cost);
      std::unique_ptr<TPay> p = own->Clone();
      // The copy is wanted for its year and payers only; its props describe the ownership and do
      // not belong to added capital.
      p->SetProps("");
      p->SetNomVal(P / 100 * T);
      AddCap->AddPay(std::move(p));
    }
  }
  // Set on every projection with a joint venture found, so the name follows that venture's first
  // name and replaces the one from SetDefName.
  SetName("Partnership Interest In " + jv->FirstName());
}

// ---------------------------------------------------------------------------------------------
// TGQTrustInt

void TGQTrustInt::ApplyRate() {
  // The base gives the partnership name, so the trust's name has to be set after it. Without a
  // joint venture the name stays as it is, and without an entry the part before " In " is empty.
  TRJPartInt::ApplyRate();
  if (const TJointVenture* jv = JV()) SetName((Entry() ? Entry()->fHint : std::string()) + " In " + jv->FirstName());
}

// ---------------------------------------------------------------------------------------------
// TInventory

double TInventory::GetNowValue(bool /*Refresh*/) {
  // A missing or unreadable "CV" counts as 0, and so does one that reads as infinite or NaN.
  const double v = StrToFloatDefDot(SpecProps().Values("CV"), 0);
  return std::isfinite(v) ? v : 0;
}

}  // namespace zq
