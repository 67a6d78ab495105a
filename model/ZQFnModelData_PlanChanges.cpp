// Carrying changes of tax status, province, inflation and capital-gains rate into the items of a
// plan; the split of shared expenses between the principals; removing empty headers; detecting
// items linked to a corporate or trust plan; land transfer tax; the effect of transfer-tax credits;
// and the plan that receives a registered plan at its owner's death.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Links.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnOwned.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"
#include "items/loans/ZQFnLineOfCredit.h"

namespace zq {

namespace {

using Op = TModelData::TFamilyOp;
using Role = TModelData::TFamilyChild;

// Derived classes match too, and a nil item or an unknown class name gives false. In the chains
// below the first matching branch wins, so their order matters.
bool PcIs(const TFinItem* Item, const char* Name) {
  const TItemClass c = ItemClassByName(Name);
  return Item && c && Item->ItemClass()->InheritsFrom(c);
}
bool PcIsAny(const TFinItem* Item, std::initializer_list<const char*> Names) {
  return std::any_of(Names.begin(), Names.end(), [&](const char* n) { return PcIs(Item, n); });
}
void PcRun(TFinItem* Item, Op o) { TModelData::ApplyFamily().Run(Item, o, nullptr); }
TFinItem* PcChild(TFinItem* Item, Role r) { return TModelData::ApplyFamily().Child(Item, r); }

// The children of an item as they stand now, for a walk whose steps may change the list.
std::vector<TFinItem*> PcChildren(const TFinItem* Item) {
  return std::vector<TFinItem*>(Item->Children.begin(), Item->Children.end());
}

// Accepts nil, since an item may lack the ownership or child that a step asks for.
void PcNotify(TFinItem* Item) {
  if (Item) Item->NotifyEdit();
}

// A plan-wide walk: DoingLifeExp.Act raised for the walk and cleared on every path; the
// projection is marked out of date only when every step succeeded.
template <class Step>
void PcWalk(TModelData* md, Step step) {
  md->DoingLifeExp.Act = true;
  try {
    // Runs from the back so that removing the current item does not shift those still to be
    // visited.
    for (int i = md->Count() - 1; i >= 0; --i) {
      // A step may remove more than one item, which can leave i beyond the new end.
      if (i >= md->Count()) continue;
      step(md->Get(i));
    }
  } catch (...) {
    md->DoingLifeExp.Act = false;
    // Rethrown after the flag is cleared; Balance is not touched, as the walk did not finish.
    throw;
  }
  md->DoingLifeExp.Act = false;
  if (md->Balance) md->Balance->SetDataLastEdit(0);
}

// Handles an item in the first branch that fits and goes down to the children only when none does.
// A matched item therefore answers for everything below it.
void PcTaxStatusStep(TFinItem* Item) {
  if (PcIs(Item, "TOwned")) {
    PcNotify(Item->Ownership);
  } else if (PcIs(Item, "TBusiness")) {
    PcNotify(PcChild(Item, Role::GrossIncome));
  } else if (PcIs(Item, "TRetPlan")) {
    PcNotify(Item->Ownership);
  } else if (PcIs(Item, "TLineOfCredit")) {
    PcNotify(Item->Ownership);
    // Runs after the ownership has been notified, so the recalculation comes second.
    if (auto* l = ItemAs<TLineOfCredit>(Item)) l->CalcAll(false);
  } else if (PcIsAny(Item, {"TOAS_CPP", "TBankAccount", "TCreditCard"})) {
    PcRun(Item, Op::CalcAll);
  } else if (PcIs(Item, "TJointLSExp")) {
    // the couple's living expenses do not depend on the tax status
  } else {
    // Taken as a copy because notifying or recalculating a child may change the list being walked.
    std::vector<TFinItem*> kids = PcChildren(Item);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) PcTaxStatusStep(*it);
  }
}

// Has the same shape as the tax status step but other reactions: a business, for instance,
// notifies its ownership here and its gross income there.
void PcInflStep(TFinItem* Item) {
  if (PcIs(Item, "TMortgage")) {
    PcRun(Item, Op::CalcAll);
  } else if (PcIs(Item, "TPortfolio")) {
    PcRun(Item, Op::ApplyRate);
  } else if (PcIsAny(Item, {"TBankAccount", "TCreditCard"})) {
    PcRun(Item, Op::CalcAll);
  } else if (PcIsAny(Item, {"TInsurance", "TFinanced"})) {
    PcRun(Item, Op::ApplyRate);
  } else if (PcIs(Item, "TBusiness")) {
    PcNotify(Item->Ownership);
  } else if (PcIs(Item, "TLineOfCredit")) {
    if (auto* l = ItemAs<TLineOfCredit>(Item)) l->CalcAll(false);
  } else if (PcIs(Item, "TOAS_CPP")) {
    PcRun(Item, Op::CalcAll);
  } else if (PcIs(Item, "TRJPPContrib")) {
    PcRun(Item, Op::Calculate);
  } else if (PcIs(Item, "TJointLSExp")) {
    // inflation reaches the couple's living expenses through their own pays
  } else {
    std::vector<TFinItem*> kids = PcChildren(Item);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) PcInflStep(*it);
  }
}

// NewShare as a whole percentage, a half going to the even neighbour (62.5 gives 62, 37.5 gives 38).
double PcRoundHalfEven(double v) {
  const double f = std::floor(v);
  const double d = v - f;
  if (d > 0.5) return f + 1;
  if (d < 0.5) return f;
  // Only an exact half gets this far, and the remainder of f by 2 tells whether the lower
  // neighbour is the even one.
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// The state of one SplitExp call.
struct TSplitRun {
  TModelData* md;
  // P1 and P2 are the first two principals in list order. A is the share of P1, and P2 gets the
  // rest.
  TParty* P1;
  TParty* P2;
  // Only the joint living expenses look at this; -1 accepts any present share.
  double OldShare;
  double A;
  std::int32_t FromYear, ToYear;

  // Both ends are included, and FromYear -1 means every year, whatever ToYear holds.
  bool InRange(std::int32_t Year) const {
    return FromYear == -1 || (Year >= FromYear && Year <= ToYear);
  }

  // An expense of the accounts "E" with a pay of this year or later, not under a line of credit.
  static bool IsSharedExp(const TFinItem* Item) {
    if (!Item || !TEntries::AccountIn("E", Item->Accounts())) return false;
    const TPaysList* pays = Item->Pays();
    if (!pays || pays->Count() == 0) return false;
    // Only the last pay is looked at, which relies on the pays being in year order.
    if (pays->Get(pays->Count() - 1)->Year() < CurYear) return false;
    return !(Item->Parent() && PcIs(Item->Parent(), "TLineOfCredit"));
  }

  // Redistributes the two principals' shares in each pay in range. Shares of third parties are not
  // touched.
  void Split(TFinItem* Y) {
    if (!Y || !IsItemOwnedByParty(Y, -1, false, false, false)) return;
    TPaysList* pays = Y->Pays();
    if (!pays || pays->Count() == 0) return;
    for (int i = 0; i < pays->Count(); ++i) {
      TPay* pay = pays->Get(i);
      if (!InRange(pay->Year())) continue;
      TPayer* s1 = nullptr;
      TPayer* s2 = nullptr;
      int principals = 0;
      for (int k = 0; k < pay->Count(); ++k) {
        TPayer* p = pay->Get(k);
        if (p->Party && p->Party == P1) {
          ++principals;
          s1 = p;
        } else if (p->Party && p->Party == P2) {
          ++principals;
          s2 = p;
        }
      }
      // One payer each: two entries of the same principal give no split to move.
      if (principals != 2 || !s1 || !s2) continue;
      // Only the principals' joint part S is divided: shares of 30 and 50 with A = 60 give S = 80,
      // so 48 and 32, and a third party keeps its 20. As S stays the same, an item reached twice
      // ends with the same split.
      const double S = s1->Share + s2->Share;
      s1->Share = A * S / 100;
      s2->Share = S - A * S / 100;
    }
    Y->NotifyEdit();
    // The parent, or the item itself at the top level, is told after the item's own notification,
    // once the shares are final.
    md->CallItemAfterEdit(Y->Parent() ? Y->Parent() : Y);
  }

  void JointLivingExpenses(TFinItem* X) {
    // Called before the pays are fetched, so the loop works on the list as this call leaves it.
    X->AfterChildEdit(nullptr);
    TPaysList* pays = X->Pays();
    for (int i = 0; pays && i < pays->Count(); ++i) {
      TPay* pay = pays->Get(i);
      if (!InRange(pay->Year())) continue;
      TPayer* s1 = pay->Find(P1);
      TPayer* s2 = pay->Find(P2);
      if (!s1 || !s2) continue;
      // With an old share given, only pays that still have exactly that share for P1 are moved; a
      // pay set to something else is kept.
      if (OldShare != -1 && s1->Share != OldShare) continue;
      // Sets the percentages outright, unlike Split, which scales them to the principals' joint
      // part.
      s1->Share = A;
      s2->Share = 100 - A;
    }
    X->NotifyEdit();
  }

  // At most one branch applies to the item itself, after which its children are visited in any
  // case.
  void Step(TFinItem* X) {
    auto* fin = ItemAs<TFinanced>(X);
    auto* owned = ItemAs<TOwned>(X);
    TFinItem* payable = nullptr;
    TFinItem* propTaxes = nullptr;
    const bool asset = PcIs(X, "TAsset");
    // The expense that is tested and the item that is split differ here: BuySell decides,
    // Additions is changed. The next two branches work in the same way.
    if (asset && fin && fin->Additions && fin->Additions != X && IsSharedExp(fin->BuySell)) {
      Split(fin->Additions);
    } else if (auto* a = asset ? ItemAs<TAsset>(X) : nullptr;
               a && (payable = a->PayablePropertyTaxes) && (propTaxes = a->PropertyTaxes) && IsSharedExp(payable)) {
      Split(propTaxes);
    } else if (PcIs(X, "TPCShares") && owned && IsSharedExp(owned->BuySell)) {
      Split(X->Ownership);
    } else if (PcIs(X, "TJointLSExp")) {
      JointLivingExpenses(X);
    } else if (IsSharedExp(X)) {
      Split(X);
    }
    for (TFinItem* c : PcChildren(X)) Step(c);
  }
};

// An item (not Skip, compared by item ID) or one of its descendants holds an item or participant
// link to the model MdUid.
bool PcLinkedTo(const TFinItem* Item, std::uint32_t MdUid, const TFinItem* Skip) {
  // Skip leaves out that item's own links but not its descendants', which are still searched
  // below.
  const bool self = !Skip || Item->ItemID() != Skip->ItemID();
  if (self && Item->UidLinks &&
      (TUIDLink::IndexOfLink(*Item->UidLinks, UIDLINK_Item, MdUid) >= 0 ||
       TUIDLink::IndexOfLink(*Item->UidLinks, UIDLINK_Participant, MdUid) >= 0))
    return true;
  for (const TFinItem* c : Item->Children)
    if (PcLinkedTo(c, MdUid, Skip)) return true;
  return false;
}

bool PcModelLinkedTo(const TModelData* md, std::uint32_t MdUid, const TFinItem* Skip) {
  for (int i = 0; i < md->Count(); ++i)
    if (PcLinkedTo(md->Get(i), MdUid, Skip)) return true;
  return false;
}

// The item is still in the model's trees (an earlier deletion of the same run may have freed it).
bool PcInModel(const TModelData* md, const TFinItem* Item) {
  // Compares addresses without reading Item, which may already have been freed. The walk has no
  // early exit, so the flag has to hold the result.
  bool found = false;
  md->ForEachItem([&](TFinItem* i) { found = found || i == Item; });
  return found;
}

// The entry IDs of a comma list hold E (compared as numbers, so that 239 is not found in 1239).
bool PcListHasEntry(const std::string& L, std::int32_t E) {
  // ExtractToken takes the tokens off the string it is given, so a copy is used up.
  std::string rest = L;
  while (!rest.empty()) {
    const std::string tok = Trim(ExtractToken(rest, ","));
    // The default E + 1 differs from E, so a token that is not a number cannot count as a match.
    if (!tok.empty() && StrToIntDef(tok, E + 1) == E) return true;
  }
  return false;
}

int PcRRSPType(TFinItem* Plan) { return RRSPTypeOf(Plan); }

// Replaces the first occurrence only and leaves the text alone when the marker is not there.
void PcReplaceFirst(std::string& s, const std::string& what, const std::string& with) {
  const std::size_t at = s.find(what);
  if (at != std::string::npos) s.replace(at, what.size(), with);
}

}  // namespace

void TModelData::RecalItemsAfterAboutPageChanges(std::int32_t PartyID) {
  TFinItemList found;
  FindByClassOwned(&found, TItemClassAr{ItemClassByName("TIncomeUS")}, PartyID, false);
  for (TFinItem* i : std::vector<TFinItem*>(found.begin(), found.end())) i->NotifyEdit();
}

void TModelData::ApplyTaxStatus() { PcWalk(this, PcTaxStatusStep); }

void TModelData::ApplyInfl() { PcWalk(this, PcInflStep); }

// This step does not go down into children, so only the items that PcWalk itself hands over are
// tested.
void TModelData::ApplyCGRate() {
  PcWalk(this, [](TFinItem* Item) {
    if (PcIs(Item, "TAsset")) PcRun(Item, Op::ApplyRate);
  });
}

void TModelData::ApplyProvince() {
  TFinItemList found;
  FindByEntryID(&found, {1, 95, 57, 184, 242, 298}, false);
  // Of the items with these entries, only those marked with TaxDeferral "1" have the rate applied
  // again.
  for (TFinItem* i : std::vector<TFinItem*>(found.begin(), found.end()))
    if (i->SpecProps().Values("TaxDeferral") == "1") PcRun(i, Op::ApplyRate);
}

void TModelData::SplitExp(double OldShare, double NewShare, bool SplitAll, std::int32_t FromYear,
                          std::int32_t ToYear) {
  TParticipant* P1 = nullptr;
  TParticipant* P2 = nullptr;
  // Stops as soon as the second principal is found; any further ones take no part.
  for (int i = 0; i < Participants.Count() && !P2; ++i) {
    TParticipant* p = Participants.Get(i);
    if (!IsPrincipalParty(p)) continue;
    if (!P1)
      P1 = p;
    else
      P2 = p;
  }
  // With fewer than two principals there is nothing to divide.
  if (!P2) return;
  // The share is made whole here, once: 33.4 becomes 33 for the first principal and leaves 67 for
  // the second.
  TSplitRun run{this, P1, P2, OldShare, PcRoundHalfEven(NewShare), FromYear, ToYear};
  if (TFinItem* J = FindByEntryIDOwned({-2334}, -1, true)) run.Step(J);
  // Without SplitAll only the item of entry -2334 and its descendants are changed.
  if (SplitAll)
    for (int i = 0; i < Count(); ++i) run.Step(Get(i));
}

void TModelData::DeleteEmptyAssetHeaders() {
  TFinItemList found;
  FindByClass(&found, TItemClassAr{TAssetHeader::ClassInfo()}, false);
  // The order of the tests matters: deleting one header may remove others in the copied list, so
  // presence in the model is checked before the item is read.
  for (TFinItem* i : std::vector<TFinItem*>(found.begin(), found.end()))
    if (PcInModel(this, i) && i->Children.Count() == 0) DeleteFinItemX(i, true, true);
}

void TModelData::DeleteEmptyHeaders() {
  TFinItemList found;
  FindByClass(&found, TItemClassAr{TAssetHeader::ClassInfo(), TFinItem::ClassInfo()}, false);
  for (TFinItem* i : std::vector<TFinItem*>(found.begin(), found.end())) {
    if (!PcInModel(this, i)) continue;
    const TItemClass c = i->ItemClass();
    // Only the two exact classes go on; items of a derived class are kept even when they have no
    // children.
    if (c != TFinItem::ClassInfo() && c != TAssetHeader::ClassInfo()) continue;
    const TEntry* e = i->Entry();
    // An entry is required, with I_B at -1 and not a default one, so an item without children is
    // not deleted for that reason alone.
    if (!e || e->I_B != -1 || e->IsDefault() || i->Children.Count() != 0) continue;
    DeleteFinItemX(i, true, true);
  }
}

// Reads the second field of a text separated by semicolons: "a;b;c" decodes "b". An empty text or
// field gives 0, which CheckLinkedItems takes as no source model.
std::uint32_t TModelData::GetSolutionImportFromModelUID(const std::string& s) {
  if (s.empty()) return 0;
  std::string rest = s;
  ExtractToken(rest, ";");
  const std::string link = ExtractToken(rest, ";");
  if (link.empty()) return 0;
  TUIDLink l(UIDLINK_Item);
  l.Decode(link);
  return l.MdUid();
}

// Sets the two flags that tell whether items are linked to the plans named in FROMRJ and FROMGQ.
// The links of iFinItem itself are left out, so the flags describe what else is linked.
void TModelData::CheckLinkedItems(TFinItem* iFinItem) {
  try {
    const std::uint32_t U = GetSolutionImportFromModelUID(SpecProps.Values("FROMRJ"));
    ModelHasRJLinkedItems = false;
    // K stays -1 unless iFinItem has an item link to the FROMRJ plan.
    int K = -1;
    if (iFinItem && U != 0 && iFinItem->UidLinks)
      K = TUIDLink::IndexOfLink(*iFinItem->UidLinks, UIDLINK_Item, U);
    if (U != 0) ModelHasRJLinkedItems = PcModelLinkedTo(this, U, iFinItem);
    // When iFinItem is linked to the FROMRJ plan, the second flag keeps its earlier value.
    if (!iFinItem || K == -1) {
      const std::uint32_t G = GetSolutionImportFromModelUID(SpecProps.Values("FROMGQ"));
      ModelHasGQLinkedItems = false;
      if (G != 0) ModelHasGQLinkedItems = PcModelLinkedTo(this, G, iFinItem);
    }
  } catch (...) {
    // A link that cannot be read may still tie the model to its plan: keep the link protected.
    ModelHasRJLinkedItems = ModelHasGQLinkedItems = true;
  }
}

void TModelData::RecalcLandTransferTax(std::int32_t aPartyID) {
  TFinItemList found;
  const TItemClassAr cls{ItemClassByName("TAsset")};
  // Party 0 stands for the whole plan; any other ID limits the work to that party's assets.
  if (aPartyID != 0)
    FindByClassOwned(&found, cls, aPartyID, true);
  else
    FindByClass(&found, cls, true);
  for (TFinItem* i : std::vector<TFinItem*>(found.begin(), found.end()))
    if (auto* a = ItemAs<TAsset>(i)) a->CalculateLTT();
}

// TaxBefore and FABefore are filled when Init is true and only read otherwise, so the caller must
// keep them from one call to the next.
void TModelData::CalcTransferTaxCreditsResults(bool Init, double& TaxBefore, double& FABefore,
                                               double& Tax, double& Benefit, std::int32_t& LastYear) {
  Tax = 0;
  Benefit = 0;
  TParticipant* P1 = nullptr;
  TParticipant* P2 = nullptr;
  GetPrincParties(P1, P2);
  if (!P1) return;
  LastYear = P1->LifeExpYear();
  std::vector<std::int32_t> parties{P1->ID};
  if (P2) {
    parties.push_back(P2->ID);
    LastYear = std::min(LastYear, P2->LifeExpYear());
  }
  // The last full year in which both are alive: life expectancies of 2060 and 2055 give 2054.
  LastYear -= 1;
  const TAccount* credits = Balance ? Balance->Find("2136") : nullptr;
  // Without credits Tax and Benefit stay 0, but LastYear has already been set.
  if (!credits || credits->Count() == 0) return;

  auto recompute = [&] {
    // The projection is marked out of date first, so that the calculation starts from the options
    // just switched.
    Balance->SetDataLastEdit(0);
    CalcBalance(-1, true, true, false, -1, false, false);
  };
  if (Init) {
    // Without the model's record there are no options to switch: the plan is measured as set.
    constexpr std::int32_t kTransferTaxOptions = 1 | 2 | 4 | 8 | 32;
    TModelInfoRec* rec = PModelInfo();
    const std::int32_t oldOpt = rec ? rec->TaxOpt : 0;
    // If none of these options is on, both measurements would use the same plan, so the two
    // recalculations are skipped.
    const bool changed = rec && (oldOpt & kTransferTaxOptions) != 0;
    auto restore = [&] {
      if (!changed) return;
      rec->TaxOpt = oldOpt;
      recompute();
    };
    try {
      if (changed) {
        // Clears just the listed bits: an option value of 21 (16 + 4 + 1) becomes 16.
        rec->TaxOpt = oldOpt & ~kTransferTaxOptions;
        recompute();
      }
      TaxBefore = CalcTotalTaxes(parties, LastYear);
      FABefore = Balance->FindValX("FA1", LastYear, parties);
    } catch (...) {
      restore();
      throw;
    }
    // Has to run before the results below, which read the projection with the plan's own options
    // back in place.
    restore();
  }
  Tax = CalcTotalTaxes(parties, LastYear) - TaxBefore;
  // Taken the other way round from Tax: Benefit is positive when FA1 is lower with the options on,
  // Tax when the taxes are higher with them.
  Benefit = FABefore - Balance->FindValX("FA1", LastYear, parties);
}

// Chooses an entry that PartyID may hold, adds or finds its item, and sets up a newly added one.
// Gives nil when FromFI or its entry is missing.
TFinItem* TModelData::CreateItemToTransferTo(TFinItem* FromFI, std::int32_t PartyID) {
  if (!FromFI || !FromFI->Entry()) return nullptr;
  const std::int32_t FromE = FromFI->Entry()->EntryID;
  // The model's own chart comes first and the current one stands in; with neither, canBelong is
  // false for every entry.
  TEntries* chart = Entries() ? Entries() : CurEntries;
  auto canBelong = [&](std::int32_t entryID, std::int32_t partyID, std::int32_t year) {
    TEntry* e = chart ? chart->GetEntryByID(entryID) : nullptr;
    return e && EntryCanBelongTo(e, partyID, year);
  };
  auto isLIRA = [&] { return PcRRSPType(FromFI) == RRSP_LIRA; };

  std::int32_t E = FromE;
  if (E == 1239) {
    TParticipant* Q = GetParticipantByID(PartyID);
    // A recipient aged 73 at the plan's end moves from 1239 to 1307, unless the plan is a LIRA or
    // LIRRSP. If the recipient cannot hold the chosen entry in that year, 1239 is restored.
    const int type = PcRRSPType(FromFI);
    if (type != RRSP_LIRA && type != RRSP_LIRRSP && Q && Q->AgeInDate(FromFI->dtEnd()) > 71)
      E = 1307;
    if (Q && !canBelong(E, Q->ID, YearOf(FromFI->dtEnd()))) E = 1239;
  } else if (E == 1132) {
    E = 5098;
  } else if (E == 6243) {
    if (!canBelong(6243, PartyID, -1)) E = 1239;
  }
  if (PcIs(FromFI, "TRetPlan")) {
    std::string L;
    if (auto* plan = ItemAs<TRetPlan>(FromFI)) plan->GetTransItemsEntryIDs(false, L);
    // When the plan's own list of transfer entries lacks E, token 1 of that list replaces it; if
    // the token is not a number, E stays.
    if (!PcListHasEntry(L, E)) E = StrToIntDef(Trim(GetNthToken(L, ",", 1)), E);
  }

  bool Found = false;
  TFinItem* R = AddEntry(nullptr, E, PartyID, Found, true, false);
  // An item that already existed is returned untouched, so its name, type and contributions are
  // not overwritten.
  if (!R || Found) return R;

  R->SpecProps().SetValue("ONDEATH", "1");
  // Both the source and the new item must be of entry 1239; a LIRA that moved to another entry
  // does not pass on its type.
  const bool lira = FromE == 1239 && R->Entry() && R->Entry()->EntryID == 1239 && isLIRA();
  // The name uses the owner of the source plan, not the recipient: a LIRA of Anna becomes "LIRA on
  // Anna's death".
  if (TParticipant* owner = GetParticipantByID(FromFI->PartyId())) {
    std::string pattern = "<PlN> on <PrN>'s death";
    if (FrenchLanguage && FrenchTexts && !FrenchTexts->Values("PlanNameOnDeath").empty())
      pattern = FrenchTexts->Values("PlanNameOnDeath");
    const std::string planName = lira ? std::string("LIRA") : (R->Entry() ? R->Entry()->Name() : "");
    PcReplaceFirst(pattern, "<PlN>", planName);
    PcReplaceFirst(pattern, "<PrN>", owner->fFirstName);
    R->SetName(pattern);
  }

  if (PcIs(R, "TRetPlan")) {
    // The new plan starts the day after the old one ends, so the two do not overlap.
    if (FromE == 6243) R->SetdtStart(FromFI->dtEnd() + 1);
    if (auto* r = ItemAs<TRRSP>(R); lira && r) r->RRSPType = RRSP_LIRA;
    auto* plan = ItemAs<TRetPlan>(R);
    if (TFinItem* h = plan ? plan->Holdings : nullptr) {
      TItemStatusSet st = h->Status();
      // Marked as changed before the notification, so whatever reacts to it already sees the new
      // status.
      st.Include(isChanged);
      h->SetStatus(st);
      h->NotifyEdit();
    }
    // Contributions of each of the four kinds are set to 0 in every pay, so the new plan starts
    // without any. A kind the item does not have is skipped.
    for (Role r : {Role::YourConD, Role::EmpCon, Role::EmpConD, Role::YourCon}) {
      TFinItem* c = PcChild(R, r);
      TPaysList* pays = c ? c->Pays() : nullptr;
      for (int i = 0; pays && i < pays->Count(); ++i) pays->Get(i)->SetNomVal(0);
    }
    // Follows the zeroing so that the rate is applied to the final amounts; the notification and
    // the end of editing come last.
    PcRun(R, Op::ApplyRate);
    R->NotifyEdit();
    R->FinishEdit();
  } else if (PcIs(R, "TGMWP")) {
    R->SpecProps().SetValue("IsNew", "TRUE");
    PcRun(R, Op::ApplyRate);
  }
  return R;
}

}  // namespace zq
