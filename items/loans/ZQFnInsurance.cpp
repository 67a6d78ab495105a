// The life insurance policy: its settings, role children, insured persons, premiums, default cost
// of insurance and the editing lifecycle.
#include "items/loans/ZQFnInsurance.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnParty_Person.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

namespace zq {

// Passes a share whose holder does not outlive D to the contingent holders alive on D, born
// strictly before it and expected to live strictly past it. A contingent percentage is taken of
// the lost share: 50 of a share of 40 adds 50 / 100 x 40 = 20. The part of a contingent who fails
// the test is not spread over the others, so the total in Active can end below 100.
void AddLivingContingents(TSharesList& Active, const TSharesList* Contingent, const TPayer& Share, TDateTime D) {
  if (!Contingent) return;
  for (int j = 0; j < Contingent->Count(); ++j) {
    const TPayer* Q = Contingent->Get(j);
    if (Q->Share >= 0 && Q->Party && Q->Party->fBirthday < D && Q->Party->LifeExp > D)
      Active.AddShare(Q->Party, Q->Share / 100 * Share.Share)->Props = Q->Props;
  }
}

TItemClass TInsurance::ClassInfo() { return ItemClassOf(icl::TInsurance); }
TItemClass TInsBenefits::ClassInfo() { return ItemClassOf(icl::TInsBenefits); }

namespace {

// A number setting; a missing, non-numeric or non-finite one gives Def.
double InNum(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}
std::int32_t InInt(const std::string& s, std::int32_t Def) {
  const double v = InNum(s, Def);
  // The range is tested before the cast because converting an out-of-range double to an integer is
  // undefined in C++. Within the range the fraction is dropped toward zero, so "3.9" gives 3 and
  // "-3.9" gives -3.
  if (v < double(std::numeric_limits<std::int32_t>::min()) || v > double(std::numeric_limits<std::int32_t>::max()))
    return Def;
  return std::int32_t(std::trunc(v));
}
// Any non-zero number is true; text that is not a number falls back to Def.
bool InBool(const std::string& s, bool Def) { return InNum(s, Def ? 1 : 0) != 0; }
std::string InIntStr(std::int64_t v) { return std::to_string(v); }

// Bankers' rounding of the whole-number results.
double InRound(double v) { return std::nearbyint(v); }

bool InIsA(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}
// Item must not be null here, unlike in InIsA. An item without an entry gives 0, which matches
// none of the negative role numbers tested in AfterLoaded.
std::int32_t InClassNo(const TFinItem* Item) { return Item->Entry() ? Item->Entry()->ItemClassNo : 0; }
std::string InHint(const TFinItem* Item) { return Item->Entry() ? Item->Entry()->fHint : std::string(); }

std::string InJoin(const std::vector<std::string>& Parts) {
  std::string out;
  for (const auto& p : Parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

// The default cost per 1,000 of face amount: rows by age band from 25, columns male, male
// smoker, female, female smoker.
constexpr double kNCPIRates[11][4] = {
    {1.3944, 2.112, 1.2444, 1.7052},   {1.4376, 2.2932, 1.2876, 1.8972}, {1.5444, 2.7108, 1.4052, 2.2608},
    {1.8432, 3.6744, 1.6296, 2.9568},  {2.496, 5.1516, 1.962, 3.738},    {3.4284, 7.6236, 2.5392, 5.3124},
    {4.9692, 11.82, 3.4812, 7.8384},   {7.464, 19.6872, 5.1516, 12.12},  {12.4092, 28.968, 7, 16},
    {20.8104, 43.3104, 9, 20},         {28, 60, 11, 24}};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Premium settings

void TInsProps::DecodeSpecProps() {
  const TStringList& ss = *SpecProps;
  IsDisWaiv = InBool(ss.Values("DISWAIV"), false);
  IsPremRet = InBool(ss.Values("PREMRET"), false);
  PremBenef = ss.Values("PREMBENEF");
  PastPrem = InNum(ss.Values("PASTPREM"), 0);
  RetAge = InInt(ss.Values("RETAGE"), 0);
  Wait = InInt(ss.Values("WAIT"), 0);
  // A missing frequency reads as 3, while the other numbers here fall back to 0.
  PremFreq = InInt(ss.Values("PREMFREQ"), 3);
  RetPremOverTime = InBool(ss.Values("RTOT"), false);
  RetPremOverTimeA = InBool(ss.Values("RTOTA"), false);
  RetPremOverTimeT.SetAsString(ss.Values("RTOTT"));
}

void TInsProps::EncodeSpecProps(bool ClearPersonlaInformation) {
  (void)ClearPersonlaInformation;  // no personal data among the premium settings
  TStringList& ss = *SpecProps;
  // The flags widen to integers and are stored as "1" or "0", the form InBool reads back.
  ss.SetValue("DISWAIV", InIntStr(IsDisWaiv));
  ss.SetValue("PREMRET", InIntStr(IsPremRet));
  ss.SetValue("PREMBENEF", PremBenef);
  ss.SetValue("PASTPREM", FloatToStrDot(PastPrem));
  ss.SetValue("RETAGE", InIntStr(RetAge));
  ss.SetValue("WAIT", InIntStr(Wait));
  ss.SetValue("PREMFREQ", InIntStr(PremFreq));
  ss.SetValue("RTOT", InIntStr(RetPremOverTime));
  ss.SetValue("RTOTA", InIntStr(RetPremOverTimeA));
  ss.SetValue("RTOTT", RetPremOverTimeT.AsString());
}

// ---------------------------------------------------------------------------------------------
// Insured persons

TBenefList* TInsBenefits::GetBenefsAct() {
  // Works out who actually receives each insured's benefit at his life expectancy. The result is
  // kept in lBenefsAct and handed out again as it is, so a later change of shares or life
  // expectancies does not show until that list is dropped; FinishEdit therefore calls
  // ClearActBenefsX before it reads BenefsAct.
  if (lBenefsAct) return lBenefsAct.get();
  TBenefList* benefs = Benefs();
  lBenefsAct = std::make_unique<TBenefList>(this);
  const bool trust = md && md->Product() == PROD_GQ;
  for (const TBenef* B : *benefs) {
    if (!B) continue;
    auto A = std::make_unique<TBenef>();
    A->Assign(B);
    // The copy keeps the entry's other fields but starts with no shares and no contingents; only
    // those who pass the tests below are put back. An entry without an insured therefore ends up
    // with no recipients.
    A->TSharesList::Clear();
    A->Contingent.reset();
    if (const TParticipant* insured = B->Participant) {
      const TDateTime D = insured->LifeExp;
      // A deceased spouse's estate ends with the insured's partner.
      auto endOf = [&](const TParty* party) {
        const auto* p = dynamic_cast<const TParticipant*>(party);
        // Only a participant with status 10 and tax status 100 or 101 takes the partner's life
        // expectancy. Without a model, or when no partner is found, the party's own date is used.
        if (md && p && p->fStatus == 10) {
          const std::uint8_t ts = p->TaxStatus(-1);
          const TParticipant* partner = nullptr;
          if (ts == 100) partner = TBenef::GetPartnerByTaxStatus(insured->ID, md->Participants, {1}, -1);
          else if (ts == 101) partner = TBenef::GetPartnerByTaxStatus(insured->ID, md->Participants, {2}, -1);
          if (partner) return partner->LifeExp;
        }
        return party->LifeExp;
      };
      for (int k = 0; k < B->Count(); ++k) {
        const TPayer* S = B->Get(k);
        if (S->Share < 0 || !S->Party) continue;
        // A beneficiary born after the insured's death is dropped outright; his share does not go
        // to the contingents.
        if (D < S->Party->fBirthday) continue;
        const TDateTime end = endOf(S->Party);
        const auto* sp = dynamic_cast<const TParticipant*>(S->Party);
        // Survival is strict: a beneficiary with the same date as the insured counts as not
        // surviving and the contingents step in. The one exception is PROD_GQ, where equal dates
        // are enough for a status 1 beneficiary of a status 40 insured.
        const bool survives = end > D || (trust && end == D && sp && sp->fStatus == 1 && insured->fStatus == 40);
        if (survives) {
          A->AddShare(S->Party, S->Share)->Props = S->Props;
        } else {
          AddLivingContingents(*A, B->Contingent.get(), *S, D);
        }
      }
    }
    lBenefsAct->Add(A.release());
  }
  return lBenefsAct.get();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle and settings

TInsurance::TInsurance(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinanced(Key, Entry, ItemID, md),
      ylEmpIncome(std::make_unique<TIndDblList>()),
      InsProps(std::make_unique<TInsProps>(&SpecProps())),
      SPBankAccount(std::make_unique<TSPBankAccount>(&SpecProps())) {}

TInsurance::~TInsurance() {
  // Both settings helpers were built on a pointer to this item's SpecProps(), so they are released
  // here, while the base part of the object still exists.
  ylEmpIncome.reset();
  InsProps.reset();
  SPBankAccount.reset();
}

void TInsurance::DecodeSpecProps() {
  TFinanced::DecodeSpecProps();
  SPBankAccount->DecodeSpecProps();
  InsProps->DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  LoanUID = StrToInt62(ss.Values("LoanUID"));
  SubLoanHash = ss.Values("SubLoanHash");
  CurrentPremiums = InNum(ss.Values("CurrentPremiums"), 0);
  CurrentNCPI = InNum(ss.Values("CurrentNCPI"), 0);
}

void TInsurance::EncodeSpecProps() {
  TFinanced::EncodeSpecProps();
  // The flag asks the helpers to leave personal data out of the settings; the bank account
  // receives it, and the premium settings ignore it.
  const bool clear = md && md->ClearPersonalDataZOLT();
  SPBankAccount->EncodeSpecProps(clear);
  InsProps->EncodeSpecProps(clear);
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("LoanUID", IntToStr62(LoanUID));
  ss.SetValue("SubLoanHash", SubLoanHash);
  ss.SetValue("CurrentPremiums", FloatToStrDot(CurrentPremiums));
  ss.SetValue("CurrentNCPI", FloatToStrDot(CurrentNCPI));
}

void TInsurance::AfterLoaded() {
  TFinanced::AfterLoaded();
  // The role pointers are found anew by scanning Children, and all are cleared first so that a
  // role whose child has gone reads as null instead of keeping an old address. In the chain below
  // the first matching test decides a child's role, and if two children match the same role the
  // later one is kept.
  Additions = nullptr;
  Ownership = Expense = Benefits = BenefVal = CashVal = CSVPayment = CSVRedemp = NCPI = Tax = nullptr;
  FBLoan = SBLoan = PLoan = Premiums = T3TaxPremiums = AlimonyReceivedUS = AlimonyPayedUS = NCPITax = nullptr;
  ACB = AnnuityCSV = nullptr;
  for (TFinItem* c : Children) {
    if (!c || !c->Entry()) continue;
    const std::int32_t no = InClassNo(c);
    const std::string hint = InHint(c);
    TFinItemSplecProps& cs = c->SpecProps();
    if (no == -2) {
      Expense = c;
      cs.SetValue("HIDEPAYS", "1");
      cs.SetValue("FREESTARTDATE", "1");
    } else if (InIsA(c, icl::TInsBenefits)) {
      Benefits = c;
      // The beneficiaries are parsed from their text at once because FindInsured, and through it
      // WhoDies and MaxDtEnd, reads the parsed list.
      c->StrToBenefs(false, false);
    } else if (c->Entry()->EntryType && c->Entry()->EntryType->ID == 8) {
      // Ownership is recognised by its entry type and not by a class number, and this test comes
      // before the number tests from -3 on.
      Ownership = c;
    } else if (no == -3) {
      BenefVal = c;
      cs.SetValue("HIDEPAYS", "1");
    } else if (no == -4) {
      CashVal = c;
      cs.SetValue("HIDEPAYS", "1");
    } else if (no == -5) {
      CSVPayment = c;
    } else if (no == -6) {
      Tax = c;
    } else if (no == -9) {
      ACB = c;
    } else if (no == -52) {
      AnnuityCSV = c;
    } else if (no == -50) {
      NCPI = c;
      cs.SetValue("LIMITSELF", "1");
      cs.SetValue("HIDEPAYS", "1");
    } else if (no == -10) {
      CSVRedemp = c;
    } else if (no == -11) {
      Premiums = c;
      cs.SetValue("HIDEPAYS", "1");
      cs.SetValue("FREESTARTDATE", "1");
    } else if (InIsA(c, icl::TInsSBLoan)) {
      SBLoan = c;
    } else if (InIsA(c, icl::TInsBLoan)) {
      FBLoan = c;
    } else if (InIsA(c, icl::TInsPLoan)) {
      PLoan = c;
    } else if (hint == "T3TaxPremiums") {
      // These three roles are matched by the exact hint text of the entry, including the spelling
      // "payed", so changing a hint unbinds the child.
      T3TaxPremiums = c;
    } else if (hint == "Alimony received") {
      AlimonyReceivedUS = c;
    } else if (hint == "Alimony payed") {
      AlimonyPayedUS = c;
    } else if (no == -63) {
      NCPITax = c;
    }
  }
}

std::int32_t TInsurance::SettingType() const {
  // A missing, unreadable or out-of-range type reads as 1. As used here, 1 is a single life, 2
  // ends at the first death and 3 at the last.
  const std::int32_t t = InInt(SpecProps().Values("TYPE"), 1);
  return (t >= 1 && t <= 3) ? t : 1;
}

// ---------------------------------------------------------------------------------------------
// Insured persons

void TInsurance::FindInsured(std::vector<TParticipant*>& List) {
  // Replaces whatever the caller's list held. It reads the beneficiaries as entered, not the
  // effective ones of BenefsAct, and a person with two entries is listed twice.
  List.clear();
  if (!Benefits) return;
  for (const TBenef* b : *Benefits->Benefs())
    if (b && b->Participant) List.push_back(b->Participant);
}

TParticipant* TInsurance::WhoDies() {
  std::vector<TParticipant*> insured;
  FindInsured(insured);
  // Type 3 picks the insured with the latest life expectancy, every other value the earliest: for
  // 2050 and 2060 that is the second person under type 3 and the first otherwise. The comparison
  // is strict, so on equal dates the one listed first is kept. The result is null when nobody is
  // insured.
  const bool last = SpecProps().Values("TYPE") == "3";
  TParticipant* who = nullptr;
  for (TParticipant* p : insured)
    if (!who || (last ? p->LifeExp > who->LifeExp : p->LifeExp < who->LifeExp)) who = p;
  return who;
}

std::string TInsurance::ListInsuredInEndYear() {
  std::vector<TParticipant*> insured;
  FindInsured(insured);
  std::vector<std::string> names;
  // Only a life expectancy in a later year than the policy's end counts: someone expected to live
  // until 2050 is not listed for a policy ending in 2050.
  for (TParticipant* p : insured)
    if (p->LifeExpYear() > YearOf(dtEnd())) names.push_back(p->FirstName());
  return InJoin(names);
}

std::string TInsurance::InsuredAsString() {
  std::vector<TParticipant*> insured;
  FindInsured(insured);
  std::vector<std::string> names;
  for (TParticipant* p : insured) names.push_back(p->FirstName());
  return InJoin(names);
}

bool TInsurance::IsPartyInsured(std::int32_t PartyID) {
  std::vector<TParticipant*> insured;
  FindInsured(insured);
  return std::any_of(insured.begin(), insured.end(), [&](TParticipant* p) { return p->ID == PartyID; });
}

std::string TInsurance::InsuranceType() {
  std::vector<TParticipant*> insured;
  FindInsured(insured);
  if (insured.size() < 2) return "Single Life";
  // Asking for the type also corrects the stored "TYPE", so a policy with two insured still marked
  // 1 becomes 2 and reads as first to die.
  SetDefType();
  return SettingType() == 3 ? "Joint Last to Die" : "Joint First to Die";
}

// Brings the type in line with the number of insured: with two or more, 1 becomes 2 while 2 and 3
// stay; with one or none, everything becomes 1. The setting is written back even when unchanged,
// which also replaces an invalid text.
void TInsurance::SetDefType() {
  std::vector<TParticipant*> insured;
  FindInsured(insured);
  std::int32_t t = SettingType();
  if (insured.size() > 1 && t == 1) t = 2;
  if (insured.size() < 2 && t != 1) t = 1;
  SpecProps().SetValue("TYPE", InIntStr(t));
}

TDateTime TInsurance::MaxDtEnd() {
  TParticipant* who = WhoDies();
  // With nobody insured the answer is -1, which AfterChildEdit recognises by testing for a
  // positive date.
  if (!who) return -1;
  const TDateTime L = who->LifeExp;
  if (!md) return L;
  const TSmallSet<std::uint8_t, std::uint64_t> st{1};
  switch (md->Product()) {
    // The insured's date is capped by the model's life expectancies: here by the later of the
    // owning party's and the one for -1, for PROD_GQ by the party's alone, otherwise by the one
    // for -1 alone.
    case PROD_KX: return std::min(L, std::max(md->MaxLifeExpX(PartyId(), st), md->MaxLifeExpX(-1, st)));
    case PROD_GQ: return std::min(L, md->MaxLifeExpX(PartyId(), st));
    default: return std::min(L, md->MaxLifeExpX(-1, st));
  }
}

// ---------------------------------------------------------------------------------------------
// Benefit, cash value, premiums

double TInsurance::GetBenefVal(std::int32_t Year) {
  // Without a yearly schedule the policy's flat value applies. Once there is a schedule, a year
  // without a pay means 0 and not the flat value.
  if (!BenefVal) return Value();
  const TPay* p = BenefVal->PayByYear(Year);
  return p ? p->Val() : 0;
}

double TInsurance::GetBenefValForParty(std::int32_t Year, std::int32_t PartyID) {
  if (!BenefVal) return Value();
  const TPay* p = BenefVal->PayByYear(Year);
  // Shares are percentages of the year's pay: a benefit of 500,000 with a share of 40 gives
  // 200,000.
  return p ? p->Val() * p->ShareVal(PartyID) / 100 : 0;
}

std::int32_t TInsurance::CSVYear() {
  // The year in which the first owner reaches "CSVAGE", 65 by default. The owner is the first
  // share of the first ownership pay: born in 1970, he gives 2035. Without such an owner the
  // result is 0.
  if (!Ownership || !Ownership->Pays() || Ownership->Pays()->Count() == 0) return 0;
  const TPay* first = Ownership->Pays()->Get(0);
  if (!first || first->Count() == 0 || !first->Get(0)->Party) return 0;
  // An age within a lifetime.
  return YearOf(first->Get(0)->Party->fBirthday) + std::clamp(InInt(SpecProps().Values("CSVAGE"), 65), 0, 150);
}

double TInsurance::GetCSV() {
  // The yearly schedule wins; the fixed "CSV" amount serves only policies without a cash value
  // child.
  if (CashVal) return CashVal->NomValByYear(CSVYear());
  return InNum(SpecProps().Values("CSV"), 0);
}

double TInsurance::GetCSVX(std::int32_t Year) {
  if (CashVal) return CashVal->NomValByYear(Year);
  return InNum(SpecProps().Values("CSV"), 0);
}

bool TInsurance::IsPremPaid(std::int32_t Year) {
  const TPay* p = Expense ? Expense->PayByYear(Year) : nullptr;
  // An enabled pay counts as paid even when its amount is zero.
  return p && p->Enabled();
}

// A year that has its own pay gets it, enabled or not. A past year without one borrows the first
// enabled pay listed from that year on: asked for 2020 when the pays start in 2023, it returns the
// 2023 pay. The current year and later ones get null instead, so a premium that has stopped is not
// revived.
TPay* TInsurance::GetPremPay(std::int32_t Year) {
  if (!Expense) return nullptr;
  if (TPay* p = Expense->PayByYear(Year)) return p;
  if (Year >= YearOf(ToFinDate(Now()))) return nullptr;
  for (int i = 0; Expense->Pays() && i < Expense->Pays()->Count(); ++i) {
    TPay* p = Expense->Pays()->Get(i);
    if (p && p->Enabled() && p->Year() >= Year) return p;
  }
  return nullptr;
}

double TInsurance::GetPremVal(std::int32_t Year) {
  const TPay* p = GetPremPay(Year);
  return p ? p->Val() : 0;
}

std::int32_t TInsurance::LastPremiumsYear() {
  const std::int32_t now = YearOf(ToFinDate(Now()));
  // Starting from last year means that a policy with no enabled premium from this year on reports
  // last year, however long ago the premiums really stopped.
  std::int32_t last = now - 1;
  for (int i = 0; Expense && Expense->Pays() && i < Expense->Pays()->Count(); ++i) {
    const TPay* p = Expense->Pays()->Get(i);
    if (p && p->Enabled() && p->Year() >= now) last = std::max(last, p->Year());
  }
  return last;
}

bool TInsurance::PremiumCoverage(TDateTime& From, TDateTime& To) {
  From = To = 0;
  // Zero marks that no enabled pay has been seen yet. The period runs from 1 January of the first
  // paid year to 31 December of the last, and unpaid years in between are not noticed. When
  // nothing is paid, both dates stay 0 and the result is false.
  std::int32_t first = 0, last = 0;
  for (int i = 0; Expense && Expense->Pays() && i < Expense->Pays()->Count(); ++i) {
    const TPay* p = Expense->Pays()->Get(i);
    if (!p || !p->Enabled()) continue;
    if (first == 0 || p->Year() < first) first = p->Year();
    last = std::max(last, p->Year());
  }
  if (first == 0) return false;
  From = EncodeDate(first, 1, 1);
  To = EncodeDate(last, 12, 31);
  return true;
}

double TInsurance::DefaultNCPIRate(std::int32_t Age, bool Female, bool Smoker) {
  // Bands are five years wide and ages outside the table use its first or last row. A female
  // smoker of 42 gets row (42 - 25) / 5 = 3 and column 2 + 1 = 3, which is 2.9568.
  int band = 0;
  if (Age > 75) band = 10;
  else if (Age >= 25) band = (Age - 25) / 5;
  return kNCPIRates[band][(Female ? 2 : 0) + (Smoker ? 1 : 0)];
}

double TInsurance::GetNCPI(std::int32_t Year) {
  const TParticipant* who = WhoDies();
  if (!who) return 0;
  // A negative year asks for the default cost even when a schedule exists; AfterNewCreated uses
  // this with -1. For other years the schedule decides, and a year it lacks gives 0.
  if (NCPI && Year >= 0) {
    const TPay* p = NCPI->PayByYear(Year);
    return p ? p->Val() : 0;
  }
  // The default uses the age in the policy's start year, so it is the same for every year asked. A
  // male non-smoker of 45 with a value of 500,000 costs 2.496 x 500,000 / 1000 = 1,248.
  const std::int32_t age = who->AgeInYear(YearOf(dtStart()));
  return InRound(DefaultNCPIRate(age, who->Gender == FEMALE, who->Smoker) * Value() / 1000);
}

double TInsurance::GetAnnCSVValue(std::int32_t Year) { return AnnuityCSV ? AnnuityCSV->NomValByYear(Year) : 0; }

std::int32_t TInsurance::GetCSVMaxYear() {
  const std::int32_t start = YearOf(dtStart());
  if (!AnnuityCSV) return start;
  // The start year stands when no year has a positive value. The loop does not stop at a gap, so
  // the last positive year counts.
  std::int32_t result = start;
  for (std::int32_t y = YearOf(AnnuityCSV->dtStart()); y <= YearOf(AnnuityCSV->dtEnd()); ++y)
    if (AnnuityCSV->NomValByYear(y) > 0) result = y;
  // An included annuity with a value pushes the year out to its own start if that is later.
  if (TFinItem* a = FindAnnuity(); a && a->Value() > 0) result = std::max(result, YearOf(a->dtStart()));
  return result;
}

bool TInsurance::CSVRedempEmpty() {
  // A missing schedule counts as empty; otherwise every pay, disabled ones included, must be zero.
  if (!CSVRedemp || !CSVRedemp->Pays()) return true;
  for (int i = 0; i < CSVRedemp->Pays()->Count(); ++i)
    if (CSVRedemp->Pays()->Get(i)->NomVal() != 0) return false;
  return true;
}

double TInsurance::GetNowValue(bool Refresh) {
  (void)Refresh;
  // Once the ownership has ended before today the policy is worth nothing now. Until then the
  // value is a stored setting, not a figure from the yearly schedule.
  if (!Ownership || Ownership->dtEnd() < ToFinDate(Now())) return 0;
  if (CashVal) return InNum(CashVal->SpecProps().Values("PrevYearEndCSV"), 0);
  return InNum(SpecProps().Values("CV"), 0);
}

void TInsurance::SetMortgageProps(TMortgage* Mortgage) {
  // An annuity can arrive here as a TMortgage too, and must keep its own value.
  if (Mortgage && !InIsA(Mortgage, icl::TAnnuity)) Mortgage->SetValue(10000);
  TFinanced::SetMortgageProps(Mortgage);
}

bool TInsurance::CanMoveTo() { return md && md->Product() == PROD_KX; }

bool TInsurance::CanCopyToSameSolution() {
  return Entry() && Entry()->EntryType && Entry()->EntryType->Multi && CashVal != nullptr;
}
bool TInsurance::CanCopyTo() { return CanCopyToSameSolution(); }

// ---------------------------------------------------------------------------------------------
// The annuity bought with the cash value

TFinItem* TInsurance::FindAnnuity() {
  // Excluded annuities are passed over here, whereas CreateAnnuity looks at all of them, so that
  // an excluded one is reused instead of a second being created.
  for (TFinItem* c : Children)
    if (InIsA(c, icl::TAnnuity) && !c->isExclude()) return c;
  return nullptr;
}

TEntry* TInsurance::FindAnnuityEntry() {
  if (!Entry()) return nullptr;
  for (const auto& ce : Entry()->Children) {
    if (!ce) continue;
    const TItemClass cls = ItemClassForEntry(ce.get());
    if (cls && cls->InheritsFrom(ItemClassOf(icl::TAnnuity))) return ce.get();
  }
  return nullptr;
}

TFinItem* TInsurance::CreateAnnuity(bool IsLife) {
  TFinItem* annuity = nullptr;
  for (TFinItem* c : Children)
    if (InIsA(c, icl::TAnnuity)) { annuity = c; break; }
  const TPay* own = Ownership ? Ownership->PayByYear(CSVYear()) : nullptr;
  // Without an ownership pay in the cash value year there are no owners to give the annuity, so an
  // existing one is returned untouched, or null.
  if (!own || !md) return annuity;
  TSharesList owners;
  for (int i = 0; i < own->Count(); ++i) owners.AddShare(own->Get(i)->Party, own->Get(i)->Share);
  const bool isNew = annuity == nullptr;
  if (isNew) {
    TEntry* e = FindAnnuityEntry();
    if (!e) return nullptr;
    annuity = md->CreateFinItem(e, e->fHint, this, &owners);
    if (!annuity) return nullptr;
  }
  auto* ann = ItemAs<TAnnuity>(annuity);
  // A new annuity, or one switching between life and term, is set up from the start again; one
  // already of the wanted kind keeps its settings. IsLife is assigned after the decode, so that
  // the decode cannot overwrite it, and before AfterNewCreated, so that the setup runs for the
  // requested kind.
  if (ann && (isNew || ann->IsLife != IsLife)) {
    annuity->InitSpecProps();
    annuity->DecodeSpecProps();
    ann->IsLife = IsLife;
    annuity->AfterNewCreated(&owners);
  }
  return annuity;
}

void TInsurance::FindEmpIncome(const std::vector<std::int32_t>& EntryIDs, bool FullYear, TIndDblList& List) {
  // Collects by year the income of the person WhoDies names. The list is emptied first, so it
  // stays empty when nobody is insured or there is no model.
  List.Clear();
  TParticipant* who = WhoDies();
  if (!who || !md) return;
  TFinItemList items;
  md->FindByEntryIDOwned(&items, EntryIDs, who->ID, false);
  for (TFinItem* it : items) {
    if (!it || !it->Pays()) continue;
    TEntry* e = it->Entry();
    const auto saved = e ? e->FPay : FP_ALL;
    // FPay belongs to the entry and not to this item, so the temporary change must not outlast the
    // pass. The destructor puts the old value back at the end of each pass, also on an exception;
    // without FullYear it holds null and does nothing.
    struct Restore {
      TEntry* e;
      decltype(saved) v;
      ~Restore() { if (e) e->FPay = v; }
    } restore{FullYear ? e : nullptr, saved};
    if (FullYear && e) e->FPay = FP_ALL;
    for (int i = 0; i < it->Pays()->Count(); ++i) {
      const TPay* p = it->Pays()->Get(i);
      // Each pay is rounded before it is added, so two of 100.4 in one year give 200 and not 201.
      if (p && p->Enabled()) List.PutVal(p->Year(), List.GetVal(p->Year()) + InRound(p->Val()));
    }
  }
}

// The insured persons are those of the owners: the ownership's beneficiaries, less the insured
// who own no share.
namespace {
void InKeepOwnersInsured(TInsurance* P, TSharesList* slOwners) {
  if (!P->Benefits || !P->Ownership) return;
  // The ownership's beneficiary text replaces the one in Benefits, so the ownership must be up to
  // date before this runs; both callers therefore call SetDefBenef first.
  P->Benefits->SpecProps().SetValue("Benef", P->Ownership->SpecProps().Values("Benef"));
  P->Benefits->StrToBenefs(false, false);
  TBenefList* list = P->Benefits->Benefs();
  // The loop runs backwards because deleting an entry shifts those after it. Entries that are null
  // or have no participant go too, and with no owner list all of them go.
  for (int i = list->Count() - 1; i >= 0; --i) {
    TBenef* b = list->Get(i);
    if (b && slOwners && b->Participant && slOwners->FindByPartyID(b->Participant->ID)) continue;
    // The entry is taken over before it is unlinked and is destroyed at the end of this pass.
    std::unique_ptr<TBenef> gone(b);
    list->Delete(i);
  }
  // The text is rewritten from the shortened list; otherwise the next StrToBenefs would bring the
  // removed people back.
  P->Benefits->BenefsToStr();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Editing

double TInsurance::CharityShare() {
  // Gives, as a fraction from 0 to 1, the part of the benefit going to parties of status 20. With
  // several insured, only the entry of the one WhoDies names counts.
  if (!Benefits) return 0;
  TBenefList* act = Benefits->BenefsAct();
  const TBenef* E = nullptr;
  if (act->Count() == 1) {
    E = act->Get(0);
  } else if (act->Count() > 1) {
    const TParticipant* who = WhoDies();
    for (const TBenef* b : *act)
      if (b && b->Participant == who) E = b;
  }
  if (!E) return 0;
  double ch = 0;
  for (int i = 0; i < E->Count(); ++i) {
    const auto* p = dynamic_cast<const TParticipant*>(E->Get(i)->Party);
    if (p && p->fStatus == 20) ch += E->Get(i)->Share;
  }
  // Shares adding up to more than 100 are capped, and the fraction keeps two decimals: 45.678
  // percent becomes 0.46.
  return RoundToDecimals(std::min(ch, 100.0) / 100, 2);
}

bool TInsurance::FinishEdit() {
  if (Benefits) {
    // The beneficiaries are parsed again and the effective list dropped before anything below
    // reads BenefsAct, so that the edit just made is what counts.
    Benefits->StrToBenefs(false, false);
    Benefits->ClearActBenefsX();
  }
  if (Ownership) Ownership->SpecProps().SetValue("PROBATE", "0");
  double ch = 0;
  if (Benefits) {
    TBenefList* act = Benefits->BenefsAct();
    const TBenef* E = nullptr;
    if (act->Count() == 1) E = act->Get(0);
    else if (act->Count() > 1)
      for (const TBenef* b : *act)
        if (b && b->Participant == WhoDies()) E = b;
    if (E && Ownership) {
      // The benefit goes through the estate when no effective recipient is left or when one of
      // them is the party with ID -2. Only then does the ownership take over the "PROBATE"
      // setting; in other cases it keeps the 0 set above.
      bool estate = E->Count() == 0;
      for (int i = 0; i < E->Count(); ++i)
        if (E->Get(i)->Party && E->Get(i)->Party->ID == -2) estate = true;
      if (estate) Ownership->SpecProps().SetValue("PROBATE", Benefits->SpecProps().Values("PROBATE"));
    }
    ch = CharityShare();
  }
  const bool personal = md && md->IsPersonal();
  if (personal && Expense) {
    // The account is switched off first and then on again with the current fraction, so an earlier
    // fraction does not linger when the charity share changes or disappears. The accounts of
    // Beneficiaries below follow the same pattern.
    Expense->EnableAccount("TC_CH", false);
    if (ch > 0) Expense->EnableAccount("*TC_CH:" + FloatToStrDot(ch), true);
  }
  const bool result = TFinanced::FinishEdit();
  if (Beneficiaries) {
    Beneficiaries->EnableAccount("INSEST", false);
    // The two accounts split the benefit: a charity share of 0.25 gives "*INSEST:0.75" and
    // "*BQST:0.25". At 0 only the first is enabled, at 1 only the second.
    if (ch < 1) Beneficiaries->EnableAccount("*INSEST:" + FloatToStrDot(RoundToDecimals(1 - ch, 2)), true);
    Beneficiaries->EnableAccount("BQST", false);
    if (ch > 0) Beneficiaries->EnableAccount("*BQST:" + FloatToStrDot(ch), true);
  }
  if (TFinItem* a = FindAnnuity())
    a->SetName(InInt(SpecProps().Values("ANTYPE"), 0) != 0 ? "Term annuity" : "Life annuity");
  const std::string loanName =
      !SPBankAccount->BankName.empty() ? InHint(this) + " - " + SPBankAccount->BankName : Name();
  for (TFinItem* l : {FBLoan, SBLoan, PLoan})
    if (l) l->SetName(loanName);
  return result;
}

void TInsurance::AfterChildEdit(TFinItem* FinItem) {
  TFinanced::AfterChildEdit(FinItem);
  bool recalc = false;
  if (!FinItem) {
    // A call without a child drops the collected employment income and recalculates everything.
    ylEmpIncome->Clear();
    recalc = true;
  } else if (FinItem == Ownership) {
    SetDefType();
    SetDefBenef(nbNever);
    // A policy without insured has no end: its dates stay.
    const TDateTime end = MaxDtEnd();
    // The policy runs to 31 December of the year MaxDtEnd gives. Ownership is passed as the cause
    // so that ShiftDate leaves the child just edited alone.
    if (end > 0) ShiftDate(dtStart(), EncodeDate(YearOf(end), 12, 31), FinItem, false);
    recalc = true;
  } else if (FinItem == Expense || FinItem == Premiums || FinItem == PLoan || FinItem == FBLoan ||
             FinItem == SBLoan || FinItem == CSVRedemp || FinItem == ACB || FinItem == BenefVal) {
    // Edits of these children only reapply the rate; they skip NotifyEdit and FinishEdit, which
    // follow for an ownership edit or a call without a child.
    ApplyRate();
  }
  if (recalc) {
    ApplyRate();
    NotifyEdit();
    FinishEdit();
  }
}

void TInsurance::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  TItemStatusSet st = Status();
  st.Include(isDirty);
  SetStatus(st);
  SetdtStart(AStart);
  SetdtEnd(AEnd);
  // Zero means no user date yet: the first shift records one, and later shifts leave it alone.
  if (dtUserStart == 0) dtUserStart = AStart;
  if (dtUserEnd == 0) dtUserEnd = AEnd;
  AdjustPays(Ownership ? Ownership->BenefsAct() : nullptr, SoftMode, false);
  for (TFinItem* c : Children) {
    // The child that caused the shift already has its dates and must not be shifted again.
    if (!c || c == CausedBy) continue;
    if (InIsA(c, icl::TAnnuity)) {
      // An annuity is only pushed later, and its end stays. One starting in 2040 is untouched when
      // the policy moves to 2030 but starts in 2042 when the policy does.
      if (AStart > c->dtStart()) c->ShiftDate(AStart, c->dtEnd(), this, SoftMode);
    } else {
      c->ShiftDate(AStart, AEnd, this, SoftMode);
    }
  }
}

void TInsurance::MoveTo(TSharesList* slOwners) {
  TFinanced::MoveTo(slOwners);
  SetDefBenef(nbIfNone);
  InKeepOwnersInsured(this, slOwners);
}

void TInsurance::BeforeDelete() {
  TFinanced::BeforeDelete();
  // The copy a wind-up handed to a shareholder goes with the policy.
  AddDelTransItem(false, 0, 0);
}

TFinItem* TInsurance::FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                             TFinItem*& FinItemToShow) {
  (void)AccountID;
  // The panel is always that of the policy; the return value tells which child to select in it.
  FinItemToShow = this;
  if (FinItem && FinItem == Ownership) return CashVal ? CashVal : FinItem;
  if (FinItem && FinItem == Benefits) {
    if (BenefVal) return BenefVal;
    // The children are created first so that the search below can find one of store type 0. The
    // last such child is taken, or Benefits itself when there is none.
    CreateStoreType0Children();
    TFinItem* found = FinItem;
    for (TFinItem* c : Children)
      if (c->Entry() && c->Entry()->EntryType && c->Entry()->EntryType->StoreType == 0) found = c;
    return found;
  }
  return FinItem;
}

void TInsurance::ShapeNewSchedules() {
  // A straight line between a first and a last value over the enabled pays.
  const auto shape = [](TFinItem* Item, double First, double Last) {
    if (!Item || !Item->Pays() || Item->Pays()->Count() == 0) return;
    TPaysList& pays = *Item->Pays();
    // Old nodes are cleared so that only the two ends fix the line. A disabled end does not become
    // a node, and in a schedule of a single pay the last value replaces the first.
    for (TPay* p : pays)
      if (p->Enabled()) p->SetNode(false);
    TPay* first = pays.Get(0);
    TPay* last = pays.Get(pays.Count() - 1);
    if (first->Enabled()) {
      first->SetNomVal(First);
      first->SetNode(true);
    }
    if (last->Enabled()) {
      last->SetNomVal(Last);
      last->SetNode(true);
    }
    InterpolatePaysBetweenNodes(Item);
  };
  const std::int32_t entryID = Entry() ? Entry()->EntryID : 0;
  if (ItemClass() && ItemClass()->InheritsFrom(ItemClassOf(icl::TInsuranceGT))) shape(Expense, 1000, 1500);
  else if (entryID == 2205) shape(BenefVal, 500000, 400000);
  const auto graph3 = [](TFinItem* Item) {
    for (int i = 0; Item && Item->Pays() && i < Item->Pays()->Count(); ++i) Item->Pays()->Get(i)->GraphType = 3;
  };
  if (entryID == 2205) graph3(Expense);
  if (entryID == 2206 || entryID == 2252) graph3(BenefVal);
}

void TInsurance::AfterIncludeExclude() {
  TFinanced::AfterIncludeExclude();
  if (md)
    if (TFinItem* copy = md->FindByTransferredFromID(ItemID())) copy->SetisExclude(isExclude());
}

void TInsurance::AfterChildDelete(TFinItem* FinItem) {
  // The class is tested before the base handles the deletion, so that FinItem is not read
  // afterwards.
  const bool mortgage = InIsA(FinItem, icl::TMortgage) && !InIsA(FinItem, icl::TAnnuity);
  TFinanced::AfterChildDelete(FinItem);
  if (mortgage) NotifyEdit();
}

void TInsurance::AfterNewCreated(TSharesList* slOwners) {
  if (md && md->IsPersonal()) {
    // In a personal plan the insured are the owners.
    SetDefBenef(nbIfNone);
    InKeepOwnersInsured(this, slOwners);
  } else if (md && slOwners && slOwners->Count() > 0 && Ownership && Benefits) {
    // A corporation or trust owns the policy on participant 1, or on the corporation's first
    // employee or shareholder; the owner receives the benefit.
    auto* O = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party);
    TParticipant* first = md->GetParticipantByID(1);
    if (O && first) {
      TBenefList* own = Ownership->Benefs();
      ClearBenefs(own);
      auto ob = std::make_unique<TBenef>();
      ob->Participant = O;
      ob->AddShare(first, 100);
      own->Add(ob.release());
      Ownership->CreateDefPays(YearOf(dtStart()));
      // The new entry is written to text and parsed back, so that the stored text and the parsed
      // list agree.
      Ownership->BenefsToStr();
      Ownership->StrToBenefs(false, false);
      TParticipant* I = dynamic_cast<TCorporation*>(O) ? md->FindFirstEmployeeOrShareholder(O) : first;
      TBenefList insured;
      auto ib = std::make_unique<TBenef>();
      ib->Participant = I;
      ib->AddShare(O, 100);
      insured.Add(ib.release());
      // The insured are built in a local list and handed to Benefits as text; its own list is then
      // rebuilt from that text two lines below.
      Benefits->SpecProps().SetValue("Benef", BenefsToStrX(&insured));
      ClearBenefs(&insured);
      Benefits->StrToBenefs(false, false);
    }
  }
  if (CSVRedemp) CSVRedemp->ClearPays();
  for (TFinItem* l : {FBLoan, SBLoan, PLoan}) {
    if (!l) continue;
    if (auto* loan = ItemAs<TLineOfCredit>(l)) {
      // A new loan starts with zero amounts. For PLoan the pay-downs are left as they are.
      for (TFinItem* part : {loan->Income, l == PLoan ? nullptr : loan->PayDowns})
        for (int i = 0; part && part->Pays() && i < part->Pays()->Count(); ++i)
          part->Pays()->Get(i)->SetNomVal(0);
    }
    l->AfterNewCreated(slOwners);
  }
  if (CashVal && Expense && Expense->Pays()) {
    // The year -1 gives the default cost from the rate table, whatever the NCPI schedule holds.
    const double D = GetNCPI(-1);
    for (int i = 0; i < Expense->Pays()->Count(); ++i) {
      TPay* p = Expense->Pays()->Get(i);
      // A premium below the cost of insurance is raised to about twice that cost, in whole
      // hundreds: a cost of 1,248 gives 2,496 / 100, rounded to 25, so 2,500. Higher premiums
      // stay.
      if (p->NomVal() < D) p->SetNomVal(InRound(D * 2 / 100) * 100);
    }
  }
  if (ACB && ACB->Pays())
    for (int i = 0; i < ACB->Pays()->Count(); ++i) {
      ACB->Pays()->Get(i)->SetRuleNo(1);
      ACB->Pays()->Get(i)->SetRuleVal(0);
    }
  for (TFinItem* c : {BenefVal, CashVal, ACB})
    if (c) c->SpecProps().SetValue("LIMITSELF", "1");
  // This comes after the raise above, so a schedule shaped here replaces the raised premiums, and
  // before Premiums is copied, so the copy has the final amounts.
  if (md && md->IsPersonal()) ShapeNewSchedules();
  if (CashVal && CashVal->Pays())
    for (int i = 0; i < CashVal->Pays()->Count(); ++i) {
      TPay* p = CashVal->Pays()->Get(i);
      p->SetRuleNo(1);
      p->SetRuleVal(0);
      p->GraphType = 3;
    }
  if (Expense && Expense->Pays())
    for (int i = 0; i < Expense->Pays()->Count(); ++i) Expense->Pays()->Get(i)->SetRuleNo(1);
  if (Premiums && Expense) {
    Premiums->SetdtStart(Expense->dtStart());
    Premiums->SetdtEnd(Expense->dtEnd());
    // Premiums becomes a pay-by-pay copy of Expense with the same dates. The pays are separate
    // objects, so a later change to one schedule does not reach the other by itself.
    Premiums->ClearPays();
    for (int i = 0; Expense->Pays() && i < Expense->Pays()->Count(); ++i) {
      auto copy = std::make_unique<TPay>(0);
      copy->Assign(Expense->Pays()->Get(i));
      Premiums->AddPay(std::move(copy));
    }
  }
  if (NCPI && NCPI->Pays())
    for (int i = 0; i < NCPI->Pays()->Count(); ++i) NCPI->Pays()->Get(i)->GraphType = 3;
  TFinanced::AfterNewCreated(slOwners);
  // Premiums that stop before the policy's end year end the policy with them.
  if (Expense && Expense->Pays() && Expense->Pays()->Count() > 0) {
    // This takes the last pay in the list as the latest, so it relies on the pays being in year
    // order.
    const std::int32_t last = Expense->Pays()->Get(Expense->Pays()->Count() - 1)->Year();
    if (last < YearOf(Expense->dtEnd())) {
      const int m = MonthOf(dtEnd()), d = DayOf(dtEnd());
      TDateTime end = 0;
      // The policy's end month and day are kept in the new year. That fails only for 29 February
      // in a non-leap year, which then becomes 28 February.
      if (!TryEncodeDate(last, m, d, end)) end = EncodeDate(last, m, 28);
      ShiftDate(dtStart(), end, nullptr, true);
      // Set explicitly because ShiftDate fills the user's end date only while it is still 0.
      dtUserEnd = end;
    }
  }
}

}  // namespace zq
