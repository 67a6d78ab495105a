/*
 * Turns five planning choices into edits of the plan's items and reads those choices back out of
 * the plan. Control comes in through SetActive, SetStartYear, SetValue1 or SetParams; the switch
 * is stored first and ApplyToModel then brings items into line with it. UpdateFromModelChanges
 * runs the other way: it drops cached items, searches the plan again and resets switches, included
 * IDs or parameters from what it finds. Dispositions follow one path throughout: DecodeDisp into a
 * local TBenef, change it, EncodeDisp, then StAfterDispChange. Loading the saved switches sets
 * flags only, so it leaves the plan's items as they are.
 */
#include "pipeline/ZQFnStrategy.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnOwned.h"
#include "items/core/ZQFnPayRoutines.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "items/loans/ZQFnInsurance.h"

namespace zq {

namespace {

// A policy's benefits child, whose beneficiary records name the insured persons and the
// beneficiaries of the death benefit; nil for an item that is no policy or has none.
TFinItem* StBenefits(TFinItem* Policy) {
  auto* p = ItemAs<TInsurance>(Policy);
  return p ? p->Benefits : nullptr;
}

// The buy-sell child of an owned item (the item itself when its class keeps no such child);
// nil for an item that is not owned.
TFinItem* StBuySell(TFinItem* Item) {
  auto* owned = ItemAs<TOwned>(Item);
  return owned ? owned->BuySell : nullptr;
}

TDateTime StYearEnd(std::int32_t Year) { return EncodeDate(Year, 12, 31); }

// The item named by ID is still the same object of the plan. The pointer is only compared, never
// followed, so a cached item that was freed since is told apart safely.
bool StInPlan(TModelData* md, const TFinItem* Item, std::int32_t ID) {
  return Item && md->FindByID(ID, true) == Item;
}

// The ownership child's beneficiaries written and read back, then the buy-sell child told: what
// follows a change of an item's disposition.
void StAfterDispChange(TFinItem* Item) {
  // Call this after EncodeDisp: it passes on what the item already stores and takes no disposition
  // itself.
  if (TFinItem* own = Item->Ownership) {
    own->BenefsToStr();
    own->StrToBenefs(true, false);
  }
  if (TFinItem* bs = StBuySell(Item)) bs->NotifyEdit();
}

// The new home's child takes the old home's nominal values year by year, times k, for the years
// the new home is held (FirstYear to LastYear). A new item's child holds only the first of its
// default pays, dated in the current year, so the copy alone would reach no year of the new home
// and would charge the year before its purchase: the child gets a pay for each year of the old
// home's child within those years, and its pays outside them go.
void StCopyCarryingCosts(TFinItem* To, const TFinItem* From, double k, std::int32_t FirstYear,
                         std::int32_t LastYear) {
  if (!To || !From) return;
  // Runs from the last pay to the first, because DeletePay(i) moves the later pays down and a
  // forward loop would skip the one after each deletion.
  if (To->Pays())
    for (int i = To->Pays()->Count() - 1; i >= 0; --i) {
      const std::int32_t y = To->Pays()->Get(i)->Year();
      if (y < FirstYear || y > LastYear) To->DeletePay(i);
    }
  // Zero pays are made first so that CopyPaysVals finds a pay for each year. With years 2030 to
  // 2045 and old pays for 2025 to 2050, To ends up with pays for 2030 to 2045 only; a year the old
  // child lacks gets none.
  if (From->Pays())
    for (const TPay* p : *From->Pays())
      if (p->Year() >= FirstYear && p->Year() <= LastYear && !To->PayByYear(p->Year()))
        To->SetNomValByYear(p->Year(), 0);
  To->CopyPaysVals(From, k);
}

// A parameter as a real; a text that is not a number, or a value that is not finite, is refused.
double StParamReal(const TStrategyParam& p) {
  double v = 0;
  std::string text;
  if (const auto* i = std::get_if<std::int32_t>(&p)) return *i;
  if (const auto* d = std::get_if<double>(&p)) {
    v = *d;
    text = FloatToStrDot(v);
  } else {
    text = std::get<std::string>(p);
    // NaN as the default sends unreadable text into the same isfinite check that catches a NaN or
    // infinite real, so one throw serves both, with the text in its message.
    v = StrToFloatDefDot(text, std::nan(""));
  }
  if (!std::isfinite(v)) throw Exception("Invalid strategy parameter: " + text);
  return v;
}

// A parameter as a whole number (rounded to the nearest, halves to even).
std::int32_t StParamInt(const TStrategyParam& p) {
  if (const auto* i = std::get_if<std::int32_t>(&p)) return *i;
  // Under the default rounding mode 2030.5 gives 2030 and 2031.5 gives 2032.
  const double v = std::nearbyint(StParamReal(p));
  // The range is tested before the cast because converting an out-of-range double to an integer is
  // undefined in C++. It is tested after rounding, so 2147483647.4 still passes.
  if (v < -2147483648.0 || v > 2147483647.0)
    throw Exception("Invalid strategy parameter: " + FloatToStrDot(v));
  return static_cast<std::int32_t>(v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TAdditionalStrategy

TAdditionalStrategy::TAdditionalStrategy(std::int32_t aID, std::string aName, TModelData* aMd)
    : fID(aID), fName(std::move(aName)), md(aMd) {}

void TAdditionalStrategy::SetActive(bool Value) {
  if (Value == fActive) return;
  // The switch is stored before ApplyToModel, which reads fActive to choose between making the
  // edits and undoing them.
  fActive = Value;
  ApplyToModel();
}

void TAdditionalStrategy::SetStartYear(std::int32_t Value) { fStartYear = Value; }
void TAdditionalStrategy::SetValue1(double Value) { fValue1 = Value; }
void TAdditionalStrategy::ApplyToModel() {}
bool TAdditionalStrategy::GetEnabled() { return true; }
void TAdditionalStrategy::UpdateFromModelChanges() {}
void TAdditionalStrategy::SetParams(const std::vector<TStrategyParam>&) {}

TParticipant* TAdditionalStrategy::Princ1() const { return md->PrincipalParty1(); }
TParticipant* TAdditionalStrategy::Princ2() const { return md->PrincipalParty2(); }

// ---------------------------------------------------------------------------------------------
// TAdditionalStrategyEntriesList

void TAdditionalStrategyEntriesList::SetActive(bool Value) {
  // SetItemIDIncluded changes only the list of IDs, so a caller that has ticked or unticked items
  // calls SetActive again, with the same value if need be, to carry the ticks into the plan.
  fActive = Value;
  ApplyToModel();
}

bool TAdditionalStrategyEntriesList::GetEnabled() { return !PossibleEntriesList().Empty(); }

// Only the candidates go; the included IDs stay. The derived classes call this first and then set
// or clear the ID of each fresh candidate, so the ID of an item that is no longer a candidate is
// left as it was.
void TAdditionalStrategyEntriesList::UpdateFromModelChanges() {
  fPossibleEntriesList.Clear();
  fPossibleIDs.clear();
  fPossibleBuilt = false;
}

// Overrides call this first, so that an early return leaves an empty list and not the former
// candidates.
void TAdditionalStrategyEntriesList::FillPossibleEntries() { SetPossible(TFinItemList()); }

// Fills two lists in step: entry i of fPossibleIDs belongs to candidate i. The ID is kept apart
// because it could not be read from a candidate that has been freed.
void TAdditionalStrategyEntriesList::SetPossible(const TFinItemList& List) {
  fPossibleEntriesList.Clear();
  fPossibleIDs.clear();
  for (TFinItem* item : List) {
    fPossibleEntriesList.Add(item);
    fPossibleIDs.push_back(item->ItemID());
  }
}

// One candidate gone from the plan is enough to rebuild the whole list. An item added to the plan
// is not noticed here, and a built list that came out empty also counts as valid; both wait for
// UpdateFromModelChanges. The result refers to the member itself, so a rebuild changes it under a
// caller that is still looping over it.
const TFinItemList& TAdditionalStrategyEntriesList::PossibleEntriesList() {
  bool valid = fPossibleBuilt;
  for (int i = 0; valid && i < fPossibleEntriesList.Count(); ++i)
    valid = StInPlan(md, fPossibleEntriesList.Get(i), fPossibleIDs[static_cast<std::size_t>(i)]);
  if (!valid) {
    fPossibleBuilt = false;
    FillPossibleEntries();
    fPossibleBuilt = true;
  }
  return fPossibleEntriesList;
}

bool TAdditionalStrategyEntriesList::GetItemIDIncluded(std::int32_t ItemID) const {
  return std::find(fCheckedEntriesList.begin(), fCheckedEntriesList.end(), ItemID) !=
         fCheckedEntriesList.end();
}

void TAdditionalStrategyEntriesList::SetItemIDIncluded(std::int32_t ItemID, bool Value) {
  const auto at = std::find(fCheckedEntriesList.begin(), fCheckedEntriesList.end(), ItemID);
  if (Value) {
    // The test for presence keeps each ID in the list once, which is why removing the first
    // occurrence is enough.
    if (at == fCheckedEntriesList.end()) fCheckedEntriesList.push_back(ItemID);
  } else if (at != fCheckedEntriesList.end()) {
    fCheckedEntriesList.erase(at);
  }
}

// ---------------------------------------------------------------------------------------------
// Split Income

bool TAdditionalStrategySplitPension::GetEnabled() { return Princ2() != nullptr; }

void TAdditionalStrategySplitPension::UpdateFromModelChanges() {
  // Without a model record the options count as 0 and the switch goes off. Options of 64 alone
  // turn it on with two principals and off with one, while 16 turns it on either way. The flag is
  // written directly, not through SetActive.
  const TModelInfoRec* rec = md->PModelInfo();
  const std::int32_t opt = rec ? rec->TaxOpt : 0;
  fActive = (opt & (1 | 2 | 16)) != 0 || ((opt & 64) != 0 && md->PrincipalCount() > 1);
}

// ---------------------------------------------------------------------------------------------
// Donate Assets

void TAdditionalStrategyDonate::FillPossibleEntries() {
  TAdditionalStrategyEntriesList::FillPossibleEntries();
  TParticipant* p1 = Princ1();
  TParticipant* p2 = Princ2();
  if (!p1) return;
  const std::int32_t d2 = md->SecondToDiePrincipalPartyYear();
  TFinItemList list;
  md->FindByEntryID(&list, {460, 458, 461, 466, 459, 467}, false);
  // Deletes from the end so that the indexes still to be visited stay valid.
  for (int i = list.Count() - 1; i >= 0; --i) {
    TFinItem* item = list.Get(i);
    const std::int32_t endYear = YearOf(item->dtEnd());
    // An item must last at least into the death year that applies to it: for an owner with life
    // expectancy year 2050, an item ending in 2050 stays and one ending in 2049 goes. Items of
    // party -1 are measured against the second death and count only when there is a second
    // principal.
    bool keep = IsItemOwnedByParty(item, p1->ID) && endYear >= p1->LifeExpYear();
    if (!keep && p2)
      keep = (IsItemOwnedByParty(item, p2->ID) && endYear >= p2->LifeExpYear()) ||
             (IsItemOwnedByParty(item, -1) && endYear >= d2);
    if (!keep) list.Delete(i);
  }
  SetPossible(list);
}

// An item that belongs to neither principal takes the year of the second death, which matches the
// year FillPossibleEntries uses for party -1.
std::int32_t TAdditionalStrategyDonate::DeathYear(TFinItem* Item) {
  TParticipant* p1 = Princ1();
  TParticipant* p2 = Princ2();
  const std::int32_t party = Item->GetPartyId();
  if (p1 && party == p1->ID) return p1->LifeExpYear();
  if (p2 && party == p2->ID) return p2->LifeExpYear();
  return md->SecondToDiePrincipalPartyYear();
}

void TAdditionalStrategyDonate::ApplyToModel() {
  // A copy: the edits below may lead a lookup to rebuild the candidates.
  std::vector<TFinItem*> items(PossibleEntriesList().begin(), PossibleEntriesList().end());
  for (TFinItem* item : items) {
    const std::int32_t Y = DeathYear(item);
    TBenef B;
    item->DecodeDisp(&B, -1);
    const bool included = GetItemIDIncluded(item->ItemID());
    bool changed = false;
    if (included && fActive) {
      // An item that is already donated keeps its date, even when that is not year Y; only another
      // kind of disposition, or none, is replaced.
      if (B.DspType != DSPDONATE) {
        B.DspType = DSPDONATE;
        B.SetDspDate(StYearEnd(Y));
        changed = true;
      }
    } else if (B.DspType == DSPDONATE && YearOf(B.DspDate()) == Y) {
      // Reached when the item is not included or the switch is off. With Y = 2048 a donation dated
      // 2048 is cleared, while one dated 2040 is taken as not coming from here.
      B.DspType = DSPNONE;
      B.SetDspDate(0);
      changed = true;
    }
    // Items already in the wanted state are skipped, so repeated calls neither rewrite their
    // dispositions nor send edit notifications.
    if (!changed) continue;
    item->EncodeDisp(&B, -1, -1);
    StAfterDispChange(item);
  }
}

void TAdditionalStrategyDonate::UpdateFromModelChanges() {
  // The base call must come first: it drops the old candidates, so the loop below runs over a
  // freshly built list. Only the included IDs are read back; fActive keeps its value.
  TAdditionalStrategyEntriesList::UpdateFromModelChanges();
  for (TFinItem* item : PossibleEntriesList()) {
    TBenef B;
    item->DecodeDisp(&B, -1);
    SetItemIDIncluded(item->ItemID(), B.DspType == DSPDONATE);
  }
}

// ---------------------------------------------------------------------------------------------
// Insurance Policies to Estate

void TAdditionalStrategyInsuranceToEstate::FillPossibleEntries() {
  TAdditionalStrategyEntriesList::FillPossibleEntries();
  TFinItemList list;
  md->FindByClassOrInherits(&list, {ItemClassOf(icl::TInsurance)}, false);
  // One record for a participant with status PEOPLE_PRT is enough to keep the policy; a policy
  // without a benefits child is dropped.
  for (int i = list.Count() - 1; i >= 0; --i) {
    TFinItem* benefits = StBenefits(list.Get(i));
    bool keep = false;
    if (benefits)
      for (const TBenef* r : *benefits->Benefs())
        keep = keep || (r->Participant && r->Participant->fStatus == PEOPLE_PRT);
    if (!keep) list.Delete(i);
  }
  SetPossible(list);
}

void TAdditionalStrategyInsuranceToEstate::ApplyToModel() {
  // Works on a copy of the candidates, since a lookup made during the edits can rebuild the list.
  std::vector<TFinItem*> items(PossibleEntriesList().begin(), PossibleEntriesList().end());
  for (TFinItem* policy : items) {
    TFinItem* benefits = StBenefits(policy);
    if (!benefits) continue;
    TFinItemSplecProps& sp = benefits->SpecProps();
    if (fActive && GetItemIDIncluded(policy->ItemID())) {
      // The beneficiaries of before the first switch are kept; a second switch keeps them.
      if (sp.Values("BeforeStrategyBenef").empty()) sp.SetValue("BeforeStrategyBenef", sp.Values("Benef"));
      // The backup has to be taken before this point, because the emptied records are now written
      // over the stored text and read back from it.
      for (TBenef* r : *benefits->Benefs()) r->Clear();
      benefits->BenefsToStr();
      benefits->StrToBenefs(false, false);
      benefits->NotifyEdit();
      policy->FinishEdit();
    } else if (!sp.Values("BeforeStrategyBenef").empty()) {
      // The backup is blanked once it has been copied back, so the next switch-on saves the
      // beneficiaries of that time and not these older ones.
      sp.SetValue("Benef", sp.Values("BeforeStrategyBenef"));
      sp.SetValue("BeforeStrategyBenef", "");
      benefits->StrToBenefs(false, false);
      benefits->NotifyEdit();
      benefits->StrToBenefs(false, false);
      policy->FinishEdit();
    }
  }
}

void TAdditionalStrategyInsuranceToEstate::UpdateFromModelChanges() {
  TAdditionalStrategyEntriesList::UpdateFromModelChanges();
  for (TFinItem* policy : PossibleEntriesList()) {
    TFinItem* benefits = StBenefits(policy);
    // Starts true and falls with the first record that holds an entry: records with 0 and 2
    // entries leave the policy not included, records with 0 and 0 include it.
    bool none = true;
    if (benefits)
      for (const TBenef* r : *benefits->Benefs()) none = none && r->Count() == 0;
    SetItemIDIncluded(policy->ItemID(), none);
  }
}

// ---------------------------------------------------------------------------------------------
// RRIF Over-Withdrawals

bool TAdditionalStrategyRRIFOverWithdrawals::CanPartyHasRRIFOverWithdrawals(TModelData* md,
                                                                            const TParticipant* Party) {
  // Accepts a null party, so GetEnabled can pass the first principal without a test. The second
  // search is made only when the first has found something.
  if (!md || !Party) return false;
  TFinItemList tfsa, rrif;
  md->FindByClassOwned(&tfsa, {ItemClassOf(icl::TTFSA)}, Party->ID, false);
  if (tfsa.Empty()) return false;
  md->FindByClassOwned(&rrif, {ItemClassOf(icl::TRRIF)}, Party->ID, false);
  return !rrif.Empty();
}

bool TAdditionalStrategyRRIFOverWithdrawals::GetEnabled() {
  TParticipant* p2 = Princ2();
  return CanPartyHasRRIFOverWithdrawals(md, Princ1()) || (p2 && CanPartyHasRRIFOverWithdrawals(md, p2));
}

void TAdditionalStrategyRRIFOverWithdrawals::SetActive(bool Value) {
  // Acts only on a change from on to off, and has to compare before the base call, which
  // overwrites fActive. Switching on writes no tax setting here.
  if (Value != fActive && !Value) {
    if (TParticipant* p1 = Princ1()) p1->SetTaxVal(TAX_RRIFOVERWITHDRAWAL, 0);
    if (TParticipant* p2 = Princ2()) p2->SetTaxVal(TAX_RRIFOVERWITHDRAWAL, 0);
  }
  TAdditionalStrategy::SetActive(Value);
}

void TAdditionalStrategyRRIFOverWithdrawals::UpdateFromModelChanges() {
  TParticipant* p1 = Princ1();
  TParticipant* p2 = Princ2();
  fActive = (p1 && p1->GetTaxVal(TAX_RRIFOVERWITHDRAWAL) == 1) ||
            (p2 && p2->GetTaxVal(TAX_RRIFOVERWITHDRAWAL) == 1);
}

// Say the thresholds are 0, 50, 100 and 150. Index 2 gives 100, and index 4 gives 0 because there
// is no fifth threshold. With index 5 an income of 70 gives 100, an income of exactly 50 gives 50,
// and 200 gives 0 since the last bracket has no top. With index 11 the income of 70 gives 150,
// while 120 stays at 150 because no further threshold follows.
double TAdditionalStrategyRRIFOverWithdrawals::FindTargetBracket(TModelData* md,
                                                                  std::int32_t Index,
                                                                  double TaxableIncome,
                                                                  std::int32_t Year) {
  // The federal schedule: the one that applies where no provincial schedule does.
  const TTaxBrackets& brackets = GetBracketsByTaxCode(0);
  const TValueOverTime* gov = md ? &md->GovInflRate() : nullptr;
  const int count = brackets.BracketCount(Year);
  // A negative count is raised to 0 first; cast to size_t as it is, it would become a huge size.
  std::vector<double> T(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) T[static_cast<std::size_t>(i)] = BracketThreshold(brackets, i, Year, gov);
  if (Index >= 0 && Index <= 4) return Index < count ? T[static_cast<std::size_t>(Index)] : 0;
  if (Index < 0) return 0;
  double answer = 0;
  int stop = -1;
  for (int n = 0; n < count; ++n) {
    // Thresholds above the income are passed over, so an income below the first one never sets
    // answer and the result is 0.
    if (T[static_cast<std::size_t>(n)] > TaxableIncome) continue;
    if (n == count - 1) {
      answer = 0;
      continue;
    }
    if (TaxableIncome <= T[static_cast<std::size_t>(n + 1)]) {
      answer = T[static_cast<std::size_t>(n + 1)];
      stop = n;
      break;
    }
  }
  // stop is the bracket that holds the income and stop + 2 the threshold ending the next one; the
  // test against count - 2 keeps that index inside the list.
  if (Index == 11 && answer > 0 && stop >= 0 && stop < count - 2) answer = T[static_cast<std::size_t>(stop + 2)];
  return answer;
}

// ---------------------------------------------------------------------------------------------
// Downsize a House

TFinItem* TAdditionalStrategyDownsizeHouse::Cached(TCached& c) {
  // Null means either that nothing is cached or that the cached item has left the plan; in both
  // cases the caller searches again.
  if (!c.Known) return nullptr;
  if (c.Item && !StInPlan(md, c.Item, c.ID)) c = TCached();
  return c.Known ? c.Item : nullptr;
}

void TAdditionalStrategyDownsizeHouse::Remember(TCached& c, TFinItem* Item) {
  c.Item = Item;
  c.ID = Item ? Item->ItemID() : 0;
  // A failed search is not remembered as known, so the next call looks again and can find a
  // residence added in the meantime.
  c.Known = Item != nullptr;
}

TFinItem* TAdditionalStrategyDownsizeHouse::PrincipalResidence() {
  if (TFinItem* r = Cached(fPrincipalResidence)) return r;
  TFinItem* r = nullptr;
  if (TParticipant* p1 = Princ1()) r = md->GetPrincipalResidence(p1, CurYear, p1->LifeExpYear());
  if (!r)
    if (TParticipant* p2 = Princ2()) r = md->GetPrincipalResidence(p2, CurYear, p2->LifeExpYear());
  Remember(fPrincipalResidence, r);
  return r;
}

TFinItem* TAdditionalStrategyDownsizeHouse::DownsizedResidence() {
  if (TFinItem* n = Cached(fDownsizedResidence)) return n;
  TFinItem* R = PrincipalResidence();
  if (!R) return nullptr;
  TBenef B;
  R->DecodeDisp(&B, -1);
  // Follows the residence's last disposition, which must be a sale that names an item. It does not
  // tell who set up that sale; ApplyToModel checks CreateFromSellItemID before it deletes
  // anything.
  if (B.DspType != DSPSELL || B.DspItemID == 0) return nullptr;
  TFinItem* n = md->FindByID(B.DspItemID, true);
  if (n == R) n = nullptr;
  Remember(fDownsizedResidence, n);
  return n;
}

bool TAdditionalStrategyDownsizeHouse::GetEnabled() { return PrincipalResidence() != nullptr; }

void TAdditionalStrategyDownsizeHouse::StoreDisp(TFinItem* R, const TBenef& B) {
  R->EncodeDisp(&B, -1, -1);
  StAfterDispChange(R);
}

void TAdditionalStrategyDownsizeHouse::ApplyToModel() {
  TFinItem* R = PrincipalResidence();
  if (!R) return;
  TBenef B;
  R->DecodeDisp(&B, -1);
  const std::string fromR = IntToStr(R->ItemID());
  if (fActive) {
    // A home bought in 2030 with start year 2030 is left alone, as is any home while the amount is
    // 0. The switch then stays on until UpdateFromModelChanges finds no new residence and clears
    // it.
    if (fValue1 > 0 && YearOf(R->dtStart()) < fStartYear) {
      bool found = false;
      TFinItem* N = md->AddEntry(nullptr, R->Entry() ? R->Entry()->EntryID : 0, R->GetPartyId(), found,
                                 false, false);
      // An entry that allows one item per owner gives back the residence itself (or another
      // existing item): no new residence, and nothing to sell to.
      if (N && !found && N != R) {
        // The old home's disposition names N only after StoreDisp at the end, so until then this
        // cache is what lets DownsizedResidence return it.
        Remember(fDownsizedResidence, N);
        N->SetValue(fValue1);
        TFinItem* nBuySell = StBuySell(N);
        // The amount is held twice, as the item's value and as BUY. SetValue1 updates both, and
        // UpdateFromModelChanges reads BUY first, so the two have to stay equal.
        if (nBuySell) nBuySell->SpecProps().SetValue("BUY", FloatToStrDot(fValue1));
        // Same day as the sale set below, so one home follows the other without a gap.
        // SetStartYear moves both dates for the same reason.
        N->SetdtStart(StYearEnd(fStartYear));
        N->ShiftDate(N->dtStart(), N->dtEnd(), nullptr, false);
        // This mark is how the off branch recognises a residence made from R; without it the new
        // home would stay in the plan after switching off.
        N->SpecProps().SetValue("CreateFromSellItemID", fromR);
        N->SetName("Downsized " + N->Name());
        // The switch and its stored setting together, so that neither overrides the other.
        if (auto* nAsset = ItemAs<TAsset>(N)) nAsset->CalcLandTransferTax = false;
        N->SpecProps().SetValue("LandTransferTax", "0");
        // The postal code and the capital-gains exemption are buy-sell settings of an asset: the
        // new home is the principal residence from its purchase on.
        TFinItem* rBuySell = StBuySell(R);
        if (nBuySell) {
          nBuySell->SpecProps().SetValue("PostalCode", rBuySell ? rBuySell->SpecProps().Values("PostalCode") : "");
          nBuySell->SpecProps().SetValue("CG", "NO");
        }
        auto* rAsset = ItemAs<TAsset>(R);
        auto* nAsset = ItemAs<TAsset>(N);
        if (rAsset && nAsset) {
          // Property taxes are scaled by price: an amount of 400000 against a home worth 800000 in
          // the start year gives 0.5, so a tax of 6000 becomes 3000. When the old value is 0 the
          // factor is 1, which avoids the division. The other two children are copied unscaled.
          const double owned = ItemPayValByYear(R->Ownership, fStartYear);
          const std::int32_t first = YearOf(N->dtStart()), last = YearOf(N->dtEnd());
          StCopyCarryingCosts(nAsset->PropertyTaxes, rAsset->PropertyTaxes, owned > 0 ? fValue1 / owned : 1, first,
                              last);
          StCopyCarryingCosts(nAsset->OperatingExp, rAsset->OperatingExp, 1, first, last);
          StCopyCarryingCosts(nAsset->Rate, rAsset->Rate, 1, first, last);
        }
        N->NotifyEdit();
        B.DspType = DSPSELL;
        B.SetDspDate(StYearEnd(fStartYear));
        B.DspComm = 0;
        B.DspVal = -1;
        B.DspCG = false;
        // The qualified name calls the share list's own Clear, whatever TBenef declares under that
        // name. Shares left from an earlier disposition would otherwise be stored with the sale.
        B.TSharesList::Clear();
        B.DspItemID = N->ItemID();
      }
    }
  } else {
    TFinItem* N = DownsizedResidence();
    // Suppose R has ID 12 and its sale names item 40. If item 40 carries the mark "12", it is
    // deleted and the sale undone; if the mark is "7" or absent, both stay.
    const bool madeHere = N && N->SpecProps().Values("CreateFromSellItemID") == fromR;
    // Only the sale the strategy made goes: a sale to the new residence it created, or one whose
    // new residence is gone. A sale the user set up stays.
    const bool strategySale = B.DspType == DSPSELL && B.DspItemID != 0 &&
                              (madeHere || md->FindByID(B.DspItemID, true) == nullptr);
    if (madeHere) {
      // The cache is emptied before the deletion so that it does not hold a pointer to a deleted
      // item.
      fDownsizedResidence = TCached();
      md->DeleteFinItemX(N, true, true);
    }
    if (strategySale) {
      B.DspType = DSPNONE;
      B.SetDspDate(0);
      B.DspItemID = 0;
    }
  }
  // Runs on either branch, even when B was not changed. B was read before the edits above, so what
  // is stored is that earlier state plus the changes made here.
  StoreDisp(R, B);
}

void TAdditionalStrategyDownsizeHouse::SetStartYear(std::int32_t Value) {
  if (fStartYear == 0) {
    fStartYear = Value;
    return;
  }
  if (Value == fStartYear) return;
  if (TFinItem* R = PrincipalResidence()) {
    TBenef B;
    R->DecodeDisp(&B, -1);
    // fStartYear must still hold the old year here, which is why it is assigned last. Going from
    // 2030 to 2035 moves a sale dated 2030 to 31 December 2035, but a sale dated 2032 keeps its
    // date.
    if (B.DspType == DSPSELL && YearOf(B.DspDate()) == fStartYear) {
      B.SetDspDate(StYearEnd(Value));
      StoreDisp(R, B);
    }
  }
  if (TFinItem* N = DownsizedResidence()) {
    N->SetdtStart(StYearEnd(Value));
    N->ShiftDate(N->dtStart(), N->dtEnd(), nullptr, false);
    N->NotifyEdit();
  }
  fStartYear = Value;
}

void TAdditionalStrategyDownsizeHouse::SetValue1(double Value) {
  fValue1 = Value;
  if (TFinItem* N = DownsizedResidence()) {
    N->SetValue(Value);
    if (TFinItem* bs = StBuySell(N)) bs->SpecProps().SetValue("BUY", FloatToStrDot(Value));
    N->NotifyEdit();
  }
}

void TAdditionalStrategyDownsizeHouse::SetParams(const std::vector<TStrategyParam>& arrParams) {
  // The year goes before the amount, and either may be left out from the end. If the amount is
  // then refused with an exception, the new year is already in force.
  if (arrParams.size() > 0) SetStartYear(StParamInt(arrParams[0]));
  if (arrParams.size() > 1) SetValue1(StParamReal(arrParams[1]));
}

void TAdditionalStrategyDownsizeHouse::UpdateFromModelChanges() {
  // Both caches must go before the lookup, or the read-back could rest on an earlier residence. A
  // new residence that is found refreshes the year and the amount but does not turn the switch on.
  fPrincipalResidence = TCached();
  fDownsizedResidence = TCached();
  TFinItem* N = DownsizedResidence();
  if (fActive && !N) fActive = false;
  if (N) {
    fStartYear = YearOf(N->dtStart());
    TFinItem* bs = StBuySell(N);
    fValue1 = StrToFloatDefDot(bs ? bs->SpecProps().Values("BUY") : std::string(), N->Value());
  }
}

void TAdditionalStrategyDownsizeHouse::GetAdditionalValues(std::int32_t aYear, double& aPrincValue,
                                                           double& aPrincExpenses) {
  aPrincValue = 0;
  aPrincExpenses = 0;
  TFinItem* R = PrincipalResidence();
  // From its end year on the home counts for nothing, so both results stay 0. A residence that is
  // not a TAsset still reports its value, with expenses of 0.
  if (!R || aYear >= YearOf(R->dtEnd())) return;
  aPrincValue = ItemPayValByYear(R->Ownership, aYear);
  const std::int32_t d2 = md->SecondToDiePrincipalPartyYear();
  auto* rAsset = ItemAs<TAsset>(R);
  if (!rAsset) return;
  for (TFinItem* child : {rAsset->OperatingExp, rAsset->PropertyTaxes}) {
    if (!child || !child->Pays()) continue;
    for (const TPay* p : *child->Pays())
      if (p->Year() > aYear && p->Year() <= d2) aPrincExpenses += p->Val();
  }
}

// ---------------------------------------------------------------------------------------------
// TStrategy

TStrategy::TStrategy(TModelData* amd) : md(amd) {
  // The IDs run from 0 without gaps because each is also a position in the saved text, whose
  // length is the number of strategies; GetAsString would leave out an ID beyond that.
  fAddStrategiesList.push_back(std::make_unique<TAdditionalStrategySplitPension>(0, "Split Income", md));
  fAddStrategiesList.push_back(std::make_unique<TAdditionalStrategyDonate>(1, "Donate Assets", md));
  fAddStrategiesList.push_back(
      std::make_unique<TAdditionalStrategyInsuranceToEstate>(2, "Insurance Policies to Estate", md));
  fAddStrategiesList.push_back(
      std::make_unique<TAdditionalStrategyRRIFOverWithdrawals>(3, "RRIF Over-Withdrawals", md));
  fAddStrategiesList.push_back(std::make_unique<TAdditionalStrategyDownsizeHouse>(4, "Downsize a House", md));
}

TStrategy::~TStrategy() = default;

TAdditionalStrategy* TStrategy::GetAddStrategy(int ind) const {
  if (ind < 0 || ind >= AdditionalStrategiesCount()) return nullptr;
  return fAddStrategiesList[static_cast<std::size_t>(ind)].get();
}

void TStrategy::Load() { SetAsString(md->SpecProps.Values("strategies")); }

void TStrategy::Save() { md->SpecProps.SetValue("strategies", GetAsString()); }

std::string TStrategy::GetAsString() const {
  std::string s(fAddStrategiesList.size(), '0');
  // Characters are placed by ID, so the current order of the list does not matter: with IDs 1 and
  // 4 active the text is "01001". A strategy that is switched on but not enabled is written as
  // "0".
  for (const auto& st : fAddStrategiesList) {
    const std::int32_t id = st->ID();
    if (id >= 0 && static_cast<std::size_t>(id) < s.size()) s[static_cast<std::size_t>(id)] = st->Active() ? '1' : '0';
  }
  return s;
}

void TStrategy::SetAsString(const std::string& Value) {
  for (const auto& st : fAddStrategiesList) {
    const std::int32_t id = st->ID();
    // The text may be shorter than the list: "01" turns on ID 1 and turns off IDs 0, 2, 3 and 4.
    // Flags are set directly, because SetActive would start editing the plan.
    if (id < 0 || Value.size() < static_cast<std::size_t>(id) + 1) {
      st->fActive = false;
    } else {
      const char c = Value[static_cast<std::size_t>(id)];
      st->fActive = c >= '1' && c <= '9';
    }
  }
}

void TStrategy::UpdateFromModelChanges() {
  for (const auto& st : fAddStrategiesList) st->UpdateFromModelChanges();
  struct TKey {
    bool Enabled, Active;
    std::int32_t ID;
    TAdditionalStrategy* St;
  };
  // Enabled is worked out once per strategy before sorting, since asking for it can search the
  // plan; the comparison then works on fixed values.
  std::vector<TKey> keys;
  for (const auto& st : fAddStrategiesList) {
    const bool enabled = st->Enabled();
    keys.push_back({enabled, st->fActive && enabled, st->ID(), st.get()});
  }
  // IDs differ, so no two keys compare equal and the order is the same on each run, although
  // std::sort is not stable.
  std::sort(keys.begin(), keys.end(), [](const TKey& a, const TKey& b) {
    if (a.Enabled != b.Enabled) return a.Enabled;
    if (a.Active != b.Active) return a.Active;
    return a.ID < b.ID;
  });
  // Only the owning pointers move; the strategy objects keep their addresses, so pointers from
  // GetAddStrategy stay valid while their positions may change. A moved-from entry is null and
  // cannot match a later key.
  std::vector<std::unique_ptr<TAdditionalStrategy>> sorted;
  for (const TKey& k : keys)
    for (auto& st : fAddStrategiesList)
      if (st.get() == k.St) sorted.push_back(std::move(st));
  fAddStrategiesList = std::move(sorted);
}

// ---------------------------------------------------------------------------------------------
// The model's strategy set

void TModelData::LoadStrategy() {
  if (Strategy) Strategy->Load();
}

void TModelData::SaveStrategy() {
  if (Strategy) Strategy->Save();
}

// Defined here because default_delete needs the complete TStrategy type.
void TModelData::TStrategyDeleter::operator()(TStrategy* s) const { std::default_delete<TStrategy>()(s); }

TModelData::TStrategyPtr TModelData::NewStrategy(TModelData* md) {
  // release() hands the new object to a pointer with the model's own deleter type, which
  // make_unique cannot produce directly.
  return TStrategyPtr(std::make_unique<TStrategy>(md).release());
}

}  // namespace zq
