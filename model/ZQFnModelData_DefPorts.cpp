// Default portfolios of the principals, trusts and trust beneficiaries, a few plan-wide questions
// and the household's retirement expenses in today's money.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

namespace zq {

namespace {

// Finds, creates and sets up the portfolios that stand beside an owner's primary account, adds
// trusts and their beneficiary items, and totals retirement expenses from the balance. The
// portfolio creator marks what it adds with a property, and the default searches later prefer
// items carrying that mark. Those searches share a helper that returns the primary account and
// fills a list, so with an empty list they fall back to the account. A trust must exist before its
// beneficiary items, since they take its ID and UID.
constexpr std::int32_t kDpPrimaryAccount = 948;
constexpr std::int32_t kDpNonRegPortfolio = 2232;
constexpr std::int32_t kDpTrustBenefIncome = 5869;
constexpr std::int32_t kDpTrustBenefCapital = 5870;
constexpr std::int32_t kDpBodyIDFirst = 300;
constexpr std::int32_t kDpBodyIDLast = 999;

bool DpPairedWithAccount(const TFinItem* item) {
  return item->SpecProps().Values("AUTOCREATEDBYPRACC") == "1";
}

// The principal's first primary account and, when it is a banking account, the principal's
// portfolios (excluded items skipped). Nil without a primary account.
TFinItem* DpPrimaryAndPortfolios(TModelData& md, std::int32_t PrincID, TFinItemList& lPorts) {
  lPorts.Clear();
  TFinItem* account = md.FindByEntryIDOwned({kDpPrimaryAccount}, PrincID, false);
  if (!account || !IsBankingAccount(account)) return account;
  md.FindByEntryIDOwned(&lPorts, {kDpNonRegPortfolio}, PrincID, false);
  return account;
}

}  // namespace

// ---- the portfolio of a primary account ----

namespace {

// The party's automatic withdrawals from assets go on, and the portfolio takes what the party's
// TFSA and RRSP items leave of its automatic contributions.
void DpAutoContrib(TModelData& md, TParticipant* P, TFinItem* F) {
  P->SetTaxVal(TAX_ASSETWDAUTO, 1);
  // Shares are percentages of the party's contributions. With a TFSA item at 30 and an RRSP item
  // at 50 the portfolio gets 20; at 70 and 50 the remainder is -20 and is stored as 0.
  double rest = 100;
  TFinItemList plans;
  md.FindByClassOwned(&plans, {ItemClassOf(icl::TTFSA), ItemClassOf(icl::TRRSP)}, P->ID, false);
  for (TFinItem* plan : plans) rest -= plan->ContribPercent(P->ID);
  F->SetContribPercent(P->ID, rest < 0 ? 0 : rest);
  F->SetContribChecked(P->ID, true);
}

}  // namespace

// Returns the portfolio only when this call added it. Null therefore also covers an existing
// portfolio, even one whose settings were just rewritten because SetTacticsIfNotNew was true. A
// null Princ means the joint portfolio, for which each principal found gets a contribution share.
TFinItem* TModelData::CreateNonRegPortForPrimaryAccount(TParticipant* Princ, bool SetTacticsIfNotNew) {
  const std::int32_t owner = Princ ? Princ->ID : -1;
  const std::string label = Princ ? Princ->fFirstName : std::string("Joint");
  if (Princ && Princ->fStatus != 1 && Princ->fRelStatus != 6) return nullptr;

  TFinItemList ports;
  FindByEntryIDOwned(&ports, {kDpNonRegPortfolio}, owner, false);
  TFinItem* added = nullptr;
  if (ports.Empty()) {
    added = AddEntry(nullptr, kDpNonRegPortfolio, owner);
    if (added) {
      if (IsPersonal()) added->SetName(added->Name() + " (" + label + ")");
      added->SpecProps().SetValue("AUTOCREATEDBYPRACC", "1");
    }
  }
  if (added || SetTacticsIfNotNew) {
    // The list was filled before AddEntry ran, so it is read again to include a new portfolio.
    // Only the first entry gets the settings; others keep theirs.
    FindByEntryIDOwned(&ports, {kDpNonRegPortfolio}, owner, false);
    if (!ports.Empty()) {
      TFinItem* first = ports[0];
      first->ItemASSETAUTOWD = true;
      first->ItemRETAUTOWD = true;
      first->SpecProps().SetValue("RRSPAUTOWDORD", "0");
      first->SpecProps().SetValue("AUTOWDORD", "0");
      if (Princ) {
        DpAutoContrib(*this, Princ, first);
      } else {
        TParticipant *p1 = nullptr, *p2 = nullptr;
        GetPrincParties(p1, p2);
        if (p1) DpAutoContrib(*this, p1, first);
        if (p2) DpAutoContrib(*this, p2, first);
      }
    }
  }
  return added;
}

// Nothing is removed from the model here: each portfolio found stays and loses its automatic
// withdrawal flags and contribution checks. FindNonRegPortfolioWithAutoWDAndExcessCashTransfers
// then passes it over, as it needs ItemASSETAUTOWD.
void TModelData::DeleteNonRegPortForPrimaryAccount(TParticipant* Princ) {
  TFinItemList ports;
  FindByEntryIDOwned(&ports, {kDpNonRegPortfolio}, Princ ? Princ->ID : -1, true);
  for (int i = ports.Count() - 1; i >= 0; --i) {
    TFinItem* port = ports[i];
    port->ItemASSETAUTOWD = false;
    port->ItemRETAUTOWD = false;
    port->RemoveContribChecked();
  }
}

// ---- default portfolios ----

TFinItem* TModelData::FindDefaultPortfolio(std::int32_t PrincID) {
  TFinItemList ports;
  TFinItem* account = DpPrimaryAndPortfolios(*this, PrincID, ports);
  if (ports.Empty()) return account;
  // The scan runs from the end, so with several marked portfolios the last one is chosen, while
  // without a mark the first in the list is the default.
  for (int i = ports.Count() - 1; i >= 0; --i)
    if (DpPairedWithAccount(ports[i])) return ports[i];
  return ports[0];
}

// Unlike in FindDefaultPortfolio, a portfolio counts here only if it is an automatic withdrawal
// item. The first pass wants the mark as well, the second drops that demand, and both take the
// last match. Failing both, the primary account is returned, which may be null.
TFinItem* TModelData::FindDefaultPortfolioForQuickPlan(std::int32_t PrincID) {
  TFinItemList ports;
  TFinItem* account = DpPrimaryAndPortfolios(*this, PrincID, ports);
  for (int i = ports.Count() - 1; i >= 0; --i)
    if (DpPairedWithAccount(ports[i]) && ports[i]->IsAutoWDItem(false)) return ports[i];
  for (int i = ports.Count() - 1; i >= 0; --i)
    if (ports[i]->IsAutoWDItem(false)) return ports[i];
  return account;
}

// The conditions match what CreateNonRegPortForPrimaryAccount sets up for a party: TAX_ASSETWDAUTO
// above 0, the ItemASSETAUTOWD flag and a checked contribution. Portfolios are looked up under the
// party's own ID, not under -1.
TFinItem* TModelData::FindNonRegPortfolioWithAutoWDAndExcessCashTransfers(TParticipant* Party) {
  if (!Party || Party->GetTaxVal(TAX_ASSETWDAUTO) <= 0) return nullptr;
  TFinItemList ports;
  FindByEntryIDOwned(&ports, {kDpNonRegPortfolio}, Party->ID, false);
  for (TFinItem* port : ports)
    if (port->ItemASSETAUTOWD && port->ContribChecked(Party->ID)) return port;
  return nullptr;
}

bool TModelData::DoCalcAutoContrib(std::int32_t PrincID) {
  TFinItem* account = FindByEntryIDOwned({kDpPrimaryAccount}, PrincID, false);
  if (!account || !isQuickPlan) return false;
  const auto* port = ItemAs<TPortfolio>(account);
  const auto* transIn = port ? ItemAs<TPortTransIn>(port->TransIn) : nullptr;
  return transIn && transIn->isAutoContrib != 0;
}

std::int32_t TModelData::FindDefaultPortfolioID(std::int32_t PrincID) {
  // With -1 the search takes no owner into account, so here it does not mean joint as it does in
  // the portfolio creator. The result is 0 when no account is found.
  TFinItem* account = PrincID == -1 ? FindByEntryID({kDpPrimaryAccount}, false)
                                    : FindByEntryIDOwned({kDpPrimaryAccount}, PrincID, false);
  return account ? account->FItemID : 0;
}

// ---- trusts ----

TTrust* TModelData::CreateTrust(TTrustClass aTrustClass, TTrustType aTrustType, bool aSetName) {
  auto trust = std::make_unique<TTrust>();
  trust->SetTrClass(aTrustClass);
  trust->SetTrType(aTrustType);
  trust->fStatus = 1;
  trust->fRelStatus = 170;
  trust->SetTaxStatusYear(CurYear);
  trust->SetTaxStatus(150);
  trust->UID = std::uint32_t(NewUniqueID("Trust"));
  trust->Gender = UNISEX;
  trust->fFinYearEndMonth = 12;
  trust->fFinYearEndDay = 31;
  const bool settlorPays = trust->SubjectToSettlorPayTaxes();
  trust->SetBenefPayTax(settlorPays);
  trust->SetTrustPayTax(settlorPays);
  trust->DistributeTaxableCapitalGains = trust->PaymentsToBeneficiariesOnly();

  // One more than the highest ID of the bodies' range; the first body of a plan takes 300, and
  // when 999 is taken the lowest free ID of the range, so that a trust never takes an ID of the
  // corporate participants (1,000 and above).
  std::int32_t highest = kDpBodyIDFirst - 1;
  // Counting starts at 1 and adds one per existing trust, whatever its ID, so with two trusts
  // present the new name is Trust3.
  int n = 1;
  std::array<bool, kDpBodyIDLast - kDpBodyIDFirst + 1> taken{};
  for (int i = 0; i < Participants.Count(); ++i) {
    const TParticipant* p = Participants.Get(i);
    if (!p) continue;
    if (p->ID >= kDpBodyIDFirst && p->ID <= kDpBodyIDLast) {
      taken[std::size_t(p->ID - kDpBodyIDFirst)] = true;
      if (p->ID > highest) highest = p->ID;
    }
    if (dynamic_cast<const TTrust*>(p)) ++n;
  }
  std::int32_t id = 0;
  // IDs 300 and 305 give 306, and the gap is left alone. Gaps are used only once 999 is taken:
  // with 300, 301 and 999 present the scan stops at 302. An id still 0 after the scan means all
  // 700 IDs are in use.
  if (highest < kDpBodyIDLast) {
    id = highest + 1;
  } else {
    for (std::size_t i = 0; i < taken.size() && id == 0; ++i)
      if (!taken[i]) id = kDpBodyIDFirst + std::int32_t(i);
  }
  if (id == 0) throw Exception("The limit of participants has been reached");
  trust->ID = id;
  if (aSetName) trust->fFirstName = "Trust" + std::to_string(n);
  trust->LifeExp = EncodeDate(CurYear + 50, 12, 31);

  // The plain pointer is taken before the move, because trust is empty afterwards. Ownership
  // passes to Participants, so the caller must not delete the result.
  TTrust* raw = trust.get();
  Participants.Add(std::unique_ptr<TParticipant>(std::move(trust)));
  AddLog(MDL_PNEW, raw->UID, true);
  return raw;
}

TFinItem* TModelData::CreateTrustBeneficiary(TTrust* aTrust, std::uint32_t aBenefUID, int aKind,
                                             std::uint32_t aSettlorUID, std::uint8_t aRelToSettlor,
                                             std::int32_t aPercentageInterest) {
  if (!aTrust || (aKind != 0 && aKind != 1)) return nullptr;
  // The item joins the model the trust belongs to, also when another model is the current one:
  // an item of one model never names a participant of another.
  TFinItem* item = AddEntry(nullptr, aKind == 0 ? kDpTrustBenefIncome : kDpTrustBenefCapital, aTrust->ID);
  if (!item) return nullptr;
  if (auto* b = ItemAs<TTrBeneficiary>(item)) {
    b->ParticipantUID = aBenefUID;
    b->TrustUID = aTrust->UID;
    b->SettlorUID = aSettlorUID;
    b->RelToSettlor = aRelToSettlor;
    b->SetPercentageInterest(aPercentageInterest);
  }
  return item;
}

// ---- plan-wide questions ----

bool TModelData::HaveJointPortfolios() {
  TFinItemList ports;
  FindByClassInheritsOwned(&ports, {ItemClassOf(icl::TPortfolio)}, -1, false);
  return !ports.Empty();
}

bool TModelData::HasNextTaxYearCorps() const {
  for (int i = 0; i < Participants.Count(); ++i) {
    const auto* corp = dynamic_cast<const TCorporation*>(Participants.Get(i));
    if (corp && corp->GetCurrentYear() > CurYear) return true;
  }
  return false;
}

void TModelData::ChangeAssetsProvince(std::int32_t OldProvince, std::int32_t PartyID) {
  // The destructor drops Act on the way out, also when a FinishEdit throws; otherwise later edits
  // would still run under a province change.
  struct TClear {
    TDoingRec& rec;
    ~TClear() { rec.Act = false; }
  } clear{DoingChangeProvince};
  // The FinishEdit calls run while this shared record is set, so it must be filled before the
  // loop. With -1 there is no old province to record, and the assets are finished without Act
  // being set here.
  if (OldProvince != -1) {
    DoingChangeProvince.Act = true;
    DoingChangeProvince.PartyID = PartyID;
    DoingChangeProvince.ProvID = OldProvince;
  }
  TFinItemList assets;
  FindByClassInherits(&assets, ItemClassOf(icl::TAsset), true);
  for (TFinItem* asset : assets) asset->FinishEdit();
}

// ---- retirement expenses in today's money ----

namespace {

constexpr std::array<const char*, 10> kDpRetExpAccounts = {
    "E1_H_E_TX", "E1_H_E_OP", "E1_H_E_CF", "E1_H_E_KP", "E1_H_E_HM",
    "E1_H_E_GD", "E1_H_E_OH", "E1_P_E",    "E1_FM",     "E1_LS"};
constexpr std::array<const char*, 13> kDpRetExpOffsets = {
    "-2269", "-2271", "-2277", "-2281", "-2285", "-2289", "-2293",
    "-2297", "-2309", "-2301", "-2305", "-2313", "E1_LS_TY"};

// The value in the retirement year, annualised when that is the current year, discounted to
// today's money by the plan's inflation.
double DpToToday(TModelData& md, std::int32_t Year, double V) {
  // Annualising comes before discounting. The discount period starts at CurYear + 1, so with a
  // current year of 2025 and retirement in 2030 the years passed on are 2026 and 2030.
  if (Year == CurYear) V = AnnualizeFromMonth(CurDate, V);
  return DiscountByValueOverTime(CurYear + 1, Year, &md.InflRate(), V);
}

}  // namespace

// The result is the sum of the first account list less the offsets. AddGE decides whether
// E1_LS_GN, the amount GetRetExpTD reports, stays in: with 60,000, offsets of 12,000 and E1_LS_GN
// of 40,000 the value before discounting is 48,000 with AddGE and 8,000 without.
double TModelData::GetRetOtherExpTD(TParticipant* Princ1, TParticipant* Princ2, bool AddGE) {
  if (!Princ1) return 0;
  std::vector<std::int32_t> parties{Princ1->ID};
  if (Princ2) parties.push_back(Princ2->ID);
  const std::int32_t year = GetRetYearFrom(Princ1, Princ2);
  const std::span<const std::int32_t> ids(parties);
  double plus = 0, minus = 0;
  for (const char* a : kDpRetExpAccounts) plus += Balance->FindValX(a, year, ids);
  for (const char* a : kDpRetExpOffsets) minus += Balance->FindValX(a, year, ids);
  double v = plus - minus;
  if (!AddGE) v -= Balance->FindValX("E1_LS_GN", year, ids);
  return DpToToday(*this, year, v);
}

double TModelData::GetRetExpTD(TParticipant* Princ1, TParticipant* Princ2) {
  if (!Princ1) return 0;
  std::vector<std::int32_t> parties{Princ1->ID};
  if (Princ2) parties.push_back(Princ2->ID);
  const std::int32_t year = GetRetYearFrom(Princ1, Princ2);
  return DpToToday(*this, year, Balance->FindValX("E1_LS_GN", year, std::span<const std::int32_t>(parties)));
}

}  // namespace zq
