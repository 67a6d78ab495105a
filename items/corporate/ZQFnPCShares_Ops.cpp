// The year engine of a share holding: one year's running state, the operations of a year, how
// each operation changes the totals, the totals into the result children's pays, and the share
// queries other items ask of a holding.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

// A null item or an item without a class answers false, and a class derived from the asked one
// counts as a match.
bool IsAOps(const TFinItem* Item, icl::TItemClassId No) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(No));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// One year's state

TPCSharesYear::TPCSharesYear(const TPCSharesYear* PrevYear, std::int32_t aYear) : Year(aYear) {
  // The new year opens on the closing state of the year before; the amount lists of the year's own
  // flows are not copied and so start empty.
  ApplyPrevYear(PrevYear);
  EndYearRdmNumber = 0;
}

// The number, averages and holders are standing balances, so they carry over, and slRdmPN does too
// because unpaid notes stay owed from year to year. Without a previous year the balances start at
// zero and both holder lists are emptied.
void TPCSharesYear::ApplyPrevYear(const TPCSharesYear* PrevYear) {
  EndYearRdmNumber = 0;
  if (PrevYear) {
    Number = PrevYear->Number;
    AvCost = PrevYear->AvCost;
    DeemedAvCost = PrevYear->DeemedAvCost;
    AvPrice = PrevYear->AvPrice;
    slFirstOwners->Assign(PrevYear->slFirstOwners.get());
    slOwners->Assign(PrevYear->slOwners.get());
    if (PrevYear->slRdmPN) {
      // The amount lists are created on demand, so the target may still be null here and has to
      // exist before it can be assigned.
      if (!slRdmPN) slRdmPN = std::make_unique<TSharesList>();
      slRdmPN->Assign(PrevYear->slRdmPN.get());
    }
  } else {
    Number = AvCost = DeemedAvCost = AvPrice = 0;
    slFirstOwners->Clear();
    slOwners->Clear();
  }
}

std::unique_ptr<TSharesList>* TPCSharesYear::AllAmountLists() { return &slBuy; }

// Empties the lists in place without freeing them. slFirstOwners and slOwners are left alone
// because they say who holds the shares, while the carried note balance in slRdmPN is emptied with
// the rest.
void TPCSharesYear::ClearLists() {
  for (std::unique_ptr<TSharesList>* sl : {&slBuy, &slCFBuy, &slSell, &slCFSell, &slCG, &slLoss, &slABIL,
                                           &slDeemedCG, &slCGDD, &slCG50, &slCGCEI, &slDonate, &slTaxBen,
                                           &slNRdm, &slRdm, &slRdmCDATG, &slRdmLRIPTG, &slRdmGRIPTG,
                                           &slRdmAsDiv, &slRdmCash, &slDistr, &slRdmPN, &slRdmL, &slRdmD})
    if (*sl) (*sl)->Clear();
}

// Creates the list at the first booking, so a null list means that nothing was booked;
// GetSlValueForParty and Total read such a list as zero.
void TPCSharesYear::AddOneToAbsSl(std::unique_ptr<TSharesList>& sl, TParty* Party, double Value) {
  if (!sl) sl = std::make_unique<TSharesList>();
  sl->AddShare(Party, Value);
}

// Splits the value by the parties' percentages: 200 over holders of 60 and 40 books 120 and 80. If
// the percentages do not add up to 100, the booked amounts do not add up to Value either. A null
// party list books nothing but still leaves an empty target list behind.
void TPCSharesYear::AddAllToAbsSl(std::unique_ptr<TSharesList>& sl, const TSharesList* slParties,
                                  double Value) {
  if (!sl) sl = std::make_unique<TSharesList>();
  if (!slParties) return;
  for (int i = 0; i < slParties->Count(); ++i)
    sl->AddShare(slParties->Get(i)->Party, Value * slParties->Get(i)->Share / 100);
}

double TPCSharesYear::GetSlValueForParty(const TSharesList* sl, const TParty* Party) {
  return sl ? sl->ShareVal(Party) : 0;
}

double TPCSharesYear::Total(const TSharesList* sl) { return sl ? sl->Sum() : 0; }

// A linear search that returns a pointer still owned by the list, or null when the year is not
// there.
TPCSharesYear* TPCSharesYearList::ByYear(std::int32_t Year) const {
  for (const auto& y : *this)
    if (y->Year == Year) return y.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The operations of a year

TParty* TPCShares::PartyOf(std::int32_t ID) const {
  // An ID of 0 stands for no party, so operations without a named party get null here and fall
  // back to the holders in AddToTTL.
  return md && ID != 0 ? md->GetParticipantByID(ID) : nullptr;
}

TDateTime TPCShares::SellDate() {
  // The answer 0 means that no sell date is set, which CombineOps takes as no upper limit on the
  // dates.
  return BuySell ? StrToFloatDefDot(BuySell->SpecProps().Values("SELLDATE"), 0) : 0;
}

bool TPCShares::IsStockOption() const { return IsAOps(this, icl::TStockOption); }

// AddToTTL asks this for the value of a buy and for the gain of a sale: a true answer would value
// buys at MarketValue and keep a sale's gain from going below zero.
bool TPCShares::IsNonGrowth() { return false; }

// Gathers buys, sales with redemptions, and income into one list without sorting it; GetYearOps
// does the sorting once it has picked a year. Operations with no date, or dated after the sell
// date, are left out, but the sell date does not cut off the income.
void TPCShares::CombineOps(TPCSharesOpArray& result) {
  result.clear();
  const TDateTime sd = SellDate();
  const TDateTime today = ToFinDate(CurDate);
  const int fy = YearOf(today);
  for (const TPCSharesOpRec& b : aBuy)
    if (b.Date > 0 && (sd <= 0 || b.Date <= sd)) {
      result.push_back(b);
      result.back().OpType = PCSOP_BUY;
    }
  for (const TPCSharesOpRec& s : aSell)
    if (s.Date > 0 && (sd <= 0 || s.Date <= sd)) {
      result.push_back(s);
      // Redemptions and their cash payments sit in aSell beside the sales and must keep their
      // type, since AddToTTL handles them in cases of their own. Every other entry becomes a plain
      // sale.
      if (s.OpType != PCSOP_RDM && s.OpType != PCSOP_RDMCSH) result.back().OpType = PCSOP_SELL;
    }
  if (NetOpInc && NetOpInc->Pays())
    for (const TPay* p : *NetOpInc->Pays()) {
      // Income of years before the current one is dropped, so NetOpInc stays at what it was for
      // those years.
      if (p->Year() < fy) continue;
      TPCSharesOpRec op;
      op.OpType = PCSOP_INC;
      // Income has a year but no day, so the current year's income is dated today and a later
      // year's on 1 January, which puts it ahead of that year's later operations.
      op.Date = p->Year() == fy ? today : EncodeDate(p->Year(), 1, 1);
      op.Cost = op.Price = op.Total = p->Val();
      result.push_back(op);
    }
}

// Picks the year's operations and adds the death and disability redemptions the agreement calls
// for. YearTTL must still hold the opening state, because holders, number and price are read from
// it before CalcYearTotals moves them. The generated operations carry Num as a fraction of the
// whole holding, and AddToTTL turns it into a share count.
void TPCShares::GetYearOps(const TPCSharesOpArray& ops, TPCSharesYear* YearTTL, TPCSharesOpArray& result) {
  result.clear();
  const std::int32_t Y = YearTTL->Year;
  TPCSharesOpArray deaths, disability;
  const auto* shr = dynamic_cast<const TCrpShr*>(GetCrpShr());
  const auto* agr = dynamic_cast<const TCrpShAgr*>(GetCrpShAgr());
  // Redemptions at death and disability are generated only under a shareholder agreement of a
  // common share class.
  if (shr && shr->FShareType == SHRTYPE_COMMON && agr && agr->Agr && md) {
    // A price entered for the year wins over the average price carried in the running state.
    const double P = ValuePerShareMain.ValueExists(Y) ? ValuePerShareMain.GetVal(Y) : YearTTL->AvPrice;
    // Gives the holder back as a participant if a redemption can apply to it, otherwise null.
    // Corporations and joint ventures are ruled out first; a TCorpParticipant then passes whatever
    // its status, and other participants need status 1.
    auto counts = [](TParty* p) -> TParticipant* {
      auto* pp = dynamic_cast<TParticipant*>(p);
      if (!pp || dynamic_cast<TCorporation*>(pp) || dynamic_cast<TJointVenture*>(pp)) return nullptr;
      return dynamic_cast<TCorpParticipant*>(pp) || pp->Status() == 1 ? pp : nullptr;
    };
    // The price of a holder's redemption: the planned amount per share when there is one.
    auto price = [&](const TParticipant* H, double Num) {
      const double sum = IRPaySum.GetVal(H->ID);
      // Num is a fraction here, so it is multiplied by the year's number to get shares. A planned
      // 5000 for 0.25 of 800 shares gives 5000 / 200 = 25 a share; with no plan or no shares the
      // price falls back to P.
      const double n = Num * YearTTL->Number;
      return sum != 0 && n != 0 ? sum / n : P;
    };
    auto base = [&](TPCSharesOpType type, TDateTime date, double num, const TParticipant* H) {
      TPCSharesOpRec op;
      op.OpType = type;
      op.UID = 0;
      op.Date = date;
      op.DspType = DSPSELL;
      op.DspFromPartyID = H->ID;
      op.Num = num;
      op.Cost = op.Price = op.MarketValue = price(H, num);
      op.Total = op.Num * op.Price;
      return op;
    };
    TBenefList* benefs = Ownership ? Ownership->BenefsAct() : nullptr;
    for (int i = 0; i < YearTTL->slOwners->Count() && benefs; ++i) {
      const TPayer* holder = YearTTL->slOwners->Get(i);
      TParticipant* H = counts(holder->Party);
      if (!H || H->LifeExpYear() != Y) continue;
      TBenef* B = benefs->FindByParticipant(H);
      if (!B) continue;
      const TDateTime date = EncodeDate(YearOf(H->LifeExp), 12, 31);
      // A holder without beneficiaries still gets one redemption, for the whole share.
      if (B->Count() == 0) {
        TPCSharesOpRec op = base(PCSOP_RDL, date, holder->Share / 100, H);
        op.DspPartyID = 1;
        deaths.push_back(op);
      } else {
        for (int k = 0; k < B->Count(); ++k) {
          // The two percentages multiply into a fraction of the whole holding: a holder of 50 with
          // a beneficiary of 40 gives 0.5 * 0.4 = 0.2.
          TPCSharesOpRec op = base(PCSOP_RDL, date, holder->Share / 100 * B->Get(k)->Share / 100, H);
          op.DspPartyID = B->Get(k)->Party ? B->Get(k)->Party->ID : 0;
          deaths.push_back(op);
        }
      }
    }
    const TNeeds needs = md->PModelInfo() ? md->PModelInfo()->Needs : NEEDS_NONE;
    TNeeds event = NEEDS_NONE;
    // A disability or critical illness redemption needs both sides: the plan must be made for that
    // need, and the agreement must have a redemption type for it.
    if ((needs == NEEDS_KX_D || needs == NEEDS_RJ_D) && agr->RdmTypeDis != SHAGR_NONE) event = needs;
    else if ((needs == NEEDS_KX_CI || needs == NEEDS_RJ_CI) && agr->RdmTypeCI != SHAGR_NONE) event = needs;
    if (event != NEEDS_NONE)
      for (int i = 0; i < YearTTL->slOwners->Count(); ++i) {
        const TPayer* holder = YearTTL->slOwners->Get(i);
        TParticipant* H = counts(holder->Party);
        // A holder whose life expectancy ends in this year or earlier is passed over, so a death
        // redemption and this one are not both generated for the same holder in a year.
        if (!H || H->LifeExpYear() <= Y) continue;
        const TInsNeedHdr* hdr = md->FindInsNeedHdr(event, H->UID);
        if (!hdr || YearOf(hdr->Date) != Y) continue;
        TPCSharesOpRec op = base(PCSOP_RDD, EncodeDate(YearOf(hdr->Date), 12, 31), holder->Share / 100, H);
        // Here the holder goes into DspPartyID as well, because AddToTTL looks up the redeemed
        // party there for PCSOP_RDD, and in DspFromPartyID for PCSOP_RDL.
        op.DspPartyID = H->ID;
        disability.push_back(op);
        // At most one holder is redeemed for the event in a year: the first in holder order that
        // has a need dated in it.
        break;
      }
  }
  // Only the operations of the year's fiscal year take part in its totals.
  auto inYear = [&](const TPCSharesOpRec& op) { return YearOf(ToFinDate(op.Date)) == Y; };
  for (const TPCSharesOpRec& op : deaths)
    if (inYear(op)) result.push_back(op);
  // The cast gives both pointers the same type, which the braced list needs for its element type
  // to be deduced.
  for (const TPCSharesOpArray* ar : {&ops, static_cast<const TPCSharesOpArray*>(&aCrystallize)})
    for (const TPCSharesOpRec& op : *ar)
      if (inYear(op)) result.push_back(op);
  for (const TPCSharesOpRec& op : disability)
    if (inYear(op)) result.push_back(op);
  // AddToTTL works on running averages and holders, so the operations have to reach it in date
  // order.
  SortOpsByDate(result);
}

// Turns the holders' percentages into share counts, applies the change, and turns the counts back
// into percentages. It reads T->Number as it was before the operation, so callers must change
// Number only after this call. With 100 shares held 60 and 40, a Delta of -50 on the first holder
// leaves 10 and 40 shares, that is 20 and 80 percent.
void TPCShares::UpdateHolders(TPCSharesYear* T, TParty* Party, TParty* FromParty, double Delta) {
  TSharesList nums;
  for (int i = 0; i < T->slOwners->Count(); ++i)
    nums.AddShare(T->slOwners->Get(i)->Party, T->Number * T->slOwners->Get(i)->Share / 100);
  auto add = [&](TParty* p, double d, bool onlyHolder) {
    TPayer* h = nums.Find(p);
    if (!h) {
      if (onlyHolder) return;
      h = nums.AddShare(p, 0);
    }
    // The floor at zero keeps a holder who gives up more than the count on hand from getting a
    // negative percentage.
    h->Share = MaxZero(h->Share + d);
  };
  if (Party) {
    add(Party, Delta, true);
  } else {
    for (int i = 0; i < T->slFirstOwners->Count(); ++i)
      add(T->slFirstOwners->Get(i)->Party, Delta * T->slFirstOwners->Get(i)->Share / 100, false);
  }
  // The sign is reversed: with a negative Delta this party gains what the first owners give up,
  // and it is added to the holders if it was not among them. That is how a transfer inside the
  // plan is booked.
  if (FromParty) add(FromParty, -Delta, false);
  const double sum = nums.Sum();
  T->slOwners->Clear();
  // When no shares remain the holders stay listed with zero percent, which avoids a division by
  // zero and keeps the parties known.
  for (int i = 0; i < nums.Count(); ++i)
    T->slOwners->AddShare(nums.Get(i)->Party, sum != 0 ? nums.Get(i)->Share * 100 / sum : 0);
}

// Applies one operation to the running state. Amounts are booked and gains worked out against the
// averages as they stand before the operation, then the holders are updated, and the number comes
// last because UpdateHolders needs the old one. Op is changed for death and disability
// redemptions, whose fraction, and in one case cost and price, are replaced by final figures.
void TPCShares::AddToTTL(TPCSharesOpRec& Op, TPCSharesYear* T) {
  const double N = Op.Num;
  const std::int32_t Y = T->Year;
  const TDateTime today = ToFinDate(CurDate);
  // Operations dated before today still move the averages and holders, but they are kept out of
  // the slCFBuy, slCFSell and slDonate lists.
  const bool fromToday = ToFinDate(Op.Date) >= today;
  TParty* party = PartyOf(Op.PartyID);
  // Wraps a named party as a holder list of 100 percent, so one splitting routine serves both a
  // single party and all holders.
  TSharesList alone;
  if (party) alone.AddShare(party, 100);
  // Books a gain by the rule in force on the operation's date, before or from CGRuleChangeDate,
  // and a loss as a positive amount in slLoss. slCGDD and slCGCEI repeat the same gain for their
  // own purposes, so they must not be added to the main lists.
  auto gainTo = [&](double g, const TSharesList* holders, bool dd) {
    if (g > 0) {
      TPCSharesYear::AddAllToAbsSl(Op.Date < CGRuleChangeDate ? T->slCG50 : T->slCG, holders, g);
      if (dd) TPCSharesYear::AddAllToAbsSl(T->slCGDD, holders, g);
      if (SaleQualifiesForCEI(Op.QualifiesForCEI, Op.Date)) TPCSharesYear::AddAllToAbsSl(T->slCGCEI, holders, g);
    } else if (g < 0) {
      TPCSharesYear::AddAllToAbsSl(T->slLoss, holders, -g);
    }
  };
  switch (Op.OpType) {
    case PCSOP_INC:
      // The order within the year matters: income counts only if shares are on hand at the moment
      // it is reached.
      if (T->Number != 0) T->NetOpInc += Op.Cost;
      break;
    case PCSOP_BUY: {
      // K is what the buy adds to the cost base, commission included, while V below is what it
      // adds to the value. A stock option takes its cost from the price. An entered ACB then
      // replaces the whole of K, but only for TJQShares items whose price is not automatic or
      // whose operation was imported.
      double K = IsStockOption() ? N * Op.Price + Op.Com : N * Op.Cost + Op.Com;
      if (IsAOps(this, icl::TJQShares) && (!Op.PriceAuto || IsOpImported(Op)) && Op.ACB != 0) K = Op.ACB;
      const double V = (IsNonGrowth() ? N * Op.MarketValue : N * Op.Price) + Op.Com;
      // A distribution goes to slDistr instead of slBuy, and other estate freezes and exchange
      // issues go to neither list. The averages, holders and number below are updated in each of
      // these cases.
      if (Op.DspType != DSPDISTRIB && !isEstateFreeze(Op) && !Op.ExchangeIssue) {
        const TSharesList* holders = party ? &alone : T->slFirstOwners.get();
        TPCSharesYear::AddAllToAbsSl(T->slBuy, holders, V);
        if (fromToday) TPCSharesYear::AddAllToAbsSl(T->slCFBuy, holders, V);
      } else if (Op.DspType == DSPDISTRIB) {
        TPCSharesYear::AddAllToAbsSl(T->slDistr, T->slFirstOwners.get(), V);
      }
      const double n2 = T->Number + N;
      if (n2 != 0) {
        // Weighted averages over the old and new shares: 100 shares at 10 plus 50 bought for a K
        // of 800 give (1000 + 800) / 150 = 12.
        T->AvCost = (T->Number * T->AvCost + K) / n2;
        T->DeemedAvCost = (T->Number * T->DeemedAvCost + K) / n2;
        T->AvPrice = (T->Number * T->AvPrice + V) / n2;
      } else {
        T->AvCost = T->DeemedAvCost = T->AvPrice = 0;
      }
      UpdateHolders(T, party, nullptr, N);
      T->Number = n2;
      break;
    }
    case PCSOP_SELL: {
      // A named party sells alone. Otherwise an automatic sale falls on the holders of the moment,
      // and an entered one on those who opened the year.
      const TSharesList* holders = party ? &alone : Op.AutoSell ? T->slOwners.get() : T->slFirstOwners.get();
      const double S = N * Op.Price - Op.Com;
      TPCSharesYear::AddAllToAbsSl(T->slSell, holders, S);
      // The range test relies on the order of the disposal types in their enumeration; outside it
      // there is no recipient and R stays null.
      auto* R = Op.DspType >= DSPTRANSTRUST && Op.DspType <= DSPDISTRIB
                    ? dynamic_cast<TParticipant*>(PartyOf(Op.DspPartyID)) : nullptr;
      if (fromToday) {
        switch (Op.DspType) {
          case DSPNONE: case DSPSELL: case DSPTRANSCORP: case DSPTRANSIND: case DSPTRANSPRTSHP: case DSPFREEZE:
            TPCSharesYear::AddAllToAbsSl(T->slCFSell, holders, S);
            break;
          case DSPDONATE:
            TPCSharesYear::AddAllToAbsSl(T->slDonate, holders, S);
            break;
          case DSPTRANSTRUST:
            // A transfer to a trust counts as a donation only when the trust's tax status for the
            // year is 107 or 108; other trusts leave the cash lists untouched.
            if (R && (R->TaxStatus(Y) == 107 || R->TaxStatus(Y) == 108))
              TPCSharesYear::AddAllToAbsSl(T->slDonate, holders, S);
            break;
          default: break;
        }
      }
      double G;
      if (Op.DspType == DSPFREEZE) {
        G = 0;
      } else if (IsNonGrowth()) {
        G = MaxZero(N * Op.Price - N * T->AvCost - Op.Com);
        if (md && md->Product() == PROD_RJ) G *= md->GetCGRATE(Y);
      } else {
        // Ten shares sold at 30 with an average cost of 20 and a commission of 5 give 300 - 200 -
        // 5 = 95. A loss comes out negative and is sorted out by gainTo.
        G = N * Op.Price - N * T->AvCost - Op.Com;
      }
      if (R && G > 0) {
        const int ts = R->TaxStatus(Y);
        // For recipients with these tax statuses the gain is dropped, but a loss is kept because
        // the test above asks for G > 0.
        if (ts == 102 || ts == 103 || ts == 104 || ts == 150) G = 0;
      }
      // The mere presence of the CGFREE property, whatever its value, keeps the sale out of the
      // gain and loss lists.
      if (Op.Props.find("CGFREE") == std::string::npos) {
        gainTo(G, holders, !Op.asOperating || (Op.AutoSell && GetCorpHolding(Y)));
        if (md && md->Product() == PROD_GQ && N * Op.Price == 0)
          TPCSharesYear::AddAllToAbsSl(T->slABIL, holders, -G);
      }
      // Books the growth of the average price over the average cost for the shares sold, never
      // below zero: (50 - 20) * 10 = 300.
      if (Op.DspType != DSPFREEZE)
        TPCSharesYear::AddAllToAbsSl(T->slTaxBen, holders, MaxZero((T->AvPrice - T->AvCost) * N));
      const bool staysInPlan = (Op.DspType == DSPTRANSTRUST || Op.DspType == DSPTRANSCORP ||
                                Op.DspType == DSPTRANSIND || Op.DspType == DSPTRANSPRTSHP) &&
                               R && (R->Status() == 1 || R->Status() == 2 || R->Status() == 3);
      // A transfer to a participant of status 1, 2 or 3 only moves the shares between holders, so
      // the number stays. Any other sale takes them out of the holding.
      if (staysInPlan) {
        UpdateHolders(T, nullptr, R, -N);
      } else {
        UpdateHolders(T, party, nullptr, -N);
        T->Number = MaxZero(T->Number - N);
      }
      break;
    }
    case PCSOP_RDM: {
      const TSharesList* holders = T->slOwners.get();
      const double IP = GetIssPrice(T->AvCost);
      const double p = Op.TreatAsDivCDAPercent + Op.TreatAsDivLRIPPercent + Op.TreatAsDivGRIPPercent;
      if (!isEstateFreeze(Op) && !Op.ExchangeRedeem) {
        // Copied first: the redemption changes the holders below.
        TSharesList h;
        h.Assign(holders);
        TPCSharesYear::AddAllToAbsSl(T->slNRdm, &h, N);
        TPCSharesYear::AddAllToAbsSl(T->slRdm, &h, N * Op.Price);
        TPCSharesYear::AddAllToAbsSl(T->slRdmPN, &h, N * Op.Price);
        // The TreatAsDiv fields are scaled so that 10000 is the whole amount: with a price of 10,
        // an issue price of 2, 100 shares and 2500, the part is 8 * 2500 * 100 / 10000 = 200.
        TPCSharesYear::AddAllToAbsSl(T->slRdmCDATG, &h, (Op.Price - IP) * Op.TreatAsDivCDAPercent * N / 10000);
        TPCSharesYear::AddAllToAbsSl(T->slRdmLRIPTG, &h, (Op.Price - IP) * Op.TreatAsDivLRIPPercent * N / 10000);
        TPCSharesYear::AddAllToAbsSl(T->slRdmGRIPTG, &h, (Op.Price - IP) * Op.TreatAsDivGRIPPercent * N / 10000);
        // Only the part not treated as a dividend can be a gain: at p = 2500, three quarters of
        // the growth over average cost is left.
        double m = (N * Op.Price - N * T->AvCost) * (1 - p / 10000);
        if (md && md->Product() == PROD_RJ && IsNonGrowth()) m *= md->GetCGRATE(Y);
        gainTo(m, &h, GetCorpHolding(Y));
      }
      TPCSharesYear::AddAllToAbsSl(T->slRdmAsDiv, holders, (Op.Price - IP) * p * N / 10000);
      UpdateHolders(T, nullptr, nullptr, -N);
      T->Number -= N;
      // December redemptions are also tallied apart, as the redemptions at the end of the year.
      if (MonthOf(Op.Date) == 12) T->EndYearRdmNumber += N;
      break;
    }
    case PCSOP_RDMCSH: {
      // A cash payment settles note debt: it is booked as cash received and taken off slRdmPN by
      // the same amount. The shares left with the redemption itself, so number and holders do not
      // move.
      const TPay* own = Ownership ? Ownership->PayByYear(Y) : nullptr;
      TPCSharesYear::AddAllToAbsSl(T->slRdmCash, own, N * Op.Price);
      TPCSharesYear::AddAllToAbsSl(T->slRdmPN, own, -N * Op.Price);
      break;
    }
    case PCSOP_RDL:
    case PCSOP_RDD: {
      // Num arrives as a fraction and leaves as a share count, 0.4 of 500 becoming 200. The
      // operation must therefore be applied only once; a second pass would take the count for a
      // fraction.
      const double s = T->Number * N;
      Op.Num = s;
      TParty* who = PartyOf(Op.OpType == PCSOP_RDL ? Op.DspFromPartyID : Op.DspPartyID);
      if (!who) break;
      TPCSharesYear::AddOneToAbsSl(T->slNRdm, who, s);
      // In a needs plan of the personal product whose event falls in the year, the planned
      // amounts replace the value of the shares.
      const TNeeds needs = md && md->PModelInfo() ? md->PModelInfo()->Needs : NEEDS_NONE;
      const bool personal = md && md->IsPersonal();
      // Uses PModelInfo without a null test, so callers compare needs first: without model info it
      // is NEEDS_NONE and the conditions stop before this call.
      auto eventInYear = [&](TNeeds n) {
        const TParticipant* mp = md->PModelInfo()->Party > 0 ? md->GetParticipantByID(md->PModelInfo()->Party) : nullptr;
        const TInsNeedHdr* hdr = mp ? md->FindInsNeedHdr(n, mp->UID) : nullptr;
        return hdr && YearOf(hdr->Date) == Y;
      };
      if (Op.OpType == PCSOP_RDL) {
        double amount = s * Op.Price;
        if (personal && (needs == NEEDS_KX_L || needs == NEEDS_KX_D) && IRPaySum.Count() > 0 && eventInYear(needs))
          amount = IRPaySum.GetVal(who->ID);
        TPCSharesYear::AddOneToAbsSl(T->slRdmL, who, amount);
      } else if (personal && (needs == NEEDS_KX_D || needs == NEEDS_KX_CI) && InsRedeemCashValues.Count() > 0 &&
                 eventInYear(needs)) {
        const double cash = InsRedeemCashValues.GetVal(Y);
        TPCSharesYear::AddOneToAbsSl(T->slRdmD, who, cash);
        // Writes the replacement amount back so that count times price again equals what was
        // booked: 5000 over 200 shares is a price of 25.
        Op.Cost = cash;
        Op.Price = s != 0 ? cash / s : 0;
      } else {
        TPCSharesYear::AddOneToAbsSl(T->slRdmD, who, s * Op.Price);
      }
      UpdateHolders(T, who, nullptr, -s);
      T->Number -= s;
      break;
    }
    case PCSOP_CRYST: {
      const double V = T->Number * Op.Price;
      const double L = TaxOverTimeValue2024(LCGELimit);
      // The value that raises the averages is capped at the limit and spread over the shares: 1000
      // shares at 20 with a limit of 12000 raise price and cost by 12 each.
      const double step = T->Number > 0 ? std::min(V, L) / T->Number : V;
      T->AvPrice += step;
      T->AvCost += step;
      TPCSharesYear::AddAllToAbsSl(Op.Date < CGRuleChangeDate ? T->slCG50 : T->slCG, T->slOwners.get(), V);
      break;
    }
    case PCSOP_CPBUY:
    case PCSOP_EXCH:
      break;
  }
}

// Runs a year on a state that already holds the opening balances: opening notes, then
// inheritances, then the operations in the order given, and last the trust's deemed disposition,
// which needs the year's buy, sale and income totals. PrevYearTTL may be null in the first year.
void TPCShares::CalcYearTotals(TPCSharesOpArray& ops, const TPCSharesYear* PrevYearTTL, TPCSharesYear* T,
                               double CurPrice) {
  const std::int32_t Y = T->Year;
  const TDateTime today = ToFinDate(CurDate);
  const int fy = YearOf(today);
  // The outstanding note is brought in only in the year of dtStart; later years receive it through
  // ApplyPrevYear, and booking it again would double the debt.
  if (Y == YearOf(dtStart()) && CurYear >= Y && fRdmPromNoteOutstanding != 0)
    TPCSharesYear::AddAllToAbsSl(T->slRdmPN, T->slOwners.get(), fRdmPromNoteOutstanding);
  // Holders who died the year before pass on to their beneficiaries.
  for (int i = T->slOwners->Count() - 1; i >= 0; --i) {
    auto* H = dynamic_cast<TParticipant*>(T->slOwners->Get(i)->Party);
    if (!H) continue;
    const bool counts = dynamic_cast<TCorpParticipant*>(H) ||
                        ((H->Status() == 1 || H->Status() == 6 || H->Status() == 8 || H->Status() == 9) &&
                         !dynamic_cast<TCorporation*>(H) && !dynamic_cast<TJointVenture*>(H));
    if (!counts || Y != YearOf(ToFinDate(H->LifeExp)) + 1) continue;
    const double h = T->slOwners->Get(i)->Share;
    TBenef* B = Ownership && Ownership->BenefsAct() ? Ownership->BenefsAct()->FindByParticipant(H) : nullptr;
    bool passed = false;
    if (B && B->Count() > 0) {
      for (int k = 0; k < B->Count(); ++k) {
        TPayer* b = B->Get(k);
        if (!T->slOwners->Find(b->Party)) {
          T->slOwners->AddShare(b->Party, 0);
          int pct = 0;
          bool fixed = false;
          if (B->Participant) GetTransferTaxShare(B->Participant, b->Party, this, Y, pct, fixed);
          // The cost of a new holder's shares is a blend: t percent is taken at last year's value
          // per share and the rest at the old average. With t = 25, m = 40 and an average of 10
          // the result is 10 + 7.5 = 17.5. The step is skipped for a beneficiary who already holds
          // shares.
          const double t = fixed ? pct : B->GetRealizeCG(k);
          const double m = T->Number > 0 ? ItemPayValByYear(Ownership, Y - 1) / T->Number : 0;
          T->AvCost = t * m / 100 + (100 - t) * T->AvCost / 100;
        }
        T->slOwners->AddShare(b->Party, h * b->Share / 100);
        passed = true;
      }
    }
    // With nobody to inherit, the holder's part leaves the holding: at 30 percent, 1000 shares
    // become 700.
    if (!passed) T->Number = MaxZero(T->Number - T->Number * h / 100);
    T->slOwners->Delete(T->slOwners->IndexOf(T->slOwners->Get(i)));
    // The percentages are brought back to 100 after a holder goes, because the splits and share
    // counts that follow are taken from them.
    if (T->slOwners->Count() > 0) T->slOwners->Validate(-1, 2);
  }
  bool priced = false;
  for (TPCSharesOpRec& op : ops) {
    if (YearOf(ToFinDate(op.Date)) != Y) continue;
    // In the current year the average price switches to the current price just before the first
    // operation dated after today, so later operations work from today's price. If there is none,
    // the switch happens after the loop.
    if (Y == fy && !priced && ToFinDate(op.Date) > today) {
      T->AvPrice = CurPrice;
      priced = true;
    }
    AddToTTL(op, T);
  }
  if (Y == fy && !priced) T->AvPrice = CurPrice;
  // A trust is deemed to dispose of its holding every 21 years.
  if (md && md->Product() == PROD_GQ && T->slOwners->Count() > 0) {
    auto* trust = dynamic_cast<TTrust*>(T->slOwners->Get(0)->Party);
    // The remainder test hits the year of DeemDisp and each 21st year from it: 2010 gives 2010 and
    // 2031. The trust is looked for only in the first holder.
    if (trust && YearOf(trust->Birthday()) < Y && trust->DeemDisp() > 0 && (Y - YearOf(trust->DeemDisp())) % 21 == 0) {
      if (T->Number != 0) {
        // Last year's value is grown by the year's rate, then buys and income are added and sales
        // taken off. A value of 1000 at 5 percent with 200 bought and 50 sold gives 1200; over 100
        // opening shares the price is 12.
        const double V = ItemPayValByYear(Ownership, Y - 1) * (1 + RateValByYear(Y) / 100);
        const double O = MaxZero(TPCSharesYear::Total(T->slBuy) + V - TPCSharesYear::Total(T->slSell) + T->NetOpInc);
        const double price = PrevYearTTL && PrevYearTTL->Number != 0 ? O / PrevYearTTL->Number : T->AvPrice;
        const double G = (price - T->DeemedAvCost) * T->Number;
        TPCSharesYear::AddAllToAbsSl(price > 0 ? T->slDeemedCG : T->slABIL, T->slFirstOwners.get(), G);
        // Only DeemedAvCost moves up to the new price, so the next deemed gain starts from here,
        // while AvCost goes on serving actual sales.
        T->DeemedAvCost = price;
      } else {
        T->DeemedAvCost = 0;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Totals into pays

namespace {

// A new pay of the year paid as the list divides (validated to 100), with that value.
TPay* NewPayFrom(TFinItem* Child, std::int32_t Year, const TSharesList* sl, double Val) {
  auto p = std::make_unique<TPay>(Year);
  if (sl) p->CopySharesFrom(sl);
  if (p->Count() > 0 && p->Sum() != 0) p->Validate(-1, 2);
  p->SetNomVal(Val);
  TPay* raw = p.get();
  Child->AddPay(std::move(p));
  return raw;
}

void SetPayersFrom(TPay* p, const TSharesList* sl) {
  p->CopySharesFrom(sl);
  if (p->Count() > 0 && p->Sum() != 0) p->Validate(-1, 2);
}

// Adds to the year's pay party by party rather than setting its value, so several lists can be
// gathered in one pay, as YearTTLToPays does for RedemptionsTax.
void AddAmounts(TFinItem* Child, std::int32_t Year, const TSharesList* sl) {
  if (!Child || !sl) return;
  TPay* p = Child->PayByYearEx(Year);
  for (int i = 0; i < sl->Count(); ++i) p->AddAbsNomVal(sl->Get(i)->Party, sl->Get(i)->Share);
}

}  // namespace

// Hands the finished totals to the result children. A missing child is skipped, and so is a total
// of zero, so a year without such amounts gets no pay of that kind from here.
void TPCShares::YearTTLToPays(TPCSharesYear* T) {
  const std::int32_t Y = T->Year;
  using Y_ = TPCSharesYear;
  // Sell may be this very item, and writing results into its own pays is avoided here and for the
  // redemption cash below.
  if (Sell && Sell != this && Y_::Total(T->slCFSell) > 0) {
    TPay* p = Sell->PayByYearEx(Y);
    SetPayersFrom(p, T->slCFSell.get());
    p->SetNomVal(ConvertPriceToCDN(Y_::Total(T->slCFSell)));
  }
  const double R = Y_::Total(T->slRdmL) + Y_::Total(T->slRdmD) + Y_::Total(T->slRdmCash);
  const double PN = MaxZero(Y_::Total(T->slRdmPN));
  if (R > 0 || PN > 0) {
    if (R > 0 && Sell && Sell != this) {
      TPay* p = Sell->PayByYearEx(Y);
      for (const auto* sl : {T->slRdmL.get(), T->slRdmD.get(), T->slRdmCash.get()})
        if (sl) SetPayersFrom(p, sl);
      p->SetNomVal(R);
      const double LD = Y_::Total(T->slRdmL) + Y_::Total(T->slRdmD);
      if (LD > 0) {
        double Q = 0;
        for (int i = 0; i < p->Count(); ++i)
          if (p->Get(i)->Party) Q += IRCDAPaySum.GetVal(p->Get(i)->Party->ID);
        // Only the part of the death and disability money not covered by IRCDAPaySum goes to
        // Redemptions, split in proportion: with LD = 1000 and Q = 300 each party's amount counts
        // for 70 percent.
        if (Q < LD && Redemptions) {
          TPay* r = Redemptions->PayByYearEx(Y);
          for (const auto* sl : {T->slRdmL.get(), T->slRdmD.get()})
            if (sl)
              for (int i = 0; i < sl->Count(); ++i)
                r->AddAbsNomVal(sl->Get(i)->Party, sl->Get(i)->Share * (LD - Q) / LD);
        }
      }
    }
    if (Y_::Total(T->slRdm) > 0) AddAmounts(Redemptions, Y, T->slRdm.get());
    if (PN > 0 && RedemptionsPN) {
      AddAmounts(RedemptionsPN, Y, T->slRdmPN.get());
      bool dead = false;
      for (int i = 0; i < T->slRdmPN->Count(); ++i)
        if (auto* pp = dynamic_cast<TParticipant*>(T->slRdmPN->Get(i)->Party); pp && pp->LifeExpYear() < Y)
          dead = true;
      // A dead party cannot go on holding the note, so once one is found the pay is divided as the
      // ownership of the year is.
      if (dead && Ownership)
        if (const TPay* own = Ownership->PayByYear(Y)) RedemptionsPN->PayByYear(Y)->CopySharesFrom(own);
    }
    const bool gq = md && md->Product() == PROD_GQ;
    const double cda = gq ? Y_::Total(T->slRdmCDATG) : 0;
    const double lrip = Y_::Total(T->slRdmLRIPTG), grip = Y_::Total(T->slRdmGRIPTG);
    if (lrip + grip + cda > 0 && RedemptionsTax) {
      if (gq) AddAmounts(RedemptionsTax, Y, T->slRdmCDATG.get());
      AddAmounts(RedemptionsTax, Y, T->slRdmLRIPTG.get());
      AddAmounts(RedemptionsTax, Y, T->slRdmGRIPTG.get());
      TPay* p = RedemptionsTax->PayByYearEx(Y);
      // The props are positional: the LRIP part, the GRIP part and, for PROD_GQ only, the CDA part
      // as a third value.
      p->SetProps(FloatToStrDot(lrip) + "," + FloatToStrDot(grip) + (gq ? "," + FloatToStrDot(cda) : ""));
    }
  }
  // Gains from before the rule change are added here only when there is no CG50 child to take
  // them; otherwise they would be counted twice.
  const double G = Y_::Total(T->slCG) + (CG50 ? 0 : Y_::Total(T->slCG50));
  if (G > 0 && CG)
    NewPayFrom(CG, Y, T->slCG && T->slCG->Count() ? T->slCG.get() : T->slCG50.get(), ConvertPriceToCDN(G));
  for (auto [child, sl] : {std::pair{CG50, T->slCG50.get()}, std::pair{CGCEI, T->slCGCEI.get()},
                           std::pair{CGDD, T->slCGDD.get()}})
    if (child && Y_::Total(sl) > 0) NewPayFrom(child, Y, sl, ConvertPriceToCDN(Y_::Total(sl)));
  const double A = ConvertPriceToCDN(T->AvCost) * T->Number;
  if (A > 0 && ACB) NewPayFrom(ACB, Y, T->slOwners.get(), A);
  const double L = ConvertPriceToCDN(Y_::Total(T->slLoss));
  if (L > 0 && Loss)
    NewPayFrom(Loss, Y, T->slLoss.get(), md && md->IsPersonal() ? L * md->GetCGRATE(Y) : L);
  if (md && md->Product() == PROD_GQ && ABIL && Y_::Total(T->slABIL) > 0)
    NewPayFrom(ABIL, Y, T->slABIL.get(), Y_::Total(T->slABIL));
  if (md && md->Product() == PROD_GQ && DeemedCG && Y_::Total(T->slDeemedCG) > 0) {
    TBenef distr;
    DecodeDistr(&distr);
    // For the two distributing disposal types the deemed gain gets no pay unless DspCG is set or
    // US() holds.
    if ((distr.DspType != DSPDISTRIB && distr.DspType != DSPDONDISTRIB) || distr.DspCG || US())
      NewPayFrom(DeemedCG, Y, T->slDeemedCG.get(), Y_::Total(T->slDeemedCG));
  }
  if (Donate && Y_::Total(T->slDonate) > 0)
    NewPayFrom(Donate, Y, T->slDonate.get(), ConvertPriceToCDN(Y_::Total(T->slDonate)));
  if (TaxBen && Y_::Total(T->slTaxBen) > 0)
    NewPayFrom(TaxBen, Y, T->slTaxBen.get(), ConvertPriceToCDN(Y_::Total(T->slTaxBen)));
}

// Rebuilds the state from the first ownership pay up to the asked year, since each year depends on
// the closing state before it; only the last one is kept and the caller owns it. Returns null when
// the ownership has no pay in that year.
std::unique_ptr<TPCSharesYear> TPCShares::GetYearTTL(std::int32_t Year) {
  if (!Ownership || !Ownership->PayByYear(Year)) return nullptr;
  DecodeOps();
  TPCSharesOpArray ops, yearOps;
  CombineOps(ops);
  double endVal = 0;
  const double price = CalcCurPrice(endVal, ops, "CV");
  std::unique_ptr<TPCSharesYear> cur;
  for (const TPay* p : *Ownership->Pays()) {
    // Stopping at the first later year relies on the pays being in ascending order of year.
    if (p->Year() > Year) break;
    auto next = std::make_unique<TPCSharesYear>(cur.get(), p->Year());
    if (!cur) {
      next->slFirstOwners->Assign(p);
      next->slOwners->Assign(p);
    } else {
      // After the first year the opening holders are those left at the end of the year before, not
      // the ones written in the ownership pay.
      next->slFirstOwners->Assign(next->slOwners.get());
    }
    // The order is fixed: the operations are picked against the opening holders, then
    // CalcYearTotals changes those holders.
    GetYearOps(ops, next.get(), yearOps);
    CalcYearTotals(yearOps, cur.get(), next.get(), price);
    cur = std::move(next);
  }
  return cur;
}

// ---------------------------------------------------------------------------------------------
// Queries

bool TPCShares::HasOpsInYear(std::int32_t Year) {
  DecodeOps();
  TPCSharesOpArray ops, yearOps;
  CombineOps(ops);
  TPCSharesYear T(nullptr, Year);
  if (const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr) {
    T.slFirstOwners->Assign(own);
    T.slOwners->Assign(own);
  }
  GetYearOps(ops, &T, yearOps);
  for (const TPCSharesOpRec& op : yearOps)
    if (op.OpType != PCSOP_INC && YearOf(ToFinDate(op.Date)) == Year) return true;
  return false;
}

// Reads the number stored in the props of the ownership pay instead of running the year engine, so
// the answer is as fresh as that pay.
double TPCShares::NumInYear(std::int32_t Year) {
  const TPay* p = Ownership ? Ownership->PayByYear(Year) : nullptr;
  if (!p) return 0;
  double n, r, v, c;
  DecodeOwnershipPayProps(p->Props(), n, r, v, c);
  return MaxZero(n);
}

double TPCShares::NumInYearBeforeEndYearRedemption(std::int32_t Year) {
  const TPay* p = Ownership ? Ownership->PayByYear(Year) : nullptr;
  if (!p) return 0;
  double n, r, v, c;
  DecodeOwnershipPayProps(p->Props(), n, r, v, c);
  // Adds back the redeemed number stored beside the closing one: 80 left after 20 redeemed gives
  // 100.
  return MaxZero(n + r);
}

double TPCShares::NumInYearForParty(std::int32_t Year, std::int32_t PartyID) {
  const TPay* p = Ownership ? Ownership->PayByYear(Year) : nullptr;
  if (!p) return 0;
  double n, r, v, c;
  DecodeOwnershipPayProps(p->Props(), n, r, v, c);
  return MaxZero(n * p->ShareVal(PartyID) / 100);
}

double TPCShares::ValInYear(std::int32_t Year) {
  const TPay* p = Ownership ? Ownership->PayByYear(Year) : nullptr;
  if (!p) return 0;
  double n, r, v, c;
  DecodeOwnershipPayProps(p->Props(), n, r, v, c);
  return v;
}

double TPCShares::PricePerShareForYear(std::int32_t Year) {
  const double n = NumInYear(Year);
  // The price is rounded to a whole number, 1000 over 300 shares giving 3, and no shares give 0
  // rather than a division by zero.
  return n == 0 ? 0 : std::nearbyint(ValInYear(Year) / n);
}

// Unlike GetYearTTL this does not call DecodeOps, so it counts the operations as already decoded.
// Cash payments and income do not change the count, and the result can be negative, which
// NumInDate cuts to zero.
double TPCShares::NumInDateCalc(TDateTime aDate) {
  // Every operation dated up to the date counts, wherever it stands in the combined list.
  TPCSharesOpArray ops;
  CombineOps(ops);
  double n = 0;
  for (const TPCSharesOpRec& op : ops) {
    if (op.Date > aDate) continue;
    if (op.OpType == PCSOP_BUY) n += std::nearbyint(op.Num);
    else if (op.OpType == PCSOP_SELL || op.OpType == PCSOP_RDM) n -= op.Num;
  }
  return n;
}

double TPCShares::NumInDate(TDateTime aDate) { return MaxZero(NumInDateCalc(aDate)); }

// How many more shares of this type the corporation can have in the year: with a maximum of 1000
// and 700 held by the counted items, 300 are left. The answer -1 means that no corporation is set,
// and differs from 0, where nothing is left. IncludeSelf decides whether this item's own shares
// use up the maximum too.
double TPCShares::MaxSharesInYear(std::int32_t Year, bool IncludeSelf) {
  if (CorpUid == 0) return -1;
  if (!md) return 0;
  TFinItemList l;
  md->FindByClassOrInherits(&l, TItemClassAr{ClassInfo()}, false);
  double S = 0;
  for (TFinItem* it : l) {
    auto* s = ItemAs<TPCShares>(it);
    if (!s || s->CorpUid != CorpUid || !CheckShareType(s) || (s == this && !IncludeSelf)) continue;
    S += s->NumInYear(Year);
  }
  return MaxZero(MaxSharesNum.GetVal(Year) - S);
}

double TPCShares::MaxSharesInDate(bool IncludeSelf, TDateTime Date) {
  if (CorpUid == 0) return -1;
  if (!md) return 0;
  TFinItemList l;
  md->FindByClassOrInherits(&l, TItemClassAr{ClassInfo()}, false);
  double S = 0;
  for (TFinItem* it : l) {
    auto* s = ItemAs<TPCShares>(it);
    if (!s || s->CorpUid != CorpUid || !CheckShareType(s) || (s == this && !IncludeSelf)) continue;
    S += s->NumInDate(Date);
  }
  double max = MaxSharesNum.GetVal(YearOf(Date));
  // A year without a maximum of its own falls back on the year before, and no further.
  if (max == 0) max = MaxSharesNum.GetVal(YearOf(Date) - 1);
  return MaxZero(max - S);
}

// Sums the totals of all buys up to the end of the year, not only those of that year, and takes
// nothing off for sales.
double TPCShares::BayValForYear(std::int32_t Year) {
  DecodeOps();
  double s = 0;
  for (const TPCSharesOpRec& b : aBuy)
    if (YearOf(ToFinDate(b.Date)) <= Year) s += b.Total;
  return s;
}

// The operation's own flag counts only for a sale from CGRuleChangeDate on and for an item whose
// entry has one of the two IDs; an item without an entry never qualifies.
bool TPCShares::SaleQualifiesForCEI(bool aOpQualifiesForCEI, TDateTime aSaleDate) {
  if (aSaleDate < CGRuleChangeDate || !oEntry || (oEntry->EntryID != 1879 && oEntry->EntryID != 2105))
    return false;
  return aOpQualifiesForCEI;
}

}  // namespace zq
