// The corporate projection driver: CorpProjection, which TModelData::RJCalcPfBalance runs with
// the year engine CalcCorporationYear. It prepares the items and the balance once, then for each
// year orders the year's parties (holders after the parties they hold), prepares their value
// records and portfolio growth, takes a snapshot of the year and runs the year routine in passes:
// every party's first run, the reset of the accounts that are not carried lines, every party's
// second run, again while a second run reports a change and the pass limit allows. One run
// context holds everything and frees it on every path.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/assets/ZQFnBldLnd.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpPension.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnJointVenture.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "items/corporate/ZQFnRedemptions.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnResidences.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "items/more/ZQFnCorpSERP.h"
#include "items/more/ZQFnPartInt.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "portfolio/ZQPTTools_AllocYear.h"
#include "portfolio/ZQPTTools_Refs.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJHolders.h"
#include "projection/corporate/ZQFnRJRunContext.h"

namespace zq {

namespace {

// ---------------------------------------------------------------------------------------------
// Set-up

void CorpRefreshAutoWDAssets(TCorpRunContext& c) {
  // Runs in the set-up and again at the start of each pass after a year's first, so the list is
  // emptied before it is filled. The order property is read again each time, because it may have
  // been changed since.
  c.lAutoWDAssets.Clear();
  c.md->FindByClassInherits(&c.lAutoWDAssets,
                            {TPortfolioX::ClassInfo(), TBankAccount::ClassInfo(), TLineOfCredit::ClassInfo()}, false);
  for (TFinItem* fi : c.lAutoWDAssets) fi->AUTOWDORD = fi->GetSpecProp("AUTOWDORD");
}

// Inflates the dividend payments and sets their share inputs before any year is run. Manual
// dividends are filled only when FullYearPass is set, while the all-cash and auto-withdrawal kinds
// are filled on every run.
void CorpPrepareDividends(TCorpRunContext& c) {
  TModelData& md = *c.md;
  TFinItemList divs;
  md.FindByClass(&divs, {TCDiv::ClassInfo()}, false);
  for (TFinItem* fi : divs) {
    auto* d = ItemAs<TCDiv>(fi);
    if (!d) continue;
    d->InflatePays(&md.InflRate());
    d->SetInpShares();
    if (d->InpType == CDivINP_MAN && FullYearPass) d->PopulateManualValues();
    if (d->InpType == CDivINP_ALLCASH || d->InpType == CDivINP_AUTOWD) d->PopulateManualValues();
  }
}

// The share-class details and their year records up to the first calculated year.
void CorpPrepareShareDetails(TCorpRunContext& c) {
  for (TFinItem* fi : c.lCCShares) {
    auto* h = ItemAs<TCCShares>(fi);
    // A holding without a share or a corporation behind it gets no detail record, so c.aCCShareDtl
    // can be shorter than c.lCCShares and the two must not be matched by index.
    if (!h || !h->FindCorpShare() || !h->FindCorporation()) continue;
    // The values per share of the years the run values are the run's own (the held corporation's
    // last step writes them): every run projects the holding from the same values, not from the
    // ones a run before left.
    if (const TCorpShare* cs = h->FindCorpShare(); cs->CrpShr && cs->CrpShr->IsAsCommon()) {
      const TModelInfoRec* info = c.md->PModelInfo();
      // Walks from the last entry and stops at the first one before FirstYear, which relies on the
      // values being in year order. With FirstYear 2025 and entries for 2023 to 2027, it deletes
      // 2027, 2026 and 2025 and stops at 2024.
      for (int i = h->ValuePerShare.Count() - 1; i >= 0 && h->ValuePerShare.Items(i)->Ind >= c.FirstYear; --i)
        h->ValuePerShare.Delete(i);
      // The main values are cut back only when no needs calculation is set on the model; under one
      // they stay as they were.
      if (!info || info->Needs == NEEDS_NONE)
        for (int i = h->ValuePerShareMain.Count() - 1; i >= 0 && h->ValuePerShareMain.Items(i)->Ind >= c.FirstYear;
             --i)
          h->ValuePerShareMain.Delete(i);
    }
    c.aCCShareDtl.push_back(std::make_unique<TCCShareDtl>(h));
    TCCShareDtl& d = *c.aCCShareDtl.back();
    // The detail stays in the list even when it has no corporation; only the year records are left
    // out.
    if (!d.Corp) continue;
    if (h->BuySell) h->BuySell->NotifyEdit();
    h->CDABalance.Clear();
    h->ApplyRate();
    d.lTTL->clear();
    // Without ownership payments there is nothing to build from, and the list cleared just above
    // stays empty.
    if (!h->Ownership || !h->Ownership->Pays()) continue;
    const TPaysList& pays = *h->Ownership->Pays();
    // Links each year record to the one before it. Only the first record is seeded with owners
    // from its payment; a later one is constructed from prev, so seeding it as well would count
    // the shares twice.
    TPCSharesYear* prev = nullptr;
    for (int i = 0; i < pays.Count(); ++i) {
      const TPay* pay = pays.Get(i);
      // Payments have to be in rising year order for this break to be right. The first calculated
      // year is included: with FirstYear 2025 and payments for 2023 to 2026, records are made for
      // 2023, 2024 and 2025.
      if (pay->iYear > c.FirstYear) break;
      auto ttl = std::make_unique<TPCSharesYear>(prev, pay->iYear);
      if (!prev)
        for (int k = 0; k < pay->Count(); ++k) {
          const TPayer* p = pay->Get(k);
          ttl->slFirstOwners->AddShare(p->Party, p->Share);
          ttl->slOwners->AddShare(p->Party, p->Share);
        }
      TPCSharesOpArray ops;
      h->GetYearOps(d.aBuySell, ttl.get(), ops);
      h->CalcYearTotals(ops, prev, ttl.get(), d.CurPrice);
      // The raw pointer stays valid after the move below, because moving the unique_ptr hands over
      // ownership and leaves the record where it is.
      prev = ttl.get();
      d.lTTL->push_back(std::move(ttl));
    }
  }
}

void CorpPreparePlans(TCorpRunContext& c) {
  TModelData& md = *c.md;
  md.FindByClassInherits(&c.lBldLnd, {TBldLnd::ClassInfo()}, false);
  md.FindByClassInherits(&c.lDPSP, {TRJDPSP::ClassInfo(), TRJEPSP::ClassInfo()}, false);
  for (TFinItem* fi : c.lDPSP) {
    auto* plan = ItemAs<TRJDPSP>(fi);
    if (!plan) continue;
    // The list belongs to the plan and outlives a run, so it is created once and emptied on later
    // runs before the owner's plans and contributions are collected again.
    if (!plan->lRPPCon) plan->lRPPCon = std::make_unique<TFinItemList>();
    plan->lRPPCon->Clear();
    const std::int32_t owner = GetOwnerFlagParty(TFinItem::FindItemOwners(plan));
    md.FindByClassOwned(plan->lRPPCon.get(),
                        {TRJRRSP::ClassInfo(), TRJDCP::ClassInfo(), TRJDBP::ClassInfo(), TRJIPPContrib::ClassInfo()},
                        owner, false);
  }
  md.FindByEntryID(&c.lEntry5741, {5741}, false);
  TFinItemList sal;
  md.FindByClass(&sal, {TRJEmpSal::ClassInfo()}, false);
  for (TFinItem* fi : sal) {
    auto* s = ItemAs<TRJEmpSal>(fi);
    // Salary items with no employee are left out, so code that walks c.lEmpSal can count on one.
    if (s && s->Employee) c.lEmpSal.Add(fi);
  }
}

void CorpSetUpRun(TCorpRunContext& c) {
  TModelData& md = *c.md;
  // Has to come first, since the portfolio line's account read below is reached through this
  // mapping.
  c.MapCorpLineAccounts(true);
  c.FirstYear = CurYear;
  // Starts one year before CurYear so that the range is empty when the portfolio line has no
  // dates; the year loop then does not run at all.
  c.LastYear = CurYear - 1;
  if (const TAccount* pf = c.Lines.Account(anPF); pf && pf->Count() > 0) {
    // The run never starts before CurYear. With CurYear 2025 and portfolio dates from 2023 to 2050
    // it covers 2025 to 2050.
    c.FirstYear = std::max(c.FirstYear, pf->AccountDate(0)->Year);
    c.LastYear = std::max(c.LastYear, pf->AccountDate(pf->Count() - 1)->Year);
  }
  // An exit year of -1 means no early end. Any other value can only shorten the run: 2040 cuts
  // 2025 to 2050 down to 2025 to 2040.
  if (c.ExitYear != -1) c.LastYear = std::min(c.LastYear, c.ExitYear);

  LoadKeptDonatedShares(c.md, c.lDonShares);
  CorpRefreshAutoWDAssets(c);
  for (int i = 0; i < md.Participants.Count(); ++i) {
    auto* corp = dynamic_cast<TCorporation*>(md.Participants.Get(i));
    if (!corp) continue;
    md.GetPreferredSharesValues(corp, corp->PrfSharesValues);
    md.GetEstateFreezPreferredSharesValues(corp, corp->EsFreezePrfSharesValues);
    corp->WindUpRedeemSharesPreferredSharesAmount = md.GetPreferredSharesRedemptionValueOnWindUpYear(corp);
  }
  md.FindByClass(&c.lCCShares, {TCCShares::ClassInfo()}, false);
  CorpPrepareDividends(c);
  md.FindByClass(&c.lCorpShares, {TCorpShare::ClassInfo()}, false);
  // Needs both c.FirstYear and c.lCCShares, so it must stay after the lines that set them.
  CorpPrepareShareDetails(c);
  for (TPersonItems& list : md.Balance->CDivs)
    for (int i = 0; i < list.Count(); ++i)
      if (auto* d = ItemAs<TCDiv>(list.Objects(i))) {
        // Per-share dividends left from a run before are dropped first, then the children are
        // created on the empty list.
        TCDiv::ClearCDivPays(d->PerShareDivs);
        d->CreateChildren();
      }
  md.FindByClass(&c.lRJPartInt, {TRJPartInt::ClassInfo()}, false);
  // Only interests that lead to a joint venture get a detail record, so this list too can be
  // shorter than c.lRJPartInt.
  for (TFinItem* fi : c.lRJPartInt)
    if (auto* pi = ItemAs<TRJPartInt>(fi); pi && pi->JV()) c.aPartIntDtl.push_back(std::make_unique<TPartIntDtl>(pi));
  CorpPreparePlans(c);

  md.ClearTaxOutput();
  c.Lines.ClearDates();
  // A limit, not a fixed count: a year ends earlier once a pass reports no change. Withdrawals for
  // a holding company are allowed three times as many passes to settle.
  c.PassLimit = md.DoingAutoWDForHoldingCompany.Act ? 15 : 5;
}

// ---------------------------------------------------------------------------------------------
// A party's year

void CorpGrowPortfolio(TCorpRunContext& c, TPValRec& r) {
  // Takes the party's opening value, works out the year's growth by kind and region, splits it
  // into realised and unrealised parts and leaves the next year's opening value in S.POWNext. A
  // party without a portfolio keeps the zeroed year part.
  TPortfolio* pf = r.Portfolio;
  if (!pf) return;
  TPValYRec& Y = r.Y;
  TPValSRec& S = r.S;
  const std::int32_t year = c.YearCalc;
  const bool first = r.FYearNow == year;

  double growth = 1.0, growthLast = 1.0;
  const std::string ref = pf->GetAllocationStr(year, r.FYearNow);
  GetAllocGeoReturns(nullptr, ref, Y.GeoIRates, Y.GeoDRates, Y.GeoFDRates, Y.GeoCRates, Y.GeoNRates,
                     Y.GeoROCRates, year);
  const double feePct = GetAllocRefFees(nullptr, ref);
  // For a basic allocation, a rate entered for this very year replaces the GEO_CA rate just
  // loaded. It must follow GetAllocGeoReturns, which would otherwise overwrite it.
  if (GetAllocRefType(ref) == PAT_Basic && pf->CGOverTime)
    if (const TIndDblObjRec* cg = pf->CGOverTime->Find(year)) Y.GeoNRates[GEO_CA] = cg->Val;

  if (first) {
    Y.POW = pf->ConvertOnImport ? pf->ConvertValueFromUS(ref, pf->Value()) : pf->Value();
  } else {
    // Later years open with what the year before left in the carried part. During an
    // auto-withdrawal calculation the value posted to the ownership for the year before takes
    // precedence, if there is one.
    Y.POW = S.POWNext;
    if (c.AutoWDCalcYear != -1 && pf->Ownership)
      if (const TPay* pay = pf->Ownership->PayByYear(year - 1)) Y.POW = pay->NomVal();
  }

  TDateTime start = EncodeDate(year, 1, 1);
  if (first) {
    if (GetAllocRefType(pf->CURHOLD) == PAT_Bnk) pf->SetStatementDate(CurDate);
    const TDateTime jan1 = EncodeDate(year, 1, 1);
    // The year part y is dropped and the calculated year put in its place. In 2025 a statement
    // dated 10 March 2024 gives 1 January 2025, because the later of the two dates is taken, while
    // one dated 10 March 2025 gives that day.
    int y, m, d;
    DecodeDate(std::max(pf->StatementDate(), jan1), y, m, d);
    start = EncodeDateSafe(year, m, d);
    // When today is 1 January of the year, the full year counts, whatever the statement date says.
    if (jan1 == CurDate) start = CurDate;
    GetYearFractions(growth, growthLast, start, r.Party->LifeExp);
  }

  // A NaN compares false with everything, so it is let through by name. It then shows in the
  // results instead of passing for an empty portfolio.
  const bool positive = Y.POW > 0 || std::isnan(Y.POW);
  double fee = 0;
  if (positive) {
    TLibAllocYear::CalcGrowth(Y.GeoCRates, Y.GeoCVals, Y.POW);
    TLibAllocYear::CalcGrowth(Y.GeoIRates, Y.GeoIVals, Y.POW);
    TLibAllocYear::CalcGrowth(Y.GeoDRates, Y.GeoDVals, Y.POW);
    TLibAllocYear::CalcGrowth(Y.GeoFDRates, Y.GeoFDVals, Y.POW);
    TLibAllocYear::CalcGrowth(Y.GeoNRates, Y.GeoNVals, Y.POW);
    TLibAllocYear::CalcGrowth(Y.GeoROCRates, Y.GeoROCVals, Y.POW);
    if (first) {
      // Only these four kinds are prorated here. The C and N values stay at full-year size and are
      // cut once further down, through CashCG and the unrealised growth; prorating them here as
      // well would cut them twice.
      ProrateFourValues(Y.GeoIVals, start);
      ProrateFourValues(Y.GeoDVals, start);
      ProrateFourValues(Y.GeoFDVals, start);
      ProrateFourValues(Y.GeoROCVals, start);
    }
    auto sum = [](const TGeoVals& v) { return v[0] + v[1] + v[2] + v[3]; };
    Y.PC = sum(Y.GeoCVals);
    Y.PI = sum(Y.GeoIVals);
    // The regional dividends are prorated above; the total takes the start month once.
    Y.PD = sum(Y.GeoDVals);
    Y.PN = sum(Y.GeoNVals);
    Y.ROC = sum(Y.GeoROCVals);
    // The line holds a percentage: 1.5 on an opening value of 200,000 gives 3,000. The
    // allocation's own fee below is worked out the same way.
    Y.PMF = c.LineValueOfParty(anPMF, r.Party->ID, 0) * Y.POW / 100;
    Y.PMFCAR = Y.PMF;
    fee = Y.POW * feePct / 100;
  }
  // Set before the growth step, so a zero or negative value is carried into the next year
  // unchanged.
  S.POWNext = Y.POW;
  // Must come after CalcGrowth has used the full-year rates, or GeoNVals would already be cut
  // before the unrealised growth is prorated.
  if (first) ProrateFourValues(Y.GeoNRates, start);

  // Turnover and unrealised growth: nothing is held to turn over or grow without a positive value.
  if (positive) {
    double turnover = 0;
    pf->TurnOverShares(year, Y.PCGVals, Y.POW, 0, growth, turnover, 1.0, true, 1.0);
    // Turnover can realise no more than the turnover rate's part of the year's N growth: at a rate
    // of 0.2 and growth of 10,000, at most 2,000.
    turnover = std::min(turnover, pf->GetSharesTurnOverRate() * Y.PN);
    Y.CashCG = Y.PC + turnover;
    double unrealised = Y.PN - turnover;
    if (first) {
      unrealised = ProrateFromMonth(start, unrealised);
      fee = ProrateFromMonth(start, fee);
      Y.CashCG = ProrateFromMonth(start, Y.CashCG);
    }
    // Only unrealised growth less the fee raises the value here, and a fee larger than the growth
    // does not lower it. From 100,000 with growth of 5,000 and turnover of 1,000, a fee of 1,500
    // gives 102,500, and a fee of 4,500 leaves 100,000.
    S.POWNext += std::max(0.0, unrealised - fee);
  }

  if (TFinItem* don = c.lDonShares.Find(r.Party->ID)) {
    const TPay* pay = don->PayByYear(year);
    if (pay && pf->Ownership && pf->Ownership->PayByYear(year)) {
      // No more than the opening value can be donated. ChangeAllocation receives the amount as a
      // variable, and it is read again afterwards before being recorded.
      double donated = std::min(pay->Val(), Y.POW);
      double gain = 0;
      pf->ChangeAllocation(TDonShares::GetDtlAlloc(pay), donated, gain, Y.POW);
      if (donated > 0 || std::isnan(donated)) Y.PDon = donated;
    }
  }
  // Adds to what TurnOverShares left in PCGVals, so it has to stay last. It also runs for a
  // portfolio without a positive value.
  for (int g = 0; g < kGeoCount; ++g) Y.PCGVals[g] += Y.GeoCVals[g] + Y.PCDVals[g];
}

// Gets each party's record ready for a new year. The year and pass parts start empty, while S is
// left alone because it carries state, such as the next opening value, from one year to the next.
// Items already found are kept for the rest of the run.
void CorpPrepareValRecs(TCorpRunContext& c) {
  TModelData& md = *c.md;
  TBalance& b = *md.Balance;
  for (auto& rec : c.lValRecs) {
    TPValRec& r = *rec;
    TParticipant* p = r.Party;
    r.Y = TPValYRec{};
    r.P = TPValPRec{};
    if (!r.Portfolio) {
      r.Portfolio = ItemAs<TPortfolio>(b.Portfolios.Find(p->ID));
      if (auto* shares = ItemAs<TPortfolioBaseShares>(r.Portfolio)) shares->InitShares();
    }
    if (!r.CorpValue) {
      r.CorpValue = ItemAs<TCorpValue>(b.CorpValues.Find(p->ID));
      // Cleared only when the item is first found. Clearing it each year would wipe the values
      // that earlier years of the same run wrote.
      if (r.CorpValue) r.CorpValue->ClearPays();
    }
    if (!r.JVOwnership) {
      r.JVOwnership = ItemAs<TJVOwnership>(b.JVOwnerships.Find(p->ID));
      if (r.JVOwnership && dynamic_cast<TJointVenture*>(p) && p->fRelStatus == 161) {
        if (TFinItem* own = r.JVOwnership->Ownership; own && own->Pays())
          for (int i = 0; i < own->Pays()->Count(); ++i) own->Pays()->Get(i)->SetNomVal(0);
        for (TFinItem* ch : {r.JVOwnership->Liability, r.JVOwnership->Income, r.JVOwnership->Loss, r.JVOwnership->TaxInc})
          if (ch) ch->ClearPays();
      }
    }
    // Looked up for every year, unlike the items above, because the residence depends on the year
    // and the provincial limit is taken from it.
    r.Residence = md.Residences ? ItemAs<TResidence>(md.Residences->FindItem(p->ID, c.YearCalc)) : nullptr;
    r.vSBDLimit = md.SBDLIMIT;
    r.vSBDLimitProv = c.ProvincialBusinessLimit(r.Residence, c.YearCalc);
    if (!r.RdmList) r.RdmList = ItemAs<TRedemptionsList>(md.FindByEntryIDOwned({-9301}, p->ID));
    if (!dynamic_cast<TJointVenture*>(p)) CorpGrowPortfolio(c, r);
  }
}

// Posts the withdrawal assets' values for the year to the balance. It is needed before the
// snapshot is taken and again after each restore, which would otherwise leave the balance without
// the assets' current values.
void CorpPostAutoWDAssets(TCorpRunContext& c) { c.md->ChangeBalanceValues(c.YearCalc, c.lAutoWDAssets, true); }

void CorpRestoreSavedS(TCorpRunContext& c) {
  // Saved parts are matched to parties by position, so c.lHolders must not be reordered between
  // the save in CorpCalcYear and this call.
  for (std::size_t i = 0; i < c.lHolders.size(); ++i) c.FindPartyValRec(c.lHolders[i])->S = c.aSavedS[i];
}

// A first run lets each party see figures from all the others, and the second run then works with
// them. Only c.Changed, set by second runs, keeps the loop going; c.FirstRunChanged does not. With
// a limit of 5 and a change each time, the passes are numbered 0 to 4.
void CorpRunPasses(TCorpRunContext& c, const TCorpYearRoutine& Year) {
  TModelData& md = *c.md;
  c.Pass = 0;
  c.Changed = true;
  while (c.Pass < c.PassLimit && c.Changed) {
    c.Changed = false;
    c.FirstRunChanged = false;
    // The first pass starts from the state CorpCalcYear has just saved. Later ones must first undo
    // what the previous pass did to accounts, shares and carried parts, or amounts would add up
    // from pass to pass.
    if (c.Pass > 0) {
      c.RestoreYearSnapshot(false, true);
      CorpRefreshAutoWDAssets(c);
      const TDoingRec& hc = md.DoingAutoWDForHoldingCompany;
      if (hc.Act && c.YearCalc >= std::int32_t(hc.YearFrom) && c.YearCalc <= std::int32_t(hc.YearTo))
        for (TFinItem* fi : c.lAutoWDAssets)
          if (auto* px = ItemAs<TPortfolioX>(fi); px && px->GetPartyId() == hc.PartyID)
            px->ClearAutoContribForYear(c.YearCalc);
      CorpPostAutoWDAssets(c);
      if (c.YearCalc != CurYear)
        for (TParticipant* h : c.lHolders)
          if (TPortfolio* pf = c.FindPartyValRec(h)->Portfolio) pf->LoadSharesFromAsString();
      CorpRestoreSavedS(c);
      // A later pass starts over: no party's pass part keeps what the last pass added up.
      for (TParticipant* h : c.lHolders) c.FindPartyValRec(h)->P = TPValPRec{};
    }
    for (std::size_t i = 0; i < c.lHolders.size(); ++i) {
      c.SetCurrentParty(c.lHolders[i]);
      Year(c, true, c.Pass, c.FirstRunChanged);
      // Undoes the first run's changes to the carried part at once, so that the second run opens
      // from the same values and the year is not carried forward twice.
      c.ValRec->S = c.aSavedS[i];
    }
    c.RestoreYearSnapshot(true, false);
    CorpPostAutoWDAssets(c);
    // Every holder starts its second run with an empty pass part (the engine's pass sums only
    // add to some of its fields).
    for (TParticipant* h : c.lHolders) c.FindPartyValRec(h)->P = TPValPRec{};
    // The carried part is not put back after this run. What the last pass leaves there is what the
    // next year opens with.
    for (TParticipant* h : c.lHolders) {
      c.SetCurrentParty(h);
      Year(c, false, c.Pass, c.Changed);
    }
    if (md.DoingAutoWD.Act && md.DoingAutoWD.Year > 0)
      for (TFinItem* fi : c.lAutoWDAssets)
        if (auto* px = ItemAs<TPortfolioX>(fi)) px->SetPaidValuesManualValues(md.DoingAutoWD.Year);
    ++c.Pass;
  }
}

// Sets up one year in a fixed order: select the year on the lines, list and sort the parties,
// prepare their records, post the assets, take the snapshot, then run the passes.
void CorpCalcYear(TCorpRunContext& c, const TCorpYearRoutine& Year) {
  TModelData& md = *c.md;
  md.DoingBalanceCalc.Year = c.YearCalc;
  if (md.DoingAutoWDForHoldingCompany.Act) md.DoingAutoWDForHoldingCompany.AutoWDValue = 0;
  c.Lines.SetYear(c.YearCalc);

  c.lHolders.clear();
  // The year's parties are those with a value on the portfolio line; an ID that matches no
  // participant is skipped.
  if (const TAccountDate* pf = c.Lines.Date(anPF))
    for (const TAccountVal* v : *pf)
      if (TParticipant* p = md.GetParticipantByID(v->PeopleID)) c.lHolders.push_back(p);
  md.SortHolders(c.lHolders, c.lCCShares, c.YearCalc, c.lRJPartInt);
  for (TParticipant* h : c.lHolders) ClearWindUpTransfers(c.FindPartyValRec(h)->S);
  CorpPrepareValRecs(c);

  c.aSavedS.assign(c.lHolders.size(), TPValSRec{});
  CorpPostAutoWDAssets(c);
  // Opens the year's entry on each written line that has an account. Doing this before the
  // snapshot means the snapshot and every pass find the same entries in place.
  for (TAcNum line : WrittenLines())
    if (!c.Lines.LineDates[line] && c.Lines.LineAccounts[line])
      c.Lines.LineDates[line] = c.Lines.LineAccounts[line]->FindOrAdd(c.YearCalc);
  c.TakeYearSnapshot();
  for (std::size_t i = 0; i < c.lHolders.size(); ++i) c.aSavedS[i] = c.FindPartyValRec(c.lHolders[i])->S;
  // Keeps the shares as text, from which later passes reload them after the year routine has
  // changed them.
  for (TParticipant* h : c.lHolders)
    if (TPortfolio* pf = c.FindPartyValRec(h)->Portfolio) pf->SetSharesAsString();
  if (c.lHolders.empty()) return;
  CorpRunPasses(c, Year);
}

}  // namespace

void CorpProjection(TModelData& md, std::int32_t ExitYear, std::int32_t AutoWDCalcYear, const TCorpYearRoutine& Year) {
  TCorpRunContext c(&md, ExitYear, AutoWDCalcYear);
  CorpSetUpRun(c);
  // Years must run in rising order, since each one opens with the carried parts of the one before.
  // If the set-up found no years, the loop is skipped and WriteBackOps still runs.
  for (c.YearCalc = c.FirstYear; c.YearCalc <= c.LastYear; ++c.YearCalc) CorpCalcYear(c, Year);
  c.WriteBackOps();
}

void TModelData::RJCalcPfBalance(std::int32_t ExitYear, std::int32_t AutoWDCalcYear) {
  CorpProjection(*this, ExitYear, AutoWDCalcYear, CalcCorporationYear);
}

}  // namespace zq
