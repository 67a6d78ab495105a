/*
 * Projects a rental property on top of the inherited land and building projection, adding what a
 * change of use, a gift or a transfer requires. ApplyRate drives the work: it sets the rental
 * period and the rent's payers, takes over an opening value, runs the inherited projection and
 * then corrects the results. The later steps rewrite pays that the inherited projection has
 * filled, so their order matters. A change of use splits children in two: RPConv marks a source
 * item, and RP and HM mark its rental and home parts, which are rebuilt from the source on each
 * run.
 */
#include "items/assets/ZQFnRentProp.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/assets/ZQFnAssetPreciable.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"

namespace zq {

TItemClass TRentProp::ClassInfo() { return ItemClassOf(icl::TRentProp); }

void TRentProp::AfterLoaded() {
  TBldLnd::AfterLoaded();
  OwnershipRP = OwnershipHM = TransOutToInd = TransInFromCorp = nullptr;
  // Children are matched by entry or class number, so a later match replaces an earlier one.
  // MORTPERCENT is written again on each load, whatever was stored.
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    if (!e) continue;
    if (e->EntryID == -8300) OwnershipRP = c;
    else if (e->EntryID == -8255) OwnershipHM = c;
    else if (e->ItemClassNo == -77) TransOutToInd = c;
    else if (e->ItemClassNo == -78) TransInFromCorp = c;
  }
  SpecProps().SetValue("MORTPERCENT", "0.95");
}

void TRentProp::AfterNewCreated(TSharesList* slOwners) {
  TBldLnd::AfterNewCreated(slOwners);
  // Either pointer may be this item itself, whose own use of owners must not be changed here.
  for (TFinItem* c : {BuySell, GrossIncome})
    if (c && c != this) c->SetUseParentOwners(true);
  for (TFinItem* c : Children) {
    const int cls = c->oEntry ? c->oEntry->ItemClassNo : 0;
    if (cls == -5) c->MarkChanged();
    if (cls == -5 || cls == -6 || cls == -7) c->SetUseParentOwners(true);
  }
}

void TRentProp::SetAccounts() {
  TAsset::SetAccounts();
  // The rest concerns PROD_GQ with a trust as first owner; further owners are not looked at. The
  // party's account is switched off on TotalIncome and is on for NetIncome only while the trust
  // allocates income to its settlor, so at most one of the two posts to it.
  if (!md || md->Product() != PROD_GQ || !TotalIncome || !NetIncome) return;
  const TSharesList* owners = FindItemOwners(this);
  const auto* trust = owners && owners->Count() > 0 ? dynamic_cast<const TTrust*>(owners->Get(0)->Party) : nullptr;
  if (!trust) return;
  const std::string acc = "SETTLOR_OTHINC_" + std::to_string(GetPartyId());
  TotalIncome->EnableAccount(acc, false);
  NetIncome->EnableAccount(acc, trust->IncomeAllocatedToSettlor());
}

// Hands the rent to the receivers of a gift from the gift date on. A gift dated before
// OldConversionDate is ignored; that property still holds the date of the previous projection
// here, because ApplyRate updates it afterwards.
void TRentProp::PassRentToDonees() {
  if (!GrossIncome || !HasPays(Ownership) || SpecProps().Values("DSP").empty()) return;
  TBenef d;
  DecodeDisp(&d, -1);
  if (d.DspType != DSPGIVE || d.DspDate() < StrToFloatDefDot(SpecProps().Values("OldConversionDate"), 0)) return;
  const TPay* first = Ownership->Pays()->Get(0);
  TDSPBenefList events;  // refers to the records only; frees nothing
  if (TDSPBenefList* dl = lDSPBenefList())
    for (TBenef* b : *dl) events.TBenefList::Add(b);
  std::vector<std::unique_ptr<TSharesList>> timeline;
  BuildBenefTimeline(timeline, first, Ownership->BenefsAct(), &events, first->Year(),
                     Ownership->Pays()->Last()->Year() - 1, Ownership->SpecProps().Values("BenefManOwn"));
  // These pointers borrow from timeline, which must stay alive until the payers are set.
  std::vector<const TSharesList*> byYear;
  for (const auto& l : timeline) byYear.push_back(l.get());
  TSharesList base;
  base.Assign(first);
  TSharesList receivers;
  // Listed receivers keep their shares; a single party without a list takes 100 percent.
  if (d.Count() > 0)
    receivers.Assign(&d);
  else if (d.DspParty)
    receivers.AddShare(d.DspParty, 100);
  SetPaysPayersByYear(GrossIncome, byYear, base, true, first->Year(), YearOf(d.DspDate()), &receivers, d.DspDate());
}

void TRentProp::AfterChildEdit(TFinItem* FinItem) {
  // Edits to the main parts go to the inherited handler. Another child, such as GrossIncome, calls
  // for projecting the whole property again.
  if (FinItem && (FinItem == BuySell || FinItem == Ownership || FinItem == Beneficiaries || FinItem == Land ||
                  FinItem == Building)) {
    TBldLnd::AfterChildEdit(FinItem);
    return;
  }
  ApplyRate();
  NotifyEdit();
}

void TRentProp::AfterChildDelete(TFinItem* FinItem) {
  TAsset::AfterChildDelete(FinItem);
  ApplyRate();
  NotifyEdit();
}

void TRentProp::AfterIncludeExclude() {
  TAsset::AfterIncludeExclude();
  ApplyRate();
}

void TRentProp::SetConversionDate(TDateTime Value) {
  TAsset::SetConversionDate(Value);
  // Class 0 turns off the deemed sale at conversion. ApplyConversionDate reads this item's flag;
  // the land and the building get copies.
  const std::string pay = SpecProps().Values("Class") != "0" ? "1" : "0";
  SpecProps().SetValue("PayCGConv", pay);
  for (TAsset* part : {static_cast<TAsset*>(Land), static_cast<TAsset*>(Building)})
    if (part) {
      part->SetConversionDate(Value);
      part->SpecProps().SetValue("PayCGConv", pay);
    }
}

// Finds the rental part of a split loan among its siblings by the loan's entry ID. The result is
// null outside the conversion year, and GetFinDeductInterestForYear then uses the inherited
// figure.
TFinItem* TRentProp::RentalPartOf(TFinItem* Interest, std::int32_t Year) {
  const TDateTime c = ConversionDate();
  if (!Interest || c == 0 || YearOf(c) != Year || !Interest->Parent() || !Interest->oEntry) return nullptr;
  const std::string id = std::to_string(Interest->oEntry->EntryID);
  TFinItem* part = nullptr;
  for (TFinItem* s : Interest->Parent()->Children)
    if (s != Interest && s->SpecProps().Values("RPConvItemID") == id && s->SpecProps().Values("RP") == "1")
      part = s;
  return part;
}

double TRentProp::GetFinDeductInterestForYear(TFinItem* Interest, std::int32_t Year) {
  if (TFinItem* part = RentalPartOf(Interest, Year)) return ItemPayValByYear(part, Year);
  return TBldLnd::GetFinDeductInterestForYear(Interest, Year);
}

bool TRentProp::FinDeductInterestIsRentedShare(TFinItem* Interest, std::int32_t Year) {
  return RentalPartOf(Interest, Year) != nullptr;
}

void TRentProp::ApplyConversionDate() {
  const TDateTime c = ConversionDate();
  const std::int32_t y = YearOf(c);
  // The parts split at the change of use first: the conversion year's income below deducts the
  // interest of the rental part as this projection makes it, not as the last one left it.
  SplitConvertedChildren(this, c);
  if (c != 0 && c < fdtEnd && SpecProps().Values("PayCGConv") == "1") {
    // The change of use is a deemed disposition of the land and the building at the values of
    // the conversion date, unless the rental is given away in that year.
    TBenef d;
    if (!SpecProps().Values("DSP").empty()) DecodeDisp(&d, -1);
    if (!(d.DspType == DSPGIVE && YearOf(d.DspDate()) == y)) {
      TBenef conv;
      conv.DspType = DSPCONVERS;
      conv.SetDspDate(c);
      for (TAsset* part : {static_cast<TAsset*>(Land), static_cast<TAsset*>(Building)}) {
        if (!part || !part->Ownership) continue;
        if (part->CG) part->CG->ClearPays();
        double v = StrToFloatDefDot(part->Ownership->SpecProps().Values("CONVERTASSETVAL"), 0);
        TSharesList costBases;
        if (md) costBases.SetAsString(part->Ownership->SpecProps().Values("CONVERTCOSTBASES"), md->Participants);
        part->DoDispose(&conv, v, v, &costBases, false);
      }
      // The disposals above worked on the land and the building, so the property's own totals are
      // summed again from them.
      if (CG) SumItems(Land ? Land->CG : nullptr, Building ? Building->CG : nullptr, CG);
      if (CCA) SumItems(nullptr, Building ? Building->CCA : nullptr, CCA);
    }
    if (EstCG) EstCG->ClearPays();
  }
  if (c != 0 && c < fdtEnd) {
    // The conversion year's taxable income, cut at the change of use.
    TRentPropIncYear rec;
    CalcYearIncome(y, rec, false, true);
    if (TPay* p = TotalIncome ? TotalIncome->PayByYear(y) : nullptr) {
      p->Clear();
      AddPayersToYearPay(rec.TAX, TotalIncome, y, 1);
      // At this point the shares are amounts, not percentages: 300 and 100 become a nominal value
      // of 400 with shares of 75 and 25. A zero sum sets the shares to 0, which avoids dividing by
      // it.
      double sum = 0;
      for (int k = 0; k < p->Count(); ++k) sum += p->Get(k)->Share;
      p->SetNomVal(sum);
      for (int k = 0; k < p->Count(); ++k) p->Get(k)->Share = sum == 0 ? 0 : p->Get(k)->Share / sum * 100;
    }
  }
  if (ACB && c != 0) {
    // ACB is limited to the time from fdtStart to the end of the year before the conversion, so
    // pays on either side are dropped.
    ACB->SetdtStart(fdtStart);
    ACB->SetdtEnd(EncodeDate(y - 1, 12, 31) + EncodeTime(23, 59, 59, 999));
    ACB->ClearPaysFromYear(y);
    ACB->ClearPaysFromYearToYear(std::numeric_limits<std::int32_t>::min(), YearOf(fdtStart) - 1);
  }
}

// Walks the whole tree. While a conversion date is set, a source item has no accounts, because its
// parts post in its place and the amounts would otherwise count twice. When the date is removed it
// gets its entry's accounts back and the parts are emptied.
void TRentProp::SplitConvertedChildren(TFinItem* Item, TDateTime Conv) {
  for (TFinItem* q : Item->Children) {
    const auto& sp = q->SpecProps();
    if (sp.Values("RPConv") == "1")
      q->TFinItem::SetAccounts(Conv != 0 || !q->oEntry ? std::string() : q->oEntry->Accounts);
    if (sp.Values("RP") == "1" || sp.Values("HM") == "1") {
      if (Conv != 0) {
        RebuildSplitChild(q, sp.Values("HM") == "1", Conv);
      } else {
        q->TFinItem::SetAccounts(std::string());
        q->ClearPays();
      }
    }
    SplitConvertedChildren(q, Conv);
  }
}

void TRentProp::RebuildSplitChild(TFinItem* Q, bool Home, TDateTime Conv) {
  const std::int32_t y = YearOf(Conv);
  const std::int32_t srcID = StrToIntDef(Q->SpecProps().Values("RPConvItemID"), 0);
  TFinItem* S = md && srcID != 0 ? md->FindByEntryIDParent(srcID, this) : nullptr;
  // A source not found under this property is looked for in the model's own list; the first match
  // is taken.
  if (!S && md && srcID != 0)
    for (int i = 0; i < md->Count() && !S; ++i)
      if (TFinItem* top = md->Get(i); top->oEntry && top->oEntry->EntryID == srcID) S = top;
  if (S == Q) S = nullptr;  // a part is never its own source
  Q->ClearPays();
  if (S) {
    const TEntry* own = Q->oEntry;
    // The source item's accounts may already be blank, so the rental part takes them from the
    // source's entry. The home part uses those of its own entry.
    Q->TFinItem::SetAccounts(Home ? (own ? own->Accounts : std::string()) : (S->oEntry ? S->oEntry->Accounts : std::string()));
    const std::string hint = S->oEntry ? S->oEntry->fHint : std::string();
    const bool keepRated = !S->SpecProps().Values("FREQ").empty() || hint == "Interest" || hint == "Mortgage Payments";
    const bool rentalIncomeAtHome = Home && Q->oEntry && Q->oEntry->fHint == "Rental Income";
    if (!rentalIncomeAtHome)
      for (int i = 0; i < S->Pays()->Count(); ++i) {
        const TPay* p = S->Pays()->Get(i);
        // Both parts copy the conversion year; the rental part adds the years before it and the
        // home part those after.
        if (Home ? p->Year() < y : p->Year() > y) continue;
        std::unique_ptr<TPay> c = p->Clone();
        if (keepRated && p->ValRatedHandler()) c->SetValRatedHandler(p->ValRatedHandler());
        Q->AddPay(std::move(c));
      }
    if (const std::string f = S->SpecProps().Values("FREQ"); !f.empty()) Q->SpecProps().SetValue("FREQ", f);
  }
  // The split falls on the first of the month: a conversion on 18 July ends the rental part on 30
  // June and starts the home part on 1 July. A January conversion ends the rental part in the
  // previous year, and the clearing below then removes its pay for the conversion year.
  if (Home) {
    Q->SetdtStart(EncodeDate(y, MonthOf(Conv), 1));
    Q->SetdtEnd(fdtEnd);
  } else {
    Q->SetdtStart(fdtStart);
    Q->SetdtEnd(EncodeDate(y, MonthOf(Conv), 1) - 1);
  }
  Q->ClearPaysFromYear(YearOf(Q->dtEnd()) + 1);
  Q->ClearPaysFromYearToYear(std::numeric_limits<std::int32_t>::min(), YearOf(Q->dtStart()) - 1);
  // The rental part's pay of the conversion year is worth the rented months' share of the year's
  // amount, whether the source's entry and the part's own prorate by months or not. (A loan's
  // handler already counts the part's own months of the current year from its schedule.)
  TPay* part = !Home && S ? Q->PayByYear(y) : nullptr;
  const TPay* whole = part ? S->PayByYear(y) : nullptr;
  const bool scheduled = part && part->ValRatedHandler() && y == YearOf(ToFinDate(TDateTime(CurDate)));
  if (part && whole && !scheduled && YearOf(Q->dtEnd()) == y) {
    const int from = YearOf(Q->dtStart()) == y ? MonthOf(Q->dtStart()) : 1;
    const int months = std::max(0, MonthOf(Q->dtEnd()) - from + 1);
    // A July conversion leaves six rented months, so a yearly 1,200 gives a target of 600. Scaling
    // the nominal value by target over now reaches it whether or not Val already prorates; a value
    // of 0 cannot be scaled.
    const double target = whole->Val() * months / 12;
    const double now = part->Val();
    if (now != 0) part->SetNomVal(part->NomVal() * target / now);
    else if (target == 0) part->SetNomVal(0);
  }
}

void TRentProp::SetCorporateAccounts() {
  if (!md || md->Product() != PROD_RJ || !oEntry) return;
  TParticipant* p = md->GetParticipantByID(GetPartyId());
  if (!p) return;
  const auto* corp = dynamic_cast<const TCorporation*>(p);
  // Employees are counted only for a corporation with fRelStatus 150; any other party counts as
  // having none and so as small. Five employees are still small, six are not.
  const bool small = (p->fRelStatus == 150 ? (corp ? corp->NumEmpl() : 0) : 0) <= 5;
  const bool other = p->fRelStatus == 160;
  const std::int32_t id = oEntry->EntryID;
  if (id == 1080)
    for (TFinItem* c : {TotalIncome, CCA})
      if (c) {
        // The three conditions exclude one another, so exactly one of these accounts is enabled.
        c->EnableAccount("T125s8234", other);
        c->EnableAccount("T125s8239", !small && !other);
        c->EnableAccount("B125s8141", small && !other);
      }
  if (id == 1080 || id == 1 || id == 612) {
    for (TFinItem* c : {TotalIncome, NetIncome1})
      if (c) {
        c->EnableAccount("*B7s032:1", false);
        c->EnableAccount("*T7s082:-1", false);
      }
    // NetIncome2 receives NetIncome1 less the allowance, and it alone may post to the two accounts
    // just switched off above, if the party is small.
    if (NetIncome2) {
      if (NetIncome1) AddPaysTo(NetIncome1, NetIncome2);
      if (CCA) AddScaledPaysTo(CCA, NetIncome2, -1);
      NetIncome2->EnableAccount("*B7s032:1", small);
      NetIncome2->EnableAccount("*T7s082:-1", small);
    }
  }
}

void TRentProp::ApplyRate() {
  for (TFinItem* c : {TransOutToInd, TransInFromCorp})
    if (c) c->ClearPays();
  const TDateTime conv = ConversionDate();
  if (GrossIncome) {
    // The rent stops at the same month boundary as the rental parts built by RebuildSplitChild,
    // provided the conversion lies strictly inside the holding period.
    if (conv != 0 && conv > fdtStart && conv < fdtEnd)
      GrossIncome->ShiftDate(GrossIncome->dtStart(), EncodeDate(YearOf(conv), MonthOf(conv), 1) - 1, nullptr, false);
    else
      GrossIncome->ShiftDate(fdtStart, fdtEnd, nullptr, false);
  }
  PassRentToDonees();
  // Stored only after PassRentToDonees has compared the gift with the previous date.
  SpecProps().SetValue("OldConversionDate", FloatToStrDot(double(conv)));
  if (IsConversedFrom() && md)
    if (auto* home = ItemAs<TAsset>(md->FindByID(StrToIntDef(SpecProps().Values("ConversedFromID"), 0), true));
        home && home != this) {
      // The former home's value on the day the rental starts becomes the purchase price. It must
      // be in place before the inherited projection below.
      const double v = home->GetValueOnConversionDate(fdtStart);
      if (BuySell) BuySell->SpecProps().SetValue("BUY", FloatToStrDot(v));
      fValue = v;
    }
  TBldLnd::ApplyRate();
  ApplyConversionDate();
  SetApply50EstCGRateAccounts();
  SetCorporateAccounts();
  const TProduct prod = md ? md->Product() : PROD_KX;
  const std::int32_t id = oEntry ? oEntry->EntryID : 0;
  // Needs the finished TotalIncome: in a year where it is negative the allowance is set to 0, so
  // that it does not deepen the loss.
  if ((prod == PROD_RJ || prod == PROD_GQ) && CCA && TotalIncome && id != 1 && id != 612)
    for (int i = 0; i < CCA->Pays()->Count(); ++i)
      if (ItemPayValByYear(TotalIncome, CCA->Pays()->Get(i)->Year()) < 0) CCA->Pays()->Get(i)->SetNomVal(0);
  if (prod == PROD_RJ && TransOutToInd && fSellEst && !SpecProps().Values("DSP").empty()) {
    TBenef d;
    DecodeDisp(&d, -1);
    if (d.DspType == DSPTRANSIND) CopyPaysTo(fSellEst, TransOutToInd);
  }
  if (prod == PROD_KX && TransInFromCorp && SpecProps().Values("TransferredFromRJ") == "1") {
    // The transfer in is a single pay in the first year at the BUY value, shared as ownership is
    // in that year.
    TPay* p = NewItemPay(TransInFromCorp, YearOf(fdtStart), false, StrToFloatDefDot(SpecProps().Values("BUY"), 0));
    if (TPay* own = Ownership ? Ownership->PayByYear(YearOf(fdtStart)) : nullptr)
      for (int k = 0; k < own->Count(); ++k) p->AddShare(own->Get(k)->Party, own->Get(k)->Share);
  }
}

}  // namespace zq
