/*
 * Keeps a joint venture's partners by year, splits the amounts of its assets among them and
 * carries its balance into a personal plan. An asset or rental property reaches its venture
 * through FFixedOwner, and from there FindFor gives the ownership item. FinishEdit clears that
 * item's children and RouteAmounts then adds the edited item's amounts to them by partner.
 * CalcAccountVals computes the accounts of the venture's items on a temporary balance and keeps
 * them in AccountVals, which is stored as text among the item's properties. ApplyExtAccVals
 * rebuilds a personal interest from such a snapshot, matching people between the two models by
 * UID.
 */
#include "items/corporate/ZQFnJointVenture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnParty_Links.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/loans/ZQFnPartnership.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"

namespace zq {

TItemClass TJVOwnership::ClassInfo() { return ItemClassOf(icl::TJVOwnership); }
TItemClass TJVAsset::ClassInfo() { return ItemClassOf(icl::TJVAsset); }
TItemClass TJVRentProp::ClassInfo() { return ItemClassOf(icl::TJVRentProp); }
TItemClass TJQJVInt::ClassInfo() { return ItemClassOf(icl::TJQJVInt); }

namespace {

// The relation status of a venture whose assets are fixed-owned by it.
constexpr std::uint8_t kFixedOwnerVenture = 160;
// Size of one stored piece of the snapshot text. Reading joins the pieces whatever their length,
// so texts stored with another size can still be read.
constexpr int kChunk = 240;

// A name that is a non-zero integer (the balance's item accounts).
bool IsNonZeroInteger(const std::string& s) {
  std::int32_t v = 0;
  return TryStrToInt(s, v) && v != 0;
}

// Gives null when there is no child or it has no pay list. The pointer is taken before the move,
// as p is empty afterwards; the pay belongs to Child and the caller must not free it.
TPay* AddPayOwned(TFinItem* Child, std::int32_t Year, double Value, TParty* Owner) {
  if (!Child || !Child->Pays()) return nullptr;
  auto p = std::make_unique<TPay>(Year);
  if (Owner) p->AddShare(Owner, 100);
  p->SetNomVal(Value);
  TPay* raw = p.get();
  Child->AddPay(std::move(p));
  return raw;
}

// The entry's account list with each "_RP" made "_RPJV" when it names a rental expense.
void UseVentureExpenseAccounts(TFinItem* Item) {
  // The new list is built from the entry's accounts, not the item's current ones, so a second call
  // gives the same text instead of adding "JV" again.
  if (!Item || !Item->Entry() || Item->Entry()->Accounts.find("E1_RP") == std::string::npos) return;
  std::string a = Item->Entry()->Accounts;
  // Stepping 5 characters passes the whole "_RPJV" just written. Staying at pos would find its
  // "_RP" again and never end. "E1_RP,E1_RP_X" becomes "E1_RPJV,E1_RPJV_X".
  for (std::size_t pos = 0; (pos = a.find("_RP", pos)) != std::string::npos; pos += 5) a.replace(pos, 3, "_RPJV");
  Item->SetAccounts(a);
}

// Null both when no fixed owner is set and when the fixed owner is some other kind of party.
TJointVenture* FixedVenture(const TFinItem* Item) { return dynamic_cast<TJointVenture*>(Item->FFixedOwner); }

// The venture's fixed owner from the owners of a new item.
void TakeVentureOwner(TFinItem* Item, TSharesList* slOwners) {
  // The field is reset first, so anything but a single owner with the venture status leaves the
  // item without a fixed owner.
  Item->FFixedOwner = nullptr;
  if (slOwners && slOwners->Count() == 1)
    if (auto* p = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party); p && p->fRelStatus == kFixedOwnerVenture)
      Item->FFixedOwner = p;
}

// Needs FFixedOwner already taken and the ownership pays already made. The first pay's shares
// change from the venture to its partners, so from then on the link to the venture is FFixedOwner
// and not the ownership shares.
void AfterVentureItemCreated(TFinItem* Item) {
  TJointVenture* jv = FixedVenture(Item);
  if (!jv || !Item->Ownership || !Item->Ownership->Pays() || Item->Ownership->Pays()->Empty()) return;
  if (TJVOwnership* own = TJVOwnership::FindFor(Item->md, jv)) {
    TPay* first = Item->Ownership->Pays()->Get(0);
    first->Clear();
    first->CopySharesFrom(own->GetOwners());
  }
  Item->SetDefBenef(nbAlways);
  Item->Ownership->NotifyEdit();
}

// PartnershipPaid is left out on purpose of the list: what was paid to the partners stays when the
// routed amounts go. A null item is accepted, so callers can pass the result of FindFor directly.
void ClearVentureChildren(TJVOwnership* own) {
  if (!own) return;
  for (TFinItem* c : {own->Ownership, own->Liability, own->Income, own->Loss, own->TaxInc})
    if (c && c != own) c->ClearPays();
}

// Routes the amounts of Item and its descendants into the ownership item's children by partner.
void RouteAmounts(TFinItem* Asset, TFinItem* Item, TJVOwnership* own) {
  // Asset stays the same through the whole recursion, while Item moves down the tree. The account
  // kinds are tried in the order A, L, I, E and the first match takes the amount, so an item is
  // routed to one child at most.
  if (!Item->Accounts().empty() && Item->Pays()) {
    const std::string& acc = Item->Accounts();
    TFinItem* target = TEntries::AccountIn("A", acc)   ? own->Ownership
                       : TEntries::AccountIn("L", acc) ? own->Liability
                       : TEntries::AccountIn("I", acc) ? own->Income
                       : TEntries::AccountIn("E", acc) ? own->Loss
                                                      : nullptr;
    if (target && target->Pays())
      for (TPay* p : *Item->Pays()) {
        // The asset's ownership pay only decides whether the year counts: without one, or with a
        // single owner, nothing is routed. The split itself uses the shares on the amount's own
        // pay.
        const TPay* o = Asset->Ownership ? Asset->Ownership->PayByYear(p->Year()) : nullptr;
        const double v = p->Val();
        if (!o || o->Count() <= 1 || v == 0) continue;
        TPay* t = target->PayByYearEx(p->Year());
        // Amounts are added to what the target already holds, which is why callers clear it first.
        // A value of 1000 shared 60/40 adds 600 for the first party and 400 for the second.
        for (int i = 0; i < p->Count(); ++i) t->AddAbsNomVal(p->Get(i)->Party, v * p->Get(i)->Share / 100);
      }
  }
  for (TFinItem* c : Item->Children) RouteAmounts(Asset, c, own);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The snapshot text

std::string EncodeAccountVals(const TAccountVals& Vals) {
  std::string s;
  auto num = [&](std::int64_t v) { s += Int64ToRadixStr(v, 62) + ","; };
  // The count must use the same test as the loop below, or the reader would expect a different
  // number of accounts. A name with a comma would split into two fields, and an empty one would be
  // lost as a name, so both are left out.
  int n = 0;
  for (const auto& [name, acc] : Vals)
    if (acc && name.find(',') == std::string::npos && !name.empty()) ++n;
  num(n);
  for (const auto& [name, acc] : Vals) {
    if (!acc || name.find(',') != std::string::npos || name.empty()) continue;
    s += name + ",";
    num(acc->Count());
    for (const TAccountDate* d : std::vector<TAccountDate*>([dates = acc.get()] {
           std::vector<TAccountDate*> v;
           for (const auto& y : *dates) v.push_back(y.get());
           return v;
         }())) {
      num(d->Year);
      num(d->Count());
      for (const TAccountVal* v : *d) {
        num(v->PeopleID);
        // The fraction is dropped toward zero: 12.9 is stored as 12 and -12.9 as -12. Reading a
        // snapshot back therefore gives whole amounts.
        s += FloatToRadixStr(std::trunc(v->Val()), 62) + ",";
      }
    }
  }
  return s;
}

// An empty text is a valid, empty snapshot. Otherwise the fields are read strictly in the order
// EncodeAccountVals writes them; one account with one year and one value takes 7 fields: the
// account count, name, year count, year, value count, party and value.
bool DecodeAccountVals(const std::string& Text, TAccountVals& Vals) {
  Vals.clear();
  if (Text.empty()) return true;
  std::vector<std::string> f = SplitFields(Text, ',');
  if (!f.empty() && f.back().empty()) f.pop_back();  // the last field's ","
  std::size_t pos = 0;
  auto left = [&] { return f.size() - pos; };
  bool ok = true;
  // The next field; none left is damage (an empty text, read by the callers as nothing).
  auto field = [&]() -> std::string_view {
    // Once ok is false it stays false and no more fields are consumed, so the loops can test it
    // after a read instead of before each one.
    if (!ok || left() == 0) return ok = false, std::string_view();
    return f[pos++];
  };
  auto count = [&](std::size_t per) -> std::size_t {
    // A count claims at least `per` fields for each of its elements: one that claims more than
    // the text still holds is damage, found before anything is made for it.
    const std::string_view t = field();
    if (!ok) return 0;
    const std::int64_t v = RadixStrToInt64(t, 62, true);
    // The count's own field is already consumed here, so left() covers just what follows it. With
    // 5 fields left and 2 per element, 5 / 2 allows a count of 2, and 3 is refused. The sign is
    // tested first because a negative number would turn into a huge unsigned one.
    if (v < 0 || static_cast<std::uint64_t>(v) > left() / per) return ok = false, 0;
    return static_cast<std::size_t>(v);
  };
  auto integer = [&]() -> std::int32_t {
    const std::string_view t = field();
    return ok ? RadixStrToInt(t, 62, true) : 0;
  };
  try {
    const std::size_t accounts = count(2);
    for (std::size_t a = 0; ok && a < accounts; ++a) {
      // The accounts before may have taken the fields the count saw for this one.
      const std::string name(field());
      if (!ok) break;
      auto acc = std::make_unique<TAccount>();
      const std::size_t years = count(2);
      for (std::size_t y = 0; ok && y < years; ++y) {
        const std::int32_t year = integer();
        // A year outside 1 to 9999, or one the account already has, makes the whole text damaged
        // rather than merging or skipping the entry.
        if (!ok || year < 1 || year > 9999 || acc->Find(year)) return Vals.clear(), false;
        TAccountDate* d = acc->Add(year);
        const std::size_t vals = count(2);
        for (std::size_t k = 0; ok && k < vals; ++k) {
          const std::int32_t party = integer();
          if (!ok) break;
          const std::string_view t = field();
          if (!ok) break;
          d->Add(party, RadixStrToFloat(t, 62, true));
        }
      }
      if (!ok || name.empty()) break;
      Vals.emplace_back(name, std::move(acc));
    }
  } catch (const std::exception&) {
    ok = false;
  }
  // Fields left over after the last account mean the counts and the text disagree, so the result
  // is discarded even though each read succeeded.
  if (!ok || pos != f.size()) {
    Vals.clear();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TJVOwnership

TJVOwnership::TJVOwnership(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinItem(Key, Entry, ItemID, md), Owners(std::make_unique<TSharesList>()) {}

TJVOwnership::~TJVOwnership() = default;

TJVOwnership* TJVOwnership::FindFor(TModelData* md, const TParticipant* JV) {
  if (!md || !JV) return nullptr;
  TFinItemList l;
  md->FindByClassOwned(&l, TItemClassAr{ClassInfo()}, JV->ID, true);
  for (TFinItem* i : l)
    if (auto* o = ItemAs<TJVOwnership>(i)) return o;
  return nullptr;
}

void TJVOwnership::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  static const TParticipantList kNone;
  // The owners' parties are resolved against the model's participants, so these have to be loaded
  // before this item is decoded.
  Owners->SetAsString(lSpecProps->Values("Owners"), md ? md->Participants : kNone);
  // The pieces named by the count, each read only when present.
  const std::int32_t n = StrToIntDef(lSpecProps->Values("ACV"), 0);
  std::string text;
  // The second limit keeps a wrong, very large count from running on: there can't be more pieces
  // than there are properties.
  for (std::int32_t i = 0; i < n && i < lSpecProps->Count(); ++i) {
    const std::string key = "ACV" + std::to_string(i);
    if (lSpecProps->IndexOfName(key) < 0) break;
    text += lSpecProps->Values(key);
  }
  // Without a stored count the text is empty, which decodes as an empty snapshot and not as
  // damage.
  SnapshotDamaged = !DecodeAccountVals(text, AccountVals);
}

void TJVOwnership::EncodeSpecProps() {
  lSpecProps->SetValue("Owners", Owners->GetAsString());
  TFinItem::EncodeSpecProps();
  // Old pieces go before new ones are written: a snapshot shrinking from 5 pieces to 3 would
  // otherwise leave "ACV3" and "ACV4" behind. Going backwards keeps the indexes still to be
  // visited valid after a deletion. Names such as "ACV_AC" stay, as the rest isn't an integer.
  for (int i = lSpecProps->Count() - 1; i >= 0; --i) {
    const std::string name = lSpecProps->Names(i);
    if (name.size() < 3 || !SameText(name.substr(0, 3), "ACV")) continue;
    std::int32_t k = 0;
    if (name.size() == 3 || TryStrToInt(name.substr(3), k)) lSpecProps->Delete(i);
  }
  if (AccountVals.empty()) return;
  TStringList pieces;
  SplitIntoChunks(EncodeAccountVals(AccountVals), kChunk, pieces);
  // Three pieces are stored as "ACV" = 3 plus "ACV0", "ACV1" and "ACV2". DecodeSpecProps joins
  // them in that numbering.
  lSpecProps->SetValue("ACV", std::to_string(pieces.Count()));
  for (int i = 0; i < pieces.Count(); ++i) lSpecProps->SetValue("ACV" + std::to_string(i), pieces.Strings(i));
}

void TJVOwnership::AfterLoaded() {
  TFinItem::AfterLoaded();
  // The links are cleared first so that a child that is gone doesn't leave a stale pointer. If two
  // children have the same class number, the later one is kept.
  Ownership = Liability = Income = Loss = TaxInc = nullptr;
  PartnershipPaid = nullptr;
  for (TFinItem* c : Children) {
    if (!c->Entry()) continue;
    switch (c->Entry()->ItemClassNo) {
      case -1: Ownership = c; break;
      case -2: Liability = c; break;
      case -3: Income = c; break;
      case -4: Loss = c; break;
      case -5: TaxInc = c; break;
      case 212: PartnershipPaid = ItemAs<TPartnershipPaid>(c); break;
      default: break;
    }
  }
}

void TJVOwnership::AfterChildEdit(TFinItem* FinItem) {
  // A null child triggers the rebuild of the yearly shares, and it comes before the base class
  // handles the edit.
  if (!FinItem) SetFutureOwners();
  TFinItem::AfterChildEdit(FinItem);
}

TJointVenture* TJVOwnership::FindJV() const {
  const TSharesList* o = FindItemOwners(this);
  return o && o->Count() > 0 ? dynamic_cast<TJointVenture*>(o->Get(0)->Party) : nullptr;
}

TSharesList* TJVOwnership::GetOwners(std::int32_t Year) {
  if (Ownership && Ownership->Pays()) {
    if (TPay* p = Ownership->PayByYear(Year)) return p;
    TPay* last = nullptr;
    // Picking the last match relies on the pays being in ascending year order. With pays for 2024
    // and 2026, 2025 gives the one of 2024, 2030 gives that of 2026, and 2023 falls back to
    // Owners. The result stays owned by this item and may be a live pay, so it must not be kept
    // across a rebuild.
    for (TPay* p : *Ownership->Pays())
      if (p->Year() < Year) last = p;
    if (last) return last;
  }
  return Owners.get();
}

void TJVOwnership::SetOwners(const TSharesList* slOwners) {
  // Passing the item's own list would have it cleared before it is copied, so that case, like
  // null, just rebuilds the years.
  if (slOwners && slOwners != Owners.get()) {
    Owners->Clear();
    for (int i = 0; i < slOwners->Count(); ++i) {
      const TPayer* p = slOwners->Get(i);
      // Parties are looked up again by ID in this item's model, so the list doesn't keep pointers
      // from the caller. A party not found keeps its share with a null party.
      TParty* party = p->Party && md ? md->GetParticipantByID(p->Party->ID) : nullptr;
      Owners->AddShare(party, p->Share);
    }
  }
  SetFutureOwners();
}

void TJVOwnership::SetFutureOwners() {
  TSharesList P;
  // A working copy, since the Props of its entries serve as marks below and must not end up in
  // Owners.
  P.Assign(Owners.get());
  TJointVenture* V = FindJV();
  if (Ownership && Ownership != this) Ownership->ClearPays();
  // The partners' interest items in this venture.
  struct TInterest {
    TFinItem* Item;
    std::int32_t OwnerID;
  };
  std::vector<TInterest> I;
  if (md && V) {
    TFinItemList l;
    md->FindByClassInherits(&l, ItemClassOf(icl::TRJPartInt), true);
    for (TFinItem* it : l) {
      const auto* s = ItemAs<TPCShares>(it);
      const std::int32_t owner = StrToIntDef(it->SpecProps().Values("OWN"), 0);
      // An interest counts only when it names an owner and its CorpUid equals the venture's UID.
      // Zero is ruled out first, so an unlinked interest can't match a venture that has no UID.
      if (s && s->CorpUid != 0 && s->CorpUid == V->UID && owner != 0) I.push_back({it, owner});
    }
  }
  for (int k = 0; k < P.Count(); ++k) {
    TPayer* p = P.Get(k);
    const bool has = p->Party && std::any_of(I.begin(), I.end(), [&](const TInterest& i) { return i.OwnerID == p->Party->ID; });
    // "1" marks a partner whose share comes from an interest item. The yearly loop takes shares
    // from Owners for the unmarked partners only, so nobody is entered from both sources.
    p->Props = has ? "1" : "";
  }
  if (Ownership && Ownership != this && Ownership->Pays() && md)
    for (std::int32_t y = YearOf(dtStart()); y <= YearOf(dtEnd()); ++y) {
      TPay* pay = Ownership->PayByYearEx(y);
      for (const TInterest& i : I) {
        const TPay* ip = i.Item->Ownership ? i.Item->Ownership->PayByYear(y) : nullptr;
        // A year without its own interest pay uses the interest's last pay, wherever that lies in
        // time.
        if (!ip && i.Item->Ownership && i.Item->Ownership->Pays()) ip = i.Item->Ownership->Pays()->Last();
        if (!ip) continue;
        const double share = StrToFloatDefDot(GetNthToken(ip->Props(), ",", 1), 0);
        if (share > 0 && std::isfinite(share))
          if (TParticipant* who = md->GetParticipantByID(i.OwnerID)) pay->AddShare(who, share);
      }
      // If Owners has A 50 and B 50 and A's interest item gives 40 for the year, the pay gets A 40
      // from the item and B 50 from Owners.
      for (int k = 0; k < P.Count(); ++k)
        if (P.Get(k)->Props.empty()) pay->AddShare(P.Get(k)->Party, P.Get(k)->Share);
    }
  // Amounts already routed were split by the former shares, so they are dropped with them.
  // FinishEdit of the venture's items routes amounts in again.
  for (TFinItem* c : {Liability, Income, Loss, TaxInc})
    if (c && c != this) c->ClearPays();
}

double TJVOwnership::DeclaredToPartners(std::int32_t Year) const {
  double r = 0;
  for (const TFinItem* c : {Income, Loss})
    if (c)
      if (const TPay* p = c->PayByYear(Year)) r += p->Val();
  return r;
}

double TJVOwnership::PaidToPartners(std::int32_t Year) const {
  const TPay* p = PartnershipPaid ? PartnershipPaid->PayByYear(Year) : nullptr;
  return p ? p->Val() : 0;
}

// The sign picks the child: 500 sets Income to 500 and Loss to 0, while -200 sets Income to 0 and
// Loss to -200. The nominal values of the two add up to CashValue, which is why DeclaredToPartners
// can simply sum them.
void TJVOwnership::AdjustDeclaredAndPaidForYear(std::int32_t Year, double CashValue) {
  if (PartnershipPaid) PartnershipPaid->AdjustForYear(Year, CashValue);
  if (Income) Income->SetNomValByYear(Year, std::max(0.0, CashValue));
  if (Loss) Loss->SetNomValByYear(Year, std::min(0.0, CashValue));
}

void TJVOwnership::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  const TSharesList* o = FindItemOwners(this);
  const auto* first = o && o->Count() > 0 ? dynamic_cast<const TParticipant*>(o->Get(0)->Party) : nullptr;
  if (!first || first->fRelStatus != kFixedOwnerVenture) {
    // Without a fixed-owner venture these children must not feed any account. The qualified call
    // runs the base version directly, bypassing any override.
    for (TFinItem* c : {Ownership, Liability, Income, Loss, TaxInc})
      if (c && c != this) c->TFinItem::SetAccounts(std::string());
    return;
  }
  TSharesList partners;
  if (md)
    for (int i = 0; i < md->Participants.Count(); ++i)
      if (auto* c = dynamic_cast<TCorporation*>(md->Participants.Get(i)); c && !dynamic_cast<TTrust*>(c))
        partners.AddShare(c, 100);
  // With fewer than two corporations, the participant with ID 1 is added as a partner. Each
  // partner enters with the same 100, so none is favoured before Validate.
  if (partners.Count() < 2 && md)
    if (TParticipant* one = md->GetParticipantByID(1)) partners.AddShare(one, 100);
  if (partners.Count() > 0) partners.Validate(-1, 2);
  SetOwners(&partners);
  auto acc = [this](TFinItem* c, const char* a) {
    if (c && c != this) c->TFinItem::SetAccounts(std::string(a));
  };
  acc(Ownership, "^A,^A1_JV");
  acc(Liability, "^L,^L1_JV");
  acc(Income, "^I,^I1_JV");
  acc(Loss, "^E,^E1_JV");
}

void TJVOwnership::CalcAccountVals() {
  TJointVenture* V = FindJV();
  if (!V || !md) return;
  std::vector<TFinItem*> items;
  const bool fixed = V->fRelStatus == kFixedOwnerVenture;
  std::function<void(TFinItem*)> collect = [&](TFinItem* it) {
    // Items of a fixed-owner venture carry the partners in their ownership shares, so they are
    // recognised by FFixedOwner; for other ventures ownership decides. The search stops at an item
    // it takes, so that item's descendants aren't listed a second time.
    if (fixed ? it->FFixedOwner == V : IsItemOwnedByParty(it, V->ID)) {
      items.push_back(it);
      return;
    }
    for (TFinItem* c : it->Children) collect(c);
  };
  for (int i = 0; i < md->Count(); ++i) collect(md->Get(i));
  const TDateTime le = md->MaxLifeExpX(-1, {1});
  const std::int32_t lastYear = YearOf(le) + 1;

  // The model's balance steps aside for a fresh one and comes back on every path.
  struct TBalanceSwap {
    TModelData& m;
    TModelData::TBalancePtr own;
    explicit TBalanceSwap(TModelData& md) : m(md), own(std::move(md.Balance)) { m.Balance = TModelData::NewBalance(&m); }
    // Runs when the function ends, also if AddToBalance throws. The temporary balance is destroyed
    // at that point, so nothing may keep a reference into it.
    ~TBalanceSwap() { m.Balance = std::move(own); }
  } swap(*md);
  for (TFinItem* it : items) md->AddToBalance(it, lastYear, false);
  // The old snapshot is dropped only after the new balance has been filled, so an exception in
  // AddToBalance leaves it as it was.
  AccountVals.clear();
  const TBalance& b = *md->Balance;
  for (int i = 0; i < b.Count(); ++i) {
    const std::string& name = b.Strings(i);
    const TAccount* a = b.GetAccount(i);
    if (!a || IsNonZeroInteger(name)) continue;
    bool nonZero = false;
    for (const auto& d : *a)
      for (const TAccountVal* v : *d) nonZero = nonZero || v->Val() != 0;
    if (!nonZero) continue;
    // The account has to be copied, since the one in b disappears with the temporary balance.
    auto copy = std::make_unique<TAccount>();
    copy->Assign(a, true, -1);
    AccountVals.emplace_back(name, std::move(copy));
  }
}

// ---------------------------------------------------------------------------------------------
// The venture's asset and rental property

TJointVenture* TJVAsset::FindJV() const { return FixedVenture(this); }
TJointVenture* TJVRentProp::FindJV() const { return FixedVenture(this); }

void TJVAsset::AfterNewCreated(TSharesList* slOwners) {
  // The venture must be taken from slOwners before the ownership is rewritten to the partners, and
  // AfterVentureItemCreated must come after the base call because it reads the field set here.
  TakeVentureOwner(this, slOwners);
  TAsset::AfterNewCreated(slOwners);
  AfterVentureItemCreated(this);
}

void TJVRentProp::AfterNewCreated(TSharesList* slOwners) {
  TakeVentureOwner(this, slOwners);
  if (FFixedOwner) {
    if (NetIncome) NetIncome->TFinItem::SetAccounts(std::string("I,I1_RPJV,I1_RPJV_NI"));
    if (BuySell && BuySell != this) BuySell->TFinItem::SetAccounts(std::string("I,I1_RPJV,I1_RPJV_S"));
    for (TFinItem* c : Children) UseVentureExpenseAccounts(c);
  }
  TRentProp::AfterNewCreated(slOwners);
  AfterVentureItemCreated(this);
}

void TJVRentProp::AfterChildCreated(TFinItem* FinItem) {
  const TSharesList* o = FindItemOwners(this);
  if (!FinItem || !o || o->Count() != 1) return;
  const auto* p = dynamic_cast<const TParticipant*>(o->Get(0)->Party);
  if (!p || p->fRelStatus != kFixedOwnerVenture) return;
  // Only the children of the new item are switched to the venture's accounts; FinItem keeps its
  // own.
  for (TFinItem* c : FinItem->Children) UseVentureExpenseAccounts(c);
}

bool TJVAsset::FinishEdit() {
  if (TJointVenture* jv = FindJV())
    if (TJVOwnership* own = TJVOwnership::FindFor(md, jv)) {
      // RouteAmounts adds to existing amounts, so without the clearing a second FinishEdit of the
      // same item would count it twice.
      ClearVentureChildren(own);
      RouteAmounts(this, this, own);
    }
  return TAsset::FinishEdit();
}

bool TJVRentProp::FinishEdit() {
  if (TJointVenture* jv = FindJV())
    if (TJVOwnership* own = TJVOwnership::FindFor(md, jv)) {
      ClearVentureChildren(own);
      // An excluded property still clears the children but puts nothing back.
      if (!isExclude()) RouteAmounts(this, this, own);
      if (TotalIncome) TotalIncome->EnableAccount("T1s132", false);
      if (NetIncome1) NetIncome1->EnableAccount("T1s132", true);
    }
  const bool r = TRentProp::FinishEdit();
  if (md && md->Product() == PROD_GQ && NetLosses && TotalIncome && TotalIncome->Pays()) {
    NetLosses->ClearPays();
    for (const TPay* p : *TotalIncome->Pays()) {
      auto c = p->Clone();
      // Losses are kept as positive amounts: a year at -300 becomes 300, and a year at 200 becomes
      // 0. This runs after the base class so that it reads the income as FinishEdit left it.
      c->SetNomVal(p->Val() < 0 ? -p->NomVal() : 0);
      NetLosses->AddPay(std::move(c));
    }
  }
  return r;
}

void TJVAsset::BeforeDelete() {
  // The clearing comes before the base call, while the item can still be traced to its venture.
  if (TJointVenture* jv = FindJV()) ClearVentureChildren(TJVOwnership::FindFor(md, jv));
  TAsset::BeforeDelete();
}

void TJVRentProp::BeforeDelete() {
  if (TJointVenture* jv = FindJV()) ClearVentureChildren(TJVOwnership::FindFor(md, jv));
  TRentProp::BeforeDelete();
}

// ---------------------------------------------------------------------------------------------
// The personal plan's interest

TJQJVInt::TJQJVInt(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinItem(Key, Entry, ItemID, md), lRJOwners(std::make_unique<TSharesList>()) {}

TJQJVInt::~TJQJVInt() = default;

void TJQJVInt::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  JVName = lSpecProps->Values("JVName");
  JVUid = static_cast<std::uint32_t>(StrToInt62(lSpecProps->Values("JVUID")));
}

void TJQJVInt::EncodeSpecProps() {
  lSpecProps->SetValue("JVName", JVName);
  // The UID is written as base 62 text, and DecodeSpecProps must read it with the same base and
  // key.
  lSpecProps->SetValue("JVUID", IntToStr62(JVUid, 0));
  TFinItem::EncodeSpecProps();
}

void TJQJVInt::NotifyEdit() {
  TFinItem::NotifyEdit();
  ApplyBenefSettings();
}

void TJQJVInt::AfterChildEdit(TFinItem* FinItem) {
  TFinItem::AfterChildEdit(FinItem);
  if (FinItem && FinItem == Ownership) ApplyBenefSettings();
}

void TJQJVInt::AfterLoaded() {
  TFinItem::AfterLoaded();
  Beneficiaries = nullptr;
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    if (!e || !e->EntryType) continue;
    // Here children are told apart by the ID of their entry type, not by class number as in
    // TJVOwnership.
    if (e->EntryType->ID == 8) Ownership = c;
    if (e->EntryType->ID == 47) Beneficiaries = c;
  }
}

void TJQJVInt::SetUidLink(std::unique_ptr<TUIDLink> UidLink) {
  if (!UidLink) return;
  // Read before the move, as UidLink is null afterwards. A null link changes nothing and keeps the
  // present JVUid.
  const std::uint32_t uid = UidLink->PartyUid();
  TFinItem::SetUidLink(std::move(UidLink));
  JVUid = uid;
}

void TJQJVInt::ClearAll() {
  // Backwards, because each extraction shortens the list. Beneficiaries is set to null before its
  // item is freed, so it never dangles.
  for (int i = Children.Count() - 1; i >= 0; --i) {
    TFinItem* c = Children.Get(i);
    const TEntry* e = c->Entry();
    if (e && (e->EntryID == -6396 || (e->EntryType && e->EntryType->ID == 8))) continue;
    if (c == Beneficiaries) Beneficiaries = nullptr;
    ExtractChild(c);  // freed here
  }
}

std::string TJQJVInt::MapAccountName(const std::string& Name) {
  static const std::map<std::string, std::string> kMap = {
      {"BsCVAL_BV_A", ""}, {"T125s9180", ""}, {"T125s9220", ""},          {"T6sB", ""},
      {"B7s032", ""},      {"T7s082", ""},    {"B125s8141", "TI1_GE,RNT_TI"}, {"T125s8210", "TI_CGL"},
  };
  // Exact names win over the prefix rules. "T6sB" gives an empty text and is dropped, "B125s8141"
  // gives two accounts, "L1_JV" becomes "L_JV" and "KXA" becomes "A".
  if (auto it = kMap.find(Name); it != kMap.end()) return it->second;
  if (Name.rfind("L1_", 0) == 0) return "L_" + Name.substr(3);
  if (Name.rfind("KX", 0) == 0) return Name.substr(2);
  return Name;
}

// Each owner gets one child of entry E1 holding the non-income accounts as numbered tokens in its
// yearly pays, while every income account gets a child of its own per owner. The old children go
// first, so a return before the rebuild leaves the item without them.
void TJQJVInt::ApplyExtAccVals(const TAccountVals& ExtAccVals, TModelData* ExtMd, TFinItem*) {
  ClearAll();
  if (!md || !oEntry) return;
  TEntry* E1 = nullptr;
  std::vector<TEntry*> incomeEntries;
  for (const auto& c : oEntry->Children) {
    if (c->ItemClassNo == -1 && !E1) E1 = c.get();
    if (c->ItemClassNo == -2) incomeEntries.push_back(c.get());
  }
  // Which income entry carries which account, over every interest of the model.
  std::map<std::int32_t, std::string> mapped;
  {
    TFinItemList l;
    md->FindByClassInherits(&l, ClassInfo(), true);
    for (TFinItem* it : l)
      for (TFinItem* c : it->Children)
        if (c->Entry() && c->Entry()->ItemClassNo == -2) mapped[c->Entry()->EntryID] = c->SpecProps().Values("ACV_AC");
  }
  const TSharesList* itemOwners = FindItemOwners(this);
  if (!itemOwners || !E1) return;
  const TSharesList* owners = itemOwners;
  // Each child is made for a copy of the owners: making an item may change the list it is given.
  auto create = [&](TEntry* e) {
    TSharesList copy;
    copy.Assign(itemOwners);
    return md->CreateFinItem(e, "ACV", this, &copy);
  };
  const std::uint32_t extUid = ExtMd && ExtMd->PModelInfo() ? ExtMd->PModelInfo()->Uid : 0;
  struct TOwnerRow {
    TParticipant* Owner;
    std::int32_t ExtID;
    TFinItem* Child;
  };
  std::vector<TOwnerRow> rows;
  for (int i = 0; i < owners->Count(); ++i) {
    auto* p = dynamic_cast<TParticipant*>(owners->Get(i)->Party);
    if (!p) continue;
    const std::uint32_t extPartyUid = TUIDLink::LinkedPartyUID(p->UidLinks, extUid);
    const TParticipant* ext = ExtMd && extPartyUid ? ExtMd->GetParticipantByUID(extPartyUid) : nullptr;
    TFinItem* c = create(E1);
    if (c) c->SpecProps().SetValue("ACV_PARTY", std::to_string(p->ID));
    // An owner with no counterpart in the other model gets ExtID 0 and so no values, though its
    // child is still made. A row is kept even if the child couldn't be created, since income
    // accounts don't need it.
    rows.push_back({p, ext ? ext->ID : 0, c});
  }
  int k = 0;
  std::string Acc;
  for (const auto& [name, account] : ExtAccVals) {
    if (!account) continue;
    const std::string mappedNames = MapAccountName(name);
    if (mappedNames.empty()) continue;
    for (const std::string& a : SplitFields(mappedNames, ',')) {
      if (a.empty()) continue;
      const TAcc* chartAcc = md->Entries() ? md->Entries()->lAcc.Find(a) : nullptr;
      const bool income = chartAcc && chartAcc->NextLvl == "I";
      if (!income) {
        // The number is shared by all owners and grows for each non-income name, even one without
        // values, so a token's position means the same account in every child. Names X and Y give
        // "#X:1,#Y:2", and 500.7 for Y is stored as "500" at token 2.
        ++k;
        AppendToken(Acc, ",", "#" + a + ":" + std::to_string(k));
      }
      for (const auto& d : *account)
        for (TOwnerRow& r : rows) {
          const double v = r.ExtID ? d->FindVal(r.ExtID) : 0;
          if (v == 0) continue;
          const std::string whole = FloatToStrDot(std::trunc(v));
          if (!income) {
            if (!r.Child) continue;
            TPay* p = r.Child->PayByYear(d->Year);
            if (!p) p = AddPayOwned(r.Child, d->Year, 0, r.Owner);
            if (!p) continue;
            std::string props = p->Props();
            SetNthToken(props, ",", whole, k);
            p->SetProps(props);
            continue;
          }
          TFinItem* target = nullptr;
          for (TFinItem* c : Children)
            if (c->SpecProps().Values("ACV_AC") == a && c->SpecProps().Values("ACV_PARTY") == std::to_string(r.Owner->ID) &&
                !c->isExclude())
              target = c;
          if (!target) {
            for (TEntry* e : incomeEntries) {
              auto it = mapped.find(e->EntryID);
              // An entry stays bound to one account across all interests of the model. With two
              // income entries, account P takes the first, Q skips it and takes the second, and a
              // third account finds none and is left out.
              if (it != mapped.end() && it->second != a) continue;
              mapped[e->EntryID] = a;
              target = create(e);
              if (target) {
                target->SpecProps().SetValue("ACV_AC", a);
                target->SpecProps().SetValue("ACV_PARTY", std::to_string(r.Owner->ID));
                target->TFinItem::SetAccounts(a);
              }
              break;
            }
          }
          if (!target) continue;
          TPay* p = target->PayByYear(d->Year);
          if (!p) p = AddPayOwned(target, d->Year, 0, r.Owner);
          // Two source names can map to the same account, so values are added: "KXA" with 100 and
          // "A" with 50 for one owner and year give 150.
          if (p) p->SetNomVal(p->NomVal() + std::trunc(v));
        }
    }
  }
  // Set at the end because the list is complete only after the last account has been numbered.
  for (TOwnerRow& r : rows)
    if (r.Child) r.Child->TFinItem::SetAccounts(Acc);
  ApplyBenefSettings();
}

}  // namespace zq
