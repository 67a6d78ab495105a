// What the party's holdings of the year bring into its lines: its interests in the plan's joint
// ventures (value, share of the venture's income or loss, buys, sells, gains and lines) and the
// shares it holds in the plan's other corporations (value, buys, sells, redemptions and gains).
// The first run also prices the year's automatically priced operations and builds the interests'
// year records.
#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnJointVenture.h"
#include "items/more/ZQFnPartInt.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJHolders.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

namespace {

// The year of a held party the holder's YearCalc reads: the year before when the held party's
// year ends later than the holder's (and, with NeedsEarlierCurrentYear, the holder's current year
// is before YearCalc).
std::int32_t HoldHeldYear(TCorpRunContext& c, TParticipant* Held, bool NeedsEarlierCurrentYear) {
  TPValRec* hv = c.FindPartyValRec(Held);
  if (hv && c.ValRec && hv->dtfYearEnd > c.ValRec->dtfYearEnd &&
      (!NeedsEarlierCurrentYear || c.Party->GetCurrentYear() < c.YearCalc))
    return c.YearCalc - 1;
  return c.YearCalc;
}

// The held party's value pay of Year; nil without a value item or a pay of that year.
TPay* HoldHeldValuePay(TCorpRunContext& c, TParticipant* Held, std::int32_t Year) {
  TPValRec* hv = c.FindPartyValRec(Held);
  return hv && hv->CorpValue ? hv->CorpValue->PayByYear(Year) : nullptr;
}

double HoldPayValue(const TPay* p) { return p ? p->NomVal() : 0; }

double HoldAmountIn(const TCorpRunContext& c, const std::unique_ptr<TSharesList>& sl) {
  return TPCSharesYear::GetSlValueForParty(sl.get(), c.Party);
}

std::string HoldThreeNumbers(double a, double b, double c) {
  return FloatToStrDot(a) + "," + FloatToStrDot(b) + "," + FloatToStrDot(c);
}

void HoldAutoPrice(TPCSharesOpArray& ops, std::int32_t Year, double g) {
  for (TPCSharesOpRec& op : ops)
    if (op.PriceAuto && YearOf(op.Date) == Year) {
      op.Price = g;
      op.Cost = g;
    }
}

// Appends a year record of Year built on the list's last record; a first record takes its owners
// from Owners (when given).
void HoldAppendYearRecord(TPartIntDtl& D, std::int32_t Year, const TSharesList* Owners) {
  TPCSharesYear* prev = D.lTTL->empty() ? nullptr : D.lTTL->back().get();
  auto rec = std::make_unique<TPCSharesYear>(prev, Year);
  if (!prev && Owners) {
    rec->slFirstOwners->Assign(Owners);
    rec->slOwners->Assign(Owners);
  }
  TPCSharesYear* r = D.lTTL->emplace_back(std::move(rec)).get();
  D.PartInt->CalcYearTotals(D.aBuySell, prev, r, D.CurPrice);
}

TPCSharesYear* HoldRecordOfYear(const TPartIntDtl& D, std::int32_t Year) {
  for (auto it = D.lTTL->rbegin(); it != D.lTTL->rend(); ++it)
    if ((*it)->Year == Year) return it->get();
  return nullptr;
}

void PartnershipInterest(TCorpRunContext& c, TPartIntDtl& D, bool FirstRun) {
  TRJPartInt* pi = D.PartInt;
  TPay* o = pi->Ownership ? pi->Ownership->PayByYear(c.YearCalc) : nullptr;
  const std::int32_t H = HoldHeldYear(c, D.JV, false);
  TPay* vpay = HoldHeldValuePay(c, D.JV, H);
  const double g = HoldPayValue(vpay);
  if (!D.lTTL) D.lTTL = std::make_unique<TPCSharesYearList>();
  if (FirstRun) {
    if (c.YearCalc == c.FirstYear) D.lTTL->clear();
    HoldAutoPrice(pi->aBuy, c.YearCalc, g);
    HoldAutoPrice(pi->aSell, c.YearCalc, g);
    HoldAutoPrice(D.aBuySell, c.YearCalc, g);
    const TPaysList* pays = pi->Ownership ? pi->Ownership->Pays() : nullptr;
    if (c.ValRec && c.YearCalc == c.ValRec->FYearNow && pays)
      for (TPay* p : *pays) {
        if (p->Year() >= c.YearCalc) break;
        HoldAppendYearRecord(D, p->Year(), p);
      }
    HoldAppendYearRecord(D, c.YearCalc, pays && !pays->Empty() ? pays->Get(0) : nullptr);
  }
  TPCSharesYear* v = HoldRecordOfYear(D, c.YearCalc);
  if (!o || !vpay || !v) return;
  const TPayer* p = o->Find(c.Party);
  if (p) {
    const double val = v->Number * g * p->Share / 100;
    o->SetProps(HoldThreeNumbers(v->Number, g, val));
    c.SumLine(anA1, val);
    c.SumLine(anA1_JP, val);
    CorpRecordInEntryAccount(c, pi->Ownership, val);
    const TJVOwnership* jvo = TJVOwnership::FindFor(c.md, D.JV);
    const double paid = jvo ? jvo->PaidToPartners(c.YearCalc) : 0;
    const double s = paid * v->Number / 100 * p->Share / 100;
    if (s > 0) {
      c.SumLine(anI1, s);
      c.SumLine(anI1_JP, s);
      c.SumLine(anI1_JP_X, s);
      CorpRecordInEntryAccount(c, pi->Income, s);
    } else if (s < 0) {
      // A loss paid to the partners is an expense of its size.
      c.SumLine(anE1, -s);
      c.SumLine(anE1_JP, -s);
      c.SumLine(anE1_JP_X, -s);
      CorpRecordInEntryAccount(c, pi->Loss, -s);
    }
  }
  if (const double x = HoldAmountIn(c, v->slCFBuy); x > 0) {
    c.SumLine(anE1, x);
    c.SumLine(anE1_JP, x);
    c.SumLine(anE1_JP_P, x);
    CorpRecordInEntryAccount(c, pi->BuySell, x);
  }
  if (const double x = HoldAmountIn(c, v->slCFSell); x > 0) {
    c.SumLine(anI1, x);
    c.SumLine(anI1_JP, x);
    c.SumLine(anI1_JP_S, x);
    CorpRecordInEntryAccount(c, pi->Sell, x);
  }
  if (const double x = HoldAmountIn(c, v->slCG); x > 0) {
    if (FirstRun) c.SumLine(anT125s8211, x);
    c.SumLine(anT6sA, x);
  }
  if (const double x = HoldAmountIn(c, v->slCG50); x > 0) {
    if (FirstRun) c.SumLine(anT125s8211, x);
    c.SumLine(anT6sA, x);
    c.SumLine(anT6sA50, x);
  }
  if (!p) return;
  const std::int32_t jvID = D.JV->ID;
  const double part = v->Number / 100 * p->Share / 100;
  auto share = [&](TAcNum l) { return c.LineValueForYear(l, H, jvID) * part; };
  if (FirstRun) {
    c.SumLine(anT125s8235, share(anT125s9970));
    c.SumLine(anT1s129, share(anT125s9970));
    c.SumLine(anT125s8052, share(anT125s8047));
    c.SumLine(anT125s8051, share(anT125s8041));
    c.SumLine(anT125s9615, share(anT125s9899));
    c.SumLine(anT1s109, share(anT300));
  }
  if (const double m = share(anB27sMPPD); m != 0) c.SumLine(anB27s200, m);
  if (c.Party->fRelStatus == 161) {
    if (const double x = share(anT31s240); x > 0) c.SumLine(anT31s250, x);
    if (const double x = share(anB31s540); x > 0) c.SumLine(anT31s550, x);
  }
}

void ConnectedShareholding(TCorpRunContext& c, TCCShareDtl& D, bool FirstRun) {
  TCCShares* h = D.CCShs;
  TPay* o = h->Ownership ? h->Ownership->PayByYear(c.YearCalc) : nullptr;
  const std::int32_t H = HoldHeldYear(c, D.Corp, true);
  const double g = HoldPayValue(HoldHeldValuePay(c, D.Corp, H));
  TPCSharesYear* v = D.GetYearTTL(c.YearCalc);
  if (!o || !v) return;
  o->TSharesList::Assign(v->slOwners.get());
  const TCrpShr* terms = D.CorpShare->CrpShr.get();
  if (const TPayer* p = o->Find(c.Party); p && terms && terms->IsAsCommon()) {
    const double val = v->Number * g * p->Share / 100;
    o->SetProps(HoldThreeNumbers(v->Number, v->AvCost, val));
    c.SumLine(anA1, val);
    c.SumLine(anA1_PC, val);
    c.SumLine(anTsCVAL_BV_A, val);
    CorpRecordInEntryAccount(c, h->Ownership, val);
  }
  if (const double x = HoldAmountIn(c, v->slBuy); x > 0) {
    c.SumLine(anE1, x);
    c.SumLine(anE1_PC, x);
    c.SumLine(anE1_PC_P, x);
    CorpRecordInEntryAccount(c, h->BuySell, x);
  }
  if (const double x = HoldAmountIn(c, v->slSell); x > 0) {
    c.SumLine(anI1, x);
    c.SumLine(anI1_PC, x);
    c.SumLine(anI1_PC_S, x);
    CorpRecordInEntryAccount(c, h->Sell, x);
  }
  if (const double x = HoldAmountIn(c, v->slRdm); x > 0) c.SumLine(anREDEEM, x);
  const TCrpShr* own = h->CrpShr();
  const bool nonGrowth = own && own->IsNonGrowth();
  if (v->slCG && v->slCG->Find(c.Party)) {
    // Gains on non-growth shares are kept at their taxable part; the line takes the whole gain.
    const double rate = nonGrowth ? c.md->GetCGRATE(c.YearCalc) : 1;
    const double x = HoldAmountIn(c, v->slCG) * (rate > 0 ? 1 / rate : 1);
    if (FirstRun) c.SumLine(anT125s8211, x);
    c.SumLine(anT6sA, x);
  }
  if (v->slCG50 && v->slCG50->Find(c.Party)) {
    const double x = HoldAmountIn(c, v->slCG50) * (nonGrowth ? 2 : 1);
    if (FirstRun) c.SumLine(anT125s8211, x);
    c.SumLine(anT6sA, x);
    c.SumLine(anT6sA50, x);
  }
}

}  // namespace

void CorpPartnershipInterests(TCorpRunContext& c, bool FirstRun) {
  for (const auto& d : c.aPartIntDtl)
    if (d && d->Owner == c.Party && d->PartInt && d->JV) PartnershipInterest(c, *d, FirstRun);
}

void CorpConnectedShareholdings(TCorpRunContext& c, bool FirstRun) {
  for (const auto& d : c.aCCShareDtl)
    if (d && d->Owner == c.Party && d->CorpShare && d->CCShs && d->Corp) ConnectedShareholding(c, *d, FirstRun);
}

}  // namespace zq
