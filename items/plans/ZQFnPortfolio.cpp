// The account bases' settings, the automatic-transfer-in child and the investment account item:
// creation, settings, role children, editing reactions and the small queries.
#include "items/plans/ZQFnPortfolio.h"

#include <cmath>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Config.h"
#include "items/core/ZQFnItemProps.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "portfolio/ZQPTTools_Alloc.h"

namespace zq {

namespace {

// A number setting; missing, unreadable or not finite reads as Def.
double PfNum(const TStringList& s, const std::string& Key, double Def) {
  // The finite test is needed because text can parse without error to infinity or NaN, which would
  // then spread through every sum the setting enters.
  const double v = StrToFloatDefDot(s.Values(Key), Def);
  return std::isfinite(v) ? v : Def;
}

// A flag setting written as an integer: anything but 0 is set; missing or unreadable reads as Def.
bool PfFlag(const TStringList& s, const std::string& Key, bool Def) {
  return StrToIntDef(s.Values(Key), Def ? 1 : 0) != 0;
}

// Writes the form PfFlag reads back, so a flag survives an encode and decode unchanged.
std::string PfBool(bool v) { return v ? "1" : "0"; }

// An inheritance test, so items of a derived class pass too; a nil item or one without a class
// gives false.
bool PfIsClass(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}

// 0 stands for no item or no entry. BindRole gives 0 no role, so such a child can still be bound
// by its name or class.
std::int32_t PfClassNo(const TFinItem* Item) {
  return Item && Item->Entry() ? Item->Entry()->ItemClassNo : 0;
}

// Replaces the first occurrence of What by With (case-sensitive).
std::string PfReplaceFirst(const std::string& s, const std::string& What, const std::string& With) {
  // An empty What would be found at position 0 and With would be put in front of the text, so it
  // is turned away first.
  if (What.empty()) return s;
  const std::size_t at = s.find(What);
  if (at == std::string::npos) return s;
  return s.substr(0, at) + With + s.substr(at + What.size());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TPortfolioBase

TPortfolioBase::TPortfolioBase(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinItem(Key, Entry, ItemID, md) {}

TPortfolioBase::~TPortfolioBase() = default;

TItemClass TPortfolioBase::ClassInfo() { return ItemClassOf(icl::TPortfolioBase); }

// Without a model a stored 0 is returned as it is, so a caller that divides by the rate has to
// allow for 0.
double TPortfolioBase::USCNDRate() const {
  if (fUSCNDRate == 0 && md) return md->USRate;
  return fUSCNDRate;
}

// The comparison is exact: a value that differs from the model's rate in the last digit is kept as
// the account's own and no longer follows the model. Without a model the value is stored as given.
void TPortfolioBase::SetUSCNDRate(double Value) {
  fUSCNDRate = md && Value == md->USRate ? 0 : Value;
}

TDateTime TPortfolioBase::GetStatementDate() const { return fStatementDate; }

// The returned object belongs to the account and is freed by the next DecodeSpecProps, so the
// pointer must not be kept across a reload of the settings.
TFeesAssetClassesPr* TPortfolioBase::AddFeesAssetClassesPr() {
  if (!fAddFeesAssetClassesPr) {
    fAddFeesAssetClassesPr = std::make_unique<TFeesAssetClassesPr>();
    ReadFeesAssetClasses(lSpecProps->Values("AddFeesAssetClasses"), *fAddFeesAssetClassesPr);
  }
  return fAddFeesAssetClassesPr.get();
}

void TPortfolioBase::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TStringList& s = *lSpecProps;
  fStatementDate = PfNum(s, "StatementDate", CurDate);
  AddFees = PfNum(s, "AddFees", 0);
  const int type = StrToIntDef(s.Values("AddFeesPr"), 0);
  // The range is tested before the cast, so that a stored number outside the enumeration, such as
  // 7 or -1, reads as PFT_DLR and not as an enumerator that does not exist.
  AddFeesType = type >= PFT_DLR && type <= PFT_ASSETCLASS ? TFeesType(type) : PFT_DLR;
  AddFeesPrBrackets = s.Values("AddFeesPrBr");
  AddFeesTaxDed = PfFlag(s, "AddFeesTaxDed", PortFeeTaxDed);
  ACBValue = PfNum(s, "PortACB", 0);
  fUSCNDRate = PfNum(s, "CURate", 0);
  ConvertOnImport = PfFlag(s, "ConvertOnImport", false);
  AddFeesFlat = PfFlag(s, "AddFeesFlat", true);
  // The asset-class percents are read again on their next use.
  fAddFeesAssetClassesPr.reset();
}

void TPortfolioBase::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  TStringList& s = *lSpecProps;
  s.SetValue("StatementDate", FloatToStrDot(fStatementDate));
  s.SetValue("AddFees", FloatToStrDot(AddFees));
  s.SetValue("AddFeesPr", std::to_string(int(AddFeesType)));
  s.SetValue("AddFeesPrBr", AddFeesPrBrackets);
  s.SetValue("AddFeesTaxDed", PfBool(AddFeesTaxDed));
  s.SetValue("PortACB", FloatToStrDot(ACBValue));
  s.SetValue("CURate", FloatToStrDot(fUSCNDRate));
  s.SetValue("ConvertOnImport", PfBool(ConvertOnImport));
  s.SetValue("AddFeesFlat", PfBool(AddFeesFlat));
  // Percents that were not read since the last decode are not in memory; their text is then left
  // as it stands, and nothing is lost by encoding.
  if (fAddFeesAssetClassesPr)
    s.SetValue("AddFeesAssetClasses", WriteFeesAssetClasses(*fAddFeesAssetClassesPr));
}

void TPortfolioBase::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  // A new account starts with the flag on, while a stored one without a "ConvertOnImport" line
  // reads as off in DecodeSpecProps. The default here therefore does not reach older settings.
  ConvertOnImport = true;
}

// ---------------------------------------------------------------------------------------------
// TPortTransIn

TItemClass TPortTransIn::ClassInfo() { return ItemClassOf(icl::TPortTransIn); }

namespace {

// Tells whether a pay's text is made of the payers' fields. Text beginning with "TFSE" is left
// alone both ways; text beginning with "TransKX" is split among the payers on reading but is not
// rebuilt from them on writing, so the pay keeps it.
bool PfTransInOwnProps(const std::string& Props, bool Encoding) {
  if (Props.rfind("TFSE", 0) == 0) return false;
  return !(Encoding && Props.rfind("TransKX", 0) == 0);
}

// A number outside 0..255 takes the default instead of wrapping: 300 for "Month" gives 12, where a
// bare cast would give 44.
std::uint8_t PfByte(const TStringList& s, const std::string& Key, int Def) {
  const int v = StrToIntDef(s.Values(Key), Def);
  return v >= 0 && v <= 255 ? std::uint8_t(v) : std::uint8_t(Def);
}

}  // namespace

void TPortTransIn::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TStringList& s = *lSpecProps;
  isContribCash_old = PfByte(s, "ContribCash", 0);
  isAutoContrib = PfByte(s, "AutoContrib", 0);
  Freq = PfByte(s, "Freq", 0);
  Month = PfByte(s, "Month", 12);
  if (!lPays) return;
  for (TPay* p : *lPays) {
    if (!PfTransInOwnProps(p->Props(), false)) continue;
    std::string rest = p->Props();
    // Fields go to payers by position, so the payers must stand in the order they had when
    // EncodeSpecProps wrote the text.
    for (int i = 0; i < p->Count(); ++i) p->Get(i)->Props = ExtractToken(rest, ";");
  }
}

void TPortTransIn::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  TStringList& s = *lSpecProps;
  s.SetValue("ContribCash", std::to_string(isContribCash_old));
  s.SetValue("AutoContrib", std::to_string(isAutoContrib));
  s.SetValue("Freq", std::to_string(Freq));
  s.SetValue("Month", std::to_string(Month));
  if (!lPays) return;
  for (TPay* p : *lPays) {
    if (!PfTransInOwnProps(p->Props(), true)) continue;
    std::string props;
    // The separator is written even after empty props, which keeps the later payers in their
    // places: "a", nothing and "b" give "a;;b;".
    for (int i = 0; i < p->Count(); ++i) props += p->Get(i)->Props.str() + ";";
    p->SetProps(props);
  }
}

// ---------------------------------------------------------------------------------------------
// TPortfolio: creation and settings

TPortfolio::TPortfolio(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TPortfolioBaseShares(Key, Entry, ItemID, md) {
  DefShare = adsNormal;
  // The holder is given the account's own settings list and later decodes and encodes without
  // being passed it again. The list object must therefore stay the same one for the account's
  // life; its content may be replaced.
  SPBankAccount = std::make_unique<TSPBankAccount>(lSpecProps.get());
  NetCash = std::make_unique<TIndDblList>();
  fAggrFeeDeduction = std::make_unique<TIndDblList>();
  fAggrFee = std::make_unique<TIndDblList>();
  PA = std::make_unique<TPortAllocation>();
  PA->UID = 0;
}

TPortfolio::~TPortfolio() = default;

TItemClass TPortfolio::ClassInfo() { return ItemClassOf(icl::TPortfolio); }

void TPortfolio::DecodeSpecProps() {
  TPortfolioBaseShares::DecodeSpecProps();
  SPBankAccount->DecodeSpecProps();
  const TStringList& s = *lSpecProps;
  // The default is -1 and not 0, because 0 is a genuine fixed rate while a negative one leaves the
  // returns to the allocation.
  Rate = PfNum(s, "RATE", -1);
  ChargeInterest = PfFlag(s, "ChargeInterest", false);
  ChargeInterestPercent = PfNum(s, "ChargeInterestPercent", 0);
  UnrealizedGains = PfNum(s, "UnGain", 0);
  IsBankingAccount = PfFlag(s, "IsBankingAccount", false);
  // Only the exact text "Yes" sets this flag; unlike the flags around it, "1" reads as false.
  DEDUCTFEEFROMACC = s.Values("DEDUCTFEEFROMACC") == "Yes";
  CGOverTime->SetAsString(s.Values("CGOverTime"));
  ItemASSETAUTOWD = PfFlag(s, "ASSETAUTOWD", false);
  ItemRETAUTOWD = PfFlag(s, "RETAUTOWD", false);
  WDSTART = StrToIntDef(s.Values("WDSTART"), 0);
  MaxCredit = PfNum(s, "MaxCredit", 0);
  fAggrFeeTaxDeductible = PfFlag(s, "AggrFeeTaxDeductible", false);
  fAggrFeeDeductFromAcc = PfFlag(s, "AggrFeeDeductFromAcc", false);
  GrowByYears = s.Values("GrowByYears");
}

void TPortfolio::EncodeSpecProps() {
  TPortfolioBaseShares::EncodeSpecProps();
  SPBankAccount->EncodeSpecProps(md && md->ClearPersonalDataZOLT());
  TStringList& s = *lSpecProps;
  s.SetValue("RATE", FloatToStrDot(Rate));
  s.SetValue("ChargeInterest", PfBool(ChargeInterest));
  s.SetValue("ChargeInterestPercent", FloatToStrDot(ChargeInterestPercent));
  s.SetValue("UnGain", FloatToStrDot(UnrealizedGains));
  s.SetValue("IsBankingAccount", PfBool(IsBankingAccount));
  // "Yes" only when set; no line at all otherwise. A line that stays keeps its position.
  s.SetValue("DEDUCTFEEFROMACC", DEDUCTFEEFROMACC ? "Yes" : "");
  s.SetValue("CGOverTime", CGOverTime->AsString());
  s.SetValue("ASSETAUTOWD", PfBool(ItemASSETAUTOWD));
  s.SetValue("RETAUTOWD", PfBool(ItemRETAUTOWD));
  s.SetValue("WDSTART", std::to_string(WDSTART));
  s.SetValue("MaxCredit", FloatToStrDot(MaxCredit));
  s.SetValue("AggrFeeTaxDeductible", PfBool(fAggrFeeTaxDeductible));
  s.SetValue("AggrFeeDeductFromAcc", PfBool(fAggrFeeDeductFromAcc));
  s.SetValue("GrowByYears", GrowByYears);
}

// ---- role children ----

void TPortfolio::BindRole(TFinItem* c) {
  // The class number decides first; a child it does not settle goes through the tests after the
  // switch, where the first match wins. When two children fit the same role, the later one in
  // Children replaces the earlier.
  const std::int32_t no = PfClassNo(c);
  const TEntry* e = c->Entry();
  const std::string hint = e ? e->fHint : std::string();
  const bool personal = md && md->IsPersonal();
  switch (no) {
    case -1: Ownership = c; return;
    case -2: OwnershipNext = c; return;
    case -3: Holdings = c; return;
    case -4: Interest = c; return;
    case -5: Dividends = c; return;
    case -6: PaidValues = c; return;
    case -7: ChargedInterest = c; return;
    case -11: Contrib = c; return;
    case -51: TaxContrib = c; return;
    case -13: Withdraw = c; return;
    // Two class numbers lead to the same role, so the field does not tell which kind of child is
    // bound; TransInItem checks the type.
    case -21:
    case 175: TransIn = c; return;
    case -45: TransInCash = c; return;
    case -52: TransInContrib = c; return;
    case -23: ValueBeforeAutoPD = c; return;
    case -24: TotalValue = c; return;
    case -53: PortFees = c; return;
    case -58:
      // In a model that is not personal this child is not bound here and goes on to the tests
      // below.
      if (personal) {
        PortFeesTaxDed = c;
        return;
      }
      break;
    default: break;
  }
  // The order matters: a child that meets several of these tests gets the first role only. Name
  // and hint are compared exactly, so changing either text unbinds the role.
  if (c->FName == "BeforeWithdrawalOwnership") BeforeWithdrawalOwnership = c;
  else if (hint == "Turnover rate") TurnoverRate = c;
  else if (e && e->EntryType && e->EntryType->ID == 47) Beneficiaries = c;
  else if (hint == "Return of Capital") RetCap = c;
  else if (no == -56) AdditionalSavings = c;
  else if (PfIsClass(c, icl::TGMWP)) GMWB = c;
  else if (no == -64) TotalValueNeg = c;
  else if (hint == "DeemedCG") DeemedCG = c;
  else if (no == -65) TotalValuePos = c;
  else if (no == -8995) IndividualParts = c;
  else if (no == 213) FundEmployeeIncome = c;
  else if (PfIsClass(c, icl::TAggregatedFees)) AggreatedFee = c;
}

void TPortfolio::AfterLoaded() {
  TPortfolioBaseShares::AfterLoaded();
  // Every role is cleared before binding, so that a child that has gone leaves nil and not a
  // pointer to a freed item. A role field added to BindRole has to be added here as well.
  Ownership = OwnershipNext = Holdings = Interest = Dividends = PaidValues = ChargedInterest = nullptr;
  Contrib = TaxContrib = Withdraw = TransIn = TransInCash = TransInContrib = nullptr;
  ValueBeforeAutoPD = TotalValue = PortFees = PortFeesTaxDed = BeforeWithdrawalOwnership = nullptr;
  TurnoverRate = Beneficiaries = RetCap = AdditionalSavings = GMWB = TotalValueNeg = nullptr;
  DeemedCG = TotalValuePos = IndividualParts = FundEmployeeIncome = AggreatedFee = nullptr;
  lTransOut.reset();
  for (TFinItem* c : Children) BindRole(c);
}

TFinItemList* TPortfolio::TransOut() {
  // The exclusion is tested while the list is gathered. AfterLoaded and the edit of a transfer-out
  // child free the list, so the pointer returned must not be held across either.
  if (!lTransOut) {
    lTransOut = std::make_unique<TFinItemList>();
    for (TFinItem* c : Children)
      if (PfClassNo(c) == -22 && !c->isExclude()) lTransOut->Add(c);
  }
  return lTransOut.get();
}

TPortTransIn* TPortfolio::TransInItem() const { return ItemAs<TPortTransIn>(TransIn); }

// ---- the account's virtual operations ----

void TPortfolio::InitAllcoation() {
  // The default that begins with "1" is the form FinishEdit takes as basic, so an account that is
  // not primary starts out with its panel 43 entries hidden.
  const std::string ref = IsPrimaryAccount() ? "5|0|0|" : "1|0|0|0";
  CURHOLD = ref;
  // The pays are reached through the virtual GetOwnership and not the Ownership field, so a class
  // that keeps its references elsewhere gets them reset there.
  if (TFinItem* own = GetOwnership(); own && own->Pays())
    for (TPay* p : *own->Pays()) p->SetProps(ref);
}

void TPortfolio::SetValue(double Value) {
  fValue = Value;
  if (Ownership) Ownership->fValue = Value;
  if (OwnershipNext) OwnershipNext->fValue = Value;
  // This comes last, so that the projection runs with the account and both ownership children
  // already holding the same value.
  CalcRates(true);
}

// Force is ignored here: the projection runs on each call.
void TPortfolio::CalcRates(bool) { ApplyRate(); }

double TPortfolio::GetTransferInValue(std::int32_t, double& GrowAmount, double& GovAmount) {
  GrowAmount = GovAmount = 0;
  return 0;
}

double TPortfolio::GetTransferOutValue(std::int32_t, double& GrowAmount, double& GovAmount, double) {
  GrowAmount = GovAmount = 0;
  return 0;
}

double TPortfolio::SetAutoContribForParty(std::int32_t Year, TParty* Party, double Amount) {
  if (!md || !md->isQuickPlan || !Party || !TransIn || !TransIn->Pays()) return 0;
  // An account takes automatic contributions for its own party only; for another party nothing is
  // written and 0 is returned.
  if (Party->ID != GetPartyId()) return 0;
  TPay* pay = TransIn->PayByYear(Year);
  if (!pay) {
    auto made = std::make_unique<TPay>(Year);
    made->AddShare(Party, 100);
    // The plain pointer is taken before the move, because made is empty afterwards.
    pay = made.get();
    TransIn->AddPay(std::move(made));
  }
  // The amount replaces what the year had, so repeated calls do not add up. A pay that was already
  // there keeps its payers; just a newly made one is given wholly to Party.
  pay->SetNomVal(Amount);
  return Amount;
}

void TPortfolio::ClearAutoContrib() {
  if (TransIn) TransIn->ClearPays();
}

double TPortfolio::GetContibutionsVal(std::int32_t Year) {
  // This reads Val, while the automatic transfers below are read as nominal values; the two should
  // not be summed without bringing them to the same terms.
  const TPay* p = AdditionalSavings ? AdditionalSavings->PayByYear(Year) : nullptr;
  return p ? p->Val() : 0;
}

double TPortfolio::GetAutoTransValByYear(std::int32_t Year) {
  return TransIn ? TransIn->NomValByYear(Year) : 0;
}

bool TPortfolio::TransValByYearExists(std::int32_t Year) {
  return TransIn && TransIn->PayByYearExists(Year);
}


double TPortfolio::GetMaxWithdrawalsForOptimizedIncome(std::int32_t, double MaxIncome, double MaxWithdrawal) {
  return std::min(MaxIncome, MaxWithdrawal);
}

double TPortfolio::GetCurrentYearWithdrawals() { return 0; }

double TPortfolio::GetCurrentYearContributions() {
  return TransIn ? TransIn->NomValByYear(CurYear) : 0;
}

void TPortfolio::OnAdjustWithdrawal(TPay*) {}

double TPortfolio::SellToEstateValue(std::int32_t, std::int32_t) { return 0; }

void TPortfolio::DistributeAutoWithdrawals(TPay*, double&, double&, double&, double, double, double) {}

double TPortfolio::GetPastContrib() { return fValue; }
double TPortfolio::GetPastPrincAddByGov() { return 0; }
double TPortfolio::GetPastWithdrawals() { return 0; }
std::int32_t TPortfolio::LastPrincAddByGovYear() { return -1; }


TSharesList* TPortfolio::FeePayers() { return ItemOwners.get(); }

// ---- account members ----

void TPortfolio::AssignPortfolioProps(TPortfolio* Source) {
  // Copying an account onto itself would halve its own credit limit at the end, so that case is
  // refused along with nil.
  if (!Source || Source == this) return;
  // The settings are copied whole except the UID: two items of a model never share one.
  const std::string uid = lSpecProps->Values("UID");
  lSpecProps->Assign(*Source->lSpecProps);
  lSpecProps->SetValue("UID", uid);
  // The fields are rebuilt from the copied text. The value, CURHOLD and credit limit are set after
  // this, since decoding later would overwrite at least the limit.
  DecodeSpecProps();
  const std::string current =
      Source->Ownership ? Source->Ownership->SpecProps().Values("CurrentOwnership") : std::string();
  if (!current.empty() && md) {
    TSharesList shares;
    shares.SetAsString(current, md->Participants);
    // The party's percent is applied to the source's value: 60 percent of 50000 gives 30000.
    fValue = shares.ShareVal(GetPartyId()) / 100 * Source->fValue;
    // The copied settings may still carry the source's whole "CV", so the party's part is written
    // over it.
    lSpecProps->SetValue("CV", FloatToStrDot(fValue));
  } else {
    fValue = Source->fValue;
  }
  CURHOLD = Source->CURHOLD;
  // Pays are matched by year and only their props are copied; the values stay, and a year the
  // source lacks keeps its own reference.
  if (Ownership && Ownership->Pays() && Source->Ownership)
    for (TPay* p : *Ownership->Pays())
      if (const TPay* sp = Source->Ownership->PayByYear(p->Year())) p->SetProps(sp->Props());
  // A source limit of 10000 leaves 5000 here. Only the field is halved; the settings text takes it
  // at the next EncodeSpecProps.
  MaxCredit = Source->MaxCredit / 2;
}

void TPortfolio::SetSharesAsString() {
  // Each record has room for one saved state, so a second save replaces the first and saves cannot
  // be nested.
  for (int i = 0; i < Shares.Count(); ++i) Shares.Get(i)->SetAsString();
}

void TPortfolio::LoadSharesFromAsString() {
  for (int i = 0; i < Shares.Count(); ++i) Shares.Get(i)->LoadFromAsString();
}

TFinItem* TPortfolio::FindPortMF() const {
  for (TFinItem* c : Children)
    if (PfIsClass(c, icl::TPMF) && !c->isExclude()) return c;
  return nullptr;
}

void TPortfolio::SetIndividualPartForPartyInYear(std::int32_t Year, TParty* Party, double Value) {
  if (!IndividualParts) return;
  TPay* p = IndividualParts->PayByYearEx(Year);
  if (!p) return;
  // The year's pay is set anew, with one payer at 100 percent, so a call for another party in the
  // same year replaces the earlier one.
  p->Clear();
  p->SetNomVal(Value);
  p->AddShare(Party, 100);
}

bool TPortfolio::HaveNonZiroContribYear(std::int32_t PartyID) const {
  // The switch comes first: percents left behind while contributions are off do not count. After
  // that one positive percent is enough, be it the general one or that of a single year.
  if (!ContribChecked(PartyID)) return false;
  if (ContribPercent(PartyID) > 0) return true;
  for (int i = 0; i < fContribPercentByYear->Count(); ++i)
    if (fContribPercentByYear->Items(i)->Val > 0) return true;
  return false;
}


// ---- overrides ----

void TPortfolio::Assign(const TFinItem* fiSrc) {
  TPortfolioBaseShares::Assign(fiSrc);
  const auto* src = ItemAs<TPortfolio>(fiSrc);
  // A source of another class has been handled by the base alone, as it has no allocation
  // references to give.
  if (!src || src == this) return;
  CURHOLD = src->CURHOLD;
  if (Ownership && Ownership->Pays() && src->Ownership)
    for (TPay* p : *Ownership->Pays())
      if (const TPay* sp = src->Ownership->PayByYear(p->Year())) p->SetProps(sp->Props());
}

void TPortfolio::BeforeDelete() {
  if (md) {
    TFinItemList fees;
    md->FindByClassInherits(&fees, ItemClassOf(icl::TAggregatedFees), true);
    // Each aggregated fee item in the model is told to clear its list, whether or not it refers to
    // this account, and this happens before the base's deletion steps.
    for (int i = 0; i < fees.Count(); ++i)
      if (auto* f = ItemAs<TAggregatedFees>(fees.Get(i))) f->ClearPortList();
  }
  TPortfolioBaseShares::BeforeDelete();
}

bool TPortfolio::FinishEdit() {
  // The base's answer is what the caller gets; the steps below run even when it is false.
  const bool result = TPortfolioBaseShares::FinishEdit();
  if (Ownership) {
    Ownership->BenefsToStr();
    SaveOwnership(nullptr);
  }
  const TFinItem* own = GetOwnership();
  // Without a pay for the current year the account does not count as basic, and the entries below
  // are marked visible.
  const TPay* pay = own ? own->PayByYear(YearOf(ToFinDate(CurDate))) : nullptr;
  const bool basic = pay && pay->Props().rfind("1", 0) == 0;
  if (oEntry)
    for (int i = 0; i < oEntry->Children.Count(); ++i) {
      const TEntry* ce = oEntry->Children.Get(i);
      // The mark is kept in the account's settings under the child entry's ID: for an entry 500
      // the key is "500_VISIBLE".
      if (ce && ce->Panel == 43)
        lSpecProps->SetValue(std::to_string(ce->EntryID) + "_VISIBLE", basic ? "0" : "1");
    }
  return result;
}

void TPortfolio::AfterChildEdit(TFinItem* FinItem) {
  TPortfolioBaseShares::AfterChildEdit(FinItem);
  if (!FinItem) return;
  // The edit may have changed whether the child is excluded, so the list is gathered again on its
  // next read.
  if (PfClassNo(FinItem) == -22) lTransOut.reset();
  const std::int32_t id = FinItem->Entry() ? FinItem->Entry()->EntryID : 0;
  if (id == -8985 || id == 2136 || id == -9309) {
    const std::string name = FName;
    // Only the first occurrence of the standard name is exchanged, so text the user put around it
    // stays, and a name without it is set again unchanged. SetName is virtual: on a joint account
    // the new name goes on to the principals' accounts.
    SetName(IsBankingAccount ? PfReplaceFirst(name, MainBankInvestmentAccountName, MainBankAccountName)
                             : PfReplaceFirst(name, MainBankAccountName, MainBankInvestmentAccountName));
  }
}

void TPortfolio::AfterNewCreated(TSharesList* slOwners) {
  // ShiftDate already ends in a projection, but with the allocation not yet set; the CalcRates
  // below repeats it once InitAllcoation has written the references.
  ShiftDate(ToFinDate(CurDate), fdtEnd, nullptr, false);
  TPortfolioBaseShares::AfterNewCreated(slOwners);
  if (Ownership) {
    Ownership->ClearBenefsX();
    Ownership->BenefsToStr();
  }
  InitAllcoation();
  CalcRates(true);
  NotifyEdit();
}

void TPortfolio::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  // A period that would end before it starts shrinks to its end date.
  if (AEnd < AStart) AStart = AEnd;
  // The old start has to be saved before SetdtStart, as the mortgages below are placed by their
  // distance from it.
  const TDateTime oldStart = fdtStart;
  fStatus.Include(isDirty);
  SetdtStart(AStart);
  SetdtEnd(AEnd);
  AdjustPays(Ownership ? Ownership->BenefsAct() : nullptr, SoftMode, false);
  for (TFinItem* c : Children) {
    // The child that caused the shift is passed over, so the change is not sent back to it.
    if (c == CausedBy) continue;
    if (PfIsClass(c, icl::TMortgage)) {
      // A mortgage keeps its distance from the account's start, up to the end date: one beginning
      // 3 years after the old start begins 3 years after the new one.
      TDateTime start = std::min(AStart + (c->dtStart() - oldStart), AEnd);
      // When the account starts today or later, a mortgage that began before it is moved up to the
      // account's start; with an earlier account start it may keep its lead.
      if (AStart >= CurDate && start < AStart) start = AStart;
      c->ShiftDate(start, AEnd, CausedBy, SoftMode);
    } else {
      c->ShiftDate(AStart, AEnd, CausedBy, SoftMode);
    }
  }
  // The projection waits until the account, its pays and its children all have their new dates.
  CalcRates(true);
}

double TPortfolio::GetNowValue(bool Refresh) {
  if (Refresh) ApplyRate();
  // The result comes from the settings text and not from fValue. Without Refresh it is whatever
  // was last stored there, and 0 when nothing was.
  return PfNum(*lSpecProps, "NOWVAL", 0);
}

bool TPortfolio::IsWillAsset() { return false; }

bool TPortfolio::UsedPA(std::uint32_t paUID) {
  const std::string uid = IntToStr62(paUID, 0);
  auto uses = [&](const std::string& ref) {
    // Text without a "|" is not an allocation reference and is passed over before its token is
    // compared with the base 62 form of the UID.
    return ref.find('|') != std::string::npos && GetNthToken(ref, "|", 2) == uid;
  };
  if (uses(CURHOLD)) return true;
  // An allocation may be used in a single later year, so CURHOLD alone is not enough and each
  // yearly reference is looked at.
  if (const TFinItem* own = GetOwnership(); own && own->Pays())
    for (const TPay* p : *own->Pays())
      if (uses(p->Props())) return true;
  return false;
}

void TPortfolio::PrepareToShow() {
  if (md) md->RecalculateEntiesUsedTQAllocations(this);
}

bool TPortfolio::CanCopyTo() { return true; }

TFinItem* TPortfolio::FindFinItemToShowPanel(TFinItem* FinItem, const std::string&,
                                             TFinItem*& FinItemToShow) {
  FinItemToShow = this;
  // The holdings stand in for the account when no item is given, for its ownership or total value,
  // and for items without a panel of their own. Without a holdings child the item comes back as it
  // was passed, which may be nil.
  if (Holdings && (!FinItem || FinItem == Ownership || FinItem == TotalValue ||
                   !FinItem->Entry() || FinItem->Entry()->Panel == 0))
    return Holdings;
  return FinItem;
}

// ---------------------------------------------------------------------------------------------
// The joint account and the classes built on the account

TItemClass TJointPortfolio::ClassInfo() { return ItemClassOf(icl::TJointPortfolio); }

void TJointPortfolio::SetName(const std::string& Value) {
  TPortfolio::SetName(Value);
  if (!md) return;
  TParticipant *p1 = nullptr, *p2 = nullptr;
  md->GetPrincParties(p1, p2);
  // Either principal may be missing, as in a plan for one person, and is skipped.
  for (TParticipant* p : {p1, p2}) {
    if (!p) continue;
    TFinItemList accounts;
    md->FindByEntryIDOwned(&accounts, {948}, p->ID, true);
    // The account itself is left out, since renaming it from here would enter this method again
    // without end.
    for (TFinItem* a : accounts)
      if (a != this) a->SetName(Value);
  }
}


}  // namespace zq
