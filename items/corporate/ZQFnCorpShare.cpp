/*
 * Holds a corporation's share class: its terms, its lists of share operations, and the counts,
 * values and yearly payments worked out from them. Loading parses stored property texts into the
 * terms and the operation lists; saving rebuilds the code texts from the lists, so the lists are
 * the working state. The share counts start from the initial number in the terms, add yearly
 * additions, issues and exchanges, and take off redemptions last. Calculate first rebuilds the
 * wind-up redemption and then writes yearly totals into the two child items, which AfterLoaded
 * must have found before.
 */
#include "items/corporate/ZQFnCorpShare.h"

#include "items/corporate/ZQFnCCShares.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFIUtils.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

struct TTypeCaptions {
  std::string Name, Short, Abbr;
};

// Indexed by the numeric value of TCrpShrType, so the rows must keep the order of the enum. Encode
// stores that same number, so a new type belongs at the end; a row put in the middle would change
// what saved texts mean.
const TTypeCaptions kTypeCaptions[] = {
    {"", "", ""},
    {"Common", "Common", "Com"},
    {"Preferred", "Preferred", "Pfd"},
    {"Convertible Preferred", "Convertible Pfd", ""},
    {"Redeemable Preferred", "Redeemable Pfd", ""},
    {"Warrants", "Warrants", ""},
    {"Rights", "Rights", ""},
    {"Partnership Interest", "Partnership Int.", ""},
    {"Debt", "Debt", ""},
    {"Special", "Special", ""},
};
constexpr int kTypeCount = static_cast<int>(std::size(kTypeCaptions));
// No class plus the letters A to Z: 1 + 26.
constexpr int kClassCount = 27;

const TTypeCaptions& Captions(TCrpShrType t) {
  // Static because the function returns a reference, which must stay valid after the call.
  static const TTypeCaptions none;
  return static_cast<int>(t) < kTypeCount ? kTypeCaptions[t] : none;
}


std::string CsFlag(bool v) { return v ? "1" : "0"; }

// Reads the fields of a text in order. A field past the end or one that does not convert stops
// the reader: every later read reports failure and leaves its target alone.
class TFieldReader {
public:
  // Keeps a reference to the vector, not a copy, so the fields must outlive the reader.
  TFieldReader(const std::vector<std::string>& f, std::size_t first) : fFields(f), fPos(first) {}
  bool Ok() const { return fOk; }
  bool More() const { return fOk && fPos < fFields.size(); }
  bool Text(std::string& v) {
    // Clearing fOk here is what makes the failure stick: More, and through it each later read,
    // then answers false.
    if (!More()) return fOk = false;
    v = fFields[fPos++];
    return true;
  }
  bool Dbl(double& v) {
    std::string s;
    if (!Text(s)) return false;
    // An empty field is a valid zero, not a failure, so reading goes on: "5,,7" reads as 5, 0, 7.
    if (s.empty()) {
      v = 0;
      return true;
    }
    double d;
    // Parsed into a local first, so a bad or non-finite number stops the reader without touching
    // the caller's value.
    if (!TryStrToFloat(s, d, DotFormatSettings) || !std::isfinite(d)) return fOk = false;
    v = d;
    return true;
  }
  bool Int(std::int32_t& v) {
    std::string s;
    if (!Text(s)) return false;
    if (s.empty()) {
      v = 0;
      return true;
    }
    int i;
    if (!TryStrToInt(s, i)) return fOk = false;
    v = i;
    return true;
  }
  bool Flag(bool& v) {
    std::int32_t i = 0;
    if (!Int(i)) return false;
    v = i != 0;
    return true;
  }
  bool UID(std::uint32_t& v) {
    std::string s;
    if (!Text(s)) return false;
    // Unlike the number readers, a malformed ID does not stop the reader. A text with a dot or
    // with a character that is no base-62 digit yields 0, and the next field is read as usual.
    v = 0;
    if (s.empty() || s.find('.') != std::string::npos) return true;
    for (char c : s)
      if (RadixDigitValue(c, 62) < 0) return true;
    v = static_cast<std::uint32_t>(StrToInt62(s));
    return true;
  }

private:
  const std::vector<std::string>& fFields;
  std::size_t fPos;
  bool fOk = true;
};

}  // namespace

const std::string& ShareTypeCaption(TCrpShrType t) { return Captions(t).Name; }
const std::string& ShareTypeCaptionShort(TCrpShrType t) { return Captions(t).Short; }
const std::string& ShareTypeAbbreviation(TCrpShrType t) { return Captions(t).Abbr; }

std::string ShareClassCaption(TCrpShrCls c) {
  if (c == SHRCLS_NONE || static_cast<int>(c) >= kClassCount) return "";
  // Class numbers count from 1, so 3 gives 'A' + 2, which is "C".
  return std::string(1, static_cast<char>('A' + (c - 1)));
}

// ---------------------------------------------------------------------------------------------
// The terms

void TCrpShr::SetShareType(TCrpShrType Value) {
  // A value past the caption table becomes SHRTYPE_NONE, so later lookups stay inside the table.
  FShareType = static_cast<int>(Value) < kTypeCount ? Value : SHRTYPE_NONE;
  if (FShareType == SHRTYPE_RIGHTS) FShareClass = SHRCLS_NONE;
}

void TCrpShr::SetShareClass(TCrpShrCls Value) {
  // Clearing the class is still allowed for rights; only a real class is refused.
  if (FShareType == SHRTYPE_RIGHTS && Value != SHRCLS_NONE) throw Exception("Wrong Shares Class");
  FShareClass = static_cast<int>(Value) < kClassCount ? Value : SHRCLS_Z;
}

void TCrpShr::SetIssPrice(double Value) {
  // The comparison needs the old issue price, so it must run before the assignment below. With
  // non-convertible preferred shares at issue price 10 and price 10, a new issue price of 12 moves
  // both to 12; a price of 15 would stay 15.
  if (IsNonGrowth() && Price == FIssPrice) Price = Value;
  FIssPrice = Value;
}

void TCrpShr::SetShareTypeName(const std::string& Value) {
  for (int t = 0; t < kTypeCount; ++t)
    if (SameText(Value, kTypeCaptions[t].Name) || SameText(Value, kTypeCaptions[t].Short)) {
      SetShareType(static_cast<TCrpShrType>(t));
      return;
    }
  throw Exception("Wrong Shares Type Name");
}

void TCrpShr::SetShareClassName(const std::string& Value) {
  // The match goes through SetShareClass, so on rights a letter raises "Wrong Shares Class", and
  // so does an unknown text, which falls through to class Z.
  for (int c = 0; c < kClassCount; ++c)
    if (SameText(Value, ShareClassCaption(static_cast<TCrpShrCls>(c)))) {
      SetShareClass(static_cast<TCrpShrCls>(c));
      return;
    }
  SetShareClass(SHRCLS_Z);
}

void TCrpShr::Assign(const TCrpShr* csh) {
  // A null source leaves the present terms as they are.
  if (!csh) return;
  FShareType = csh->FShareType;
  FShareClass = csh->FShareClass;
  FNum = csh->FNum;
  isVoting = csh->isVoting;
  isConvertible = csh->isConvertible;
  Price = csh->Price;
  PUC = csh->PUC;
  fEstateFreeze = csh->fEstateFreeze;
  IssuedPreviouslyDueToEstateFreeze = csh->IssuedPreviouslyDueToEstateFreeze;
  isParticipating = csh->isParticipating;
  SetIssPrice(csh->FIssPrice);
}

std::unique_ptr<TCrpShr> TCrpShr::Clone() const {
  auto c = std::make_unique<TCrpShr>();
  c->Assign(this);
  return c;
}

std::string TCrpShr::Encode(char Dlmtr) const {
  const std::string d(1, Dlmtr);
  // The delimiter is written twice: the first names it, the second precedes the first field. With
  // ';', type 1, class 2 and 100 shares the text starts ";;1;2;100". Decode reads by position, so
  // both methods must keep the same field order.
  return d + d + std::to_string(FShareType) + d + std::to_string(FShareClass) + d + FloatToStrDot(FNum) + d +
         CsFlag(isVoting) + d + FloatToStrDot(Price) + d + FloatToStrDot(FIssPrice) + d + CsFlag(isConvertible) + d +
         FloatToStrDot(PUC) + d + CsFlag(fEstateFreeze) + d + CsFlag(IssuedPreviouslyDueToEstateFreeze) + d +
         CsFlag(isParticipating);
}

void TCrpShr::Decode(const std::string& Str) {
  // The first character names the delimiter; the fields follow, each after a delimiter.
  const char delim = Str.empty() ? ',' : Str[0];
  // Dropping the first character of ";;1;2" leaves ";1;2", which splits into an empty field, "1"
  // and "2". The reader then starts at index 1; a text without the doubled delimiter starts at
  // index 0.
  const std::vector<std::string> f = SplitFields(Str.empty() ? Str : Str.substr(1), delim);
  TFieldReader r(f, !f.empty() && f[0].empty() ? 1 : 0);
  // These helpers turn a failed read into 0, so a short or broken text gives zeros and false for
  // the remaining fields instead of keeping values from an earlier Decode.
  auto I = [&]() {
    std::int32_t v = 0;
    r.Int(v);
    return v;
  };
  auto D = [&]() {
    double v = 0;
    r.Dbl(v);
    return v;
  };
  auto F = [&]() { return I() != 0; };
  // Held as a plain integer so that the range can be checked before the cast to the enum.
  const std::int32_t type = I();
  SetShareType(type >= 0 && type < kTypeCount ? static_cast<TCrpShrType>(type) : SHRTYPE_NONE);
  const std::int32_t cls = I();
  // Rights keep no class, whatever the text holds.
  FShareClass = cls > 0 && cls < kClassCount && FShareType != SHRTYPE_RIGHTS ? static_cast<TCrpShrCls>(cls)
                                                                             : SHRCLS_NONE;
  // Each call consumes the next field, so the order of these statements is the file format.
  FNum = D();
  isVoting = F();
  Price = D();
  SetIssPrice(D());
  isConvertible = F();
  PUC = D();
  fEstateFreeze = F();
  IssuedPreviouslyDueToEstateFreeze = F();
  // More is also false after a failed field, so a text that broke off earlier takes the derived
  // value too.
  if (r.More()) {
    // Starts at 1 because a failed read leaves it alone: an unreadable last field counts as
    // participating, while an empty one reads as 0.
    std::int32_t v = 1;
    r.Int(v);
    isParticipating = v != 0;
  } else {
    // Texts written before the field existed: common shares participate, special shares when
    // they do not convert.
    isParticipating = FShareType == SHRTYPE_COMMON || (FShareType == SHRTYPE_SPECIAL && !isConvertible);
  }
}

// ---------------------------------------------------------------------------------------------
// The class item

TItemClass TCorpShare::ClassInfo() { return ItemClassOf(icl::TCorpShare); }

TCorpShare::TCorpShare(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinItem(Key, Entry, ItemID, md) {}

TCorpShare::~TCorpShare() = default;

TParty* TCorpShare::Owner() const {
  const TSharesList* owners = FindItemOwners(this);
  return owners && owners->Count() > 0 ? owners->Get(0)->Party : nullptr;
}

// Refills one cached record and returns its address. The next call overwrites it, and it lives
// only as long as this item, so callers that need a lasting copy must make one.
const TCrpShrTerms* TCorpShare::Terms() const {
  if (!CrpShr) return nullptr;
  fTerms.FShareType = CrpShr->FShareType;
  fTerms.FShareClass = CrpShr->FShareClass;
  fTerms.FNum = CrpShr->FNum;
  fTerms.Price = CrpShr->Price;
  fTerms.AsCommon = CrpShr->IsAsCommon();
  fTerms.ParticipatingInDividends = CrpShr->IsParticipatingInDividends();
  return &fTerms;
}

std::string TCorpShare::EncodeOp(const TPCSharesOpRec& Op) {
  // Positions are the format, and DecodeOp reads them in the same order. Nothing is escaped, so
  // Props and the two lists must hold no comma, nor the semicolon that separates operations. The
  // constant "0" keeps its place in the row; DecodeOp reads that field and drops it.
  const std::string f[] = {IntToStr62(Op.UID),
                           FloatToStrDot(Op.Date),
                           FloatToStrDot(Op.Num),
                           FloatToStrDot(Op.Cost),
                           FloatToStrDot(Op.Price),
                           FloatToStrDot(Op.Com),
                           FloatToStrDot(Op.Total),
                           std::to_string(Op.DspType),
                           std::to_string(Op.DspPartyID),
                           CsFlag(Op.PriceAuto),
                           IntToStr62(Op.TransFiUid),
                           IntToStr62(Op.TransOpUid),
                           CsFlag(Op.AutoSell),
                           std::to_string(Op.DspFromPartyID),
                           Op.Props.substr(0, 255),
                           FloatToStrDot(Op.MarketValue),
                           Op.ShareholdersList,
                           CsFlag(Op.EstateFreeze),
                           IntToStr62(Op.BuyUID),
                           CsFlag(Op.TreatAsGRIPForUpdate),
                           "0",
                           Op.ParticipantsList,
                           std::to_string(Op.TreatAsDivOrder),
                           std::to_string(Op.TreatAsDivCDAPercent),
                           std::to_string(Op.TreatAsDivGRIPPercent),
                           std::to_string(Op.TreatAsDivLRIPPercent),
                           CsFlag(Op.ExchangeIssue),
                           CsFlag(Op.ExchangeRedeem),
                           FloatToStrDot(Op.ACB)};
  std::string s;
  for (const std::string& x : f) {
    // Compares addresses to spot the first element. Testing s for emptiness instead would lose a
    // comma, and shift all the fields, if the first one were empty.
    if (&x != f) s += ',';
    s += x;
  }
  return s;
}

void TCorpShare::DecodeOp(const std::string& s, TPCSharesOpRec& Op) {
  const std::vector<std::string> f = SplitFields(s, ',');
  TFieldReader r(f, 0);
  std::int32_t i = 0;
  std::string t;
  if (!r.UID(Op.UID) || !r.Dbl(Op.Date) || !r.Dbl(Op.Num) || !r.Dbl(Op.Cost) || !r.Dbl(Op.Price)) return;
  // The default for texts that end before the market value or leave it empty; a readable field
  // below replaces it.
  Op.MarketValue = Op.Price;
  if (!r.Dbl(Op.Com) || !r.Dbl(Op.Total) || !r.Int(i)) return;
  // An unknown disposition number becomes DSPNONE rather than an enum value out of range.
  Op.DspType = i >= 0 && i < kDspTypeCount ? static_cast<TDspType>(i) : DSPNONE;
  if (!r.Int(Op.DspPartyID) || !r.Flag(Op.PriceAuto) || !r.UID(Op.TransFiUid) || !r.UID(Op.TransOpUid) ||
      !r.Flag(Op.AutoSell) || !r.Int(Op.DspFromPartyID) || !r.Text(t))
    return;
  Op.Props = t.substr(0, 255);
  // The fields after Props are optional, so a shorter text is complete here.
  if (!r.More()) return;
  std::string mv;
  r.Text(mv);
  double d;
  // Not read with Dbl, which would turn an empty field into 0 and lose the price set above as the
  // default.
  if (!mv.empty()) {
    if (!TryStrToFloat(mv, d, DotFormatSettings) || !std::isfinite(d)) return;
    Op.MarketValue = d;
  }
  if (!r.Text(Op.ShareholdersList) || !r.Flag(Op.EstateFreeze) || !r.UID(Op.BuyUID) ||
      !r.Flag(Op.TreatAsGRIPForUpdate) || !r.Text(t) || !r.Text(Op.ParticipantsList) || !r.Int(i))
    return;
  // Clamped before narrowing to one byte: 300 becomes 255, where a bare cast would give 44.
  Op.TreatAsDivOrder = static_cast<std::uint8_t>(std::clamp(i, 0, 255));
  if (!r.Int(Op.TreatAsDivCDAPercent) || !r.Int(Op.TreatAsDivGRIPPercent) || !r.Int(Op.TreatAsDivLRIPPercent) ||
      !r.Flag(Op.ExchangeIssue) || !r.Flag(Op.ExchangeRedeem))
    return;
  r.Dbl(Op.ACB);
}

void TCorpShare::DecodeCorpShareOps() {
  auto read = [](const std::string& text, TPCSharesOpArray& ar, TPCSharesOpType type, bool redeem) {
    // Cleared first, so decoding twice does not double the operations.
    ar.clear();
    if (text.empty()) return;
    for (const std::string& one : SplitFields(text, ';')) {
      TPCSharesOpRec op;
      DecodeOp(one, op);
      // The type is not in the text; it follows from the list the operation was stored in.
      op.OpType = type;
      if (redeem) op.ExchangeRedeem = false;
      ar.push_back(op);
    }
  };
  read(aSellCode, aSell, PCSOP_SELL, false);
  // A stored redemption keeps no exchange flag; it reads as a redemption, as one the class
  // makes itself.
  read(aRedeemCode, aRedeem, PCSOP_RDM, true);
  read(aCrystallizeCode, aCrystallize, PCSOP_CRYST, false);
  read(aExchangeCode, aExchange, PCSOP_EXCH, false);
}

void TCorpShare::EncodeCorpShareOps() {
  auto write = [](const TPCSharesOpArray& ar, bool redeem) {
    std::string s;
    // Loops over copies on purpose: the flag is cleared in the written text only, and the
    // operation in memory keeps it.
    for (TPCSharesOpRec op : ar) {
      if (redeem) op.ExchangeRedeem = false;
      s += (s.empty() ? "" : ";") + EncodeOp(op);
    }
    return s;
  };
  aSellCode = write(aSell, false);
  aRedeemCode = write(aRedeem, true);
  aCrystallizeCode = write(aCrystallize, false);
  aExchangeCode = write(aExchange, false);
}

void TCorpShare::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TFinItemSplecProps& s = *lSpecProps;
  const std::string shr = s.Values("Shr");
  // No stored terms means a null CrpShr, which the other methods test for. Otherwise a fresh
  // object is made, so nothing of the old terms is left.
  if (shr.empty()) {
    CrpShr.reset();
  } else {
    CrpShr = std::make_unique<TCrpShr>();
    CrpShr->Decode(shr);
  }
  CSAdditions.SetAsString(GetLongStrValue(s, "ADD"));
  aSellCode = GetLongStrValue(s, "SELL");
  aRedeemCode = GetLongStrValue(s, "REDEEM");
  aCrystallizeCode = GetLongStrValue(s, "Crystallize");
  aExchangeCode = GetLongStrValue(s, "Exchange");
  isFuture = s.Values("Future") == "1";
  // A missing or unreadable year reads as -1, the same as the member's initial value.
  CalcOptTaxIncomeYearFrom = StrToIntDef(s.Values("CalcOptTaxIncYear"), -1);
  ValuesForOptimizedIncome.SetAsString(GetLongStrValue(s, "OPTINC"));
  AddCDAToShareholderLoan = s.Values("AddCDAToShareholderLoan") == "1";
  WindUpShareRedemptionPrice = StrToFloatDefDot(s.Values("WindUpShareRedemptionPrice"), 0);
  WindUpShareRedemptionNumber = StrToFloatDefDot(s.Values("WindUpShareRedemptionNumber"), 0);
  // Must follow the four code texts read above, as it builds the operation lists from them.
  DecodeCorpShareOps();
}

void TCorpShare::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  // Refreshes the four code texts from the lists before they are stored below. A change made only
  // to a code text is overwritten here, so edits belong in the lists.
  EncodeCorpShareOps();
  TFinItemSplecProps& s = *lSpecProps;
  s.SetValue("Shr", CrpShr ? CrpShr->Encode(';') : "");
  s.SetValue("Future", CsFlag(isFuture));
  s.SetValue("CalcOptTaxIncYear", std::to_string(CalcOptTaxIncomeYearFrom));
  s.SetValue("AddCDAToShareholderLoan", CsFlag(AddCDAToShareholderLoan));
  s.SetValue("WindUpShareRedemptionPrice", FloatToStrDot(WindUpShareRedemptionPrice));
  s.SetValue("WindUpShareRedemptionNumber", FloatToStrDot(WindUpShareRedemptionNumber));
  // The long values go last: writing one moves its lines to the end of the text.
  SetLongStrValue(s, "ADD", CSAdditions.AsString());
  SetLongStrValue(s, "SELL", aSellCode);
  SetLongStrValue(s, "REDEEM", aRedeemCode);
  SetLongStrValue(s, "Crystallize", aCrystallizeCode);
  SetLongStrValue(s, "Exchange", aExchangeCode);
  SetLongStrValue(s, "OPTINC", ValuesForOptimizedIncome.AsString());
}

void TCorpShare::AfterLoaded() {
  TFinItem::AfterLoaded();
  // Reset first, so a child that is gone leaves a null pointer and not a stale one. Children
  // without an entry are skipped, and if two carry the same class number the last one wins.
  Income = Redemption = nullptr;
  for (TFinItem* c : Children) {
    if (!c->Entry()) continue;
    if (c->Entry()->ItemClassNo == -1) Income = c;
    else if (c->Entry()->ItemClassNo == -2) Redemption = c;
  }
}

void TCorpShare::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  Calculate();
}

TItemClassAr TCorpShare::UsedByClasses() { return TItemClassAr{ItemClassOf(icl::TCCDebt)}; }

void TCorpShare::NotifyEdit() {
  TFinItem::NotifyEdit();
  // For these two products the name is rebuilt from the terms at each edit, for example "Preferred
  // / B", so a name typed by hand does not last.
  if (md && (md->Product() == PROD_RJ || md->Product() == PROD_GQ) && CrpShr) {
    const std::string shortName = CrpShr->ShareTypeNameShort();
    SetName(CrpShr->FShareClass == SHRCLS_NONE ? shortName : shortName + " / " + CrpShr->ShareClassName());
  }
}

// ---------------------------------------------------------------------------------------------
// Numbers and values

double TCorpShare::NumInDate(TDateTime Date) {
  // Additions count by calendar year, operations by exact date. Because redemptions are applied
  // last, 100 initial shares, 150 redeemed in 2021 and 80 issued in 2022 give 30 for 2023: 180
  // less 150.
  if (!CrpShr) return 0;
  double n = CrpShr->FNum;
  const std::int32_t y = YearOf(Date);
  // Stops at the first later year, so it relies on CSAdditions being in ascending order of year.
  for (int i = 0; i < CSAdditions.Count() && CSAdditions.Items(i)->Ind <= y; ++i) n += CSAdditions.Items(i)->Val;
  for (const TPCSharesOpRec& op : aSell)
    if (Date >= op.Date) n += op.Num;
  // Exchanges marked AutoSell add no shares; NumInYear and ValInYear leave them out as well.
  for (const TPCSharesOpRec& op : aExchange)
    if (Date >= op.Date && !op.AutoSell) n += op.Num;
  // Redemptions come after every addition, the count floored after each one.
  for (const TPCSharesOpRec& op : aRedeem)
    if (Date >= op.Date) n = MaxZero(n - op.Num);
  return n;
}

// Follows the same steps as NumInDate, but sorts operations by FiscalYear, which passes the date
// through ToFinDate first. An operation may therefore fall in another year here than its plain
// date suggests.
double TCorpShare::NumInYear(std::int32_t Year) {
  if (!CrpShr) return 0;
  double n = CrpShr->FNum;
  for (int i = 0; i < CSAdditions.Count() && CSAdditions.Items(i)->Ind <= Year; ++i) n += CSAdditions.Items(i)->Val;
  for (const TPCSharesOpRec& op : aSell)
    if (FiscalYear(op.Date) <= Year) n += op.Num;
  for (const TPCSharesOpRec& op : aExchange)
    if (FiscalYear(op.Date) <= Year && !op.AutoSell) n += op.Num;
  for (const TPCSharesOpRec& op : aRedeem)
    if (FiscalYear(op.Date) <= Year) n = MaxZero(n - op.Num);
  return n;
}

// Puts back the redemptions made in month m or later of the year. With 100 shares and 30 redeemed
// in November, NumInYear gives 70, and m = 10 brings it back to 100. Dates are converted as in
// NumInYear, so the same redemptions are meant.
double TCorpShare::NumInYearExcludingEndYearRedemptions(std::int32_t Year, std::int32_t m) {
  double n = NumInYear(Year);
  if (!CrpShr) return n;
  for (const TPCSharesOpRec& op : aRedeem) {
    const TDateTime fd = ToFinDate(op.Date);
    if (YearOf(fd) == Year && MonthOf(fd) >= m) n += op.Num;
  }
  return n;
}

// Returns an average per share, not a total. 100 shares issued at 10 and 50 more sold for 750 give
// 1750 / 150, about 11.67. With no shares left the result is 0, which avoids a division by zero.
double TCorpShare::ValInYear(std::int32_t Year) {
  if (!CrpShr) return 0;
  double v = CrpShr->FNum * CrpShr->FIssPrice;
  for (const TPCSharesOpRec& op : aSell)
    if (FiscalYear(op.Date) <= Year) v += op.Total;
  for (const TPCSharesOpRec& op : aExchange)
    if (FiscalYear(op.Date) <= Year && !op.AutoSell) v += op.Total;
  for (const TPCSharesOpRec& op : aRedeem)
    if (FiscalYear(op.Date) <= Year) v -= op.Total;
  const double n = NumInYear(Year);
  return n != 0 ? v / n : 0;
}

// A total at the current Price of the terms, where ValInYear gives an average per share built from
// past amounts.
double TCorpShare::ValueInYear(std::int32_t Year) { return CrpShr ? NumInYear(Year) * CrpShr->Price : 0; }

bool TCorpShare::isEstateFreeze() const {
  if (CrpShr && CrpShr->fEstateFreeze) return true;
  // A future class takes the flag from its first issue alone; later issues are not looked at.
  return isFuture && !aSell.empty() && aSell.front().EstateFreeze;
}

bool TCorpShare::IsNotExchanged() const {
  // Looks at aExchange only. Redemptions lose this flag whenever they are decoded or encoded, so
  // it says nothing there.
  return std::none_of(aExchange.begin(), aExchange.end(), [](const TPCSharesOpRec& op) { return op.ExchangeRedeem; });
}

bool TCorpShare::isRedeemEstateFreezeCash(bool RedeemEstateFreeze) const {
  // False in one case only: an estate freeze redemption of a class that counts as common.
  return !(RedeemEstateFreeze && CrpShr && CrpShr->IsAsCommon());
}

// Leaves out issues flagged as an estate freeze, although ValInYear counts their totals. Calculate
// writes the result into the Income child.
double TCorpShare::GetProceedsFromSellShares(std::int32_t YearCalc) {
  double s = 0;
  for (const TPCSharesOpRec& op : aSell)
    if (FiscalYear(op.Date) == YearCalc && !op.EstateFreeze) s += op.Total;
  return s;
}

// Unlike the issue side, estate freeze redemptions are included here.
double TCorpShare::GetProceedsFromRedeemShares(std::int32_t YearCalc) {
  double s = 0;
  for (const TPCSharesOpRec& op : aRedeem)
    if (FiscalYear(op.Date) == YearCalc) s += op.Total;
  return s;
}

void TCorpShare::GetTaxableProceedsFromRedeemShares(std::int32_t YearCalc, double& TotalVal, double& ConCorpVal) {
  TotalVal = ConCorpVal = 0;
  const double ip = CrpShr ? CrpShr->FIssPrice : 0;
  for (const TPCSharesOpRec& op : aRedeem) {
    if (FiscalYear(op.Date) != YearCalc || op.EstateFreeze) continue;
    // Only the part above the issue price counts: 20 shares redeemed at 15 and issued at 10 add
    // 100. A redemption below the issue price lowers the total.
    TotalVal += (op.Price - ip) * op.Num;
    TIndDblListSmc holders;
    // Each pair in the list is a holding's item ID and its number of shares.
    holders.SetAsString(op.ShareholdersList);
    for (int i = 0; i < holders.Count(); ++i) {
      auto* h = md ? ItemAs<TPCShares>(md->FindByID(holders.Items(i)->Ind, true)) : nullptr;
      if (h && h->isCorpConnected) ConCorpVal = (op.Price - ip) * holders.Items(i)->Val;
    }
  }
}

// Percentages are stored in hundredths of a percent, so 2500 means 0.25. Redeeming 100 shares at
// 20 with no commission gives 500, and a holder of 40 of those shares gets 200. Dividend types
// other than GRIP and LRIP give 0.
double TCorpShare::GetRedemptionsTreatedAsDividends(std::int32_t Year, TDivType DivType, std::int32_t CCShareItemID) {
  double sum = 0;
  for (const TPCSharesOpRec& op : aRedeem) {
    // Uses the plain calendar year, not FiscalYear as the proceeds methods do.
    if (YearOf(op.Date) != Year) continue;
    double pct = 0;
    if (DivType == DIV_GRIP) pct = op.TreatAsDivGRIPPercent / 10000.0;
    else if (DivType == DIV_LRIP) pct = op.TreatAsDivLRIPPercent / 10000.0;
    double part = (op.Num * op.Price + op.Com) * pct;
    if (part > 0 && op.Num > 0) part *= op.GetShareholderNum(CCShareItemID) / op.Num;
    sum += part;
  }
  return sum;
}

std::string TCorpShare::DisplayName() const {
  return CrpShr ? CrpShr->ShareTypeNameShort() + " | " + CrpShr->ShareClassName() : "";
}

std::string TCorpShare::ShortName() const {
  return CrpShr ? CrpShr->ShareTypeNameShort() + " " + CrpShr->ShareClassName() : "";
}

double TCorpShare::FindPUC() {
  if (!CrpShr) return 0;
  // A future preferred class born of an estate freeze takes its paid-up capital from the class it
  // replaced: same owner, last redemption flagged as a freeze and dated like the first issue here.
  // Without such a class its own PUC is returned.
  if (isFuture && CrpShr->FShareType == SHRTYPE_PREF && !aSell.empty() && aSell.front().EstateFreeze && md) {
    const TPCSharesOpRec& first = aSell.front();
    TParty* owner = Owner();
    TCorpShare* match = nullptr;
    md->ForEachItem([&](TFinItem* fi) {
      auto* cs = ItemAs<TCorpShare>(fi);
      // The walk does not stop at a hit, so testing match first keeps the first class found.
      if (match || !cs || cs == this || cs->Owner() != owner || !cs->CrpShr || cs->aRedeem.empty()) return;
      const TPCSharesOpRec& last = cs->aRedeem.back();
      if (last.EstateFreeze && last.Date == first.Date) match = cs;
    });
    if (match) {
      const TCrpShr& t = *match->CrpShr;
      // Spreads the old capital over the newly issued shares: 1000 over 50 shares gives 20. Where
      // no capital was given, the initial shares at issue price stand in for it: 100 at 5 over 50
      // shares gives 10.
      if (t.PUC != 0) return first.Num > 0 ? t.PUC / first.Num : t.PUC;
      if (t.FNum > 0 && first.Num > 0) return t.FNum * t.FIssPrice / first.Num;
      return t.FIssPrice;
    }
  }
  return CrpShr->PUC;
}

double TCorpShare::FinPUCForWindUp() {
  if (!CrpShr) return 0;
  // A figure per share: a capital of 1000 on 100 shares gives 10. Without a given capital or a
  // share count the issue price serves. For a future class the first issue's price, or failing
  // that the first exchange's ACB, replaces it.
  double r = CrpShr->PUC != 0 && CrpShr->FNum > 0 ? CrpShr->PUC / CrpShr->FNum : CrpShr->FIssPrice;
  if (isFuture) {
    if (!aSell.empty()) r = aSell.front().Price;
    else if (!aExchange.empty() && !aExchange.front().AutoSell) r = aExchange.front().ACB;
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Operations

void TCorpShare::Calculate() {
  // Cleared before the test for terms, so a class that lost its terms keeps no old payments.
  for (TFinItem* c : {Income, Redemption})
    if (c) c->ClearPays();
  if (!CrpShr) return;
  TParty* owner = Owner();
  // The dates must come from the parent before the year range below is read from them.
  if (TFinItem* p = Parent()) {
    SetdtStart(p->dtStart());
    SetdtEnd(p->dtEnd());
  }
  // Must run before the yearly loop: it replaces the automatic wind-up redemption in aRedeem,
  // which the redemption proceeds are summed from.
  if (auto* corp = dynamic_cast<TCorporation*>(owner))
    SetWindUpActionBenef(corp->WindUp && corp->WindUpRedeemShares, corp->WindUpYear(), corp->WindUpMethod, false);
  const std::int32_t from = YearOf(dtStart()), to = YearOf(dtEnd());
  // Covers at most 1000 years, so an end date far in the future cannot make the loop run on: a
  // start in 2000 stops after 2999.
  for (std::int32_t y = from; y <= to && y - from < 1000; ++y) {
    for (auto [child, v] : {std::pair{Income, GetProceedsFromSellShares(y)},
                            std::pair{Redemption, GetProceedsFromRedeemShares(y)}}) {
      // Years without proceeds get no pay at all.
      if (!child || v == 0) continue;
      auto pay = std::make_unique<TPay>(y);
      if (owner) pay->AddShare(owner, 100);
      pay->SetNomVal(v);
      child->AddPay(std::move(pay));
    }
  }
}

void TCorpShare::ClearZeroRedemptions() {
  // SetRedemptionAutoWD can leave such entries when a negative Value cancels the whole amount.
  std::erase_if(aRedeem, [](const TPCSharesOpRec& op) { return op.Num == 0; });
}

void TCorpShare::RepeatOp(const TPCSharesOpRec& Op, std::int32_t aPartyID, std::int32_t aFreq, std::int32_t aTerm,
                          bool aIndex) {
  // A step of zero or less would keep the loop below from ending. Op must not refer to an element
  // of aRedeem, because push_back can move the list's storage while Op is still being read.
  if (aFreq <= 0) return;
  const std::int32_t y0 = YearOf(Op.Date);
  const int m = MonthOf(Op.Date), d = DayOf(Op.Date);
  // The term counts from the year of Op: from 2020 with frequency 3 and term 10 the repeats fall
  // in 2023, 2026 and 2029.
  for (std::int32_t y = y0 + aFreq; y <= y0 + aTerm; y += aFreq) {
    TDateTime date = 0;
    // The day is cut to the length of the month, so 29 February repeats on 28 February in ordinary
    // years.
    if (!TryEncodeDate(y, m, std::min(d, DaysInAMonth(y, m)), date)) continue;
    // Counts the repeats already added, so the outstanding number shrinks as the loop goes on:
    // with 100 left and 40 each time, the repeats take 40, 40 and 20, and later years are skipped.
    const double out = NumInDate(date);
    if (out <= 0) continue;
    TPCSharesOpRec r;
    r.OpType = PCSOP_RDM;
    r.BuyUID = Op.UID;
    r.Date = date;
    r.UID = TPCShares::DateUID(date);
    r.Num = std::min(Op.Num, out);
    r.Price = Op.Price;
    r.PriceAuto = Op.PriceAuto;
    if (aIndex) {
      // An indexed price grows from Op.Price at the model's inflation rate, and automatic pricing
      // is switched off for it. Otherwise the model's share value for that year is used, and a
      // value of 0 leaves Op.Price in place.
      r.Price = GrowByValueOverTime(y0 + 1, y, md ? &md->InflRate() : nullptr, Op.Price, 0, 1);
      r.PriceAuto = false;
    } else if (md) {
      const double v = md->GetCorpShareValue(this, aPartyID, y);
      if (v != 0) r.Price = v;
    }
    r.Cost = r.Price;
    r.Com = Op.Com;
    r.ACB = Op.ACB;
    r.Total = r.Num * r.Price;
    r.EstateFreeze = Op.EstateFreeze;
    r.TreatAsDivOrder = Op.TreatAsDivOrder;
    r.ShareholdersList = Op.ShareholdersList;
    r.ParticipantsList = Op.ParticipantsList;
    aRedeem.push_back(r);
  }
}

bool TCorpShare::SetRedemptionAutoWD(double Value, double Price, std::int32_t Year, std::int32_t RJPartyID) {
  if (Price <= 0 || !md) return false;
  TDateTime date31 = 0;
  if (!TryEncodeDate(Year, 12, 31, date31)) return false;
  // The year end is meant as a financial date, so it is converted back to the form operation dates
  // are stored in.
  const TDateTime date = FromFinDate(date31);
  auto* holding = ItemAs<TCCShares>(md->FindCCShareForParty(RJPartyID, ItemID()));
  if (!holding) return false;
  // Measured one day before the redemption date, so the limit is what the holder had going into
  // it.
  const double held = holding->NumInDateX(date - 1);
  if (held <= 0) return false;
  TPCSharesOpRec* r = nullptr;
  for (TPCSharesOpRec& op : aRedeem) {
    if (YearOf(op.Date) != Year) continue;
    TIndDblListSmc l;
    l.SetAsString(op.ShareholdersList);
    // Only the first holder in the list is compared, so a redemption that names this holding
    // further down is not reused.
    if (l.Count() > 0 && l.Items(0)->Ind == holding->ItemID()) {
      r = &op;
      break;
    }
  }
  // A new redemption is made only for a positive amount; a reduction with nothing to reduce ends
  // in the false return below.
  if (!r && Value > 0) {
    TPCSharesOpRec n;
    n.OpType = PCSOP_RDM;
    n.DspType = DSPSELL;
    n.Date = date;
    n.UID = TPCShares::DateUID(date);
    n.Cost = n.Price = Price;
    n.PriceAuto = true;
    if (TParty* o = Owner()) n.PartyID = o->ID;
    n.TreatAsDivOrder = CrpShr && CrpShr->FShareType == SHRTYPE_PREF ? 12 : 0;
    aRedeem.push_back(n);
    // Taken after push_back, which may move the elements.
    r = &aRedeem.back();
  }
  if (!r) return false;
  // The old amount must be worked out before the number and price are replaced; both the new
  // number and the result depend on it.
  const double old = r->Num * r->Price;
  // Converts the new amount to shares and caps it at the holding. An old amount of 500 plus 300 at
  // price 10 asks for 80 shares; a holder of 60 redeems 60. The amount then moved by exactly 100,
  // which still returns false.
  r->Num = std::min(RoundToDecimals(MaxZero(old + Value) / Price, 4), held);
  r->Price = Price;
  r->ShareholdersList = md->ShareholderForCorpShareRedemptionAsString(holding->FindCorpShare(), holding->GetPartyId(), r->Num);
  return std::fabs(old - r->Num * r->Price) > 100;
}

void TCorpShare::SetWindUpActionBenef(bool WindUpRedeemShares, std::int32_t WindUpYear, std::int32_t, bool) {
  // Runs backwards because erasing shifts the later elements down.
  for (int i = static_cast<int>(aRedeem.size()) - 1; i >= 0; --i)
    if (aRedeem[i].Props == "WUAUTORDM") {
      // Saves the order in the properties before the entry goes, so a changed order survives each
      // rebuild.
      lSpecProps->SetValue("WindUpTreatAsDivOrder", std::to_string(aRedeem[i].TreatAsDivOrder));
      aRedeem.erase(aRedeem.begin() + i);
    }
  const int order = std::clamp(StrToIntDef(lSpecProps->Values("WindUpTreatAsDivOrder"), 12), 0, 255);
  // Comes after the removal above, so switching the wind-up redemption off also takes away the old
  // entry.
  if (!WindUpRedeemShares || WindUpShareRedemptionNumber <= 0) return;
  const bool pref = CrpShr && CrpShr->FShareType == SHRTYPE_PREF;
  TDateTime date = 0;
  // Preferred shares are redeemed on 1 January of the wind-up year, other types on 31 December.
  if (!TryEncodeDate(WindUpYear, pref ? 1 : 12, pref ? 1 : 31, date)) return;
  TPCSharesOpRec r;
  r.OpType = PCSOP_RDM;
  r.DspType = DSPSELL;
  r.Date = date;
  r.UID = TPCShares::DateUID(date);
  r.Num = WindUpShareRedemptionNumber;
  r.Cost = r.Price = WindUpShareRedemptionPrice;
  r.PriceAuto = r.AutoSell = true;
  if (TParty* o = Owner()) r.PartyID = o->ID;
  // The mark by which the next call finds and removes this entry; it must match the text tested in
  // the loop above, or the redemptions would pile up with each Calculate.
  r.Props = "WUAUTORDM";
  r.TreatAsDivOrder = pref ? static_cast<std::uint8_t>(order) : 0;
  r.ShareholdersList = md ? md->ShareholdersListForCorpShareAsString(this, WindUpYear) : std::string();
  aRedeem.push_back(r);
}

}  // namespace zq
