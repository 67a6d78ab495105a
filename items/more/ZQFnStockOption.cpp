// Stock options, trust units, share appreciation rights and share units.
#include "items/more/ZQFnStockOption.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/more/ZQFnMoreUtils.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

TItemClass TStockOption::ClassInfo() { return ItemClassOf(icl::TStockOption); }
TItemClass TREIT::ClassInfo() { return ItemClassOf(icl::TREIT); }
TItemClass TSARs::ClassInfo() { return ItemClassOf(icl::TSARs); }
TItemClass TStockUnits::ClassInfo() { return ItemClassOf(icl::TStockUnits); }

namespace {

// The month after the one of a date (13 after December).
int OptNextMonth(TDateTime d) { return MonthOf(d) + 1; }

// The payers of the ownership pay of a year (the first ownership pay without one), brought to 100.
void OwnershipPayersInto(const TFinItem* Item, std::int32_t Year, TPay* Pay) {
  const TFinItem* own = Item->Ownership;
  // Without ownership pays to copy from, the pay keeps whatever payers it already has.
  if (!own || !own->Pays() || own->Pays()->Empty() || !Pay) return;
  const TPay* src = own->PayByYear(Year);
  if (!src) src = own->Pays()->Get(0);
  Pay->Clear();
  Pay->CopySharesFrom(src);
  if (Pay->Count()) Pay->Validate(-1, 6);
}

}  // namespace

// ---- operations ----

void TStockOption::DecodeOps() {
  // After the base decoding, aSell is lined up with aBuy: position i holds the exercise of grant
  // i, and an unexercised grant leaves an empty record as placeholder. With three grants and
  // exercises of the third and the first, the result is first, empty, third. The list can be
  // shorter than aBuy, because grants after the last exercised one get no placeholder.
  TPCShares::DecodeOps();
  const std::size_t nBuy = aBuy.size();
  std::vector<bool> used(aSell.size(), false);
  TPCSharesOpArray placed;
  std::size_t placedLen = 0;
  for (std::size_t i = 0; i < nBuy; ++i)
    for (std::size_t j = 0; j < aSell.size(); ++j)
      if (!used[j] && !IsEmptySell(aSell[j]) && aSell[j].BuyUID == aBuy[i].UID) {
        if (placed.size() <= i) placed.resize(i + 1);
        placed[i] = aSell[j];
        used[j] = true;
        placedLen = i + 1;
        break;
      }
  // What is left over is a second exercise of a grant that already has one, or an exercise whose
  // BuyUID matches no grant. With three grants these start at index 3, so a position below the
  // number of grants never holds a stranger.
  TPCSharesOpArray extra;
  for (std::size_t j = 0; j < aSell.size(); ++j)
    if (!used[j] && !IsEmptySell(aSell[j])) extra.push_back(aSell[j]);
  // Exercises without a place of their own stand after every grant's place.
  placed.resize(extra.empty() ? placedLen : nBuy);
  placed.insert(placed.end(), extra.begin(), extra.end());
  aSell = std::move(placed);
}

// Deliberately does nothing: the position in aSell ties an exercise to its grant, and sorting by
// date would break that pairing.
void TStockOption::SortOpsByDate(TPCSharesOpArray&) {}

// Gives the exercise paired with grant i, or null when the grant has none. The pointer leads into
// aSell, so it is good only until the list is decoded again or resized.
TPCSharesOpRec* TStockOption::SellOfBuy(std::size_t i) {
  if (i >= aBuy.size() || i >= aSell.size()) return nullptr;
  TPCSharesOpRec& s = aSell[i];
  return !IsEmptySell(s) && s.BuyUID == aBuy[i].UID ? &s : nullptr;
}

// The empty placeholders must not be stored, so they are taken out for the encoding. The full list
// is then put back, and callers can go on using positions in aSell.
void TStockOption::EncodeOptionOps() {
  TPCSharesOpArray all = aSell;
  std::erase_if(aSell, IsEmptySell);
  EncodeOps();
  aSell = std::move(all);
}

void TStockOption::SetFirstBuyProp(TDateTime Date, double Num) {
  TPCShares::SetFirstBuyProp(Date, Num);
  // An option needs an exercise beside its first grant. When no real one exists, an undated one is
  // put in front, priced automatically by ApplyRate and sized below like the grant.
  if (!aBuy.empty() && std::none_of(aSell.begin(), aSell.end(), [](const auto& s) { return !IsEmptySell(s); })) {
    TPCSharesOpRec s;
    s.OpType = PCSOP_SELL;
    s.UID = 1;
    s.DspType = DSPNONE;
    s.PriceAuto = true;
    s.BuyUID = aBuy[0].UID;
    aSell.insert(aSell.begin(), s);
  }
  if (!aSell.empty()) aSell[0].Num = Num;
}

// A grant with no exercise, or with an undated one, counts as held until the item's end date.
TDateTime TStockOption::FindSaleDateForBuy(std::uint32_t BuyUID) const {
  for (const TPCSharesOpRec& s : aSell)
    if (!IsEmptySell(s) && s.BuyUID == BuyUID && s.Date != 0) return s.Date;
  return dtEnd();
}

// A sale on CGRuleChangeDate itself already belongs to CG. CG also takes the earlier sales when
// there is no CG50 child.
TFinItem* TStockOption::CGChildFor(TDateTime SaleDate) const {
  return SaleDate < CGRuleChangeDate && CG50 ? CG50 : CG;
}

double TStockOption::GetSalePrice(TDateTime BuyDate, TDateTime SaleDate, double CurrentPrice) {
  const TDateTime T = ToFinDate(CurDate);
  const std::int32_t ty = YearOf(T), by = YearOf(BuyDate), sy = YearOf(SaleDate);
  double price = CurrentPrice;
  // Growth starts in the later of the purchase year and the current year, since CurrentPrice
  // already holds the past. If the sale year is before that, the price comes back unchanged.
  for (std::int32_t y = std::max(by, ty); y <= sy; ++y) {
    double rate = Rate ? ItemPayValByYear(Rate, y) / 100 : 0;
    // Part years count by months, with the months of purchase and sale included: March to May of
    // one year is 3/12. At 6% with today in May 2024, an older grant sold in March 2026 grows by
    // 7/12 of the rate, a full year and 3/12, so 100 becomes 100 * 1.035 * 1.06 * 1.015, about
    // 111.36.
    if (by == sy) rate *= (MonthOf(SaleDate) - MonthOf(BuyDate) + 1) / 12.0;
    else if (y == by) rate *= (13 - MonthOf(BuyDate)) / 12.0;
    else if (y == sy) rate *= MonthOf(SaleDate) / 12.0;
    else if (y == ty) rate *= (13 - OptNextMonth(T)) / 12.0;
    price *= 1 + rate;
  }
  return price;
}

double TStockOption::CalcFuturePrice(double CurrentPrice, std::int32_t FutureYear) {
  // Whole years only, starting after CurYear: 100 at 5% is 110.25 two years ahead. Without rates,
  // or for a year not in the future, the price stays as it is.
  if (!Rate || !Rate->Pays() || Rate->Pays()->Empty() || FutureYear <= CurYear) return CurrentPrice;
  double p = CurrentPrice;
  for (std::int32_t y = CurYear + 1; y <= FutureYear; ++y) {
    const TPay* r = Rate->PayByYear(y);
    // A year without a rate of its own uses the first rate.
    if (!r) r = Rate->Pays()->Get(0);
    p *= 1 + r->GetValRated(false) / 100;
  }
  return p;
}

// ---- editing ----

void TStockOption::AfterNewCreated(TSharesList* slOwners) {
  TPCShares::AfterNewCreated(slOwners);
  if (!Ownership) return;
  // The holder is the first of the owners the option is made for; the item keeps its owners only
  // once the new item is saved, so its own list is the fallback.
  std::int32_t firstID = 0;
  for (int i = 0; slOwners && i < slOwners->Count() && firstID == 0; ++i)
    if (const TPayer* o = slOwners->Get(i); o && o->Party) firstID = o->Party->ID;
  if (firstID == 0) firstID = more::FirstOwnerID(this);
  TParticipant* first = more::ParticipantOf(this, firstID);
  // The holder replaces the earlier beneficiaries and becomes sole payer of the ownership pays. If
  // no participant has the ID, the list stays empty.
  ClearBenefs(Ownership->lBenefs, Ownership);
  if (first) {
    auto b = std::make_unique<TBenef>();
    b->Participant = first;
    Ownership->lBenefs->Add(b.release());
  }
  // The rebuilt list goes to its text form before the edit is announced, and is read back from
  // that text afterwards.
  Ownership->BenefsToStr();
  if (Ownership->Pays())
    for (TPay* p : *Ownership->Pays()) more::SetSolePayer(p, first);
  Ownership->NotifyEdit();
  Ownership->StrToBenefs(false, false);
}

double TStockOption::GetNowValue(bool Refresh) {
  // Without Refresh the number stored last is returned, or 0 if there is none. The year-end value
  // is a by-product that is not used here.
  if (Refresh) {
    DecodeOps();
    TPCSharesOpArray ops;
    CombineOps(ops);
    double yearEnd = 0;
    CalcCurPrice(yearEnd, ops, "NOWVAL");
  }
  return more::SpecNum(this, "NOWVAL", 0);
}

void TStockOption::BeforeSellAsset() {
  TPCShares::BeforeSellAsset();
  DecodeOps();
  // SellAsset moves the dates, perhaps several times for different years, so the planned date is
  // kept apart here and stored with the operations. This must run before SellAsset.
  for (TPCSharesOpRec& s : aSell) s.OrigDate = s.Date;
  EncodeOptionOps();
}

void TStockOption::SellAsset(std::int32_t SellYear) {
  DecodeOps();
  const TDateTime last = EncodeDate(SellYear, 12, 31);
  // The sale can bring an exercise forward but not put it off. Planned for 2030 and sold in 2027,
  // it moves to 31 December 2027; a later call for 2035 returns it to the 2030 date, because
  // OrigDate is left alone. An undated exercise takes the last day of SellYear.
  for (TPCSharesOpRec& s : aSell)
    if (!IsEmptySell(s)) s.Date = s.OrigDate != 0 && s.OrigDate <= last ? s.OrigDate : last;
  // ApplyRate starts by decoding the stored operations, so the new dates have to be encoded first
  // or they would be lost.
  EncodeOptionOps();
  ApplyRate();
}

void TStockOption::CurPriceCalculation(const TPCSharesOpArray& aBuySell, double& CurVal, double& CurNumber,
                                       double& CurYearEndVal) {
  const TDateTime T = ToFinDate(CurDate);
  const std::int32_t ty = YearOf(T);
  double number = 0, price = 0;
  // The operations must come in date order, because the loop stops at the first one after today.
  // The latest grant's price applies to the whole holding: 100 units at 10 and then 50 at 12 are
  // worth 150 * 12 = 1800.
  for (const TPCSharesOpRec& op : aBuySell) {
    if (ToFinDate(op.Date) > T) break;
    if (op.OpType == PCSOP_BUY) {
      number += op.Num;
      price = op.StockOptionCurrentPrice;
    } else if (op.OpType == PCSOP_INC) {
      // The increase is a total amount spread over the units held: 50 on 100 units at 10 gives
      // 10.50. The check on number also prevents a division by zero.
      if (YearOf(op.Date) == ty && number > 0) price = (number * price + op.StockOptionCurrentPrice) / number;
    } else if (op.OpType == PCSOP_SELL) {
      number -= op.Num;
    }
  }
  // The year-end value adds growth for the months after the current one: in May at 6% that is 7/12
  // of the rate, or 3.5%. In December nothing is added.
  CurVal = CurYearEndVal = number * price;
  if (const TPay* r = Rate ? Rate->PayByYear(ty) : nullptr)
    CurYearEndVal *= 1 + (r->NomVal() / 100) * (13 - OptNextMonth(T)) / 12;
  CurNumber = number;
}

std::int32_t TStockOption::LastIncYear() {
  // The result -1 means that no year can be told, which TStockUnits::LastIncYear replaces with the
  // holder's life expectancy.
  if (!Ownership || !Ownership->Pays() || Ownership->Pays()->Empty()) return -1;
  const TPay* first = Ownership->Pays()->Get(0);
  if (first->Count() == 0 || !first->Get(0)->Party) return -1;
  if (!md) return -1;
  if (md->Product() == PROD_RJ || md->Product() == PROD_GQ) return 0;
  if (md->Product() != PROD_KX && md->Product() != PROD_KXUS) return -1;
  const TParty* party = first->Get(0)->Party;
  std::int32_t r = 0;
  // The answer is the year after the last enabled pay of the owner's entry 601 item, but not
  // beyond life expectancy: a last pay in 2040 gives 2041, or 2038 if life expectancy ends then.
  // Without such a pay it is 0.
  if (const TFinItem* inc = md->FindByEntryIDOwned({601}, party->ID); inc && inc->Pays())
    for (int i = inc->Pays()->Count() - 1; i >= 0; --i)
      if (inc->Pays()->Get(i)->Enabled()) {
        r = inc->Pays()->Get(i)->Year() + 1;
        break;
      }
  return std::min(r, party->LifeExpYear());
}

// ---- projection ----

void TStockOption::ApplyRate() {
  if (BuySell && BuySell != this) BuySell->SpecProps().SetValue("SELLDATE", "");
  // Exercises are marked and priced first and then stored, the base class projects from them, and
  // the purchases and taxable benefits are rebuilt last from a fresh decoding.
  DecodeOps();
  const TDateTime today = ToFinDate(CurDate);
  for (std::size_t i = 0; i < aBuy.size(); ++i)
    if (TPCSharesOpRec* s = SellOfBuy(i)) s->Props = s->Date == aBuy[i].Date ? "CGFREE" : "";
  // A typed price is left alone; only exercises with PriceAuto are priced. An undated one is
  // priced at the item's end date.
  for (TPCSharesOpRec& s : aSell) {
    if (IsEmptySell(s) || !s.PriceAuto) continue;
    const auto b = std::find_if(aBuy.begin(), aBuy.end(), [&](const auto& x) { return x.UID == s.BuyUID; });
    if (b == aBuy.end()) continue;
    const TDateTime saleDate = s.Date != 0 ? s.Date : dtEnd();
    // A grant already made grows from its current price, a coming one from the price expected at
    // its grant.
    const double price = b->Date < today ? b->StockOptionCurrentPrice : b->Price;
    s.Price = GetSalePrice(b->Date, saleDate, price);
  }
  EncodeOptionOps();
  TPCShares::ApplyRate();
  if (!TaxBen) return;
  TaxBen->ClearPays();
  // The purchases are added up grant by grant below, so the amounts of the previous run must go
  // first.
  if (BuySell && BuySell != this && BuySell->Pays())
    for (TPay* p : *BuySell->Pays()) p->SetNomVal(0);
  DecodeOps();
  const bool withOwners = ItemOwners && ItemOwners->Count() > 0;
  for (const TPCSharesOpRec& b : aBuy) {
    const std::int32_t buyYear = YearOf(ToFinDate(b.Date));
    // Only grants from today on cost money in the projection. A year without a BuySell pay gets no
    // amount.
    if (b.Date >= today && BuySell && BuySell != this)
      if (TPay* p = BuySell->PayByYear(buyYear)) p->SetNomVal(p->NomVal() + ConvertPriceToCDN(b.Cost) * b.Num);
    // With StockOptionCCPC the benefit falls in the year of exercise, otherwise in the year of the
    // grant.
    const std::int32_t benYear = b.StockOptionCCPC ? YearOf(ToFinDate(FindSaleDateForBuy(b.UID))) : buyYear;
    // Options whose cost is above the price give no benefit, not a negative one. A price of 15, a
    // cost of 10 and 1000 units give 5000, with a deduction of 2500.
    const double benefit = std::max(0.0, ConvertPriceToCDN(b.Price - b.Cost) * b.Num);
    if (!withOwners) continue;
    TPay* p = more::PayOfYear(TaxBen, benYear);
    p->SetNomVal(p->NomVal() + benefit);
    double deduction = benefit / 2;
    // A benefit of 500000 would halve to 250000 and is cut to 200000 here; StockOptionCCPC grants
    // have no such limit.
    if (!b.StockOptionCCPC) deduction = std::min(deduction, 200000.0);
    // Grants whose benefits fall in one year add up their deductions.
    p->SetProps(FloatToStrDot(more::TextNum(p->Props(), 0) + deduction));
  }
  for (TPay* p : *TaxBen->Pays()) OwnershipPayersInto(this, p->Year(), p);
}

// ---- trust units ----

TFinItem** TREIT::PerUnit(int i) {
  // Calculated lists its children in the same order, and AfterLoaded finds both by index, from -44
  // to -49 here and from -38 to -43 there. Reordering one list would pair inputs with the wrong
  // results. The index must be 0 to 5; it is not checked.
  TFinItem** r[] = {&ReturnOfCapitalPerU, &CapitalGainsPerU, &ForeignNonBusinessIncomePerU,
                    &OtherIncomePerU, &OrdinaryDividendsPerU, &EligibleDividendsPerU};
  return r[i];
}

TFinItem** TREIT::Calculated(int i) {
  TFinItem** r[] = {&ReturnOfCapital, &CapitalGains, &ForeignNonBusinessIncome,
                    &OtherIncome, &OrdinaryDividends, &EligibleDividends};
  return r[i];
}

void TREIT::AfterLoaded() {
  TStockOption::AfterLoaded();
  for (int i = 0; i < 6; ++i) {
    *PerUnit(i) = more::ChildByClass(this, -44 - i);
    *Calculated(i) = more::ChildByClass(this, -38 - i);
  }
}

TFinItem* TREIT::FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID, TFinItem*& FinItemToShow) {
  TFinItem* r = TStockOption::FindFinItemToShowPanel(FinItem, AccountID, FinItemToShow);
  // Calculated children are rebuilt by ApplyRate, so the panel opens on the per-unit input behind
  // them, where an edit lasts.
  for (int i = 0; i < 6; ++i)
    if (r && r == *Calculated(i) && *PerUnit(i)) return *PerUnit(i);
  return r;
}

std::int32_t TREIT::LastIncYear() { return YearOf(dtEnd()); }

double TREIT::AdjustedCostPerUnit(std::int32_t BuyYear, std::int32_t SaleYear, double Price) const {
  double cost = Price;
  // Purchase and sale years both count, and the cost stops at nothing. A price of 10 with 4
  // returned a year goes 6, 2, 0 over three years.
  for (std::int32_t y = BuyYear; y <= SaleYear; ++y)
    cost = std::max(0.0, cost - (ReturnOfCapitalPerU ? ItemPayValByYear(ReturnOfCapitalPerU, y) : 0));
  return cost;
}

void TREIT::ApplyRate() {
  // 1. The option projection runs first: it prices the sale and refills BuySell, which the steps
  // below read.
  TStockOption::ApplyRate();
  // 2. The purchase is the first buy-sell pay's value.
  if (BuySell && BuySell != this) {
    const TPay* first = BuySell->Pays() && !BuySell->Pays()->Empty() ? BuySell->Pays()->Get(0) : nullptr;
    const double v = first ? first->NomVal() : 0;
    BuySell->SpecProps().SetValue("BUY", first ? FloatToStrDot(v) : "0");
    BuySell->SetValue(v);
  }
  DecodeOps();
  // Only the first grant and its exercise matter for trust units. The pointer leads into aSell, so
  // the operations must not be decoded again before step 5 is done.
  const TPCSharesOpRec* sell = !aSell.empty() && !IsEmptySell(aSell[0]) ? &aSell[0] : nullptr;
  // 3. The per-unit inputs end with the sale.
  for (int i = 0; i < 6; ++i)
    if (TFinItem* pu = *PerUnit(i)) {
      if (sell && sell->Date > 0) pu->ShiftDate(pu->dtStart(), sell->Date, this, false);
      pu->SpecProps().SetValue("LIMITSELF", "1");
    }
  // 4. The holding's distributions follow the units held.
  for (int i = 0; i < 6; ++i)
    if (TFinItem* c = *Calculated(i)) c->ClearPays();
  if (Ownership && Ownership->Pays())
    for (const TPay* own : *Ownership->Pays()) {
      const double N = NumInYear(own->Year());
      for (int i = 0; i < 6; ++i) {
        TFinItem* pu = *PerUnit(i);
        TFinItem* c = *Calculated(i);
        // A year without a per-unit pay gets no distribution. With one, 0.50 a unit on 200 units
        // gives 100.
        const TPay* up = pu && c ? pu->PayByYear(own->Year()) : nullptr;
        if (up) more::CopyPayInto(c, up)->SetNomVal(up->NomVal() * N);
      }
    }
  // 5. The gain of the sale on the cost less the return of capital.
  if (CG) CG->ClearPays();
  // Both children are emptied, since a changed sale date can move the gain from one to the other.
  if (CG50) CG50->ClearPays();
  if (!aBuy.empty() && sell && sell->Date != 0) {
    const TPCSharesOpRec& buy = aBuy[0];
    const std::int32_t saleYear = YearOf(sell->Date);
    const double cost = AdjustedCostPerUnit(YearOf(buy.Date), saleYear, buy.Price);
    // For 100 units bought at 10 in 2020 and sold at 12 in 2022, with 0.50 returned each year and
    // a commission of 20, the unit cost is 8.50 and the gain 1200 - 850 - 20 = 330. A loss leaves
    // both children empty.
    const double gain = sell->Num * sell->Price - sell->Num * cost - sell->Com;
    if (TFinItem* target = gain > 0 ? CGChildFor(sell->Date) : nullptr) {
      TPay* p = more::PayOfYear(target, saleYear);
      p->SetNomVal(std::fabs(gain));
      OwnershipPayersInto(this, saleYear, p);
    }
  }
  // 6. The income is the sum of the distributions.
  if (Income && Income != this) {
    Income->ClearPays();
    if (Ownership && Ownership->Pays())
      for (const TPay* own : *Ownership->Pays()) {
        double s = 0;
        for (int i = 0; i < 6; ++i)
          if (TFinItem* c = *Calculated(i)) s += c->NomValByYear(own->Year());
        TPay* p = more::PayOfYear(Income, own->Year());
        p->SetNomVal(s);
        OwnershipPayersInto(this, own->Year(), p);
      }
  }
}

// ---- share appreciation rights ----

void TSARs::DecodeSpecProps() {
  // A stored number outside the range of dates becomes 0, which FinishEdit then replaces with the
  // latest exercise date.
  auto date = [&](const char* k) {
    const double d = more::SpecNum(this, k, 0);
    return d >= 0 && d <= EncodeDate(9999, 12, 31) ? TDateTime(d) : TDateTime(0);
  };
  ExerciseDate = date("ExerciseDate");
  ExerciseCostPerShare = more::SpecNum(this, "ExerciseCostPerShare", 0);
  Number = more::SpecNum(this, "Number", 0);
  PricePerShareOnExerciseDate = more::SpecNum(this, "PricePerShareOnExerciseDate", 0);
}

void TSARs::EncodeSpecProps() {
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("ExerciseDate", FloatToStrDot(ExerciseDate));
  ss.SetValue("ExerciseCostPerShare", FloatToStrDot(ExerciseCostPerShare));
  ss.SetValue("Number", FloatToStrDot(Number));
  ss.SetValue("PricePerShareOnExerciseDate", FloatToStrDot(PricePerShareOnExerciseDate));
}

// The limit is twelve months after the end of the holder's entry 601 item, but not after LifeExp.
// Without that item it is LifeExp, and without a holder 0.
TDateTime TSARs::GetMaxExerciseDate() {
  TParticipant* P = more::ParticipantOf(this, GetPartyId());
  if (!P) return 0;
  const TFinItem* inc = md ? md->FindByEntryIDOwned({601}, P->ID) : nullptr;
  if (!inc) return P->LifeExp;
  return std::min(IncMonth(inc->dtEnd(), 12), P->LifeExp);
}

bool TSARs::FinishEdit() {
  TFinItem::FinishEdit();
  MaxExerciseDate = GetMaxExerciseDate();
  if (ExerciseDate == 0 || ExerciseDate > MaxExerciseDate) ExerciseDate = MaxExerciseDate;
  ClearPays();
  auto p = std::make_unique<TPay>(YearOf(ExerciseDate));
  // The single pay stands in the year of exercise: (25 - 10) * 100 units gives 1500, and a price
  // below the cost gives 0.
  p->SetNomVal(std::max(0.0, (PricePerShareOnExerciseDate - ExerciseCostPerShare) * Number));
  if (const TSharesList* owners = FindItemOwners(this))
    for (int i = 0; i < owners->Count(); ++i)
      if (owners->Get(i)->Party) p->AddShare(owners->Get(i)->Party, 100);
  if (p->Count()) p->Validate(-1, 6);
  AddPay(std::move(p));
  // Both accounts are switched off first so that just one ends up on, with the same date boundary
  // as in CGChildFor.
  EnableAccount("TI_CG", false);
  EnableAccount("TI_CG50", false);
  EnableAccount(ExerciseDate < CGRuleChangeDate ? "TI_CG50" : "TI_CG", true);
  return false;
}

// ---- share units ----

void TStockUnits::AfterLoaded() {
  TStockOption::AfterLoaded();
  isRestricted = Entry() && Entry()->EntryID == 6135;
  Discounted = more::ChildByHint(this, "Discounted Value");
}

bool TStockUnits::isRSU() const { return Entry() && Entry()->EntryID == 6135; }

std::int32_t TStockUnits::LastIncYear() {
  const std::int32_t r = TStockOption::LastIncYear();
  // Restricted units, and holders for whom the base class finds no year, run to the first owner's
  // life expectancy. Other units keep the base result, even when it is 0.
  if ((r != -1 && !isRestricted) || !Ownership || !Ownership->Pays() || Ownership->Pays()->Empty()) return r;
  const TPay* first = Ownership->Pays()->Get(0);
  if (first->Count() == 0 || !first->Get(0)->Party) return r;
  return first->Get(0)->Party->LifeExpYear();
}

double TStockUnits::NumByDateForBuy(int iBuy, std::int32_t iDateYear, double& aPrice) {
  if (iDateYear == 1899) iDateYear = LastIncYear();
  if (iBuy < 0 || std::size_t(iBuy) >= aBuy.size()) return 0;
  const TPCSharesOpRec& b = aBuy[std::size_t(iBuy)];
  const std::int32_t buyYear = YearOf(b.Date);
  if (iDateYear < buyYear) return 0;
  double n = b.Num;
  // On return aPrice has already grown through iDateYear, so it is the price for the following
  // year. The early returns above leave it untouched.
  aPrice = b.Cost;
  if (b.Cost != 0)
    for (std::int32_t j = buyYear; j <= iDateYear; ++j) {
      // Dividends buy units at the year's price before that price grows. With 100 units at 10,
      // DivRate 0.5 and AppRate 10, the first year ends with 105 units and a price of 11, the
      // second with about 109.77 units and 12.10.
      if (aPrice != 0) n += n * b.DivRate / aPrice;
      aPrice *= 1 + b.AppRate / 100;
    }
  return n;
}

void TStockUnits::ApplyRate() {
  // The purchase value is read before TStockOption::ApplyRate runs below, because that resets the
  // BuySell pays.
  if (BuySell && BuySell != this) {
    const TPay* first = BuySell->Pays() && !BuySell->Pays()->Empty() ? BuySell->Pays()->Get(0) : nullptr;
    const double v = first ? first->NomVal() : 0;
    BuySell->SpecProps().SetValue("BUY", first ? FloatToStrDot(v) : "0");
    BuySell->SetValue(v);
  }
  TIndDblList units, prices;
  const std::int32_t lastYear = LastIncYear();
  const TDateTime holdingEnd = lastYear >= 1 ? EncodeDate(lastYear, 12, 31) : 0;
  DecodeOps();
  for (std::size_t i = 0; i < aBuy.size(); ++i) {
    TPCSharesOpRec* s = SellOfBuy(i);
    if (!s) continue;
    const TPCSharesOpRec& b = aBuy[i];
    const TDateTime saleDate = s->Date != 0 ? s->Date : holdingEnd;
    double n = b.Num, price = b.Cost;
    if (b.Cost > 0)
      for (std::int32_t j = YearOf(b.Date); j <= YearOf(saleDate); ++j) {
        if (price != 0) n += n * b.DivRate / price;
        // The yearly tables stop before the sale year, while the unit count still includes that
        // year's dividends. Units add up over the grants; the price is that of the last grant
        // written.
        if (j < YearOf(saleDate)) {
          units.PutVal(j, units.GetVal(j) + n);
          prices.PutVal(j, price);
        }
        price *= 1 + b.AppRate / 100;
      }
    // The exercise covers the grown number of units. PriceAuto goes off so that the base
    // projection does not price it again, and the encoding below must precede that projection,
    // which decodes anew.
    s->Num = n;
    s->PriceAuto = false;
  }
  EncodeOptionOps();
  TStockOption::ApplyRate();
  DecodeOps();
  if (Ownership && Ownership->Pays())
    for (TPay* p : *Ownership->Pays()) {
      const double u = units.GetVal(p->Year()), pr = prices.GetVal(p->Year());
      // This has to follow the base projection, as it replaces the ownership values with units
      // times price. Props keeps units, price and value, separated by commas.
      p->SetNomVal(u * pr);
      p->SetProps(FloatToStrDot(u) + "," + FloatToStrDot(pr) + "," + FloatToStrDot(u * pr));
    }
  if (isRestricted && Discounted) {
    Discounted->ClearPays();
    for (const TPCSharesOpRec& b : aBuy) {
      TPay* p = more::PayOfYear(Discounted, YearOf(b.Date));
      // MarketValue is a percentage: at 80, 100 units costing 10 give 0.2 * 10 * 100 = 200. Grants
      // of the same year add up.
      p->SetNomVal(p->NomVal() + (1 - b.MarketValue / 100) * b.Cost * b.Num);
      OwnershipPayersInto(this, YearOf(b.Date), p);
    }
  }
  if (CG) CG->ClearPays();
  if (CG50) CG50->ClearPays();
  for (std::size_t i = 0; i < aSell.size(); ++i) {
    const TPCSharesOpRec& s = aSell[i];
    if (IsEmptySell(s) || s.Date == 0) continue;
    const auto bi = std::find_if(aBuy.begin(), aBuy.end(), [&](const auto& x) { return x.UID == s.BuyUID; });
    if (bi == aBuy.end()) continue;
    const int iBuy = int(bi - aBuy.begin());
    TFinItem* target = CGChildFor(s.Date);
    if (!target) continue;
    const std::int32_t saleYear = YearOf(s.Date);
    TPay* p = more::PayOfYear(target, saleYear);
    double gain = 0, price = 0;
    if (isRestricted) {
      const double f = 1 - bi->MarketValue / 100;
      // The discounted part of the cost is taken off the sale value: with f at 0.2, a cost of 10,
      // a sale at 15, 100 units and a commission of 20, this is (15 - 2) * 100 - 20 = 1280. The
      // loop then adds the units gained from dividends, year by year.
      gain = (s.Cost - bi->Cost * f) * bi->Num - s.Com;
      for (std::int32_t j = YearOf(bi->Date) + 1; j <= saleYear; ++j)
        gain += (s.Cost - prices.GetVal(j) * f) *
                (NumByDateForBuy(iBuy, j, price) - NumByDateForBuy(iBuy, j - 1, price));
    } else {
      // Other units have no cost to deduct: 105 units at 12 less a commission of 10 give 1250.
      gain = NumByDateForBuy(iBuy, saleYear, price) * s.Cost - s.Com;
    }
    // The floor applies to each exercise by itself, so a loss on one does not reduce the gain of
    // another in the same year.
    p->SetNomVal(p->NomVal() + std::max(0.0, gain));
    OwnershipPayersInto(this, saleYear, p);
  }
}

}  // namespace zq
