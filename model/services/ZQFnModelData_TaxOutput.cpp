// Reading the tax output lines, the corporation's income-statement lines by GIFI code, the
// donated-property lists of the principals and a diagnostic listing of an account's items.
#include <algorithm>
#include <cmath>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_TaxLines.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPayRoutines.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/loans/ZQFnResidences.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

struct TGifiGroup {
  int Group;
  std::vector<int> Codes;
};

// The table is built once, on first use, and shared by later calls. Its order is also the output
// order of ListGIFI, so moving a code moves its line. Codes 8092 and 9601 are left out on purpose
// of the walk: ListGIFI adds them to 8091 and 9600, and listing them here as well would count them
// twice.
const std::vector<TGifiGroup>& GifiGroups() {
  static const std::vector<TGifiGroup> groups = {
      {0, {8000, 8047, 8052, 8041, 8051, 8044, 8050, 8040, 8089, 8238, 8120, 8239, 8103, 8095, 8096,
           8160, 8090, 8091, 8093, 8094, 8234, 8235, 8101, 8141, 8210, 8211, 8237, 8230, 8299}},
      {1, {8300, 8501, 8518, 8519}},
      {2, {8862, 8520, 8570, 8650, 8670, 8864, 9063, 8913, 8623, 8716, 9064, 8522, 8620, 9066, 8622,
           8914, 9284, 8621, 8690, 8714, 8713, 8711, 8861, 8691, 8871, 9065, 8523, 8761, 8810, 9270,
           8860, 9180, 8911, 8960, 8961, 9060, 9282, 9130, 9225, 9200, 9220, 9281, 9367, 9368, 9369}},
      {3, {9370, 9613, 9543, 9545, 9600, 9615, 9659}},
      {4, {9660, 9898, 9899, 9970}},
  };
  return groups;
}

bool GifiAlwaysListed(int Code) {
  static constexpr std::array<int, 21> always = {8000, 8089, 8299, 8300, 8518, 8519, 9367,
                                                 9368, 9369, 9370, 9659, 9660, 9898, 9899,
                                                 9970, 9975, 9976, 9980, 9985, 9990, 9995};
  return std::find(always.begin(), always.end(), Code) != always.end();
}

// The sale child holds the donation account and a share of the participant in its last pay.
bool DonatedBy(const TFinItem* Sale, const std::string& Account, const TParticipant* P) {
  // Last() is asked for further down, so a missing sale, a missing pay list and an empty one all
  // have to end here.
  if (!Sale || !Sale->Pays() || Sale->Pays()->Empty()) return false;
  return TEntries::AccountIn(Account, Sale->Accounts()) && Sale->Pays()->Last()->Find(P) != nullptr;
}

// Walks the item and its children, parents first; false stops the walk.
bool WalkDonations(TFinItem* fi, TParticipant* P, bool FindOne, TFinItemList& out) {
  // True means "go on", so an excluded item hides itself and its whole subtree while its siblings
  // are still walked.
  if (fi->isExclude()) return true;
  if (auto* a = ItemAs<TAsset>(fi)) {
    // The donation kind is asked only when the sale has at least one pay; otherwise -1 stands for
    // "no donation". An asset whose only sale is the estimated one is therefore not examined.
    const std::int32_t kind = a->Sell && a->Sell->Pays() && !a->Sell->Pays()->Empty() ? a->IsDonation() : -1;
    if (kind != -1) {
      const std::string account = AppendIntOrText("TC_CH", kind, "");
      // Either the sale or the estimated sale may carry the participant's share. GetSellEst() may
      // give null, which DonatedBy answers with false, and the asset is added once even if both
      // match.
      if (DonatedBy(a->Sell, account, P) || DonatedBy(a->GetSellEst(), account, P)) {
        out.Add(a);
        // This false travels up through every level of the recursion and also ends the loop over
        // the top items in FindDonAssets.
        if (FindOne) return false;
      }
    }
  }
  for (TFinItem* c : fi->Children)
    if (!WalkDonations(c, P, FindOne, out)) return false;
  return true;
}

}  // namespace

// The first matching line wins, and 0 is returned both for a line that is absent and for one whose
// value is zero. Use GetSumTaxOutputValue when a code can occur more than once for the same party
// and year.
double TModelData::GetTaxOutputValue(std::int32_t PartyID, std::int32_t Year, const std::string& TaxLine) const {
  for (const auto& t : lTaxOutput)
    if (t && t->PeopleID == PartyID && t->Year == Year && t->Code == TaxLine) return t->Value;
  return 0;
}

double TModelData::GetSumTaxOutputValue(std::int32_t PartyID, std::int32_t Year, const std::string& TaxLine) const {
  double r = 0;
  for (const auto& t : lTaxOutput)
    if (t && t->PeopleID == PartyID && t->Year == Year && t->Code == TaxLine) r += t->Value;
  return r;
}

// Lines are appended as "party,group,code,amount", for example "12,0,8000,1500"; the list is not
// cleared first, so several parties can be collected in one list.
void TModelData::ListGIFI(std::int32_t PeopleToShow, std::int32_t YearToShow, TStringList& lst) {
  auto val = [&](int code) { return Balance->FindVal("T125s" + std::to_string(code), YearToShow, PeopleToShow, 0); };
  for (const TGifiGroup& g : GifiGroups())
    for (int code : g.Codes) {
      double v = val(code);
      // 8092 has no line of its own, so its amount shows under 8091: 100 and 50 give one line of
      // 150. The next line does the same for 9601 under 9600.
      if (code == 8091) v += val(8092);
      if (code == 9600) v += val(9601);
      // Rounding comes before the zero test, so an amount such as 0.3 counts as zero and is
      // dropped unless its code is always listed.
      v = RoundToDecimals(v, 0);
      if (v == 0 && !GifiAlwaysListed(code)) continue;
      // A small negative amount can round to negative zero; the comparison replaces it by a plain
      // 0 so that no "-0" is written.
      lst.Add(std::to_string(PeopleToShow) + "," + std::to_string(g.Group) + "," + std::to_string(code) + "," +
              FloatToStrDot(v == 0 ? 0.0 : v));
    }
}

// Without a result list the answer goes into the shared SearchResult, which the next search that
// uses it overwrites. The list is emptied before the participant is checked, so a null participant
// gives an empty list and not an old one.
TFinItemList* TModelData::FindDonAssets(TFinItemList* lResult, TParticipant* Participant, bool FindOne) {
  TFinItemList& out = lResult ? *lResult : SearchResult;
  out.Clear();
  if (!Participant) return &out;
  for (int i = 0; i < Count(); ++i)
    if (!WalkDonations(Get(i), Participant, FindOne, out)) break;
  return &out;
}

// Brings each principal's donated-property lists in line with whether the principal donates
// anything. The result is true when no mismatch was met, so false tells the caller that the plan's
// items may have changed.
bool TModelData::CheckDonations() {
  bool unchanged = true;
  const TItemClass cls = ItemClassOf(icl::TDonPropList);
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* P = Participants.Get(i);
    if (P->fStatus != PEOPLE_PRT) continue;
    TFinItemList found;
    // One donated asset is enough to decide, hence FindOne. The local list keeps SearchResult
    // untouched.
    const bool donates = FindDonAssets(&found, P, true)->Count() > 0;
    TFinItemList lists;
    FindByClassOwned(&lists, {cls}, P->ID, false);
    if (donates && lists.Count() == 0) {
      unchanged = false;
      TEntry* e = FEntries ? FEntries->GetEntryByFIClassNo(ItemClassIndex(cls)) : nullptr;
      bool foundEntry = false;
      if (e) AddEntry(nullptr, e->EntryID, P->ID, foundEntry, false, false);
    } else if (!donates && lists.Count() > 0) {
      unchanged = false;
      for (int k = lists.Count() - 1; k >= 0; --k) {
        TFinItem* item = lists.Get(k);
        TFinItem* parent = item->Parent();
        // When the list is its parent's only child the parent is deleted instead, so that no empty
        // parent stays behind. The child count is read afresh for each item.
        DeleteFinItemX(parent && parent->Children.Count() == 1 ? parent : item, true, true);
      }
    }
  }
  return unchanged;
}

void TModelData::FindEntriesForAccount(const std::string& Account, std::int32_t Year, std::int32_t PartyID) {
  TFinItemList items;
  FindByAccount(&items, std::vector<std::string>{Account}, false);
  for (int i = 0; i < items.Count(); ++i) {
    TFinItem* fi = items.Get(i);
    const double v = ItemPayPartyValByYear(fi, Year, PartyID);
    // Written as a negated test so that a NaN amount is skipped together with zero and negative
    // ones.
    if (!(v > 0)) continue;
    std::string line = FloatToStr(v) + "   " + fi->Accounts() + " " + fi->Name() + " " + std::to_string(fi->ItemID()) +
                       " " + std::to_string(fi->Entry() ? fi->Entry()->EntryID : 0);
    // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    if (TFinItem* p = fi->Parent())
      line += " " + p->Name() + " " + std::to_string(p->ItemID()) + " " + std::to_string(p->Entry() ? p->Entry()->EntryID : 0);
#pragma GCC diagnostic pop
    // Logging is forced on just for this line and then put back, so the listing appears even when
    // the debug log is switched off.
    const bool was = DebugLogOn;
    DebugLogOn = true;
    DebugLog(line);
    DebugLogOn = was;
  }
}

}  // namespace zq

namespace zq {

// For these two products every party shares the plan's year. Otherwise the participant's own
// current year is used, with the plan's year as the fallback for an unknown ID.
std::int32_t TModelData::GetCurrentYear(std::int32_t aPartyID) const {
  if (FProduct == PROD_KX || FProduct == PROD_KXUS) return CurYear;
  const TParticipant* p = GetParticipantByID(aPartyID);
  return p ? p->GetCurrentYear() : CurYear;
}

std::int32_t TModelData::GetFirstYear(std::int32_t) const { return CurYear; }

// Rebuilds the yearly values of each inventory item from the movement items of its first owner.
// Everything is set to zero and added up again, so repeated runs give the same pays.
void TModelData::CalcInventory() {
  TFinItemList inventories;
  FindByEntryID(&inventories, std::vector<std::int32_t>{-7317}, false);
  for (int i = 0; i < inventories.Count(); ++i) {
    TFinItem* inv = inventories.Get(i);
    const TSharesList* owners = TFinItem::FindItemOwners(inv);
    if (!owners || owners->Count() == 0 || !owners->Get(0)->Party || !inv->Pays()) continue;
    auto* P = dynamic_cast<TParticipant*>(owners->Get(0)->Party);
    if (!P) continue;
    // 3000 acts as "no end" for a party that is not being wound up. With a wind-up year of 2030
    // the test below is Year < 2029, so the last movement outside the current year that counts is
    // 2028, landing in 2029.
    std::int32_t last = 3000;
    if (const auto* corp = dynamic_cast<const TCorporation*>(P); corp && corp->WindUp) last = corp->WindUpYear();
    const std::int32_t y0 = P->GetCurrentYear();
    // The loops below only add and subtract, so old values must be cleared first or each run would
    // pile onto the last.
    for (TPay* p : *inv->Pays()) p->SetNomVal(0);
    TFinItemList moves;
    FindByEntryIDOwned(&moves, std::vector<std::int32_t>{-2092, -7302}, P->ID, false);
    for (int k = 0; k < moves.Count(); ++k) {
      TFinItem* m = moves.Get(k);
      if (!m->Pays() || (m->Parent() && m->Parent()->SpecProps().Values("OnDelete") == "1")) continue;
      for (const TPay* p : *m->Pays()) {
        const double a = p->PropsVal(1), b = p->PropsVal(2);
        // A current-year movement works on two years: with a = 500 and b = 200 in 2024, 2024 gains
        // 500 and 2025 loses 200. In other years only b is used, again in the year after.
        if (p->Year() == y0) {
          TPay* cur = inv->PayByYearEx(y0);
          cur->SetNomVal(cur->NomVal() + a);
          // "CV" is rewritten with the running total on each pass, so after the last current-year
          // movement it holds the full sum.
          inv->SpecProps().SetValue("CV", FloatToStrDot(cur->NomVal()));
          TPay* next = inv->PayByYearEx(y0 + 1);
          next->SetNomVal(next->NomVal() - b);
        } else if (p->Year() < last - 1) {
          TPay* next = inv->PayByYearEx(p->Year() + 1);
          next->SetNomVal(next->NomVal() - b);
        }
      }
    }
  }
}

}  // namespace zq

namespace zq {

namespace {

// FI points to the item in the caller's lists, not to its twin in mdTemp, because the result is
// written back to it. The pointer is not owned.
struct TTaxItem {
  TFinItem* FI = nullptr;
  double Value = 0;
  double Deduction = 0;
};

// The provincial basic-tax line of a jurisdiction and its extra lines; false outside the list.
bool ProvinceLines(std::int32_t Prov, const char*& Line, std::vector<const char*>& Extra) {
  static const std::pair<std::int32_t, const char*> lines[] = {
      {885, "AB_BTX"}, {886, "BC_BTX"}, {887, "MB_BTX"}, {888, "NB_BTX"}, {889, "NF_BTX"},
      {890, "NS_BTX"}, {892, "ON_BTX"}, {893, "PE_BTX"}, {894, "PQ_401"}, {895, "SK_BTX"},
      {5613, "NT_BTX"}, {5614, "NU_BTX"}, {5615, "YT_BTX"}};
  Extra.clear();
  for (const auto& [id, line] : lines)
    if (id == Prov) {
      Line = line;
      if (Prov == 892) Extra = {"ON_SRTX", "ON_HLTH"};
      if (Prov == 5615) Extra = {"YT_POL"};
      return true;
    }
  Line = "";
  return false;
}

}  // namespace

// Estimates the tax caused by deferred gains and registered amounts: amounts are read from the
// recalculated plan mdTemp, tax is compared with and without them, and the difference is spread
// over the items of the two lists.
void TModelData::CalcProjectedTaxLiability(TModelData* mdTemp, const TFinItemList& lstEstCGDef,
                                           const TFinItemList& lstEstRetPlanDef, std::int32_t aYear,
                                           std::int32_t aPartyID, std::int32_t aTabPartyID) {
  if (!mdTemp || !mdTemp->Balance) return;
  std::vector<TTaxItem> items;
  TCGManager cg(0.5, mdTemp);
  double total = 0, reducedIncl = 0;
  // This balance runs down from item to item as Reduce uses it, so the order of lstEstCGDef
  // decides which gains are relieved.
  double lcge = mdTemp->Balance->FindVal("CGDADec", aYear, aPartyID, 0);
  // 2. Deferred capital gains.
  for (int i = 0; i < lstEstCGDef.Count(); ++i) {
    TFinItem* E = lstEstCGDef.Get(i);
    if (!E || E->Accounts().empty()) continue;
    TFinItem* I = mdTemp->FindByID(E->ItemID(), true);
    if (!I) continue;
    auto* shares = ItemAs<TPCShares>(I->Parent());
    double g = 0;
    if (shares && shares->GetSellEst()) {
      const TPay* p = shares->GetSellEst()->PayByYear(aYear);
      const std::string& acc = shares->Accounts();
      const std::size_t at = acc.find("=TI_CGSHD:");
      if (p && p->ShareVal(aPartyID) > 0 && at != std::string::npos) {
        // The search text is 10 characters long, so this is the start of the number, which runs to
        // the next comma or the end. "=TI_CGSHD:5000," with a share of 40 gives 5000 * 40 / 100 =
        // 2000.
        const std::size_t from = at + 10;
        const std::size_t to = acc.find(',', from);
        const double r = StrToFloatDefDot(acc.substr(from, to == std::string::npos ? std::string::npos : to - from), 0);
        g = p->ShareVal(aPartyID) / 100 * (std::isfinite(r) ? r : 0);
      }
    }
    const std::string& acc = I->Accounts();
    const TCGType kind = acc.find("TI_CGD") != std::string::npos     ? T_CGD
                         : acc.find("TI_CGSHD") != std::string::npos ? T_CGSH
                                                                     : T_CGOTH;
    g += I->PayValByYearParty(aYear, aPartyID, true);
    const double nd = shares && shares->CGDD ? shares->CGDD->PayValByYearParty(aYear, aPartyID, true) : 0;
    const double cei = shares && shares->CGCEI ? shares->CGCEI->PayValByYearParty(aYear, aPartyID, true) : 0;
    // The manager is reused, so it is cleared to keep the previous item's gain out of this item's
    // sum.
    cg.Clear(cg.CGRule250Amount());
    if (kind == T_CGSH) {
      const TAccountVal* credit = mdTemp->Balance->adGEICredit ? mdTemp->Balance->adGEICredit->Find(aPartyID) : nullptr;
      cg.AddSharesCG(aYear, g, 0, nd, 0, lcge, lcge, cei, credit, nullptr, aPartyID);
    } else {
      cg.AddCG(aYear, g, 0, kind, 0);
    }
    double reduced = 0, reducedRate = 0;
    cg.Reduce(lcge, TCGTypeSet{T_CGD, T_CGSHD, T_CGD50, T_CGTWD}, false, -1, reduced, reducedRate);
    reducedIncl += reducedRate;
    lcge -= reduced;
    const double v = cg.Sum(false, true, TCGTypeSet{}, false);
    if (v > 0) {
      items.push_back({E, v, 0});
      total += v;
    }
  }
  // 3. Deferred registered amounts of the party.
  for (int i = 0; i < lstEstRetPlanDef.Count(); ++i) {
    TFinItem* E = lstEstRetPlanDef.Get(i);
    if (!E || E->GetPartyId() != aPartyID) continue;
    auto* I = ItemAs<TRetPlan>(mdTemp->FindByID(E->ItemID(), true));
    if (!I) continue;
    const double v = ItemPayValByYear(I->LumpSumm, aYear + 1) + ItemPayValByYear(I->SellEst, aYear);
    if (v > 0) {
      items.push_back({E, v, 0});
      total += v;
    }
  }
  // 4. Income without the deferred amounts.
  const double inc = mdTemp->GetTaxOutputValue(aPartyID, aYear, "P150") - reducedIncl;
  double A = inc - total;
  double B = inc - mdTemp->Balance->FindVal("TI1", aYear, aPartyID, 0);
  // Taking the smaller value off both leaves one of them at 0 and neither negative. With inc
  // 100000, total 95000 and TI1 90000, A is 5000 and B 10000; they become 0 and 5000, and base is
  // 90000.
  const double m = std::min(A, B);
  A -= m;
  B -= m;
  const double base = MaxZero(total - B);
  // 5. Federal part.
  const double tf = GetBracketsByTaxCode(0).ApplyRates(A, aYear, &GovInflRate());
  const double p34 = mdTemp->GetTaxOutputValue(aPartyID, aYear, "P34");
  const double ntf = mdTemp->GetTaxOutputValue(aPartyID, aYear, "NTFTX");
  // The gap P34 - NTFTX is first set against tf; only what exceeds tf lowers the result. With P34
  // 20000, tf 5000 and NTFTX 12000 the gap is 8000, the excess 3000, and F = 15000 - 3000 = 12000.
  const double F = MaxZero(p34 - tf) - ((p34 - ntf) - std::min(tf, p34 - ntf));
  // 6. Provincial part.
  const std::int32_t prov = Residences ? Residences->Find(aPartyID, aYear, true) : 0;
  const char* line = "";
  std::vector<const char*> extra;
  const bool listed = ProvinceLines(prov, line, extra);
  const double tp = listed ? GetBracketsByTaxCode(prov).ApplyRates(A, aYear, &GovInflRate()) : 0;
  const double L = mdTemp->GetTaxOutputValue(aPartyID, aYear, line);
  double X = 0;
  for (const char* x : extra) X += mdTemp->GetTaxOutputValue(aPartyID, aYear, x);
  // k is the part of the basic line that remains without the deferred amounts, and the extra lines
  // shrink by the same part. With L 10000, tp 4000 and X 1000, k is 0.4 and Pv starts at 6000 +
  // 600 = 6600. The test avoids dividing by zero.
  const double k = L > 0 ? tp / L : 0;
  double Pv = MaxZero(L - tp) + (1 - k) * X;
  const double e = MaxZero(L + X - mdTemp->Balance->FindVal("E1_IT_T1_P", aYear, aPartyID, 0));
  Pv -= e - std::min(tp, e);
  // 7. Spread over the items.
  if (!(total > 0) || !(base > 0)) return;
  const std::string key = "EST_CG_OT:" + std::to_string(aTabPartyID == -1 ? -1 : aPartyID);
  for (const TTaxItem& t : items) {
    if (!t.FI) continue;
    // B is shared out by value, so the reduced values add up to base and the shares to F + Pv.
    // Items of 60000 and 30000 with B 9000 become 54000 and 27000 of 81000, which is two thirds
    // and one third.
    const double d = B * t.Value / total;
    const double s = (F + Pv) * (t.Value - d) / base;
    TIndDblList l;
    l.SetAsString(t.FI->SpecProps().Values(key));
    // The share is added to what is stored for the year, which lets several parties collect under
    // the -1 key. A repeated call for the same party adds its tax again.
    l.PutVal(aYear, l.GetVal(aYear) + s);
    t.FI->SpecProps().SetValue(key, l.GetAsString());
  }
}

}  // namespace zq
