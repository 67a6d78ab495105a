// The yearly amounts of the dividend items: the cash kinds from the corporation's cash, its
// declarations and its pools, the spread of an amount over the share classes, inflation input and
// the wind-up year.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"

namespace zq {

namespace {

// Fills the yearly rows of a dividend item. CalcCDivPays sets one row of a cash kind by lowering a
// declared, pool or typed amount to the cash left by the kinds served before it. RecalcCDivPays
// divides a given amount among the share classes by percentage, typed amount or declaration. Both
// ask GetInpTypeForYear for the input kind, so it may differ by year. The percentages come from
// InpShares, which SetInpShares and ValidateShares match to the corporation's classes; a class
// absent there gets no new row. InflatePays and DeleteWindUpAction rewrite existing rows and add
// none.
bool IsKindOf(TFinItem* fi, icl::TItemClassId id) { return fi->ItemClass()->InheritsFrom(ItemClassOf(id)); }

// The pools of the corporation (redemptions payable, insurance-funded redemptions payable, the
// dividend and the redemption promissory-note pools), by year; empty for a party the model lacks.
void CorpPools(TModelData* md, std::int32_t CorpID, TCorpPools& Pools) {
  TParticipant* corp = md->GetParticipantByID(CorpID);
  if (!corp) return;
  TYearsArray redem, iredem, div, rdm;
  md->GetPools(redem, iredem, div, rdm, corp);
  // Starts a year before the current one because CalcCDivPays reads the note pools at Y - 1, which
  // for the current year is last year.
  for (std::int32_t y = corp->GetCurrentYear() - 1; y <= corp->GetCurrentYear() + 101; ++y) {
    Pools.Redemptions.PutVal(y, redem.GetItem(y));
    Pools.InsRedemptions.PutVal(y, iredem.GetItem(y));
    Pools.DivPromNotes.PutVal(y, div.GetItem(y));
    Pools.RdmPromNotes.PutVal(y, rdm.GetItem(y));
  }
}

// The cash of the party's withdrawal sources in the year: the ownership pays of its portfolios
// and the pays of its bank accounts.
double CashOnHand(TModelData* md, TParticipant* Party, std::int32_t Y) {
  double cash = 0;
  TFinItemList sources;
  md->ListAssetAutoWDRJ(sources, Party, false, nullptr);
  for (TFinItem* s : sources) {
    if (IsKindOf(s, icl::TPortfolio) || IsKindOf(s, icl::TPortfolioX)) {
      // A portfolio counts through the pays of its ownership item, a bank account through its own
      // pays. A source without a pay for the year adds nothing.
      if (const TPay* p = s->Ownership ? s->Ownership->PayByYear(Y) : nullptr) cash += p->NomVal();
    } else if (IsKindOf(s, icl::TBankAccount)) {
      if (const TPay* p = s->PayByYear(Y)) cash += p->NomVal();
    }
  }
  return cash;
}

}  // namespace

// The result depends on rows already stored for the kinds served earlier: DIV_CASH comes first,
// then REDEM_CASH, then IREDEM_CASH; REDEM_CASH_PN also reads DIV_CASH_PN and REDEM_CASH.
// Calculate the items in that order for a year, or the later ones are limited by old amounts.
void TCDiv::CalcCDivPays(std::int32_t aPartyID, std::int32_t Year) {
  if (DivType != DIV_CASH && DivType != DIV_CASH_PN && DivType != REDEM_CASH && DivType != IREDEM_CASH &&
      DivType != REDEM_CASH_PN)
    return;
  if (!md) return;
  const std::int32_t Y = Year;
  const TCDivInpType k = GetInpTypeForYear(Y, CDivINP_NONE, false);
  TParticipant* party = md->GetParticipantByID(aPartyID);
  // The party's item of each kind; a missing one adds nothing.
  auto item = [&](TDivType kind) -> TCDiv* {
    if (kind == DivType) return this;
    return md->Balance ? ItemAs<TCDiv>(md->Balance->CDivs[kind].Find(aPartyID)) : nullptr;
  };
  auto yearSum = [&](TDivType kind) {
    TCDiv* d = item(kind);
    return d ? d->PaySumByYear(Y) : 0.0;
  };
  TCorpPools pools;
  CorpPools(md, aPartyID, pools);
  // Notes are paid from the pool of the year before, redemptions from the pool of the same year:
  // for Y = 2026 the notes read 2025 and the redemptions 2026.
  const double PNDiv = pools.DivPromNotes.GetVal(Y - 1), PNRdm = pools.RdmPromNotes.GetVal(Y - 1);
  const double R = pools.Redemptions.GetVal(Y), IR = pools.InsRedemptions.GetVal(Y);

  double Cash = party ? CashOnHand(md, party, Y) : 0;
  // Small balances of either sign count as no cash: 99 and -40 become 0, while -250 stays and
  // leaves nothing to pay.
  if (std::fabs(Cash) < 100) Cash = 0;
  double Declared = 0;
  for (TDivType kind : {DIV_CDA, DIV_GRIP, DIV_LRIP})
    if (TCDiv* d = item(kind)) Declared += d->DeclaredForCashPaySumByYear(Y);

  // Read before the row is written below, so it is the sum the rows held when the call began.
  const double own = PaySumByYear(Y);
  double CashDiv;
  // Cash limits each input kind here, and the declared amount limits the first three branches.
  // With Declared 1000, InpPcnt 60 and Cash 500 the percentage gives 600 and the cash lowers it to
  // 500.
  if (DivType == DIV_CASH) {
    if (k == CDivINP_MAN) CashDiv = std::min({own, Declared, Cash});
    else if (k == CDivINP_ALL || k == CDivINP_AUTOWD) CashDiv = std::min(Declared, Cash);
    else if (k == CDivINP_PCNT) CashDiv = std::min(Declared * InpPcnt / 100, Cash);
    else CashDiv = std::min(own, Cash);
  } else {
    CashDiv = yearSum(DIV_CASH);
  }
  // A pool paid out in cash: the whole, a share, or what was typed (the typed amount capped at the
  // pool), limited by what the cash still allows.
  auto base = [&](double pool, double typed, bool typedCapped) {
    if (k == CDivINP_MAN) return typedCapped ? std::min(typed, pool) : typed;
    if (k == CDivINP_ALL || k == CDivINP_AUTOWD) return pool;
    if (k == CDivINP_PCNT) return pool * InpPcnt / 100;
    return typed;
  };
  double RedemCash;
  if (DivType == REDEM_CASH) {
    const double manual = PaySumByYearManual(Y);
    const double b = k == CDivINP_MAN ? std::min(manual, R) : k == CDivINP_ALL ? R
                     : k == CDivINP_PCNT                    ? R * InpPcnt / 100
                                                            : manual;
    // Redemptions get what the cash dividend leaves: with Cash 1000, CashDiv 600 and R 500 under
    // CDivINP_ALL the result is 400. A negative remainder is not raised to 0 here; the test on
    // amount below then removes the row.
    RedemCash = std::min(b, Cash - CashDiv);
  } else {
    RedemCash = yearSum(REDEM_CASH);
  }
  double IRedemCash;
  if (DivType == IREDEM_CASH) {
    const double manual = PaySumByYearManual(Y);
    const double b = k == CDivINP_MAN ? std::min(manual, IR) : k == CDivINP_ALL ? IR
                     : k == CDivINP_PCNT                    ? IR * InpPcnt / 100
                                                            : manual;
    // Insurance-funded redemptions come after the dividend and the ordinary redemptions. If those
    // used 600 and 400 of 1000, nothing is left.
    IRedemCash = std::min(b, Cash - CashDiv - RedemCash);
  } else {
    IRedemCash = yearSum(IREDEM_CASH);
  }
  double PNCash = DivType == DIV_CASH_PN ? base(PNDiv, own, true) : yearSum(DIV_CASH_PN);
  // The floor of 0 keeps a cash shortfall from turning into a negative payment. The limit also
  // applies to an amount read from the other item, before it is deducted for the redemption notes.
  PNCash = std::min(PNCash, std::max(0.0, Cash - CashDiv));
  double RdmPNCash = DivType == REDEM_CASH_PN ? base(PNRdm, own, true) : own;
  RdmPNCash = std::min(RdmPNCash, std::max(0.0, Cash - CashDiv - PNCash - RedemCash));

  double amount = 0;
  switch (DivType) {
    case DIV_CASH: amount = CashDiv; break;
    case DIV_CASH_PN: amount = PNCash; break;
    case REDEM_CASH: amount = RedemCash; break;
    case IREDEM_CASH: amount = IRedemCash; break;
    default: amount = RdmPNCash; break;
  }
  // H is inclusive, so an empty list passes -1. The cash kinds keep their year total in one row
  // without a share class, and the first row of the year is taken as that row.
  int ind = 0;
  const bool found = FindCDivPayByYearX(Y, static_cast<int>(CDivPays.size()) - 1, ind);
  if (amount > 0) {
    TCDivPay* row = found ? CDivPays[ind].get() : nullptr;
    if (!row) row = CDivPays[AddCDivPay(std::make_unique<TCDivPay>(Y, SHRTYPE_NONE, SHRCLS_NONE))].get();
    row->SetValue(amount);
  } else if (found) {
    // A year with nothing to pay has no row, so an amount from an earlier calculation cannot
    // remain in the sums other kinds read.
    CDivPays.erase(CDivPays.begin() + ind);
  }
}

// For the kinds not handled below, such as CDivINP_INFL, the rows stay as they are.
void TCDiv::RecalcCDivPays(double CDADivVal, double CashVal, double RDTOHVal, std::int32_t Year) {
  TParticipant* P = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
  if (P && Year == P->GetCurrentYear() && DivType != DIV_CASH_SH && DivType != DIV_CASH_PN_SH) {
    TDateTime yearEnd = 0;
    const int m = P->FinYearEndMonth(Year), d = P->FinYearEndDay(Year);
    // Only the payments from today's month to the fiscal year end.
    if (m >= 1 && m <= 12 && TryEncodeDate(Year, m, std::clamp(d, 1, DaysInAMonth(Year, m)), yearEnd))
      CDADivVal = ProrateByFrequency(Frequency, true, CurDate, yearEnd, CDADivVal);
  }
  const TCDivInpType k = GetInpTypeForYear(Year, CDivINP_NONE, false);

  // The shares of each class in the year, counted only while a balance calculation runs.
  const bool count = md && md->Balance && md->Balance->CorpShares.Count() > 0 && md->DoingBalanceCalc.Act &&
                     DivType != DIV_CASH_PN_SH;
  // N is the total number of shares in the classes that count as common, the divisor of the
  // wind-up split. It stays 0 when shares are not counted, and the split then keeps the input
  // percentages.
  double N = 0;
  if (count)
    for (TFinItem* it : md->Balance->CorpShares) {
      auto* cs = ItemAs<TCorpShare>(it);
      if (!cs || !cs->CrpShr || cs->Owner() != P) continue;
      if (cs->CrpShr->IsAsCommon()) N += cs->NumInYearExcludingEndYearRedemptions(Year, 12);
    }
  auto classShares = [&](TCrpShrType t, TCrpShrCls c, bool& common) -> double {
    common = false;
    double n = 0;
    for (TFinItem* it : md->Balance->CorpShares) {
      auto* cs = ItemAs<TCorpShare>(it);
      if (!cs || !cs->CrpShr || cs->Owner() != P) continue;
      if (cs->CrpShr->FShareType == t && cs->CrpShr->FShareClass == c) {
        n = cs->NumInYearExcludingEndYearRedemptions(Year, 12);
        common = cs->CrpShr->IsAsCommon();
      }
    }
    return n;
  };
  auto hasShares = [&](TCrpShrType t, TCrpShrCls c, double& n, bool& common) {
    n = 0;
    common = false;
    // Without a count every class is treated as having shares, so no row is zeroed for lack of
    // them.
    if (!count) return true;
    n = classShares(t, c, common);
    return n > 0;
  };
  auto rowOf = [&](const TCDivPay& S) {
    TCDivPay* row = GetCDivPayForShareByYear(Year, S.ShareType(), S.ShareClass());
    // Adding a row may move the list's entries, but the rows are held by pointer, so the returned
    // address stays valid.
    if (!row) row = CDivPays[AddCDivPay(std::make_unique<TCDivPay>(Year, S.ShareType(), S.ShareClass()))].get();
    return row;
  };
  auto* corp = dynamic_cast<TCorporation*>(P);
  const bool windUpYear = corp && corp->WindUp && Year == corp->WindUpYear();

  if (k == CDivINP_ALL || k == CDivINP_PCNT || k == CDivINP_ALLCASH || k == CDivINP_RDTOH) {
    for (const auto& S : InpShares) {
      TCDivPay* row = rowOf(*S);
      double n = 0;
      bool common = false;
      if (!hasShares(S->ShareType(), S->ShareClass(), n, common)) {
        // Writes 0 instead of skipping, so that an earlier amount does not survive. The percentage
        // of this class is not passed on to the others.
        row->SetValue(0);
        continue;
      }
      double pct = S->Value();
      // In the wind-up year the classes that count as common share by their numbers of shares.
      if (windUpYear && N > 0) pct = common ? 100 * n / N : 0;
      // With CDADivVal 1000 and pct 60, CDivINP_ALL gives 600 and CDivINP_PCNT at InpPcnt 50 gives
      // 300. CDivINP_ALLCASH with CashVal 400 gives 240, and negative cash gives 0.
      double v = 0;
      if (k == CDivINP_ALL) v = CDADivVal * pct / 100;
      else if (k == CDivINP_PCNT) v = CDADivVal * pct / 100 * InpPcnt / 100;
      else if (k == CDivINP_ALLCASH) v = std::min(CDADivVal, std::max(0.0, CashVal)) * pct / 100;
      else v = RDTOHVal * pct / 100;
      row->SetValue(v);
    }
  } else if (k == CDivINP_MAN) {
    // The rows draw on one amount in list order, so earlier rows have priority: 1000 against rows
    // of 700 and 500 leaves 700 and 300.
    double remaining = CDADivVal;
    for (auto& row : CDivPays) {
      if (row->Year() != Year) continue;
      // Raises the row back to the typed amount before the limit is applied, so a cut made when
      // less was available does not last.
      if (DivType == DIV_CDA && row->ManualValue > row->Value()) row->SetValue(row->ManualValue);
      if (row->Value() > remaining) row->SetValue(std::max(0.0, remaining));
      double n = 0;
      bool common = false;
      // Must precede the subtraction below: a class without shares then uses up none of the
      // remaining amount.
      if (!hasShares(row->ShareType(), row->ShareClass(), n, common)) row->SetValue(0);
      remaining = std::max(0.0, remaining - row->Value());
    }
  } else if (k == CDivINP_DCLR || k == CDivINP_AUTOWD) {
    const std::int32_t corpID = P ? P->ID : 0;
    // The split follows the declarations, not the percentages of InpShares: a class that declared
    // 300 of 1200 gets 200 of 800. A total of 0 gives 0 and avoids the division.
    const double total = md->GetTotalDeclaredForCashDividendsByYear(corpID, Year);
    for (const auto& S : InpShares) {
      TCDivPay* row = rowOf(*S);
      const double d = md->GetDeclaredForCashDividendsByYear(corpID, S->ShareType(), S->ShareClass(), Year);
      row->SetValue(total != 0 ? d / total * CDADivVal : 0);
    }
  }
}

void TCDiv::InflatePays(const TValueOverTime* aInflVal) {
  if (InpType != CDivINP_INFL) return;
  for (std::size_t i = 0; i < CDivPays.size(); ++i) {
    const TCDivPay& b = *CDivPays[i];
    if (!b.Index) continue;
    // Each later row of the same class is grown from the base value itself, not from the row
    // before it. A base year 2024 and a row of 2027 pass 2025 to 2027 as the span.
    for (auto& r : CDivPays)
      if (r->Year() > b.Year() && r->ShareType() == b.ShareType() && r->ShareClass() == b.ShareClass())
        r->SetValue(GrowByValueOverTime(b.Year() + 1, r->Year(), aInflVal, b.Value(), 0, 1));
  }
}

void TCDiv::DeleteWindUpAction(std::int32_t WindUpYear) {
  // The input kind is asked for the year before the wind-up, with the item's own kind handed in.
  // Under inflation a class that had 1000 in that year gets 1020 at a rate of 0.02; otherwise the
  // row is set to 0 but kept.
  const bool infl = GetInpTypeForYear(WindUpYear - 1, InpType, false) == CDivINP_INFL;
  for (auto& r : CDivPays) {
    if (r->Year() != WindUpYear) continue;
    if (infl)
      r->SetValue(PaySumFotShareByFullYear(r->ShareType(), r->ShareClass(), WindUpYear - 1) *
                  (1 + (md ? md->InflRate().GetItemV(r->Year() - 1) : 0)));
    else
      r->SetValue(0);
  }
}

// Compares the text that CreateChildren stores: 0 finds the child of the other shareholders, and
// surplus children with an empty HolderID match no number.
TFinItem* TCDiv::FindDivItem(std::int32_t HolderID) {
  const std::string id = std::to_string(HolderID);
  for (TFinItem* c : Children)
    if (c->SpecProps().Values("HolderID") == id) return c;
  return nullptr;
}

void TCDiv::SetInpShares() {
  if (!md) return;
  TFinItemList classes;
  md->GetCorpSharesList(GetPartyId(), classes, false);
  for (TFinItem* it : classes) {
    auto* cs = ItemAs<TCorpShare>(it);
    if (!cs || !cs->CrpShr) continue;
    const TCrpShr& t = *cs->CrpShr;
    auto same = [&](const TCDivPay& p) { return p.ShareType() == t.FShareType && p.ShareClass() == t.FShareClass; };
    bool any = false;
    // Runs from the last row down, since erasing moves the rows behind it forward.
    for (int i = static_cast<int>(InpShares.size()) - 1; i >= 0; --i) {
      if (!same(*InpShares[i])) continue;
      if (!t.IsParticipatingInDividends()) InpShares.erase(InpShares.begin() + i);
      else any = true;
    }
    if (t.IsParticipatingInDividends() && !any) {
      // Input shares belong to no year, hence year 0. A sole class starts at 100; otherwise a new
      // one starts at 0 and leaves the sum of the percentages unchanged.
      auto row = std::make_unique<TCDivPay>(0, t.FShareType, t.FShareClass);
      row->SetValue(classes.Count() == 1 ? 100 : 0);
      InpShares.push_back(std::move(row));
    }
    if (!t.IsParticipatingInDividends()) EraseRows(same);
  }
}

bool TCDiv::ValidateShares() {
  if (!md) return true;
  TFinItemList classes;
  md->FindByClassOwned(&classes, TItemClassAr{TCorpShare::ClassInfo()}, GetPartyId(), false);
  auto known = [&](const TCDivPay& p) {
    for (TFinItem* it : classes)
      if (auto* cs = ItemAs<TCorpShare>(it);
          cs && cs->CrpShr && cs->CrpShr->FShareType == p.ShareType() && cs->CrpShr->FShareClass == p.ShareClass())
        return true;
    return false;
  };
  // Only removals clear this flag; correcting the percentages further down does not change the
  // result.
  bool ok = true;
  for (TCDivPayList* l : {&CDivPays, &InpShares})
    for (int i = static_cast<int>(l->size()) - 1; i >= 0; --i)
      if (!known(*(*l)[i])) {
        l->erase(l->begin() + i);
        ok = false;
      }
  if (!InpShares.empty()) {
    // The percentages are corrected in a copy and written back only if the returned figure was not
    // 100.
    std::vector<double> v;
    for (const auto& p : InpShares) v.push_back(p->Value());
    const double before = TSharesList::FixShares(v, -1, 2);
    if (before != 100)
      for (std::size_t i = 0; i < v.size(); ++i) InpShares[i]->SetValue(v[i]);
  }
  return ok;
}

void TCDiv::CreateChildren() {
  if (!md || !oEntry || oEntry->Children.Empty()) return;
  std::vector<TParticipant*> holders;
  for (int i = 0; i < md->Participants.Count(); ++i) {
    TParticipant* p = md->Participants.Get(i);
    if (dynamic_cast<TCorporation*>(p) || dynamic_cast<TCorpParticipant*>(p) ||
        (dynamic_cast<TJointVenture*>(p) && p->fRelStatus == 161))
      holders.push_back(p);
  }
  TCorporation* corp = FindCorp();
  const std::int32_t childEntry = oEntry->Children.Get(0)->EntryID;
  // One child more than there are holders, the extra one being for the other shareholders. Surplus
  // children are not deleted.
  while (Children.Count() < static_cast<int>(holders.size()) + 1) {
    const int before = Children.Count();
    md->AddEntry(this, childEntry, corp ? corp->ID : GetPartyId());
    if (Children.Count() == before) break;  // the model made no child: stop rather than loop
  }
  // Children are matched to holders by position, and the last one stands for the other
  // shareholders. With 2 holders and 5 children, the first two get the holders, the next two an
  // empty HolderID and the fifth 0.
  for (int i = 0; i < Children.Count(); ++i) {
    TFinItem* c = Children.Get(i);
    if (i == Children.Count() - 1) {
      c->SetName("Other Shareholders");
      c->SpecProps().SetValue("HolderID", "0");
    } else if (i < static_cast<int>(holders.size())) {
      const TParticipant* h = holders[i];
      c->SetName(h->FirstName() + (h->fLastName.empty() ? "" : " " + h->fLastName));
      c->SpecProps().SetValue("HolderID", std::to_string(h->ID));
    } else {
      c->SpecProps().SetValue("HolderID", "");
    }
    // A child may now stand for a different holder than before, so its old pays are dropped.
    c->ClearPays();
  }
}

}  // namespace zq
