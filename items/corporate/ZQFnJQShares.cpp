/*
 * Loads, stores and queries a holding of a linked corporation's shares. Decoding turns the text
 * properties into typed fields, replacing unusable values by defaults, and encoding writes the
 * same keys back. Once the children are loaded, their pays are bound to value handlers kept as
 * members, so a pay's value is computed by this object. The queries combine the share terms, the
 * operations and the children's pays; several give a neutral answer when the terms are absent. The
 * year-end date and payment frequency helpers also serve the value handlers, which read the
 * decoded import date and corporation year.
 */
#include "items/corporate/ZQFnJQShares.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnShareholderLoan.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQClock.h"

namespace zq {

TItemClass TJQShares::ClassInfo() { return ItemClassOf(icl::TJQShares); }

namespace {

std::string B(bool v) { return v ? "1" : "0"; }

// Only blank, unreadable and non-finite text falls back to Def; callers that need a range check it
// themselves.
double Num(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}

// The seven corporation flags.
constexpr std::uint8_t kCorpFlagBits = 0x7F;

}  // namespace

TJQShares::TJQShares(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TPCShares(Key, Entry, ItemID, md), impDate(Date()), CorpYearNow(CurYear) {
  BindHandlers();
}

// Defined here because the header only forward-declares TCrpShr, and deleting through its
// unique_ptr needs the complete type.
TJQShares::~TJQShares() = default;

// The handlers capture this, so a pay that carries one must not be evaluated after the holding is
// destroyed. They are members so that AfterLoaded and ApplyRate can hand the same ones to pays
// loaded or rebuilt later.
void TJQShares::BindHandlers() {
  ValRatedHandler = [this](bool FromNow, TPay* Pay) { return ValRated(FromNow, Pay); };
  ValRatedHandlerUnprorated = [this](bool FromNow, TPay* Pay) { return ValRatedUnprorated(FromNow, Pay); };
  ValRatedHandlerAutoWithdrawals = [this](bool FromNow, TPay* Pay) {
    return ValRatedAutoWithdrawals(FromNow, Pay);
  };
}

void TJQShares::Assign(const TFinItem* fiSrc) { TPCShares::Assign(fiSrc); }

void TJQShares::AfterChildrenAssigned() {
  TPCShares::AfterChildrenAssigned();
  // The operations are decoded again here because the buy/sell child is assigned by now.
  if (BuySell && BuySell != this) DecodeOps();
}

// ---------------------------------------------------------------------------------------------
// Settings

void TJQShares::DecodeSpecProps() {
  TPCShares::DecodeSpecProps();
  const TFinItemSplecProps& s = *lSpecProps;
  impDate = Num(s.Values("ImpDate"), Date());
  const double cyn = Num(s.Values("CorpYearNow"), CurYear);
  // The range is tested on the double, since converting one that does not fit an int32 is
  // undefined behaviour.
  CorpYearNow = cyn >= 0 && cyn <= 9999 ? static_cast<std::int32_t>(cyn) : CurYear;
  const std::string shr = s.Values("Shr");
  if (shr.empty()) {
    FCrpShr.reset();
  } else {
    // Absent text leaves a null pointer, not empty terms; GetIssPrice, CheckShareType and
    // ApplyRate rely on that to recognise a holding without terms.
    FCrpShr = std::make_unique<TCrpShr>();
    FCrpShr->Decode(shr);
  }
  const std::string agr = s.Values("ShAgr");
  if (agr.empty()) {
    FCrpShAgr.reset();
  } else {
    FCrpShAgr = std::make_unique<TCrpShAgr>();
    FCrpShAgr->Decode(agr);
  }
  const int vt = StrToIntDef(s.Values("CrpValType"), 0);
  FCrpValType = vt >= 0 && vt <= CVAL_EQL ? static_cast<TCorpValueType>(vt) : CVAL_VPS;
  ShowOutputUntil = Num(s.Values("SHOWOUTPUTUNTIL"), 0);
  if (ShowOutputUntil < 0 || ShowOutputUntil > 2958465) ShowOutputUntil = 0;  // up to 31 December 9999
  // Bits above the seven flags are dropped, so a stored 255 becomes 127.
  CorpFlags = TCorpFlagSet::FromBits(
      static_cast<std::uint8_t>(static_cast<std::uint32_t>(StrToInt62(s.Values("CorpFlags"))) & kCorpFlagBits));
  fCorpHolding = StrToIntDef(s.Values("CorpHolding"), 0) != 0;
  // Without a stored value the current year's entry of ValuePerShare is taken, so this runs after
  // the base's decoding.
  CurrentValuePerShare = Num(s.Values("CurrentValuePerShare"), ValuePerShare.GetVal(CurYear));
  AddCDAToShareholderLoan = StrToIntDef(s.Values("AddCDAToShareholderLoan"), 0) != 0;
  WindUpSubsec164_6LossCarryback = StrToIntDef(s.Values("WindUpSubsec164_6LossCarryback"), 0) != 0;
  WindUpSubsec164_6StopLossRule = StrToIntDef(s.Values("WindUpSubsec164_6StopLossRule"), 0) != 0;
  WindUpYear = StrToIntDef(s.Values("WindUpYear"), 0);
  // The value -1 is kept beside 0, as both mean that there is no wind-up.
  if (WindUpYear < -1 || WindUpYear > 9999) WindUpYear = 0;
  PromissoryNoteRate = Num(s.Values("PromissoryNoteRate"), 0);
  CorpHoldingOverTime.Clear();
  try {
    CorpHoldingOverTime.SetAsString(s.Values("CorpHoldingOverTime"));
  } catch (const std::exception&) {
    // A failed parse may leave some entries behind; clearing them makes GetCorpHolding fall back
    // to the single flag.
    CorpHoldingOverTime.Clear();
  }
  for (int i = 0; i < CorpHoldingOverTime.Count(); ++i) {
    const std::int32_t y = CorpHoldingOverTime.Items(i)->Ind;
    // NaN differs from 0 and would otherwise read as a holding corporation.
    if (!std::isfinite(CorpHoldingOverTime.GetVal(y))) CorpHoldingOverTime.PutVal(y, 0);
  }
}

// The own keys go first: the holding's long values move to the end of the text on every write.
void TJQShares::EncodeSpecProps() {
  TFinItemSplecProps& s = *lSpecProps;
  s.SetValue("ImpDate", FloatToStrDot(impDate));
  s.SetValue("CorpYearNow", std::to_string(CorpYearNow));
  s.SetValue("Shr", FCrpShr ? FCrpShr->Encode(';') : std::string());
  s.SetValue("ShAgr", FCrpShAgr ? FCrpShAgr->Encode() : std::string());
  s.SetValue("CrpValType", std::to_string(FCrpValType));
  s.SetValue("SHOWOUTPUTUNTIL", FloatToStrDot(ShowOutputUntil));
  s.SetValue("CorpFlags", IntToStr62(CorpFlags.ToBits()));
  s.SetValue("CurrentValuePerShare", FloatToStrDot(CurrentValuePerShare));
  s.SetValue("AddCDAToShareholderLoan", B(AddCDAToShareholderLoan));
  s.SetValue("WindUpSubsec164_6LossCarryback", B(WindUpSubsec164_6LossCarryback));
  s.SetValue("WindUpSubsec164_6StopLossRule", B(WindUpSubsec164_6StopLossRule));
  s.SetValue("WindUpYear", std::to_string(WindUpYear));
  s.SetValue("PromissoryNoteRate", FloatToStrDot(PromissoryNoteRate));
  s.SetValue("CorpHoldingOverTime", CorpHoldingOverTime.GetAsString());
  TPCShares::EncodeSpecProps();
}

void TJQShares::AfterLoaded() {
  TPCShares::AfterLoaded();
  // The pointers are reset first, so a child that no longer exists leaves null; bind accepts null.
  UnproratedDividends = AutoWithdrawalsDividends = nullptr;
  for (TFinItem* c : Children) {
    if (!c->Entry()) continue;
    if (c->Entry()->fHint == "Unprorated Dividends") UnproratedDividends = c;
    else if (c->Entry()->fHint == "Auto Withdrawals Dividends") AutoWithdrawalsDividends = c;
  }
  auto bind = [](TFinItem* c, const TPayValRatedHandler& h) {
    if (c && c->Pays())
      for (TPay* p : *c->Pays()) p->SetValRatedHandler(h);
  };
  bind(UnproratedDividends, ValRatedHandlerUnprorated);
  bind(AutoWithdrawalsDividends, ValRatedHandlerAutoWithdrawals);
  for (TFinItem* c : {CashPaidDivs, PromissoryPaidDivs, Income, static_cast<TFinItem*>(LRIP), CDA})
    if (c != this) bind(c, ValRatedHandler);
}

// ---------------------------------------------------------------------------------------------
// Queries

bool TJQShares::GetCorpHolding(std::int32_t Year) {
  // Without yearly entries, or for year 0, the single flag answers.
  if (CorpHoldingOverTime.Count() == 0 || Year == 0) return fCorpHolding;
  // Years outside the list take its nearest end: with entries from 2020 to 2025, 2030 reads 2025
  // and 2010 reads 2020.
  const std::int32_t y = std::clamp(Year, CorpHoldingOverTime.FirstInd(), CorpHoldingOverTime.LastInd());
  return CorpHoldingOverTime.GetVal(y) != 0;
}

void TJQShares::SetCorpHolding(std::int32_t Year, bool Value) {
  if (Year == -1)
    fCorpHolding = Value;
  else
    CorpHoldingOverTime.PutVal(Year, Value ? 1 : 0);
}

// The paid-up capital sets the price when there is any: a PUC of 1000 over 100 shares gives 10.
// With a zero share count the whole PUC is returned, which avoids the division; otherwise the
// stated issue price applies. The default passed in is ignored.
double TJQShares::GetIssPrice(double) {
  if (!FCrpShr) return 0;
  if (FCrpShr->PUC != 0 && FCrpShr->FNum > 0) return FCrpShr->PUC / FCrpShr->FNum;
  if (FCrpShr->PUC != 0 && FCrpShr->FNum == 0) return FCrpShr->PUC;
  return FCrpShr->FIssPrice;
}

TObject* TJQShares::GetCrpShr() { return FCrpShr.get(); }
TObject* TJQShares::GetCrpShAgr() { return FCrpShAgr.get(); }

// Two holdings match when both have terms and agree on corporation, share type and share class.
bool TJQShares::CheckShareType(TPCShares* Share) {
  auto* s = dynamic_cast<TJQShares*>(Share);
  return s && FCrpShr && s->FCrpShr && s->CorpUid == CorpUid && s->FCrpShr->ShareType() == FCrpShr->ShareType() &&
         s->FCrpShr->ShareClass() == FCrpShr->ShareClass();
}

bool TJQShares::isEstateFreeze(const TPCSharesOpRec& Op) {
  // For shares that do not count as common, a PCSOP_RDM operation is not a freeze even when it is
  // flagged as one.
  return Op.EstateFreeze && FCrpShr && (FCrpShr->IsAsCommon() || Op.OpType != PCSOP_RDM);
}

bool TJQShares::IsPromNodeVisible() {
  if (!PromissoryNotes || !PromissoryNotes->Pays()) return false;
  for (const TPay* p : *PromissoryNotes->Pays())
    if (p->NomVal() != 0) return true;
  return false;
}

TDateTime TJQShares::MaxDtEnd() {
  const TDateTime end = TPCShares::MaxDtEnd();
  // A wind-up can lengthen the projection but not shorten it.
  if (WindUpYear > 0 && WindUpYear > YearOf(end)) return EncodeDate(WindUpYear, 12, 31);
  return end;
}

double TJQShares::GetNowValue(bool Refresh) {
  if (Refresh) ApplyRate();
  // A Price of -1 means that none is set, and the imported value per share is used.
  return NumInDate(CurDate) * (Price == -1 ? CurrentValuePerShare : Price);
}

void TJQShares::SetAccounts() {
  TPCShares::SetAccounts();
  if (Beneficiaries && Beneficiaries != this && Ownership)
    Beneficiaries->EnableAccount("#APROB_GRE:1",
                                 Ownership->SpecProps().Values("PROBATE") == "1" && WindUpYear > 0);
}

// With a cost base child the gain is the value less that child's amount in the party's life
// expectancy year, or in the current year for a party that is not a participant: 500 against a
// cost of 200 gives 300. The CG passed in counts only in the base's calculation.
double TJQShares::GetEstCG(TParty* P, double CurrVal, double CG) {
  if (!ACB || ACB == this) return TPCShares::GetEstCG(P, CurrVal, CG);
  const auto* pp = dynamic_cast<const TParticipant*>(P);
  const std::int32_t y = pp ? pp->LifeExpYear() : CurYear;
  return CurrVal - ACB->NomValByYear(y);
}

double TJQShares::GetTotalDeclaredDividendsByYear(std::int32_t Year, std::int32_t PID) {
  double r = 0;
  for (TFinItem* c : {CDA, static_cast<TFinItem*>(LRIP), Income})
    if (c && c != this) r += c->PayValByYearParty(Year, PID, false);
  return r;
}

double TJQShares::GetTotalDeclaredForCashDividendsByYear(std::int32_t Year, std::int32_t PID) {
  double r = GetTotalDeclaredDividendsByYear(Year, PID);
  if (AddCDAToShareholderLoan && CDA && CDA != this) r -= CDA->PayValByYearParty(Year, PID, false);
  return r;
}

TLoanToCorp* TJQShares::FindLoanToCorp() {
  if (!md || !FCrpShr) return nullptr;
  TFinItemList l;
  // The search is limited to this holder's loans; the first with the same type, class and
  // corporation wins.
  md->FindByClassOwned(&l, TItemClassAr{TLoanToCorp::ClassInfo()}, GetPartyId(), true);
  for (TFinItem* i : l) {
    auto* loan = ItemAs<TLoanToCorp>(i);
    if (loan && loan->ShareType == FCrpShr->ShareType() && loan->ShareClass == FCrpShr->ShareClass() &&
        loan->CorpUid == CorpUid)
      return loan;
  }
  return nullptr;
}

bool TJQShares::CompareRJKXSharesAmount(std::int32_t Year) {
  const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr;
  if (!own) return false;
  // An empty list may just mean that the operations are not decoded yet.
  if (aSell.empty()) DecodeOps();
  const double num = NumInYear(Year);
  for (int i = 0; i < own->Count(); ++i) {
    const auto* p = dynamic_cast<const TParticipant*>(own->Get(i)->Party);
    if (!p || !p->IsLinkedToExternalPerson()) continue;
    // Both sides are cut to whole shares, so fractions from the percentage cause no mismatch: 33.5
    // percent of 101 shares is 33.835 and counts as 33.
    double n = std::trunc(own->Get(i)->Share * num / 100);
    for (const TPCSharesOpRec& op : aSell)
      if (YearOf(op.Date) == Year && (op.OpType == PCSOP_RDL || op.OpType == PCSOP_RDD) &&
          op.DspFromPartyID == p->ID)
        n += std::trunc(op.Num);
    if (n != std::trunc(PartyMaxSharesNum.GetVal(p->ID))) return false;
  }
  return true;
}

TDateTime TJQShares::CorpYearEnd(std::int32_t Year) const {
  const int m = ShowOutputUntil > 0 ? MonthOf(ShowOutputUntil) : 12;
  const int d = ShowOutputUntil > 0 ? DayOf(ShowOutputUntil) : 31;
  // Clamping the day keeps EncodeDate valid: a year end of 29 February becomes 28 February in
  // 2023.
  return EncodeDate(Year, m, std::min(d, DaysInAMonth(Year, m)));
}

TDivFreqType TJQShares::DivFreq(const TFinItem* Child) {
  if (!Child) return FREG_Monthly;
  const int v = StrToIntDef(Child->SpecProps().Values("DIVFREQ"), 2);
  return v == 0 ? FREG_ANN : v == 1 ? FREG_Quart : FREG_Monthly;
}

}  // namespace zq
