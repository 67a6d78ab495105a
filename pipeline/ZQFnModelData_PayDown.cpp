// The yearly automatic pay-down of liabilities and the contributions from a participant's spare
// cash, the clearing of automatic pays before a new calculation, and the small services around
// contributions kept in the model's interface.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "items/loans/ZQFnRevMortgage.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/corporate/ZQFnJointVenture.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnAutoPayUtil.h"

namespace zq {

using namespace autopay;

namespace {

// Raises a Boolean of the model for a scope and gives its earlier value back on every path.
class TAutoFlag {
public:
  explicit TAutoFlag(bool& Flag) : fFlag(Flag), fOld(Flag) { Flag = true; }
  ~TAutoFlag() { fFlag = fOld; }
  TAutoFlag(const TAutoFlag&) = delete;
  TAutoFlag& operator=(const TAutoFlag&) = delete;

private:
  bool& fFlag;
  bool fOld;
};

// The cash a year may be short after the settlement of its contributions, and how often the cut
// is measured and made again.
constexpr double kSettleTolerance = 0.005;
constexpr int kSettleRounds = 4;

bool Listed(const TStringList& l, TFinItem* fi) { return l.IndexOfObject(ItemObject(fi)) >= 0; }

// The pay of the year that holds what the party contributed automatically to one item of the
// contribution list, and the child that holds it; nil when the item holds none the party may take
// back:
// - an investment account: the party's automatic payer (bank ID, 948) of a full account's
//   transfer in, while the transfers in count in the year's non-registered portion ("NR_PT"),
//   which the personal engines take out of the year's cash; a payer without that mark (a
//   planner's transfer) is never reached;
// - a tax-free or registered plan: its contribution of unused room, which only the automatic
//   contributions write (the run clears it for a plan marked for them);
// - a bank account: none here; the party's automatic part of its transfer in is taken back
//   through BankTakeable, never what a planner typed there;
// - a liability: its pay-down pay of the year marked "AUTOPD".
// The party's part of the pay is what it may take back.
TPay* TakeablePay(TFinItem* fi, std::int32_t Year, TParticipant* Party, TFinItem*& Child) {
  Child = nullptr;
  if (Kind(fi, icl::TPortfolioX)) {
    TFinItem* in = autopay::RoleChild(fi, TAutoPayChild::TransIn);
    if (!in || in->Accounts().find("NR_PT") == std::string::npos) return nullptr;
    TPay* q = in->PayByYear(Year);
    if (!q) return nullptr;
    for (int i = 0; i < q->Count(); ++i)
      if (const TPayer* payer = q->Get(i); payer->Party == Party && IsAutoContribPayer(*payer)) {
        Child = in;
        return q;
      }
    return nullptr;
  }
  if (Kind(fi, icl::TTFSA) || Kind(fi, icl::TRRSP)) Child = autopay::RoleChild(fi, TAutoPayChild::ContribUnusedLimit);
  else if (!Kind(fi, icl::TPortfolio) && !Kind(fi, icl::TBankAccount)) Child = fi->AutoPayDownEntry();
  TPay* q = Child && Child != fi ? Child->PayByYear(Year) : nullptr;
  if (q && Child == fi->AutoPayDownEntry() && q->Props() != "AUTOPD" && !(AutoPayDownPart(Child, Year, Party->ID) > 0))
    q = nullptr;
  if (q && !(q->PartyNomVal(Party->ID) > 0)) q = nullptr;
  if (!q) Child = nullptr;
  return q;
}

// What the party may take back of a bank account's transfer in: its automatic part, while the
// transfer in posts (a transfer in without an account takes no cash from the year and would give
// none back).
double BankTakeable(TBankAccount* b, std::int32_t Year, const TParticipant* Party) {
  if (!b->TransferInto || b->TransferInto->Accounts().empty()) return 0;
  return b->AutoContribPart(Year, Party);
}

// What a corporation or a trust typed into its bank accounts in the year out of its cash (a
// transfer in that posts: its transfer into an account). The engines take it out of the year's
// cash apart from the flow its spare cash is measured on, so its automatic contributions and
// pay-downs must leave it there.
double BodysTypedBankTransfers(TModelData& md, std::int32_t Year, const TParticipant* Party) {
  TFinItemList l;
  md.FindByClass(&l, Classes({icl::TBankAccount}), false);
  double sum = 0;
  for (TFinItem* fi : Items(l))
    if (auto* b = ItemAs<TBankAccount>(fi); b && b->TransferInto && !b->TransferInto->Accounts().empty())
      sum += b->TypedContrib(Year, Party);
  return sum;
}

// What the party may take back of a liability's pay-down or prepayment pay: its part of a pay the
// passes made, or only what they added onto a pay the planner typed.
double TakeablePayDown(const TFinItem* Child, const TPay* q, TParty* Party) {
  if (q->Props() == "AUTOPD") return MaxZero(q->PartyNomVal(Party->ID));
  return MaxZero(std::min(q->PartyNomVal(Party->ID), AutoPayDownPart(Child, q->Year(), Party->ID)));
}

// A mortgage's automatic prepayments of the year, one set of terms after the other: the
// prepayments child of each set holds its own, marked "AUTOPD". Visit gets the party's part of
// each and may cut it; the current set of terms is the caller's again after.
template <class F>
void ForEachAutoPrepayment(TMortgage* m, std::int32_t Year, TParticipant* Party, F Visit) {
  const std::int32_t current = m->CurrentIndex();
  for (int i = m->Loans.Count() - 1; i >= 0; --i) {
    m->SetCurrentIndex(i);
    TPay* q = m->Prepayments ? m->Prepayments->PayByYear(Year) : nullptr;
    if (q && TakeablePayDown(m->Prepayments, q, Party) > 0) Visit(m->Prepayments, q);
  }
  m->SetCurrentIndex(current);
}

double TakeableAutoContrib(TFinItem* fi, std::int32_t Year, TParticipant* Party) {
  if (auto* b = ItemAs<TBankAccount>(fi)) return BankTakeable(b, Year, Party);
  if (auto* m = ItemAs<TMortgage>(fi)) {
    double sum = 0;
    ForEachAutoPrepayment(m, Year, Party, [&](TFinItem* c, TPay* q) { sum += TakeablePayDown(c, q, Party); });
    return MaxZero(sum);
  }
  TFinItem* child = nullptr;
  const TPay* q = TakeablePay(fi, Year, Party, child);
  if (!q) return 0;
  if (child == fi->AutoPayDownEntry()) return TakeablePayDown(child, q, Party);
  if (!Kind(fi, icl::TPortfolioX)) return MaxZero(q->PartyNomVal(Party->ID));
  for (int i = 0; i < q->Count(); ++i)
    if (const TPayer* payer = q->Get(i); payer->Party == Party && IsAutoContribPayer(*payer))
      return MaxZero(payer->Share * q->NomVal() / 100);
  return 0;
}

// Takes Amount (at most TakeableAutoContrib) of the year's automatic contribution or pay-down
// back from the item and recalculates the item as its family does after its own automatic pays:
// an investment account with its part of the contributions' cost base; a pay left at nothing
// goes.
void TakeBackAutoContrib(TFinItem* fi, double Amount, std::int32_t Year, TParticipant* Party) {
  if (auto* b = ItemAs<TBankAccount>(fi)) {
    b->TakeBackAutoContrib(Year, Party, std::min(Amount, BankTakeable(b, Year, Party)));
    return;
  }
  if (auto* m = ItemAs<TMortgage>(fi)) {
    double need = Amount;
    ForEachAutoPrepayment(m, Year, Party, [&](TFinItem* c, TPay* q) {
      const double x = std::min(need, TakeablePayDown(c, q, Party));
      if (!(x > 0)) return;
      const bool typed = q->Props() != "AUTOPD";
      q->AddAbsNomVal(Party, -x);
      need -= x;
      if (typed) AddAutoPayDownPart(c, Year, Party->ID, -x);
      else if (std::abs(q->NomVal()) < kSettleTolerance) m->Prepayments->DeletePayByYear(Year);
      m->CalcAll();
    });
    m->FinishEdit();
    m->SetAutoPayDownConvertedPrepayments(Year);
    return;
  }
  TFinItem* child = nullptr;
  TPay* q = TakeablePay(fi, Year, Party, child);
  if (!q) return;
  const double before = q->NomVal();
  // A pay-down the planner typed gives back only what the passes added onto it, and stays.
  const bool typedPayDown = child == fi->AutoPayDownEntry() && q->Props() != "AUTOPD";
  q->AddAbsNomVal(Party, -Amount);
  if (typedPayDown) AddAutoPayDownPart(child, Year, Party->ID, -Amount);
  if (auto* x = ItemAs<TPortfolioX>(fi); x && x->TransInACB && before > 0)
    x->TransInACB->PutVal(Year, x->TransInACB->GetVal(Year) * MaxZero(q->NomVal()) / before);
  if (!typedPayDown && std::abs(q->NomVal()) < kSettleTolerance) child->DeletePayByYear(Year);
  if (auto* l = ItemAs<TLineOfCredit>(fi)) l->CalcAll(false);
  else if (auto* c = ItemAs<TCreditCard>(fi)) c->CalcAll();
  else if (auto* r = ItemAs<TRevMortgage>(fi)) r->ApplyRate();
  else autopay::ApplyRate(fi);
}

}  // namespace

double TModelData::CalcLiabilitiesAndTFSAAutoPD(std::int32_t iYear, std::int32_t iTime,
                                                TParticipant* Participant, std::int32_t SpousalID,
                                                double ValPF, double EstVal, double EstValACB,
                                                bool CalcContribCash, bool CalcLiab, bool,
                                                bool ExcludeAlreadyContributed,
                                                double& AlreadyContributedInThisIteration) {
  TAutoFlag running_(CalculatingAutoPays);
  if (!Participant || !Balance) return 0;
  const TDoingRec& linked = DoingAutoWDFromLinkedSolution;
  if (FProduct == PROD_GQ && linked.Act && linked.PartyID == Participant->ID && linked.Year == iYear &&
      linked.AutoWDValue > 0 && CalcContribCash)
    return 0;
  TBalance& b = *Balance;
  const std::int32_t pid = Participant->ID;
  auto val = [&](const char* acc, std::int32_t party) { return b.FindVal(acc, iYear, party, 0); };
  auto excessOf = [&](double x) {
    return MaxZero(x - val("I1_PF_W", pid) - val("-6310", pid) - MaxZero(val("-7820", pid)) +
                   MaxZero(val("NRWD", pid) - val("NRAUTOWD", pid)));
  };
  auto setExcCash = [&](double v) { b.FindOrAdd("ExcCash")->FindOrAdd(iYear)->SetVal(pid, v); };
  const bool personal = IsPersonal();
  const bool allowed = Participant->AutoCalculationsAllowed();

  // The lists.
  TStringList contrib, liab, deductions, tfsaTransfers;
  bool hasLiab = false;
  std::int32_t overInd = -1;
  if (allowed && CalcContribCash)
    PopulateContribAutoList(Participant, contrib, Participant->AgeInYear(iYear) >= Participant->RetAge, iYear,
                            SpousalID, true, hasLiab, overInd);
  if (allowed && Participant->GetTaxVal(TAX_LIABAUTOPD) == 1 && CalcLiab && !personal) {
    TStringList l;
    ListLiabilitiesAutoPD(l, pid, false, Participant->fStatus == PEOPLE_PRT);
    for (int i = 0; i < l.Count(); ++i)
      if (!Listed(liab, LineItem(l, i))) liab.AddObject(l.Strings(i), l.Objects(i));
  }
  if (contrib.Count() == 0 && liab.Count() == 0) {
    if (allowed && CalcContribCash) {
      const double c = val("I1", pid) - val("E1", pid);
      setExcCash(excessOf(std::min(c, c + ValPF)));
    }
    return 0;
  }
  if (!b.Find("A1_PF")) return 0;

  // The cash of the year.
  auto cash = [&](const TParticipant* p) {
    double c = val("I1", p->ID) - val("E1", p->ID);
    if (ExcludeAlreadyContributed) c -= val("NR_PT", p->ID);
    return c;
  };
  TParticipant *p1 = nullptr, *p2 = nullptr;
  GetPrincParties(p1, p2);
  const bool princ = Participant->fStatus == PEOPLE_PRT;
  const bool jointPA = princ && JointPrimaryAccountPlan;
  // The engines hold the principals' cash together in the joint main account only in a year whose
  // pay of the account has both as payers (both alive and projected in the year); in another year
  // each holds its own cash, and what it holds bounds what it may contribute.
  TFinItem* ja = jointPA ? FindByEntryID({6213}) : nullptr;
  const TPay* jaPay = ja && ja->Ownership ? ja->Ownership->PayByYear(iYear) : nullptr;
  const bool heldJointly = !ja || (jaPay && jaPay->Count() > 1);
  double avail;
  if (jointPA && heldJointly && (!p1 || !p2 || (p1->LifeExpYear() > iYear && p2->LifeExpYear() > iYear))) {
    double h = (p1 ? cash(p1) : 0) + (p2 ? cash(p2) : 0);
    if (ExcludeAlreadyContributed) h += AlreadyContributedInThisIteration;
    avail = h;
    if (jaPay) avail = std::min(avail, avail + jaPay->NomVal());
    if (avail < 0 && ExcludeAlreadyContributed) {
      // The couple is short in a pass after the first: what the earlier passes contributed is
      // given back, and the shortfall this pass has not covered yet (the partner before may have
      // given back a part) is the participant's to give back, whatever the participant's own part
      // of the year's cash: a share of that part would hide the shortfall from a participant
      // whose own cash is below nothing.
      avail = std::min(0.0, avail - AlreadyContributedInThisIteration);
    } else if (h > 0) {
      avail *= std::min(1.0, MaxZero(cash(Participant)) / MaxZero(h));
    }
  } else {
    avail = cash(Participant);
    avail = std::min(avail, avail + ValPF - EstVal);
    if (FProduct == PROD_RJ || FProduct == PROD_GQ) avail -= BodysTypedBankTransfers(*this, iYear, Participant);
  }
  if (Participant->fRelStatus == 161)
    if (const TJVOwnership* jv = TJVOwnership::FindFor(this, Participant)) avail -= jv->PaidToPartners(iYear);

  double totalCash = avail, running = avail;
  double acbCash = avail;
  if (EstVal > 0) {
    const double m = std::min(avail, EstVal);
    acbCash = MaxZero(avail - m + EstValACB * m / EstVal);
  }

  // Liabilities first.
  if (running > 100)
    for (int i = 0; i < liab.Count() && running > 100; ++i) {
      TFinItem* fi = LineItem(liab, i);
      if (!fi->GetPartyAutoPayDown(pid)) continue;
      double used = 0;
      running = fi->SetAutoPayDown(running, iYear, Participant, used);
    }

  // Then the contribution list.
  const bool measuringYear = DoingDeferredTaxesCalc.Act && DoingDeferredTaxesCalc.Year == iYear;
  if ((iTime == 0 || hasLiab) && !measuringYear) {
    const double overWD = MaxZero(std::min(totalCash, val("AUTOOVERWD", pid) - val("AUTOOVERWDCON", pid)));
    const double excess = excessOf(running);
    totalCash -= overWD;
    const double already = GetAlreadyContributedCash(contrib, Participant, iYear, true);
    double carry = 0, usedTotal = 0;
    const bool corporate = FProduct == PROD_RJ || FProduct == PROD_GQ;
    for (int i = 0; i < contrib.Count(); ++i) {
      TFinItem* fi = LineItem(contrib, i);
      const double pct = ContribPercentByYear(fi, iYear, pid);
      const double own = ContribItemReceived(fi, iYear, pid, true);
      double share = MaxZero((totalCash + already) * pct / 100 - own);
      if (pct >= 0) share += carry;
      if (i == contrib.Count() - 1 && fi->ContribChecked(pid)) share = running;
      if (i == overInd) share = overWD;
      share = MaxZero(std::min(running, share));
      double used = 0;
      if (Kind(fi, icl::TRetPlan)) {
        used = autopay::RetPlanSetAutoContrib(fi, share, iYear, Participant, i == overInd);
        if (used > 0 && Kind(fi, icl::TRRSP) && deductions.Count() == 0)
          if (auto* rrsp = ItemAs<TRRSP>(fi))
            if (TFinItem* d = rrsp->GetRRSPDeductionEntry()) deductions.AddObject("", ItemObject(d));
      } else if (Kind(fi, icl::TPortfolio)) {
        const double acbShare = totalCash == 0 ? share : share * acbCash / totalCash;
        used = autopay::PortfolioSetAutoContrib(fi, share, acbShare, iYear, Participant, false, true, corporate);
        if (used > 0 && Kind(fi, icl::TPortfolioX)) {
          TFinItem* out = autopay::RoleChild(fi, TAutoPayChild::FirstTransferOut);
          TPay* op = out ? out->PayByYear(iYear) : nullptr;
          if (op && op->NomVal() > 0 && op->Props().find("TransferOutToTFSA") != std::string::npos) {
            TFinItemList all;
            FindByClass(&all, Classes({icl::TTFSA}), false);
            for (TFinItem* t : all) {
              if (Listed(tfsaTransfers, t)) continue;
              TFinItem* in = autopay::RoleChild(t, TAutoPayChild::TransIn);
              if (!in || in->SpecProps().Values("TransIntoFrom") != std::to_string(fi->ItemID())) continue;
              if (!in->PayByYear(iYear) && in->SpecProps().Values("Maximize") != "1") continue;
              autopay::ApplyRate(t);
              if (!Listed(contrib, t)) tfsaTransfers.AddObject("", ItemObject(t));
            }
          }
        }
      } else if (Kind(fi, icl::TBankAccount)) {
        // The participant's part is recorded as theirs, apart from what a planner typed there.
        auto* bank = ItemAs<TBankAccount>(fi);
        used = bank ? bank->SetAutoContrib(iYear, share, Participant) : 0;
      } else {
        fi->SetAutoPayDown(share, iYear, Participant, used);
      }
      running -= used;
      usedTotal += used;
      carry += MaxZero(share - used);
      if (jointPA) AlreadyContributedInThisIteration += used;
    }
    // A year never contributes more than it has: when the cash of this pass is below what the
    // earlier passes of the year (or this one's fees) contributed, the automatic contributions
    // and pay-downs are taken back by the shortfall, the last line first. What an item gives
    // back can differ from its cut (the fees, a loan's interest), so each cut is posted and the
    // cash the party frees is measured in the balance; the planner's own pays are never touched.
    double takenBack = 0;
    if (ExcludeAlreadyContributed && running < -kSettleTolerance) {
      const bool rj = FProduct == PROD_RJ;
      ChangeBalanceValues(iYear, contrib, true, false, rj);
      for (int round = 0; round < kSettleRounds && running < -kSettleTolerance; ++round) {
        bool freedAny = false;
        for (int i = contrib.Count() - 1; i >= 0 && running < -kSettleTolerance; --i) {
          if (i == overInd) continue;
          TFinItem* fi = LineItem(contrib, i);
          const double x = std::min(-running, TakeableAutoContrib(fi, iYear, Participant));
          if (!(x > 0)) continue;
          const double cashBefore = cash(Participant);
          TakeBackAutoContrib(fi, x, iYear, Participant);
          // The plan's projection made its contributor's deductions again: they are posted too.
          if (auto* rrsp = ItemAs<TRRSP>(fi))
            if (TFinItem* d = rrsp->GetRRSPDeductionEntry(); d && !Listed(deductions, d))
              deductions.AddObject("", ItemObject(d));
          TStringList line;
          line.AddObject(contrib.Strings(i), contrib.Objects(i));
          ChangeBalanceValues(iYear, line, true, false, rj);
          const double freed = cash(Participant) - cashBefore;
          running += freed;
          takenBack += freed;
          freedAny = freedAny || freed > kSettleTolerance;
        }
        if (!freedAny) break;
      }
    }
    if (jointPA) AlreadyContributedInThisIteration -= takenBack;
    setExcCash(std::max(excess, usedTotal) + already - takenBack + val("AUTOOVERWDCON", pid));
  }

  if (running != totalCash) {
    const bool rj = FProduct == PROD_RJ;
    ChangeBalanceValues(iYear, liab, true, false, false);
    // The successors named by a TFSA's payer list take the change of the account with them.
    for (int i = 0, n = contrib.Count(); i < n; ++i) {
      TFinItem* fi = LineItem(contrib, i);
      if (!Kind(fi, icl::TTFSA)) continue;
      const std::string succ = fi->SpecProps().Values("SUCCPPL");
      if (succ.empty()) continue;
      TSharesList payers;
      payers.SetAsString(succ, Participants);
      for (int k = 0; k < payers.Count(); ++k) {
        const std::string props = payers.Get(k)->Props.str();
        if (GetNthToken(props, "*", 2) != "2") continue;
        TFinItem* dest = FindByID(StrToIntDef(GetNthToken(props, "*", 4), 0));
        if (dest && EntryID(dest) != 2333) contrib.AddObject(dest->Name(), ItemObject(dest));
      }
    }
    ChangeBalanceValues(iYear, contrib, true, false, rj);
    ChangeBalanceValues(iYear, deductions, true, true, rj);
    ChangeBalanceValues(iYear, tfsaTransfers, true, true, rj);
  }
  return totalCash - running;
}

void TModelData::ClearAutoPays(bool ClearAutoContrib, bool ClearAutoWD) {
  TAutoFlag clearing(ClearingAutoCalculatedPays);
  TFinItemList l;
  if (ClearAutoContrib) {
    FindByClass(&l, Classes({icl::TTFSA, icl::TRRSP}), false);
    for (TFinItem* fi : Items(l)) autopay::ClearAutoContrib(fi);
    FindByClass(&l, Classes({icl::TPortfolioX, icl::TPortfolioSeg, icl::TPortfolioITF}), false);
    for (TFinItem* fi : Items(l)) autopay::ClearAutoContrib(fi);
    FindByClass(&l, Classes({icl::TBankAccount}), false);
    for (TFinItem* fi : Items(l)) autopay::ClearAutoContrib(fi);
  }
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (!p || !p->AutoCalculationsAllowed()) continue;
    TStringList ss;
    ListLiabilitiesAutoPD(ss, p->ID, true, p->fStatus == PEOPLE_PRT);
    for (int j = 0; j < ss.Count(); ++j) LineItem(ss, j)->ClearAutoPayDown();
  }
  if (!ClearAutoWD || (FProduct != PROD_RJ && FProduct != PROD_GQ)) return;
  const bool fromYear = FProduct == PROD_RJ && DoingAutoWD.Act && DoingAutoWD.Year > 0;
  auto clear = [&](TFinItem* c) {
    if (!c) return;
    if (fromYear) c->ClearPaysFromYear(DoingAutoWD.Year);
    else c->ClearPays(0);
  };
  auto ownerOn = [&](TFinItem* fi) { return SwitchOn(GetParticipantByID(fi->GetPartyId()), TAX_ASSETWDAUTO); };
  // An investment account's withdrawals hold the body's draws in the pays marked "AUTOWD", the
  // run's, which go; every other pay is what the planner typed, or what the account's projection
  // made or changed of it, which the projection puts back as typed itself as it starts again.
  auto clearDraws = [&](TFinItem* c) {
    if (!c || !c->Pays()) return;
    for (int i = c->Pays()->Count() - 1; i >= 0; --i)
      if (const TPay* p = c->Pays()->Get(i); p->Props() == "AUTOWD" && (!fromYear || p->Year() >= DoingAutoWD.Year))
        c->DeletePay(i);
  };
  FindByClass(&l, Classes({icl::TPortfolioX}), false);
  for (TFinItem* fi : Items(l)) {
    if (!fi->ItemASSETAUTOWD || !ownerOn(fi)) continue;
    clearDraws(autopay::RoleChild(fi, TAutoPayChild::Withdraw));
    clear(autopay::RoleChild(fi, TAutoPayChild::PaidValues));
    autopay::ApplyRate(fi);
  }
  FindByClass(&l, Classes({icl::TBankAccount}), false);
  const std::vector<TFinItem*> banks = Items(l);
  for (auto it = banks.rbegin(); it != banks.rend(); ++it) {
    TFinItem* fi = *it;
    TFinItem* paid = autopay::RoleChild(fi, TAutoPayChild::PaidValues);
    if (!paid || !fi->ItemASSETAUTOWD || !ownerOn(fi)) continue;
    clear(paid);
    autopay::CalcAll(fi);
  }
}

void TModelData::ClearLiabilitiesAutoPaysForYear(std::int32_t Year) {
  TAutoFlag clearing(ClearingAutoCalculatedPays);
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (!p || !p->AutoCalculationsAllowed()) continue;
    TStringList ss;
    ListLiabilitiesAutoPD(ss, p->ID, true, p->fStatus == PEOPLE_PRT);
    for (int j = 0; j < ss.Count(); ++j) LineItem(ss, j)->ClearAutoPayDownForYear(Year);
  }
}

void TModelData::ClearOpenPortfolioContributions() {
  if (isQuickPlan) return;
  TFinItemList l;
  FindByEntryID(&l, {948, 2232}, false);
  for (TFinItem* fi : Items(l)) {
    if (TFinItem* c = autopay::RoleChild(fi, TAutoPayChild::TransInContrib)) {
      c->ClearPays();
      if (TFinItem* a = autopay::RoleChild(fi, TAutoPayChild::AdditionalSavings)) a->ClearPays();
    }
    if (EntryID(fi) == 948)
      for (TAutoPayChild role : {TAutoPayChild::TransIn, TAutoPayChild::AdditionalSavings})
        if (TFinItem* c = autopay::RoleChild(fi, role)) c->ClearPays();
  }
}

void TModelData::ClearContribCashCheckBoxs(std::int32_t aInitEntryID, std::int32_t OwnerID) {
  TFinItemList l;
  for (const TItemClassAr& cls : {Classes({icl::TTFSA}), Classes({icl::TPortfolioX, icl::TPortfolioSeg}),
                                  Classes({icl::TBankAccount})}) {
    FindByClassOwned(&l, cls, OwnerID, false);
    for (TFinItem* fi : Items(l)) {
      if (!fi->ContribChecked(OwnerID) || fi->ItemID() == aInitEntryID) continue;
      fi->SetContribChecked(OwnerID, false);
      fi->SetContribPercent(OwnerID, 0);
      autopay::ClearAutoContrib(fi);
    }
  }
}

double TModelData::CalcAverageAnnualSavings(TParticipant* Party, bool& fAllCashUsed) {
  fAllCashUsed = false;
  TFinItem* pf = Party ? FindDefaultPortfolioForQuickPlan(Party->ID) : nullptr;
  TFinItem* add = pf ? autopay::RoleChild(pf, TAutoPayChild::AdditionalSavings) : nullptr;
  if (!add || !add->Pays() || add->Pays()->Count() == 0) return 0;
  fAllCashUsed = true;
  std::int32_t from = CurYear + 1;
  if (add->Pays()->Count() == 1 && add->Pays()->Get(0)->Year() == CurYear) from = CurYear;
  double sum = 0;
  int n = 0;
  for (std::int32_t y = from; y < PartyIncomeLastYear(Party->ID); ++y) {
    TPay* p = add->PayByYear(y);
    if (!p) continue;
    sum += p->NomVal();
    ++n;
    if (Balance && Balance->FindVal("-5557", y, Party->ID, 0) > 90) fAllCashUsed = false;
  }
  const double r = n ? sum / n : sum;
  if (!(r > 0)) fAllCashUsed = false;
  return r;
}

std::int32_t TModelData::CalcAutoSplitPensionExpenses() {
  return isQuickPlan && SpecProps.Values("CalcAutoSplit") == "1" ? 1 : 0;
}

}  // namespace zq
