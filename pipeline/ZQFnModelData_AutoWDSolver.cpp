// The automatic-withdrawal solver of a personal plan: year by year it lets every participant with
// automatic withdrawals draw from its sources, in passes of trials, re-running the personal
// engine for the single year after each round, until no participant is left short of cash.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/services/ZQFnPostingModes.h"
#include "pipeline/ZQFnAutoPayUtil.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "pipeline/ZQFnItemPostings.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"

namespace zq::autowd {

using autopay::Kind;
using autopay::KindOfAny;
using autopay::SwitchOn;

namespace {

// Entry of a participant's government pensions (the OAS start date).
constexpr std::int32_t kGovPensionEntry = 1444;

// Entries whose accounts a trial corrects after the year's balance was restored.
std::vector<std::int32_t> RestoredEntries(TProduct Product, bool ImpAutoWD) {
  std::vector<std::int32_t> ids{1375, 5098, 1307, 1132, 2232, 2231, 6105, 1239, -9051, 2333};
  if (Product == PROD_KX) ids.insert(ids.end(), {6180, 1226, 6245});
  for (int id = 5778; id <= 5784; ++id) ids.push_back(id);
  ids.insert(ids.end(), {1030, 5489});
  for (int id = 5494; id <= 5499; ++id) ids.push_back(id);
  ids.insert(ids.end(), {945, 943, 942, 941, 939, 938, 937, 935, 934, 933, 931, 930, 929, 927, 926, 925,
                         922, 919, 918, 917, 915, 914, 913, 911, 910, 909, 903, 902, 901, 6200, 6203});
  if (ImpAutoWD) ids.insert(ids.end(), {1879, 2055, 6214, 5869, 6137, 601, 6226});
  return ids;
}

// One account of one participant as the year's items now give it against the account as the
// year began, with the further accounts the items post the same pays to.
struct TAccDif {
  std::int32_t PID = 0;
  std::int32_t PPEntryID = 0;
  std::string Account;  // the account corrected: the entry ID in decimal unless named apart
  double OldVal = 0;
  double NewVal = 0;
  double OldFullVal = 0;
  double NewFullVal = 0;
  bool ApplyFullValForCurrentYear = false;
  // The items' account expressions, one per account, in the order met, and the account each
  // names.
  std::vector<std::string> AccExprs;
  std::vector<std::string> AccNames;
  std::int32_t OwnerPID = 0;  // the joint person of the items ("^" expressions post for it)
  double PayerShare = 100;    // the person's share of the items' pays ("~" expressions)
  // The readings whose expressions the record holds already: a reading met again adds none.
  std::vector<const TItemPosting*> Merged;
};

// Whether the entry is of the class of a bank account's withdrawals child.
bool BankWithdrawals(const TEntry* Entry) { return Entry->ItemClassNo == -23; }

// Entry whose items pay salary from a linked corporation; its full-year values are corrected.
constexpr std::int32_t kLinkedSalaryEntry = 601;
// Entries whose sale records carry the proceeds (field 1) and adjusted cost (field 2).
constexpr std::int32_t kSaleEstimateEntry = -5777;
constexpr std::int32_t kRedemptionEntry = -8511;

// Adds Expr to the record's expressions unless they already hold one of its account.
void AddAccExpr(TAccDif& D, const std::string& Expr, const std::string& Account) {
  if (Expr.empty() || std::find(D.AccNames.begin(), D.AccNames.end(), Account) != D.AccNames.end()) return;
  D.AccExprs.push_back(Expr);
  D.AccNames.push_back(Account);
}

// Adds the reading's expressions to the record (each unless the record holds one of its account
// already), once for each reading: a second time would add nothing.
void MergePosting(TAccDif& D, const TItemPosting& Posting) {
  if (std::find(D.Merged.begin(), D.Merged.end(), &Posting) != D.Merged.end()) return;
  D.Merged.push_back(&Posting);
  // The entry's own account is corrected by the record itself, not once more.
  for (const auto& [e, acc] : Posting.Further) AddAccExpr(D, e, acc);
  if (Posting.AutoWD) AddAccExpr(D, "AUTOWD", "AUTOWD");
  if (Posting.GrossIncome) AddAccExpr(D, "TI1_NE", "TI1_NE");
}

std::vector<TParticipant*> Parties(TModelData* md) {
  std::vector<TParticipant*> r;
  for (int i = 0; i < md->Participants.Count(); ++i) r.push_back(md->Participants.Get(i));
  return r;
}


}  // namespace

bool TAutoWDRun::Alive(const TParticipant* P) const { return P && P->GetLastAutoWDYear() >= Year; }

std::vector<TParticipant*> TAutoWDRun::Allowed() const {
  std::vector<TParticipant*> r;
  for (int i = 0; i < md->Participants.Count(); ++i)
    if (TParticipant* p = md->Participants.Get(i); p->TmpPartyAutoWDAllowed) r.push_back(p);
  return r;
}

void TAutoWDRun::RunEngine(std::int32_t AutoWDCalcYear, std::int32_t ExitYear, bool NeedEducCalc,
                           bool NeedLiabCalc) {
  TEngineCalls& e = TModelData::EngineCalls();
  auto& engine = md->Product() == PROD_KXUS ? e.KXUSCalcPfBalance : e.KXCalcPfBalance;
  engine(md, true, AutoWDCalcYear, ExitYear, NeedEducCalc, NeedLiabCalc);
}

void TAutoWDRun::RestoreYearBalance(bool ResetBalance, bool CopyClone) {
  // The accounts of the listed entries as the year's items now give them, against the clone.
  std::vector<TAccDif> difs;
  const std::vector<TParticipant*> allowed = Allowed();
  const TItemClass bankClass = ItemClassOf(icl::TBankAccount);
  const TItemClass deductionClass = ItemClassOf(icl::TRRSPDeduction);
  // The classes' rows in the class table, found once for every entry of the walk.
  const std::optional<int> bankRow = bankClass ? std::optional<int>(ItemClassIndex(bankClass)) : std::nullopt;
  const std::optional<int> deductionRow =
      deductionClass ? std::optional<int>(ItemClassIndex(deductionClass)) : std::nullopt;
  auto classIs = [](const TEntry* e, std::optional<int> row) { return row && e->ItemClassNo == *row; };
  // The value of exactly that person (the joint person -1 is a person of its own here, not the
  // sum over all), as the year began: the year's clone is what the differences are posted on, so
  // the old values are the clone's. The balance itself holds the differences an earlier restore
  // of the year posted; measured against it, every second restore of a year would take back the
  // draws of the one before.
  auto yearOf = [this](const std::string& acc) -> const TAccountDate* {
    const TBalance* from = YearClone ? YearClone.get() : md->Balance.get();
    const TAccount* a = from->Find(acc);
    return a ? a->Find(Year) : nullptr;
  };
  auto balanceVal = [&yearOf](const std::string& acc, std::int32_t pid) {
    const TAccountDate* y = yearOf(acc);
    return y ? y->FindVal(pid) : 0.0;
  };
  std::function<bool(TEntry*)> collect = [&](TEntry* entry) {
    TFinItemList items;
    md->FindByEntryID(&items, {entry->EntryID}, false);
    const std::string own = std::to_string(entry->EntryID);
    const bool full = entry->EntryID == kLinkedSalaryEntry && Year == CurYear;
    const bool saleFields =
        entry->EntryID == kSaleEstimateEntry || (entry->EntryID == kRedemptionEntry && Linked.CalcRedemption);
    // One record per person the entry's account is posted for: each allowed participant, and
    // the joint person of the items that post jointly (accounts beginning with "^", or naming
    // "^<entry ID>" as well).
    // Until the sale records below, every record from the first on is one of this entry's own
    // account, so that a person finds its record by the ID alone.
    const std::size_t first = difs.size();
    // The entry's own account of the year in the balance the old values are read from, found
    // once: nothing posts to that balance while the records are collected.
    std::optional<const TAccountDate*> ownYear;
    auto recordOf = [&](std::int32_t pid) -> TAccDif& {
      for (std::size_t i = first; i < difs.size(); ++i)
        if (difs[i].PID == pid) return difs[i];
      TAccDif d;
      d.PID = pid;
      d.PPEntryID = entry->EntryID;
      d.Account = own;
      if (!ownYear) ownYear = yearOf(own);
      d.OldVal = *ownYear ? (*ownYear)->FindVal(pid) : 0.0;
      d.ApplyFullValForCurrentYear = full;
      difs.push_back(d);
      return difs.back();
    };
    for (TParticipant* p : allowed) recordOf(p->ID);
    std::vector<std::pair<double, double>> fields(allowed.size());
    for (TFinItem* fi : items) {
      const TSharesList* owners = TFinItem::FindItemOwners(fi);
      const std::int32_t joint = owners ? JointPostingPerson(*owners) : 0;
      // What the item's accounts text says, read once a run for each text of the entry.
      const TItemPosting& posting = fPostings.Of(fi->Accounts(), entry->EntryID);
      const TPostMode mode = posting.Mode;
      const double oldFull = full ? StrToFloatDefDot(fi->SpecProps().Values("OldFullVal"), 0) : 0;
      TPay* pay = fi->PayByYear(Year);
      bool jointOldFull = false;
      // What the item's pay of the year says, read once for all its payers: its sale fields
      // only where the entry has sale records, its values once a payer is found.
      double field1 = 0, field2 = 0;
      if (pay && saleFields) {
        field1 = StrToFloatDefDot(GetNthToken(pay->Props(), ",", 1), 0);
        field2 = StrToFloatDefDot(GetNthToken(pay->Props(), ",", 2), 0);
      }
      std::optional<double> payVal, payFullVal;
      for (std::size_t i = 0; i < allowed.size(); ++i) {
        TParticipant* p = allowed[i];
        if (full && mode != TPostMode::JointOnly) recordOf(p->ID).OldFullVal += oldFull;
        const TPayer* share = pay ? pay->FindByPartyID(p->ID) : nullptr;
        if (!share) continue;
        const double k = share->Share / 100;
        fields[i].first += field1 * k;
        fields[i].second += field2 * k;
        if (!payVal) payVal = pay->Val();
        if (full && !payFullVal) payFullVal = pay->FullVal();
        auto add = [&](TAccDif& d) {
          d.NewVal += *payVal * k;
          if (full) d.NewFullVal += *payFullVal * k;
        };
        if (mode != TPostMode::Individual) {
          TAccDif& j = recordOf(joint);
          if (full && !jointOldFull && mode == TPostMode::JointOnly) j.OldFullVal += oldFull;
          jointOldFull = true;
          add(j);
        }
        // The item's further accounts are posted once for each payer: for the participant, or
        // for the joint person when the item posts jointly only.
        TAccDif& d = mode == TPostMode::JointOnly ? recordOf(joint) : recordOf(p->ID);
        if (mode != TPostMode::JointOnly) add(d);
        d.OwnerPID = joint;
        d.PayerShare = share->Share;
        MergePosting(d, posting);
      }
    }
    // Sale records: their proceeds and adjusted cost go to accounts of their own.
    for (std::size_t i = 0; i < allowed.size(); ++i) {
      auto extra = [&](std::int32_t id, const char* acc, double v) {
        TAccDif x;
        x.PID = allowed[i]->ID;
        x.PPEntryID = id;
        x.Account = acc;
        x.OldVal = balanceVal(acc, x.PID);
        x.NewVal = v;
        difs.push_back(x);
      };
      if (entry->EntryID == kSaleEstimateEntry) {
        extra(kSaleEstimateEntry - 100000, "SLESTNR", fields[i].first);
        extra(kSaleEstimateEntry - 200000, "SLESTNRACB", fields[i].second);
      } else if (entry->EntryID == kRedemptionEntry && Linked.CalcRedemption) {
        extra(kRedemptionEntry, "TI_D_L_8511", fields[i].first);
        extra(kRedemptionEntry, "TI_D_G_8511", fields[i].second);
      }
    }
    return items.Count() > 0;
  };
  // Child entries that post to accounts (and the two of the linked draws that post none) are
  // collected; the walk goes on below a child while it had items.
  std::function<void(TEntry*)> descend = [&](TEntry* entry) {
    for (const auto& c : entry->Children)
      if (!c->Accounts.empty() || c->EntryID == -8727 || c->EntryID == -8728)
        if (collect(c.get())) descend(c.get());
  };
  if (fRestoredEntries.empty()) {
    fRestoredEntries = RestoredEntries(md->Product(), Linked.ImpAutoWD);
    // The withdrawals of every bank account of the chart, whatever its entry: they post what their
    // items' accounts say (the cash a draw brings), so that a draw on an account, and what it
    // leaves of the withdrawals typed on it in later years, reach the year's balance as the solver
    // comes to the year.
    if (const TEntries* chart = md->Entries(); chart && bankRow)
      for (const TEntry* e : chart->lEntriesByID)
        if (e && classIs(e, bankRow))
          for (const auto& c : e->Children)
            if (BankWithdrawals(c.get()) && c->Accounts.empty() &&
                std::find(fRestoredEntries.begin(), fRestoredEntries.end(), c->EntryID) == fRestoredEntries.end())
              fRestoredEntries.push_back(c->EntryID);
  }
  for (std::int32_t id : fRestoredEntries) {
    if (md->EntryIDsExists.GetVal(id) <= 0) continue;
    TEntry* entry = md->Entries() ? md->Entries()->GetEntryByID(id) : nullptr;
    if (!entry) continue;
    if (classIs(entry, bankRow) || classIs(entry, deductionRow) || id == kLinkedSalaryEntry ||
        (BankWithdrawals(entry) && entry->Parent && classIs(entry->Parent, bankRow)))
      if (!collect(entry)) continue;
    descend(entry);
  }
  if (ResetBalance && YearClone) {
    // The balance the year's trials worked on is given up: it is made a copy of the year's
    // balance in place, or kept for the next year's copy.
    if (CopyClone) {
      md->Balance->CopyFrom(*YearClone, md);
    } else {
      SpareBalance = std::move(md->Balance);
      md->Balance = std::move(YearClone);
    }
  } else if (YearClone) {
    // The minimum-tax credit carried into the current year is the clone's too.
    md->Balance->AssignYearForAccount(YearClone.get(), "AMTCredit", CurYear);
    md->Balance->AssignYear(YearClone.get(), Year);
  }
  if (Year != CurYear)
    for (TPortfolio* pf : KeptPortfolios) pf->LoadSharesFromAsString();
  // The entry's own account is named by its ID as it stands: a negative ID is a name of its own,
  // not a negated posting to the account of the positive ID. The further accounts take the change
  // through their expressions as the items post to them: a factor scales it, a fixed value or a
  // property value leaves it unchanged, "@" (or a full-year account) takes the full-year change
  // for the current year's salary.
  auto post = [this](const std::string& acc, std::int32_t pid, double v) {
    md->Balance->FindOrAdd(acc)->FindOrAdd(Year)->SumVal(pid, v);
  };
  const double cgr = md->GetCGRATE(CurYear);
  for (const TAccDif& d : difs) {
    if (d.OldVal == d.NewVal) continue;
    post(d.Account, d.PID, d.NewVal - d.OldVal);
    for (std::size_t x = 0; x < d.AccExprs.size(); ++x) {
      const std::string& e = d.AccExprs[x];
      const std::string& acc = d.AccNames[x];
      if (acc.empty()) continue;
      const bool fullYear = !e.empty() && e[0] == '@';
      double o = d.OldVal, n = d.NewVal;
      if (d.ApplyFullValForCurrentYear && (fullYear || TEntries::FullYearAccount(md->Product(), acc))) {
        o = d.OldFullVal;
        n = d.NewFullVal;
      }
      // "~" posts the whole pay for each payer, not the payer's share of it.
      if (e[0] == '~' && d.PayerShare > 0) {
        o *= 100 / d.PayerShare;
        n *= 100 / d.PayerShare;
      }
      const double change = TEntries::DecodeAccVal(md->Product(), e, e, n, cgr) -
                            TEntries::DecodeAccVal(md->Product(), e, e, o, cgr);
      // "^" posts the account for the item's joint person.
      if (change != 0) post(acc, e[0] == '^' ? d.OwnerPID : d.PID, change);
    }
  }
}

void TAutoWDRun::RecalcYear(bool NeedEducCalc, bool ResetBalance, bool CopyClone) {
  RestoreYearBalance(ResetBalance, CopyClone);
  if (md->DoingSplitOptimaze.Act) md->ChangeJointExpensesItemsBalanceValues(Year);
  // For a linked plan the first year is projected anew from the base balance, once.
  if (Linked.ImpAutoWD && Year == FirstYear && !LinkedFirstYearProjected) {
    LinkedFirstYearProjected = true;
    md->CalcBaseBalance(RunLastYear, false);
    md->CalcPrePfBalance();
    RunEngine(-1, FirstYear, true, true);
    RunEngine(FirstYear - CurYear, -1, false, false);
  }
  RunEngine(Year - CurYear, -1, NeedEducCalc, ResetBalance || (md->Product() == PROD_KX && LastOverWDChanged));
}

void TAutoWDRun::ListUsableSources() {
  UsableRet.clear();
  UsableAsset.clear();
  auto valued = [this](TAutoWD* s) {
    return KindOfAny(s->fFI, {icl::TLineOfCredit, icl::TRevMortgage}) || s->ValueInYear(Year) > 50;
  };
  // A plan whose withdrawal of the current year is already paid takes no further one.
  auto paidThisYear = [this](TAutoWD* s) {
    if (Year != CurYear || !KindOfAny(s->fFI, {icl::TRRIF, icl::TLRIF, icl::TDCP})) return false;
    auto* plan = dynamic_cast<TRetPlan*>(s->fFI);
    return plan && plan->WDAlreadyPayed();
  };
  for (TAutoWD* s : RetSources)
    if (Year >= s->fWDStartYear && valued(s) && !paidThisYear(s)) UsableRet.push_back(s);
  for (TAutoWD* s : AssetSources) {
    if (Year >= s->fWDStartYear || !valued(s)) continue;
    // A registered plan other than a TFSA draws only while its withdrawals run; the plan of
    // entry 1239 only before its withdrawals start.
    if (Kind(s->fFI, icl::TRetPlan) && !Kind(s->fFI, icl::TTFSA) && s->fWD && YearOf(s->fWD->dtEnd()) < Year)
      continue;
    if (autopay::EntryID(s->fFI) == 1239)
      if (auto* plan = dynamic_cast<TRetPlan*>(s->fFI); plan && Year >= plan->CalcWDSTARTYear()) continue;
    UsableAsset.push_back(s);
  }
}

void TAutoWDRun::Run(std::int32_t LastYear, bool fSave) {
  md->AutoWDTries = 0;
  md->AutoWDSaveMissed = false;
  // 1. The run's last year and the automatic-withdrawal children cleared.
  TSmallSet<std::uint8_t, std::uint64_t> princStatus;
  princStatus.Include(1);
  RunLastYear = YearOf(md->MaxLifeExpX(-1, princStatus)) + 1;
  if (LastYear != -1) RunLastYear = std::min(RunLastYear, LastYear);
  {
    TFinItemList plans;
    md->FindByClass(&plans, autopay::Classes({icl::TRRSP, icl::TRRIF, icl::TDCP, icl::TLRIF, icl::TPortfolioX,
                                               icl::TTFSA, icl::TPortfolioSeg}),
                    false);
    for (TFinItem* fi : plans) {
      TAutoWD w(fi, nullptr);
      if (w.fWD) w.fWD->EnableAccount("AUTOWD", false);
      if (w.fAWD) w.fAWD->ClearPays();
      if (w.fOverWD) w.fOverWD->ClearPays();
    }
  }
  std::int32_t yearsTo = 0;
  bool liabilitiesPaidDown = false;  // some participant's liabilities are paid down automatically
  auto clearedJoin = [this](TFinItem* fi) {
    if (std::find(ClearedItems.begin(), ClearedItems.end(), fi) == ClearedItems.end()) ClearedItems.push_back(fi);
  };
  // 2. The sources of every participant.
  for (TParticipant* p : Parties(md)) {
    p->FirstOASTaxBracketOptimizationYear = -1;
    p->StilAliveInLifeExpYear = true;
    p->FirstOASYear = 2000;
    if (auto* oas = dynamic_cast<TOAS_CPP*>(md->FindByEntryIDOwned({kGovPensionEntry}, p->ID)))
      p->FirstOASYear = YearOf(oas->OASStartDate);
    p->TmpPartyAutoWDAllowed = md->PartyAutoWDAllowed(p) || p->ImpAutoWDCalcRJ;
    if (!p->TmpPartyAutoWDAllowed) continue;
    if (p->GetTaxVal(TAX_LIABAUTOPD) == 1) liabilitiesPaidDown = true;
    struct TActGuard {
      TModelData* md;
      bool old;
      explicit TActGuard(TModelData* m) : md(m), old(m->DoingBalanceCalc.Act) { m->DoingBalanceCalc.Act = false; }
      ~TActGuard() { md->DoingBalanceCalc.Act = old; }
    };
    {
      TStringList l;
      {
        TActGuard g(md);
        md->ListAssetAutoWD(l, p->ID, true);
      }
      for (int i = 0; i < l.Count(); ++i) {
        TFinItem* fi = autopay::LineItem(l, i);
        const bool autoOn = SwitchOn(p, TAX_ASSETWDAUTO) && fi->ItemASSETAUTOWD;
        TAutoWD* s = AddSource(fi, p);
        if (s->ClearOld(autoOn)) clearedJoin(fi);
        if (autoOn) {
          AssetSources.push_back(s);
          yearsTo = std::max(yearsTo, p->LifeExpYear());
        } else {
          Sources.pop_back();
        }
      }
    }
    if (SwitchOn(p, TAX_RETWDAUTO)) {
      TStringList l;
      {
        TActGuard g(md);
        md->ListRetAutoWD(l, p->ID, false);
      }
      for (int i = 0; i < l.Count(); ++i) {
        TFinItem* fi = autopay::LineItem(l, i);
        if (fi->SpecProps().Values("MINMAXOLD").empty()) {
          std::string mm = fi->SpecProps().Values("MINMAX");
          if (mm.empty() && fi->oEntry) mm = fi->oEntry->SpecProps.Values("MINMAX");
          fi->SpecProps().SetValue("MINMAXOLD", mm);
        }
        if (Kind(fi, icl::TRDSP)) fi->SpecProps().SetValue("MINMAX", "");
        TAutoWD* s = AddSource(fi, p);
        RetSources.push_back(s);
        // The run writes its draws of every year into the plan's "Autowithdrawals" child afresh; a
        // plan of a class the clearing at the start leaves out (a profit-sharing or a pension plan)
        // has it emptied here, before any year is drawn.
        if (s->fAWD) s->fAWD->ClearPays();
        const bool changed = !Kind(fi, icl::TRetPlan) || Kind(fi, icl::TRDSP)
                                 ? s->ClearOld(SwitchOn(p, TAX_ASSETWDAUTO) || Kind(fi, icl::TRDSP))
                                 : s->ClearRetWD();
        if (changed) clearedJoin(fi);
        yearsTo = std::max(yearsTo, p->LifeExpYear());
      }
    }
    // The RRIFs that may over-withdraw into the TFSA room.
    if (SwitchOn(p, TAX_RRIFOVERWITHDRAWAL)) {
      TFinItemList rrifs;
      md->FindByClassOwned(&rrifs, autopay::Classes({icl::TRRIF}), p->ID, false);
      for (TFinItem* fi : rrifs) {
        Sources.push_back(std::make_unique<TAutoWD>(fi, p, true));
        OverWDSources.push_back(Sources.back().get());
        if (std::find(ClearedItems.begin(), ClearedItems.end(), fi) == ClearedItems.end() &&
            Sources.back()->ClearRetWD())
          clearedJoin(fi);
      }
    }
    if (p->GetTaxVal(TAX_RRIFOVERWITHDRAWAL) == 1) yearsTo = std::max(yearsTo, p->RRIFOverWDLastYear);
    // RRSPs the participant contributes to keep the years running to its life expectancy.
    {
      TParticipant* spouse = IsPrincipal(p) ? OtherPrincipal(p) : nullptr;
      TFinItemList rrsps;
      md->ListRRSPSelfAndSpousal(rrsps, p->ID, spouse ? spouse->ID : -1);
      for (TFinItem* fi : rrsps) {
        auto* pf = dynamic_cast<TPortfolio*>(fi);
        if (pf && fi->ContribChecked(p->ID) && pf->HaveNonZiroContribYear(p->ID)) {
          yearsTo = std::max(yearsTo, p->LifeExpYear());
          break;
        }
      }
    }
    // The linked corporation's and trust's sources.
    if (p->ImpAutoWDCalcRJ || p->ImpAutoWDCalcGQ) ListLinkedSources(p, yearsTo);
  }
  // 3. Linked sources join the optimised ordering unless redemptions are computed or two
  // holdings conflict in their share class.
  LinkedJoin = LinkedSourcesJoin();
  // 4. Items whose old values were cleared are recalculated once.
  if (!ClearedItems.empty()) {
    md->CalcBaseBalance(RunLastYear, false);
    md->CalcPrePfBalance();
    for (TFinItem* fi : ClearedItems) {
      if (Kind(fi, icl::TPortfolio) || Kind(fi, icl::TRevMortgage))
        autopay::ApplyRate(fi);
      else if (Kind(fi, icl::TBankAccount))
        autopay::CalcAll(fi);
      else if (Kind(fi, icl::TLineOfCredit))
        autopay::LineCalcAll(fi, false);
    }
  }
  // 5. The base balance and the account the projection opens; the portfolios whose share
  // holdings every restored year starts from.
  {
    TFinItemList pfs;
    md->FindByClass(&pfs, autopay::Classes({icl::TPortfolio, icl::TJointPortfolio}), false);
    for (TFinItem* fi : pfs)
      if (auto* pf = dynamic_cast<TPortfolio*>(fi)) KeptPortfolios.push_back(pf);
  }
  const bool autoContribRRSP = md->HasAutoContribRRSP();
  md->CalcBaseBalance(RunLastYear, false);
  md->CalcPrePfBalance();
  // The account the projection opens: the base balance holds it only when an item posts to it,
  // else the projection writes it. Its first year is read before the balance is built again,
  // which frees the accounts the projection wrote.
  const std::int32_t lastYear = std::max(yearsTo, 0);
  auto firstYearOf = [&](const TAccount* a) -> std::optional<std::int32_t> {
    if (!a) return std::nullopt;
    return a->Count() > 0 ? std::max<std::int32_t>(a->AccountDate(0)->Year, CurYear) : lastYear;
  };
  std::optional<std::int32_t> opens = firstYearOf(md->Balance->Find("A1_PF"));
  if (!opens) {
    md->CalcPfBalance(true, -1);
    opens = firstYearOf(md->Balance->Find("A1_PF"));
    md->CalcBaseBalance(RunLastYear, false);
    md->CalcPrePfBalance();
  }
  for (TParticipant* p : Parties(md))
    if (p->ID > 1) p->CurrentPRFALL = md->Balance->FindVal("PRFALL", CurYear, p->ID, 0);
  // 6. The years before the first are projected once.
  if (opens) {
    FirstYear = *opens;
    RunEngine(-1, FirstYear - 1, true, false);
    if (LinkedTrust()) {
      Linked.ImpMd->CalcBalance(-1, true, true, true, FirstYear - 1);
      TFinItemList pfs;
      Linked.ImpMd->FindByClass(&pfs, autopay::Classes({icl::TPortfolio, icl::TJointPortfolio}), false);
      for (TFinItem* fi : pfs)
        if (auto* pf = dynamic_cast<TPortfolio*>(fi)) LinkedPortfolios.push_back(pf);
    }
    for (Year = FirstYear; Year <= lastYear; ++Year) {
      // 8.-10. The year's sources, passes and balance copy.
      md->DoingAutoWD.Year = Year;
      LinkedRecalculated = false;
      if (LinkedTrust()) Linked.ImpMd->DoingAutoWDFromLinkedSolution.AutoWDValue = 0;
      ListUsableSources();
      ListUsableLinkedSources();
      const std::vector<TParticipant*> allowed = Allowed();
      SplitOptimisation = SplitOptimisationYear(Year);
      SplitRetries = 0;
      LastPrincipalRoomUsed = 0;
      TwoPrincipals = false;
      if (md->JointPrimaryAccountPlan) {
        std::int32_t firstID = 0;
        CheckTwoPrincipalSources(UsableAsset, TwoPrincipals, firstID);
        for (const std::vector<TAutoWD*>* l : {&UsableRet, &UsableCorp, &UsableShare, &UsableDebt, &UsableTrust})
          CheckTwoPrincipalSources(*l, TwoPrincipals, firstID);
      }
      std::vector<double> splitsTried;
      // The pass bound: over the six lists, the largest count of one participant's sources.
      int passBound = 0;
      for (const std::vector<TAutoWD*>* l :
           {&UsableRet, &UsableAsset, &UsableShare, &UsableCorp, &UsableDebt, &UsableTrust}) {
        int most = 0;
        for (TParticipant* p : allowed)
          most = std::max<int>(most, static_cast<int>(std::count_if(l->begin(), l->end(),
                                                                    [p](const TAutoWD* s) { return s->fParty == p; })));
        passBound += most;
      }
      PassNo.Clear();
      for (TParticipant* p : allowed)
        if (Alive(p)) PassNo.PutVal(p->ID, 1);
      if (!YearClone) YearClone = std::move(SpareBalance);
      if (YearClone)
        YearClone->CopyFrom(*md->Balance, md);
      else
        YearClone = TModelData::TBalancePtr(md->Balance->Clone(md, true, -1).release());
      for (TPortfolio* pf : KeptPortfolios) pf->SetSharesAsString();
      md->DoingAutoWD.FirstCalcForYear = true;
      if (Year != FirstYear) RestoreYearBalance(false, false);
      RunEngine(Year - CurYear, -1, true, false);
      md->DoingAutoWD.FirstCalcForYear = false;
      if (LinkedTrust()) {
        LinkedYearClone.reset();
        LinkedYearClone = TModelData::TBalancePtr(Linked.ImpMd->Balance->Clone(Linked.ImpMd, true, -1).release());
        for (TPortfolio* lp : LinkedPortfolios) lp->SetSharesAsString();
      }
      YearStart = true;
      // The optimised-income rounds run as a first trial only when the previous year made a
      // single net-income round (the counter still holds that year's rounds).
      OptimisedIncomeRounds(nullptr, true);
      // 11. Passes of trials.
      int highest = 1;
      bool done = false;
      while (!done) {
        if (passBound < highest) break;
        DrewRegistered.Clear();
        DrewMinMax.Clear();
        for (TAutoWD* s : UsableAsset) s->SaveOldVals();
        for (RoundCounter = 1; RoundCounter <= TrialLimit(); ++RoundCounter) {
          ClearLinkedDividendIteration();
          bool recorded = false, nonZero = false;
          for (TParticipant* p : allowed) {
            if (!Alive(p)) continue;
            const double v = PartyTrialStep(Year, p, false, RoundCounter == 1);
            recorded = recorded || std::fabs(v) > 250 || RoundCounter == 1;
            nonZero = nonZero || v != 0;
          }
          YearStart = false;
          if (nonZero || RoundCounter == 1) RecalcYear(false, false, false);
          if (!recorded) break;
          if (RoundCounter < 15)
            for (TAutoWD* s : UsableAsset) s->SaveOldVals();
        }
        done = true;
        for (TParticipant* p : allowed) {
          if (!Alive(p)) continue;
          if (!(AssetWDOn(p) || RetWDOn(p) || p->ImpAutoWDCalcRJ ||
                p->ImpAutoWDCalcGQ))
            continue;
          double ttli = 0, ti1 = 0;
          if (PartyCashNeed(p, true, ttli, ti1) < -250) {
            done = false;
            PassNo.PutVal(p->ID, PassNo.GetVal(p->ID) + 1);
          }
        }
        // After a pass in which a principal drew from a registered plan, the other
        // principal's registered plans are optimised against what is left of the room.
        if (SplitOptimisation && DrewRegistered.Count() > 0 && DrewMinMax.Count() < 2 && SplitRetries < 3) {
          ++SplitRetries;
          TParticipant* who = nullptr;
          auto drew = [this](const TParticipant* p) { return p && DrewRegistered.ValueExists(p->ID); };
          if (drew(Princ1) != drew(Princ2))
            who = OtherPrincipal(drew(Princ1) ? Princ1 : Princ2);
          else if (drew(Princ1) && drew(Princ2) && DrewMinMax.Count() == 1)
            who = OtherPrincipal(md->GetParticipantByID(DrewMinMax.FirstInd()));
          done = false;
          bool changed = false;
          if (who) {
            changed = OptimisedIncomeRounds(who, false);
          } else {
            for (TParticipant* p : {Princ1, Princ2})
              if (p && OptimisedIncomeRounds(p, false)) changed = true;
          }
          if (changed) {
            if (who) {
              PassNo.PutVal(who->ID, 1);
            } else {
              for (TParticipant* p : {Princ1, Princ2})
                if (p) PassNo.PutVal(p->ID, 1);
            }
          }
        }
        highest = 1;
        for (TParticipant* p : allowed)
          if (Alive(p)) highest = std::max(highest, static_cast<int>(PassNo.GetVal(p->ID)));
        auto allToPassOne = [&] {
          for (TParticipant* p : allowed)
            if (Alive(p)) PassNo.PutVal(p->ID, 1);
          highest = 1;
        };
        // The joint expenses' split moves towards the principal short of cash.
        if (md->DoingSplitOptimaze.Act && Princ2 && !done && passBound < highest &&
            AdjustExpenseSplit(splitsTried))
          allToPassOne();
        // Exhausted passes measure the principals of a joint account separately.
        if (TwoPrincipals && !done && passBound < highest) {
          TwoPrincipals = false;
          allToPassOne();
        }
      }
      // 12. After the passes.
      if (!LinkedRecalculated && (md->Product() == PROD_RJ || Linked.CalcRedemption)) RecalcLinkedCorporation();
      for (TParticipant* p : Parties(md))
        if (p->LifeExpYear() == Year) p->StilAliveInLifeExpYear = false;
      // RRIF over-withdrawals into the TFSA room.
      for (int round = 0; round < 11; ++round) {
        bool changed = false;
        for (TParticipant* p : Parties(md))
          if (Switches(p).RRIFOverWD == 1 && Year >= p->RRIFOverWDFirstYear &&
              Year <= p->RRIFOverWDLastYear && OverWithdrawRRIFs(p))
            changed = true;
        LastOverWDChanged = changed;
        if (!changed) break;
        ++RoundCounter;
        RecalcYear(false, false, false);
      }
      double before = 0, after = 100;
      int rounds = 0;
      for (RoundCounter = 1; RoundCounter <= 11 && std::fabs(before - after) > 10 && YearClone; ++RoundCounter) {
        before = md->Balance->FindValXX("TD_NI", Year);
        if (liabilitiesPaidDown) md->ClearLiabilitiesAutoPaysForYear(Year);
        RecalcYear(false, true, autoContribRRSP);
        after = md->Balance->FindValXX("TD_NI", Year);
        rounds = RoundCounter;
      }
      RoundCounter = rounds;
      md->AutoWDTries = rounds;
    }
  }
  // 13. Line-of-credit pay-offs, the settings and the save.
  for (TAutoWD* s : AssetSources)
    if (Kind(s->fFI, icl::TLineOfCredit)) {
      s->PayOff();
      s->Recalc();
    }
  md->SpecProps.SetValue("AutoWD", md->AutoWDSettingsToStr());
  if (fSave && (!RetSources.empty() || !AssetSources.empty() || !ClearedItems.empty())) {
    // A save that did not happen is reported, not taken as done. The file holds the withdrawal
    // records the run keeps as values as their text.
    typedwd::WriteBack(md);
    const TModelData::TSaveResult r = md->Save();
    md->AutoWDSaveMissed = r == TModelData::TSaveResult::Busy || r == TModelData::TSaveResult::NotLoaded;
  }
}

}  // namespace zq::autowd

namespace zq {

void TModelData::CalcRetPlanAutoWD(std::int32_t LastYear, bool fSave) {
  CalcRetPlanAutoWD(LastYear, fSave, false, 0, 0, nullptr, nullptr, false, false, false, false, false, false, false);
}

void TModelData::CalcRetPlanAutoWD(std::int32_t LastYear, bool fSave, bool ImpAutoWD, std::uint32_t ImpPartyUID,
                                   std::int32_t ImpPartyID, TModelData* ImpMainMd, TModelData* ImpMd, bool CalcDebt,
                                   bool CalcDiv, bool CalcRCA, bool CalcKESalary, bool CalcInsSBLoan,
                                   bool CalcRedemption, bool CalcSalaryDivMix) {
  autowd::TAutoWDRun run(this);
  run.Linked = {ImpAutoWD, ImpPartyUID, ImpPartyID, ImpMainMd, ImpMd,
                CalcDebt,  CalcDiv,     CalcRCA,    CalcKESalary, CalcInsSBLoan, CalcRedemption};
  run.CalcSalaryDivMix = CalcSalaryDivMix;
  run.Run(LastYear, fSave);
}

}  // namespace zq
