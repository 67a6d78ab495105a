// The fee items of an account and the account's side of them: the management-fee percent child,
// yearly fees with sales tax and their tax-deductible copy, the planning fee's kinds, and the fee
// charged on the summed value of several accounts and split back over them and their payers.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Config.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "items/core/ZQFnBalance.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "portfolio/ZQPTTools_Breakdown.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// Turns fee settings into yearly amounts in two ways. A plain fee item rebuilds its pays from the
// ownership years of its parent account in ApplyRate, which also fills the tax-deductible copy and
// adds sales tax. The aggregated fee works over a list of accounts: PrepareCalculationForYear must
// first store each account's value and zero its results of the year, then CalculateYear charges
// one fee on the sum and splits it by party and account. The shares go to the balance or to the
// account's own deduction, and the accounts keep them in lists by year that later calls read back.
double FiNum(const TStringList& s, const std::string& Key, double Def) {
  const double v = StrToFloatDefDot(s.Values(Key), Def);
  // A text that reads as infinity or not-a-number falls back to Def too, so it cannot spread
  // through the fee sums.
  return std::isfinite(v) ? v : Def;
}

// Any nonzero integer is true; a missing or unreadable value is false.
bool FiFlag(const TStringList& s, const std::string& Key) { return StrToIntDef(s.Values(Key), 0) != 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TPMF

TItemClass TPMF::ClassInfo() { return ItemClassOf(icl::TPMF); }

// Expense is a borrowed pointer to the first child and is null without children. It can be set
// only once the children are loaded.
void TPMF::AfterLoaded() {
  TFinItem::AfterLoaded();
  Expense = Children.Count() > 0 ? Children.Get(0) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TPortfolioFees

TPortfolioFees::TPortfolioFees(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TPortfolioBase(Key, Entry, ItemID, md), PortfolioValues(std::make_unique<TIndDblList>()) {}

TPortfolioFees::~TPortfolioFees() = default;

TItemClass TPortfolioFees::ClassInfo() { return ItemClassOf(icl::TPortfolioFees); }

// Rates are in percent. An index outside 0 to 13 gives 0 rather than reading past the table.
double TPortfolioFees::HSTRateOfProvinceIndex(int Index) {
  static const double kRates[14] = {24.0, 5.0, 12.0, 12.0, 15.0, 15.0, 15.0,
                                    13.0, 15.0, 14.975, 11.0, 5.0, 5.0, 5.0};
  return Index >= 0 && Index <= 13 ? kRates[Index] : 0;
}

// The first owner's province decides for all owners. Without a list the shares of the first pay
// stand in, and with no owner or no party the rate is 0.
double TPortfolioFees::GetInitHSTRate(const TSharesList* Owners) const {
  if (!Owners && lPays && !lPays->Empty()) Owners = lPays->Get(0);
  if (!Owners || Owners->Count() == 0 || !Owners->Get(0)->Party) return 0;
  return HSTRateOfProvinceIndex(Owners->Get(0)->Party->Province);
}

// Returns the fee without sales tax and hands the tax back in HST, which is set to 0 when the tax
// is switched off.
double TPortfolioFees::GetManagementFee(const std::string& AllocRef, double& HST, double PortValue) {
  const double fee = GetAddFeesValue(PortValue, AddFeesType, AddFees, AddFeesPrBrackets, AddFeesFlat,
                                     AddFeesAssetClassesPr(), AllocRef);
  HST = fApplyHST ? CalcHST(fee) : 0;
  return fee;
}

// The decision belongs to the parent account; a fee item under anything else is not deductible.
bool TPortfolioFees::CanBeTaxDeductable() const {
  const auto* p = ItemAs<TPortfolio>(Parent());
  return p && p->FeeCanBeTaxDeductable();
}

void TPortfolioFees::AssignFee(const TPortfolioFees* Source) {
  // Assigning an item to itself must stop here, because clearing the class percents below would
  // empty the source as well.
  if (!Source || Source == this) return;
  AddFees = Source->AddFees;
  AddFeesType = Source->AddFeesType;
  AddFeesPrBrackets = Source->AddFeesPrBrackets;
  AddFeesTaxDed = Source->AddFeesTaxDed;
  TFeesAssetClassesPr* own = AddFeesAssetClassesPr();
  own->Clear();
  if (auto* src = const_cast<TPortfolioFees*>(Source)->AddFeesAssetClassesPr())
    for (const auto& [uid, percent] : *src) own->AddOrSetValue(uid, percent);
}

// Rebuilds all pays from scratch, so running it again does not add up. Under a primary account no
// pays are built and the item ends up empty. The order matters: base fees first, then the
// deductible copy, then sales tax.
void TPortfolioFees::ApplyRate() {
  ClearPays();
  if (TaxDeduction) TaxDeduction->ClearPays();
  auto* parent = ItemAs<TPortfolio>(Parent());
  if (parent && !parent->IsPrimaryAccount()) {
    std::unique_ptr<TSharesList> payers;
    // Payers typed by hand replace the owners as the ones who bear the fee, in all years.
    if (!ManualPayers.empty() && md) {
      payers = std::make_unique<TSharesList>();
      payers->SetAsString(ManualPayers, md->Participants);
    }
    if (parent->Ownership && parent->Ownership->Pays())
      for (TPay* p : *parent->Ownership->Pays()) {
        // The clone brings the year and the shares of the ownership pay. Its allocation reference
        // is cleared, as it describes holdings and not a fee; the fee below is computed with the
        // original's reference.
        auto copy = p->Clone();
        copy->SetProps("");
        double fee = 0;
        // With PortFeeApplyAll the pays are still created, but with an amount of 0.
        if (!PortFeeApplyAll) {
          double value = p->NomVal();
          // When the fee is paid out of the account, a value stored for the year takes the place
          // of the ownership amount.
          if (parent->DEDUCTFEEFROMACC && PortfolioValues->Contains(p->Year()))
            value = PortfolioValues->GetVal(p->Year());
          fee = GetAddFeesValue(value, AddFeesType, AddFees, AddFeesPrBrackets, AddFeesFlat,
                                AddFeesAssetClassesPr(), p->Props());
        }
        copy->SetNomVal(fee);
        if (payers && payers->Count() > 0) {
          copy->Clear();
          copy->CopySharesFrom(payers.get());
        }
        AddPay(std::move(copy));
      }
    // The fee reaches the owners' accounts unless the account pays it out of itself.
    const bool withAccounts = !parent->DEDUCTFEEFROMACC || PortFeeApplyAll;
    if (oEntry) SetAccounts(withAccounts ? oEntry->Accounts : std::string());
  }
  // Copied before the sales tax is added, so the deductible pays hold the bare fee.
  if (TaxDeduction && AddFeesTaxDed && lPays)
    for (TPay* p : *lPays) TaxDeduction->AddPay(p->Clone());
  // Raises the amounts in place. This is correct only once per rebuild, which ClearPays at the top
  // ensures.
  if (fApplyHST && lPays)
    for (TPay* p : *lPays) p->SetNomVal(p->NomVal() + CalcHST(p->NomVal()));
  if (md && md->Product() == PROD_RJ) EnableAccount("B125s8860", AddFeesTaxDed);
  if (md && md->Product() == PROD_GQ) EnableAccount("T8s15pr", AddFeesTaxDed);
}

void TPortfolioFees::DecodeSpecProps() {
  TPortfolioBase::DecodeSpecProps();
  const TStringList& s = *lSpecProps;
  ManualPayers = s.Values("ManualPayers");
  PortfolioValues->SetAsString(s.Values("PortfolioValues"));
  fApplyHST = FiFlag(s, "ApplyHST");
  // Presence of the key is tested, not its value, so a stored rate of 0 is kept. Only a missing
  // key falls back to the province of the first payer.
  fHSTRate = s.IndexOfName("HSTRate") >= 0 ? FiNum(s, "HSTRate", 0) : GetInitHSTRate(nullptr);
}

// The keys must match those read in DecodeSpecProps. The rate is written even when it came from
// the province, so the next load takes it as stored.
void TPortfolioFees::EncodeSpecProps() {
  TPortfolioBase::EncodeSpecProps();
  TStringList& s = *lSpecProps;
  s.SetValue("ManualPayers", ManualPayers);
  s.SetValue("PortfolioValues", PortfolioValues->AsString());
  s.SetValue("ApplyHST", fApplyHST ? "1" : "0");
  s.SetValue("HSTRate", FloatToStrDot(fHSTRate));
}

// The first child is taken as the deductible copy. Without children the pointer is null and
// ApplyRate skips that part.
void TPortfolioFees::AfterLoaded() {
  TPortfolioBase::AfterLoaded();
  TaxDeduction = Children.Count() > 0 ? Children.Get(0) : nullptr;
}

// A new item starts with the general fee defaults, and its tax rate comes from the owners passed
// in, as it may have no pays yet.
void TPortfolioFees::AfterNewCreated(TSharesList* slOwners) {
  TPortfolioBase::AfterNewCreated(slOwners);
  AddFeesPrBrackets = PortFeeBrackets;
  AddFeesTaxDed = PortFeeTaxDed;
  AddFeesFlat = PortFeeFlat;
  fHSTRate = GetInitHSTRate(slOwners);
}

// ---------------------------------------------------------------------------------------------
// TPlanningFees

TItemClass TPlanningFees::ClassInfo() { return ItemClassOf(icl::TPlanningFees); }

void TPlanningFees::DecodeSpecProps() {
  TPortfolioFees::DecodeSpecProps();
  const TStringList& s = *lSpecProps;
  IncludeSegFunds = FiFlag(s, "IncludeSegFunds");
  IncludeTFSA = FiFlag(s, "IncludeTFSA");
  IncludeRRSPsRRIFs = FiFlag(s, "IncludeRRSPsRRIFs");
  // The key is shorter than the field's name. EncodeSpecProps writes the same short key, and the
  // two must stay equal or the setting is lost on reload.
  IncludeDCPsLIRAsLIFsLRIFs = FiFlag(s, "IncludeDCPsLIFsLRIFs");
}

void TPlanningFees::EncodeSpecProps() {
  TPortfolioFees::EncodeSpecProps();
  TStringList& s = *lSpecProps;
  s.SetValue("IncludeSegFunds", IncludeSegFunds ? "1" : "0");
  s.SetValue("IncludeTFSA", IncludeTFSA ? "1" : "0");
  s.SetValue("IncludeRRSPsRRIFs", IncludeRRSPsRRIFs ? "1" : "0");
  s.SetValue("IncludeDCPsLIFsLRIFs", IncludeDCPsLIRAsLIFsLRIFs ? "1" : "0");
}

// ---------------------------------------------------------------------------------------------
// TAggregatedFees

TAggregatedFees::TAggregatedFees(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TPortfolioFees(Key, Entry, ItemID, md) {}

TAggregatedFees::~TAggregatedFees() = default;

TItemClass TAggregatedFees::ClassInfo() { return ItemClassOf(icl::TAggregatedFees); }

// The ID is searched with a comma on both sides, so 12 does not match inside ",112,". The stored
// list therefore needs a leading and a trailing comma. An account is left out only when Visible is
// exactly "0"; a missing setting counts as visible.
bool TAggregatedFees::PortfolioIncluded(const TFinItem* Account) const {
  if (!Account) return false;
  const std::string list = lSpecProps->Values("PortList");
  if (list.find("," + std::to_string(Account->ItemID()) + ",") == std::string::npos) return false;
  return Account->SpecProps().Values("Visible") != "0";
}

// Built on the first call and then reused, so a later change of PortList or Visible does not reach
// a list already built. The accounts in it are borrowed.
TFinItemList* TAggregatedFees::PortList() {
  if (!fPortList) {
    fPortList = std::make_unique<TFinItemList>();
    if (md) {
      TFinItemList all;
      md->FindByClassInherits(&all, TPortfolio::ClassInfo(), false);
      for (int i = 0; i < all.Count(); ++i)
        if (PortfolioIncluded(all.Get(i))) fPortList->Add(all.Get(i));
    }
  }
  return fPortList.get();
}

// Must run before CalculateYear for the same year, which relies on the stored values and adds to
// the zeroed results. Accounts that pay the fee themselves are gathered in List without
// duplicates. The return value is always 0.
double TAggregatedFees::PrepareCalculationForYear(std::int32_t Year, TFinItemList* List) {
  TFinItemList* ports = PortList();
  for (int i = 0; i < ports->Count(); ++i) {
    auto* a = ItemAs<TPortfolio>(ports->Get(i));
    if (!a) continue;
    // Taken before the deduction is zeroed below, because ValueInYearForAggrFee adds the year's
    // earlier deduction back to the value.
    a->CalcValueInYearForAggrFee = a->ValueInYearForAggrFee(Year);
    a->SetAggrFeeInYear(Year, 0);
    a->SetAggrFeeDeductionInYear(Year, 0);
    if (a->fAggrFeeDeductFromAcc && List && List->IndexOf(a) < 0) List->Add(a);
  }
  return 0;
}

// Charges one fee on the summed value and splits it by account value and by party. With a fee of
// 1000 on accounts of 60000 and 40000, a party owning half of the first bears 0.5 * 1000 * 0.6 =
// 300 for it.
void TAggregatedFees::CalculateYear(std::int32_t Year, double& TaxDeductible, TDateTime Today) {
  TaxDeductible = 0;
  TFinItemList* ports = PortList();
  double total = 0;
  std::vector<TParty*> parties;
  for (int i = 0; i < ports->Count(); ++i) {
    auto* a = ItemAs<TPortfolio>(ports->Get(i));
    if (!a) continue;
    total += a->CalcValueInYearForAggrFee;
    // Fee payers are gathered only from accounts with a positive value, each party once, so nobody
    // is charged twice in the loop below.
    if (a->CalcValueInYearForAggrFee <= 0) continue;
    if (TSharesList* payers = a->FeePayers())
      for (int k = 0; k < payers->Count(); ++k) {
        TParty* party = payers->Get(k)->Party;
        if (party && std::find(parties.begin(), parties.end(), party) == parties.end())
          parties.push_back(party);
      }
  }
  // Guards the division by total below. TaxDeductible is already 0 at this point.
  if (total <= 0 || !md) return;
  const std::string taxDedAccount = md->Product() == PROD_KX ? "TD_FEE" : "";
  double hst = 0;
  const double fee = GetManagementFee("", hst, total);
  const std::string ownAccount = oEntry ? std::to_string(oEntry->EntryID) : std::string();
  for (TParty* x : parties) {
    double deductible = 0, toPay = 0;
    for (int i = 0; i < ports->Count(); ++i) {
      auto* a = ItemAs<TPortfolio>(ports->Get(i));
      if (!a) continue;
      const double pct = a->PercentInValueInYearForAggrFee(Year, x->ID);
      const double part = a->CalcValueInYearForAggrFee / total;
      const double s = pct * fee * part;
      const double h = pct * hst * part;
      // Only the fee itself is deductible; its sales tax h is left out.
      if (a->fAggrFeeTaxDeductible) deductible += s;
      // A fee taken from the account is kept as the account's deduction, added up over the
      // parties. For the primary account and entry 948 it is paid like an ordinary expense
      // instead.
      if (a->fAggrFeeDeductFromAcc) {
        const std::int32_t id = a->Entry() ? a->Entry()->EntryID : 0;
        if ((md && id == md->PrimaryAccountEntryID()) || id == 948)
          toPay += s + h;
        else
          a->SetAggrFeeDeductionInYear(Year, a->GetAggrFeeDeductionInYear(Year) + s + h);
      } else {
        toPay += s + h;
      }
      // Adds up party by party, which is why PrepareCalculationForYear has to reset the year
      // first.
      a->SetAggrFeeInYear(Year, a->GetAggrFeeInYear(Year) + s + h);
    }
    // The account name is set for PROD_KX only, so for other products nothing is posted and
    // TaxDeductible stays 0.
    if (deductible > 0 && !taxDedAccount.empty()) {
      md->Balance->SummOrAdd(taxDedAccount, Year, x->ID, deductible);
      TaxDeductible += deductible;
    }
    if (toPay > 0) {
      // The current year is charged for the months left, the present one included: in April 9 of
      // 12 months count.
      if (Year == YearOf(CurDate)) toPay = toPay * (13 - MonthOf(Today)) / 12;
      md->Balance->SummOrAdd("E1", Year, x->ID, toPay);
      md->Balance->SummOrAdd("E1_PMF", Year, x->ID, toPay);
      // Adding 0 fetches or creates the dated entry, and the party's amount is then put into it.
      if (!ownAccount.empty())
        if (TAccountDate* d = md->Balance->SummOrAddDate(ownAccount, Year, x->ID, 0)) d->SetVal(x->ID, toPay);
    }
  }
}

// Links the new item to its parent account; BeforeDelete undoes the link.
void TAggregatedFees::AfterNewCreated(TSharesList* slOwners) {
  TPortfolioFees::AfterNewCreated(slOwners);
  if (auto* p = ItemAs<TPortfolio>(Parent())) p->AggreatedFee = this;
}

void TAggregatedFees::BeforeDelete() {
  // The link is cleared only if it still points to this item, so another aggregated fee set on the
  // account keeps its place. Left uncleared, it would point to a deleted item.
  if (auto* p = ItemAs<TPortfolio>(Parent()); p && p->AggreatedFee == this) p->AggreatedFee = nullptr;
  TPortfolioFees::BeforeDelete();
}

// ---------------------------------------------------------------------------------------------
// The account's side

void TPortfolio::CalculateManagementFee() {
  // Only children with a positive entry ID are run. Unlike in the two searches below, excluded and
  // aggregated fee items are not filtered out.
  for (TFinItem* c : Children)
    if (auto* f = ItemAs<TPortfolioFees>(c); f && f->Entry() && f->Entry()->EntryID > 0) f->ApplyRate();
}

// Returns the first match in child order and null when there is none. Aggregated fees are passed
// over, since they cover several accounts.
TFinItem* TPortfolio::FindManagementFeeChild() const {
  for (TFinItem* c : Children)
    if (auto* f = ItemAs<TPortfolioFees>(c); f && f->Entry() && f->Entry()->EntryID > 0 && !f->isExclude() &&
                                             !ItemAs<TAggregatedFees>(c))
      return c;
  return nullptr;
}

// Applies the same test as FindManagementFeeChild but gathers all matches. List is emptied first,
// so earlier content is lost.
void TPortfolio::FindManagementFeeChildren(TFinItemList& List) const {
  List.Clear();
  for (TFinItem* c : Children)
    if (auto* f = ItemAs<TPortfolioFees>(c); f && f->Entry() && f->Entry()->EntryID > 0 && !f->isExclude() &&
                                             !ItemAs<TAggregatedFees>(c))
      List.Add(c);
}

bool TPortfolio::FeeCanBeTaxDeductable() const {
  const std::int32_t id = oEntry ? oEntry->EntryID : 0;
  return id == 2232 || (md && id == md->PrimaryAccountEntryID());
}

// Gives the base for the aggregated fee. The primary account uses its present value in the current
// year and the prior year's value later; other accounts use the year's own value. Negative yearly
// values count as 0.
double TPortfolio::ValueInYearForAggrFee(std::int32_t Year) {
  const std::int32_t cal = YearOf(CurDate);
  const bool primary = oEntry && md && oEntry->EntryID == md->PrimaryAccountEntryID();
  double v = 0;
  if (!primary) {
    v = std::max(0.0, ValueInYear(Year));
  } else {
    v = Year == cal ? fValue : std::max(0.0, ValueInYear(Year - 1));
  }
  double ded = GetAggrFeeDeductionInYear(Year);
  // The deduction is added back so the fee does not shrink its own base. In the current year only
  // the remaining months count: in June 1200 becomes 1200 * 7 / 12 = 700.
  if (Year == cal) ded = ded * (13 - MonthOf(CurDate)) / 12;
  return v + ded;
}

// Returns a fraction, so a share of 40 gives 0.4. For the primary account the year steps back as
// in ValueInYearForAggrFee, so shares and value come from the same year. Without an ownership pay
// the result is 0.
double TPortfolio::PercentInValueInYearForAggrFee(std::int32_t Year, std::int32_t PartyID) {
  const bool primary = oEntry && md && oEntry->EntryID == md->PrimaryAccountEntryID();
  if (primary && Year > YearOf(CurDate)) --Year;
  const TPay* p = Ownership ? Ownership->PayByYear(Year) : nullptr;
  return p ? p->ShareVal(PartyID) / 100 : 0;
}

double TPortfolio::GetAggrFeeInYear(std::int32_t Year) const { return fAggrFee->GetVal(Year); }
double TPortfolio::GetAggrFeeDeductionInYear(std::int32_t Year) const { return fAggrFeeDeduction->GetVal(Year); }
void TPortfolio::SetAggrFeeInYear(std::int32_t Year, double Value) { fAggrFee->PutVal(Year, Value); }
void TPortfolio::SetAggrFeeDeductionInYear(std::int32_t Year, double Value) {
  fAggrFeeDeduction->PutVal(Year, Value);
}

// Writes one entry per year, each closed by "|", so positions in both strings follow Years.
// Returns true if some year has a fee above 0.
bool TPortfolio::GetAggFeesValuesStrings(const std::vector<std::int32_t>& Years, std::string& PresentValue,
                                         std::string& Nominal, const std::vector<TParty*>& Parties) {
  PresentValue.clear();
  Nominal.clear();
  bool any = false;
  const TFinItem* fee = FindManagementFeeChild();
  for (const std::int32_t y : Years) {
    const TPay* base = TotalValue ? TotalValue->PayByYear(y) : nullptr;
    // Shares for the aggregated fee come from the total value, or from ownership where that has no
    // pay for the year. The account's own fee is split by its own payers instead.
    if (!base && Ownership) base = Ownership->PayByYear(y);
    const TPay* feePay = fee ? fee->PayByYear(y) : nullptr;
    double sum = 0;
    for (const TParty* party : Parties) {
      if (!party) continue;
      if (base) sum += base->ShareVal(party) * GetAggrFeeInYear(y) / 100;
      if (feePay) sum += feePay->Val() * feePay->ShareVal(party) / 100;
    }
    // Sums above 1 are rounded to whole units and smaller ones to two decimals: 12.4 becomes 12,
    // 0.456 becomes 0.46.
    sum = sum > 1 ? std::round(sum) : RoundToDecimals(sum, 2);
    if (sum > 0) any = true;
    Nominal += FloatToStrDot(sum) + "|";
    // Discounts the already rounded sum by the inflation rates, counted from the year after the
    // current one. Without a model the sum is used as it is. The result is cut, not rounded, to a
    // whole number.
    const double pv = md ? DiscountByValueOverTime(YearOf(CurDate) + 1, y, &md->InflRate(), sum) : sum;
    PresentValue += FloatToStrDot(std::trunc(pv)) + "|";
  }
  return any;
}

// Fee and deduction are cleared together, for all years, since CalculateYear fills them side by
// side.
void TPortfolio::ClearAggrFeeDeduction() {
  fAggrFee->Clear();
  fAggrFeeDeduction->Clear();
}

}  // namespace zq
