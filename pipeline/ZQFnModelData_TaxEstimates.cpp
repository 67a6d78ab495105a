// Value changes booked into the balance while an engine runs, the deferred taxes of a
// corporation's assets, and the quick income tax and marginal rate of one jurisdiction.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnAutoPayUtil.h"
#include "platform/ZQDateTime.h"

namespace zq {

using namespace autopay;

namespace {

// Empty pieces are kept: "a,,b" gives three tokens and an empty string gives one empty token. The
// booking loop therefore skips empty tokens itself.
std::vector<std::string> SplitTokens(const std::string& s, char sep) {
  std::vector<std::string> r;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      r.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  r.push_back(cur);
  return r;
}

}  // namespace

void TModelData::ChangeBalanceValues(std::int32_t aYear, const TFinItemList& ss, bool JustOneYear) {
  TStringList l;
  for (TFinItem* fi : ss) l.AddObject(fi->Name(), ItemObject(fi));
  ChangeBalanceValues(aYear, l, true, false, JustOneYear);
}

// Books differences instead of whole amounts. The account named after an entry's ID remembers what
// each person and item had before, the pays give the new figures, and only New - Old goes on to
// the ledger accounts the entry lists.
void TModelData::ChangeBalanceValues(std::int32_t aYear, TStringList& ss, bool, bool AddSelfItem,
                                     bool JustOneYear) {
  if (!Balance) return;
  TBalance& b = *Balance;
  // The count is fixed before the loop because credit lines found under portfolios are appended to
  // the same list. The main loop below reads Count() afresh and so handles the appended ones too.
  const int n = ss.Count();
  for (int i = 0; i < n; ++i) {
    TFinItem* x = LineItem(ss, i);
    if (!Kind(x, icl::TPortfolioX)) continue;
    for (TFinItem* c : x->Children)
      if (Kind(c, icl::TLineOfCredit)) ss.AddObject(c->Name(), ItemObject(c));
  }
  const bool corpOrTrust = FProduct == PROD_RJ || FProduct == PROD_GQ;
  std::vector<TParticipant*> counted;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    const int st = p->fStatus;
    if (st == 1 || st == 2 || st == 3 || st == 20 || (FProduct == PROD_GQ && st == 40)) counted.push_back(p);
  }
  // An entry ID is booked once per call, because every item found for it is summed together. A
  // second pass over the same entry would find nothing new to add.
  std::set<std::int32_t> handled;
  for (int i = 0; i < ss.Count(); ++i) {
    TFinItem* x = LineItem(ss, i);
    // The children are copied out, so that the item itself can join the candidates without
    // changing the tree.
    std::vector<TFinItem*> cand(x->Children.begin(), x->Children.end());
    const bool hasPays = x->Pays() && x->Pays()->Count() > 0;
    if (KindOfAny(x, {icl::TBankAccount, icl::TCreditCard, icl::TRevMortgage}) || (AddSelfItem && hasPays) ||
        x->Children.Count() == 0)
      cand.push_back(x);
    for (TFinItem* c : cand) {
      // The swap to the first child comes before the ID is read, so the exclusion, account and
      // duplicate tests below all apply to the child.
      if (EntryID(c) == 2291 && c->Children.Count() > 0) c = c->Children.Get(0);
      const std::int32_t eid = EntryID(c);
      if (eid == -2321 || c->isExclude() || c->Accounts().empty() || handled.count(eid)) continue;
      handled.insert(eid);
      TFinItemList l;
      FindByEntryID(&l, {eid}, false);
      std::vector<TFinItem*> items = Items(l);
      // The search result may lack the candidate itself; it is added so that its pays always
      // count.
      if (std::find(items.begin(), items.end(), c) == items.end()) items.push_back(c);
      // At least two years are booked: aYear 2030 with JustOneYear covers 2030 and 2031. Otherwise
      // the range stretches to the latest end or pay year among the items, except while
      // DoingAutoWD acts on anything but a mortgage.
      std::int32_t last = aYear + 1;
      if (!JustOneYear && !(DoingAutoWD.Act && !Kind(x, icl::TMortgage)))
        for (TFinItem* it : items) last = std::max({last, std::int32_t(YearOf(it->dtEnd())), it->GetLastPayYear()});
      std::string accounts = c->Accounts();
      // The account list comes from the first candidate of the entry. If another item of the same
      // entry lists B125s8860, it is added here, since the other items' lists are not used for the
      // ledger tokens.
      if (FProduct == PROD_RJ && eid == -8260 && accounts.find("B125s8860") == std::string::npos &&
          std::any_of(items.begin(), items.end(),
                      [](TFinItem* it) { return it->Accounts().find("B125s8860") != std::string::npos; }))
        accounts += ",B125s8860";
      const std::string accName = std::to_string(eid);
      TAccount* acc = b.Find(accName);
      if (!acc) acc = b.Add(accName, accounts);
      const std::vector<std::string> tokens = SplitTokens(accounts, ',');
      for (std::int32_t Y = aYear; Y <= last; ++Y) {
        TAccountDate* rec = acc->FindOrAdd(Y);
        for (TParticipant* P : counted) {
          const std::int32_t pid = P->ID;
          // The old total must be read before SumVal changes it below.
          const double Old = rec->FindVal(pid);
          double New = 0, T[5] = {0, 0, 0, 0, 0};
          for (TFinItem* it : items) {
            if (it->Accounts().empty()) continue;
            // Read before the item is booked again, because v - oldItem is the change handed to
            // the settlors.
            const double oldItem = rec->GetPeopleFinItemVal(pid, it->ItemID());
            TPay* pay = it->PayByYear(Y);
            const double s = pay ? pay->ShareVal(pid) : 0;
            double v = 0;
            // With no pay or no positive share, a zero is booked only where an amount stood
            // before. That reverses a pay that has gone without creating empty records for items
            // that never had one.
            if (!pay || !(s > 0)) {
              if (oldItem != 0) rec->AddFinItem(pid, 0, it->ItemID(), false, -1);
            } else {
              // Shares are percentages: a pay of 200 with a share of 50 adds 100 to New, and a
              // property value of 80 adds 40 to its total in T.
              for (int k = 1; k <= 4; ++k) T[k] += s * pay->PropsVal(k) / 100;
              v = pay->Val() * s / 100;
              New += v;
              rec->AddFinItem(pid, v, it->ItemID(), false, -1);
            }
            // This runs per item and ahead of the New == Old test. If one item falls by 100 and
            // another rises by 100, the total is unchanged but both changes still reach the
            // settlors.
            if (FProduct == PROD_GQ) {
              if (accounts.find(",I_") != std::string::npos || accounts.find(",I1_") != std::string::npos)
                AddToSettlorsIncomeExpenses("I1", Y, P, it, v - oldItem, 0);
              else if (accounts.find(",E_") != std::string::npos)
                AddToSettlorsIncomeExpenses("E1", Y, P, it, v - oldItem, 0);
            }
          }
          if (New == Old) continue;
          rec->SumVal(pid, New - Old);
          // Taken by value because ExtractAccount rewrites the token further down.
          for (std::string A : tokens) {
            if (A.empty()) continue;
            double N = New, O = Old;
            if (corpOrTrust) {
              // A token such as "#X:2" books property total T[2] in place of the pay value. The
              // entry's account does not hold those totals, so the old figure is read from the
              // target account in the balance.
              if (A[0] == '#') {
                const std::vector<std::string> parts = SplitTokens(A, ':');
                if (parts.size() > 1 && parts[1].size() == 1 && parts[1][0] >= '1' && parts[1][0] <= '4') {
                  N = T[parts[1][0] - '0'];
                  O = b.FindVal(TEntries::ExtractAccount(A), Y, pid, 0);
                }
              }
              A = TEntries::ExtractAccount(A);
            }
            const double d = N - O;
            // Some accounts have a twin that must move by the same amount: "L" also books "L1",
            // and "I_PF" also books "I1_PF". The twins of "A" and "E_E" apply only to the two
            // products tested by corpOrTrust.
            if (A == "L" || A == "E" || A == "I" || A == "JTWROSxS") b.SummOrAddDate(A + "1", Y, pid, d);
            if (A != "A1_PF" && A != "FA1_PF") b.SummOrAddDate(A, Y, pid, d);
            if (A == "I_PF") b.SummOrAddDate("I1_PF", Y, pid, d);
            if (corpOrTrust && A == "A") b.SummOrAddDate("A1", Y, pid, d);
            if (corpOrTrust && A == "E_E") b.SummOrAddDate("E1_E", Y, pid, d);
          }
        }
      }
    }
  }
}

// Collects the items of entry -2337 and the qualifying items below top-level items whose party is
// -1, then books them in one call. AddSelfItem is true there, so an item with pays of its own is
// booked along with its children.
void TModelData::ChangeJointExpensesItemsBalanceValues(std::int32_t aYear) {
  TFinItemList joint;
  FindByEntryID(&joint, {-2337}, false);
  TStringList ss;
  for (TFinItem* fi : joint) ss.AddObject(fi->Name(), ItemObject(fi));
  // Walks the subtree with its own stack and stops at the first item that lists account E, so a
  // parent qualifies through a descendant.
  auto listsE = [](TFinItem* fi) {
    std::vector<TFinItem*> st{fi};
    while (!st.empty()) {
      TFinItem* c = st.back();
      st.pop_back();
      if (TEntries::AccountIn("E", c->Accounts())) return true;
      for (TFinItem* k : c->Children) st.push_back(k);
    }
    return false;
  };
  auto qualifies = [&](TFinItem* fi) {
    if (!fi->oEntry) return false;
    const TItemClass c = ItemClassForEntry(fi->oEntry);
    // A plain TFinItem must have pays of its own and a positive entry ID. Any other class except
    // the asset header needs only the account E.
    if (c == TFinItem::ClassInfo())
      return fi->Pays() && fi->Pays()->Count() > 0 && fi->oEntry->EntryID > 0 && listsE(fi);
    return c != ItemClassOf(icl::TAssetHeader) && listsE(fi);
  };
  for (int i = 0; i < Count(); ++i) {
    TFinItem* top = Get(i);
    if (top->GetPartyId() != -1) continue;
    std::vector<TFinItem*> st{top};
    while (!st.empty()) {
      TFinItem* fi = st.back();
      st.pop_back();
      if (qualifies(fi) && ss.IndexOfObject(ItemObject(fi)) < 0) ss.AddObject(fi->Name(), ItemObject(fi));
      // Children are pushed last to first so that they are popped in their own order. Order
      // matters because the first candidate of an entry supplies its account list.
      for (int k = fi->Children.Count() - 1; k >= 0; --k) st.push_back(fi->Children.Get(k));
    }
  }
  ChangeBalanceValues(aYear, ss, true, true, false);
}

namespace {

// The pays and settings of an item and its subtree, given back when the guard goes.
class TItemsStateGuard {
public:
  // Must run before the items are changed. The pays are cloned, as the originals are cleared when
  // the state is given back.
  void Keep(TFinItem* fi) {
    std::vector<TFinItem*> st{fi};
    while (!st.empty()) {
      TFinItem* c = st.back();
      st.pop_back();
      TState s{c, c->SpecProps().Text(), {}};
      if (c->Pays())
        for (TPay* p : *c->Pays()) s.Pays.push_back(p->Clone());
      fStates.push_back(std::move(s));
      for (TFinItem* k : c->Children) st.push_back(k);
    }
  }
  // Each item has its own try block, so a failure on one neither stops the others nor lets an
  // exception leave the destructor.
  ~TItemsStateGuard() {
    for (TState& s : fStates) {
      try {
        s.Item->ClearPays();
        for (auto& p : s.Pays) s.Item->AddPay(std::move(p));
        s.Item->SpecProps().SetText(s.Props);
        // Decoding has to follow SetText, so that it reads the settings just given back and not
        // those of the trial sale.
        s.Item->DecodeSpecProps();
        // The disposition records are read again from the settings given back, so that the
        // measured sale is not left in the item's records.
        s.Item->ClearDSPBenefList();
        s.Item->fDSPBenefList.reset();
      } catch (...) {
      }
    }
  }

private:
  struct TState {
    TFinItem* Item;
    std::string Props;
    std::vector<std::unique_ptr<TPay>> Pays;
  };
  std::vector<TState> fStates;
};

}  // namespace

// Measures each year's deferred tax as the rise in the corporation's E1_IT when its assets are
// sold. A baseline of 10,000 and 16,000 with the sales give a pay of 6,000.
void TModelData::CalcDeferredTaxes(TCorporation* Corp, TFinItem* FinItem) {
  if (!Corp || !FinItem || !Balance) return;
  FinItem->ClearPays();
  const TDoingRec saved = DoingDeferredTaxesCalc;
  struct TRestore {
    TDoingRec& r;
    const TDoingRec& s;
    ~TRestore() { r = s; }
  } restore{DoingDeferredTaxesCalc, saved};
  DoingDeferredTaxesCalc.Act = true;
  // The baseline is calculated with year -1 and locked as OldBalance before any sale, since every
  // later year is compared with it.
  DoingDeferredTaxesCalc.Year = -1;
  CalcBalance(-1, true, false, true, -1);
  LockOldBalance();
  TFinItemList l;
  FindByClassInheritsOwned(&l, Classes({icl::TAsset, icl::TPortfolioX}), Corp->ID, false);
  const std::vector<TFinItem*> assets = Items(l);
  // The sales are measured, never kept: the items and the balance come back on every path.
  struct TBalanceBack {
    TModelData* md;
    ~TBalanceBack() {
      try {
        if (md->OldBalance) md->Balance.reset(md->OldBalance->Clone(md, true, -1).release());
      } catch (...) {
      }
    }
  } balanceBack{this};
  // Declared after balanceBack and therefore destroyed before it: the items come back first, then
  // the balance, and DoingDeferredTaxesCalc last.
  TItemsStateGuard items;
  // All assets are kept before the first one is prepared for sale, so no snapshot can contain an
  // effect of the sales.
  for (TFinItem* a : assets) items.Keep(a);
  for (TFinItem* a : assets) autopay::BeforeSellAsset(a);
  for (std::int32_t Y = Corp->GetCurrentYear(); Y <= Corp->OutputUntil; ++Y) {
    DoingDeferredTaxesCalc.Year = Y;
    // Nothing resets the items between years; they are given back only when the guard goes.
    for (TFinItem* a : assets) autopay::SellAsset(a, Y);
    CalcBalance(Y, true, false, true, -1);
    TPay* p = FinItem->PayByYearEx(Y);
    if (!p) continue;
    p->SetNomVal(Balance->FindVal("E1_IT", Y, Corp->ID, 0) - OldBalance->FindVal("E1_IT", Y, Corp->ID, 0));
    p->Clear();
    // The corporation carries the whole amount, as a share of 100 percent.
    p->AddShare(Corp, 100);
    p->SetNode(true);
  }
}

namespace {

struct TJurisdiction {
  std::int32_t ProvinceID;
  const TTaxValue* BPA;
};

// Gives null for a code not in the table, which the caller reads as the federal level. Code 893 is
// absent because the caller deals with it first.
const TTaxValue* ProvinceBPA(std::int32_t ProvinceID) {
  static const TJurisdiction table[] = {
      {885, &ABBasicPersonalAmount}, {886, &BCBasicPersonalAmount}, {887, &MBBasicPersonalAmount},
      {888, &NBBasicPersonalAmount}, {889, &NLBasicPersonalAmount}, {890, &NSBasicPersonalAmount},
      {892, &ONBasicPersonalAmount}, {894, &QCBasicPersonalAmount}, {895, &SKBasicPersonalAmount},
      {5613, &NTBasicPersonalAmount}, {5614, &NUBasicPersonalAmount}, {5615, &YTBasicPersonalAmount},
  };
  for (const TJurisdiction& j : table)
    if (j.ProvinceID == ProvinceID) return j.BPA;
  return nullptr;
}

}  // namespace

// Takes the bracket tax and subtracts a credit of the lowest rate times the basic personal amount.
// At a lowest rate of 15% and an amount of 10,000 the credit is 1,500, so an income of 8,000 taxed
// at 1,200 ends at zero, not below.
double TModelData::EstimateIncTax(double Val, std::int32_t, std::int32_t Year, std::int32_t ProvinceID) {
  // Written as a negated test so that a NaN also gives 0.
  if (!(Val > 0)) return 0;
  const TTaxBrackets& br = GetBracketsByTaxCode(ProvinceID);
  const double tax = br.ApplyRates(Val, Year, &GovInflRate());
  const double lowest = BracketRate(br, 0, Year);
  if (ProvinceID == 885) return MaxZero(tax);
  // This code is the one whose personal amount is inflated to the year asked for.
  if (ProvinceID == 893) return MaxZero(tax - lowest * InflateTaxValue(PEBasicPersonalAmount, Year));
  const TTaxValue* bpa = ProvinceBPA(ProvinceID);
  // An unlisted code is the federal level; the amounts are taken as stored (Nova Scotia's is its
  // 2024 figure in every year).
  return MaxZero(tax - lowest * (bpa ? bpa->fDefValue : FedBasicPersonalAmount.fDefValue));
}

// Uses the combined brackets, while EstimateIncTax applies those of the single code passed in. The
// result is the rate at Val, not an amount of tax.
double TModelData::GetMarginalTaxRate(double Val, std::int32_t Year, std::int32_t ProvinceID) {
  if (!(Val > 0)) return 0;
  return GetCombinedBracketsByTaxCode(ProvinceID).GetTaxRate(Val, Year, &GovInflRate());
}

}  // namespace zq
