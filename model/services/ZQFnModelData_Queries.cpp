// Questions the withdrawal lists and the recalculation ask of the plan: which entries finance,
// which items are education expenses; the group recalculations run before a projection (fees,
// retirement plans, corporate class assets, living expenses); the copy of the previous balance.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <cstdlib>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_Config.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "model/ZQFnCurrent.h"
#include "platform/ZQFormat.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnAutoPayItems.h"

namespace zq {

using namespace autopay;

// An annuity is ruled out for the mortgage test alone; the other four classes, with their
// descendants, count as financing whatever else they inherit from. A null entry finances nothing.
bool TModelData::IsFinancingEntry(const TEntry* Entry) {
  if (!Entry) return false;
  const TItemClass c = ItemClassForEntry(Entry);
  auto is = [&](icl::TItemClassId id) { return c->InheritsFrom(ItemClassOf(id)); };
  return (is(icl::TMortgage) && !is(icl::TAnnuity)) || is(icl::TRevMortgage) || is(icl::TLineOfCredit) ||
         is(icl::TInsBLoan) || is(icl::TGMWP);
}

// Three entries count by their number whatever their class; others must be of the education
// expense class or descend from it. An item without an entry is no education use.
bool TModelData::IsEducationCashUse(const TFinItem* Item) const {
  if (!Item || !Item->oEntry) return false;
  const std::int32_t id = Item->oEntry->EntryID;
  return id == 1549 || id == 1553 || id == 1557 ||
         ItemClassForEntry(Item->oEntry)->InheritsFrom(ItemClassOf(icl::TEducationExpense));
}

// The fee is worked out from the portfolio, so the parent is passed on and not the fee item. A fee
// item without a parent, or under something other than a portfolio, is passed over.
void TModelData::CalculateAllPortfoliosFees() {
  TFinItemList l;
  FindByClass(&l, Classes({icl::TPortfolioFees}), false);
  for (TFinItem* fi : Items(l))
    if (Exactly(fi, {icl::TPortfolioFees}) && fi->Parent() && Kind(fi->Parent(), icl::TPortfolio))
      autopay::CalculateManagementFee(fi->Parent());
}

// Takes in descendants of the retirement plan class, unlike the neighbouring recalculations, which
// keep to one exact class.
void TModelData::ReCalcRetPlans() {
  TFinItemList l;
  FindByClassInherits(&l, Classes({icl::TRetPlan}), false);
  for (TFinItem* fi : Items(l)) autopay::ApplyRate(fi);
}

void TModelData::ReCalculateRJAssetClasses() {
  TFinItemList l;
  FindByClass(&l, Classes({icl::TRJClassAsset}), false);
  for (TFinItem* fi : Items(l))
    if (Exactly(fi, {icl::TRJClassAsset})) autopay::ApplyRate(fi);
}

// The recalculation comes from running FinishEdit on the living expense items, as though an edit
// had just ended. ExploreSavings calls this before it reads the balance.
void TModelData::GeneralExpRecalc() {
  TFinItemList l;
  FindByClass(&l, Classes({icl::TLSExp}), false);
  for (TFinItem* fi : Items(l))
    if (Exactly(fi, {icl::TLSExp})) fi->FinishEdit();
}

// Starts from P's rate times the portfolio value, then corrects it for items whose fee is borne in
// other proportions than their value is held. Items without a fee child, a value source or a pay
// in the year add nothing.
double TModelData::GetAdditionalPayesFees(TParticipant* P, const TSharesList& slFeeKoefs, std::int32_t Year,
                                          double PortfoliosVal, double& TaxDedFees) {
  TaxDedFees = 0;
  double R = slFeeKoefs.ShareVal(P) * PortfoliosVal;
  TFinItemList l;
  FindByEntryID(&l, {948, 1239, 1307, 1375, 5098, 6105, 2231, 2232, 2333, 6245}, false);
  for (TFinItem* fi : Items(l)) {
    TFinItem* fee = autopay::ManagementFeeChild(fi);
    if (!fee) continue;
    // The value comes from the ownership record for entry 948 or when its accounts mention PRFALL;
    // otherwise it comes from the item's total value child.
    TFinItem* from = fi->Ownership && (fi->Ownership->Accounts().find("PRFALL") != std::string::npos ||
                                       EntryID(fi) == 948)
                         ? fi->Ownership
                         : autopay::RoleChild(fi, TAutoPayChild::TotalValue);
    TPay* pay = from ? from->PayByYear(Year) : nullptr;
    if (!pay) continue;
    TSharesList payers;
    const std::string manual = autopay::ManualPayers(fee);
    // Without manual payers the fee follows the shares of the value itself, so D below is 0 and
    // the item needs no correction.
    if (manual.empty()) payers.CopySharesFrom(pay);
    else payers.SetAsString(manual, Participants);
    // Percentage points of the fee P bears beyond P's share of the value: bearing 70 while holding
    // 50 gives 20. A negative D lowers the result at P's own rate; a positive one raises it at the
    // rates of the other holders.
    const double D = payers.ShareVal(P) - pay->ShareVal(P);
    if (D == 0) continue;
    for (int k = 0; k < pay->Count(); ++k) {
      const TPayer* x = pay->Get(k);
      const bool isP = x->Party == P;
      if ((D < 0 && isP) || (D > 0 && !isP))
        R += std::max(0.0, pay->Val()) * (D / 100) * slFeeKoefs.ShareVal(x->Party) * x->Share / 100;
    }
  }
  // Deductibility is all or nothing: either the whole result is reported in TaxDedFees or the 0
  // set at the start stays.
  if (PortFeeTaxDed) TaxDedFees = R;
  return R;
}

// Builds a single line: three leading tokens, then a token and a rounded sum over the parties for
// each year visited. The list stays empty when there is no balance or the account is not in it.
void TModelData::ExploreSavingsTopLevel(TStringList& ssSavings, const std::string& sTopAcc, TParticipant* P,
                                        std::int32_t FromYear, std::int32_t YearsNumber, std::int32_t YearsFilter,
                                        const std::string& Tkn) {
  ssSavings.Clear();
  if (!Balance) return;
  std::vector<TParticipant*> parties;
  if (P) {
    parties.push_back(P);
  } else {
    // Without a given party the values of both principals are added together.
    TParticipant *p1 = nullptr, *p2 = nullptr;
    GetPrincParties(p1, p2);
    for (TParticipant* p : {p1, p2})
      if (p) parties.push_back(p);
  }
  // "L" is looked up as it stands; any other top account takes a "1", so "E" becomes "E1".
  const std::string acc = sTopAcc == "L" ? sTopAcc : sTopAcc + "1";
  if (!Balance->Find(acc)) return;
  std::int32_t lastLife = 0;
  for (TParticipant* p : parties) lastLife = std::max(lastLife, std::int32_t(p->LifeExpYear()));
  // The range ends at the longest life among the parties. From 2030 for 10 years gives 2039, or
  // 2035 if nobody lives beyond that.
  const std::int32_t last = std::min(FromYear + YearsNumber - 1, lastLife);
  std::string line = Tkn + Tkn + Tkn;
  // The step is at least 1, so a zero or negative filter cannot keep the loop from ending.
  for (std::int32_t y = FromYear; y <= last; y += std::max(1, YearsFilter)) {
    double v = 0;
    for (TParticipant* p : parties) v += Balance->FindVal(acc, y, p->ID, 0);
    line += Tkn + std::to_string(static_cast<long long>(std::nearbyint(v)));
  }
  ssSavings.Add(line);
}

namespace {

// Keeps the first n parts between underscores: "E1_H_E" with n 2 gives "E1_H". A name with fewer
// parts comes back whole.
std::string FirstParts(const std::string& Acc, int n) {
  std::string r;
  int parts = 0;
  for (char c : Acc) {
    if (c == '_' && ++parts == n) break;
    r += c;
  }
  return r;
}

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// Tokens count from 1. In a savings row they are group, year, party index, shown account, its
// first two parts, its first three parts, value and kind.
std::string Field(const std::string& Line, int n) { return GetNthToken(Line, ",", n); }

// Rounds half up to two decimals, negative values 0.
double Percent2(double v) { return v > 0 ? std::floor(v * 100 + 0.5) / 100 : 0; }

}  // namespace

// Fills the list with one row per group, year, party, shown account and source object. The party
// field is the position among the parties kept by the filters, not an ID, so a reader must apply
// the same filters to map it back.
void TModelData::ExploreSavings(TStringList& ssSavings, std::int32_t YearFrom, std::int32_t YearTo,
                                const std::string& sAccI, const std::string& sAccE, std::int32_t PartyID,
                                bool Deflate, bool PrincOnly, bool ItemizeHMExp, bool AddTaxRate) {
  GeneralExpRecalc();
  std::vector<TParticipant*> parties;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if ((PrincOnly && p->fStatus != PEOPLE_PRT) || (PartyID != -1 && p->ID != PartyID)) continue;
    parties.push_back(p);
  }
  ssSavings.Clear();
  if (!Balance) return;
  TEntries* chart = FEntries ? FEntries : CurEntries;
  auto prefix = [](const std::string& a) { return (a == "I" || a == "E") ? a + "1_" : a + "_"; };
  const std::vector<std::string> inc{prefix(sAccI), sAccI + "1_"}, exp{prefix(sAccE), sAccE + "1_"};
  auto startsAny = [](const std::string& s, const std::vector<std::string>& ps) {
    return std::any_of(ps.begin(), ps.end(), [&](const std::string& p) { return StartsWith(s, p); });
  };
  auto known = [&](const std::string& a) -> const TAcc* { return chart ? chart->lAcc.Find(a) : nullptr; };
  auto deflate = [&](std::int32_t y, double v) {
    return Deflate ? DiscountByValueOverTime(CurYear + 1, y, &InflRate(), v) : v;
  };
  // Adds to the row with the same key and object if there is one, otherwise appends. A row of 500
  // that gets 200 more becomes 700, so several values of one item do not make several rows.
  auto addRow = [&](const std::string& key, const std::string& acc, double v, TObject* obj, const char* kind) {
    for (int i = 0; i < ssSavings.Count(); ++i) {
      const std::string& l = ssSavings.Strings(i);
      if (ssSavings.Objects(i) == obj && StartsWith(l, key)) {
        const std::string rest = l.substr(key.size());
        const double old = StrToFloatDefDot(GetNthToken(rest, ",", 3), 0);
        ssSavings.SetString(i, key + FirstParts(acc, 2) + "," + FirstParts(acc, 3) + "," +
                                   FloatToStrDot(old + v) + "," + kind);
        return;
      }
    }
    ssSavings.AddObject(key + FirstParts(acc, 2) + "," + FirstParts(acc, 3) + "," + FloatToStrDot(v) + "," + kind, obj);
  };
  for (int ai = 0; ai < Balance->Count(); ++ai) {
    const std::string& N = Balance->Strings(ai);
    TAccount* A = Balance->GetAccount(ai);
    // This entry is left out here because the pass after the loop writes it under A1_PC from its
    // items' pays.
    if (N == "-6517") continue;
    // Accounts with a numeric name belong to an entry and are split by item; a textual name gives
    // 0 and is treated as a chart account.
    const std::int32_t entryNo = StrToIntDef(N, 0);
    std::string group, rowAcc, deepest;
    bool itemRows = false;
    if (entryNo != 0) {
      std::vector<std::string> accs;
      std::string t;
      // The added comma closes the last account, so it needs no handling after the loop.
      for (char c : A->Accounts + ",") {
        if (c != ',') {
          t += c;
          continue;
        }
        if (!t.empty()) accs.push_back(TEntries::ExtractAccount(t));
        t.clear();
      }
      // True means the account belongs to this side, even if no row results because its deepest
      // known account does not lead to items. In that case group stays empty and the expense side
      // is not tried.
      auto pick = [&](const std::string& g, const std::vector<std::string>& ps) {
        if (!TEntries::AccountIn(g, A->Accounts) &&
            std::none_of(accs.begin(), accs.end(), [&](const std::string& a) { return startsAny(a, ps); }))
          return false;
        std::vector<std::string> found;
        for (const std::string& a : accs)
          if (startsAny(a, ps) && known(a)) found.push_back(a);
        if (found.empty() || known(found.back())->NextLvl != "I") return true;
        group = g;
        rowAcc = found.size() >= 2 ? found[1] : found[0];
        deepest = found.back();
        return true;
      };
      if (!pick(sAccI, inc)) pick(sAccE, exp);
      itemRows = !group.empty();
    } else if ((startsAny(N, inc) || startsAny(N, exp)) && !StartsWith(N, "E1_IT_T1_") && !StartsWith(N, "E1_IT_T2_")) {
      const TAcc* k = known(N);
      // Only accounts with nothing below them make rows, since a parent's value would repeat its
      // children's. The two tax accounts are the exception: they are shown whole and their
      // sub-accounts were shut out above.
      if (!k || k->NextLvl.empty() || N == "E1_IT_T1" || N == "E1_IT_T2") {
        group = startsAny(N, inc) ? sAccI : sAccE;
        rowAcc = deepest = N;
      }
    }
    if (group.empty()) continue;
    const std::string shown = ItemizeHMExp && rowAcc == "E1_H_E" ? deepest : rowAcc;
    for (std::int32_t y = YearFrom; y <= YearTo; ++y) {
      TAccountDate* d = A->Find(y);
      if (!d) continue;
      for (std::size_t pi = 0; pi < parties.size(); ++pi) {
        const std::int32_t pid = parties[pi]->ID;
        const std::string key = group + "," + std::to_string(y) + "," + std::to_string(pi) + "," + shown + ",";
        if (!itemRows) {
          const double v = d->FindVal(pid);
          // The account pointer serves here only as an identity for merging. Kind "A" marks such
          // rows and "I" those whose object is an item, so check the kind before using the object.
          if (std::fabs(v) >= 1 || N == "E1_IT_T2")
            addRow(key, shown, deflate(y, std::nearbyint(v)), reinterpret_cast<TObject*>(A), "A");
          continue;
        }
        // The sums must be built for this party first, as the loop below reads FinItemSums.
        d->SumFinVals(pid, this);
        if (!d->FinItemSums) continue;
        for (const auto& s : *d->FinItemSums) {
          if (std::fabs(s->Val()) < 1) continue;
          TFinItem* fi = FindByID(s->FinItemID, true);
          TPay* pay = fi ? fi->PayByYear(y) : nullptr;
          const double v = deflate(y, std::nearbyint(TEntries::DecodeAccVal(
                                          FProduct, rowAcc, A->Accounts, s->Val(), pay ? pay->Props() : "", GetCGRATE(y))));
          if (std::fabs(v) < 1) continue;
          addRow(key, shown, v, ItemObject(fi), "I");
        }
      }
    }
  }
  TFinItemList pc;
  FindByEntryID(&pc, {-6517}, false);
  for (TFinItem* fi : pc)
    for (std::int32_t y = YearFrom; y <= YearTo; ++y) {
      TPay* pay = fi->PayByYear(y);
      if (!pay) continue;
      for (std::size_t pi = 0; pi < parties.size(); ++pi) {
        // Shares are percentages: a pay of 1000 with a share of 40 gives 400 before deflation.
        const double s = pay->ShareVal(parties[pi]->ID);
        if (!(s > 0)) continue;
        addRow("A," + std::to_string(y) + "," + std::to_string(pi) + ",A1_PC,", "A1_PC",
               deflate(y, std::nearbyint(pay->Val() * s / 100)), ItemObject(fi), "I");
      }
    }
  if (!AddTaxRate) return;
  for (std::int32_t y = YearFrom; y <= YearTo; ++y)
    for (std::size_t pi = 0; pi < parties.size(); ++pi) {
      TParticipant* p = parties[pi];
      const double ti = Balance->FindVal("TI1", y, p->ID, 0);
      // Skips years without positive income, which also keeps the division below from a zero
      // divisor.
      if (!(ti > 0)) continue;
      const std::string k = "E," + std::to_string(y) + "," + std::to_string(pi) + ",";
      // Two tax amounts over income: 12000 and 8000 on 80000 give 0.25, written as 25.
      const double avg = (Balance->FindVal("E1_IT_T1_F", y, p->ID, 0) + Balance->FindVal("E1_IT_T1_P", y, p->ID, 0)) / ti;
      addRow(k + "E1_IT_T1ATR,", "E1_IT_T1ATR", Percent2(avg * 100), nullptr, "A");
      // The province comes from the current model's residences when there is one, otherwise from
      // this model's; without residence records it is 0.
      TModelData* cur = CurrentModel ? CurrentModel : this;
      const std::int32_t prov = cur->Residences ? cur->Residences->Find(p->ID, y, true) : 0;
      addRow(k + "E1_IT_T1MTR,", "E1_IT_T1MTR", Percent2(GetMarginalTaxRate(ti, y, prov) * 100), nullptr, "A");
    }
}

// Folds row Ind into the nearest earlier row with the same object and first four fields, then
// deletes it. Later rows move up by one, so a caller walking the list should go from the end.
// Without a match nothing changes.
void TModelData::SumSavings(TStringList& ssSavings, int Ind) {
  if (Ind < 0 || Ind >= ssSavings.Count()) return;
  const std::string& line = ssSavings.Strings(Ind);
  const std::string head = Field(line, 1) + "," + Field(line, 2) + "," + Field(line, 3) + "," + Field(line, 4);
  for (int i = Ind - 1; i >= 0; --i) {
    const std::string& l = ssSavings.Strings(i);
    if (ssSavings.Objects(i) != ssSavings.Objects(Ind) ||
        Field(l, 1) + "," + Field(l, 2) + "," + Field(l, 3) + "," + Field(l, 4) != head)
      continue;
    const double sum = StrToFloatDefDot(Field(l, 7), 0) + StrToFloatDefDot(Field(line, 7), 0);
    ssSavings.SetString(i, head + "," + Field(l, 5) + "," + Field(l, 6) + "," + FloatToStrDot(sum) + "," + Field(l, 8));
    ssSavings.Delete(Ind);
    return;
  }
}

// Lists items having a positive value for the wanted people on any date of a matching account.
// Without a party both principals are searched.
void TModelData::ListFinItemsForAccount(std::int32_t PartyID, const std::string& AccountID,
                                        TStringList& ssSearchList) {
  ssSearchList.Clear();
  if (!Balance) return;
  std::vector<std::int32_t> people;
  if (PartyID != -1) {
    people.push_back(PartyID);
  } else {
    TParticipant *p1 = nullptr, *p2 = nullptr;
    GetPrincParties(p1, p2);
    for (TParticipant* p : {p1, p2})
      if (p) people.push_back(p->ID);
  }
  // The account is also tried with every "1" removed, so "E1_H" matches entries that name "E_H".
  std::string without1;
  for (char c : AccountID)
    if (c != '1') without1 += c;
  for (int i = 0; i < Balance->Count(); ++i) {
    const TAccount* a = Balance->GetAccount(i);
    if (!TEntries::AccountIn(AccountID, a->Accounts) && !TEntries::AccountIn(without1, a->Accounts)) continue;
    for (const auto& d : *a)
      for (const auto& v : d->FinItemVals) {
        if (!(v->Val() > 0) || std::find(people.begin(), people.end(), v->PeopleID) == people.end()) continue;
        TFinItem* fi = FindByID(v->FinItemID);
        // The chart item stands in for the item found, so several items may lead to the same line;
        // the IndexOf test keeps one.
        if (fi) fi = ChartItem(fi);
        if (!fi) continue;
        const std::string id = std::to_string(fi->ItemID());
        const std::string line = ItemSearchLbl(fi) + "|" + std::to_string(EntryID(fi)) + ";" + id + ";" + id;
        if (ssSearchList.IndexOf(line) < 0) ssSearchList.AddObject(line, ItemObject(fi));
      }
  }
  ssSearchList.Sort();
}

// The flag is set before copying and stays set if the copy fails. A failed clone is swallowed and
// leaves the earlier OldBalance in place; with no balance the old copy is dropped.
void TModelData::LockOldBalance() {
  fLockOldBalance = true;
  try {
    if (Balance) OldBalance.reset(Balance->Clone(this, true, -1).release());
    else OldBalance.reset();
  } catch (...) {
  }
}

// Drops the copy but leaves the lock flag as it is.
void TModelData::FreeOldBalance() {
  try {
    OldBalance.reset();
  } catch (...) {
  }
}

// Clears only the flag; the copy lives on until FreeOldBalance or the next LockOldBalance.
void TModelData::UnLockOldBalance() { fLockOldBalance = false; }

}  // namespace zq
