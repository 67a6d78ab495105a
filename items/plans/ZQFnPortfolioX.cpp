// The full investment account: creation, settings, role children, owners, joint tenancy and
// survivor beneficiaries, editing reactions and the small queries.
#include "items/plans/ZQFnPortfolioX.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"
#include "portfolio/ZQPTTools_Alloc.h"

namespace zq {

double PortfolioXProjectionSeconds = 0;

namespace {

// The transfer frequencies of a transfer-in child ("Freq"), as stored.
constexpr std::uint8_t kPxFreqYearly = 0, kPxFreqMonthly = 3;

std::int32_t PxClassNo(const TFinItem* Item) {
  return Item && Item->Entry() ? Item->Entry()->ItemClassNo : 0;
}

bool PxPersonal(const TModelData* md) {
  return md && (md->Product() == PROD_KX || md->Product() == PROD_KXUS);
}

// The second ","-token of a text.
std::string PxSecondToken(const std::string& Text) {
  const std::size_t a = Text.find(',');
  if (a == std::string::npos) return {};
  const std::size_t b = Text.find(',', a + 1);
  return Text.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

// The payer of a transfer-in pay that comes from a primary bank account ("...,948").
const TPayer* PxBankPayer(const TPay* Pay) {
  if (!Pay) return nullptr;
  for (int i = 0; i < Pay->Count(); ++i)
    if (IsAutoContribPayer(*Pay->Get(i))) return Pay->Get(i);
  return nullptr;
}

// Writes a setting; later lines of the same name (the first one is the one read) go, so that a
// text with a name twice writes back what it reads.
void PxPut(TStringList& s, const std::string& Key, const std::string& Value) {
  const int first = s.IndexOfName(Key);
  if (first >= 0)
    for (int i = s.Count() - 1; i > first; --i) {
      const std::string n = s.Names(i);
      if (n.size() == Key.size() &&
          std::equal(n.begin(), n.end(), Key.begin(), [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); }))
        s.Delete(i);
    }
  s.SetValue(Key, Value);
}

}  // namespace

bool IsAutoContribPayer(const TPayer& Payer) { return PxSecondToken(Payer.Props.str()) == "948"; }

// ---------------------------------------------------------------------------------------------
// Creation and settings

TPortfolioX::TPortfolioX(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TPortfolio(Key, Entry, ItemID, md),
      AutoWDList(std::make_unique<TIndDblList>()),
      TransInACB(std::make_unique<TIndDblList>()),
      slTransferredFromList(std::make_unique<TSharesList>()) {}

TPortfolioX::~TPortfolioX() = default;

TItemClass TPortfolioX::ClassInfo() { return ItemClassOf(icl::TPortfolioX); }

void TPortfolioX::DecodeSpecProps() {
  TPortfolio::DecodeSpecProps();
  const TStringList& s = *lSpecProps;
  TransInACB->SetAsString(s.Values("TransInACB"));
  IsTransferedFromTrust = s.Values("TransferFromTrust") == "1";
  IsTransferedFromKX = s.Values("TransferFromKX") == "1";
  WDRETORD = s.Values("WDRETORD");
  LiquidateInYear = StrToIntDef(s.Values("LiquidateInYear"), -1);
  slTransferredFromList->Clear();
  const std::string from = s.Values("slTransferredFromList");
  if (!from.empty() && md) {
    slTransferredFromList->SetAsString(from, md->Participants);
    // Only the plan's own participants take income: a payer the text names otherwise is dropped.
    for (int i = slTransferredFromList->Count() - 1; i >= 0; --i) {
      const TPayer* p = slTransferredFromList->Get(i);
      if (!p->Party || p->OwnsParty() || md->GetParticipantByID(p->Party->ID) != p->Party)
        slTransferredFromList->Delete(i);
    }
  }
}

void TPortfolioX::EncodeSpecProps() {
  TPortfolio::EncodeSpecProps();
  TStringList& s = *lSpecProps;
  PxPut(s, "TransInACB", TransInACB->AsString());
  PxPut(s, "TransferFromTrust", IsTransferedFromTrust ? "1" : "0");
  PxPut(s, "TransferFromKX", IsTransferedFromKX ? "1" : "0");
  PxPut(s, "WDRETORD", WDRETORD);
  PxPut(s, "LiquidateInYear", std::to_string(LiquidateInYear));
  PxPut(s, "slTransferredFromList",
        slTransferredFromList->Count() > 0 ? slTransferredFromList->AsString() : std::string());
}

void TPortfolioX::BindXRole(TFinItem* c) {
  const TEntry* e = c->Entry();
  const std::string acc = e ? e->Accounts : std::string();
  const std::string hint = e ? e->fHint : std::string();
  const std::int32_t no = PxClassNo(c);
  if (acc == "WILLxB") Beneficiaries1 = c;
  else if (acc == "JTWROSxS" || acc == "JTWROSxS,JTWROSxSxExl") JTWROS = c;
  else if (acc == "JTWROSxB") JTWROS1 = c;
  else if (hint == "EstCG") EstCG = c;
  else if (hint == "SellToEstate") SellEst = c;
  else if (no == -25) TotalIncome = c;
  else if (no == -31) EligDivInc = c;
  else if (no == -32) OtherInc = c;
  else if (no == -33) OtherInterest = c;
  else if (no == -34) CAInterest = c;
  else if (hint == "Transfer from Trust") TransferFromTrust = c;
  else if (hint == "TaxIntWd") TaxIntWd = c;
  else if (no == -54) WithdrawAutoWD = c;
  else if (no == -55) ACB = c;
  else if (hint == "EstUS") EstUS = c;
  else if (hint == "Settlor Income Eligible") GQSettlorElig = c;
  else if (hint == "Settlor Income Other Income") GQSettlorOtherInc = c;
  else if (hint == "Settlor Income CG") GQSettlorCG = c;
  else if (hint == "CG50") CG50 = c;
  else if (hint == "Settlor Income") GQSettlorIncome = c;
}

void TPortfolioX::AfterLoaded() {
  TPortfolio::AfterLoaded();
  Beneficiaries1 = JTWROS = JTWROS1 = SellEst = EstCG = EstUS = nullptr;
  EligDivInc = OtherInc = OtherInterest = CAInterest = TotalIncome = TaxIntWd = nullptr;
  GQSettlorElig = GQSettlorOtherInc = GQSettlorCG = GQSettlorIncome = nullptr;
  WithdrawAutoWD = ACB = CG50 = TransferFromTrust = nullptr;
  for (TFinItem* c : Children) BindXRole(c);
  ForgetSavedRunWithdrawals();
}

void TPortfolioX::ForgetSavedRunWithdrawals() {
  if (!Withdraw || !Withdraw->Pays() || Withdraw->Pays()->Empty()) return;
  if (Withdraw->SpecProps().Values(typedwd::kDrawsMarkedLine) == "1") return;
  const TStringList& s = *lSpecProps;
  // The linked items are gathered unless the account says not to (the automatic withdrawals
  // gather them all the same: such an account's pays are left as they are).
  const bool linked = s.Values("EDCAUTOPD") != "1" && (s.Values("HasLinkedItems") == "1" || !s.Values("WDIID").empty());
  bool rebuilt = s.Values("WDRETIntDiv") == "1" || s.Values("WDRETCG") == "1" || s.Values("WDRETROC") == "1" ||
                 s.Values("WDRETAN") == "1" || linked;
  // An account of a partnership withdraws all its returns.
  if (md && md->Product() == PROD_RJ && Ownership && Ownership->Pays() && !Ownership->Pays()->Empty()) {
    const TPay* first = Ownership->Pays()->Get(0);
    if (auto* p = first->Count() > 0 ? dynamic_cast<TParticipant*>(first->Get(0)->Party) : nullptr)
      rebuilt = rebuilt || p->RelStatus() == 161;
  }
  // Until the withdrawals told the planner's pays apart, every projection made those of an account
  // that withdraws its returns or its linked items' afresh, and the liquidation's: the pays such a
  // plan was saved with are its last run's.
  if (rebuilt)
    Withdraw->ClearPays();
  else if (LiquidateInYear >= 0 && LiquidateInYear >= YearOf(CurDate))
    Withdraw->DeletePayByYear(LiquidateInYear);
}

void TPortfolioX::AfterNewCreated(TSharesList* slOwners) {
  // The investment account's own steps first: the period from today and the default holding.
  TPortfolio::AfterNewCreated(slOwners);
  TFinItem* own = Ownership;
  auto markChanged = [](TFinItem* c) {
    TItemStatusSet s = c->Status();
    s.Include(isChanged);
    c->SetStatus(s);
  };
  if (own && own != this && own->Entry() && own->Entry()->Panel != 0) markChanged(own);
  for (TFinItem* t : *TransOut()) markChanged(t);
  const int owners = slOwners ? slOwners->Count() : 0;
  if (own) own->SetIsJTWROS(-1, owners > 1 && JTWROS != nullptr);
  SetDefBenef(nbAlways);
  CorrectDefBenef(slOwners);
  if (own && own->Pays() && !own->Pays()->Empty()) {
    const TPay* first = own->Pays()->Get(0);
    own->SpecProps().SetValue("CurrentOwnership", first->AsString());
    if (first->Count() == 1) own->SpecProps().SetValue("Visible", "0");
  }
  InitAllcoation();
  if (md && md->isQuickPlan) {
    ItemASSETAUTOWD = ItemRETAUTOWD = true;
    if (Withdraw) markChanged(Withdraw);
  }
  const std::int32_t start = CalcWDStartDefValue(slOwners, 65);
  lSpecProps->SetValue("AUTOWDSTART", std::to_string(start));
  WDSTART = start;
  TParty* first = owners > 0 ? slOwners->Get(0)->Party : nullptr;
  auto* firstP = dynamic_cast<TParticipant*>(first);
  const std::string year = std::to_string(YearOf(CurDate));
  if (firstP && firstP->RelStatus() == 161) {
    for (const char* k : {"WDRETIntDiv", "WDRETCG", "WDRETROC", "WDRETAN"}) lSpecProps->SetValue(k, "1");
    lSpecProps->SetValue("WDYEAR", year);
  }
  if (md && md->Product() == PROD_GQ)
    if (auto* trust = dynamic_cast<TTrust*>(first)) {
      if (trust->IncomeAllocatedToSettlor()) md->PopulateAllocateTo(*slTransferredFromList, trust->ID);
      if (trust->PaymentsToBeneficiariesOnly()) {
        lSpecProps->SetValue("WDRETIntDiv", "1");
        lSpecProps->SetValue("WDRETCG", "1");
        if (trust->DistributeTaxableCapitalGains) lSpecProps->SetValue("WDRETCGTAX", "1");
        lSpecProps->SetValue("WDYEAR", year);
      }
    }
  CalcRates(true);
  NotifyEdit();
}

std::int32_t TPortfolioX::DefaultLiquidateYear() {
  std::int32_t r = YearOf(CurDate);
  const TPay* p = Ownership && Ownership->Pays() && !Ownership->Pays()->Empty() ? Ownership->Pays()->Get(0) : nullptr;
  if (!p) return r;
  for (int i = 0; i < p->Count(); ++i) {
    const TParty* party = p->Get(i)->Party;
    if (!party) continue;
    if (const auto* trust = dynamic_cast<const TTrust*>(party))
      r = std::max(r, YearOf(trust->fDeemDisp));
    else
      r = std::max(r, party->LifeExpYear());
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Owners and beneficiaries

void TPortfolioX::PruneSurvivorBenefs(TSharesList* slOwners, bool KeepOwnersWithoutJoint) {
  if (!Ownership || !PxPersonal(md)) return;
  TBenefList* benefs = Ownership->Benefs();
  const bool joint = Ownership->GetIsJTWROS(-1);
  auto isOwner = [&](const TParty* p) { return p && slOwners && slOwners->FindByPartyID(p->ID) != nullptr; };
  std::vector<TBenef*> drop;
  for (int i = benefs->Count() - 1; i >= 0; --i) {
    TBenef* b = benefs->Get(i);
    if (!b) continue;
    if (!isOwner(b->Participant)) {
      benefs->Delete(i);
      drop.push_back(b);
      continue;
    }
    for (int k = b->Count() - 1; k >= 0; --k) {
      const TParty* s = b->Get(k)->Party;
      if (!isOwner(s) || (!joint && !KeepOwnersWithoutJoint)) b->Delete(k);
    }
    b->Validate(-1, 2);
    b->Contingent.reset();
  }
  for (TBenef* b : drop) {
    TBenefList tmp;
    tmp.Add(b);
    TFinItem::ClearBenefs(&tmp);
  }
}

void TPortfolioX::CorrectDefBenef(TSharesList* slOwners) {
  if (!Ownership) return;
  PruneSurvivorBenefs(slOwners, false);
  Ownership->BenefsToStr();
  Ownership->StrToBenefs(false, false);
}

void TPortfolioX::SetDefBenef(TNewBenef Reset) {
  TPortfolio::SetDefBenef(Reset);
  if (TSharesList* owners = FindItemOwners(this); owners && owners->Count() > 0) CorrectDefBenef(owners);
}

void TPortfolioX::ChangeItemOwners(TSharesList* slOwners) {
  TPortfolio::ChangeItemOwners(slOwners);
  // The item's default beneficiaries, without the pruning of a new account: the survivor shares
  // among the owners stay whether or not the ownership is joint.
  TPortfolio::SetDefBenef(nbAlways);
  if (!Ownership) return;
  PruneSurvivorBenefs(slOwners, true);
  Ownership->BenefsToStr();
  Ownership->StrToBenefs(false, false);
  TFinItemSplecProps& os = Ownership->SpecProps();
  const TPay* first = Ownership->Pays() && !Ownership->Pays()->Empty() ? Ownership->Pays()->Get(0) : nullptr;
  if (first) os.SetValue("CurrentOwnership", first->AsString());
  os.SetValue("Visible", "");
  if (first && first->Count() == 1) os.SetValue("Visible", "0");
  const TDateTime life = Ownership->MaxLifeExp(false);
  if (life > 0) ShiftDate(fdtStart, EncodeDate(YearOf(life), 12, 31), nullptr, false);
  CalcRates(true);
  NotifyEdit();
}

void TPortfolioX::ListJTWROSDead(std::vector<TParty*>& List) {
  List.clear();
  if (!Ownership || !Ownership->GetIsJTWROS(-1) || !Ownership->Pays() || Ownership->Pays()->Empty()) return;
  const TPay* p = Ownership->Pays()->Get(0);
  int longest = -1;
  for (int i = 0; i < p->Count(); ++i) {
    TParty* party = p->Get(i)->Party;
    if (!party) continue;
    List.push_back(party);
    if (longest < 0 || party->LifeExp > List[longest]->LifeExp) longest = int(List.size()) - 1;
  }
  if (longest >= 0) List.erase(List.begin() + longest);
}

TDateTime TPortfolioX::MaxDtEnd() {
  if (!Ownership) return 0;
  TBenefList* act = Ownership->BenefsAct();
  if (!act) return 0;
  TDateTime r = 0;
  for (const TBenef* b : *act)
    if (b && b->Participant && (b->Participant->ID < -999 || b->Participant->ID > 1))
      r = std::max(r, b->Participant->LifeExp);
  if (r == 0 || !md) return r;
  const TDateTime cap = md->MaxLifeExpX(-1, {});
  return cap > 0 ? std::min(r, cap) : r;
}

bool TPortfolioX::IsWillAsset() { return true; }

// ---------------------------------------------------------------------------------------------
// Editing reactions

void TPortfolioX::AfterChildEdit(TFinItem* FinItem) {
  TPortfolio::AfterChildEdit(FinItem);
  if (FinItem) {
    if (FinItem == Ownership && Ownership->GetIsJTWROS(-1)) {
      const TPay* first = Ownership->Pays() && !Ownership->Pays()->Empty() ? Ownership->Pays()->Get(0) : nullptr;
      if (first && first->Count() < 2) Ownership->SetIsJTWROS(-1, false);
    }
  } else {
    const std::string wdiid = lSpecProps->Values("WDIID");
    if (wdiid.empty()) return;
    if (!md || !md->FindByID(StrToIntDef(wdiid, 0), true)) {
      lSpecProps->SetValue("WDEID", "");
      lSpecProps->SetValue("WDIID", "");
      if (Withdraw) Withdraw->ClearPays();
    }
  }
  ApplyRate();
  NotifyEdit();
  FinishEdit();
}

void TPortfolioX::AfterChildDelete(TFinItem* FinItem) {
  TPortfolio::AfterChildDelete(FinItem);
  ApplyRate();
  NotifyEdit();
  FinishEdit();
}

void TPortfolioX::AfterIncludeExclude() {
  ApplyRate();
  NotifyEdit();
  FinishEdit();
}

void TPortfolioX::BeforeDelete() {
  if (TransIn) TransIn->ClearPays();
  TransInACB->Clear();
  ApplyRate();
  TPortfolio::BeforeDelete();
}

// ---------------------------------------------------------------------------------------------
// Queries

double TPortfolioX::GetContibutionsVal(std::int32_t Year) {
  const TPay* t = TransIn ? TransIn->PayByYear(Year) : nullptr;
  const TPay* a = AdditionalSavings ? AdditionalSavings->PayByYear(Year) : nullptr;
  return (t ? t->Val() : 0) + (a ? a->Val() : 0);
}

double TPortfolioX::GetAutoTransValByYear(std::int32_t Year) {
  const TPay* p = TransIn ? TransIn->PayByYear(Year) : nullptr;
  const TPayer* b = PxBankPayer(p);
  return b ? b->Share / 100 * p->NomVal() : 0;
}

bool TPortfolioX::TransValByYearExists(std::int32_t Year) {
  return PxBankPayer(TransIn ? TransIn->PayByYear(Year) : nullptr) != nullptr;
}

double TPortfolioX::GetCurrentYearWithdrawals() {
  const TPay* p = Withdraw ? Withdraw->PayByYear(YearOf(CurDate)) : nullptr;
  return p ? p->NomVal() : 0;
}

double TPortfolioX::GetOwnValueByYear(std::int32_t Year) {
  if (md && md->Product() == PROD_GQ && lSpecProps->Values("DSPYEAR") == std::to_string(Year)) {
    const double v = StrToFloatDefDot(lSpecProps->Values("DSPVAL"), 0);
    return std::isfinite(v) ? v : 0;
  }
  const TPay* p = Ownership ? Ownership->PayByYear(Year) : nullptr;
  return p ? p->Val() : 0;
}

std::int32_t TPortfolioX::TransferedFromTrustYear() {
  if (!IsTransferedFromTrust || !TransferFromTrust || !TransferFromTrust->Pays() ||
      TransferFromTrust->Pays()->Empty())
    return 0;
  return TransferFromTrust->Pays()->Get(0)->Year();
}

double TPortfolioX::SellToEstateValue(std::int32_t Year, std::int32_t) {
  if (!SellEst) return 0;
  return SellEst->PayValByYearParty(Year, GetPartyId(), false);
}

std::int32_t TPortfolioX::GQTaxYearForBasedOnEndDateEntry(std::int32_t Year, TParticipant*) { return Year + 1; }

double TPortfolioX::CheckTranfterInFromSelfKindEntry(TPay* TransPay, TFinItem* TransInItem, bool FirstHalf) {
  const double base = TPortfolio::CheckTranfterInFromSelfKindEntry(TransPay, TransInItem, FirstHalf);
  if (!TransPay || TransPay->Props().rfind("TFSE", 0) == 0) return base;
  const auto* t = ItemAs<TPortTransIn>(TransInItem);
  if (!t) return base;
  const TDateTime today = ToFinDate(CurDate);
  const std::int32_t Y = YearOf(today), M = MonthOf(today);
  const double val = TransPay->Val();
  if (t->Freq == kPxFreqYearly) {
    const bool inHalf = FirstHalf ? t->Month <= 6 : t->Month >= 7;
    if (!inHalf) return 0;
    if (TransPay->Year() == Y && t->Month < M) return 0;
    return val;
  }
  if (t->Freq == kPxFreqMonthly) {
    if (TransPay->Year() != Y) return val / 2;
    const int first = std::max(0, 7 - M);
    return FirstHalf ? first * val / 12 : (13 - M - first) * val / 12;
  }
  return base;
}

// ---------------------------------------------------------------------------------------------
// Automatic-withdrawal bookkeeping

void TPortfolioX::BeforeClearAutoWD() {
  AutoWDList->Clear();
  if (!Withdraw) return;
  // Withdrawals kept apart from the draws hold what the last projection made of them until the
  // next one, which starts from the typed pays without the draws of the run before. Only those of
  // a plan saved before they were kept apart, not projected since it was read, hold the draws of
  // the run before as pays of their own.
  if (RateRec.WDPrepared || Withdraw->SpecProps().Values(typedwd::kDrawsMarkedLine) == "1") return;
  if (WithdrawAutoWD && WithdrawAutoWD->Pays())
    for (const TPay* a : *WithdrawAutoWD->Pays()) {
      TPay* w = Withdraw->PayByYear(a->Year());
      if (!w) continue;
      const double before = w->NomVal();
      for (int i = 0; i < a->Count(); ++i)
        w->AddAbsNomVal(a->Get(i)->Party, -a->Get(i)->Share / 100 * a->NomVal());
      // The year's withdrawal as the run started (the floor a run brings a cut withdrawal back
      // to) held the draws of the run before too: they leave it with them, so that the run
      // starts from the withdrawal typed, not from the draws of the run before.
      if (w->ManualVal > 0) w->ManualVal = std::max(0.0, w->ManualVal - (before - w->NomVal()));
      // A pay the draws leaving it empties goes; a pay typed with nothing stays as it was typed.
      if (before > 0 && w->NomVal() <= 0 && !(w->ManualVal > 0)) Withdraw->DeletePayByYear(a->Year());
    }
}

void TPortfolioX::SetAdditionalAutoWDPay(TPay* WDPay) {
  if (!WithdrawAutoWD || !WDPay) return;
  TPay* p = WithdrawAutoWD->PayByYearEx(WDPay->Year());
  if (!p) return;
  p->Clear();
  for (int i = 0; i < WDPay->Count(); ++i) p->AddShare(WDPay->Get(i)->Party, WDPay->Get(i)->Share);
  p->SetNomVal(WDPay->NomVal());
}

}  // namespace zq
