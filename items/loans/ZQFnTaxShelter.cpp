// Tax shelters and donations of securities.
#include "items/loans/ZQFnTaxShelter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

// Works out the figures of two holdings: a tax shelter paid for partly in cash and partly by
// loans, and donated securities. For the shelter, ApplyRate leads: it totals the deductions,
// projects the asset on its cash part, derives a disposal base, stores that as the SELL setting
// and sets the last CG pay from it. CalcDeemed reads SELL back, so it depends on ApplyRate having
// run. Settings travel as texts in the special properties, and some are swapped just for the
// length of a base-class call. The donation side works mainly from fields packed into each pay's
// props.
TItemClass TTaxShelter::ClassInfo() { return ItemClassOf(icl::TTaxShelter); }
TItemClass TDonShares::ClassInfo() { return ItemClassOf(icl::TDonShares); }

namespace {

std::int32_t TsClassNo(const TFinItem* c) { return c && c->Entry() ? c->Entry()->ItemClassNo : 0; }
// Def also stands in for a text that parses to an infinity or NaN, which would otherwise spread
// through the sums.
double TsNum(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}
// Puts a setting for the scope and the previous text back, also on an exception.
class TTsSetting {
public:
  // With a nil Item both ends do nothing, so callers can pass a missing buy-sell item unchecked.
  TTsSetting(TFinItem* Item, const std::string& Name, const std::string& Value) : fItem(Item), fName(Name) {
    if (!fItem) return;
    fOld = fItem->SpecProps().Values(fName);
    fItem->SpecProps().SetValue(fName, Value);
  }
  ~TTsSetting() {
    if (fItem) fItem->SpecProps().SetValue(fName, fOld);
  }
  TTsSetting(const TTsSetting&) = delete;
  TTsSetting& operator=(const TTsSetting&) = delete;

private:
  TFinItem* fItem;
  std::string fName, fOld;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tax shelter

void TTaxShelter::AfterLoaded() {
  // Reset first, so that a child gone since the last load leaves no stale pointer behind.
  ShelterLossorDeduction = Exploration = CanadianFilm = DepletionAllowance = Fees = FeesDed = nullptr;
  for (TFinItem* c : Children) {
    switch (TsClassNo(c)) {
      case -11: ShelterLossorDeduction = c; break;
      case -12: Exploration = c; break;
      case -13: CanadianFilm = c; break;
      case -14: DepletionAllowance = c; break;
      case -71: Fees = c; break;
      case -72: FeesDed = c; break;
      default: break;
    }
  }
  TAsset::AfterLoaded();
  MORTPERCENT = 1.0;
}

void TTaxShelter::AfterNewCreated(TSharesList* slOwners) {
  TAsset::AfterNewCreated(slOwners);
  SpecProps().SetValue("LoanName", "Term Loan");
}

bool TTaxShelter::FinishEdit() { return TAsset::FinishEdit(); }

// In percent, so the growth formulas divide it by 100; 0 for a TYPE other than "1".
double TTaxShelter::ShelterRate() const {
  return SpecProps().Values("TYPE") == "1" ? TsNum(SpecProps().Values("RATE"), 0) : 0;
}

// Reads BUY as it stands now: while a TTsSetting has swapped it, this returns the swapped amount.
double TTaxShelter::BuyValue() const {
  return BuySell && BuySell != this ? TsNum(BuySell->SpecProps().Values("BUY"), 0) : 0;
}

std::int32_t TTaxShelter::GQTaxYearForBasedOnEndDateEntry(std::int32_t Year, TParticipant* Party) {
  if (auto* trust = dynamic_cast<TTrust*>(Party)) return YearOf(trust->ToTaxDate(dtEnd()));
  (void)Year;
  return YearOf(dtEnd());
}

// The base call sees only the financed part as the price: 50000 with 20000 in cash becomes 30000,
// and cash above the price gives 0. BUY and the item's value are put back by destructors, so also
// when the call throws.
void TTaxShelter::SetMortgageProps(TMortgage* Mortgage) {
  TFinItem* bs = BuySell && BuySell != this ? BuySell : nullptr;
  if (!bs) {
    TFinanced::SetMortgageProps(Mortgage);
    return;
  }
  const double net = std::max(0.0, BuyValue() - TsNum(SpecProps().Values("CASH"), 0));
  const int finYearNow = YearOf(ToFinDate(CurDate));
  const double oldValue = bs->Value();
  struct TRestoreValue {
    TFinItem* fi;
    double v;
    ~TRestoreValue() { fi->SetValue(v); }
  } restore{bs, oldValue};
  TTsSetting buy(bs, "BUY", FloatToStrDot(net));
  bs->SetValue(GrowByRate(finYearNow + 1, YearOf(dtStart()), net, ShelterRate() / 100));
  TFinanced::SetMortgageProps(Mortgage);
}

// Counts children of every class number below -10, which takes in the fee items (-71 and -72)
// besides the four deduction items. LastYear itself is included.
double TTaxShelter::Deductions(std::int32_t LastYear) const {
  double ded = 0;
  for (const TFinItem* c : Children) {
    if (TsClassNo(c) >= -10 || !c->Pays()) continue;
    for (const TPay* p : *c->Pays())
      if (p->Year() <= LastYear) ded += p->Val();
  }
  return ded;
}

void TTaxShelter::ProjectOnCash() {
  TFinItem* bs = BuySell && BuySell != this ? BuySell : nullptr;
  TTsSetting buy(bs, "BUY", SpecProps().Values("CASH"));
  TAsset::ApplyRate();
}

// For TYPE "0", a price of 100000 with 30000 in cash and 90000 deducted gives 70000 - 10000 =
// 60000. Otherwise it is the greater of the price and the summed balances of the loans that are
// not excluded.
double TTaxShelter::DisposalBase(double Buy, double Cash, double Ded) {
  if (SpecProps().Values("TYPE") == "0") return std::max(0.0, std::max(0.0, Buy - Cash) - (Buy - Ded));
  double M = 0;
  for (TFinItem* c : Children) {
    auto* m = ItemAs<TMortgage>(c);
    if (!m || c->isExclude()) continue;
    auto& rows = m->Payments();
    if (rows.Count() <= 1) continue;
    const TMortPaymentRec* last = rows.Get(rows.Count() - 1);
    // A closing row that just pays off the principal shows a balance of 0, so the row before it
    // tells what was owed. The count check above guarantees that row.
    if (last->Balance == 0 && last->Val == last->Princ) last = rows.Get(rows.Count() - 2);
    M += last->Balance;
  }
  return std::max(M, Buy);
}

double TTaxShelter::GrownPrice(double Buy) const {
  const double rate = ShelterRate();
  // Full years compound; the months of the first and last years are added as simple growth. From
  // March to June of a later year that is 6 + 13 - 3 = 16 months, at 6 percent a factor of 1.08.
  double V = GrowByRate(YearOf(dtStart()) + 1, YearOf(dtEnd()) - 1, Buy, rate / 100);
  if (2 * V < DBL_MAX) V *= 1 + (MonthOf(dtEnd()) + 13 - MonthOf(dtStart())) * rate / 100 / 12;
  return V;
}

void TTaxShelter::ApplyRate() {
  // Must come before Deductions, which would otherwise count the fees of the previous calculation.
  if (Fees) Fees->ClearPays();
  if (FeesDed) FeesDed->ClearPays();
  const double rate = ShelterRate();
  if (Rate && Rate->Pays())
    for (TPay* p : *Rate->Pays()) p->SetNomVal(rate);
  const double ded = Deductions(YearOf(dtEnd()));
  ProjectOnCash();
  // ProjectOnCash has put BUY back by now, so this is the full price and not the cash part.
  const double buy = BuyValue(), cash = TsNum(SpecProps().Values("CASH"), 0);
  const double S = DisposalBase(buy, cash, ded);
  SpecProps().SetValue("SELL", FloatToStrDot(S));
  // The first pass ran with the previous SELL; this one runs with the new base in place.
  ProjectOnCash();
  if (CG && CG->Pays() && !CG->Pays()->Empty()) {
    TPay* last = CG->Pays()->Last();
    if (SpecProps().Values("TYPE") == "0") last->SetNomVal(std::max(0.0, S));
    else last->SetNomVal(std::max(0.0, GrownPrice(buy) - S));
  }
  if (Fees && BuySell && BuySell != this && BuySell->Pays() && !BuySell->Pays()->Empty()) {
    auto fee = BuySell->Pays()->Get(0)->Clone();
    fee->SetNomVal(TsNum(SpecProps().Values("FEES"), 0));
    // FeesDed takes its copy before the move below empties fee.
    if (FeesDed) FeesDed->AddPay(fee->Clone());
    Fees->AddPay(std::move(fee));
  }
  const bool type0 = SpecProps().Values("TYPE") == "0", type1 = SpecProps().Values("TYPE") == "1";
  if (ShelterLossorDeduction) ShelterLossorDeduction->EnableAccount("TAMTs8", type0);
  for (TFinItem* c : {Exploration, CanadianFilm, DepletionAllowance})
    if (c) c->EnableAccount("TAMTs9", type0);
  for (TFinItem* c : {ShelterLossorDeduction, Exploration, CanadianFilm, DepletionAllowance})
    if (c) c->EnableAccount("TAMTs14", type1);
}

void TTaxShelter::CalcDeemed() {
  if (!DeemedCG) return;
  // Cleared before the checks, so an owner that is no longer a trust keeps no old amounts.
  DeemedCG->ClearPays();
  const TSharesList* owners = FindItemOwners(this);
  auto* trust = owners && owners->Count() > 0 ? dynamic_cast<TTrust*>(owners->Get(0)->Party) : nullptr;
  // A trust without a deemed-disposition date has none.
  if (!trust || !(trust->DeemDisp() > 0) || trust->DeemDisp() > dtEnd()) return;
  const double rate = ShelterRate();
  const bool type0 = SpecProps().Values("TYPE") == "0";
  // A date in 2030 and an end in 2060 give 2030 and 2051; a year without an ownership pay is
  // skipped.
  for (int Y = YearOf(trust->DeemDisp()); Y <= YearOf(dtEnd()); Y += 21) {
    const double buy = BuyValue(), sell = TsNum(SpecProps().Values("SELL"), 0);
    const TPay* own = Ownership ? Ownership->PayByYear(Y) : nullptr;
    if (!own) continue;
    auto p = own->Clone();
    // The whole amount goes to the trust, whatever shares the ownership pay held.
    p->TSharesList::Clear();
    p->TSharesList::AddShare(trust, 100);
    if (!type0) {
      double V = GrowByRate(YearOf(dtStart()) + 1, Y - 1, buy, rate / 100);
      V += MonthOf(dtEnd()) * V * rate / 100 / 12;
      p->SetNomVal(std::max(0.0, V - sell - Deductions(Y)));
    } else {
      p->SetNomVal(std::max(0.0, sell));
    }
    DeemedCG->AddPay(std::move(p));
  }
}

// ---------------------------------------------------------------------------------------------
// Donated shares

void TDonShares::AfterLoaded() {
  TFinItem::AfterLoaded();
  Expense = CG = ACB = nullptr;
  for (TFinItem* c : Children) {
    switch (TsClassNo(c)) {
      case -1: Expense = c; break;
      case -2: CG = c; break;
      case -3: ACB = c; break;
      default: break;
    }
  }
}

// ACB is rebuilt with one pay per donation, its amount taken from props field 3.
bool TDonShares::FinishEdit() {
  const bool r = TFinItem::FinishEdit();
  if (ACB && Pays()) {
    ACB->ClearPays();
    for (const TPay* p : *Pays()) {
      auto c = p->Clone();
      c->SetNomVal(p->PropsVal(3));
      ACB->AddPay(std::move(c));
    }
  }
  if (FromDefPort()) {
    if (Expense) Expense->ClearPays();
    if (CG) CG->ClearPays();
  }
  return r;
}

// The gain's share of the value is applied to RealDon: a value of 1000 with fields of 50 and 450
// leaves half, so 800 gives 400. A loss gives 0.
double TDonShares::CalcCG(const TPay* Pay, double RealDon) const {
  if (!Pay || !(Pay->Val() > 0)) return 0;
  const double v = Pay->Val();
  return std::max(0.0, std::nearbyint(RealDon * (v - Pay->PropsVal(2) - Pay->PropsVal(3)) / v));
}

void TDonShares::GetClsSubCls(std::int32_t& Cls, std::int32_t& SubCls) const {
  const bool fund = StrToIntDef(SpecProps().Values("FUND"), 0) == 1;
  Cls = fund ? 3 : 2;
  SubCls = fund ? 2 : 1;
}

// False only when the portfolio named by PORTF exists and points back to this item by both item
// and entry ID.
bool TDonShares::FromDefPort() const {
  const std::string id = SpecProps().Values("PORTF");
  const TFinItem* port = md && !id.empty() ? md->FindByID(StrToIntDef(id, 0)) : nullptr;
  if (!port) return true;
  return !(port->SpecProps().Values("WDIID") == std::to_string(ItemID()) &&
           port->SpecProps().Values("WDEID") == std::to_string(Entry() ? Entry()->EntryID : 0));
}

// The text after the third comma, further commas included: "1,2,3,A,B" gives "A,B". Fewer than
// three commas give an empty text.
std::string TDonShares::GetDtlAlloc(const TPay* Pay) {
  if (!Pay) return "";
  const std::string& s = Pay->Props();
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    pos = s.find(',', pos);
    if (pos == std::string::npos) return "";
    ++pos;
  }
  return s.substr(pos);
}

}  // namespace zq
