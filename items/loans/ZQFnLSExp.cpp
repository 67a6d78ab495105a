// General expense lists: the personal item with its component expenses, and the joint item of
// several principals.
#include "items/loans/ZQFnLSExp.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPayRoutines.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"

namespace zq {

// Splits a person's yearly spending into component children and keeps the joint item and the
// personal items in step. Data flows both ways: TJointLSExp::AfterChildEdit rebuilds the joint
// pays from the personal ones, and NotifyEdit writes edited joint pays back and calls FinishEdit
// on each personal item, which for a TLSExp refills its components. Both directions rely on "PPL"
// and on the ';' fields of a joint pay's props, where position k is the same person. "MONTHLY"
// gives the unit of an item's amounts, so every transfer between items converts them.
TItemClass TLSExp::ClassInfo() { return ItemClassOf(icl::TLSExp); }
TItemClass TJointLSExp::ClassInfo() { return ItemClassOf(icl::TJointLSExp); }

namespace {

std::string LsKey(int k) { return "PayPropName" + std::to_string(k); }
// Without a comma, find gives npos and the whole text is returned.
std::string LsFirstField(const std::string& s) { return s.substr(0, s.find(',')); }
// A leading '-' in a pay's props marks a year in which all cash is spent.
bool LsAllCash(const std::string& props) { return !props.empty() && props[0] == '-'; }
// A missing or non-numeric setting counts as 0, yearly.
int LsMonthly(const TFinItem* Item) { return StrToIntDef(Item->SpecProps().Values("MONTHLY"), 0) != 0 ? 1 : 0; }
// Empty fields are kept, since callers match fields by position: "a;;b" gives three. An empty text
// gives one empty field, not none.
std::vector<std::string> LsSplit(const std::string& s, char d) {
  std::vector<std::string> r;
  std::size_t pos = 0;
  while (true) {
    const std::size_t e = s.find(d, pos);
    r.push_back(s.substr(pos, e == std::string::npos ? std::string::npos : e - pos));
    if (e == std::string::npos) break;
    pos = e + 1;
  }
  return r;
}
std::string LsJoin(const std::vector<std::string>& v, char d) {
  std::string r;
  for (std::size_t i = 0; i < v.size(); ++i) r += (i ? std::string(1, d) : std::string()) + v[i];
  return r;
}
TFinItem* LsPersonalItem(TModelData* md, std::int32_t PartyID) {
  return md ? md->FindByEntryIDOwned({kLSExpEntryID}, PartyID, false) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Personal item

int TLSExp::Monthly() const { return LsMonthly(this); }

// 0 is yearly and 1 monthly: 100 from 1 to 0 becomes 1200, and 1200 from 0 to 1 becomes 100.
double TLSExp::ConvertMonthAnn(double Val, int TypeFrom, int TypeTo) {
  if (TypeFrom == TypeTo) return Val;
  return TypeFrom != 0 ? Val * 12 : Val / 12;
}

// Fills only the component names the item lacks from its entry, so names already set on the item
// stay.
bool TLSExp::CustomDetails() {
  if (Entry())
    for (int k = 0; k < kLSExpComponents; ++k)
      if (SpecProps().Values(LsKey(k)).empty()) {
        const std::string v = Entry()->SpecProps.Values(LsKey(k));
        if (!v.empty()) SpecProps().SetValue(LsKey(k), v);
      }
  return true;
}

TFinItem* TLSExp::FindFinItemToShowPanel(TFinItem*, const std::string&, TFinItem*& FinItemToShow) {
  FinItemToShow = Parent();
  return Parent();
}

// Rebuilds each child's pays from this item's. Child k takes its percentage from PropsVal(k + 1),
// so the order of the children must match the order of the percentages.
bool TLSExp::FinishEdit() {
  const int typeFrom = Monthly();
  for (int k = 0; k < Children.Count(); ++k) {
    TFinItem* c = Children.Get(k);
    std::string name = k < kLSExpComponents ? SpecProps().Values(LsKey(k)) : std::string();
    if (name.empty() && k < kLSExpComponents && Entry()) name = Entry()->SpecProps.Values(LsKey(k));
    // A French hint on the child's entry wins over both the item's own name and the entry's
    // default.
    if (FrenchLanguage && c->Entry() && !c->Entry()->fFrenchHint.empty()) name = c->Entry()->fFrenchHint;
    if (!name.empty() && name[0] == '~') name.erase(0, 1);
    if (!name.empty()) c->SetName(name);
    c->ClearPays();
    if (!Pays() || !c->Pays()) continue;
    for (const TPay* p : *Pays()) {
      auto copy = p->Clone();
      // Children hold yearly amounts whatever the parent's unit: 100 a month at 25 percent gives
      // 100 * 12 * 25 / 100 = 300. std::abs drops the minus sign that marks an all-cash year.
      copy->SetNomVal(ConvertMonthAnn(p->NomVal(), typeFrom, 0) * std::abs(p->PropsVal(k + 1)) / 100);
      c->AddPay(std::move(copy));
    }
  }
  return TFinItem::FinishEdit();
}

void TLSExp::SetMonthly(int Val) {
  // The old unit must be read before "MONTHLY" is overwritten below, or the amounts would not be
  // converted.
  const int from = Monthly();
  if (Pays())
    for (TPay* p : *Pays()) p->SetNomVal(ConvertMonthAnn(p->NomVal(), from, Val));
  SpecProps().SetValue("MONTHLY", std::to_string(Val));
}

void TLSExp::SetMonthlyForAll(int Val) {
  if (!md) return;
  TFinItemList list;
  md->FindByClass(&list, {ItemClassOf(icl::TLSExp), ItemClassOf(icl::TJointLSExp)}, false);
  for (TFinItem* it : list) {
    if (auto* ls = ItemAs<TLSExp>(it)) {
      ls->SetMonthly(Val);
    } else {
      // A joint item is not a TLSExp, so the same conversion is repeated here on its pays.
      const int from = LsMonthly(it);
      if (it->Pays())
        for (TPay* p : *it->Pays()) p->SetNomVal(ConvertMonthAnn(p->NomVal(), from, Val));
      it->SpecProps().SetValue("MONTHLY", std::to_string(Val));
    }
  }
}

TPay* TLSExp::AllCashPay(std::int32_t Year) {
  if (Children.Empty()) return nullptr;
  const TPay* p = PayByYear(Year);
  if (!p || !LsAllCash(LsFirstField(p->Props()))) return nullptr;
  return Children.Get(0)->PayByYear(Year);
}

// The first pay in list order, from CurYear on, whose props are filled and lack the all-cash mark;
// failing that, the year the item ends.
std::int32_t TLSExp::FirstDoNoSpendAllCashYear() {
  if (Pays())
    for (const TPay* p : *Pays()) {
      const std::string f = LsFirstField(p->Props());
      if (!f.empty() && f[0] != '-' && p->Year() >= CurYear) return p->Year();
    }
  return YearOf(dtEnd());
}

// ---------------------------------------------------------------------------------------------
// Joint item

int TJointLSExp::Monthly() const { return LsMonthly(this); }

void TJointLSExp::ListPersLS(std::vector<TParticipant*>* Persons, std::vector<TFinItem*>* Items) {
  if (Persons) Persons->clear();
  if (Items) Items->clear();
  const std::string ppl = SpecProps().Values("PPL");
  // LsSplit would turn an empty text into one field, and so into one nil person.
  if (ppl.empty()) return;
  for (const std::string& id : LsSplit(ppl, ',')) {
    TParticipant* p = md ? md->GetParticipantByID(StrToIntDef(id, -1)) : nullptr;
    if (Persons) Persons->push_back(p);
    if (Items) Items->push_back(p ? LsPersonalItem(md, p->ID) : nullptr);
  }
}

void TJointLSExp::AfterChildEdit(TFinItem*) {
  if (!lPays) lPays = std::make_unique<TPaysList>();
  ClearPays();
  const int typeTo = Monthly();
  struct TRec {
    TParticipant* Person;
    TFinItem* Item;
    int Monthly;
  };
  std::vector<TRec> recs;
  std::vector<std::string> ids;
  // lastYear below firstYear means no range yet. Items covering 2025-2060 and then 2023-2050 give
  // 2025-2060 and then 2023-2060.
  int firstYear = 0, lastYear = -1;
  if (md)
    for (int i = 0; i < md->Participants.Count(); ++i) {
      TParticipant* p = md->Participants.Get(i);
      if (p->Status() != 1) continue;
      TFinItem* it = LsPersonalItem(md, p->ID);
      if (!it) continue;
      recs.push_back({p, it, LsMonthly(it)});
      // Pushed together with recs, so that the k-th ID of "PPL" and the k-th props field belong to
      // the same person.
      ids.push_back(std::to_string(p->ID));
      if (it->Pays() && !it->Pays()->Empty()) {
        const int f = it->Pays()->Get(0)->Year(), l = it->Pays()->Last()->Year();
        if (lastYear < firstYear || f < firstYear) firstYear = lastYear < firstYear ? f : std::min(firstYear, f);
        lastYear = std::max(lastYear, l);
      }
    }
  SpecProps().SetValue("PPL", LsJoin(ids, ','));
  std::vector<std::int32_t> marked;
  for (int Y = firstYear; Y <= lastYear && !recs.empty(); ++Y) {
    TPay* joint = PayByYear(Y);
    if (!joint) {
      auto np = std::make_unique<TPay>(Y);
      np->GraphType = 2;
      AddPay(std::move(np));
      joint = PayByYear(Y);
    }
    // A person who has died by Y or has no pay that year leaves an empty field, which keeps later
    // positions in place and makes NotifyEdit skip that person.
    std::vector<std::string> fields(recs.size());
    for (std::size_t k = 0; k < recs.size(); ++k) {
      const TRec& r = recs[k];
      if (r.Person->LifeExpYear() < Y) continue;
      joint->TSharesList::AddShare(r.Person, 0);
      TPay* own = r.Item->PayByYear(Y);
      if (!own) continue;
      // The joint pay holds one rule, so the last person with a pay in the year decides it.
      joint->SetRuleNo(own->RuleNo());
      joint->SetRuleVal(own->RuleVal());
      // In a quick plan this zeroes the personal pay itself, not just its part in the joint
      // amount.
      if (md && md->isQuickPlan && (LsAllCash(own->Props()) || LsAllCash(joint->Props()))) own->SetNomVal(0);
      joint->AddAbsNomVal(r.Person, TLSExp::ConvertMonthAnn(own->NomVal(), r.Monthly, typeTo));
      fields[k] = own->Props();
      const int idx = r.Item->Pays()->IndexOf(own);
      // Only a node where the amount differs from the previous pay is carried over; an item's
      // first pay never is.
      if (own->Node() && idx > 0 && r.Item->Pays()->Get(idx - 1)->NomVal() != own->NomVal()) marked.push_back(Y);
    }
    joint->SetProps(LsJoin(fields, ';'));
    if (joint->Count() > 0) {
      const double sum = joint->Validate(-1, 2);
      if (sum == 0) {
        // When the shares sum to zero there is no proportion to follow, so everyone gets an equal
        // share before validating again.
        for (int i = 0; i < joint->Count(); ++i) joint->Get(i)->Share = 100;
        joint->Validate(-1, 2);
      }
    }
  }
  MarkPayNodes(this);
  // Set after MarkPayNodes, so these years are nodes whatever it decided.
  for (std::int32_t y : marked)
    if (TPay* p = PayByYear(y)) p->SetNode(true);
  TItemStatusSet st = Status();
  bool changed = true;
  // The joint item counts as changed only if every personal item is; one unchanged item clears the
  // flag.
  for (const TRec& r : recs) changed = changed && r.Item->Status().Contains(isChanged);
  if (changed) st.Include(isChanged);
  else st.Exclude(isChanged);
  SetStatus(st);
  if (changed && Parent()) {
    TItemStatusSet ps = Parent()->Status();
    ps.Include(isChanged);
    Parent()->SetStatus(ps);
  }
}

void TJointLSExp::NotifyEdit() {
  std::vector<TParticipant*> persons;
  std::vector<TFinItem*> items;
  ListPersLS(&persons, &items);
  bool any = false;
  for (TParticipant* p : persons)
    if (p) {
      // The end is first pulled back to the start so that it can also move earlier; it then
      // becomes the latest life expectancy. With no person found it stays as it was.
      if (!any) SetdtEnd(dtStart());
      any = true;
      if (p->LifeExp > dtEnd()) SetdtEnd(p->LifeExp);
    }
  const int typeFrom = Monthly();
  // Zeroed before the loop below, so that the zero reaches the personal items too.
  if (Pays() && !Pays()->Empty() && md && md->isQuickPlan)
    for (TPay* p : *Pays())
      if (LsAllCash(p->Props())) p->SetNomVal(0);
  for (std::size_t k = 0; k < items.size(); ++k) {
    TFinItem* own = items[k];
    TParticipant* person = persons[k];
    if (!own || !person) continue;
    own->ZeroPays(0, false);
    const int typeTo = LsMonthly(own);
    std::vector<std::int32_t> nodeYears;
    if (Pays())
      for (TPay* jp : *Pays()) {
        const std::vector<std::string> fields = LsSplit(jp->Props(), ';');
        const std::string T = k < fields.size() ? fields[k] : std::string();
        // Collected before the skip below, so a joint node is also marked on a personal pay that
        // takes no amount from it.
        if (jp->Node()) nodeYears.push_back(jp->Year());
        const TPayer* payer = jp->Find(person);
        if (T.empty() || !payer) continue;
        TPay* pp = own->PayByYearEx(jp->Year());
        if (!pp) continue;
        pp->TSharesList::Clear();
        pp->TSharesList::AddShare(person, 100);
        pp->GraphType = 2;
        pp->SetRuleNo(jp->RuleNo());
        pp->SetRuleVal(jp->RuleVal());
        // A joint 5000 a month with a 40 percent share gives a yearly personal item 5000 * 12 * 40
        // / 100 = 24000.
        pp->SetNomVal(TLSExp::ConvertMonthAnn(jp->NomVal(), typeFrom, typeTo) * payer->Share / 100);
        pp->SetProps(T);
      }
    MarkPayNodes(own);
    for (std::int32_t y : nodeYears)
      if (TPay* p = own->PayByYear(y)) p->SetNode(true);
    for (int i = 0; i < kLSExpComponents; ++i) {
      const std::string v = SpecProps().Values(LsKey(i));
      // An empty joint name does not erase the personal one.
      if (!v.empty()) own->SpecProps().SetValue(LsKey(i), v);
    }
  }
  for (TFinItem* own : items) {
    if (!own) continue;
    for (TFinItem* it : {own, own->Parent()}) {
      if (!it) continue;
      TItemStatusSet st = it->Status();
      st.Include(isChanged);
      it->SetStatus(st);
    }
    // Must follow the copying of pays and names above, since a TLSExp computes its components from
    // them.
    own->FinishEdit();
  }
}

}  // namespace zq
