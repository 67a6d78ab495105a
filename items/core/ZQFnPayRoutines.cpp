/*
 * Works on the yearly pays of financial items, a pay being a nominal value plus a payer list whose
 * shares are normally percentages. Writers go through FindOrNewPay and NewItemPay, or hand clones
 * to AddPay, which takes ownership. The graph routines share the node flags: MarkPayNodes sets
 * them, SimplifyPayNodes thins them, and InterpolatePaysBetweenNodes fills the values between
 * them. For an account, ListPortfolioLinkedItems builds the list that CollectPortfolioLinkedPays
 * walks, passing pays through TLinkedPayCollector to CollectPayForParties, which books the
 * parties' amounts on the target.
 */
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnPayRoutines.h"

#include <cmath>
#include <unordered_set>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnOwned.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

const TPay* YearPay(const TFinItem* Item, std::int32_t Year) {
  return Item ? Item->PayByYear(Year) : nullptr;
}

bool HasPays(const TFinItem* Item) { return Item && Item->Pays() && !Item->Pays()->Empty(); }

// The pay of a year, created through NewItemPay when missing; nil without a pay list.
TPay* FindOrNewPay(TFinItem* Item, std::int32_t Year, bool CopyPayers, double NomVal,
                   bool& created) {
  // Set before the nil return, so callers can test the flag whatever comes back. When it ends up
  // true, the pay already holds NomVal and must not receive the amount again.
  created = false;
  if (!Item || !Item->Pays()) return nullptr;
  if (TPay* p = Item->PayByYear(Year)) return p;
  created = true;
  return NewItemPay(Item, Year, CopyPayers, NomVal);
}

// Round to the nearest whole number, halves to even.
double RoundHalfEven(double v) { return std::nearbyint(v); }

bool IsClass(const TFinItem* item, icl::TItemClassId id) {
  return item && item->ItemClass()->InheritsFrom(ItemClassOf(id));
}

// The role children of owned and financed items as the core binds them (nil for other items).
TFinItem* LinkedBuySell(TFinItem* Item) {
  TOwned* o = ItemAs<TOwned>(Item);
  return o ? o->BuySell : nullptr;
}
TFinItem* LinkedAdditions(TFinItem* Item) {
  TFinanced* f = ItemAs<TFinanced>(Item);
  return f ? f->Additions : nullptr;
}

bool LinkedInGroup(const TFinItem* Item, TEntryGrp Group) {
  return Item && Item->Entry() && Item->Entry()->Groups.Contains(Group);
}

// Gathers the pays of one linked item into the target. A pay is gathered once, however many of
// the item's roles name it (a financed item's buy/sell and additions roles may be one child).
class TLinkedPayCollector {
public:
  TLinkedPayCollector(TFinItem* Target, const TSharesList& Parties)
      : fTarget(Target), fParties(Parties) {}

  void Pay(const TPay* P) {
    // insert reports whether the pointer was new, so a pay reached through two roles is booked
    // once. Identity is the pay object: two separate pays with equal contents both count.
    if (P && fDone.insert(P).second) CollectPayForParties(P, fTarget, fParties);
  }
  void AllPays(const TFinItem* From) {
    if (From && From->Pays())
      for (const TPay* p : *From->Pays()) Pay(p);
  }
  void FirstPay(const TFinItem* From) {
    if (HasPays(From)) Pay(From->Pays()->Get(0));
  }
  // Limits the duplicate check to one listed item. An item that stood in the list twice would
  // therefore be gathered twice, so the list itself must not repeat items.
  void NextItem() { fDone.clear(); }

private:
  TFinItem* fTarget;
  // Held by reference, so the caller's list has to outlive the collector.
  const TSharesList& fParties;
  std::unordered_set<const TPay*> fDone;
};

}  // namespace

// ---- reading the pay of a year ----

void ItemPayPropsByYear(const TFinItem* Item, std::int32_t Year, std::string& Props) {
  const TPay* p = YearPay(Item, Year);
  Props = p ? p->Props() : std::string();
}

double ItemPayValByYear(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = YearPay(Item, Year);
  return p ? p->Val() : 0;
}

double ItemPayManualValByYear(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = YearPay(Item, Year);
  return p ? p->ManualVal : 0;
}

double ItemPayFullValByYear(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = YearPay(Item, Year);
  return p ? p->FullVal() : 0;
}

double ItemPayNomValByYear(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = YearPay(Item, Year);
  return p ? p->NomVal() : 0;
}

double ItemPayPartyValByYear(const TFinItem* Item, std::int32_t Year, std::int32_t PartyID) {
  const TPay* p = YearPay(Item, Year);
  // Reads the share as a percentage: a Val of 2000 and a share of 25 give 500. The result is
  // meaningless while the entries hold amounts, as they do after AddPayersToYearPay.
  return p ? p->Val() * p->ShareVal(PartyID) / 100 : 0;
}

double ItemPayPartyNomValByYear(const TFinItem* Item, std::int32_t Year, std::int32_t PartyID) {
  const TPay* p = YearPay(Item, Year);
  return p ? p->NomVal() * p->ShareVal(PartyID) / 100 : 0;
}

double ItemPayPartyValByYearProps(const TFinItem* Item, std::int32_t Year, std::int32_t PartyID,
                                  const std::string& Props) {
  const TPay* p = YearPay(Item, Year);
  // The text must match in full, including letter case and spacing.
  if (!p || p->Props() != Props) return 0;
  return p->Val() * p->ShareVal(PartyID) / 100;
}

// ---- creating and changing pays ----

TPay* NewItemPay(TFinItem* Item, std::int32_t Year, bool CopyPayers, double NomVal) {
  if (!Item || !Item->Pays()) return nullptr;
  auto pay = std::make_unique<TPay>(Year);
  pay->SetNomVal(NomVal);
  // The raw pointer is taken before the move, because the unique_ptr is empty once AddPay has the
  // pay.
  TPay* p = pay.get();
  const int index = Item->AddPay(std::move(pay));
  const TPaysList& pays = *Item->Pays();
  if (CopyPayers && pays.Count() > 1) {
    // With pays for 2024 and 2026, a new 2025 lands at index 1 and copies from 2024. A new 2023
    // lands at index 0 and copies from index 1, the pay that was first before. The count check
    // above guarantees that index 1 exists.
    const TPay* from = index > 0 ? pays.Get(index - 1) : pays.Get(1);
    static_cast<TSharesList*>(p)->Assign(from);
  }
  return p;
}

TPay* AddItemNomValByYear(TFinItem* Item, std::int32_t Year, bool CopyPayers, double Value) {
  bool created;
  TPay* p = FindOrNewPay(Item, Year, CopyPayers, Value, created);
  // A pay that was just created already starts at Value; adding it again would turn 100 into 200.
  if (p && !created) p->SetNomVal(p->NomVal() + Value);
  return p;
}

TPay* SetItemNomValByYear(TFinItem* Item, std::int32_t Year, bool CopyPayers, double Value) {
  bool created;
  TPay* p = FindOrNewPay(Item, Year, CopyPayers, Value, created);
  if (p && !created) p->SetNomVal(Value);
  return p;
}

void MergePayIntoItem(TFinItem* Item, const TPay* Pay, bool MergePayers) {
  if (!Item || !Pay || !Item->Pays()) return;
  TPay* ex = Item->PayByYear(Pay->Year());
  if (!ex) {
    // The clone brings its own payers along, whatever MergePayers says.
    Item->AddPay(Pay->Clone());
    return;
  }
  if (!MergePayers || Pay->Count() == 0) {
    // Only the total grows. The existing percentages stay, so the added money is split the way the
    // old money was.
    ex->SetNomVal(ex->NomVal() + Pay->NomVal());
    return;
  }
  // Shares become amounts, the amounts of both pays are added party by party, and the sums become
  // shares of the new total again.
  for (int i = 0; i < ex->Count(); ++i) ex->Get(i)->Share = ex->NomVal() * ex->Get(i)->Share / 100;
  // Must follow the loop above, which needs the old total to turn percentages into amounts.
  ex->SetNomVal(ex->NomVal() + Pay->NomVal());
  for (int i = 0; i < Pay->Count(); ++i) {
    const TPayer* e = Pay->Get(i);
    // Taken from the incoming pay's own total. If 100 paid wholly by one party meets 300 paid
    // wholly by another, the entries become 100 and 300 of 400, and the last loop turns them into
    // 25 and 75 percent.
    const double amount = Pay->NomVal() * e->Share / 100;
    if (TPayer* mine = e->Party ? ex->Find(e->Party) : nullptr)
      mine->Share += amount;
    else
      ex->TSharesList::AddShare(e->Party, amount);
  }
  for (int i = 0; i < ex->Count(); ++i) {
    TPayer* e = ex->Get(i);
    // A total of 0 has no meaningful percentages, so the shares become 0 instead of dividing by
    // zero.
    e->Share = ex->NomVal() != 0 ? e->Share / ex->NomVal() * 100 : 0;
  }
}

void CopyPaysTo(const TFinItem* Src, TFinItem* Dest) {
  if (!Src || !Dest || !Dest->Pays()) return;
  // Happens before Src's list is looked at, so a Src without a pay list still empties Dest. It
  // also means that Src and Dest must be different items.
  Dest->ClearPays();
  if (!Src->Pays()) return;
  for (const TPay* p : *Src->Pays()) Dest->AddPay(p->Clone());
}

void AddScaledPaysTo(const TFinItem* Src, TFinItem* Dest, double Factor) {
  if (!Src || !Src->Pays() || !Dest || !Dest->Pays()) return;
  for (const TPay* p : *Src->Pays()) {
    if (TPay* d = Dest->PayByYear(p->Year())) {
      // Only the amount is taken over; Dest's pay keeps its own payers and percentages. A Factor
      // of -1 subtracts Src from Dest.
      d->SetNomVal(d->NomVal() + p->NomVal() * Factor);
    } else {
      auto c = p->Clone();
      TPay* raw = c.get();
      Dest->AddPay(std::move(c));
      // Scales the clone, not Src's pay. The payers need no change because their shares are
      // relative to the total.
      raw->SetNomVal(raw->NomVal() * Factor);
    }
  }
}

void AddPaysTo(const TFinItem* Src, TFinItem* Dest) { AddScaledPaysTo(Src, Dest, 1); }

TPay* AddPayersToYearPay(const TIndDblList& Amounts, TFinItem* Item, std::int32_t Year, int Factor) {
  if (!Item || !Item->Pays()) return nullptr;
  TPay* p = Item->PayByYearEx(Year);
  for (int i = 0; i < Amounts.Count(); ++i) {
    const TIndDblObjRec* r = Amounts.Items(i);
    // Without a model no party can be resolved, so no entry is added, yet the year's pay is still
    // fetched and returned.
    TParticipant* party = Item->md ? Item->md->GetParticipantByID(r->Ind) : nullptr;
    if (!party) continue;
    // Factor gives the sign or multiple: -1 takes back amounts that an earlier call with 1 added.
    const double amount = Factor * r->Val;
    if (TPayer* e = p->Find(party))
      e->Share += amount;
    else
      p->TSharesList::AddShare(party, amount);
  }
  return p;
}

void SplitPaysForParty(const TFinItem* Src, const TFinItem* Second, TFinItem* PartyTarget,
                       TFinItem* OthersTarget, std::int32_t PartyID, std::uint8_t Scale) {
  if (!Src || !Src->Pays()) return;
  TModelData* md = Src->md;
  TParticipant* party = (md && PartyID != -1) ? md->GetParticipantByID(PartyID) : nullptr;
  // Joins the percent divisor with Scale: a NomVal of 1000, a share of 40 and a Scale of 2 give
  // 1000 * 40 / 200 = 200. A Scale of 0 makes the amounts 0 instead of dividing by zero.
  const double D = double(Scale) * 100;
  for (const TPay* P : *Src->Pays()) {
    const TPay* Q = Second ? Second->PayByYear(P->Year()) : nullptr;
    auto A = P->Clone();
    auto B = P->Clone();
    // The clones serve to carry over the year and the other pay settings. Text, payers and total
    // are wiped so that the amounts added below start from nothing.
    for (TPay* x : {A.get(), B.get()}) {
      x->SetProps("");
      x->Clear();
      x->SetNomVal(0);
    }
    auto amounts = [&](const TPayer* E, double& first, double& second) {
      first = D != 0 ? P->NomVal() * E->Share / D : 0;
      // Second is read with the share that the same party has in its own pay, which may differ
      // from the share in P.
      second = (Q && D != 0) ? Q->NomVal() * Q->ShareVal(E->Party) / D : 0;
    };
    if (party) {
      for (int i = 0; i < P->Count(); ++i) {
        const TPayer* E = P->Get(i);
        // The party's own part is left out. What the others pay is booked twice: under their own
        // names in B, and under the party in A. With 1000 split 40/60 and Scale 1, the party with
        // 40 gets 600 in A, and the other party's 600 goes to B.
        if (E->Party && E->Party->ID == PartyID) continue;
        double a1, a2;
        amounts(E, a1, a2);
        B->AddAbsNomVal(E->Party, a1);
        if (Q) B->AddAbsNomVal(E->Party, a2);
        A->AddAbsNomVal(party, a1);
        if (Q) A->AddAbsNomVal(party, a2);
      }
    } else if (PartyID == -1 && md) {
      // With PartyID -1 the payers are sorted by the entries they own. Entry 3335 is tested first,
      // so a payer owning both kinds goes to B; one owning neither is dropped. A PartyID that is
      // neither -1 nor known reaches no branch, and both pays stay at 0.
      for (int i = 0; i < P->Count(); ++i) {
        const TPayer* E = P->Get(i);
        if (!E->Party) continue;
        TPay* to = nullptr;
        TFinItemList owned;
        if (!md->FindByEntryIDOwned(&owned, {3335}, E->Party->ID, false)->Empty())
          to = B.get();
        else if (!md->FindByEntryIDOwned(&owned, {3337}, E->Party->ID, false)->Empty())
          to = A.get();
        if (!to) continue;
        double a1, a2;
        amounts(E, a1, a2);
        to->AddAbsNomVal(E->Party, a1);
        if (Q) to->AddAbsNomVal(E->Party, a2);
      }
    }
    // A target that is nil simply lets its clone be destroyed with the unique_ptr.
    if (PartyTarget) PartyTarget->AddPay(std::move(A));
    if (OthersTarget) OthersTarget->AddPay(std::move(B));
  }
}

// ---- payers of pays ----

void CopyPayersFromPays(TFinItem* Item, const TPaysList& Pays) {
  if (!Item || !Item->Pays() || Pays.Empty()) return;
  for (TPay* p : *Item->Pays()) {
    // The fallback for years beyond the end of Pays. With Pays for 2025 and 2030, a pay of 2027
    // takes the payers of 2030, and so does one of 2033. Stopping at the first match relies on
    // Pays being in ascending year order.
    const TPay* from = Pays.Last();
    for (const TPay* q : Pays)
      if (q->Year() >= p->Year()) {
        from = q;
        break;
      }
    static_cast<TSharesList*>(p)->Assign(from);
  }
}

void SetPaysPayersEqual(TFinItem* Item, const TSharesList& Shares) {
  if (!Item || !Item->Pays()) return;
  for (TPay* p : *Item->Pays()) {
    static_cast<TSharesList*>(p)->Assign(&Shares);
    if (p->Count() > 0) p->SetEqualShares();
  }
}

void SetPaysPayersByYear(TFinItem* Item, const std::vector<const TSharesList*>& SharesByYear,
                         const TSharesList& BaseShares, bool Split, std::int32_t BaseYear,
                         std::int32_t ChangeYear, const TSharesList* NewShares,
                         TDateTime ChangeDate) {
  if (!Item || !Item->Pays()) return;
  for (TPay* p : *Item->Pays()) {
    // The index into SharesByYear, with -1 standing for the base year: for a BaseYear of 2024, the
    // year 2025 gives 0. Earlier years fall below -1 and keep their payers. The 64-bit type keeps
    // the subtraction from overflowing.
    const std::int64_t k = std::int64_t(p->Year()) - BaseYear - 1;
    if (k == -1) {
      if (!SameShareParties(*p, BaseShares)) static_cast<TSharesList*>(p)->Assign(&BaseShares);
    } else if (k >= 0 && k < std::int64_t(SharesByYear.size()) && SharesByYear[std::size_t(k)]) {
      const TSharesList& s = *SharesByYear[std::size_t(k)];
      // Only the set of parties is compared, so a pay naming the same parties keeps percentages
      // that differ from the year's list.
      if (!SameShareParties(*p, s)) static_cast<TSharesList*>(p)->Assign(&s);
    }
    // The base year is never divided, even when it equals ChangeYear. Without new shares the pay
    // keeps what was assigned above.
    if (Split && k != -1 && p->Year() == ChangeYear && NewShares && NewShares->Count() > 0) {
      const int y = YearOf(ChangeDate);
      // Both parts must be worked out before NomVal is reset below. If a quarter of 1200 falls
      // before the change, 300 is spread over BaseShares and 900 over NewShares.
      const double before =
          p->NomVal() * MonthFractionInYear(ChangeYear, EncodeDate(y, 1, 1), ChangeDate);
      const double after =
          p->NomVal() * MonthFractionInYear(ChangeYear, ChangeDate, EncodeDate(y, 12, 31));
      p->Clear();
      p->SetNomVal(0);
      for (int i = 0; i < BaseShares.Count(); ++i)
        p->AddAbsNomVal(BaseShares.Get(i)->Party, BaseShares.Get(i)->Share * before / 100);
      // A party named in both lists receives an amount from each period.
      for (int i = 0; i < NewShares->Count(); ++i)
        p->AddAbsNomVal(NewShares->Get(i)->Party, NewShares->Get(i)->Share * after / 100);
    }
  }
}

bool SameShareParties(const TSharesList& A, const TSharesList& B) {
  if (A.Count() != B.Count()) return false;
  bool same = true;
  // Both directions are needed. If A names party 1 twice and B names parties 1 and 2, the counts
  // match and this loop passes, but the second loop finds that A lacks party 2. An entry without a
  // party, or one whose counterpart has share 0, also makes the lists differ.
  for (int i = 0; i < A.Count(); ++i) {
    const TParty* p = A.Get(i)->Party;
    if (!p || B.ShareVal(p->ID) == 0) same = false;
  }
  for (int i = 0; i < B.Count(); ++i) {
    const TParty* p = B.Get(i)->Party;
    if (!p || A.ShareVal(p->ID) == 0) same = false;
  }
  return same;
}

// ---- years of enabled pays ----

void GetEnabledPayYears(const TFinItem* Item, std::int32_t& FirstYear, std::int32_t& LastYear) {
  FirstYear = LastYear = 0;
  if (!Item || !Item->Pays()) return;
  std::int32_t first = 0, last = 0;
  bool any = false;
  for (const TPay* p : *Item->Pays())
    if (p->Enabled()) {
      // The first enabled pay fixes the start, while the end moves on with each later one.
      // Disabled years in between leave no gap: 2025 and 2027 enabled with 2026 disabled give 2025
      // to 2027.
      if (!any) first = p->Year();
      last = p->Year();
      any = true;
    }
  // Both outputs stay 0 unless both years are positive, so callers never see half a range.
  if (!any || first <= 0 || last <= 0) return;
  FirstYear = first;
  LastYear = last;
}

void GetEnabledPayDates(const TFinItem* Item, TDateTime& FirstDate, TDateTime& LastDate) {
  std::int32_t f, l;
  GetEnabledPayYears(Item, f, l);
  // GetEnabledPayYears writes both years on every path, so f and l are set by now. Dates of 0 mean
  // that no range was found.
  FirstDate = LastDate = 0;
  if (f <= 0 || l <= 0) return;
  FirstDate = EncodeDate(f, 1, 1);
  LastDate = EncodeDate(l, 12, 31);
}

// ---- pay identifiers ----

void NewPayUIDText(int Index, std::string& Text) {
  Text = IntToStr62(std::uint32_t(NewUniqueID(std::to_string(Index))), 0);
}

void FixPayPropsUIDs(TFinItem* Item) {
  if (!HasPays(Item)) return;
  std::vector<std::string> seen;
  const TPaysList& pays = *Item->Pays();
  for (int i = 0; i < pays.Count(); ++i) {
    TPay* p = pays.Get(i);
    std::string uid = GetNthToken(p->Props(), ",", 1);
    // A missing identifier is treated like a repeated one, so the pay gets a new text.
    bool repeated = uid.empty();
    for (const std::string& s : seen)
      if (SameText(s, uid)) repeated = true;
    if (repeated) {
      NewPayUIDText(i, uid);
      std::string props = p->Props();
      SetNthToken(props, ",", uid, 1);
      p->SetProps(props);
    }
    // Recorded for kept and new identifiers alike. The first pay to use an identifier keeps it,
    // and a later one is changed: "aB" followed by "ab" replaces the second.
    seen.push_back(uid);
  }
}

// ---- pay graph ----

void InterpolatePaysBetweenNodes(TFinItem* Item) {
  if (!HasPays(Item)) return;
  const TPaysList& pays = *Item->Pays();
  const int n = pays.Count();
  for (TPay* p : pays) p->GraphType = 3;
  int L = 0;
  for (int R = 1; R < n; ++R) {
    // The last pay closes the final stretch even if it is not flagged as a node, just as index 0
    // opens the first one.
    if (R != n - 1 && !pays.Get(R)->Node()) continue;
    // The line runs over list positions, not years. With 100 at position 0 and 400 at position 3,
    // the pays between become 200 and 300; a single pay between 100 and 101 becomes 100, because
    // 100.5 rounds to the even number.
    const double vL = pays.Get(L)->NomVal(), vR = pays.Get(R)->NomVal();
    for (int j = L + 1; j < R; ++j)
      pays.Get(j)->SetNomVal(RoundHalfEven(vL + double(j - L) * (vR - vL) / double(R - L)));
    // The right end starts the next stretch. Node values themselves are not altered, so
    // neighbouring stretches meet.
    L = R;
  }
}

void MarkPayNodes(TFinItem* Item) {
  if (!Item || !Item->Pays()) return;
  const TPaysList& pays = *Item->Pays();
  const int n = pays.Count();
  for (int i = 0; i < n; ++i) {
    // The test for index 0 comes first, which keeps Get(i - 1) from reading before the list.
    // Amounts of 100, 100, 200, 200, 300 make nodes at positions 0, 2 and 4.
    const bool node = i == 0 || i == n - 1 || pays.Get(i)->NomVal() != pays.Get(i - 1)->NomVal();
    pays.Get(i)->SetNode(node);
  }
}

void SimplifyPayNodes(TFinItem* Item, double Tolerance) {
  if (!HasPays(Item)) return;
  // Runs before the graph type is checked, so flags set earlier are replaced for other graph types
  // too.
  MarkPayNodes(Item);
  const TPaysList& pays = *Item->Pays();
  if (pays.Get(0)->GraphType != 3) return;
  const int n = pays.Count();
  // Works from left to right on the flags as they change, so a cleared node no longer serves as a
  // neighbour. For 100, 200, 300, 400 with rated equal to nominal values and a Tolerance of 1,
  // position 1 is cleared against 0 and 2, then position 2 against 0 and 3. The two end pays are
  // never cleared.
  for (int i = 1; i <= n - 2; ++i) {
    TPay* p = pays.Get(i);
    if (!p->Node()) continue;
    int L = i - 1;
    while (L > 0 && !pays.Get(L)->Node()) --L;
    int R = i + 1;
    while (R < n - 1 && !pays.Get(R)->Node()) ++R;
    // The neighbouring nodes are measured by their rated value, the pay under test by its nominal
    // value, as the graph editor has always done.
    const double vL = pays.Get(L)->Val(), vR = pays.Get(R)->Val();
    const double expected = vL + double(i - L) * (vR - vL) / double(R - L);
    const double d = std::fabs(expected - p->NomVal());
    // The comparison is strict, so a Tolerance of 0 clears nothing. A Tolerance of -0.05 allows a
    // distance below 10 for a NomVal of 200, and none for a NomVal of 0.
    const bool clear = Tolerance >= 0 ? d < Tolerance : d < std::fabs(p->NomVal() * Tolerance);
    if (clear) p->SetNode(false);
  }
}

void EncodePayChanges(const TFinItem* Item, std::string& Text) {
  Text.clear();
  if (!Item || !Item->Pays()) return;
  std::string prev;
  for (const TPay* p : *Item->Pays()) {
    const std::string s = p->AsString();
    // Consecutive equal texts are written once: "x" for 2025 and 2026, then "y" for 2027, give
    // "0,x,2027,y".
    if (s == prev) continue;
    if (prev.empty())
      Text = "0," + s;
    else
      Text += "," + std::to_string(p->Year()) + "," + s;
    prev = s;
  }
}

// ---- other ----

double SumPayMonthlyValues(bool FromNow, const TPay* Pay) {
  if (!Pay || Pay->NomVal() == 0) return 0;
  TIndDblList months;
  months.SetAsString(Pay->Props());
  const TFinItem* fi = Pay->FinItem;
  TFPay mode = fi ? fi->FPay : FP_ALL;
  // FP_ENTRY defers to the item's entry; without an entry the mode falls back to FP_ALL.
  if (mode == FP_ENTRY) mode = (fi && fi->Entry()) ? fi->Entry()->FPay : FP_ALL;
  // The range starts at 0, so a value stored under month 0 counts as well, unless the cut below
  // moves the start.
  int first = 0, last = 12;
  // The current month is included. A pay in FP_END mode is not cut and keeps its full range.
  if (FromNow && Pay->Year() == CurYear && mode != FP_END) first = MonthOf(CurDate);
  // In the item's final year the months after its end are left out. With the current date in May
  // and the end in September of the same year, months 5 to 9 are summed; if the end lies before
  // the start, the loop does not run and the sum is 0.
  if (fi && YearOf(fi->dtEnd()) == Pay->Year()) last = MonthOf(fi->dtEnd());
  double sum = 0;
  for (int m = first; m <= last; ++m) sum += months.GetVal(m);
  return sum;
}

void ListPortfolioLinkedItems(TFinItemList& Items, TFinItem* Account) {
  Items.Clear();
  if (!Account) return;
  TModelData* md = Account->md;
  // A cached "0" skips the walk over the whole model; any other value scans again and refreshes
  // the cache. Items linked while it reads "0" are not found here until that value is changed.
  if (md && Account->SpecProps().Values("HasLinkedItems") != "0") {
    const std::int32_t id = Account->ItemID();
    md->ForEachItem([&](TFinItem* item) {
      // One condition for both settings, so an item naming the account in both is added once. Text
      // that is not a number reads as 0, so the match relies on the account having a non-zero ID.
      if (StrToIntDef(item->SpecProps().Values("PORTF"), 0) == id ||
          StrToIntDef(item->SpecProps().Values("PORTFTE"), 0) == id)
        Items.Add(item);
    });
    // Written before the donation item is added, so the cache speaks only for the two routing
    // settings.
    Account->SpecProps().SetValue("HasLinkedItems", Items.Empty() ? "0" : "1");
  }
  // The donation item is listed once: a second entry would gather its pays twice.
  const std::string wdiid = Account->SpecProps().Values("WDIID");
  // Independent of the cache: the donation item is found by its own ID even when the scan was
  // skipped.
  if (md && !wdiid.empty()) {
    TFinItem* don = md->FindByID(StrToIntDef(wdiid, 0));
    if (don && IsClass(don, icl::TDonShares) && Items.IndexOf(don) < 0) Items.Add(don);
  }
}

void CollectPayForParties(const TPay* P, TFinItem* Target, const TSharesList& Parties) {
  if (!P || !Target) return;
  for (int i = 0; i < Parties.Count(); ++i) {
    TParty* party = Parties.Get(i)->Party;
    const TPayer* e = party ? P->Find(party) : nullptr;
    if (!e || e->Share <= 0) continue;
    const double amount = P->Val() * e->Share / 100;
    if (amount <= 0) continue;
    // Adding 0 fetches the year's pay unchanged or creates an empty one, without payers copied
    // from a neighbouring year. It stands after the amount checks so that a pay to which nobody
    // contributes leaves no empty pay in Target.
    TPay* t = AddItemNomValByYear(Target, P->Year(), false, 0);
    // Nil means that Target has no pay list, so trying the remaining parties would be pointless.
    if (!t) return;
    t->AddAbsNomVal(party, amount);
    t->SetNode(true);
  }
}

void CollectPortfolioLinkedPays(const TFinItemList& Items, TFinItem* Target,
                                const TSharesList& Parties, bool AllHomeCosts) {
  if (!Target) return;
  // A target outside any account matches no routing setting (an empty text would match every
  // item that has none).
  const std::string IDText = Target->Parent() ? std::to_string(Target->Parent()->ItemID()) : "";
  const auto routed = [&](const TFinItem* item, const char* key) {
    return !IDText.empty() && item->SpecProps().Values(key) == IDText;
  };
  TLinkedPayCollector c(Target, Parties);
  for (int i = 0; i < Items.Count(); ++i) {
    TFinItem* item = Items.Get(i);
    if (!item) continue;
    c.NextItem();
    TFinItem* buySell = LinkedBuySell(item);
    // The first matching branch decides, so the order matters: an item in the home group is
    // handled here even if its class would fit a later branch. Where a branch also asks for
    // buy/sell pays, an item without them goes on to the later tests.
    if (LinkedInGroup(item, EGRP_HOME)) {
      const bool TE = routed(item, "PORTFTE");
      const bool PF = routed(item, "PORTF");
      if (AllHomeCosts || TE) {
        if (auto* a = ItemAs<TAsset>(item)) {
          c.AllPays(a->PayablePropertyTaxes);
          c.AllPays(a->OperatingExp);
        }
      }
      // The purchase counts only when the home itself is routed by "PORTF", and is left out when
      // AllHomeCosts asks for the running costs.
      if (HasPays(buySell) && PF && !AllHomeCosts) c.FirstPay(buySell);
    } else if (IsClass(item, icl::TAddition) && LinkedInGroup(item->Parent(), EGRP_HOME)) {
      c.AllPays(LinkedAdditions(item));
    } else if (LinkedInGroup(item, EGRP_VACATION)) {
      c.AllPays(item);
    } else if (LinkedInGroup(item, EGRP_VEHICLE) && HasPays(buySell)) {
      c.AllPays(buySell);
    } else if (LinkedInGroup(item, EGRP_PERSPROP) && HasPays(buySell)) {
      c.FirstPay(buySell);
      // If the additions role is the same child as buy/sell, the collector skips the first pay
      // here, as it was booked one line above.
      c.AllPays(LinkedAdditions(item));
    } else if (LinkedInGroup(item, EGRP_EDUCATION) || LinkedInGroup(item, EGRP_GIFT)) {
      c.AllPays(item);
    } else if (LinkedInGroup(item, EGRP_OTHERASSET) && HasPays(buySell)) {
      c.FirstPay(buySell);
    } else if (IsClass(item, icl::TDonShares)) {
      c.AllPays(item);
      if (auto* don = ItemAs<TDonShares>(item)) {
        // Frees pays owned by the linked item, so this routine changes more than Target. Pointers
        // to these pays held elsewhere are invalid afterwards.
        if (don->Expense) don->Expense->ClearPays();
        if (don->CG) don->CG->ClearPays();
      }
    } else if (IsClass(item, icl::TSpousalMortgage)) {
      if (auto* loan = ItemAs<TMortgage>(item); loan && loan->Prepayments) c.AllPays(loan->Prepayments);
    } else if (IsClass(item, icl::TInsurance)) {
      if (auto* p = ItemAs<TInsurance>(item)) c.AllPays(p->Expense);
    } else if (IsClass(item, icl::TJQDebt)) {
      // buySell may be nil or without pays here; AllPays then gathers nothing.
      c.AllPays(buySell);
    }
  }
}

}  // namespace zq
