/*
 * Stores share purchases and sales as text and turns them back into records. Each operation is a
 * comma-separated line kept in the pays of the purchase and sale children; DecodeOps loads them
 * into the arrays aBuy and aSell, methods change the arrays, and EncodeOps writes them back.
 * Settings of the item itself, among them the per-year value lists, travel through DecodeSpecProps
 * and EncodeSpecProps in a base-62 notation. After loading, the many child items are sorted into
 * named pointers on which the other methods rely. Several queries at the end give only fixed
 * answers.
 */
#include "items/corporate/ZQFnPCShares.h"

#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCorpShare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"

namespace zq {

TItemClass TPCShares::ClassInfo() { return ItemClassOf(icl::TPCShares); }

namespace {

bool IsBase62(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (RadixDigitValue(c, 62) < 0) return false;
  return true;
}

// The text is checked before it is converted, so an empty string or one with a foreign character
// gives 0. DecodeOps treats a purchase UID of 0 as a missing link.
std::uint32_t ReadUID62(const std::string& s) {
  if (!IsBase62(s)) return 0;
  return static_cast<std::uint32_t>(StrToInt62(s));
}

std::string B(bool v) { return v ? "1" : "0"; }

// The order must match the lists arrays in DecodeSpecProps and EncodeSpecProps entry by entry, as
// key and list are paired by index alone. A key inserted in one place only would load values into
// the wrong list.
const char* const kListKeys[] = {"GRIPPS", "MAXSHARESNUM", "PARTYMAXSHARESNUM", "LRIPPS", "DIVPROMIS",
                                 "DIVPROMISNOTES", "DIVCASH", "CDAPS", "VPS", "VPSM", "CDABAL", "CDAACC",
                                 "IREDEMCASH", "RedeemPricePerShare", "RedeemShareCash", "IRPaySum",
                                 "IRCDAPaySum"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The record

double TPCSharesOpRec::GetShareholderNum(std::int32_t CCShareID) const {
  TIndDblListSmc l;
  // The text is parsed anew on each call, so a caller that needs many holders may prefer to parse
  // it once.
  l.SetAsString(ShareholdersList);
  return l.GetVal(CCShareID);
}

// Copies the trade's amounts and flags but not its identity: UID, operation type, links to other
// operations, parties and Props keep the target's values.
void TPCSharesOpRec::Assign(const TPCSharesOpRec& Op) {
  Date = Op.Date;
  Num = Op.Num;
  Price = Op.Price;
  PriceAuto = Op.PriceAuto;
  Com = Op.Com;
  ACB = Op.ACB;
  Total = Op.Total;
  EstateFreeze = Op.EstateFreeze;
  ExchangeIssue = Op.ExchangeIssue;
  ExchangeRedeem = Op.ExchangeRedeem;
}

// A field's meaning is its position, and DecodeOp reads the same 36 positions, so new fields
// belong at the end. The literal "0" holds place 23, which the reader skips. Props is cut to 255
// characters and written without escaping, so it has to be free of commas and of the semicolons
// that separate operations.
std::string TPCShares::EncodeOp(const TPCSharesOpRec& Op) {
  const std::string f[] = {
      IntToStr62(Op.UID), FloatToStrDot(Op.Date), FloatToStrDot(Op.Num), FloatToStrDot(Op.Cost),
      FloatToStrDot(Op.Price), FloatToStrDot(Op.Com), FloatToStrDot(Op.Total), std::to_string(Op.DspType),
      std::to_string(Op.DspPartyID), B(Op.PriceAuto), IntToStr62(Op.TransFiUid), IntToStr62(Op.TransOpUid),
      B(Op.AutoSell), std::to_string(Op.DspFromPartyID), std::to_string(Op.OpType), Op.Props.substr(0, 255),
      FloatToStrDot(Op.MarketValue), FloatToStrDot(Op.AppRate), FloatToStrDot(Op.DivRate),
      IntToStr62(Op.BuyUID), B(Op.EstateFreeze), B(Op.TreatAsGRIPForUpdate), "0", B(Op.StockOptionCCPC),
      FloatToStrDot(Op.ACB), B(Op.asOperating), FloatToStrDot(Op.StockOptionCurrentPrice),
      std::to_string(Op.PartyID), FloatToStrDot(Op.OrigDate), std::to_string(Op.TreatAsDivOrder),
      std::to_string(Op.TreatAsDivCDAPercent), std::to_string(Op.TreatAsDivGRIPPercent),
      std::to_string(Op.TreatAsDivLRIPPercent), B(Op.ExchangeIssue), B(Op.ExchangeRedeem),
      B(Op.QualifiesForCEI)};
  std::string s;
  for (const std::string& x : f) {
    if (&x != f) s += ',';
    s += x;
  }
  return s;
}

void TPCShares::DecodeOp(const std::string& s, TPCSharesOpRec& Op) {
  std::vector<std::string> f = SplitFields(s, ',');
  // Shorter text is padded with empty fields, which then read as defaults, so lines with fewer
  // fields can still be loaded. It also makes the fixed indexes below valid.
  f.resize(std::max<std::size_t>(f.size(), 36));
  // The two readers count fields from 1 while direct access to f counts from 0: D(17) and f[16]
  // are the same field.
  auto D = [&](int n, double def = 0) { return StrToFloatDefDot(f[n - 1], def); };
  auto I = [&](int n) { return StrToIntDef(f[n - 1], 0); };
  Op.UID = f[0].find('.') != std::string::npos ? 0 : ReadUID62(f[0]);
  Op.Date = D(2);
  Op.Num = D(3);
  Op.Cost = D(4);
  Op.Price = D(5);
  Op.Com = D(6);
  Op.Total = D(7);
  const int dsp = I(8);
  // A number outside the enumeration becomes DSPNONE instead of being cast to a value that has no
  // name; the operation type below falls back to a purchase in the same way.
  Op.DspType = dsp >= 0 && dsp < kDspTypeCount ? static_cast<TDspType>(dsp) : DSPNONE;
  Op.DspPartyID = I(9);
  Op.PriceAuto = I(10) != 0;
  Op.TransFiUid = ReadUID62(f[10]);
  Op.TransOpUid = ReadUID62(f[11]);
  Op.AutoSell = I(13) != 0;
  Op.DspFromPartyID = I(14);
  const int t = I(15);
  Op.OpType = t >= 0 && t <= PCSOP_EXCH ? static_cast<TPCSharesOpType>(t) : PCSOP_BUY;
  Op.Props = f[15].substr(0, 255);
  // Without a stored market value the price is used, so Price has to be read first.
  Op.MarketValue = D(17, Op.Price);
  Op.AppRate = D(18);
  Op.DivRate = D(19);
  Op.BuyUID = ReadUID62(f[19]);
  Op.EstateFreeze = I(21) != 0;
  Op.TreatAsGRIPForUpdate = I(22) != 0;
  Op.StockOptionCCPC = I(24) != 0;
  Op.ACB = D(25);
  // If the field is absent, the default is the opposite of the holding flag. That needs Op.Date
  // and the item's own holding flag to be set already.
  Op.asOperating = StrToIntDef(f[25], GetCorpHolding(YearOf(Op.Date)) ? 0 : 1) != 0;
  Op.StockOptionCurrentPrice = D(27);
  Op.PartyID = I(28);
  Op.OrigDate = D(29);
  Op.TreatAsDivOrder = static_cast<std::uint8_t>(I(30));
  Op.TreatAsDivCDAPercent = I(31);
  Op.TreatAsDivGRIPPercent = I(32);
  Op.TreatAsDivLRIPPercent = I(33);
  Op.ExchangeIssue = I(34) != 0;
  Op.ExchangeRedeem = I(35) != 0;
  Op.QualifiesForCEI = I(36) != 0;
}

std::uint32_t TPCShares::DateUID(TDateTime Date) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", YearOf(Date), MonthOf(Date), DayOf(Date));
  return static_cast<std::uint32_t>(NewUniqueID(buf));
}

// ---------------------------------------------------------------------------------------------
// Ownership pay props and the per-year lists

std::string TPCShares::EncodeOwnershipPayProps(double Num, double AvCost, double Value, double EndYearRdm) {
  // The text holds number, average cost, value and year-end redemption in this order.
  // DecodeOwnershipPayProps reads the same order but lists its parameters differently, with AvCost
  // last; as all are doubles, the compiler will not notice swapped arguments.
  return FloatToStrDot(Num) + "," + FloatToStrDot(AvCost) + "," + FloatToStrDot(Value) + "," +
         FloatToStrDot(EndYearRdm);
}

void TPCShares::DecodeOwnershipPayProps(const std::string& sProps, double& Num, double& EndYearRdm,
                                        double& Value, double& AvCost) {
  std::vector<std::string> f = SplitFields(sProps, ',');
  f.resize(std::max<std::size_t>(f.size(), 4));
  Num = StrToFloatDefDot(f[0], 0);
  AvCost = StrToFloatDefDot(f[1], 0);
  Value = StrToFloatDefDot(f[2], 0);
  EndYearRdm = StrToFloatDefDot(f[3], 0);
}

// Writes the first index once and then one value for each index up to the last, gaps included, so
// positions alone identify the years. Values are scaled to whole numbers: with a FracLen of 2,
// 0.29 is written as 29 in base 62. The reader must be given the same FracLen.
std::string TPCShares::ListToStr(const TIndDblList& List, int FracLen) {
  if (List.Count() == 0) return "";
  const double scale = std::pow(10.0, FracLen);
  const std::int32_t first = List.FirstInd(), last = List.LastInd();
  std::string s = IntToRadixStr(first, 62);
  // The counter is wider than the index so that the loop also ends when the last index is the
  // largest int32.
  for (std::int64_t k = first; k <= last; ++k)
    // Rounded rather than cut, so that 0.29 does not come back as 0.28999999.
    s += "," + FloatToRadixStr(std::round(List.GetVal(static_cast<std::int32_t>(k)) * scale), 62);
  return s;
}

// Values are collected in a separate list and handed over only after all of them were read. On
// failure the result is false and List is empty, never half filled. Empty text is a valid empty
// list.
bool TPCShares::StrToList(const std::string& Text, int FracLen, TIndDblList& List) {
  List.Clear();
  if (Text.empty()) return true;
  const double scale = std::pow(10.0, FracLen);
  const std::vector<std::string> f = SplitFields(Text, ',');
  TIndDblList read;
  try {
    std::int64_t key = RadixStrToInt(f[0], 62, false);
    for (std::size_t i = 1; i < f.size(); ++i, ++key) {
      // The index is counted in 64 bits and tested before it is narrowed, so a long list cannot
      // wrap round to negative indexes.
      if (key > INT32_MAX) return false;
      read.PutVal(static_cast<std::int32_t>(key), RadixStrToFloat(f[i], 62, false) / scale);
    }
  } catch (const std::exception&) {
    return false;
  }
  List.Assign(&read);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle and settings

TPCShares::TPCShares(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TAsset(Key, Entry, ItemID, md) {
  MORTPERCENT = 1.0;
  MORTASSET = false;
}

TPCShares::~TPCShares() = default;

void TPCShares::Assign(const TFinItem* fiSrc) {
  TAsset::Assign(fiSrc);
  // Any item may be the source; the operations are taken over only if it is a share item too.
  const auto* src = ItemAs<TPCShares>(fiSrc);
  if (!src) return;
  lSpecProps->SetValue("CPBuy", src->lSpecProps->Values("CPBuy"));
  aBuy = src->aBuy;
  aSell = src->aSell;
}

void TPCShares::DecodeSpecProps() {
  TAsset::DecodeSpecProps();
  const TFinItemSplecProps& s = *lSpecProps;
  CorpUid = ReadUID62(s.Values("CORPUID"));
  fCorpName = s.Values("CorpName");
  DeductDividendsFromValue = StrToIntDef(s.Values("DEVDEDUCT"), 0) != 0;
  // Defaults to true, unlike the flags around it. It must be set before the operations below are
  // decoded, because DecodeOp uses it for lines without an operating field.
  fCorpHolding = StrToIntDef(s.Values("CorpHolding"), 1) != 0;
  IsCCPC = StrToIntDef(s.Values("IsCCPC"), 0) != 0;
  ConvertFromUS = StrToIntDef(s.Values("ConvertFromUS"), 0) != 0;
  isCorpConnected = StrToIntDef(s.Values("CORPCON"), 0) != 0;
  // Text without FracLen was scaled with two decimals, so a stored 29 reads as 0.29.
  // EncodeSpecProps writes the scale next to the lists, which keeps both forms readable.
  const int fracLen = s.IndexOfName("FracLen") >= 0 ? StrToIntDef(s.Values("FracLen"), 2) : 2;
  TIndDblList* lists[] = {&IncomePerShare, &MaxSharesNum, &PartyMaxSharesNum, &LRIPPerShare,
                          &PromissoryPaidDivsPerShare, &PromissoryNotesPerShare, &CashPaidDivsPerShare,
                          &CDAPerShare, &ValuePerShare, &ValuePerShareMain, &CDABalance, &CDAAccount,
                          &InsRedeemCashValues, &RedeemPricePerShare, &RedeemShareCash, &IRPaySum,
                          &IRCDAPaySum};
  for (std::size_t i = 0; i < std::size(lists); ++i)
    StrToList(GetLongStrValue(s, kListKeys[i]), fracLen, *lists[i]);
  // -1 marks a price that was not stored, as distinct from a price of 0.
  Price = StrToFloatDefDot(s.Values("Price"), -1);
  // Emptied first, since decoding appends and a second call would otherwise double the operations.
  aCPBuy.clear();
  aCrystallize.clear();
  for (auto [key, ar] : {std::pair{"CPBuy", &aCPBuy}, std::pair{"Crystallize", &aCrystallize}}) {
    const std::string text = GetLongStrValue(s, key);
    if (text.empty()) continue;
    for (const std::string& one : SplitFields(text, ';')) {
      TPCSharesOpRec op;
      DecodeOp(one, op);
      ar->push_back(op);
    }
  }
  fRdmPromNoteOutstanding = StrToFloatDefDot(s.Values("RdmPromNoteOutstanding"), 0);
}

void TPCShares::EncodeSpecProps() {
  TAsset::EncodeSpecProps();
  TFinItemSplecProps& s = *lSpecProps;
  s.SetValue("CORPUID", IntToStr62(CorpUid));
  s.SetValue("CorpName", fCorpName);
  s.SetValue("DEVDEDUCT", B(DeductDividendsFromValue));
  s.SetValue("CorpHolding", B(fCorpHolding));
  s.SetValue("IsCCPC", B(IsCCPC));
  s.SetValue("ConvertFromUS", B(ConvertFromUS));
  s.SetValue("CORPCON", B(isCorpConnected));
  // Must equal the fraction length passed to ListToStr below; if only one of them changes, the
  // lists come back scaled by a power of ten.
  s.SetValue("FracLen", "8");
  s.SetValue("Price", FloatToStrDot(Price));
  s.SetValue("RdmPromNoteOutstanding", FloatToStrDot(fRdmPromNoteOutstanding));
  // The long values go last: writing one moves its lines to the end of the text.
  const TIndDblList* lists[] = {&IncomePerShare, &MaxSharesNum, &PartyMaxSharesNum, &LRIPPerShare,
                                &PromissoryPaidDivsPerShare, &PromissoryNotesPerShare, &CashPaidDivsPerShare,
                                &CDAPerShare, &ValuePerShare, &ValuePerShareMain, &CDABalance, &CDAAccount,
                                &InsRedeemCashValues, &RedeemPricePerShare, &RedeemShareCash, &IRPaySum,
                                &IRCDAPaySum};
  for (std::size_t i = 0; i < std::size(lists); ++i)
    SetLongStrValue(s, kListKeys[i], ListToStr(*lists[i], 8));
  for (auto [key, ar] : {std::pair{"CPBuy", &aCPBuy}, std::pair{"Crystallize", &aCrystallize}}) {
    std::string text;
    // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    for (const TPCSharesOpRec& op : *ar) text += (text.empty() ? "" : ";") + EncodeOp(op);
#pragma GCC diagnostic pop
    SetLongStrValue(s, key, text);
  }
}

void TPCShares::AfterLoaded() {
  TAsset::AfterLoaded();
  // Pointers from an earlier load are dropped first, so that a child which no longer exists leaves
  // null and not a stale address.
  for (TFinItem** f : {&GRIP_DivRate, &LRIP_DivRate, &CDA_DivRate, &Redemptions, &RedemptionsPN,
                       &RedemptionsTax, &Income, &Income_Rec, &Loss, &ABIL, &TaxBen, &Liquidate, &NetOpInc,
                       &LRIP, &CDA, &CashPaidDivs, &PromissoryPaidDivs, &PromissoryNotes,
                       &PromissoryNotesInterests, &CGDD, &CGCEI})
    *f = nullptr;
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    if (!e) continue;
    const std::int32_t cls = e->ItemClassNo;
    // The tests run in a fixed order: these classes, then the name LQD, then the other classes,
    // then the hint, and finally the last class and the entry IDs. A child takes the first match,
    // so one named LQD becomes Liquidate even with class -31. The continue statements go on to the
    // next child, while break leads to the next test. Of several children that fit one pointer,
    // the last wins.
    switch (cls) {
      case -21: Income = c; continue;
      case -22: GRIP_DivRate = c; continue;
      case -23: Loss = c; continue;
      case -24: TaxBen = c; continue;
      case -25: NetOpInc = c; continue;
      default: break;
    }
    if (c->Name() == "LQD" || e->fName == "LQD") { Liquidate = c; continue; }
    switch (cls) {
      case -31: LRIP = c; continue;
      case -32: CDA = c; continue;
      case -33: PromissoryPaidDivs = c; continue;
      case -34: CashPaidDivs = c; continue;
      case -35: LRIP_DivRate = c; continue;
      case -36: Redemptions = c; continue;
      case -38: RedemptionsPN = c; continue;
      case -39: RedemptionsTax = c; continue;
      case -37: ABIL = c; continue;
      default: break;
    }
    if (e->fHint == "CGDD") { CGDD = c; continue; }
    if (e->fHint == "CG50") { CG50 = c; continue; }
    if (e->fHint == "CGCEI") { CGCEI = c; continue; }
    if (cls == -69) CDA_DivRate = c;
    else if (e->EntryID == -9209) PromissoryNotes = c;
    else if (e->EntryID == -9300) PromissoryNotesInterests = c;
  }
  MORTPERCENT = 1.0;
}

void TPCShares::AfterNewCreated(TSharesList* slOwners) {
  if (Ownership) Ownership->SpecProps().SetValue("PROBATE", "1");
  for (TFinItem* c : {BuySell, Sell})
    if (c && c != this && c->Entry() && c->Entry()->Accounts.empty()) c->TFinItem::SetAccounts(std::string());
  if (md && md->Product() == PROD_GQ) IsCCPC = true;
  TAsset::AfterNewCreated(slOwners);
}

void TPCShares::AfterMonthChanged() {
  TAsset::AfterMonthChanged();
  // An item already marked dirty is left alone; the others are recalculated first and only then
  // notified and finished.
  if (fStatus.Contains(isDirty)) return;
  ApplyRate();
  NotifyEdit();
  FinishEdit();
}

void TPCShares::AfterChildEdit(TFinItem* FinItem) {
  if (FinItem && FinItem == Ownership && Ownership->Pays()) {
    // A change of owners has to reach the dividend children as well, as they keep payers of their
    // own.
    for (TFinItem* c : {GRIP_DivRate, LRIP_DivRate})
      if (c) CopyPayersFromPays(c, *Ownership->Pays());
  } else if (FinItem && FinItem == BuySell && BuySell != this && BuySell->Pays() && !BuySell->Pays()->Empty()) {
    // The purchase child begins on 1 January of its first pay's year, so a first purchase in 2031
    // moves its start to 1 January 2031.
    BuySell->ShiftDate(EncodeDate(BuySell->Pays()->Get(0)->Year(), 1, 1), BuySell->dtEnd(), this, false);
  }
  TAsset::AfterChildEdit(FinItem);
}

void TPCShares::SetAccounts() {
  TAsset::SetAccounts();
  // Enabled only when PROBATE is stored as 0; a missing setting counts as 1 and keeps the account
  // off.
  if (TFinItem* est = GetSellEst(); est && Ownership)
    est->EnableAccount("EXCLSELLTOEST_APROB",
                       StrToIntDef(Ownership->SpecProps().Values("PROBATE"), 1) == 0);
}

TFinItem* TPCShares::FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                            TFinItem*& FinItemToShow) {
  TFinItem* r = TAsset::FindFinItemToShowPanel(FinItem, AccountID, FinItemToShow);
  // While the dividend-rate child is shown in real-time mode, it stands in for the income item and
  // replaces whatever the inherited search returned.
  if (FinItem && FinItem == Income && GRIP_DivRate && GRIP_DivRate->Entry() &&
      GRIP_DivRate->Entry()->Show().Contains(mdRealTime)) {
    FinItemToShow = GRIP_DivRate;
    return GRIP_DivRate;
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Operations in the children's pays

void TPCShares::DecodeOps() {
  // Both arrays are rebuilt from the children's pays, so changes not yet written by EncodeOps are
  // lost.
  aBuy.clear();
  aSell.clear();
  auto read = [&](TFinItem* child, TPCSharesOpArray& ar, bool buys) {
    // The child pointer may refer to this item itself, in which case its pays are not operation
    // lists and are left unread.
    if (!child || child == this || !child->Pays()) return;
    for (const TPay* p : *child->Pays()) {
      if (p->Props().empty()) continue;
      for (const std::string& one : SplitFields(p->Props(), ';')) {
        if (one.empty()) continue;
        TPCSharesOpRec op;
        DecodeOp(one, op);
        if (buys) {
          // Purchases of type PCSOP_CPBUY are left out, and the others are forced to a plain
          // purchase whatever type was stored. Sales keep their type.
          if (op.OpType == PCSOP_CPBUY) continue;
          op.OpType = PCSOP_BUY;
        }
        ar.push_back(op);
      }
    }
  };
  read(BuySell, aBuy, true);
  read(Sell, aSell, false);
  for (std::size_t i = 0; i < aSell.size(); ++i)
    if (aSell[i].BuyUID == 0 && i < aBuy.size()) aSell[i].BuyUID = aBuy[i].UID;
}

void TPCShares::EncodeOps() {
  auto write = [&](TFinItem* child, const TPCSharesOpArray& ar) {
    if (!child || child == this || !child->Pays()) return;
    // The arrays must be filled before this runs, because the pays are emptied first and empty
    // arrays would erase the stored operations.
    child->ClearPays();
    for (const TPCSharesOpRec& op : ar) {
      TPay* p = child->PayByYearEx(YearOf(ToFinDate(op.Date)));
      // Operations of the same year share one pay and are joined by semicolons, which DecodeOps
      // splits again. Two purchases in 2030 therefore give one pay with two lines.
      p->SetProps(p->Props().empty() ? EncodeOp(op) : p->Props() + ";" + EncodeOp(op));
    }
    const TPay* prev = nullptr;
    for (TPay* p : *child->Pays()) {
      const TPay* own = Ownership ? Ownership->PayByYear(p->Year()) : nullptr;
      // A year without an ownership pay takes the shares of the child's previous pay, and the very
      // first one falls back to the first ownership pay.
      if (!own) own = prev ? prev : (Ownership && Ownership->Pays() && !Ownership->Pays()->Empty()
                                         ? Ownership->Pays()->Get(0) : nullptr);
      if (own) p->CopySharesFrom(own);
      prev = p;
    }
  };
  write(BuySell, aBuy);
  write(Sell, aSell);
}

// ---------------------------------------------------------------------------------------------
// Operation arrays

void TPCShares::SortOps(TPCSharesOpArray& ar,
                        const std::function<bool(const TPCSharesOpRec&, const TPCSharesOpRec&)>& Less) {
  // Deterministic: equal keys keep their order.
  std::stable_sort(ar.begin(), ar.end(), Less);
}

void TPCShares::SortOpsByDate(TPCSharesOpArray& ar) {
  SortOps(ar, [](const TPCSharesOpRec& a, const TPCSharesOpRec& b) {
    // On the same day the lower operation type comes first. The dates are compared exactly, time
    // of day included.
    if (a.Date != b.Date) return a.Date < b.Date;
    return a.OpType < b.OpType;
  });
}

void TPCShares::InsertOp(TPCSharesOpArray& ar, int Index) {
  // An index equal to the size appends; anything outside is ignored without notice.
  if (Index < 0 || Index > static_cast<int>(ar.size())) return;
  ar.insert(ar.begin() + Index, TPCSharesOpRec{});
}

void TPCShares::DeleteOp(TPCSharesOpArray& ar, int Index) {
  if (Index < 0 || Index >= static_cast<int>(ar.size())) return;
  ar.erase(ar.begin() + Index);
}

void TPCShares::ClearAutoSell() {
  // Covers purchases as well as sales, despite the name. Each array is walked from the end, so
  // that a deletion does not shift the elements still to be visited.
  for (TPCSharesOpArray* ar : {&aSell, &aBuy})
    for (int i = static_cast<int>(ar->size()) - 1; i >= 0; --i)
      if ((*ar)[i].AutoSell) DeleteIndex(*ar, i);
}

// The first two marks must be the whole of Props, while the other two may stand anywhere within
// it, so text around them does not hide them.
bool TPCShares::IsOpImported(const TPCSharesOpRec& Op) {
  return Op.Props == "IMPAUTO" || Op.Props == "IMPAUTOISSUE" ||
         Op.Props.find("IMPAUTOREDEEM") != std::string::npos ||
         Op.Props.find("IMPAUTODISTRIB") != std::string::npos;
}

void TPCShares::PoputaleRedeemInfo(TPCSharesOpArray& RedeemInfo) {
  RedeemInfo.clear();
  const std::string text = lSpecProps->Values("RedeemInfo");
  if (text.empty()) return;
  // This setting separates records by a tilde and uses the field layout of TCorpShare, so the
  // decoder of this class must not be used for it.
  for (const std::string& one : SplitFields(text, '~')) {
    TPCSharesOpRec op;
    TCorpShare::DecodeOp(one, op);
    RedeemInfo.push_back(op);
  }
}

void TPCShares::SetFirstBuyProp(TDateTime Date, double Num) {
  if (aBuy.empty()) {
    // A first purchase is created only for a positive number, at a price and cost of 1. An
    // existing one takes any number, 0 included, and keeps its UID when the date changes, so sales
    // linked to it stay linked.
    if (Num <= 0) return;
    TPCSharesOpRec op;
    op.OpType = PCSOP_BUY;
    op.UID = DateUID(Date);
    op.Cost = op.Price = 1.0;
    aBuy.push_back(op);
  }
  aBuy[0].Date = Date;
  aBuy[0].Num = Num;
}

void TPCShares::RepeatBuyOp(const TPCSharesOpRec& Op, std::int32_t aFreq, bool CreateSale, std::int32_t aTerm) {
  // A frequency of 0 would keep the loop on the same year for ever.
  if (aFreq <= 0) return;
  const int y0 = YearOf(Op.Date), m = MonthOf(Op.Date), d = DayOf(Op.Date);
  // Counts from the original purchase, which is not repeated, and includes the last year of the
  // term. From 2025 with a frequency of 2 and a term of 5, purchases follow in 2027 and 2029. Op
  // has to live outside aBuy, as push_back may move that array while Op is still being read.
  for (int y = y0 + aFreq; y <= y0 + aTerm; y += aFreq) {
    TPCSharesOpRec b;
    b.OpType = PCSOP_BUY;
    // 29 February in a year without it falls on 28 February.
    TDateTime date;
    if (!TryEncodeDate(y, m, d, date)) date = EncodeDate(y, m, 28);
    b.Date = date;
    b.UID = DateUID(date);
    b.Num = Op.Num;
    b.Cost = Op.Cost;
    b.Price = Op.Price;
    b.PriceAuto = Op.PriceAuto;
    b.Com = Op.Com;
    b.ACB = Op.ACB;
    b.DspType = Op.DspType;
    b.DspPartyID = Op.DspPartyID;
    b.AppRate = Op.AppRate;
    b.DivRate = Op.DivRate;
    b.MarketValue = Op.MarketValue;
    b.EstateFreeze = Op.EstateFreeze;
    b.TreatAsDivOrder = Op.TreatAsDivOrder;
    // Recalculated from price and number, so the commission is not part of it.
    b.Total = Op.Price * Op.Num;
    aBuy.push_back(b);
    if (CreateSale) {
      // The sale carries only the link to its purchase and the number of shares; its date and
      // price stay at the record's defaults.
      TPCSharesOpRec s;
      s.OpType = PCSOP_SELL;
      s.BuyUID = b.UID;
      s.Num = Op.Num;
      aSell.push_back(s);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Small queries and hooks

TDateTime TPCShares::GetStartDate() {
  // Loads the operations on demand. The date is that of the first array element, which is the
  // earliest purchase only if the array is in date order.
  if (aBuy.empty()) DecodeOps();
  return aBuy.empty() ? dtStart() : aBuy[0].Date;
}

// Does not load anything itself, so it gives 0 until the operations have been decoded.
double TPCShares::GetStartNum() { return aBuy.empty() ? 0 : aBuy[0].Num; }

std::string TPCShares::GetCorpName() { return fCorpName; }

double TPCShares::ConvertPriceToCDN(double aPrice) {
  const double r = md ? md->USRate : 0;
  // The rate is the number of US dollars for one Canadian dollar: at 0.8, a price of 100 becomes
  // 125. Without a model or a rate the price is returned unchanged.
  return ConvertFromUS && r != 0 ? aPrice / r : aPrice;
}

double TPCShares::GetCostBaseForParty(std::int32_t PartyID) {
  if (!md) return 0;
  TSharesList l;
  l.SetAsString(lSpecProps->Values("CostBases"), md->Participants);
  return l.ShareVal(PartyID);
}

std::int32_t TPCShares::GQTaxYearForBasedOnEndDateEntry(std::int32_t Year, TParticipant* Party) {
  if (aSell.empty()) DecodeOps();
  // The first sale found in that calendar year decides. For a trust its date is converted to the
  // trust's tax year; for any other party, or without such a sale, the year is returned as given.
  for (const TPCSharesOpRec& op : aSell)
    if (YearOf(op.Date) == Year) {
      auto* trust = dynamic_cast<TTrust*>(Party);
      return trust ? YearOf(trust->ToTaxDate(op.Date)) : Year;
    }
  return Year;
}

std::int32_t TPCShares::GQTaxYearForBasedOnStartDateEntry(std::int32_t Year, TParticipant* Party) {
  if (aBuy.empty()) DecodeOps();
  // The counterpart for purchases, with the same rule that the first match decides.
  for (const TPCSharesOpRec& op : aBuy)
    if (YearOf(op.Date) == Year) {
      auto* trust = dynamic_cast<TTrust*>(Party);
      return trust ? YearOf(trust->ToTaxDate(op.Date)) : Year;
    }
  return Year;
}

// The year is ignored, as one flag stands for all years, and setting it for one year changes it
// for every other.
bool TPCShares::GetCorpHolding(std::int32_t) { return fCorpHolding; }
void TPCShares::SetCorpHolding(std::int32_t, bool Value) { fCorpHolding = Value; }
bool TPCShares::AdjustBuySell() { return false; }
bool TPCShares::AdjustBuySellYear(TPCSharesOpArray&, TPCSharesYear*) { return false; }
TObject* TPCShares::GetCrpShr() { return nullptr; }
TObject* TPCShares::GetCrpShAgr() { return nullptr; }
bool TPCShares::CheckShareType(TPCShares*) { return false; }
double TPCShares::GetIssPrice(double DefVal) { return DefVal; }
std::int32_t TPCShares::GetOperationCorporateYear(TDateTime OperationDate) { return YearOf(OperationDate); }
bool TPCShares::isEstateFreeze(const TPCSharesOpRec&) { return false; }

double TPCShares::GetEstCG(TParty* P, double CurrVal, double CG) {
  if (!ACB || !P) return CG;
  const TParticipant* pp = dynamic_cast<const TParticipant*>(P);
  const std::int32_t y = pp ? pp->LifeExpYear() : CurYear;
  // The gain is recalculated as value less the party's cost base in the year of life expectancy,
  // or the current year if the party is not a participant. A value of 50,000 against a cost base
  // of 30,000 gives 20,000. The passed CG is used only when there is no cost base item or party.
  return CurrVal - ACB->PayNomValByYearParty(y, P->ID);
}

bool TPCShares::OwnedByWillOrTransfer(std::int32_t PartyID) {
  if (!md || !md->IsPersonal()) return false;
  if (!oEntry || !oEntry->Groups.Contains(EGRP_WILLTR) || !Ownership || !Ownership->Pays() || Ownership->Pays()->Empty() ||
      PartyID == -1)
    return false;
  const TPaysList& pays = *Ownership->Pays();
  // A party with a share in the first pay was an owner from the start and does not count. One with
  // 0 % in the first pay and 50 % in a later pay does.
  if (pays.Get(0)->ShareVal(PartyID) > 0) return false;
  for (int i = 1; i < pays.Count(); ++i)
    if (pays.Get(i)->ShareVal(PartyID) > 0) return true;
  return false;
}

}  // namespace zq
