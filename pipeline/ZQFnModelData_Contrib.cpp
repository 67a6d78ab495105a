// The order in which a participant's withdrawal sources are drawn, the list of items that take a
// participant's excess cash, what those items already received, and the average maximum
// pensionable earnings over five years.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnAutoPayUtil.h"

namespace zq {

using namespace autopay;

namespace {

// A party's percentage of the year: 0 while the item is not marked for the party, else the
// percentage stored for the year, else the general one.
double ContribPercentOfYear(const TFinItem* fi, std::int32_t Year, std::int32_t PartyID) {
  if (!fi->ContribChecked(PartyID)) return 0;
  if (fi->fContribPercentByYear) {
    const std::int32_t key = Year + PartyID * 100000;
    if (fi->fContribPercentByYear->ValueExists(key)) return fi->fContribPercentByYear->GetVal(key);
  }
  return fi->ContribPercent(PartyID);
}

double ChildPartyVal(TFinItem* fi, TAutoPayChild Role, std::int32_t Year, std::int32_t PartyID,
                     bool AutoOnly) {
  TFinItem* c = autopay::RoleChild(fi, Role);
  if (!c) return 0;
  return AutoOnly ? ItemPayPartyValByYearProps(c, Year, PartyID, "AUTOPD") : ItemPayPartyValByYear(c, Year, PartyID);
}

double ChildVal(TFinItem* fi, TAutoPayChild Role, std::int32_t Year) {
  TFinItem* c = autopay::RoleChild(fi, Role);
  return c ? ItemPayValByYear(c, Year) : 0;
}

}  // namespace

// What one item of a contribution list received in the year; mortgages only with InclMort.
double ContribItemReceived(TFinItem* fi, std::int32_t Year, std::int32_t PartyID, bool InclMort) {
  if (Kind(fi, icl::TMortgage)) return InclMort ? ChildPartyVal(fi, TAutoPayChild::Prepayments, Year, PartyID, true) : 0;
  if (Kind(fi, icl::TLineOfCredit)) return ChildPartyVal(fi, TAutoPayChild::PayDowns, Year, PartyID, true);
  if (Kind(fi, icl::TRevMortgage)) return ChildPartyVal(fi, TAutoPayChild::Repay, Year, PartyID, true);
  if (Kind(fi, icl::TCreditCard)) return ChildPartyVal(fi, TAutoPayChild::PayDowns, Year, PartyID, true);
  if (Kind(fi, icl::TPortfolioX)) return ChildPartyVal(fi, TAutoPayChild::TransIn, Year, PartyID, false);
  if (Kind(fi, icl::TTFSA))
    return MaxZero(ChildVal(fi, TAutoPayChild::ContribUnusedLimit, Year) -
                   ChildVal(fi, TAutoPayChild::OverAutoWDContrib, Year));
  if (Kind(fi, icl::TRetPlan)) return ChildVal(fi, TAutoPayChild::ContribUnusedLimit, Year);
  if (Kind(fi, icl::TBankAccount)) return ChildVal(fi, TAutoPayChild::TransferInto, Year);
  return 0;
}

double ContribPercentByYear(const TFinItem* fi, std::int32_t Year, std::int32_t PartyID) {
  return ContribPercentOfYear(fi, Year, PartyID);
}

void TModelData::OrderWDSources(bool TaxableFirst, std::vector<TAutoWD*>& lstWD, std::int32_t PartyID) {
  const std::vector<icl::TItemClassId> registered{icl::TRRSP, icl::TDCP, icl::TRRIF, icl::TLRIF, icl::TDPSP, icl::TRDSP};
  const std::vector<icl::TItemClassId> shares{icl::TJQShares, icl::TTrBeneficiaryImp};
  const std::vector<icl::TItemClassId> nonReg{icl::TPortfolioX, icl::TPortfolioSeg};
  auto inGroup = [&](const TAutoWD* w, const std::vector<icl::TItemClassId>& g) {
    if (!w || !w->fFI || !w->fParty || w->fParty->ID != PartyID) return false;
    const TItemClass c = EntryClass(w->fFI);
    return std::any_of(g.begin(), g.end(), [&](icl::TItemClassId id) { return c == ItemClassOf(id); });
  };
  std::vector<TAutoWD*> tmp;
  auto toEnd = [&](const std::vector<icl::TItemClassId>& g) {
    for (TAutoWD* w : lstWD) {
      if (!inGroup(w, g)) continue;
      std::erase(tmp, w);
      tmp.push_back(w);
    }
  };
  if (TaxableFirst) {
    toEnd(registered);
    toEnd(shares);
    toEnd(nonReg);
    for (TAutoWD* w : lstWD)
      if (std::find(tmp.begin(), tmp.end(), w) == tmp.end()) tmp.push_back(w);
  } else {
    tmp = lstWD;
    toEnd(nonReg);
    toEnd(shares);
    toEnd(registered);
  }
  lstWD = std::move(tmp);
}

void TModelData::PopulateContribAutoList(TParticipant* Participant, TStringList& ssContribAuto, bool,
                                         std::int32_t iYear, std::int32_t SpousalID,
                                         bool AddTFSAForRRIFOverWD, bool& HasLiab,
                                         std::int32_t& RRIFOverWDTransInInd) {
  RRIFOverWDTransInInd = -1;
  if (!Participant) return;
  const std::int32_t pid = Participant->ID;
  // Whether the list of a year takes the item (every item, without a year).
  auto takes = [&](const TFinItem* fi) {
    if (iYear == -1) return true;
    if (!fi->ContribChecked(pid) || ContribPercentOfYear(fi, iYear, pid) < 0) return false;
    return YearOf(fi->dtStart()) <= iYear;
  };
  auto append = [&](const std::vector<TFinItem*>& items) {
    for (TFinItem* fi : items) {
      if (!takes(fi)) continue;
      std::string key = fi->SpecProps().Values("ContribOrder" + std::to_string(pid));
      if (key.empty()) key = IntToStrZeroPad(ssContribAuto.Count() + 1, 3);
      ssContribAuto.AddObject(key, ItemObject(fi));
      if (Kind(fi, icl::TMortgage) || Kind(fi, icl::TLineOfCredit)) HasLiab = true;
    }
  };
  TFinItemList l;
  if (FProduct == PROD_KX || FProduct == PROD_KXUS) {
    // The liabilities' list is chosen from its candidates: when the year's list takes none of
    // them, it adds nothing here and is not made.
    const std::vector<TFinItem*> candidates = LiabilityAutoPDCandidates(*this);
    if (std::any_of(candidates.begin(), candidates.end(), takes)) {
      ListLiabilitiesAutoPDX(l, pid, Participant->fStatus == PEOPLE_PRT);
      append(Items(l));
    }
  }
  // The items of the classes that Keep accepts and one of the persons owns, in the order of the
  // class lookup, as the lookup by owner and then Keep would give them. Keep, which reads the
  // item's own settings (its marking first), is asked before the owners: most items of a class
  // are not marked for the participant, and their owners are then never read.
  auto ofClasses = [&](const TItemClassAr& Cls, std::initializer_list<std::int32_t> IDs, auto&& Keep) {
    FindByClass(&l, Cls, false);
    std::vector<TFinItem*> r;
    for (TFinItem* fi : l)
      if (Keep(fi) && std::any_of(IDs.begin(), IDs.end(), [&](std::int32_t id) {
            return IsItemOwnedByParty(fi, id, false, false, false);
          }))
        r.push_back(fi);
    return r;
  };
  const bool spouse = SpousalID != -1;
  auto overWDOf = [&](TFinItem* t) {
    return AddTFSAForRRIFOverWD && t->GetPartyId() == pid && t->SpecProps().Values("RRIFOverWD") == "1";
  };
  // The tax-free accounts: those the year's list takes and the one that can take the
  // over-withdrawal; none that holds a share purchase plan.
  auto tfsaKept = [&](TFinItem* t) { return overWDOf(t) || takes(t); };
  std::vector<TFinItem*> tfsas = spouse ? ofClasses(Classes({icl::TTFSA}), {pid, SpousalID}, tfsaKept)
                                        : ofClasses(Classes({icl::TTFSA}), {pid}, tfsaKept);
  TFinItem* overWD = nullptr;
  for (int i = int(tfsas.size()) - 1; i >= 0; --i) {
    TFinItem* t = tfsas[std::size_t(i)];
    if (autopay::HasESPP(t)) tfsas.erase(tfsas.begin() + i);
    else if (overWDOf(t)) overWD = t;
  }
  append(tfsas);
  // The participant's own retirement savings plans, then the spouse's spousal plans
  // (ListRRSPSelfAndSpousal), less the locked-in ones and those holding a share purchase plan.
  auto rrspOfType = [&](bool Spousal) {
    return [&, Spousal](TFinItem* r) {
      return Exactly(r, {icl::TRRSP}) && (RRSPTypeOf(r) == RRSP_SPS) == Spousal && takes(r);
    };
  };
  std::vector<TFinItem*> rrsps = ofClasses(Classes({icl::TRRSP}), {pid}, rrspOfType(false));
  if (spouse)
    for (TFinItem* r : ofClasses(Classes({icl::TRRSP}), {SpousalID}, rrspOfType(true))) rrsps.push_back(r);
  std::erase_if(rrsps, [&](TFinItem* r) { return autopay::HasESPP(r) || RRSPTypeOf(r) == RRSP_LIRA; });
  append(rrsps);
  append(ofClasses(Classes({icl::TPortfolioITF}), {pid}, takes));
  append(ofClasses(Classes({icl::TBankAccount}), {pid}, takes));
  if (Participant->fStatus == PEOPLE_PRT) {
    // The accounts the year's list takes, less those that take a trust's transfer; a principal's
    // list takes the joint ones too (FindByClassOwnedAndJoint).
    auto notFromTrust = [&](TFinItem* fi) {
      return takes(fi) && fi->SpecProps().Values("TransferFromTrust") != "1";
    };
    const TItemClassAr open = Classes({icl::TPortfolioX, icl::TPortfolioSeg});
    append(IsPrincipalParty(GetParticipantByID(pid)) ? ofClasses(open, {pid, -1}, notFromTrust)
                                                     : ofClasses(open, {pid}, notFromTrust));
    if (spouse) append(ofClasses(open, {SpousalID}, notFromTrust));
  }
  ssContribAuto.Sort();
  if (overWD) {
    ssContribAuto.InsertObject(0, "", ItemObject(overWD));
    RRIFOverWDTransInInd = 0;
  }
  for (int i = 0; i < ssContribAuto.Count(); ++i) ssContribAuto.SetString(i, std::to_string(pid));
}

double TModelData::GetAlreadyContributedCash(const TStringList& ssContribAuto, TParticipant* Participant,
                                             std::int32_t iYear, bool InclMort) {
  if (!Participant) return 0;
  double sum = 0;
  for (int i = 0; i < ssContribAuto.Count(); ++i) {
    if (ssContribAuto.IndexOfObject(ssContribAuto.Objects(i)) != i) continue;
    sum += ContribItemReceived(LineItem(ssContribAuto, i), iYear, Participant->ID, InclMort);
  }
  return sum;
}

double TModelData::GetAlreadyContributedCashX(TParticipant* Participant, std::int32_t SpousalID,
                                              std::int32_t iYear, bool InclMort) {
  if (!Participant) return 0;
  TStringList l;
  bool hasLiab = false;
  std::int32_t ind = -1;
  PopulateContribAutoList(Participant, l, Participant->AgeInYear(iYear) >= Participant->RetAge, iYear,
                          SpousalID, false, hasLiab, ind);
  return GetAlreadyContributedCash(l, Participant, iYear, InclMort);
}

double TModelData::GetAvgYMPEfor5Years(std::int32_t Year) {
  double sum = 0;
  for (std::int32_t y = Year; y > Year - 5; --y)
    sum += y < CurYear ? InflateTaxValue(YMPE, y) : GetCPPMaxEarnings(y, &GovInflRate());
  return sum / 5;
}

}  // namespace zq
