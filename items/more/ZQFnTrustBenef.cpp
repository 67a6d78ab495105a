// Trust beneficiaries, settlors, support received and the alter-ego trust's tax items.
#include <algorithm>
#include <cmath>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

TItemClass TTrBeneficiary::ClassInfo() { return ItemClassOf(icl::TTrBeneficiary); }
TItemClass TIncomeTrBenef::ClassInfo() { return ItemClassOf(icl::TIncomeTrBenef); }
TItemClass TCapitalTrBenef::ClassInfo() { return ItemClassOf(icl::TCapitalTrBenef); }
TItemClass TTrBeneficiaryImp::ClassInfo() { return ItemClassOf(icl::TTrBeneficiaryImp); }
TItemClass TTrSettlor::ClassInfo() { return ItemClassOf(icl::TTrSettlor); }
TItemClass TReceiveHelp::ClassInfo() { return ItemClassOf(icl::TReceiveHelp); }
TItemClass TAlterEgoTrustTax::ClassInfo() { return ItemClassOf(icl::TAlterEgoTrustTax); }

namespace {

// Text that is empty, not a number or outside the 32-bit range gives Def; the range is tested
// before the cast because casting an out-of-range double is undefined. Fractions are cut toward
// zero, so "12.9" reads as 12 and "-3.7" as -3.
std::int32_t BnInt(const std::string& s, std::int32_t Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, NAN);
  if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0) return Def;
  return static_cast<std::int32_t>(std::trunc(v));
}
double BnNum(std::string s, double Def) {
  if (s.empty()) return Def;
  // Older files wrote this one number in the user's format: a "," decimal still reads.
  std::replace(s.begin(), s.end(), ',', '.');
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}
// An item without an entry gives -1 here, a value none of the I_M tests below looks for.
// BnEntryCls gives 0 instead, because -1 is a real class number in TAlterEgoTrustTax::AfterLoaded.
std::int32_t BnEntryIM(const TFinItem* fi) { return fi && fi->Entry() ? fi->Entry()->I_M : -1; }
std::int32_t BnEntryCls(const TFinItem* fi) { return fi && fi->Entry() ? fi->Entry()->ItemClassNo : 0; }
bool BnPersonal(const TModelData* md) { return md && (md->Product() == PROD_KX || md->Product() == PROD_KXUS); }
bool BnCorporate(const TModelData* md) { return md && md->Product() == PROD_RJ; }

// The pay of Year of Item, made (with the neighbour's payers) when missing.
TPay* BnYearPayMade(TFinItem* Item, std::int32_t Year) {
  if (!Item || !Item->Pays()) return nullptr;
  if (TPay* p = Item->PayByYear(Year)) return p;
  return NewItemPay(Item, Year, true, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The beneficiary

void TTrBeneficiary::DecodeSpecProps() {
  TTrustDistributionsToBeneficiary::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  SettlorUID = static_cast<std::uint32_t>(StrToInt62(ss.Values("SettlorUID")));
  // The clamp comes before the narrowing cast, so a stored 300 becomes 255 instead of wrapping
  // round to 44.
  RelToSettlor = static_cast<std::uint8_t>(std::clamp(BnInt(ss.Values("RelToSettlor"), 0), 0, 255));
  fPercentageInterest = BnInt(ss.Values("PercentageInterest"), 0);
  PercentageAlloc = BnNum(ss.Values("PercentageAlloc"), 0);
  // The mask keeps the low six bits, so stray higher bits in the stored text never reach the set.
  InterestsTypes = TTrBenefInterestSet::FromBits(
      static_cast<std::uint8_t>(static_cast<std::uint32_t>(StrToInt62(ss.Values("BenInt"))) & 0x3F));
  Contingent = BnInt(ss.Values("Contingent"), 0) != 0;
  fTrustName = ss.Values("TrName");
}

void TTrBeneficiary::EncodeSpecProps() {
  TTrustDistributionsToBeneficiary::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  // UIDs and the interest set are written with IntToStr62 and read back with StrToInt62 in
  // DecodeSpecProps; both sides must change together or saved items lose their links.
  ss.SetValue("SettlorUID", IntToStr62(SettlorUID, 0));
  ss.SetValue("RelToSettlor", IntToStr(RelToSettlor));
  ss.SetValue("PercentageInterest", IntToStr(fPercentageInterest));
  ss.SetValue("PercentageAlloc", FloatToStrDot(PercentageAlloc));
  ss.SetValue("BenInt", IntToStr62(InterestsTypes.ToBits(), 0));
  ss.SetValue("Contingent", Contingent ? "1" : "0");
  ss.SetValue("TrName", fTrustName);
}

void TTrBeneficiary::AfterLoaded() {
  TTrustDistributionsToBeneficiary::AfterLoaded();
  // The pointer is cleared first so that a repeated load cannot keep a child that is gone. Should
  // several children carry -7, the last one wins.
  FIPercentageInterest = nullptr;
  for (TFinItem* c : Children)
    if (BnEntryIM(c) == -7) FIPercentageInterest = c;
}

// Carries the last known percentage into the years a longer period adds. If the child ended in
// 2040 with 25 and now ends in 2043, the years 2041 to 2043 get 25; if the period shrinks, the
// loop does not run.
void TTrBeneficiary::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  TFinItem* child = FIPercentageInterest;
  std::int32_t Y0 = 0;
  bool found = false;
  // The old end year has to be taken before the inherited call, which may move the child's end.
  // Without a pay in that year there is no value to carry on.
  if (child && child->PayByYear(YearOf(child->dtEnd()))) {
    Y0 = YearOf(child->dtEnd());
    found = true;
  }
  TTrustDistributionsToBeneficiary::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
  if (!found) return;
  const double v = ItemPayValByYear(child, Y0);
  for (std::int32_t y = Y0 + 1; y <= YearOf(child->dtEnd()); ++y)
    if (TPay* p = BnYearPayMade(child, y)) p->SetNomVal(v);
}

void TTrBeneficiary::SetPercentageInterest(std::int32_t Value) { fPercentageInterest = Value; }

// The stored name stays unmasked; masking is applied to a copy on each call, so switching
// confidentiality off brings the real name back.
std::string TTrBeneficiary::TrustName() const {
  if (md && md->isKeepConfidential) {
    std::string r;
    MaskParticipantNames(fTrustName, md, r);
    return r;
  }
  return fTrustName;
}

std::string TTrBeneficiary::BeneficiaryName() const {
  const TParticipant* p = Beneficiary();
  return p ? p->FirstName() : std::string();
}

TParticipant* TTrBeneficiary::Beneficiary() const {
  return md && ParticipantUID != 0 ? md->GetParticipantByUID(ParticipantUID) : nullptr;
}

// An aYear of -1 stands for the trust's current year. INT32_MIN reports that the trust cannot be
// found, and IsMinor and IsPreferred answer false on it.
std::int32_t TTrBeneficiary::ResolveYear(std::int32_t aYear) const {
  if (aYear != -1) return aYear;
  const TParticipant* t = md && TrustUID != 0 ? md->GetParticipantByUID(TrustUID) : nullptr;
  return t ? t->GetCurrentYear() : INT32_MIN;
}

bool TTrBeneficiary::IsNonResident() const {
  const TParticipant* B = Beneficiary();
  return B && B->NonResident;
}

bool TTrBeneficiary::IsDisabledInfirm() const {
  const TParticipant* B = Beneficiary();
  return B && (B->Disabled() || B->InFirm());
}

// Age is the difference of calendar years, so someone born in December 2007 stops being a minor
// for the whole of 2025 (2025 - 2007 = 18).
bool TTrBeneficiary::IsMinor(std::int32_t aYear) const {
  const TParticipant* B = Beneficiary();
  const std::int32_t y = ResolveYear(aYear);
  if (!B || y == INT32_MIN) return false;
  return y - YearOf(B->Birthday()) < 18 && !B->NonResident && B->RelStatus() == 50;
}

// Disability counts at any age, infirmity only from the calendar year of the 18th birthday; a
// non-resident never qualifies.
bool TTrBeneficiary::IsPreferred(std::int32_t aYear) const {
  const TParticipant* B = Beneficiary();
  const std::int32_t y = ResolveYear(aYear);
  if (!B || y == INT32_MIN) return false;
  return !B->NonResident && (B->Disabled() || (y - YearOf(B->Birthday()) >= 18 && B->InFirm()));
}

bool TTrBeneficiary::IsResident(std::int32_t) const {
  const TParticipant* B = Beneficiary();
  if (!B) return false;
  return !(B->RelStatus() == 50 && (B->NonResident || B->Disabled() || B->InFirm()));
}

// A pay of the child for that year takes precedence over the flat percentage, which serves as the
// fallback. Halves round away from zero, so 33.5 gives 34.
std::int32_t TTrBeneficiary::PercentageInterestByYear(std::int32_t aYear) const {
  const TPay* p = FIPercentageInterest ? FIPercentageInterest->PayByYear(aYear) : nullptr;
  return p ? static_cast<std::int32_t>(std::lround(p->NomVal())) : fPercentageInterest;
}

// Allocations still at the old percentage follow the change, the others count as individually set.
// Going from 25 to 40 moves an allocation at 25 to 40 and leaves one at 10 alone.
void TIncomeTrBenef::SetPercentageInterest(std::int32_t Value) {
  const TTrustIncTypesSet types = IncomeBeneficiaryIncomeTypes();
  for (auto& [type, a] : dcAllocItems)
    if (a && types.Contains(static_cast<TTrustIncomeType>(type)) && a->fInpPcnt == fPercentageInterest)
      a->fInpPcnt = Value;
  // Stored last, because the loop above compares each allocation with the old percentage.
  fPercentageInterest = Value;
}

// ---------------------------------------------------------------------------------------------
// The imported beneficiary

TTrBeneficiaryImp::TTrBeneficiaryImp(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TIncomeTrBenef(Key, Entry, ItemID, md) {
  // Both handlers capture this object and are handed to the pays of its children, so they may only
  // be called while this item exists.
  ValRatedHandler = [this](bool FromNow, TPay* Pay) { return ValRated(FromNow, Pay); };
  ValRatedHandlerUnprorated = [this](bool FromNow, TPay* Pay) { return ValRatedUnprorated(FromNow, Pay); };
}

void TTrBeneficiaryImp::DecodeSpecProps() {
  TIncomeTrBenef::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  // A missing or out-of-range year end becomes 31 December of the current year, and a bad import
  // date becomes now. ValRated takes months from both, so they must be usable dates.
  TrYearEnd = BnNum(ss.Values("TrYearEnd"), EncodeDate(CurYear > 0 ? CurYear : 1, 12, 31));
  if (TrYearEnd < 1 || TrYearEnd > 2958465) TrYearEnd = EncodeDate(CurYear > 0 ? CurYear : 1, 12, 31);
  impDate = BnNum(ss.Values("impDate"), Now());
  if (impDate < 1 || impDate > 2958465) impDate = Now();
  TrYearNow = BnInt(ss.Values("TrYearNow"), CurYear);
  TrustDistributeTaxableCapitalGains = BnInt(ss.Values("TaxCG"), 0) != 0;
  ConnectedCorpIncome = BnInt(ss.Values("ConnCorpInc"), 0) != 0;
  const std::int32_t t = BnInt(ss.Values("TrustType"), 0);
  // The number is checked against the enum's ends before the cast; an unknown type becomes
  // TRTYPE_NONE, for which FinishEdit makes no US pays.
  TrustType = t >= TRTYPE_NONE && t <= TRTYPE_OTHER ? static_cast<TTrustType>(t) : TRTYPE_NONE;
}

void TTrBeneficiaryImp::EncodeSpecProps() {
  TIncomeTrBenef::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("TrYearEnd", FloatToStrDot(TrYearEnd));
  ss.SetValue("impDate", FloatToStrDot(impDate));
  ss.SetValue("TrYearNow", IntToStr(TrYearNow));
  ss.SetValue("TaxCG", TrustDistributeTaxableCapitalGains ? "1" : "0");
  ss.SetValue("ConnCorpInc", ConnectedCorpIncome ? "1" : "0");
  ss.SetValue("TrustType", IntToStr(TrustType));
}

void TTrBeneficiaryImp::AfterLoaded() {
  PersonalDistributions = ImportedTrustValue = EligDivFor1206line5 = OtherIncomeFor1206line5 =
      CapitalGainsFor1206line5 = UnproratedDistributions = PromissoryNotes = PromissoryNotesInterests = US =
          nullptr;
  TIncomeTrBenef::AfterLoaded();
  for (TFinItem* c : Children) {
    // This child is recognised by its entry's hint text and skips the switch, so its I_M number
    // plays no part. Changing that text in the item table would break the link.
    if (c->Entry() && c->Entry()->fHint == "Personal Distributions") {
      PersonalDistributions = c;
      continue;
    }
    switch (BnEntryIM(c)) {
      case -11: ImportedTrustValue = c; break;
      case -13: EligDivFor1206line5 = c; break;
      case -14: OtherIncomeFor1206line5 = c; break;
      case -15: CapitalGainsFor1206line5 = c; break;
      case -16: UnproratedDistributions = c; break;
      case 9208: PromissoryNotes = c; break;
      case 9303: PromissoryNotesInterests = c; break;
      case 9304: US = c; break;
      default: break;
    }
  }
  // Needs the child pointers found above, so it has to come last.
  AttachHandlers();
}

// A handler sits on each pay rather than on the item, so pays created later have none until it is
// set on them; FinishEdit does that for the pays it copies. Missing children are skipped.
void TTrBeneficiaryImp::AttachHandlers() {
  auto attach = [](TFinItem* fi, const TPayValRatedHandler& h) {
    if (fi && fi->Pays())
      for (TPay* p : *fi->Pays()) p->SetValRatedHandler(h);
  };
  for (auto& [type, a] : dcAllocItems) attach(a, ValRatedHandler);
  for (TFinItem* c : {EligDivFor1206line5, OtherIncomeFor1206line5, CapitalGainsFor1206line5})
    attach(c, ValRatedHandler);
  attach(UnproratedDistributions, ValRatedHandlerUnprorated);
}

bool TTrBeneficiaryImp::FinishEdit() {
  const bool r = TIncomeTrBenef::FinishEdit();
  // 1. The unprorated distributions follow the ordinary dividends.
  if (UnproratedDistributions) {
    // Emptied before copying so that repeated edits do not pile up pays.
    UnproratedDistributions->ClearPays();
    if (TTrBenefAllocation* od = GetAllocItem(TIT_ORDINDIV)) CopyPaysTo(od, UnproratedDistributions);
    if (UnproratedDistributions->Pays())
      for (TPay* p : *UnproratedDistributions->Pays()) {
        // The copy supplies the years and shares only. The amount is set to zero because
        // ValRatedUnprorated works it out from the allocations.
        p->SetNomVal(0);
        p->SetValRatedHandler(ValRatedHandlerUnprorated);
      }
  }
  // 2.
  SetPayers();
  // 3. Capital gains: taxable ones or ordinary ones.
  if (TTrBenefAllocation* cg = GetAllocItem(TIT_CAPITALGAINS))
    cg->SetAccounts(TrustDistributeTaxableCapitalGains ? "TI_GQCGNR,TI_XX" : "TI_GQCG");
  if (CapitalGainsFor1206line5)
    CapitalGainsFor1206line5->SetAccounts(TrustDistributeTaxableCapitalGains ? "TI_GQCG1206NR" : "TI_GQCG1206");
  // 4. Dividends from a connected corporation.
  if (BnCorporate(md))
    for (TTrustIncomeType t : {TIT_ELIGDIV, TIT_ORDINDIV})
      if (TTrBenefAllocation* a = GetAllocItem(t)) a->EnableAccount("B3s240CC", ConnectedCorpIncome);
  // 5. The trust's value in the year its holder's life ends.
  if (US && ImportedTrustValue) {
    // Cleared before the trust type is tested, so changing to a type outside the list also removes
    // pays made earlier.
    US->ClearPays();
    if ((TrustType == TRTYPE_FAMILY || TrustType == TRTYPE_JOINTSPOUSAL ||
         TrustType == TRTYPE_JOINTCOMMONLAWPARTNER || TrustType == TRTYPE_ALTEREGO) &&
        ImportedTrustValue->Pays())
      for (TPay* p : *ImportedTrustValue->Pays()) {
        // The first share decides whose life counts. After SetPayers that is the beneficiary, or a
        // contingent one in later years, so this step relies on SetPayers having run.
        if (p->Count() == 0 || !p->Get(0)->Party) continue;
        const auto* party = dynamic_cast<const TParty*>(p->Get(0)->Party);
        if (party && p->Year() == party->LifeExpYear()) US->AddPay(p->Clone());
      }
  }
  return r;
}

// Rebuilds the payers from scratch: first the end date, then the payer of each year, then the two
// settings that override those payers. Without a model or a beneficiary nothing is touched.
void TTrBeneficiaryImp::SetPayers() {
  TParticipant* P = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
  if (!P) return;
  // 1. The end: the latest life expectancy of the beneficiary and the contingent ones.
  TSharesList K;
  K.SetAsString(SpecProps().Values("ContBenef"), md->Participants);
  TDateTime E = P->LifeExp;
  for (int i = 0; i < K.Count(); ++i)
    if (const TParty* q = K.Get(i)->Party) E = std::max(E, q->LifeExp);
  // The end is moved before payers are assigned, because the loop below runs to dtEnd and would
  // otherwise leave out the contingent beneficiaries' last years.
  SetdtEnd(E);
  for (auto& [type, a] : dcAllocItems)
    if (a) a->SetdtEnd(E);
  // 2. Payers year by year: the beneficiary while alive, the contingent ones after.
  std::vector<TFinItem*> targets;
  for (auto& [type, a] : dcAllocItems)
    if (a) targets.push_back(a);
  for (TFinItem* c : {ImportedTrustValue, PromissoryNotes, PromissoryNotesInterests})
    if (c) targets.push_back(c);
  // The year of life expectancy itself still belongs to the beneficiary. With 2040, the pay of
  // 2040 goes wholly to P and that of 2041 to the contingent list; if that list is empty, the pay
  // is left without shares.
  const std::int32_t lifeYear = P->LifeExpYear();
  for (std::int32_t Y = YearOf(dtStart()); Y <= YearOf(dtEnd()); ++Y)
    for (TFinItem* t : targets) {
      TPay* p = t->PayByYear(Y);
      if (!p) continue;
      p->Clear();
      if (lifeYear < Y) {
        for (int i = 0; i < K.Count(); ++i) p->AddShare(K.Get(i)->Party, K.Get(i)->Share);
      } else {
        p->AddShare(P, 100);
      }
    }
  // 3. and 4. Income taxed in nobody's hands, or in the settlors'.
  const TTrustIncTypesSet dist = DistributableIncomeTypes();
  // Tested first, so it wins when both settings are "1". The pays keep their amounts but belong to
  // nobody.
  if (SpecProps().Values("NotTaxed") == "1") {
    for (auto& [type, a] : dcAllocItems)
      if (a && dist.Contains(static_cast<TTrustIncomeType>(type)) && a->Pays())
        for (TPay* p : *a->Pays()) p->Clear();
  } else if (SpecProps().Values("TaxedInSettlorsHands") == "1") {
    for (int t = 0; t < 16; ++t) {
      const auto T = static_cast<TTrustIncomeType>(t);
      // Business income stays with the payers set above even when the settlors are taxed on the
      // rest.
      if (!dist.Contains(T) || T == TIT_BUSINCOME) continue;
      if (TTrBenefAllocation* a = GetAllocItem(T)) SettlorRule(a, P);
    }
    if (PersonalDistributions) SettlorRule(PersonalDistributions, P);
  }
}

// Hands the pays of X to the settlors living in each year, except for the percentage that X's own
// setting leaves with the beneficiary P for that year.
void TTrBeneficiaryImp::SettlorRule(TFinItem* X, TParticipant* P) {
  if (!X->Pays()) return;
  TIndDblList T;
  T.SetAsString(X->SpecProps().Values("PersDistrTaxedInBenefHands"));
  for (TPay* pay : *X->Pays()) {
    TSharesList S;
    S.SetAsString(SpecProps().Values("SettlorsIDs"), md->Participants);
    // Runs backwards because Delete shifts the later entries down. A settlor still counts in the
    // year of life expectancy and drops out the year after.
    for (int i = S.Count() - 1; i >= 0; --i) {
      const TParty* s = S.Get(i)->Party;
      if (!s || s->LifeExpYear() < pay->Year()) S.Delete(i);
    }
    // With no settlor left, the pay keeps the payers SetPayers gave it.
    if (S.Count() == 0) continue;
    const double p = T.GetVal(pay->Year());
    // The settlors' shares shrink to make room for P. With p = 40 and two settlors at 50 each,
    // they become 30 and 30 and P gets 40, which again makes 100.
    if (p > 0) {
      for (int i = 0; i < S.Count(); ++i) S.Get(i)->Share = (100 - p) * S.Get(i)->Share / 100;
      S.AddShare(P, p);
    }
    pay->Clear();
    for (int i = 0; i < S.Count(); ++i) pay->AddShare(S.Get(i)->Party, S.Get(i)->Share);
    if (pay->Count() > 0) pay->Validate(-1, 2);
  }
}

// The value comes from a setting on the child item, not from its pays; a missing child or
// unreadable text gives 0.
double TTrBeneficiaryImp::GetNowValue(bool) {
  if (!ImportedTrustValue) return 0;
  const double v = StrToFloatDefDot(ImportedTrustValue->SpecProps().Values("TrustCurVal"), 0);
  return std::isfinite(v) ? v : 0;
}

double TTrBeneficiaryImp::GetTotalDeclaredDividendsByYear(std::int32_t Year) const {
  return AllocationsPayValsByYear(DistributableIncomeTypes(), Year);
}

// Returns a sum of income amounts, not a tax: dividends are multiplied by their gross-up factor
// for the year, the other kinds enter as they are, and no rate is applied.
double TTrBeneficiaryImp::GetTaxesByYear(std::int32_t Year) const {
  auto val = [&](TTrustIncomeType t) {
    const TTrBenefAllocation* a = GetAllocItem(t);
    return a ? ItemPayValByYear(a, Year) : 0.0;
  };
  const double eligUp = md ? md->InflateTaxValue(DivGrossUpEligible, Year) : DivGrossUpEligible;
  const double otherUp = md ? md->InflateTaxValue(DivGrossUpOther, Year) : DivGrossUpOther;
  return val(TIT_ELIGDIV) * eligUp + val(TIT_ORDINDIV) * otherUp + val(TIT_INCOME) + val(TIT_BUSINCOME) +
         val(TIT_CAPITALGAINS) + val(TIT_QSBSHARES);
}

// Nonzero only for the current year, and only allocations with annual frequency count. Their
// FullVal is used, so the result does not go through the month spreading in ValRated; capital
// gains are left out.
double TTrBeneficiaryImp::ValRatedUnprorated(bool, TPay* Pay) {
  if (!Pay || Pay->Year() != CurYear) return 0;
  const std::int32_t Y = Pay->Year();
  auto full = [&](TTrustIncomeType t) {
    const TTrBenefAllocation* a = GetAllocItem(t);
    if (!a || a->Frequency != FREG_ANN) return 0.0;
    const TPay* p = a->PayByYear(Y);
    return p ? p->FullVal() : 0.0;
  };
  const double eligUp = md ? md->InflateTaxValue(DivGrossUpEligible, Y) : DivGrossUpEligible;
  const double otherUp = md ? md->InflateTaxValue(DivGrossUpOther, Y) : DivGrossUpOther;
  return full(TIT_ELIGDIV) * eligUp + full(TIT_ORDINDIV) * otherUp + full(TIT_INCOME) + full(TIT_BUSINCOME);
}

// Turns trust-year amounts into the amount of one plan year. Values of the trust years around Y
// are spread over twelve month slots by frequency, then the slots are added up. Years before the
// current date's year give 0.
double TTrBeneficiaryImp::ValRated(bool, TPay* Pay) {
  TFinItem* item = Pay ? Pay->FinItem : nullptr;
  if (!item || !item->Pays() || item->Pays()->Empty()) return 0;
  const std::int32_t Y = Pay->Year();
  if (Y < YearOf(CurDate)) return 0;
  const bool personal = BnPersonal(md), corporate = BnCorporate(md);
  // From 2017 on the trust year is taken to end in December whatever TrYearEnd says.
  const int MY = Y >= 2017 ? 12 : MonthOf(TrYearEnd);
  auto isQuarterMonth = [MY](int m) {
    // The quarter months lie three apart counted from the trust's year end: for MY = 2 they are 5,
    // 8, 11 and 2.
    for (int k : {3, 6, 9, 12}) {
      int q = MY + k;
      if (q > 12) q -= 12;
      if (q == m) return true;
    }
    return false;
  };
  // 3. The plan's year and its first month.
  std::int32_t CY = CurYear;
  int MF = 12;
  if (corporate) {
    CY = YearOf(item->ToFinDate(CurDate));
    // Has to run before dtfYearEnd is read on the next line.
    item->InitFinYearEnd();
    MF = MonthOf(item->dtfYearEnd);
  }
  // First month still to be counted: the current month in the plan's current year, otherwise the
  // first month of the plan year. A corporate year ending in June starts in month 7, one ending in
  // December in month 1.
  int M0 = Y > CY ? 1 : static_cast<int>(CurMonth);
  if (corporate && Y > CY) M0 = MF + 1 > 12 ? 1 : MF + 1;

  const std::int32_t eid = item->Entry() ? item->Entry()->EntryID : 0;
  const bool cashRule = (personal && (eid == -7699 || eid == -7698)) || (corporate && (eid == -8185 || eid == -8186));

  // Indexed by month number 1 to 12; slot 0 stays unused.
  double months[13] = {0};
  // 4. Spreads a trust year's value over the plan year's months.
  auto fill = [&](int from, int to, std::int32_t YR, double value, int mode) {
    if (to < from) return;
    int Mc = 12, Qc = 4;
    // Up to TrYearNow an amount covers only the months from the import to the trust's year end, so
    // it is divided by those. Import in month 9 with MY = 12 gives Mc = 4 and Qc = (4 + 2) / 3 =
    // 2; month 10 with MY = 3 gives Mc = 6 and Qc = 2.
    if (cashRule && YR <= TrYearNow) {
      const int im = MonthOf(impDate);
      Mc = im > MY ? 12 - im + 1 + MY : MY - im + 1;
      Qc = (Mc + 2) / 3;
    }
    for (int m = std::max(1, from); m <= std::min(12, to); ++m) {
      // An annual amount falls whole into the month the trust year ends, so a range without that
      // month receives nothing.
      if (mode == FREG_ANN) {
        if (m == MY) months[m] += value;
      } else if (mode == FREG_Quart) {
        if (isQuarterMonth(m) && Qc > 0) months[m] += value / Qc;
      } else if (Mc > 0) {
        months[m] += value / Mc;
      }
    }
  };
  // 5. Three trust years around the plan year.
  auto split = [&](int mode, double prev, double cur, double next) {
    // A personal plan uses the calendar year, which can touch two trust years. With MY = 6,
    // January to June come from year Y and July to December from Y + 1; with MY = 12 the second
    // range is empty.
    if (personal) {
      fill(1, MY, Y, cur, mode);
      fill(MY + 1, 12, Y + 1, next, mode);
      return;
    }
    // The corporate year ends no later in the calendar than the trust year. With MF = 6, MY = 12
    // and M0 = 7, months 7 to 12 take the value of Y - 1 and months 1 to 6 that of Y.
    if (MF <= MY) {
      if (M0 <= MF) {
        fill(M0, MF, Y, cur, mode);
      } else if (M0 <= MY) {
        fill(M0, MY, Y - 1, prev, mode);
        fill(MY + 1, 12, Y, cur, mode);
        fill(1, MF, Y, cur, mode);
      } else {
        fill(M0, 12, Y, cur, mode);
        fill(1, MF, Y, cur, mode);
      }
    } else {
      // Here the corporate year ends after the trust year. With MF = 9, MY = 3 and M0 = 10, months
      // 10 to 12 and 1 to 3 belong to trust year Y, and months 4 to 9 to Y + 1.
      if (M0 <= MY) {
        fill(M0, MY, Y, cur, mode);
        fill(MY + 1, MF, Y + 1, next, mode);
      } else if (M0 <= MF) {
        fill(M0, MF, Y + 1, next, mode);
      } else {
        fill(M0, 12, Y, cur, mode);
        fill(1, MY, Y, cur, mode);
        fill(MY + 1, MF, Y + 1, next, mode);
      }
    }
  };
  auto sumAll = [&] {
    double r = 0;
    for (int m = 1; m <= 12; ++m) r += months[m];
    return r;
  };

  // The general rule covers the whole plan year, so M0 goes back to its first month, even in the
  // current year. The split lambda holds M0 by reference and therefore sees the change.
  if (!cashRule) {
    // 7. The general rule.
    M0 = corporate ? (MF + 1 > 12 ? 1 : MF + 1) : 1;
    const auto* alloc = ItemAs<TTrBenefAllocation>(item);
    const int mode = alloc ? alloc->Frequency : FREG_ANN;
    split(mode, item->NomValByYear(Y - 1), item->NomValByYear(Y), item->NomValByYear(Y + 1));
    return sumAll();
  }
  // 8. The cash rule.
  if (corporate && MF == MY) return Pay->NomVal();
  const bool cashEntry = eid == -7699 || eid == -8185;
  const TTrBenefAllocation* K = GetAllocItem(cashEntry ? TIT_CASH : TIT_PNCASH);
  auto c = [&](std::int32_t X) { return K ? K->NomValByYear(X) : 0.0; };
  if (cashEntry) {
    // Years up to TrYearNow count only for the part between the import date and the trust's year
    // end.
    auto a = [&](const TTrBenefAllocation* A, std::int32_t X) {
      double v = A->NomValByYear(X);
      if (X <= TrYearNow) {
        // The day is limited to the length of the month, so a year end of 29 February becomes the
        // 28th in an ordinary year instead of an invalid date.
        const TDateTime yearEnd = EncodeDate(X, MonthOf(TrYearEnd), std::min(DayOf(TrYearEnd), DaysInAMonth(X, MonthOf(TrYearEnd))));
        v = ProrateByFrequency(A->Frequency, true, impDate, yearEnd, v);
      }
      return v;
    };
    const TTrustIncTypesSet dist = DistributableIncomeTypes();
    auto t = [&](std::int32_t X) {
      double s = 0;
      for (int i = 0; i < 16; ++i)
        if (dist.Contains(static_cast<TTrustIncomeType>(i)))
          if (const TTrBenefAllocation* A = GetAllocItem(static_cast<TTrustIncomeType>(i))) s += a(A, X);
      return s;
    };
    // Cash is shared out in proportion to the distributable income, so that each part follows the
    // frequency of its own allocation. With cash of 600 and dividends of 300 in a total of 1000,
    // 180 is spread at the dividends' frequency. A year with a zero total gets nothing.
    const double t0 = t(Y - 1), t1 = t(Y), t2 = t(Y + 1);
    for (int i = 0; i < 16; ++i) {
      if (!dist.Contains(static_cast<TTrustIncomeType>(i))) continue;
      const TTrBenefAllocation* A = GetAllocItem(static_cast<TTrustIncomeType>(i));
      if (!A) continue;
      split(A->Frequency, t0 != 0 ? c(Y - 1) * a(A, Y - 1) / t0 : 0, t1 != 0 ? c(Y) * a(A, Y) / t1 : 0,
            t2 != 0 ? c(Y + 1) * a(A, Y + 1) / t2 : 0);
    }
  } else {
    // There is no allocation to lend a frequency here, so the amount is treated as annual and
    // lands in the trust's year-end month.
    split(FREG_ANN, c(Y - 1), c(Y), c(Y + 1));
  }
  // For a personal plan split fills the months from January, so those before M0 are dropped here.
  // A monthly 400 imported in month 9 with MY = 12 puts 100 in each slot, and months 9 to 12 add
  // up to 400 again. Corporate ranges already begin at M0.
  if (personal) {
    double r = 0;
    for (int m = std::max(1, M0); m <= 12; ++m) r += months[m];
    return r;
  }
  return sumAll();
}

// ---------------------------------------------------------------------------------------------
// Settlor, support and the alter-ego trust

void TTrSettlor::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  ParticipantUID = static_cast<std::uint32_t>(StrToInt62(SpecProps().Values("ParticipantUID")));
  TrustUID = static_cast<std::uint32_t>(StrToInt62(SpecProps().Values("TrustUID")));
}

void TTrSettlor::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  SpecProps().SetValue("ParticipantUID", IntToStr62(ParticipantUID, 0));
  SpecProps().SetValue("TrustUID", IntToStr62(TrustUID, 0));
}

TParticipant* TTrSettlor::SettlorParticipant() const {
  return md && ParticipantUID != 0 ? md->GetParticipantByUID(ParticipantUID) : nullptr;
}

// Deleting a settlor also deletes the debts owned by the trust that name this settlor. It happens
// before the inherited cleanup, while this item's UIDs are still at hand.
void TTrSettlor::BeforeDelete() {
  TParticipant* trust = md && TrustUID != 0 ? md->GetParticipantByUID(TrustUID) : nullptr;
  if (trust) {
    TFinItemList loans;
    md->FindByClassOwned(&loans, {ItemClassOf(icl::TCorpDebt)}, trust->ID, true);
    const std::string mine = IntToStr62(ParticipantUID, 0);
    // Matches are collected first and deleted afterwards, so that no deletion happens while the
    // found list is being walked.
    std::vector<TFinItem*> doomed;
    for (int i = 0; i < loans.Count(); ++i)
      if (loans.Get(i) != this && loans.Get(i)->SpecProps().Values("SettlorUID") == mine)
        doomed.push_back(loans.Get(i));
    for (TFinItem* l : doomed) md->DeleteFinItemX(l, true, true);
  }
  TFinItem::BeforeDelete();
}

void TReceiveHelp::AfterLoaded() {
  TFinItem::AfterLoaded();
  // The last child is taken as the receiving side, so a child added after it would take over that
  // role on the next load.
  ReceiveItem = Children.Count() > 0 ? Children.Get(Children.Count() - 1) : nullptr;
}

void TReceiveHelp::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  ApplyRate();
}

bool TReceiveHelp::FinishEdit() {
  const bool r = TFinItem::FinishEdit();
  ApplyRate();
  return r;
}

// Mirrors the item's own pays onto the receiving child with this item's person as sole payer.
// Every precondition is checked before ClearPays, so an early return leaves the earlier pays in
// place.
void TReceiveHelp::ApplyRate() {
  if (!ReceiveItem || !md || !ReceiveItem->Pays() || !Pays()) return;
  TParticipant* P = md->GetParticipantByID(GetPartyId());
  if (!P) return;
  ReceiveItem->ClearPays();
  for (const TPay* p : *Pays()) {
    // Each pay is cloned and its shares replaced on the copy, which leaves the paying side's
    // shares as they were. Ownership of the clone passes to ReceiveItem.
    auto c = p->Clone();
    c->Clear();
    c->AddShare(P, 100);
    ReceiveItem->AddPay(std::move(c));
  }
}

void TAlterEgoTrustTax::AfterLoaded() {
  TFinItem::AfterLoaded();
  TFinItem** fields[] = {&CG, &OrdinaryDividends, &EligibleDividends, &OtherInvestmentIncome,
                         &BusinessIncome, &FarmIncome, &FishingIncome, &RentalIncome,
                         &OtherIncome, &CarryingCharges, &ABILs, &OtherDeductions};
  // All links are reset before the children are read, so one without a matching child is null.
  for (TFinItem** f : fields) *f = nullptr;
  for (TFinItem* c : Children) {
    const std::int32_t cls = BnEntryCls(c);
    // Entry class numbers -1 to -12 map onto the array by position: -1 gives index 0 (CG) and -4
    // gives index 3 (OtherInvestmentIncome). The order of the array must therefore not change;
    // children without an entry report 0 and are passed over.
    if (cls <= -1 && cls >= -12) *fields[-cls - 1] = c;
  }
}

}  // namespace zq
