// Net worth of corporate and trust plans: the assets and liabilities of a party as rows, the value
// of a corporation's shares and of a trust, the links of a personal plan to such plans and the move of a
// corporation's refundable dividend tax between the old and the new rules.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnEntries.h"
#include "items/assets/ZQFnAssetPreciable.h"
#include "items/assets/ZQFnBldLnd.h"
#include "items/assets/ZQFnRentProp.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnOwned.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "items/loans/ZQFnRevMortgage.h"
#include "items/more/ZQFnPersonalLoans.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/more/ZQFnPartInt.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/corporate/ZQFnPCShares.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// Walks the model's item tree for one party and turns what it finds into "|"-separated rows and
// running sums in which assets add and debts subtract. Asset and liability walks run separately,
// but a caller can feed both into one sum to get a net value. Valuing a shareholding may need the
// corporation's own totals, which starts a new walk over the same tree and may meet further
// shareholdings. ANowVal on the participant breaks that circle and, with LNowVal, keeps the totals
// for later calls. The two link tests and the tax move stand apart from these walks.
constexpr std::int32_t kRDTOHEntry = 847;
constexpr std::int32_t kEligibleDivEntry = -1046;

// A missing item reads as 0 here and is silently skipped by SetValueOf, so the tax move below
// needs no null checks on the parts of an entry.
double ValueOf(const TFinItem* item) { return item ? item->Value() : 0.0; }
void SetValueOf(TFinItem* item, double v) {
  if (item) item->SetValue(v);
}

// Both asset walks single this entry out: outside UseNowVal its amount comes from the balance
// figure "-2268" instead of its pays.
constexpr std::int32_t kPrimaryAccountEntry = 948;

// Rounds to whole units and writes with a dot, so the number in a row does not depend on the
// locale.
std::string Num(double v) { return FloatToStrDot(RoundToDecimals(v, 0)); }

// The first pay's share of the party, 0 without the party or a pay.
double FirstPayShare(const TFinItem* item, const TParticipant* party) {
  // The result is a percentage, which callers divide by 100. The null test on party matters
  // because the corporate walk passes Princ2 straight through, and that may be null.
  if (!item || !party || !item->Pays() || item->Pays()->Count() == 0) return 0;
  return item->Pays()->Get(0)->ShareVal(party);
}

// Either test is enough: the flagged sole owner passes even if the ownership recorded for the year
// does not name the party.
bool OwnedBy(TFinItem* item, std::int32_t year, const TParticipant* party) {
  return IsSoleFlaggedOwner(item->ItemOwners.get(), party->ID) || item->OwnedByInYear(year, party->ID);
}

// The accounts under Root of the value-bearing item: the main account (the first) and the row's
// label (the further accounts' names, each followed by " - ", then the chart label).
struct TNWAccounts {
  const TAcc* Main = nullptr;
  std::string Label;
};

// Main stays null without a chart or when no account lies under root, and callers read that as "no
// row". The TAcc pointers are borrowed from the chart, so nothing is freed here.
TNWAccounts NWAccounts(const TEntries* chart, TFinItem* item, const std::string& accounts, const std::string& root) {
  TNWAccounts r;
  if (!chart) return r;
  std::vector<TAcc*> subs;
  chart->ListSubAccounts(accounts, root, subs);
  if (subs.empty()) return r;
  r.Main = subs.front();
  for (std::size_t i = 1; i < subs.size(); ++i) r.Label += subs[i]->FName + " - ";
  // For L1_PF the parent's name goes in front of the item's own, as "Parent - Item"; other
  // accounts, and items without a parent, use the chart label.
  if (r.Main->ID == "L1_PF" && item->Parent())
    r.Label += item->Parent()->Name() + " - " + item->Name();
  else
    r.Label += TModelData::ItemChartLbl(item);
  return r;
}

// The code ends an asset row: "0" for A1_HM, A1_PP and A1_VH, "1" for A1_BU, and "2" for the rest,
// including accounts added to the chart later.
std::string AssetKind(const std::string& acc) {
  if (acc == "A1_HM" || acc == "A1_PP" || acc == "A1_VH") return "0";
  return acc == "A1_BU" ? "1" : "2";
}

bool Leased(const TFinItem* item) { return item->SpecProps().Values("BuyLease") == "Lease"; }

bool IsA(const TFinItem* item, icl::TItemClassId cls) {
  return item && item->ItemClass() && item->ItemClass()->InheritsFrom(ItemClassOf(cls));
}

bool OfEntry(const TFinItem* item, std::int32_t id) { return item->oEntry && item->oEntry->EntryID == id; }

// ANowVal of a corporation whose assets are being explored: a valuation of its shares met during
// that exploration (shares held in a circle) takes the class's price instead of exploring again.
constexpr double kExploring = -2;

}  // namespace

// A stored link alone is not enough: the product must have a core path and the model must still
// hold linked items.
bool TModelData::IsModelLinkedToRJ() const {
  return !ProdConsts[PROD_RJ].CorePath.empty() && !SpecProps.Values("FROMRJ").empty() && ModelHasRJLinkedItems;
}

bool TModelData::IsModelLinkedToGQ() const {
  return !ProdConsts[PROD_GQ].CorePath.empty() && !SpecProps.Values("FROMGQ").empty() && ModelHasGQLinkedItems;
}

// Moves each corporation across the rule boundary in whichever direction its current year calls
// for. RDTOH2019 records which side the figures are on, so a repeated call does not split them
// twice.
void TModelData::RJChangeRDTOHRules() {
  // The refundable-tax items live in the plan the application works on.
  TModelData* plan = CurrentModel ? CurrentModel : this;
  for (int i = 0; i < Participants.Count(); ++i) {
    auto* corp = dynamic_cast<TCorporation*>(Participants.Get(i));
    if (!corp) continue;
    auto* r = ItemAs<TRDTOH>(plan->FindByEntryIDOwned({kRDTOHEntry}, corp->ID));
    if (!r) continue;
    const int year = corp->GetCurrentYear(), start = corp->NewRulesStartYear();
    // Runs once when the year reaches the start year. Later calls find the flag set, move no
    // amounts and only recalculate and notify.
    if (!corp->RDTOH2019 && year >= start) {
      const double A = ValueOf(r->Cfwd), B = ValueOf(r->Refund);
      if (corp->CorpFlags.Contains(CORPF_CCPC)) {
        const double R = ValueOf(plan->FindByEntryIDOwned({kEligibleDivEntry}, corp->ID));
        double cfwd = 0, refund = 0, ecfwd = A;
        // Splits A and B between the two pools. If the inflated rate were 0.3833, A = 50000, B =
        // 20000 and R = 100000 would give ecfwd = 38330, cfwd = 11670, refund = 20000 * 11670 /
        // 100000 = 2334 and ERefund = 17666. With R = 0 the division is avoided and everything
        // goes to ECfwd and ERefund.
        if (R != 0) {
          ecfwd = std::min(A, InflateTaxValue(0.3833, 2024) * R);
          cfwd = std::max(0.0, A - ecfwd);
          refund = R > 0 ? B * cfwd / R : 0.0;
        }
        SetValueOf(r->ECfwd, ecfwd);
        SetValueOf(r->Cfwd, cfwd);
        SetValueOf(r->Refund, refund);
        SetValueOf(r->ERefund, std::max(0.0, B - refund));
      } else {
        // A and B were read before any write, so clearing Cfwd and Refund afterwards loses
        // nothing.
        SetValueOf(r->ECfwd, A);
        SetValueOf(r->ERefund, B);
        SetValueOf(r->Cfwd, 0);
        SetValueOf(r->Refund, 0);
      }
      corp->RDTOH2019 = true;
    } else if (year < start) {
      SetValueOf(r->ECfwd, 0);
      SetValueOf(r->ERefund, 0);
      // The way back does not undo the split by arithmetic: it restores the amounts kept as text
      // in RDTOH and DivRef, with 0 for a missing one. Without the flag Cfwd and Refund are still
      // the old figures and are left alone.
      if (corp->RDTOH2019) {
        SetValueOf(r->Cfwd, StrToFloatDefDot(r->SpecProps().Values("RDTOH"), 0));
        SetValueOf(r->Refund, StrToFloatDefDot(r->SpecProps().Values("DivRef"), 0));
      }
      corp->RDTOH2019 = false;
    }
    r->CalcAll();
    r->NotifyEdit();
    r->FinishEdit();
  }
}

// Recursive. An excluded item cuts off its whole subtree, while an item the party does not own
// only loses its own row and its children are still visited.
void TModelData::ExploreNWAssetsGQ(TFinItem* FinItem, TStringList& sl, TParticipant* Princ1, TParticipant* Princ2,
                                   double& Sum1, double& Sum2, std::int32_t Year, bool UseNowVal) {
  if (!FinItem || !Princ1 || FinItem->isExclude()) return;
  TFinItem* vb = FinItem->Ownership;
  auto* bank = ItemAs<TBankAccount>(FinItem);
  auto* ret = ItemAs<TRetPlan>(FinItem);
  if (bank)
    vb = FinItem;
  else if (ret)
    vb = ret->RetTotalValue;
  // vb carries the pays, hence the shares, but ownership is tested on FinItem itself. For a bank
  // account the two are the same item.
  if (vb && TFinItem::HasPays(vb) && OwnedBy(FinItem, Year, Princ1)) {
    const bool primary = FinItem->oEntry && FinItem->oEntry->EntryID == kPrimaryAccountEntry;
    double v = 0;
    if (UseNowVal) {
      // Today's value is the item's own (its value-bearing child has none of its own).
      v = primary ? vb->Value() : (Leased(FinItem) ? 0.0 : FinItem->GetNowValue(false));
    } else if (ret) {
      v = StrToFloatDefDot(vb->SpecProps().Values("CVTTL"), 0);
    } else if (primary) {
      v = Balance->FindVal("-2268", Year, Princ1->ID, 0);
    } else {
      // The US rate is applied only to this stored yearly amount; the UseNowVal branch takes
      // GetNowValue as it comes.
      v = ItemPayManualValByYear(vb, Year);
      if (bank && FinItem->SpecProps().Values("US") == "1") v *= USRate;
    }
    // A negative value passes here, unlike in ExploreNWAssetsRJ. The primary account passes even
    // at 0, so its row appears with a zero amount.
    if (v != 0 || primary) {
      // Only what a row shows counts: a debt's balance (no asset account) adds nothing.
      const TNWAccounts acc = NWAccounts(Entries(), FinItem, vb->Accounts(), "A1");
      // Each share is rounded before it is summed, so the total matches the printed rows: three
      // shares of 33.4 count as 33 each and give 99, not 100.
      const double a1 = acc.Main ? RoundToDecimals(v * FirstPayShare(vb, Princ1) / 100, 0) : 0.0;
      Sum1 += a1;
      if (acc.Main && (a1 != 0 || primary))
        sl.AddObject("A|" + acc.Main->FName + "|" + acc.Main->ID + "|" + acc.Label + "|" + Num(a1) + "|0|" +
                         AssetKind(acc.Main->ID),
                     ItemObject(FinItem));
    }
  }
  auto* bl = ItemAs<TBldLnd>(FinItem);
  for (int i = 0; i < FinItem->Children.Count(); ++i) {
    TFinItem* c = FinItem->Children.Get(i);
    // Building and Land of a TBldLnd are passed over together with everything below them; its
    // other children are walked as usual.
    if (bl && (c == bl->Building || c == bl->Land)) continue;
    ExploreNWAssetsGQ(c, sl, Princ1, Princ2, Sum1, Sum2, Year, UseNowVal);
  }
}

void TModelData::ExploreNWLiabGQ(TFinItem* FinItem, TStringList& sl, TParticipant* Princ1, TParticipant* Princ2,
                                 double& Sum1, double& Sum2, std::int32_t Year, bool UseNowVal) {
  if (!FinItem || !Princ1 || FinItem->isExclude()) return;
  if (auto* fin = ItemAs<TFinanced>(FinItem->Parent())) {
    // A debt under a TFinanced parent that has not started yet is dropped with all its children.
    // With UseNowVal a start today still counts as later.
    const bool later = UseNowVal ? fin->dtStart() >= CurDate : YearOf(fin->dtStart()) > CurYear;
    if (later) return;
  }
  const std::int32_t startYear = YearOf(FinItem->dtStart());
  // Failing this test skips only the item's own row, and the children are still walked. With
  // UseNowVal the start must lie strictly before CurDate; a TPortfolioX is let through whatever
  // its date.
  const bool considered =
      ((FinItem->dtStart() < CurDate || !UseNowVal) && startYear <= CurYear) || ItemAs<TPortfolioX>(FinItem);
  if (considered) {
    TFinItem* vb = nullptr;
    bool deductible = false;
    auto interestIn = [](const TFinItem* interest, const char* acc) {
      return interest && TEntries::AccountIn(acc, interest->Accounts());
    };
    // Insurance-secured loans are lines of credit too: the business loan is its own value.
    if (auto* bins = ItemAs<TInsBLoan>(FinItem)) {
      vb = FinItem;
      deductible = bins->InterestsDeductible;
    } else if (auto* loc = ItemAs<TLineOfCredit>(FinItem)) {
      vb = FinItem->Ownership;
      deductible = interestIn(loc->Interest, "TD_NI_I");
      if (auto* ins = ItemAs<TInsPLoan>(FinItem)) deductible = ins->InterestsDeductible;
    } else if (auto* m = ItemAs<TMortgage>(FinItem)) {
      vb = FinItem->Ownership;
      // Must come before the interest accounts and the value are read below. It also means that
      // this walk can recalculate items and is not a pure read.
      if (FinItem->SpecProps().Values("CURLIAB").empty()) m->CalcAll();
      deductible = interestIn(m->Interest, "TD_NI_I") || interestIn(vb, "L1_BU") || interestIn(vb, "L1_RP");
    } else if (ItemAs<TRevMortgage>(FinItem) || ItemAs<TCreditCard>(FinItem)) {
      vb = FinItem;
    } else if (ItemAs<TArrears>(FinItem)) {
      vb = FinItem->Ownership;
    }
    if (vb) {
      const TPay* pay = vb->PayByYear(Year);
      const double v = UseNowVal ? FinItem->GetNowValue(false) : (pay ? pay->Val() : 0.0);
      // The pay is needed even with UseNowVal, because the party's share is taken from it.
      if (v > 0 && pay && pay->Count() > 0) {
        const TNWAccounts acc = NWAccounts(Entries(), FinItem, vb->Accounts(), "L1");
        // Debts are stored negative: 200000 at a 50 percent share becomes -100000, so sums from
        // both walks can simply be added.
        const double a = -RoundToDecimals(v * pay->ShareVal(Princ1) / 100, 0);
        Sum1 += a;
        if (acc.Main && a != 0)
          sl.AddObject("L|" + acc.Main->FName + "|" + acc.Main->ID + "|" + acc.Label + "|" + Num(a) + "|0|" +
                           (deductible ? "1" : "0"),
                       ItemObject(FinItem));
      }
    }
  }
  for (int i = 0; i < FinItem->Children.Count(); ++i)
    ExploreNWLiabGQ(FinItem->Children.Get(i), sl, Princ1, Princ2, Sum1, Sum2, Year, UseNowVal);
}

void TModelData::ExplorePromNoteAndEsateFreezeLiabRJ(TStringList& sl, TStringList* spst, TParticipant* Princ1,
                                                     double& Sum1, std::int32_t Year, bool UseNowVal) {
  if (!Princ1) return;
  // Takes amount as a positive number and subtracts it, while the row text must already carry the
  // minus sign. Both lists get the same full row.
  auto add = [&](const std::string& row, double amount, TFinItem* item) {
    sl.AddObject(row, ItemObject(item));
    if (spst) spst->AddObject(row, ItemObject(item));
    Sum1 -= amount;
  };
  // The note counts only if its item is found as well, since the row has to point at one.
  const double pn = Balance->FindVal("L1_PN", Year, Princ1->ID, 0);
  if (pn > 0)
    if (TFinItem* note = FindByEntryIDOwned({-6360}, Princ1->ID))
      add("L|Promissory Note Outstanding|L1_PN|Promissory Note Outstanding|" + Num(-pn) + "|0|0", pn, note);
  const TFinItemList& shares = Balance->CorpShares;
  for (int i = 0; i < shares.Count(); ++i) {
    auto* cs = ItemAs<TCorpShare>(shares.Get(i));
    if (!cs || !cs->CrpShr || cs->CrpShr->ShareType() != SHRTYPE_PREF || !cs->isEstateFreeze()) continue;
    if (!IsItemOwnedByParty(cs, Princ1->ID)) continue;
    double v = cs->ValueInYear(Year);
    // For today's value, a class whose fEstateFreeze is not set counts only once aSell holds an
    // operation dated today or earlier; until then its value is forced to 0.
    if (UseNowVal && !cs->CrpShr->fEstateFreeze &&
        std::none_of(cs->aSell.begin(), cs->aSell.end(), [](const TPCSharesOpRec& op) { return op.Date <= CurDate; }))
      v = 0;
    if (v > 0) add("L|Preferred Shares|L1_PFS|" + cs->Name() + "|" + Num(-v) + "|0|0", v, cs);
  }
}

// Both walks add into the same sum. Assets of 500000, debts of -200000 and notes of 50000 give
// 250000. The rows land in scratch and are thrown away.
double TModelData::GetCurrentValueGQ(TTrust* Trust, std::int32_t Year) {
  if (!Trust) return 0;
  TStringList scratch;
  double sum = 0, sum2 = 0;
  for (int i = 0; i < Count(); ++i) ExploreNWAssetsGQ(Get(i), scratch, Trust, nullptr, sum, sum2, Year, true);
  for (int i = 0; i < Count(); ++i) ExploreNWLiabGQ(Get(i), scratch, Trust, nullptr, sum, sum2, Year, true);
  // Read straight from the balance, so the notes reduce the value whether or not a note item
  // exists.
  const double pn = Balance->FindVal("L1_PN", Year, Trust->ID, 0);
  if (pn > 0) sum -= pn;
  return sum;
}

// ---------------------------------------------------------------------------------------------
// Corporate plans

void TModelData::ExploreNWAssetsRJ(TFinItem* FinItem, TStringList& sl, TStringList* spst, TParticipant* Princ1,
                                   TParticipant* Princ2, double& Sum1, double& Sum2, std::int32_t FYearFrst,
                                   bool UseNowVal) {
  if (!FinItem || !Princ1 || FinItem->isExclude()) return;
  auto* bank = ItemAs<TBankAccount>(FinItem);
  auto* ret = ItemAs<TRetPlan>(FinItem);
  auto* port = ItemAs<TPortfolio>(FinItem);
  auto* shares = ItemAs<TCCShares>(FinItem);
  const bool ipp = IsA(FinItem, icl::TRJIPPContrib);
  // For these two entries the yearly amount is the first comma-separated field of the first pay's
  // props; without a comma the whole text is parsed.
  const bool propsValued = OfEntry(FinItem, -2092) || OfEntry(FinItem, -7302);
  TFinItem* vb = FinItem->Ownership;
  if (bank || propsValued || ItemAs<TInventory>(FinItem))
    vb = FinItem;
  else if (ret)
    vb = ret->RetTotalValue;
  else if (ipp)
    vb = port ? port->TotalValue : nullptr;
  // Only Princ1 is tested, so an item that fails for Princ1 gives no row even if Princ2 has a
  // share in it.
  if (vb && TFinItem::HasPays(vb) && OwnedBy(FinItem, FYearFrst, Princ1)) {
    double v = 0;
    if (UseNowVal) {
      if (Leased(FinItem))
        v = 0;
      else if (port)
        v = FinItem->Value();
      else if (shares)
        v = GetCurrentSharesValueRJ(shares, FYearFrst, nullptr);
      else
        v = FinItem->GetNowValue(false);
    } else if (propsValued) {
      const std::string& props = vb->Pays()->Get(0)->Props();
      v = StrToFloatDefDot(props.substr(0, props.find(',')), 0);
    } else if (ret) {
      v = StrToFloatDefDot(vb->SpecProps().Values("CVTTL"), 0);
    } else {
      v = ItemPayManualValByYear(vb, FYearFrst);
      if (!ipp) {
        if (OfEntry(FinItem, kPrimaryAccountEntry)) {
          v = Balance->FindVal("-2268", FYearFrst, Princ1->ID, 0);
        } else if (bank && FinItem->SpecProps().Values("US") == "1") {
          v *= USRate;
        } else if (shares && vb->oEntry) {
          // The balance's amount for this party and item replaces the manual pay value only when
          // an account date is found; otherwise the manual value stands.
          if (const TAccountDate* ad = Balance->FindAccountDate(std::to_string(vb->oEntry->EntryID), FYearFrst))
            v = ad->GetPeopleFinItemVal(Princ1->ID, vb->ItemID());
        }
      }
    }
    // Zero, negative and infinite values are dropped, so an account at -500 leaves the sums
    // unchanged.
    if (std::isfinite(v) && v > 0) {
      std::string accounts = vb->Accounts();
      if (port && accounts == "!") {
        // Only the local copy of the accounts changes. Loans below a rental property keep their
        // own accounts and are not turned into A1_RP assets.
        accounts = "A1_PF";
      } else if (ItemAs<TRentProp>(FinItem->Parent()) && !ItemAs<TLineOfCredit>(FinItem) && !ItemAs<TMortgage>(FinItem)) {
        accounts = "A1_RP";
      }
      // Only what a row shows counts: an item without an asset account (a loan's balance, say)
      // adds nothing to the sums either.
      const TNWAccounts acc = NWAccounts(Entries(), FinItem, accounts, "A1");
      double share1 = acc.Main ? FirstPayShare(vb, Princ1) : 0, share2 = acc.Main ? FirstPayShare(vb, Princ2) : 0;
      // Today's shares come from the CurrentOwnership text, resolved against Participants, and
      // replace those of the first pay.
      if (acc.Main && UseNowVal && ItemAs<TPortfolioX>(FinItem) && FinItem->Ownership) {
        TSharesList now;
        now.SetAsString(FinItem->Ownership->SpecProps().Values("CurrentOwnership"), Participants);
        share1 = now.ShareVal(Princ1);
        share2 = Princ2 ? now.ShareVal(Princ2) : 0;
      }
      // 1000 shared 60 to 40 adds 600 to Sum1 and 400 to Sum2. Without Princ2 the second amount
      // stays 0.
      const double a1 = RoundToDecimals(v * share1 / 100, 0);
      const double a2 = Princ2 ? RoundToDecimals(v * share2 / 100, 0) : 0;
      Sum1 += a1;
      Sum2 += a2;
      if (acc.Main) {
        const std::string head = "A|" + acc.Main->FName + "|" + acc.Main->ID + "|" + acc.Label + "|";
        const std::string kind = AssetKind(acc.Main->ID);
        if (a1 != 0 || a2 != 0) sl.AddObject(head + Num(a1) + "|" + Num(a2) + "|" + kind, ItemObject(FinItem));
        // spst differs from sl: its rows carry no amounts, are added even when both shares round
        // to 0, and point at vb instead of FinItem.
        if (spst) spst->AddObject(head + kind, ItemObject(vb));
      }
    }
  }
  auto* bl = ItemAs<TBldLnd>(FinItem);
  for (int i = 0; i < FinItem->Children.Count(); ++i) {
    TFinItem* c = FinItem->Children.Get(i);
    if (bl && (c == bl->Building || c == bl->Land)) continue;
    ExploreNWAssetsRJ(c, sl, spst, Princ1, Princ2, Sum1, Sum2, FYearFrst, UseNowVal);
  }
}

void TModelData::ExploreNWLiabRJ(TFinItem* FinItem, TStringList& sl, TStringList* spst, TParticipant* Princ1,
                                 TParticipant* Princ2, double& Sum1, double& Sum2, std::int32_t FYearFrst,
                                 bool UseNowVal) {
  if (!FinItem || !Princ1 || FinItem->isExclude()) return;
  if (auto* fin = ItemAs<TFinanced>(FinItem->Parent())) {
    const bool later = UseNowVal ? fin->dtStart() >= CurDate : YearOf(fin->dtStart()) > CurYear;
    if (later) return;
  }
  const bool considered = ((FinItem->dtStart() < CurDate || !UseNowVal) && YearOf(FinItem->dtStart()) <= CurYear) ||
                          ItemAs<TPortfolioX>(FinItem);
  if (considered) {
    TFinItem* vb = nullptr;
    bool deductible = false;
    // Insurance-secured loans are lines of credit too: the business loan is its own value.
    if (auto* bins = ItemAs<TInsBLoan>(FinItem)) {
      vb = FinItem;
      deductible = bins->InterestsDeductible;
    } else if (ItemAs<TLineOfCredit>(FinItem)) {
      vb = FinItem->Ownership;
      // Plain lines of credit and mortgages are marked deductible here without looking at their
      // interest accounts, unlike in ExploreNWLiabGQ.
      deductible = true;
      if (auto* ins = ItemAs<TInsPLoan>(FinItem)) deductible = ins->InterestsDeductible;
    } else if (auto* m = ItemAs<TMortgage>(FinItem)) {
      vb = FinItem->Ownership;
      if (FinItem->SpecProps().Values("CURLIAB").empty()) m->CalcAll();
      deductible = true;
    } else if (ItemAs<TRevMortgage>(FinItem) || ItemAs<TCreditCard>(FinItem)) {
      vb = FinItem;
    } else if (ItemAs<TArrears>(FinItem)) {
      vb = FinItem->Ownership;
    } else if (IsA(FinItem, icl::TCorpDebt)) {
      // The first child supplies the pays and accounts of such a debt; without children there is
      // no row.
      vb = FinItem->Children.Count() > 0 ? FinItem->Children.Get(0) : nullptr;
    }
    if (vb) {
      const TPay* pay = vb->PayByYear(FYearFrst);
      const double v = UseNowVal ? FinItem->GetNowValue(false) : (pay ? pay->Val() : 0.0);
      // Only what a row shows counts: a mortgage's descendants that are assets (an annuity, a
      // receivable) have no liability account and add nothing.
      const TNWAccounts acc = NWAccounts(Entries(), FinItem, vb->Accounts(), "L1");
      if (std::isfinite(v) && v > 0 && pay && pay->Count() > 0 && acc.Main) {
        const double a = -RoundToDecimals(v * pay->ShareVal(Princ1) / 100, 0);
        Sum1 += a;
        const std::string head = "L|" + acc.Main->FName + "|" + acc.Main->ID + "|" + acc.Label + "|";
        const std::string kind = deductible ? "1" : "0";
        if (a != 0) sl.AddObject(head + Num(a) + "|0|" + kind, ItemObject(FinItem));
        if (spst) spst->AddObject(head + kind, ItemObject(vb));
      }
    }
  }
  for (int i = 0; i < FinItem->Children.Count(); ++i)
    ExploreNWLiabRJ(FinItem->Children.Get(i), sl, spst, Princ1, Princ2, Sum1, Sum2, FYearFrst, UseNowVal);
}

// With Share the result is the value of the whole holding, without it the value of one share of
// CorpShare. The corporation comes from Share first, then from the first owner of CorpShare, and 0
// is returned if neither gives one.
double TModelData::GetCurrentSharesValueRJ(TCCShares* Share, std::int32_t Year, TCorpShare* CorpShare) {
  TParticipant* corp = Share ? Share->FindCorporation() : nullptr;
  if (!corp && CorpShare) {
    const TSharesList* owners = TFinItem::FindItemOwners(CorpShare);
    if (owners && owners->Count() > 0) corp = dynamic_cast<TParticipant*>(owners->Get(0)->Party);
  }
  if (!corp) return 0;
  TCorpShare* cls = CorpShare ? CorpShare : (Share ? Share->FindCorpShare() : nullptr);
  const auto* method = ItemAs<TCorpValue>(Balance->CorpValues.Find(corp->ID));
  const TCorpValueType type = method ? method->ValueType : CVAL_VPS;
  // Totals met again while the corporation's own assets are explored count at the price.
  const bool needsTotals = type == CVAL_ABV || type == CVAL_CABV || type == CVAL_AVG || type == CVAL_EQL;
  // Also guards the code below: a missing method gives CVAL_VPS and leaves here, so method is not
  // null further down.
  if (!cls || !cls->CrpShr || !cls->CrpShr->IsAsCommon() || type == CVAL_VPS ||
      (needsTotals && corp->ANowVal == kExploring)) {
    const double price = cls && cls->CrpShr ? cls->CrpShr->Price : 0.0;
    return Share ? price * Share->NumInDate(CurDate) : price;
  }
  const std::int32_t corpYear = corp->GetCurrentYear();
  if (needsTotals) {
    // -1 means not yet counted, kExploring means being counted, and another value is the kept
    // total. A new count happens only after the field is back at -1.
    if (corp->ANowVal == -1) {
      struct TExploring {
        TParticipant* c;
        bool done = false;
        // If the walk throws, the destructor puts -1 back; otherwise the corporation would stay
        // marked as being explored and its shares would keep counting at the price.
        ~TExploring() {
          if (!done) c->ANowVal = -1;
        }
      } guard{corp};
      corp->ANowVal = kExploring;
      TStringList scratch;
      double a = 0, a2 = 0;
      for (int i = 0; i < Count(); ++i)
        ExploreNWAssetsRJ(Get(i), scratch, nullptr, corp, nullptr, a, a2, corpYear, true);
      corp->ANowVal = a;
      guard.done = true;
    }
    if (corp->LNowVal == -1) {
      TStringList scratch;
      double l = 0, l2 = 0;
      for (int i = 0; i < Count(); ++i) ExploreNWLiabRJ(Get(i), scratch, nullptr, corp, nullptr, l, l2, corpYear, true);
      ExplorePromNoteAndEsateFreezeLiabRJ(scratch, nullptr, corp, l, corpYear, true);
      // The walks leave debts negative, so the sign is turned to keep LNowVal as a positive amount
      // for A - L.
      corp->LNowVal = -l;
    }
  }
  double N = 0, P = 0;
  for (int i = 0; i < Balance->CorpShares.Count(); ++i) {
    auto* cs = ItemAs<TCorpShare>(Balance->CorpShares.Get(i));
    if (!cs || !cs->CrpShr || !IsItemOwnedByParty(cs, corp->ID)) continue;
    if (cs->CrpShr->IsAsCommon()) N += cs->NumInYear(Year);
    const TCrpShrType t = cs->CrpShr->ShareType();
    // The range test relies on the order of the TCrpShrType values: a type inserted between the
    // two bounds would join P.
    if (t >= SHRTYPE_PREF && t <= SHRTYPE_RPREF) P += cs->NumInYear(Year) * cs->CrpShr->Price;
  }
  auto acc = [&](const char* name) { return Balance->FindVal(name, Year, corp->ID, 0); };
  // The zeros are harmless: ABV, W and NAV are still computed from them, but the types that use
  // those three are exactly the ones in needsTotals.
  const double A = needsTotals ? corp->ANowVal : 0, L = needsTotals ? corp->LNowVal : 0;
  double BV = acc("TsCVAL_BV_A") - P;
  {
    TFinItemList cash;
    FindByEntryIDOwned(&cash, {kPrimaryAccountEntry, 2232}, corp->ID, false);
    for (int i = 0; i < cash.Count(); ++i) BV += cash.Get(i)->GetNowValue(false);
  }
  // InclGdwl works in opposite ways: when set it adds an amount to BV, when not set it takes one
  // off ABV.
  if (method->InclGdwl) BV += acc("TsCVAL_BV_GW");
  double ABV = A + P;
  if (const TFinItem* div = Balance->CDivs[DIV_CASH].Find(corp->ID)) ABV += div->Value();
  if (!method->InclGdwl) ABV -= acc("TsCVAL_ABV_GW");
  const double CE = acc("TsCVAL_CE"), DFE = acc("TsCVAL_DFE");
  // A weighted mix: CE = 100000 at 40 and ABV = 200000 at 60 give 40000 + 120000 = 160000. The two
  // percentages are not forced to add up to 100.
  const double W = CE * method->ShareCE / 100 + ABV * method->ShareABV / 100;
  const double NAV = std::max(0.0, A - L);
  double K = 0;
  switch (type) {
    case CVAL_BV: K = BV; break;
    case CVAL_PTB: K = BV * method->PTBPcnt / 100; break;
    case CVAL_ABV: K = ABV; break;
    case CVAL_CE: K = CE; break;
    case CVAL_DFE: K = DFE; break;
    case CVAL_CABV: K = W; break;
    // The divisor must match the number of terms, so adding a method to the average means changing
    // the 7 too.
    case CVAL_AVG: K = (BV + BV * method->PTBPcnt / 100 + ABV + CE + DFE + W + NAV) / 7; break;
    case CVAL_EQL: K = NAV; break;
    default: K = 0; break;  // 4, 5 and anything above 10
  }
  if (auto* c = dynamic_cast<TCorporation*>(corp); c && c->RedEqByPrfSh) {
    // The yearly values are refreshed before they are read; a year without an entry leaves K as it
    // is.
    GetPreferredSharesValues(c, c->PrfSharesValues);
    if (c->PrfSharesValues.ValueExists(Year)) K -= c->PrfSharesValues.GetVal(Year);
  }
  // K is spread over all common-like shares of the corporation: K = 500000 and N = 1000 give 500 a
  // share, or 100000 for a holding of 200. With no such shares the result is 0 instead of a
  // division by zero.
  if (N == 0) return 0;
  return Share ? Share->NumInDate(CurDate) * K / N : K / N;
}

}  // namespace zq
