/*
 * Keeps a holding in step with its share class and with the holdings of corporations that receive
 * its shares. DecodeSpecProps fills the ids, CrpShr resolves them through FindCorpShare to the
 * class terms, and the names, the issue price and ApplyRate read those terms. AdjustBuySellYear
 * turns the class's operation lists into entries of aBuy and aSell. The transfer methods change
 * the operation lists between DecodeOps, which must come first, and EncodeOps, which writes the
 * result back. When the corporation or class is not found, the lookups give null and the methods
 * built on them fall back to a neutral result such as 0 or "None".
 */
#include "items/corporate/ZQFnCCShares.h"

#include <algorithm>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

std::string CcFlag(bool v) { return v ? "1" : "0"; }


}  // namespace

TItemClass TCCShares::ClassInfo() { return ItemClassOf(icl::TCCShares); }

TCCShares::TCCShares(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TPCShares(Key, Entry, ItemID, md) {}

void TCCShares::DecodeSpecProps() {
  TPCShares::DecodeSpecProps();
  const TFinItemSplecProps& s = *lSpecProps;
  CorpShareId = StrToIntDef(s.Values("CorpShareId"), 0);
  MaxNum = StrToFloatDefDot(s.Values("MaxNum"), 0);
  IRYear = StrToIntDef(s.Values("IRYear"), 0);
  IRCount = StrToFloatDefDot(s.Values("IRCount"), 0);
  IRCorpID = StrToIntDef(s.Values("IRCorpID"), 0);
  const int t = StrToIntDef(s.Values("IRType"), 0);
  // A number outside the enum's range, say 99 from an edited file, becomes SHAGR_NONE, so the cast
  // never yields a value the enum lacks.
  IRType = t >= SHAGR_NONE && t <= SHAGR_SALE ? static_cast<TShAgrPurType>(t) : SHAGR_NONE;
  const std::string uid = s.Values("IRMainShareUID");
  IRMainShareUID = 0;
  // The text is converted only when every character is a base-62 digit; otherwise the UID stays 0.
  // The separate test for empty is needed because all_of is true for an empty range.
  if (!uid.empty() && std::all_of(uid.begin(), uid.end(), [](char c) { return RadixDigitValue(c, 62) >= 0; }))
    IRMainShareUID = static_cast<std::uint32_t>(StrToInt62(uid));
  isFuture = StrToIntDef(s.Values("isFuture"), 0) != 0;
  // The cached class belongs to the CorpShareId read before; dropping it makes FindCorpShare look
  // the new id up.
  fCorpShare = nullptr;
}

void TCCShares::EncodeSpecProps() {
  // The holding's keys go in before the share keys: those end with long values, which move to
  // the end of the text on every write.
  TFinItemSplecProps& s = *lSpecProps;
  s.SetValue("CorpShareId", std::to_string(CorpShareId));
  s.SetValue("MaxNum", FloatToStrDot(MaxNum));
  s.SetValue("IRYear", std::to_string(IRYear));
  s.SetValue("IRCount", FloatToStrDot(IRCount));
  s.SetValue("IRCorpID", std::to_string(IRCorpID));
  s.SetValue("IRType", std::to_string(IRType));
  s.SetValue("IRMainShareUID", IntToStr62(IRMainShareUID));
  s.SetValue("isFuture", CcFlag(isFuture));
  TPCShares::EncodeSpecProps();
}

TParticipant* TCCShares::FindCorporation() {
  return md && CorpUid != 0 ? md->GetParticipantByUID(CorpUid) : nullptr;
}

// Only a successful lookup is cached: while the class is not found, each call searches again. Once
// found, the pointer stays until DecodeSpecProps clears it, so a later change of CorpShareId alone
// has no effect on it.
TCorpShare* TCCShares::FindCorpShare() {
  if (!fCorpShare && md && CorpShareId != 0) fCorpShare = ItemAs<TCorpShare>(md->FindByID(CorpShareId, true));
  return fCorpShare;
}

const TCrpShr* TCCShares::CrpShr() {
  TCorpShare* cs = FindCorpShare();
  return cs ? cs->CrpShr.get() : nullptr;
}

TObject* TCCShares::GetCrpShr() { return const_cast<TCrpShr*>(CrpShr()); }

TObject* TCCShares::GetCrpShAgr() {
  auto* corp = dynamic_cast<TCorporation*>(FindCorporation());
  return corp ? &corp->ShAgr : nullptr;
}

bool TCCShares::IsCommonOrVoiting() {
  const TCrpShr* t = CrpShr();
  return t && t->IsCommonOrVoiting();
}

// Ignores the default passed in. Paid-up capital spread over the issued number wins: PUC 1000 with
// FNum 100 gives 10. With either missing the class's FIssPrice is used, which also keeps the
// division from a zero FNum.
double TCCShares::GetIssPrice(double) {
  const TCrpShr* t = CrpShr();
  if (!t) return 0;
  return t->PUC != 0 && t->FNum > 0 ? t->PUC / t->FNum : t->FIssPrice;
}

std::int32_t TCCShares::GetOperationCorporateYear(TDateTime OperationDate) {
  auto* corp = dynamic_cast<TCorporation*>(FindCorporation());
  return corp ? YearOf(corp->ToFinDate(OperationDate)) : 0;
}

bool TCCShares::HasBuyOps() { return !aBuy.empty(); }

// Without buys, a holding that is not a future one has the same number MaxNum at any date; its
// sells do not lower it here, unlike in NumInDateX.
double TCCShares::NumInDate(TDateTime aDate) {
  if (!HasBuyOps() && !isFuture) return MaxNum;
  return TPCShares::NumInDate(aDate);
}

double TCCShares::NumInDateX(TDateTime aDate) {
  double n = (!HasBuyOps() && !isFuture ? MaxNum : 0) + NumInDateCalc(aDate);
  if (isFuture)
    if (TCorpShare* cs = FindCorpShare()) {
      // The class's issues and exchanges up to and including the date add this holding's line, and
      // redemptions take it off: lines of 100 issued and 30 redeemed by the date add 70.
      for (const TPCSharesOpArray* ar : {&cs->aSell, &cs->aExchange})
        for (const TPCSharesOpRec& op : *ar)
          if (op.Date <= aDate) n += op.GetShareholderNum(ItemID());
      for (const TPCSharesOpRec& op : cs->aRedeem)
        if (op.Date <= aDate) n -= op.GetShareholderNum(ItemID());
    }
  return n;
}

double TCCShares::EndNum() {
  // The opening number is 0 when the first party of the first ownership pay is a corporation,
  // otherwise MaxNum. The chain of tests guards each step to that party; if one fails, the cast
  // gets null and MaxNum is taken.
  double n = dynamic_cast<TCorporation*>(Ownership && Ownership->Pays() && !Ownership->Pays()->Empty() &&
                                                 Ownership->Pays()->Get(0)->Count() > 0
                                             ? Ownership->Pays()->Get(0)->Get(0)->Party
                                             : nullptr)
                 ? 0
                 : MaxNum;
  TPCSharesOpArray ops;
  CombineOps(ops);
  // Operations of other types leave the number alone. MaxNum 100, a buy of 50 and a redemption of
  // 30 end at 120.
  for (const TPCSharesOpRec& op : ops) {
    if (op.OpType == PCSOP_BUY) n += op.Num;
    else if (op.OpType == PCSOP_SELL || op.OpType == PCSOP_RDM) n -= op.Num;
  }
  return MaxZero(n);
}

// Stores a dividend in the child's pay for the year, making that pay when it is missing. A new pay
// is given wholly to the holding's first owner; without an owner nothing is stored.
void TCCShares::SetDividendPayment(TFinItem* Child, std::int32_t aYear, double aVal) {
  if (!Child) return;
  TPay* p = Child->PayByYear(aYear);
  if (!p) {
    const TSharesList* owners = FindItemOwners(this);
    if (!owners || owners->Count() == 0) return;
    auto np = std::make_unique<TPay>(aYear);
    np->AddShare(owners->Get(0)->Party, 100);
    // The raw pointer is taken before the move, because np is empty afterwards and the value is
    // still to be set.
    p = np.get();
    Child->AddPay(std::move(np));
  }
  p->SetVal(aVal);
}

void TCCShares::SetCashDividendPayment(std::int32_t aYear, double aVal) { SetDividendPayment(CashPaidDivs, aYear, aVal); }
void TCCShares::SetPNCashDividendPayment(std::int32_t aYear, double aVal) {
  SetDividendPayment(PromissoryPaidDivs, aYear, aVal);
}

std::string TCCShares::ShareTypeName() {
  const TCrpShr* t = CrpShr();
  return t ? t->ShareTypeName() : "None";
}

std::string TCCShares::ShareClassName() {
  const TCrpShr* t = CrpShr();
  return t ? t->ShareClassName() : "None";
}

std::string TCCShares::ShareholderName() {
  const TSharesList* owners = FindItemOwners(this);
  if (!owners || owners->Count() == 0 || !owners->Get(0)->Party) return "None";
  return owners->Get(0)->Party->FirstName();
}

std::string TCCShares::CorpShareName() {
  const TCrpShr* t = CrpShr();
  return t ? t->ShareTypeName() + " \\ " + t->ShareClassName() : "None";
}

// The name is replaced only when both the corporation and the class are found, so a holding with
// unresolved ids keeps the name it has.
void TCCShares::SetDefName() {
  TParticipant* corp = FindCorporation();
  const TCrpShr* t = CrpShr();
  if (corp && t) SetName(corp->FirstName() + ", " + t->ShareTypeName() + " " + t->ShareClassName());
}

// An excluded holding must not leave its transfers standing as buys in other holdings, so they are
// taken back on exclusion and made again on inclusion.
void TCCShares::AfterIncludeExclude() {
  TPCShares::AfterIncludeExclude();
  if (isExclude()) DelTransOps();
  else AddTransOps();
}

// Goes through the sells that transfer shares to a corporation, finds or creates the receiver's
// holding, and records a matching buy there. Both records then name each other by UID, which is
// how a repeated call recognises a transfer and how DelTransOps undoes it.
void TCCShares::AddTransOps() {
  if (Sandboxed() || !md) return;
  DecodeOps();
  bool marked = false;
  for (std::size_t i = 0; i < aSell.size(); ++i) {
    const TPCSharesOpRec sell = aSell[i];
    if (sell.DspType != DSPTRANSCORP) continue;
    TParticipant* receiver = md->GetParticipantByID(sell.DspPartyID);
    // A receiver that is not in the plan, or whose LifeExp is on or before the date of the sale,
    // gets no buy.
    if (!receiver || !(sell.Date < receiver->LifeExp)) continue;
    TCCShares* to = nullptr;
    TFinItemList owned;
    md->FindByClassOwned(&owned, TItemClassAr{ClassInfo()}, receiver->ID, false);
    // The receiver's holding must be of the same corporation and the same class object; the first
    // match is taken. The holding itself is ruled out, so a transfer never lands back on its
    // source.
    for (TFinItem* it : owned)
      if (auto* h = ItemAs<TCCShares>(it); h && h != this && h->CorpUid == CorpUid && h->CrpShr() == CrpShr()) {
        to = h;
        break;
      }
    // No match: a new holding is made from this holding's own entry. It is given the same
    // corporation and class ids, so that its CrpShr leads to the same terms.
    if (!to && oEntry) {
      to = ItemAs<TCCShares>(md->AddEntry(nullptr, oEntry->EntryID, receiver->ID));
      if (!to) continue;
      to->CorpUid = CorpUid;
      to->CorpShareId = CorpShareId;
    }
    if (!to) continue;
    to->DecodeOps();
    // A transfer already recorded in the receiver's buys is not recorded twice.
    const bool there = std::any_of(to->aBuy.begin(), to->aBuy.end(), [&](const TPCSharesOpRec& b) {
      // Either link is enough: the buy names this holding and this sell, or the sell names the
      // receiver's holding and the buy. The test for 0 keeps a sell without a link from matching a
      // buy whose UID is 0.
      return (b.TransFiUid == UID() && b.TransOpUid == sell.UID) ||
             (sell.TransFiUid == to->UID() && b.UID == sell.TransOpUid && sell.TransOpUid != 0);
    });
    if (there) continue;
    TPCSharesOpRec b;
    // The buy has a UID of its own; the sell's UID goes into TransOpUid, so the two records stay
    // distinct.
    b.UID = static_cast<std::uint32_t>(NewUniqueID(""));
    b.OpType = PCSOP_BUY;
    b.DspType = DSPTRANSCORP;
    b.DspPartyID = receiver->ID;
    b.Date = sell.Date;
    b.Num = sell.Num;
    b.Cost = sell.Cost;
    b.Price = sell.Price;
    b.Com = sell.Com;
    b.Total = sell.Total;
    b.PriceAuto = sell.PriceAuto;
    b.ExchangeIssue = sell.ExchangeIssue;
    b.ExchangeRedeem = sell.ExchangeRedeem;
    b.ACB = sell.ACB;
    b.TransFiUid = UID();
    b.TransOpUid = sell.UID;
    to->aBuy.push_back(b);
    to->SortOpsByDate(to->aBuy);
    // Written back to the receiver's pays: the next reading of its operations keeps the buy.
    to->EncodeOps();
    if (to->BuySell && to->BuySell != to) to->BuySell->NotifyEdit();
    to->NotifyEdit();
    to->FinishEdit();
    // The sell names the receiver's holding and its buy, so that the transfer can be taken back.
    aSell[i].TransFiUid = to->UID();
    aSell[i].TransOpUid = b.UID;
    marked = true;
  }
  // The holding's own pays are written once, after the loop, and only when a sell received new
  // links.
  if (marked) EncodeOps();
}

// Follows the links in the sells and erases the buys they name. The links themselves stay in the
// sells; a later AddTransOps no longer finds the buy, makes a new one and overwrites them.
void TCCShares::DelTransOps() {
  if (Sandboxed() || !md) return;
  DecodeOps();
  for (const TPCSharesOpRec& sell : aSell) {
    if (sell.DspType != DSPTRANSCORP || sell.TransFiUid == 0 || sell.TransOpUid == 0) continue;
    auto* to = ItemAs<TCCShares>(md->FindByUID(sell.TransFiUid, true));
    if (!to) continue;
    to->DecodeOps();
    auto it = std::find_if(to->aBuy.begin(), to->aBuy.end(),
                           [&](const TPCSharesOpRec& b) { return b.UID == sell.TransOpUid; });
    if (it == to->aBuy.end()) continue;
    to->aBuy.erase(it);
    to->EncodeOps();
    if (to->BuySell && to->BuySell != to) to->BuySell->NotifyEdit();
    to->NotifyEdit();
    to->FinishEdit();
  }
}

void TCCShares::BeforeDelete() {
  // Comes before the base's BeforeDelete, while the sells with their links can still be read.
  DelTransOps();
  if (TCorpShare* cs = FindCorpShare()) {
    // Only this holding's line goes to 0; every other holder keeps its number, however long the
    // list grows.
    for (TPCSharesOpArray* ar : {&cs->aSell, &cs->aRedeem})
      for (TPCSharesOpRec& op : *ar) {
        TIndDblListSmc l;
        l.SetAsString(op.ShareholdersList);
        // A list that does not name this holding is left as it is, rather than gaining a line of
        // 0.
        if (!l.ValueExists(ItemID())) continue;
        l.PutVal(ItemID(), 0);
        op.ShareholdersList = l.AsString();
      }
    cs->EncodeCorpShareOps();
  }
  TPCShares::BeforeDelete();
}

void TCCShares::AfterNewCreated(TSharesList* slOwners) {
  for (TFinItem* c : {static_cast<TFinItem*>(Rate), NetOpInc, GRIP_DivRate, LRIP_DivRate})
    if (c && c != this) c->ClearPays();
  TPCShares::AfterNewCreated(slOwners);
}

// Derives the holding's operations from its lines in the class's operations. Each one goes both
// into aBuy or aSell and into the caller's aBuySell, marked AutoSell. Without YearTTL the
// operations of all years are taken. The result tells whether anything was added.
bool TCCShares::AdjustBuySellYear(TPCSharesOpArray& aBuySell, TPCSharesYear* YearTTL) {
  TCorpShare* cs = FindCorpShare();
  if (!cs) return false;
  bool added = false;
  const std::int32_t id = ItemID();
  auto inYear = [&](const TPCSharesOpRec& op) { return !YearTTL || YearOf(ToFinDate(op.Date)) == YearTTL->Year; };
  auto redeem = [&](const TPCSharesOpRec& c, double num) {
    TPCSharesOpRec r;
    r.OpType = PCSOP_RDM;
    r.DspType = DSPSELL;
    r.Date = c.Date;
    r.UID = DateUID(c.Date);
    r.Num = num;
    r.Price = r.Cost = r.MarketValue = c.Price;
    r.Total = r.Num * r.Price;
    r.AutoSell = true;
    r.EstateFreeze = c.EstateFreeze;
    r.TreatAsDivCDAPercent = c.TreatAsDivCDAPercent;
    r.TreatAsDivGRIPPercent = c.TreatAsDivGRIPPercent;
    r.TreatAsDivLRIPPercent = c.TreatAsDivLRIPPercent;
    r.ExchangeIssue = c.ExchangeIssue;
    r.ExchangeRedeem = c.ExchangeRedeem;
    r.ACB = c.ACB;
    aSell.push_back(r);
    aBuySell.push_back(r);
    added = true;
  };
  auto buy = [&](const TPCSharesOpRec& c, double num) {
    TPCSharesOpRec b;
    b.OpType = PCSOP_BUY;
    b.DspType = DSPNONE;
    b.Date = c.Date;
    b.UID = DateUID(c.Date);
    b.Num = num;
    b.Price = b.MarketValue = c.Price;
    // Shares issued in an exchange carry over the ACB as their cost, while the total still follows
    // the price: 100 shares at price 10 with ACB 4 give Cost 4 and Total 1000.
    b.Cost = c.ExchangeIssue ? c.ACB : c.Price;
    b.Total = b.Num * b.Price;
    b.AutoSell = true;
    b.EstateFreeze = c.EstateFreeze;
    b.ExchangeIssue = c.ExchangeIssue;
    b.ExchangeRedeem = c.ExchangeRedeem;
    b.ACB = c.ACB;
    aBuy.push_back(b);
    aBuySell.push_back(b);
    added = true;
  };
  // A class redemption is never an exchange, whether or not it was saved since.
  for (TPCSharesOpRec c : cs->aRedeem) {
    // c is a copy, so the class's own record keeps its flag.
    c.ExchangeRedeem = false;
    if (inYear(c))
      if (const double n = c.GetShareholderNum(id); n > 0) redeem(c, n);
  }
  for (const TPCSharesOpRec& c : cs->aSell)
    if (inYear(c))
      if (const double n = c.GetShareholderNum(id); n > 0) buy(c, n);
  for (const TPCSharesOpRec& c : cs->aExchange) {
    if (!inYear(c)) continue;
    const double n = c.GetShareholderNum(id);
    if (n == 0) continue;
    // An exchange redemption gives up the whole number held, not the line's: with YearTTL->Number
    // 80 and a line of 50, 80 are redeemed. Without a year the operation's full Num stands in.
    if (c.ExchangeIssue) buy(c, n);
    else redeem(c, c.ExchangeRedeem ? (YearTTL ? YearTTL->Number : c.Num) : n);
  }
  return added;
}

void TCCShares::ApplyRate() {
  if (Recalc) return;
  const TCrpShr* t = CrpShr();
  // Without class terms no rate can be applied, so the pays calculated earlier are cleared instead
  // of being left with old values.
  if (!FindCorporation() || !t) {
    ClearCalculatedPays();
    return;
  }
  const bool common = t->IsAsCommon();
  if (common) {
    Price = -1;
  } else {
    Price = t->Price;
    // A non-common class dictates the price. The operations kept as text in the pays are decoded,
    // those with an automatic price take the class price, and the text is rebuilt whole, so
    // operations priced by hand pass through with their price unchanged.
    for (TFinItem* c : {BuySell, Sell}) {
      if (!c || c == this || !c->Pays()) continue;
      for (TPay* p : *c->Pays()) {
        if (p->Props().empty()) continue;
        std::string text;
        for (const std::string& one : SplitFields(p->Props(), ';')) {
          TPCSharesOpRec op;
          DecodeOp(one, op);
          if (op.PriceAuto) op.Price = Price;
          text += (text.empty() ? "" : ";") + EncodeOp(op);
        }
        p->SetProps(text);
      }
    }
  }
  TPCShares::ApplyRate();
  // Must follow the base's ApplyRate, so that no nominal value it puts into these children's pays
  // outlasts the zeros.
  if (common) {
    for (TFinItem* c : {BuySell, Sell, static_cast<TFinItem*>(CG), Loss, EstCG, JTWROS, JTWROS1, Beneficiaries,
                        Beneficiaries1, Donate, Income, Liquidate, TaxBen, GetSellEst()})
      if (c && c != this && c->Pays())
        for (TPay* p : *c->Pays()) p->SetNomVal(0);
  }
  // The qualified name calls the TFinItem version directly and bypasses any override of
  // SetAccounts in the child's class.
  if (Ownership && Ownership != this) Ownership->TFinItem::SetAccounts(common ? "A1_PC" : "A,A_PC,A1_PC");
  if (ACB && ACB != this) ACB->EnableAccount("QSB_ACB", true);
}

}  // namespace zq
