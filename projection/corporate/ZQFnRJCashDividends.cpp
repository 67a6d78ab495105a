// Paying a corporation's cash dividends, cash redemptions and note payments (a trust's cash
// distributions) of a year out of its withdrawal sources, in their withdrawal order.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnJQShares.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/more/ZQFnTrustItems.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// The party's primary account and a trust's automatic-withdrawals record.
constexpr std::int32_t kPrimaryAccountEntry = 948, kTrustAutoWDEntry = -8123;
// A withdrawal above this moves the pass on; a change of the account's gains by more too.
constexpr double kChangeThreshold = 500;
// A linked share withdrawal above this counts as a change.
constexpr double kSharesChangeThreshold = 200;

// Takes what it can of the need from what is available.
void TakeFromAvailable(double& Need, double& Taken, double Available) {
  // Lowers Need by what is taken and reports that in Taken. A need of 1,000 against 300 takes 300
  // and leaves 700; against 2,000 it takes 1,000 and leaves 0. With nothing available, Need stays
  // as it is for the next source.
  if (Available <= 0) {
    Taken = 0;
  } else if (Need > Available) {
    Taken = Available;
    Need -= Available;
  } else {
    Taken = Need;
    Need = 0;
  }
}

std::int32_t EntryOf(const TFinItem* fi) { return fi && fi->Entry() ? fi->Entry()->EntryID : 0; }

// A draw with no mark counts as automatic, and so may be cleared; a missing payment does not.
bool IsAutoDraw(const TPay* p) { return p && (p->Props() == "AUTO" || p->Props().empty()); }

}  // namespace

// Returns true when the withdrawals moved enough for the caller to need another pass. It clears
// the year's earlier automatic withdrawals on the first try, works out the need, draws on the
// sources in list order and posts the changed items to the balance.
bool TModelData::ReduceItemsIncomsToPayCashDividends(std::int32_t PartyID, std::int32_t YearCalc, bool /*DialCalc*/,
                                                      TIndDblList* /*PortDefCP*/, bool PrePass, double NegPortValue,
                                                      std::int32_t TryNo, bool CalcJustDefPort,
                                                      TParticipant* GQSettlor, double GQSettlorPOWNext,
                                                      double GQSettlorCashDiv, bool fClearJointSources) {
  TParticipant* Party = GetParticipantByID(PartyID);
  if (!Party) return false;
  auto* corp = dynamic_cast<TCorporation*>(Party);
  auto* trust = dynamic_cast<TTrust*>(Party);
  const bool gq = FProduct == PROD_GQ;

  const std::int32_t LastYear = std::min(Party->LifeExpYear(), YearCalc);
  TDateTime StartDate = CurDate;
  if (corp) StartDate = std::max(corp->ToFinDate(CurDate), corp->ToFinDate(corp->Birthday()));
  // Together with LastYear this lets the loop below run for YearCalc alone, or not at all. With a
  // start date in 2025 and life expectancy 2060, YearCalc 2030 gives 2030 to 2030, while YearCalc
  // 2024 gives 2025 to 2024, which is empty.
  const std::int32_t StartYear = std::max(YearOf(StartDate), YearCalc);

  TFinItemList sources;
  ListAssetAutoWDRJ(sources, Party, DoingAutoWDFromLinkedSolution.Act, GQSettlor);
  const bool onlyShares =
      (gq && !CalcByTaxableYears && trust && trust->IsGraduatedRateEstateRuleDate(trust->EndOfCalcYear)) ||
      (FProduct == PROD_RJ && DoingAutoWD.Act && YearCalc < DoingAutoWD.Year);
  // Goes backwards so that deleting an entry does not shift those still to be checked.
  if (onlyShares)
    for (int i = sources.Count() - 1; i >= 0; --i)
      if (ItemAs<TPortfolioX>(sources[i]) || ItemAs<TBankAccount>(sources[i]) || ItemAs<TLineOfCredit>(sources[i]))
        sources.Delete(i);

  // The investment accounts project only themselves while the call runs, on every way out.
  std::vector<TPortfolioX*> accounts;
  // Holds the vector by reference, so accounts added after this point are reset too. It must be
  // declared after the vector, so that it is destroyed first.
  struct TCalcJustSelfGuard {
    std::vector<TPortfolioX*>& a;
    ~TCalcJustSelfGuard() {
      for (TPortfolioX* p : a) p->CalcJustSelf = false;
    }
  } justSelf{accounts};
  for (TFinItem* fi : sources) {
    if (auto* px = ItemAs<TPortfolioX>(fi)) {
      px->CalcJustSelf = true;
      // Read before any withdrawal is cleared or set. The comparison at the end then measures the
      // whole effect of this call on the account's gains.
      px->OldCG = ItemPayValByYear(px->Holdings, YearCalc);
      accounts.push_back(px);
    }
    fi->ReaddToBalance = false;
  }

  TFinItemList changed;
  // An item is listed once however often it is touched, so it is posted once. The draw loop below
  // also tests the list to tell whether an item was already marked.
  auto markChanged = [&](TFinItem* fi) {
    fi->ReaddToBalance = true;
    if (changed.IndexOf(fi) < 0) changed.Add(fi);
  };
  TIndDblList settlorShares;
  bool Result = false;
  bool fChaged = false;

  // Clear the year's earlier automatic withdrawals on the first pass.
  if (TryNo == 0)
    for (TFinItem* fi : sources) {
      // Here the primary account's paid amount is left alone and only its per-settlor text is
      // emptied, and that only when the caller asks for joint sources to be cleared.
      if (gq && EntryOf(fi) == kPrimaryAccountEntry) {
        auto* p = ItemAs<TPortfolio>(fi);
        if (fClearJointSources && p && p->PaidValues)
          if (TPay* pay = p->PaidValues->PayByYear(YearCalc)) pay->SetProps("");
        continue;
      }
      if (auto* px = ItemAs<TPortfolioX>(fi)) {
        // An account transferred from more than one source keeps its withdrawals unless the caller
        // asks for joint sources to be cleared, since they need not all belong to this call.
        const bool joint = gq && px->slTransferredFromList && px->slTransferredFromList->Count() > 1;
        if (joint && !fClearJointSources) continue;
        const TPay* paid = px->PaidValues ? px->PaidValues->PayByYear(YearCalc) : nullptr;
        // Only a positive withdrawal is cleared, which spares untouched accounts a recalculation
        // and a posting.
        if (paid && paid->NomVal() > 0) {
          px->SetPaidVal(YearCalc, false, 0);
          px->ApplyRate();
          markChanged(px);
        }
      } else if (auto* b = ItemAs<TBankAccount>(fi)) {
        const TPay* paid = b->PaidValues ? b->PaidValues->PayByYear(YearCalc) : nullptr;
        if (paid && paid->NomVal() > 0) {
          b->SetPaidVal(YearCalc, false, 0);
          b->CalcAll();
          markChanged(b);
        }
      } else if (auto* l = ItemAs<TLineOfCredit>(fi)) {
        const TPay* draw = l->Income ? l->Income->PayByYear(YearCalc) : nullptr;
        // Draws with other marks are kept; only automatic or unmarked ones are cleared.
        if (draw && draw->NomVal() > 0 && IsAutoDraw(draw)) {
          l->SetPaidVal(YearCalc, false, 0);
          l->CalcAll(false);
          markChanged(l);
        }
      }
    }

  // What has to be paid out.
  std::vector<TCDiv*> dividends;
  TTrustDistributions* distributions = nullptr;
  TFinItem* trustAutoWD = nullptr;
  if (!gq) {
    for (TDivType t : {DIV_CASH, DIV_CASH_PN, REDEM_CASH_PN, REDEM_CASH, IREDEM_CASH})
      if (auto* d = ItemAs<TCDiv>(Balance->CDivs[t].Find(PartyID))) dividends.push_back(d);
  } else {
    distributions = GQTrustGetAlloc(Party);
    trustAutoWD = FindByEntryIDOwned({kTrustAutoWDEntry}, PartyID, false);
  }
  // With a settlor given, the need is the amount passed in, whatever the year. Otherwise it is the
  // sum of the party's cash dividends, redemptions and notes, or of a trust's cash and note
  // distributions.
  auto needOf = [&](std::int32_t Y) {
    if (!gq) {
      double n = 0;
      for (TCDiv* d : dividends) n += d->PaySumByYear(Y);
      return n;
    }
    if (GQSettlor) return GQSettlorCashDiv;
    double n = 0;
    if (distributions)
      for (TTrustIncomeType t : {TIT_CASH, TIT_PNCASH})
        if (const TTrBenefAllocation* a = distributions->GetAllocItem(t))
          n += a->PayValByYear(trust ? trust->EndOfCalcYear : 0, trust, true, false);
    return n;
  };

  for (std::int32_t Y = StartYear; Y <= LastYear; ++Y) {
    double Need = needOf(Y);
    for (TFinItem* fi : sources) {
      // A shortfall alone keeps the loop going even when Need is 0, so that the primary account
      // can turn it into a need for the sources after it.
      if (!(Need > 0 || NegPortValue > 0)) break;
      double Taken = 0;
      if (EntryOf(fi) == kPrimaryAccountEntry) {
        auto* p = ItemAs<TPortfolio>(fi);
        if (p && p->Ownership && p->Ownership->PayByYear(Y)) {
          TPay* paid = p->PaidValues ? p->PaidValues->PayByYear(Y) : nullptr;
          // The withdrawal already recorded is counted as available again, because this one takes
          // its place. With 400 in the account and 600 recorded, 1,000 can be drawn.
          double Previous = paid ? paid->NomVal() : 0;
          double Available;
          if (GQSettlor) {
            // The payment's text holds each settlor's part. Only this settlor's entry is replaced
            // and the account is then given the total: 300 for another settlor and 200 for this
            // one set 500.
            settlorShares.Clear();
            if (paid) settlorShares.SetAsString(paid->Props());
            Previous = settlorShares.GetVal(GQSettlor->ID);
            Available = GQSettlorPOWNext + Previous;
          } else {
            Available = p->Ownership->PayByYear(Y)->NomVal() + Previous;
          }
          TakeFromAvailable(Need, Taken, Available);
          if (GQSettlor) {
            settlorShares.PutVal(GQSettlor->ID, Taken);
            Taken = settlorShares.Total();
          }
          p->SetPaidVal(Y, true, Taken);
          if (TPay* after = p->PaidValues ? p->PaidValues->PayByYear(Y) : nullptr)
            after->SetProps(GQSettlor ? settlorShares.AsString() : "");
        }
        // The shortfall joins the need only after the primary account has been drawn on, so the
        // later sources have to cover it. A need of 1,000 with 800 taken and a shortfall of 500
        // leaves 700. Setting it to zero keeps it from being counted again.
        Need += NegPortValue;
        NegPortValue = 0;
        // The caller asked for the primary account alone: nothing further is drawn or posted.
        if (CalcJustDefPort) return Result || fChaged;
      } else if (auto* l = ItemAs<TLineOfCredit>(fi)) {
        TakeFromAvailable(Need, Taken, l->CanDrawInYear(Y));
        Taken = l->AdjustWDToInt(Y, Taken);
        l->SetPaidVal(Y, true, Taken);
        if (Taken > 0 && changed.IndexOf(l) < 0) {
          markChanged(l);
          if (DoingAutoWD.Act && Taken > kChangeThreshold) Result = true;
        }
      } else if (auto* b = ItemAs<TBankAccount>(fi)) {
        const TPay* own = b->PayByYear(Y);
        // An account without a value for the year is passed over and the need stays for the next
        // source.
        if (!own) continue;
        TakeFromAvailable(Need, Taken, own->NomVal());
        b->SetPaidVal(Y, true, Taken);
        b->CalcAll();
        if (Taken > 0 && changed.IndexOf(b) < 0) {
          markChanged(b);
          if (DoingAutoWD.Act && Taken > kChangeThreshold) Result = true;
        }
      } else if (auto* px = ItemAs<TPortfolioX>(fi)) {
        settlorShares.Clear();
        TPay* paid = px->PaidValues ? px->PaidValues->PayByYear(Y) : nullptr;
        if (GQSettlor && paid) settlorShares.SetAsString(paid->Props());
        TakeFromAvailable(Need, Taken, px->GetOwnValueByYear(Y));
        if (GQSettlor) settlorShares.PutVal(GQSettlor->ID, settlorShares.GetVal(GQSettlor->ID) + Taken);
        px->SetPaidVal(Y, true, Taken);
        if (GQSettlor)
          if (TPay* after = px->PaidValues ? px->PaidValues->PayByYear(Y) : nullptr)
            after->SetProps(settlorShares.AsString());
        if (Taken > 0 && changed.IndexOf(px) < 0) {
          // Recalculates the account now, so that its gains compared at the end reflect the
          // withdrawal.
          px->ApplyRate();
          markChanged(px);
          // Unlike bank accounts and credit lines, these accounts can ask for another pass even
          // when DoingAutoWD is not active.
          if (Taken > kChangeThreshold) Result = true;
        }
      }
      // Shares raise nothing here; the linked plan's withdrawals below draw on them.
    }

    // A holding company's dividends from its operating corporation.
    const TDoingRec& holding = DoingAutoWDForHoldingCompany;
    // Runs after the party's own sources, so the operating corporation is asked only with the need
    // they left.
    if (holding.Act && holding.ImpPartyID == PartyID && std::uint32_t(Y) >= holding.YearFrom &&
        std::uint32_t(Y) <= holding.YearTo)
      DoSharesAutoWithdrawalsCalcForOperatincCo(holding.PartyID, PartyID, Y, Need, fChaged);

    // The linked corporate plan's share withdrawals of the year.
    const TDoingRec& linked = DoingAutoWDFromLinkedSolution;
    if (linked.Act && std::uint32_t(Y) >= linked.YearFrom && std::uint32_t(Y) <= linked.YearTo && linked.Year == Y) {
      double Wanted = ItemPayValByYear(trustAutoWD, Y);
      // Above 100, cash on hand not already allocated is used first. Wanting 5,000 with 1,200 in
      // cash and 200 of it allocated leaves 4,000 to raise from shares. A smaller amount is taken
      // as it stands.
      if (Wanted > 100) {
        double Cash = GetCashOnHandByYear(Y, PartyID, false, true, false);
        if (distributions)
          Cash -= distributions->AllocationsPayValsByYear(TTrustIncTypesSet{TIT_CASH},
                                                          trust ? trust->EndOfCalcYear : 0, trust, true, false);
        Wanted -= Cash;
      }
      for (TFinItem* fi : sources) {
        // Shares are sold in source order until the wanted amount is covered, each sale lowering
        // what the next has to raise.
        if (!(Wanted > 0)) break;
        if (!ItemAs<TJQShares>(fi)) continue;
        double PFVal = 0, OptimizedIncomeVal = 0;
        bool recalculated = false;
        DoSharesAutoWithdrawalsCalc(true, nullptr, linked.ImpMD, linked.ImpMD, linked.ImpPartyID, Y, Party, fi, Wanted,
                                    false, false, false, PFVal, OptimizedIncomeVal, recalculated);
        Wanted -= PFVal;
        if (std::fabs(PFVal) > kSharesChangeThreshold) fChaged = true;
        if (PFVal > 0 && changed.IndexOf(fi) < 0) markChanged(fi);
      }
      // Brings the linked plan's balance up to this year. If it was last calculated for 2027 and Y
      // is 2030, the years 2028 to 2030 are run; if it already reaches Y, nothing is done.
      if (TModelData* imp = linked.ImpMD; imp && imp->DoingAutoWD.Act && imp->DoingAutoWD.LastBalanceCalcYear < Y)
        ReCalcRJBalanceOnAutoWDForLinkedSolution(imp, imp->DoingAutoWD.LastBalanceCalcYear + 1, Y);
    }
  }

  // An account whose gains of the year moved with its withdrawals needs another pass too.
  if (!Result)
    for (TPortfolioX* px : accounts)
      if (std::fabs(ItemPayValByYear(px->Holdings, YearCalc) - px->OldCG) > kChangeThreshold) {
        Result = true;
        break;
      }
  Result = Result || fChaged;
  // A pre-pass sets the withdrawals on the items and reports the result but leaves the balance as
  // it was.
  if (!PrePass && !changed.Empty()) ChangeBalanceValues(StartYear, changed, true);
  return Result;
}

}  // namespace zq
