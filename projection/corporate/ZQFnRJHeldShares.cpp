// The last step of the corporate year engine for a corporation: every holding of its own shares
// gets its automatic operations renewed, the year's value per share, its automatically priced
// operations of the year at that value, a fresh year record and, for shares that count as common,
// its value of the year at that value per share; in the year after a wind-up the
// corporation's refundable tax and pools pass to its main common shareholder.
#include <memory>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "model/ZQFnModels.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJHolders.h"
#include "projection/corporate/ZQFnRJPools.h"
#include "projection/corporate/ZQFnRJStepUtil.h"
#include "projection/corporate/ZQFnRJValuation.h"

namespace zq {

namespace {

void HeldAutoPrice(TCCShares& h, TPCSharesOpArray& ops, std::int32_t Year, double g) {
  for (TPCSharesOpRec& op : ops)
    if (op.PriceAuto && h.GetOperationCorporateYear(op.Date) == Year) {
      op.Price = g;
      op.Cost = g;
    }
}

// Replaces the holding's record of YearCalc by one built on the record of the year before.
void HeldYearRecord(TCorpRunContext& c, TCCShareDtl& D) {
  if (!D.lTTL) D.lTTL = std::make_unique<TPCSharesYearList>();
  TPCSharesYearList& l = *D.lTTL;
  const std::int32_t y = c.YearCalc;
  TPCSharesYear* prev = nullptr;
  for (auto it = l.rbegin(); it != l.rend(); ++it) {
    if ((*it)->Year >= y) continue;
    if ((*it)->Year == y - 1) prev = it->get();
    break;
  }
  std::erase_if(l, [y](const std::unique_ptr<TPCSharesYear>& r) { return r->Year == y; });
  TPCSharesYear* rec = l.emplace_back(std::make_unique<TPCSharesYear>(prev, y)).get();
  TCCShares& h = *D.CCShs;
  const TPaysList* pays = h.Ownership ? h.Ownership->Pays() : nullptr;
  if (!prev && pays && !pays->Empty()) {
    const TPay* o = h.Ownership->PayByYear(y - 1);
    if (y != CurYear && o) {
      rec->slFirstOwners->Assign(o);
      rec->slOwners->Assign(o);
    } else {
      rec->slFirstOwners->Clear();
      rec->slOwners->Clear();
      const TSharesList* owners = TFinItem::FindItemOwners(&h);
      if (owners && owners->Count() > 0) {
        TParty* first = owners->Get(0)->Party;
        rec->slFirstOwners->AddShare(first, 100);
        rec->slOwners->AddShare(first, 100);
      }
    }
  }
  TPCSharesOpArray ops;
  h.GetYearOps(D.aBuySell, rec, ops);
  h.CalcYearTotals(ops, prev, rec, D.CurPrice);
}

// The holding's value of the year at the value per share just given to it: its ownership pay
// and each holder's part of it in the balance. The projection of the holding before the run could
// only price the year at the value per share of a run before, or at its cost without one.
void HeldValueOfYear(TCorpRunContext& c, TCCShareDtl& D, double g) {
  TCCShares& h = *D.CCShs;
  const TPCSharesYear* rec = D.GetYearTTL(c.YearCalc);
  TPay* o = h.Ownership ? h.Ownership->PayByYear(c.YearCalc) : nullptr;
  if (!rec || !o) return;
  o->SetNomVal(rec->Number * g);
  if (!h.Ownership->Entry() || !c.md->Balance) return;
  TAccountDate* d = c.md->Balance->FindOrAdd(std::to_string(h.Ownership->Entry()->EntryID))->FindOrAdd(c.YearCalc);
  for (int k = 0; k < o->Count(); ++k)
    if (const TPayer* p = o->Get(k); p && p->Party) d->SetVal(p->Party->ID, o->NomVal() * p->Share / 100);
}

void HeldShares(TCorpRunContext& c, TCCShareDtl& D, double g) {
  TCCShares& h = *D.CCShs;
  for (int i = int(D.aBuySell.size()) - 1; i >= 0; --i)
    if (D.aBuySell[std::size_t(i)].AutoSell) TPCShares::DeleteIndex(D.aBuySell, i);
  h.ClearAutoSell();
  h.AdjustBuySellYear(D.aBuySell, nullptr);
  if (D.CorpShare && D.CorpShare->CrpShr && D.CorpShare->CrpShr->IsAsCommon()) {
    h.ValuePerShare.PutVal(c.YearCalc, g);
    const TModelInfoRec* info = c.md->PModelInfo();
    if (!info || info->Needs == NEEDS_NONE) h.ValuePerShareMain.PutVal(c.YearCalc, g);
    HeldAutoPrice(h, h.aBuy, c.YearCalc, g);
    HeldAutoPrice(h, h.aSell, c.YearCalc, g);
    HeldAutoPrice(h, D.aBuySell, c.YearCalc, g);
  }
  HeldYearRecord(c, D);
  if (D.CorpShare && D.CorpShare->CrpShr && D.CorpShare->CrpShr->IsAsCommon()) HeldValueOfYear(c, D, g);
}

// The usable sum of one of the participant's pools.
double HeldPoolFromYear(const TCorpRunContext& c, TAcNum Line, std::int32_t Start) {
  double available = 0, atStart = 0;
  SumPoolFromYear(c, c.Lines.Account(Line), Start, available, atStart);
  return available;
}
double HeldLossPool(const TCorpRunContext& c, TAcNum Line) {
  double available = 0, expiring = 0;
  SumNonCapitalLossPool(c, c.Lines.Account(Line), available, expiring);
  return available;
}

void HeldWindUpHandOver(TCorpRunContext& c, TCorporation& Corp) {
  double percent = 0;
  auto* M = dynamic_cast<TCorporation*>(c.md->GetCommonSharesMainOwner(c.PartyID, percent));
  if (!M || !M->CorpFlags.Contains(CORPF_CCPC)) return;
  const std::int32_t y = c.YearCalc;
  c.Lines.SetVal(anT540, M->ID, c.md->Balance->FindVal("T545", y - 1, Corp.ID, 0));
  c.Lines.SetVal(anT525, M->ID, c.md->Balance->FindVal("T530", y - 1, Corp.ID, 0));
  TPValRec* mv = c.FindPartyValRec(M);
  if (!mv) return;
  TPValSRec& S = mv->S;
  S.WindUpTrNonCapLossPartIV = HeldLossPool(c, anT4s179);
  S.WindUpTrFarmFisPartIV = HeldLossPool(c, anT4s379);
  S.WindUpTrRegDon = HeldPoolFromYear(c, anT2s279, y - 5);
  S.WindUpTrCultDon = HeldPoolFromYear(c, anT2s479, y - 5);
  S.WindUpTrEcoDon = HeldPoolFromYear(c, anT2s579, y - 10);
  S.WindUpTrCapLoss = HeldPoolFromYear(c, anT4s279, y - 99);
  S.WindUpTrFarmLoss = HeldLossPool(c, anT4s379Fr);
  S.WindUpTrFishLoss = HeldLossPool(c, anT4s379Fsh);
  S.WindUpTrRstFarmLoss = HeldLossPool(c, anT4s479);
  S.WindUpTrPersPropLoss = HeldPoolFromYear(c, anT4s579, y - 7);
  S.WindUpTrCDA = c.LineValue(anCDA_D, 0);
}

}  // namespace

void CorpHeldShareYearRecords(TCorpRunContext& c, bool) {
  TCorporation* corp = CorpOf(c);
  if (!corp || !c.md) return;
  const double g = CorpValuePerShare(c);
  for (const auto& d : c.aCCShareDtl)
    if (d && d->Corp == c.Party && d->CCShs) HeldShares(c, *d, g);
  if (corp->WindUpYear() + 1 == c.YearCalc && c.md->Balance) HeldWindUpHandOver(c, *corp);
}

}  // namespace zq
