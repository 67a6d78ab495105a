// What the automatic calculations may draw from or pay down for one participant, in order: the
// registered and retirement sources, the asset sources, the corporate sources, the liabilities,
// the education cash sources and uses; the set-up text of the automatic withdrawals; the TFSA
// room and the RRSP unused limits.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnRESP.h"
#include "items/loans/ZQFnRevMortgage.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModelData_Shares.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnAutoPayUtil.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQFormat.h"

namespace zq {

using namespace autopay;

namespace {

// The participant ID, a blank and the order padded to three digits.
std::string SourceKey(std::int32_t PartyID, int Order) {
  // Padding makes the text sort agree with the number: order 2 gives "7 002" and order 10 gives "7
  // 010" for participant 7, while unpadded "7 10" would come before "7 2". This holds for orders
  // up to 999.
  return std::to_string(PartyID) + " " + IntToStrZeroPad(Order, 3);
}

// Items held under party ID -1 count only where the caller lets joint items in; otherwise the
// participant must be the owner.
bool OwnedOrJoint(TFinItem* fi, std::int32_t PartyID, bool JointAllowed) {
  return IsItemOwnedByParty(fi, PartyID) || (JointAllowed && IsItemOwnedByParty(fi, -1));
}

// Sources sort as text; the estate-versus-wealth trials give them their own order.
void SortSources(TModelData* md, TStringList& ss) {
  ss.Sort();
  if (md->DoingEstateWealth.Act) TModelData::EngineCalls().SortWDForEstateWealth(md, ss);
}

// Only the direct parent is looked at. Entry 1030 passes on its own, even without a parent.
bool HomeSecured(TFinItem* fi) {
  return EntryID(fi) == 1030 || (fi->Parent() && InGroup(fi->Parent(), EGRP_HOME));
}

// The cast yields null for a line of credit, so callers can pass either kind of debt and get false
// for anything but a lump-sum reverse mortgage.
bool LumpSumReverseMortgage(TFinItem* fi) {
  const auto* rm = ItemAs<TRevMortgage>(fi);
  return rm && rm->isLumpSum;
}

// The type of a retirement savings plan (0 RRSP, 1 LIRA, 2 spousal, 3 LIRRSP, 4 employee shares).
int PlanType(TFinItem* fi) { return RRSPTypeOf(fi); }

// Walks the items depth first; Visit returns false to skip the item's children.
template <class Fn>
void WalkItems(const TModelData& md, Fn&& Visit) {
  // Roots and children are pushed last to first so that they are popped first to last. With roots
  // A and B, A is popped first and its children land above B, so the whole of A is visited before
  // B.
  std::vector<TFinItem*> stack;
  for (int i = md.Count() - 1; i >= 0; --i) stack.push_back(md.Get(i));
  while (!stack.empty()) {
    TFinItem* fi = stack.back();
    stack.pop_back();
    if (!Visit(fi)) continue;
    for (int i = fi->Children.Count() - 1; i >= 0; --i) stack.push_back(fi->Children.Get(i));
  }
}

}  // namespace

// A participant without automatic calculations still passes when an RDSP is present; ListRetAutoWD
// then offers that participant RDSPs and, where they qualify, home-secured debts.
bool TModelData::PartyAutoWDAllowed(const TParticipant* P) {
  return P && (P->AutoCalculationsAllowed() || PartyHasRDSP(P));
}

// This set is narrower than what ListAssetAutoWD gathers, which also takes TPortfolioITF,
// TEPSPPlan and home-secured debts.
bool TModelData::IsAutoWDAsset(const TFinItem* Item) const {
  return Exactly(Item, {icl::TPortfolioX, icl::TRRSP, icl::TTFSA, icl::TPortfolioSeg, icl::TBankAccount});
}

bool TModelData::IsAutoWDRet(const TFinItem* Item) const {
  return Exactly(Item, {icl::TRRSP, icl::TRRIF, icl::TDCP, icl::TLRIF, icl::TDPSP, icl::TPortfolioX,
                        icl::TPortfolioSeg});
}

// Entries are appended to ss without clearing it. Accounts are gathered, cut down by ownership and
// keyed, stored orders first; then the home-secured debts continue the same numbering, and one
// sort puts everything in place. An unknown PartyID adds nothing. ShowAll waives only the
// ItemRETAUTOWD flag, not the ownership tests.
void TModelData::ListRetAutoWD(TStringList& ss, std::int32_t PartyID, bool ShowAll) {
  TParticipant* P = GetParticipantByID(PartyID);
  std::vector<TFinItem*> cand;
  if (P) {
    TFinItemList l;
    if (P->AutoCalculationsAllowed())
      FindByClass(&l,
                  Classes({icl::TRRSP, icl::TRRIF, icl::TDCP, icl::TLRIF, icl::TDPSP, icl::TTFSA, icl::TPortfolioX,
                           icl::TPortfolioSeg, icl::TBankAccount, icl::TRDSP, icl::TEPSPPlan}),
                  false);
    else
      FindByClass(&l, Classes({icl::TRDSP}), false);
    cand = Items(l);
  }
  // Running from the end keeps the indices still to be visited valid when an entry is erased.
  for (int i = int(cand.size()) - 1; i >= 0; --i) {
    TFinItem* fi = cand[std::size_t(i)];
    bool keep;
    if (Kind(fi, icl::TPortfolioX) && (P->fStatus == 2 || P->fStatus == 3))
      keep = IsItemOwnedByParty(fi, PartyID, false, false, true);
    else
      keep = IsItemOwnedByParty(fi, PartyID) || Kind(fi, icl::TRDSP) ||
             (P->fStatus == PEOPLE_PRT && IsItemOwnedByParty(fi, -1));
    // An RDSP got past the ownership test whoever owns it, because the beneficiary decides: it is
    // dropped if that is someone else and kept if there is none.
    if (keep && Kind(fi, icl::TRDSP))
      if (TParticipant* b = RDSPBeneficiary(fi); b && b != P) keep = false;
    if (!keep) cand.erase(cand.begin() + i);
  }
  // Starting at -1 gives the first unnumbered source order 0 when no order is stored. With stored
  // orders 0 and 4, the unnumbered ones get 5, 6 and so on, behind the user's own order.
  int highest = -1;
  for (TFinItem* fi : cand) {
    const std::string s = fi->SpecProps().Values("AUTOWDORD");
    const int order = StrToIntDef(s, -1);
    if (s.empty() || order < 0 || !(ShowAll || fi->ItemRETAUTOWD)) continue;
    ss.AddObject(SourceKey(PartyID, order), ItemObject(fi));
    highest = std::max(highest, order);
  }
  for (TFinItem* fi : cand)
    if (fi->SpecProps().Values("AUTOWDORD").empty() && (ShowAll || fi->ItemRETAUTOWD))
      ss.AddObject(SourceKey(PartyID, ++highest), ItemObject(fi));
  if (P) {
    TFinItemList debts;
    FindByClass(&debts, Classes({icl::TLineOfCredit, icl::TRevMortgage}), false);
    for (TFinItem* fi : Items(debts)) {
      // A debt at the top of the tree is left out even if its entry is 1030, so HomeSecured alone
      // does not decide here.
      if (!fi->Parent() || !HomeSecured(fi)) continue;
      if (!OwnedOrJoint(fi, PartyID, P->fStatus == PEOPLE_PRT)) continue;
      if (!(ShowAll || fi->ItemRETAUTOWD) || LumpSumReverseMortgage(fi)) continue;
      const std::string s = fi->SpecProps().Values("AUTOWDORD");
      const int order = s.empty() ? -1 : StrToIntDef(s, -1);
      if (order >= 0) {
        highest = std::max(highest, order);
        ss.AddObject(SourceKey(PartyID, order), ItemObject(fi));
      } else {
        // The counter carries on from the accounts: if they ended at 6, the first debt without an
        // order gets 7.
        ss.AddObject(SourceKey(PartyID, ++highest), ItemObject(fi));
      }
    }
  }
  SortSources(this, ss);
}

// Returns the items in the sorted order of ListRetAutoWD and drops the keys.
std::vector<TFinItem*> TModelData::RetAutoWDItems(std::int32_t PartyID, bool ShowAll) {
  TStringList l;
  ListRetAutoWD(l, PartyID, ShowAll);
  std::vector<TFinItem*> r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(LineItem(l, i));
  return r;
}

std::vector<TFinItem*> TModelData::AssetAutoWDItems(std::int32_t PartyID, bool ShowAll) {
  TStringList l;
  ListAssetAutoWD(l, PartyID, ShowAll);
  std::vector<TFinItem*> r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(LineItem(l, i));
  return r;
}

// Works like ListRetAutoWD but reads its own property, RRSPAUTOWDORD, and its own flag,
// ItemASSETAUTOWD, so an item can hold different places in the two lists. Accounts (A) and debts
// (B) are filtered apart and then share one numbering. Entries are appended to ss.
void TModelData::ListAssetAutoWD(TStringList& ss, std::int32_t PartyID, bool showAll) {
  TParticipant* P = GetParticipantByID(PartyID);
  TFinItemList la, lb;
  FindByClass(&la,
              Classes({icl::TPortfolioX, icl::TRRSP, icl::TTFSA, icl::TPortfolioSeg, icl::TBankAccount,
                       icl::TPortfolioITF, icl::TEPSPPlan}),
              false);
  FindByClassInherits(&lb, Classes({icl::TLineOfCredit, icl::TRevMortgage}), false);
  std::vector<TFinItem*> A = Items(la), B = Items(lb);
  // Joint items are let in by PrincPartyID here, not by the participant's status as in
  // ListRetAutoWD.
  const bool princ = PrincPartyID(PartyID);
  std::erase_if(A, [&](TFinItem* fi) {
    if (Kind(fi, icl::TPortfolioX) && P && (P->fStatus == 2 || P->fStatus == 3))
      return !IsItemOwnedByParty(fi, PartyID, false, false, true);
    return !OwnedOrJoint(fi, PartyID, princ);
  });
  std::erase_if(B, [&](TFinItem* fi) {
    const std::string start = fi->SpecProps().Values("AUTOWDSTART");
    // A debt leaves the asset sources once the participant reaches the age in AUTOWDSTART: with 65
    // stored it is still listed at 64 and gone at 65. Without a stored age this test does not
    // apply.
    if (P && !start.empty() && P->AgeInYear(CurYear) >= StrToIntDef(start, 0)) return true;
    if (!HomeSecured(fi)) return true;
    if (!OwnedOrJoint(fi, PartyID, princ)) return true;
    return LumpSumReverseMortgage(fi);
  });
  if (!showAll) {
    std::erase_if(A, [](TFinItem* fi) { return !fi->ItemASSETAUTOWD; });
    std::erase_if(B, [](TFinItem* fi) { return !fi->ItemASSETAUTOWD; });
  }
  int highest = -1;
  // A locked-in plan is never an asset source.
  auto planAllowed = [](TFinItem* fi) {
    if (!Kind(fi, icl::TRRSP)) return true;
    // Of the five plan types, 1 (LIRA) and 3 (LIRRSP) are refused. Items of other classes have
    // already passed above.
    const int t = PlanType(fi);
    return t == RRSP_RRSP || t == RRSP_SPS || t == RRSP_ESPP;
  };
  auto numbered = [&](const std::vector<TFinItem*>& l, bool checkPlan) {
    for (TFinItem* fi : l) {
      const std::string s = fi->SpecProps().Values("RRSPAUTOWDORD");
      const int order = s.empty() ? -1 : StrToIntDef(s, -1);
      if (order < 0 || (checkPlan && !planAllowed(fi))) continue;
      ss.AddObject(SourceKey(PartyID, order), ItemObject(fi));
      highest = std::max(highest, order);
    }
  };
  auto unnumbered = [&](const std::vector<TFinItem*>& l, bool checkPlan) {
    for (TFinItem* fi : l)
      if (fi->SpecProps().Values("RRSPAUTOWDORD").empty() && !(checkPlan && !planAllowed(fi)))
        ss.AddObject(SourceKey(PartyID, ++highest), ItemObject(fi));
  };
  // Both numbered passes must come before the unnumbered ones, since they find the highest stored
  // order. With accounts stored at 0 and 3 and a debt at 5, an unnumbered account gets 6 and an
  // unnumbered debt 7; numbering the accounts earlier would give 4 and let them overtake the debt.
  numbered(A, true);
  numbered(B, false);
  unnumbered(A, true);
  unnumbered(B, false);
  SortSources(this, ss);
}

// Replaces the contents of lst with the owned items found by class, followed by those found by
// entry. The automatic withdrawal flag is not tested here; ListAssetAutoWDRJ does that.
void TModelData::PreListAssetAutoWDRJ(TFinItemList& lst, std::int32_t PartyID) {
  TFinItemList l;
  FindByClassOwned(&l, Classes({icl::TPortfolio, icl::TPortfolioX, icl::TBankAccount}), PartyID, false);
  lst.Clear();
  for (TFinItem* fi : l) lst.Add(fi);
  FindByEntryIDOwned(&l, {5778, 1014}, PartyID, false);
  for (TFinItem* fi : l) lst.Add(fi);
}

// Builds the list in three steps: entry 948 items first, then the rest sorted by AUTOWDORD, then
// removal of certain transferred holdings when a settlor is given. Without a Party the list comes
// back empty.
void TModelData::ListAssetAutoWDRJ(TFinItemList& ss, TParticipant* Party, bool IncludeAutoWDShares,
                                   TParticipant* GQSettlor) {
  ss.Clear();
  if (!Party) return;
  TFinItemList cand;
  PreListAssetAutoWDRJ(cand, Party->ID);
  TStringList keyed;
  for (TFinItem* fi : cand) {
    if (!fi->ItemASSETAUTOWD || !SwitchOn(Party, TAX_ASSETWDAUTO)) continue;
    // These items bypass the keyed list, so they stay ahead of all sorted sources, in the order
    // they were found.
    if (EntryID(fi) == 948) ss.Add(fi);
    else keyed.AddObject(fi->AUTOWDORD, ItemObject(fi));
  }
  // Shares are added only during a withdrawal run from a linked solution, and only holdings in the
  // corporation that run concerns. They do not depend on the TAX_ASSETWDAUTO switch tested above.
  // The key of nines puts them behind orders such as "12" or "95" in a text sort.
  if (IncludeAutoWDShares && Party->ImpAutoWDCalcRJ && DoingAutoWDFromLinkedSolution.Act) {
    TFinItemList shares;
    FindByClassOwned(&shares, TItemClassAr{ItemClassOf(icl::TJQShares)}, Party->ID, false);
    for (TFinItem* fi : shares)
      if (HoldingCorpUid(fi) == DoingAutoWDFromLinkedSolution.ImpPartyUID)
        keyed.AddObject("9999999", ItemObject(fi));
  }
  keyed.Sort();
  for (int i = 0; i < keyed.Count(); ++i) ss.Add(LineItem(keyed, i));
  if (GQSettlor)
    for (int i = ss.Count() - 1; i >= 0; --i) {
      TFinItem* fi = ss.Get(i);
      if (!Kind(fi, icl::TPortfolioX) && !Kind(fi, icl::TJQShares)) continue;
      // A holding is removed only if the settlor appears in the shares it was transferred from
      // with a share of exactly 0. A settlor who is not in that list, or a holding without such a
      // list, leaves the entry in place.
      const TSharesList* from = recalc::TransferredFrom(fi);
      if (from && from->FindByPartyID(GQSettlor->ID) && from->ShareVal(GQSettlor->ID) == 0) ss.Delete(i);
    }
}

// The items of the tree walk that can qualify, in its order: the financing classes (by the entry's
// registry class), credit cards and investment accounts (by the item's own class).
std::vector<TFinItem*> LiabilityAutoPDCandidates(TModelData& md) {
  // The class descriptors are rows of the registry's fixed table, the same for the process's life.
  static const TItemClassAr financing =
      Classes({icl::TMortgage, icl::TRevMortgage, icl::TLineOfCredit, icl::TInsBLoan});
  static const TItemClassAr own = Classes({icl::TCreditCard, icl::TPortfolioX});
  return md.ItemsOfKinds(financing, own);
}

// Keys each qualifying debt with this participant's own pay-down order, so the same joint debt can
// rank differently for two participants. Entries are appended to ss.
void TModelData::ListLiabilitiesAutoPD(TStringList& ss, std::int32_t PartyID, bool showAll,
                                       bool IsPrincParty) {
  TParticipant* P = GetParticipantByID(PartyID);
  // The walk skips what lies below an excluded item and below an item it takes.
  std::vector<TFinItem*> taken;
  // Candidates come in tree order, parents before children, so an ancestor is already in taken
  // when its descendants are tested.
  for (TFinItem* fi : LiabilityAutoPDCandidates(*this)) {
    if (fi->isExclude()) continue;
    bool below = false;
    for (TFinItem* a = fi->Parent(); a && !below; a = a->Parent())
      below = std::find(taken.begin(), taken.end(), a) != taken.end();
    if (below) continue;
    // A credit card counts only with PAYOPT set to "1"; financing items need no such setting.
    bool q = (IsFinancing(fi) || (Kind(fi, icl::TCreditCard) && fi->SpecProps().Values("PAYOPT") == "1")) &&
             OwnedOrJoint(fi, PartyID, IsPrincParty) &&
             !KindOfAny(fi, {icl::TAnnuity, icl::TInsBLoan, icl::TInsPLoan, icl::TInvMort});
    if (!q && Kind(fi, icl::TPortfolioX) && P && (P->fStatus == 2 || P->fStatus == 3))
      q = IsItemOwnedByParty(fi, PartyID, false, false, true);
    if (!q) continue;
    ss.AddObject(std::to_string(fi->GetPartyAutoPayDownOrder(PartyID)), ItemObject(fi));
    taken.push_back(fi);
  }
  // The pay-down switch is applied after the walk on purpose of order: a debt with the switch off
  // has still entered taken and hides what lies below it. Testing the switch inside the loop would
  // let those lower items into the list.
  if (!showAll)
    for (int i = ss.Count() - 1; i >= 0; --i)
      if (!LineItem(ss, i)->GetPartyAutoPayDown(PartyID)) ss.Delete(i);
  ss.Sort();
}

// Passes showAll as true, so debts with the pay-down switched off are included too. Items are
// added behind whatever lst already holds.
void TModelData::ListLiabilitiesAutoPDX(TFinItemList& lst, std::int32_t PartyID, bool IsPrincParty) {
  TStringList ss;
  ListLiabilitiesAutoPD(ss, PartyID, true, IsPrincParty);
  for (int i = 0; i < ss.Count(); ++i) lst.Add(LineItem(ss, i));
}

// Finds sources owned by the participant, RESPs that reach them by will or transfer, and
// portfolios of other owners that are linked to an education use of theirs. Sources without a
// stored order get the key "99".
void TModelData::ListEducationCashSource(TStringList& ss, std::int32_t PartyID, bool showAll) {
  WalkItems(*this, [&](TFinItem* fi) {
    if (fi->isExclude() || !IsEducationCashSource(fi)) return true;
    std::string key = fi->SpecProps().Values("EDCAUTOPDORDER");
    if (key.empty()) key = "99";
    if (IsItemOwnedByParty(fi, PartyID) || (Kind(fi, icl::TRESP) && fi->OwnedByWillOrTransfer(PartyID))) {
      ss.AddObject(key, ItemObject(fi));
    } else if (Exactly(fi, {icl::TPortfolioX})) {
      TFinItemList linked;
      ListPortfolioLinkedItems(linked, fi);
      for (TFinItem* u : linked)
        if (IsEducationCashUse(u) && IsItemOwnedByParty(u, PartyID)) {
          ss.AddObject(key, ItemObject(fi));
          // One matching use is enough; going on would list the portfolio once for each linked
          // use.
          break;
        }
    }
    // Returning true for rejected and excluded items as well means their children are still
    // visited.
    return true;
  });
  if (!showAll)
    for (int i = ss.Count() - 1; i >= 0; --i)
      if (LineItem(ss, i)->SpecProps().Values("EDCAUTOPD") != "1") ss.Delete(i);
  ss.Sort();
}

// Year 0 lists uses whatever their payments; any other year requires an enabled payment in that
// year. When sorted, items of the education group (key "0") come before the others (key "1");
// unsorted, they stay in tree order.
void TModelData::ListEducationCashUse(TStringList& ss, std::int32_t PartyID, std::int32_t Year, bool Sort) {
  WalkItems(*this, [&](TFinItem* fi) {
    if (fi->isExclude() || !IsEducationCashUse(fi) || !IsItemOwnedByParty(fi, PartyID)) return true;
    if (Year != 0) {
      TPay* p = fi->PayByYear(Year);
      if (!p || !p->Enabled()) return true;
    }
    ss.AddObject(InGroup(fi, EGRP_EDUCATION) ? "0" : "1", ItemObject(fi));
    return true;
  });
  if (Sort) ss.Sort();
}

// An RESP clears only what belongs to the given beneficiary. For the portfolios and the TFSA the
// whole withdrawal child is emptied and Beneficiary plays no part. Other classes are left alone.
void TModelData::ClearEducationAutoWDValues(TFinItem* FI, TParticipant* Beneficiary) {
  if (Exactly(FI, {icl::TRESP})) {
    if (auto* resp = ItemAs<TRESP>(FI)) resp->ClearEducationAutoWD(Beneficiary);
  } else if (Exactly(FI, {icl::TPortfolioX, icl::TPortfolioITF, icl::TTFSA})) {
    const bool tfsa = Exactly(FI, {icl::TTFSA});
    if (TFinItem* wd = autopay::RoleChild(FI, tfsa ? TAutoPayChild::DCPWD : TAutoPayChild::Withdraw)) wd->ClearPays();
    // Must follow the clearing, so that the rate is applied to the item without the old
    // withdrawals.
    autopay::ApplyRate(FI);
  }
}

void TModelData::ClearEducationCashSourceAndUse() {
  const bool old = ClearingAutoCalculatedPays;
  ClearingAutoCalculatedPays = true;
  // The destructor puts the flag back on every way out of the method, exceptions included. It
  // restores the earlier value, not false, so a caller that had already set the flag keeps it set.
  struct TRestore {
    bool& f;
    bool v;
    ~TRestore() { f = v; }
  } restore{ClearingAutoCalculatedPays, old};
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* child = Participants.Get(i);
    if (!child || !child->IsEducationChild() || child->GetTaxVal(TAX_EDUCATIONAUTOPD) != 1) continue;
    TStringList ss;
    // With showAll false, only sources whose EDCAUTOPD is "1" are cleared; amounts on other
    // sources stay as they are.
    ListEducationCashSource(ss, child->ID, false);
    for (int j = 0; j < ss.Count(); ++j) ClearEducationAutoWDValues(LineItem(ss, j), child);
    // Runs once per child, after all of that child's sources have been cleared, so it does not see
    // a half-cleared set.
    CalcEducationPayers(child);
  }
}

// Carries one running room figure through the years for all the participant's TFSAs together. For
// example, room 10000, a limit of 7000 and 2000 withdrawn last year, less 4000 contributed, give
// 10000 + 5000 = 15000; 3000 of ContribUnusedLimit then leaves 12000 for the next year. Without a
// participant or a TFSA the list stays empty.
void TModelData::GetTFSALimits(TIndDblList& TFSALimit, TParticipant* Party, std::int32_t YearTo) {
  TFSALimit.Clear();
  if (!Party) return;
  TFinItemList l;
  FindByClassOwned(&l, Classes({icl::TTFSA}), Party->ID, false);
  const std::vector<TFinItem*> tfsas = Items(l);
  if (tfsas.empty()) return;
  auto childVal = [&](TFinItem* fi, TAutoPayChild role, std::int32_t y) {
    TFinItem* c = autopay::RoleChild(fi, role);
    TPay* p = c ? c->PayByYear(y) : nullptr;
    return p ? p->Val() : 0.0;
  };
  // The opening room and the yearly limit are read from the first TFSA only, because they belong
  // to the person; adding them up per plan would count them repeatedly.
  double room = TTFSA::GetNOAUnusedContributionRoom(Party, ItemAs<TTFSA>(tfsas.front()));
  const std::int32_t last = YearTo == -1 ? Party->LifeExpYear() : YearTo;
  for (std::int32_t y = CurYear; y <= last; ++y) {
    double q = 0;
    // Only the participant's share of the limit counts: 7000 at a share of 50 gives 3500.
    if (TFinItem* lim = autopay::RoleChild(tfsas.front(), TAutoPayChild::TFSALimit))
      if (TPay* p = lim->PayByYear(y)) q = p->Val() * p->ShareVal(Party->ID) / 100;
    // Withdrawals restore room in the year after they are made, hence y - 1.
    for (TFinItem* t : tfsas) q += childVal(t, TAutoPayChild::DCPWD, y - 1);
    for (TFinItem* t : tfsas) {
      q = MaxZero(q - childVal(t, TAutoPayChild::YourConD, y));
      q -= childVal(t, TAutoPayChild::TransIn, y);
    }
    room = MaxZero(room + q);
    TFSALimit.PutVal(y, room);
    for (TFinItem* t : tfsas) room = MaxZero(room - childVal(t, TAutoPayChild::ContribUnusedLimit, y));
    // With an explicit YearTo the entry is overwritten with the room left after the year's
    // ContribUnusedLimit. With -1 it keeps the room before that deduction. Callers of the two
    // forms therefore read different figures.
    if (YearTo != -1) TFSALimit.PutVal(y, room);
  }
}

// Searches the RRSPs of the whole model instead of the owned ones, because the match is made on
// the contributor, who need not be the owner.
void TModelData::GetRRSPLimits(TIndDblList& RRSPLimit, TParticipant* Party) {
  RRSPLimit.Clear();
  if (!Party) return;
  TFinItemList l;
  FindByClass(&l, Classes({icl::TRRSP}), false);
  TRRSP* found = nullptr;
  for (TFinItem* fi : l) {
    auto* rrsp = ItemAs<TRRSP>(fi);
    if (!rrsp || !fi->ContribChecked(Party->ID) || rrsp->FindContributor() != Party) continue;
    TFinItem* c = autopay::RoleChild(fi, TAutoPayChild::ContribUnusedLimit);
    // There is no break, so if several plans qualify the last one found supplies the limits.
    if (c && c->dtEnd() > 0) found = rrsp;
  }
  if (!found) return;
  for (std::int32_t y = CurYear; y <= Party->LifeExpYear(); ++y)
    RRSPLimit.PutVal(y, found->lstRRSPUnusedLimit->GetVal(y));
}

// Describes the chosen sources by item ID in their sorted order, so the text changes when a source
// is added, dropped or moved. Participants with both switches off leave no trace in it.
std::string TModelData::AutoWDSettingsToStr() const {
  // The listing methods are not const, so the cast is needed to call them from here.
  auto* md = const_cast<TModelData*>(this);
  std::string text;
  auto ids = [](const TStringList& l) {
    std::string s;
    // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    for (int i = 0; i < l.Count(); ++i) s += (i ? "," : "") + std::to_string(LineItem(l, i)->ItemID());
#pragma GCC diagnostic pop
    return s;
  };
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (!md->PartyAutoWDAllowed(p) || !(SwitchOn(p, TAX_RETWDAUTO) || SwitchOn(p, TAX_ASSETWDAUTO))) continue;
    if (!text.empty()) text += "|";
    text += std::to_string(p->ID) + ";";
    if (SwitchOn(p, TAX_RETWDAUTO)) {
      TStringList l;
      md->ListRetAutoWD(l, p->ID, false);
      text += ids(l);
    }
    text += std::to_string(p->ID) + ";";
    if (SwitchOn(p, TAX_ASSETWDAUTO)) {
      TStringList l;
      md->ListAssetAutoWD(l, p->ID, false);
      text += ids(l);
    }
  }
  return text;
}

}  // namespace zq
