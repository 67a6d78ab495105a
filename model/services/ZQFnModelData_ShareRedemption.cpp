// The share redemptions and buy-backs of a corporate needs model: the list the insured event
// implies, built from the share items' insured-redemption marks and the shareholder agreements,
// written back to the share items, and the buy-backs inserted and deleted one at a time.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace shareredemption {

// The entry that InsBuyShares and FillSharesFromShareRedemptionList add when the buyer has no
// holding to reuse.
constexpr std::int32_t kShareHoldingEntry = 1090;

TDateTime YearEnd(std::int32_t Year) { return EncodeDate(Year, 12, 31); }

// Falls back to CurYear for a null participant, so a holding whose corporation can't be found ends
// this year.
std::int32_t LifeExpYearOf(const TParticipant* P) { return P ? YearOf(P->LifeExp) : CurYear; }

// Looks at the first owner alone. Null means there is no owner or the first one is not a
// TParticipant.
TParticipant* FirstOwner(const TFinItem* Item) {
  const TSharesList* owners = TFinItem::FindItemOwners(Item);
  if (!owners || owners->Count() == 0) return nullptr;
  return dynamic_cast<TParticipant*>(owners->Get(0)->Party);
}

// A snapshot of plain pointers that later deletions don't update. Code that deletes while walking
// it must keep track of what is gone, as FillShareRedemptionList does.
std::vector<TCCShares*> AllShares(TModelData* md) {
  TFinItemList found;
  md->FindByClass(&found, {TCCShares::ClassInfo()}, true);
  std::vector<TCCShares*> r;
  for (int i = 0; i < found.Count(); ++i)
    if (auto* s = ItemAs<TCCShares>(found.Get(i))) r.push_back(s);
  return r;
}

std::vector<TCCShares*> SharesOwnedBy(TModelData* md, const TParticipant* P) {
  std::vector<TCCShares*> r;
  if (!P) return r;
  TFinItemList found;
  md->FindByClassOwned(&found, {TCCShares::ClassInfo()}, P->ID, true);
  for (int i = 0; i < found.Count(); ++i)
    if (auto* s = ItemAs<TCCShares>(found.Get(i))) r.push_back(s);
  return r;
}

// Clears the redemption marks but leaves the dates and IRMainShareUID alone, so callers set the
// end date themselves.
void ResetMarks(TCCShares* S) {
  S->IRType = SHAGR_NONE;
  S->IRYear = 0;
  S->IRCorpID = 0;
  S->IRCount = 0;
  S->IRPaySum.Clear();
  S->IRCDAPaySum.Clear();
}

// Ends the holding on 31 December of Year.
void EndInYear(TCCShares* S, std::int32_t Year) { S->ShiftDate(S->dtStart(), YearEnd(Year), nullptr, false); }

// HasType tells a need without an agreement type apart from an agreement whose type really is
// SHAGR_NONE.
TShAgrPurType AgrTypeFor(const TCrpShAgr& A, std::uint8_t Needs, bool& HasType) {
  HasType = true;
  switch (Needs) {
    case NEEDS_RJ_L: return A.RdmTypeL;
    case NEEDS_RJ_D: return A.RdmTypeDis;
    case NEEDS_RJ_CI: return A.RdmTypeCI;
    default: HasType = false; return SHAGR_NONE;
  }
}

// No agreement, or its type for the need is not Type (a need without a type: only a missing
// agreement holds).
bool AgrLacks(const TCrpShAgr& A, std::uint8_t Needs, TShAgrPurType Type) {
  if (!A.Agr) return true;
  bool has = false;
  const TShAgrPurType t = AgrTypeFor(A, Needs, has);
  return has && t != Type;
}

// The buy-back S goes: the item it bought ends on 31 December of EndCorp's last year (nil: the
// corporation whose shares S holds) and loses its marks.
void UndoBuyBack(TModelData* md, TCCShares* S, TParticipant* EndCorp, std::set<const TFinItem*>& Gone) {
  if (!EndCorp) EndCorp = S->FindCorporation();
  // The bought item is found through the UID kept on the buy-back, so this has to happen before S
  // is deleted. An item already in Gone is not touched again.
  if (S->IRMainShareUID != 0)
    if (auto* bought = ItemAs<TCCShares>(md->FindByUID(S->IRMainShareUID, true)); bought && !Gone.count(bought)) {
      EndInYear(bought, LifeExpYearOf(EndCorp ? EndCorp : bought->FindCorporation()));
      ResetMarks(bought);
    }
  // Recorded before the deletion because callers still hold S in their lists and test against this
  // set.
  Gone.insert(S);
  md->DeleteFinItemX(S, true, true);
}

// The value of one share of S's class in Year, from Md.
double ShareValueIn(TModelData* Md, TCCShares* S, std::int32_t Year) {
  // Ids may differ between two models, so the corporation is matched by UID and its id in Md is
  // used. Without a match the id from S's own model serves.
  TParticipant* corp = S->FindCorporation();
  TParticipant* mdCorp = corp ? Md->GetParticipantByUID(corp->UID) : nullptr;
  const std::int32_t corpID = mdCorp ? mdCorp->ID : corp ? corp->ID : 0;
  TFinItem* cls = S->FindCorpShare();
  if (Md != S->md && cls) {
    // The class item of the other model, found by its place in the file.
    if (TFinItem* other = Md->FindByID(cls->ItemID(), true)) cls = other;
  }
  return Md->GetCorpShareValue(cls, corpID, Year);
}

// Fills what redemptions and buy-backs have in common. WhyBuysID, RType and ShareUID mean
// different things for the two, so the caller must set them.
TRedemptionSharesRecord RecordFor(TCCShares* S, TParticipant* Seller, double ShareValue) {
  TRedemptionSharesRecord r;
  r.FromWhymBuys = Seller;
  r.Count = S->IRCount;
  if (const TCrpShr* c = S->CrpShr()) {
    r.SharesType = c->FShareType;
    r.SharesClass = c->FShareClass;
  }
  r.SharesCompany = S->FindCorporation();
  r.ShareValue = ShareValue;
  r.RedemYear = S->IRYear;
  return r;
}

// Builds an operation dated 31 December of Year. UIDDate only feeds the unique id, and the price
// is marked as given, not automatic.
TPCSharesOpRec ShareOp(TPCSharesOpType Type, TDateTime UIDDate, std::int32_t Year, double Num, double Price,
                       double MaxNum) {
  TPCSharesOpRec op;
  op.OpType = Type;
  op.UID = static_cast<std::uint32_t>(NewUniqueID(DateToStr(UIDDate)));
  op.Date = YearEnd(Year);
  op.Num = Num;
  op.Price = Price;
  op.AutoSell = true;
  op.Com = 0;
  op.Total = Price * MaxNum;
  op.PriceAuto = false;
  op.ExchangeIssue = false;
  op.ExchangeRedeem = false;
  op.ACB = 0;
  return op;
}

// Overwrites the first operation and keeps the later ones, so repeated calls don't pile up
// entries. The change is made between DecodeOps and EncodeOps, and without the latter it would
// stay in the array alone.
void PutFirstOp(TCCShares* S, TPCSharesOpArray TPCShares::*Ops, const TPCSharesOpRec& Op) {
  S->DecodeOps();
  TPCSharesOpArray& a = S->*Ops;
  if (a.empty()) a.emplace_back();
  a[0] = Op;
  S->EncodeOps();
}

// The buyer's holding takes the class of the bought one and starts at Start.
void BindBuyer(TCCShares* CSh, TCCShares* Sh, TDateTime Start, double Num) {
  CSh->SetdtStart(Start);
  CSh->CorpUid = Sh->CorpUid;
  CSh->fCorpName = Sh->GetCorpName();
  CSh->isCorpConnected = Sh->isCorpConnected;
  CSh->CorpShareId = Sh->CorpShareId;
  // The pointer is dropped because CorpShareId has just changed, and it could still lead to the
  // former class.
  CSh->fCorpShare = nullptr;
  CSh->MaxNum = Num;
  CSh->SetDefName();
  CSh->EncodeOps();
  if (CSh->Ownership) {
    TItemStatusSet st = CSh->Ownership->Status();
    // Marks the ownership dirty, as the start date and number beneath it have changed.
    st.Include(isDirty);
    CSh->Ownership->SetStatus(st);
  }
}

// When a corporation has several items of this type the last one found wins. Saving and loading
// both come through here and so pick by the same rule. Corp must not be null.
TCDiv* RedemptionCashItem(TModelData* md, const TParticipant* Corp) {
  TFinItemList found;
  md->FindByClassOwned(&found, {TCDiv::ClassInfo()}, Corp->ID, true);
  TCDiv* last = nullptr;
  for (int i = 0; i < found.Count(); ++i)
    if (auto* d = ItemAs<TCDiv>(found.Get(i)); d && d->DivType == IREDEM_CASH) last = d;
  return last;
}

}  // namespace shareredemption

// The need and the party come from this model, the date from Md, with the party matched by UID. If
// any link is missing the answer is CurYear.
std::int32_t TModelData::NeedsEventYear(const TModelData* Md) const {
  if (!Md || !FPModelInfo) return CurYear;
  const TParticipant* p = Participants.FindByID(FPModelInfo->Party);
  if (!p) return CurYear;
  const TInsNeedHdr* h = Md->FindInsNeedHdr(FPModelInfo->Needs, p->UID);
  return h ? YearOf(h->Date) : CurYear;
}

// Works in two passes: first it removes marks and buy-backs the agreements no longer support, then
// it rebuilds the list from what remains. Without a need or a parent solution it returns before
// the clear, and the old list stays.
void TModelData::FillShareRedemptionList() {
  if (!FPModelInfo || FPModelInfo->Needs == NEEDS_NONE || !ParentSolution) return;
  const std::uint8_t needs = FPModelInfo->Needs;
  RedemptionSharesList.clear();
  std::set<const TFinItem*> gone;
  bool crossPurchase = false;
  for (int i = 0; i < Participants.Count(); ++i) {
    auto* co = dynamic_cast<TCorporation*>(Participants.Get(i));
    if (!co) continue;
    // The agreement is read from the parent solution's corporation, while the share items changed
    // are this model's own.
    auto* p = dynamic_cast<TCorporation*>(ParentSolution->GetParticipantByUID(co->UID));
    if (!p) continue;
    const TCrpShAgr& agr = p->ShAgr;
    // Covers buy-backs held by the corporation itself. They are deleted, and the items they bought
    // run again to the corporation's last year.
    if (shareredemption::AgrLacks(agr, needs, SHAGR_BUY))
      for (TCCShares* s : shareredemption::SharesOwnedBy(this, co))
        if (!gone.count(s) && s->IRType == SHAGR_BUY) shareredemption::UndoBuyBack(this, s, co, gone);
    // A redemption has no buyer's holding to delete, so the marked item just gets its end date and
    // marks reset.
    if (shareredemption::AgrLacks(agr, needs, SHAGR_REDEEM))
      for (TCCShares* s : shareredemption::AllShares(this))
        if (!gone.count(s) && s->IRType == SHAGR_REDEEM && s->IRCorpID == co->ID) {
          shareredemption::EndInYear(s, shareredemption::LifeExpYearOf(co));
          shareredemption::ResetMarks(s);
        }
    bool has = false;
    // One corporation with a cross-purchase agreement is enough to keep the buy-backs marked with
    // IRCorpID -1 across the whole model.
    if (shareredemption::AgrTypeFor(agr, needs, has) == SHAGR_CRSPUR && has) crossPurchase = true;
  }
  // The bought item ends with the corporation whose shares it holds, whichever corporation the
  // walk above met last.
  if (!crossPurchase)
    for (TCCShares* s : shareredemption::AllShares(this))
      if (!gone.count(s) && s->IRType == SHAGR_BUY && s->IRCorpID == -1)
        shareredemption::UndoBuyBack(this, s, nullptr, gone);

  const std::int32_t Y = NeedsEventYear(ParentSolution);
  TParticipant* insured = Participants.FindByID(FPModelInfo->Party);
  // The shares are fetched anew, after the deletions. Items marked SHAGR_SALE are passed over
  // because the buyer's holding already supplies the record, and listing both would count the deal
  // twice.
  for (TCCShares* s : shareredemption::AllShares(this)) {
    if (s->IRType == SHAGR_REDEEM) {
      TRedemptionSharesRecord r = shareredemption::RecordFor(s, insured, shareredemption::ShareValueIn(ParentSolution, s, Y));
      r.WhyBuysID = s->IRCorpID;
      r.RType = SHAGR_REDEEM;
      r.ShareUID = s->UID();
      RedemptionSharesList.push_back(r);
    } else if (s->IRType == SHAGR_BUY) {
      TRedemptionSharesRecord r = shareredemption::RecordFor(s, insured, shareredemption::ShareValueIn(ParentSolution, s, Y));
      TParticipant* owner = shareredemption::FirstOwner(s);
      r.WhyBuysID = owner ? owner->ID : 0;
      r.RType = SHAGR_BUY;
      // The record names the bought item, not the buyer's holding.
      // FillSharesFromShareRedemptionList relies on this to find the item to mark as sold.
      r.ShareUID = s->IRMainShareUID;
      RedemptionSharesList.push_back(r);
    }
  }
}

// Enters one buy-back on both sides: Sh is marked as sold and ended, CSh becomes the buyer's
// holding, and a record joins the list. A null Sh or PersonBuy changes nothing.
void TModelData::InsBuyShares(TParticipant* PersonSell, TParticipant* PersonBuy, TCCShares* Sh, TCCShares* CSh,
                              std::int32_t IYear, double ShNumber) {
  if (!Sh || !PersonBuy) return;
  // A holding that belongs to someone else can't be reused, so it is deleted and a new one is
  // added below.
  if (CSh && shareredemption::FirstOwner(CSh) != PersonBuy) {
    DeleteFinItemX(CSh, true, true);
    CSh = nullptr;
  }
  TRedemptionSharesRecord r;
  r.WhyBuysID = PersonBuy->ID;
  r.FromWhymBuys = PersonSell;
  r.Count = ShNumber;
  if (const TCrpShr* c = Sh->CrpShr()) {
    r.SharesType = c->FShareType;
    r.SharesClass = c->FShareClass;
  }
  r.SharesCompany = Sh->FindCorporation();
  r.ShareValue = shareredemption::ShareValueIn(ParentSolution ? ParentSolution : this, Sh, IYear);
  r.RedemYear = IYear;
  r.RType = SHAGR_BUY;
  r.ShareUID = Sh->UID();

  Sh->IRYear = IYear;
  Sh->IRCorpID = 0;
  Sh->IRCount = ShNumber;
  // The end date moves before the sell operation is built, since that call reads dtEnd.
  shareredemption::EndInYear(Sh, IYear);
  Sh->IRType = SHAGR_SALE;
  shareredemption::PutFirstOp(Sh, &TPCShares::aSell, shareredemption::ShareOp(PCSOP_SELL, Sh->dtEnd(), IYear, Sh->IRCount, r.ShareValue, Sh->MaxNum));

  if (!CSh) CSh = ItemAs<TCCShares>(AddEntry(nullptr, shareredemption::kShareHoldingEntry, PersonBuy->ID));
  // If no holding could be added, the sale on Sh and the list record still stand.
  if (CSh) {
    shareredemption::BindBuyer(CSh, Sh, PersonSell ? PersonSell->LifeExp : Sh->dtEnd(), ShNumber);
    CSh->IRType = SHAGR_BUY;
    CSh->IRCount = ShNumber;
    CSh->IRYear = IYear;
    // With -1 here, FillShareRedemptionList removes this buy-back once no agreement is a cross
    // purchase.
    CSh->IRCorpID = -1;
    // The only link from the holding back to what it bought. UndoBuyBack and DelBuyShares depend
    // on it.
    CSh->IRMainShareUID = Sh->UID();
    shareredemption::PutFirstOp(CSh, &TPCShares::aBuy, shareredemption::ShareOp(PCSOP_BUY, CSh->dtStart(), IYear, ShNumber, r.ShareValue, CSh->MaxNum));
  }
  RedemptionSharesList.push_back(r);
}

// The roles are the reverse of InsBuyShares: Sh is the buyer's holding to delete and CSh the
// bought item to restore.
void TModelData::DelBuyShares(TCCShares* Sh, TCCShares* CSh) {
  if (Sh) DeleteFinItemX(Sh, true, true);
  if (!CSh) return;
  // The bought item stays sold while another holding still refers to it. With two buyers, the
  // first deletion changes nothing on CSh and the second restores it. Sh is deleted beforehand so
  // that it isn't found here itself.
  for (TCCShares* s : shareredemption::AllShares(this))
    if (s != CSh && s->IRMainShareUID == CSh->UID()) return;
  CSh->IRType = SHAGR_NONE;
  CSh->IRYear = 0;
  CSh->IRCorpID = 0;
  CSh->IRCount = 0;
  shareredemption::EndInYear(CSh, shareredemption::LifeExpYearOf(CSh->FindCorporation()));
}

// The way back from FillShareRedemptionList: each record is written to the item it names, and a
// buy-back also to the buyer's holding. Records whose item no longer exists are skipped.
void TModelData::FillSharesFromShareRedemptionList() {
  for (const TRedemptionSharesRecord& r : RedemptionSharesList) {
    auto* s = ItemAs<TCCShares>(r.ShareUID ? FindByUID(r.ShareUID, true) : nullptr);
    if (!s) continue;
    // A buy record describes the deal from the buyer's side, so the item it names is marked as
    // sold. A redemption keeps its type.
    s->IRType = r.RType == SHAGR_BUY ? SHAGR_SALE : r.RType;
    TParticipant* buyer = GetParticipantByID(r.WhyBuysID);
    s->IRCorpID = dynamic_cast<TCorpParticipant*>(buyer) ? 0 : r.WhyBuysID;
    s->IRCount = r.Count;
    s->IRYear = r.RedemYear;
    shareredemption::EndInYear(s, s->IRYear);
    // A redemption is complete at this point, as it has neither a sell operation nor a buyer's
    // holding.
    if (s->IRType != SHAGR_SALE) continue;
    shareredemption::PutFirstOp(s, &TPCShares::aSell, shareredemption::ShareOp(PCSOP_SELL, s->dtEnd(), s->IRYear, s->IRCount, r.ShareValue, s->MaxNum));
    TCCShares* c = nullptr;
    // Looks for a holding this buyer already has for this item, so applying the same list twice
    // updates it and adds no second one.
    for (TCCShares* x : shareredemption::AllShares(this)) {
      TParticipant* o = shareredemption::FirstOwner(x);
      if (x->IRMainShareUID == s->UID() && o && o->ID == r.WhyBuysID) {
        c = x;
        break;
      }
    }
    if (!c && buyer) c = ItemAs<TCCShares>(AddEntry(nullptr, shareredemption::kShareHoldingEntry, r.WhyBuysID));
    if (!c) continue;
    shareredemption::BindBuyer(c, s, s->dtEnd(), r.Count);
    c->IRType = SHAGR_BUY;
    c->IRCount = r.Count;
    c->IRYear = r.RedemYear;
    c->IRCorpID = dynamic_cast<TCorpParticipant*>(buyer) ? -1 : 0;
    c->IRMainShareUID = s->UID();
    // MaxNum already equals r.Count here because BindBuyer has set it, so that call must come
    // first.
    shareredemption::PutFirstOp(c, &TPCShares::aBuy, shareredemption::ShareOp(PCSOP_BUY, c->dtStart(), c->IRYear, c->MaxNum, r.ShareValue, c->MaxNum));
  }
}

// Collects what LoadShareRedemptionData takes back: the list and, for each corporation with a
// redemption cash item, its sum in the event year. Corporations without one get no entry.
void TModelData::FillShareRedemptionData(TRedemptionSharesList& RL, std::vector<TCorpRedeemShVal>& IRValues) {
  FillShareRedemptionList();
  RL = RedemptionSharesList;
  const std::int32_t Y = NeedsEventYear(this);
  IRValues.clear();
  for (int i = 0; i < Participants.Count(); ++i) {
    auto* corp = dynamic_cast<TCorporation*>(Participants.Get(i));
    if (!corp) continue;
    if (TCDiv* d = shareredemption::RedemptionCashItem(this, corp)) IRValues.push_back({corp->ID, d->PaySumByYear(Y)});
  }
}

void TModelData::LoadShareRedemptionData(const TRedemptionSharesList& RL,
                                         const std::vector<TCorpRedeemShVal>& IRValues) {
  RedemptionSharesList = RL;
  // The shares are restored before the cash payments, from the list assigned just above.
  FillSharesFromShareRedemptionList();
  const std::int32_t Y = NeedsEventYear(this);
  for (const TCorpRedeemShVal& v : IRValues) {
    TParticipant* corp = GetParticipantByID(v.CorpID);
    TCDiv* d = corp ? shareredemption::RedemptionCashItem(this, corp) : nullptr;
    if (!d) continue;
    // The earlier payments go first, leaving one payment in the event year that carries the saved
    // value.
    TCDiv::ClearCDivPays(d->CDivPays);
    auto pay = std::make_unique<TCDivPay>(Y, SHRTYPE_NONE, SHRCLS_NONE);
    // The plain pointer is taken before the move because pay is empty afterwards.
    TCDivPay* raw = pay.get();
    d->AddCDivPay(std::move(pay));
    raw->SetValue(v.RedeemValue);
  }
}

// Follows the person's shares to a corporation and on to what that corporation holds. The answer
// is yes if it holds ICorp, or something ICorp holds too: the person owns A, and both A and ICorp
// own C.
bool TModelData::CorpCouldBuyPersonShares(TParticipant* IPerson, TParticipant* ICorp) {
  if (!IPerson || !ICorp) return false;
  const std::vector<TCCShares*> corpOwn = shareredemption::SharesOwnedBy(this, ICorp);
  for (TCCShares* ps : shareredemption::SharesOwnedBy(this, IPerson)) {
    TParticipant* co = ps->FindCorporation();
    if (!co) continue;
    for (TCCShares* cs : shareredemption::SharesOwnedBy(this, co)) {
      TParticipant* held = cs->FindCorporation();
      if (!held) continue;
      if (held == ICorp) return true;
      // When the person's corporation is ICorp itself, its holdings would match themselves and the
      // answer would be yes for anything it holds.
      if (co != ICorp)
        for (TCCShares* is : corpOwn)
          if (is->FindCorporation() == held) return true;
    }
  }
  return false;
}

// Compares investment-type income with a tenth of T125s8299: at 500000 the sum must exceed 50000,
// and exactly 50000 is not enough. Without a calculated balance the stored flag decides.
bool TModelData::CorpHoldingInYear(TCorporation* Corp, std::int32_t Year) {
  if (!Corp) return false;
  if (!Balance || Balance->Count() == 0) return Corp->fHolding;
  auto v = [&](const char* line) { return Balance->FindVal(line, Year, Corp->ID, 0); };
  const double cg = GetCGRATE(Year);
  // Each line counts once: the investment income lines, the taxable part of the capital gains and
  // the other income lines.
  double V = v("T125s8103") + v("T125s8095") + v("T125s8096") + v("T125s8091") + v("T125s8092") +
             v("T125s8093") + v("T125s8094B") + v("T125s8101") + v("T125s8230") + cg * v("T125s8210") +
             cg * v("T125s8211") + v("T125s8237");
  // This line counts as investment-type income only for a corporation with at most five employees.
  if (Corp->fNumEmpl <= 5) V += v("T125s8141");
  return V > 0.1 * v("T125s8299");
}

// Finds the latest life expectancy year among the holders of the corporation's shares. Holders
// that don't resolve to a participant are ignored. If none is left OutputUntil is returned, and 0
// for a null Corp.
std::int32_t TModelData::CorporationLastShareholderYear(TCorporation* Corp) {
  if (!Corp) return 0;
  std::int32_t best = 0;
  bool any = false;
  for (TCCShares* s : shareredemption::AllShares(this)) {
    if (s->FindCorporation() != Corp) continue;
    TParticipant* p = GetParticipantByID(s->GetPartyId());
    if (!p) continue;
    const std::int32_t y = YearOf(p->LifeExp);
    // The first holder's year is taken as it is, so the starting 0 never enters the comparison.
    best = any ? std::max(best, y) : y;
    any = true;
  }
  return any ? best : Corp->OutputUntil;
}

}  // namespace zq
