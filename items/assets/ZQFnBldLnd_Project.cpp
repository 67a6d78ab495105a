// The yearly projection of a building with its land: the price is split between the building and
// the land, both components take the item's ownership, purchase and rates and project themselves,
// and the item's result children become the sums of theirs, the building's allowance limited by
// the rental income.
#include <algorithm>
#include <cmath>
#include <functional>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAssetPreciable.h"
#include "items/assets/ZQFnBldLnd.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

bool PjIs(const TFinItem* Item, icl::TItemClassId No) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(No));
}

// Def covers a null item as well as text that doesn't read as a number.
double PjSpec(const TFinItem* Item, const char* Key, double Def = 0) {
  return Item ? StrToFloatDefDot(Item->SpecProps().Values(Key), Def) : Def;
}

void PjSetSpec(TFinItem* Item, const char* Key, double Value) {
  if (Item) Item->SpecProps().SetValue(Key, FloatToStrDot(Value));
}

void PjCopyPays(const TFinItem* Src, TFinItem* Dest) {
  if (Src && Dest) CopyPaysTo(Src, Dest);
}

// Adds each source pay into the target's pay of its year by party amount, or clones it.
void PjMergePay(TFinItem* Target, const TPay* Src, double NomVal) {
  TPay* t = Target->PayByYear(Src->Year());
  if (!t) {
    // With no pay for that year the target takes a copy of the source pay, payers and shares
    // included, and only its value is replaced.
    std::unique_ptr<TPay> c = Src->Clone();
    c->SetNomVal(NomVal);
    Target->AddPay(std::move(c));
    return;
  }
  const double srcSum = Src->Sum();
  for (int i = 0; i < Src->Count(); ++i) {
    const TPayer* p = Src->Get(i);
    if (!p->Party) continue;
    // Shares are weighed against their own sum, so they need not add up to 100. NomVal 900 with
    // shares of 60 and 40 adds 540 and 360. A sum of 0 adds nothing, and the portion of a payer
    // without a party is dropped.
    const double part = srcSum == 0 ? 0 : NomVal * p->Share / srcSum;
    t->AddPartyAbsNomVal(p->Party, false, part);
  }
}

void PjMergePays(const TFinItem* Src, TFinItem* Target) {
  if (!Src || !Target) return;
  for (int i = 0; i < Src->Pays()->Count(); ++i) PjMergePay(Target, Src->Pays()->Get(i), Src->Pays()->Get(i)->NomVal());
}

void PjSum(TFinItem* a, TFinItem* b, TFinItem* sum) {
  if (sum) TFinItem::SumItems(a, b, sum);
}

void PjSetAccountsTree(TFinItem* Item, bool FromEntry) {
  if (!Item) return;
  // The qualified call goes past any override in the item's class. Without FromEntry the accounts
  // of the whole tree are emptied.
  Item->TFinItem::SetAccounts(FromEntry && Item->oEntry ? Item->oEntry->Accounts : std::string());
  for (TFinItem* c : Item->Children) PjSetAccountsTree(c, FromEntry);
}

// The building-and-land item a transfer record passes to: the model's item of the record's item
// ID; nil unless it is a building with its land.
TBldLnd* PjReceiver(TModelData* md, const TBenef* Rec) {
  if (!Rec || Rec->DspItemID == 0 || !md) return nullptr;
  TFinItem* it = md->FindByID(Rec->DspItemID, true);
  return PjIs(it, icl::TBldLnd) ? ItemAs<TBldLnd>(it) : nullptr;
}

// Two share-list texts added party by party.
std::string PjSumListTexts(TModelData* md, const std::string& a, const std::string& b) {
  if (!md) return std::string();
  TSharesList la, lb, sum;
  la.SetAsString(a, md->Participants);
  lb.SetAsString(b, md->Participants);
  TSharesList::SumLists(&la, &lb, sum);
  return sum.AsString();
}

// In these lists Share holds an amount rather than a percentage. A party that is not in the list
// has 0.
double PjPartAmount(TModelData* md, const TFinItem* Item, const char* Key, const TParty* Party) {
  if (!md || !Item) return 0;
  TSharesList l;
  l.SetAsString(Item->SpecProps().Values(Key), md->Participants);
  const TPayer* p = l.Find(Party);
  return p ? p->Share : 0;
}

}  // namespace

// Runs the whole projection anew, in an order that matters: clear the results, calculate income
// without allowance, project both parts, sum them into the item, limit the allowance, then
// calculate income again. It ends by handing values to receiving buildings and filling the
// expenses without rent.
void TBldLnd::ApplyRate() {
  AdjustIncomeAndExpensesChildrenStartDateForTfansferredEntries();
  const TDateTime today = ToFinDate(TDateTime(CurDate));
  const std::int32_t startYear = YearOf(dtStart());
  const TProduct prod = md ? md->Product() : PROD_KX;

  // The item's disposition; in the trust product its distribution stands in for a missing one.
  TBenef disp;
  bool hasDisp = false;
  if (!SpecProps().Values("DSP").empty()) {
    DecodeDisp(&disp, -1);
    hasDisp = true;
  }
  if (prod == PROD_GQ && (!hasDisp || disp.DspType == DSPNONE) && !SpecProps().Values("GQDISTR").empty()) {
    DecodeDistr(&disp);
    hasDisp = true;
  }

  // The purchase keeps its first pay; a transferred or converted item keeps the one it was given.
  if (BuySell) {
    if (BuySell->Pays()->Count() > 1) BuySell->ClearPays(1);
    const auto& sp = SpecProps();
    if (sp.Values("TransferredFromGQ") != "1" && sp.Values("TransferredFromRJ") != "1" &&
        sp.Values("TransferredFromKX") != "1" && !IsConversedFrom())
      BuySell->CreateDefPays(startYear);
  }
  // The merges below add to pays that already exist, so results left from the last run would be
  // counted twice.
  for (TFinItem* c : {BuyTrans, Sell, CG, DeemedCG, DeemedCCAR, CGLoss, fSellEst, EstCG, Donate, DonCG, Bequest,
                      JTWROS, JTWROS1, Beneficiaries, Beneficiaries1, EstUS, CCA, DONCCACG, DONCCAR, CCACG, CCAR,
                      MinTax, Book, ACB, TransferTax, LandTransferTax})
    if (c) c->ClearPays();

  // First pass of the income: the taxable income before any allowance limits the building's.
  CalcIncome();
  CalculateLTT();
  SetConversionDate(ConversionDate());
  // The parts carry their entries' accounts while they project themselves; they are emptied again
  // before the item sets its own.
  PjSetAccountsTree(Land, true);
  PjSetAccountsTree(Building, true);

  // The parts take the item's beneficiaries and disposition. A transfer record of the land
  // carries it at cost unless the gain is realised; the building always goes at market value.
  // A transfer to another building with its land passes each part to that item's same part.
  auto treat = [&](TBenef* c, bool isBuilding) {
    const TDspType k = c->DspType;
    const bool atCost = k == DSPTRANSTRUST || k == DSPTRANSCORP || k == DSPTRANSIND || k == DSPTRANSPRTSHP ||
                        k == DSPDISTRIB;
    // -2 carries the land at cost, -1 takes market value. A land transfer with DspCG set therefore
    // gets -1, as the building does in every case.
    c->DspVal = !isBuilding && atCost && !c->DspCG ? -2 : -1;
    if (Sandboxed()) return;
    if (k == DSPTRANSCORP || k == DSPGIVEBUSBUILD) {
      TBldLnd* to = PjReceiver(md, c);
      TAsset* part = !to ? nullptr : isBuilding ? static_cast<TAsset*>(to->Building) : static_cast<TAsset*>(to->Land);
      c->DspItem = nullptr;  // found again by its ID
      // The record named the whole receiving item; the part's copy must name the matching part, or
      // 0 when there is no such receiver.
      c->DspItemID = part ? part->FItemID : 0;
    } else {
      c->DspItem = nullptr;
      c->DspItemID = 0;
    }
  };
  auto passOn = [&](TAsset* part, bool isBuilding) {
    if (!part) return;
    if (part->Ownership && Ownership) {
      // The records are copied because treat changes them, and the item's own must stay as they
      // are. They reach the part as text, which StrToBenefs reads back into records.
      TBenefList copies;
      if (TBenefList* act = Ownership->BenefsAct())
        for (int i = 0; i < act->Count(); ++i) {
          auto c = std::make_unique<TBenef>();
          c->Assign(act->Get(i));
          treat(c.get(), isBuilding);
          copies.Add(c.release());
        }
      part->Ownership->SpecProps().SetValue("Benef", BenefsToStrX(&copies));
      ClearBenefs(&copies);
      part->Ownership->StrToBenefs(true, false);
    }
    if (hasDisp) {
      TBenef c;
      c.Assign(&disp);
      treat(&c, isBuilding);
      part->EncodeDistr(&c);
    } else {
      part->EncodeDistr(nullptr);
    }
    // A distribution has already reached the part through EncodeDistr, so its disposition is
    // emptied; otherwise the item's disposition is copied.
    if (hasDisp && (disp.DspType == DSPDISTRIB || disp.DspType == DSPDONDISTRIB))
      part->EncodeDisp(nullptr, -1, 0);
    else
      part->CopyDSPBenef(this);
    if (part->Ownership && Ownership) part->Ownership->SetIsJTWROS(-1, Ownership->GetIsJTWROS(-1));
  };
  passOn(Land, false);
  passOn(Building, true);

  // The price split between the building and the land.
  double b = std::round(PjSpec(this, "CostBP") * fValue / 100);
  if (!SpecProps().Values("InitCostBP").empty()) b = std::round(PjSpec(this, "InitCostBP") * fValue / 100);
  if (SpecProps().Values("TransferredFromKX") == "1" && Building && !Building->SpecProps().Values("CurValApp").empty())
    b = PjSpec(Building, "CurValApp");

  auto component = [&](TAsset* part, double value) {
    if (!part) return;
    bool keepCur = true;
    // True when there is no CurVal or when it lies less than 2 from the calculated CurValC. Such a
    // CurVal is deleted below once the purchase date has passed; one further away was set apart
    // from the calculation and stays.
    if (!part->SpecProps().Values("CurVal").empty())
      keepCur = std::fabs(PjSpec(part, "CurValC") - PjSpec(part, "CurVal")) < 2;
    // An item received by transfer keeps the part values it was given by AdjustReceivingBldLnd.
    if (FTransFromID == 0) part->SetValue(value);
    if (part->Ownership) part->Ownership->SetValue(part->Value());
    PjCopyPays(BuySell, part->BuySell);
    if (today > dtStart() && keepCur)
      if (const int k = part->SpecProps().IndexOfName("CurVal"); k >= 0) part->SpecProps().Delete(k);
    if (part->BuySell) PjSetSpec(part->BuySell, "BUY", part->Value());
    if (part->BuySell && BuySell) part->BuySell->SpecProps().SetValue("CG", BuySell->SpecProps().Values("CG"));
    if (part->Ownership && Ownership) {
      part->Ownership->ClearPays();
      if (Ownership->Pays()->Count() > 0) {
        part->Ownership->AddPay(Ownership->Pays()->Get(0)->Clone());
        // The part's ownership spreads that pay over its years.
        const double v = part->Ownership->Value();
        // CreateDefPays has to work from the copied pay's amount, so the ownership's value is
        // changed for that call and restored afterwards.
        part->Ownership->SetValue(part->Ownership->Pays()->Get(0)->NomVal());
        part->Ownership->CreateDefPays(part->Ownership->Pays()->Get(0)->Year());
        part->Ownership->SetValue(v);
      }
    }
  };
  // The land takes the remainder of the price, so the two parts add up to it apart from rounding.
  component(Land, std::round(fValue - b));
  if (Land) PjCopyPays(Rate, Land->Rate);
  component(Building, RoundToDecimals(b, 0));
  if (Building) {
    Building->SpecProps().SetValue("Class", SpecProps().Values("Class"));
    // Repair and improvement additions of the item's children become the building's additions.
    if (Building->Additions) {
      // The additions are built up afresh from the children; without the clearing each projection
      // would add them again.
      Building->Additions->ClearPays();
      std::function<void(TFinItem*)> walk = [&](TFinItem* p) {
        for (TFinItem* c : p->Children) {
          if (c == Land || c == Building || c->isExclude()) continue;
          if (c->oEntry && c->oEntry->EntryType && c->oEntry->EntryType->ID == 54)
            for (int i = 0; i < c->Pays()->Count(); ++i) {
              TPay* pay = c->Pays()->Get(i);
              const double v = pay->Val();
              // Zero and negative amounts are passed over.
              if (!(v > 0)) continue;
              TPay* add = Building->Additions->PayByYear(pay->Year());
              if (!add) add = NewItemPay(Building->Additions, pay->Year(), false, 0);
              add->SetNomVal(add->NomVal() + v);
              const std::string props = add->Props();
              const double first = StrToFloatDefDot(props.substr(0, props.find(',')), 0);
              add->SetProps(FloatToStrDot(first + v * PjSpec(c, "AdditionLimit", 100) / 100));
            }
          // Goes on below a child that supplied additions itself, so nested ones are found too. An
          // excluded child closes off its subtree.
          walk(c);
        }
      };
      walk(this);
    }
    if (BRate) PjCopyPays(BRate, Building->Rate);
  }

  // The components project themselves as assets on the news of their ownership; they do not
  // post, the item does.
  if (Land && Land->Ownership) Land->Ownership->NotifyEdit();
  if (Building && Building->Ownership) Building->Ownership->NotifyEdit();
  for (TFinItem* c : Children)
    if (c->oEntry && c->oEntry->EntryID == 2213)
      if (auto* o = dynamic_cast<TFinanced*>(c)) o->ApplyRate();
  PjSetAccountsTree(Land, false);
  PjSetAccountsTree(Building, false);
  // In this product the building's ACB keeps its accounts although the rest of the tree was just
  // emptied.
  if (md && md->Product() == PROD_RJ && Building && Building->ACB && Building->ACB->oEntry)
    Building->ACB->TFinItem::SetAccounts(Building->ACB->oEntry->Accounts);
  SetAccounts();

  // The sums into the item.
  TAsset* l = Land;
  TAsset* d = Building;
  if (BuySell && l && d && l->BuySell && d->BuySell) BuySell->SetValue(l->BuySell->Value() + d->BuySell->Value());
  if (Ownership && l && d && l->Ownership && d->Ownership)
    PjSetSpec(Ownership, "COSTBASE", PjSpec(l->Ownership, "COSTBASE") + PjSpec(d->Ownership, "COSTBASE"));
  if (Ownership && l && d && l->Ownership && d->Ownership)
    Ownership->SpecProps().SetValue("COSTBASES", PjSumListTexts(md, l->Ownership->SpecProps().Values("COSTBASES"),
                                                                d->Ownership->SpecProps().Values("COSTBASES")));
  if (l && d) {
    PjSetSpec(this, "DSPVAL", PjSpec(l, "DSPVAL") + PjSpec(d, "DSPVAL"));
    PjSetSpec(this, "DSPVALTD", PjSpec(l, "DSPVALTD") + PjSpec(d, "DSPVALTD"));
    for (const char* k : {"DSPVALS", "DSPVALSTD"})
      SpecProps().SetValue(k, PjSumListTexts(md, l->SpecProps().Values(k), d->SpecProps().Values(k)));
  }
  if (Ownership) {
    // Rebuilt from the parts, because the pays so far served as the pattern copied into them.
    Ownership->ClearPays();
    if (l) PjMergePays(l->Ownership, Ownership);
    if (d) PjMergePays(d->Ownership, Ownership);
    if (l && l->Ownership)
      for (int i = 0; i < Ownership->Pays()->Count(); ++i) {
        TPay* p = Ownership->Pays()->Get(i);
        if (TPay* lp = l->Ownership->PayByYear(p->Year())) {
          const double nom = p->NomVal();
          // Assign takes over the land's pay in full, so the summed value is saved and set again.
          // Land of 200,000 and a building of 300,000 give the land's payers on a pay of 500,000.
          p->Assign(lp);
          p->SetNomVal(nom);
        }
      }
  }
  if (Book && l && d) PjSum(l->Book, d->Book, Book);

  // The allowance of the asset children, limited by the first-pass taxable income.
  if (CCA)
    for (TFinItem* c : Children) {
      auto* a = PjIs(c, icl::TAsset) ? ItemAs<TAsset>(c) : nullptr;
      if (!a || c->isExclude()) continue;
      if (a->CCA)
        for (int i = 0; i < a->CCA->Pays()->Count(); ++i) {
          TPay* src = a->CCA->Pays()->Get(i);
          // The limit is the first-pass taxable income of the year; without a TotalIncome child
          // the allowance isn't limited by income.
          const double t = TotalIncome ? ItemPayNomValByYear(TotalIncome, src->Year()) : src->NomVal();
          double v = src->NomVal();
          if (TPay* have = CCA->PayByYear(src->Year())) {
            // Assets share one limit and the earlier child is served first. With income of 10,000
            // and 7,000 already merged, an allowance of 5,000 is cut to 3,000. In a loss year
            // nothing is allowed.
            if (t < have->NomVal() + v) v = MaxZero(t - have->NomVal());
          } else if (v > t) {
            v = MaxZero(t);
          }
          PjMergePay(CCA, src, v);
        }
      if (DONCCACG && a->DONCCACG) PjMergePays(a->DONCCACG, DONCCACG);
      if (DONCCAR && a->DONCCAR) PjMergePays(a->DONCCAR, DONCCAR);
    }
  if (l && d) {
    // A CurVal that survived the projection goes before the calculated CurValC.
    const double lc = l->SpecProps().Values("CurVal").empty() ? PjSpec(l, "CurValC") : PjSpec(l, "CurVal");
    const double dc = d->SpecProps().Values("CurVal").empty() ? PjSpec(d, "CurValC") : PjSpec(d, "CurVal");
    PjSetSpec(this, "CurVal", lc + dc);
    PjSetSpec(this, "CV", PjSpec(l, "CV") + PjSpec(d, "CV"));
    PjSum(l->Beneficiaries, d->Beneficiaries, Beneficiaries);
    PjSum(l->Beneficiaries1, d->Beneficiaries1, Beneficiaries1);
    PjSum(l->Bequest, d->Bequest, Bequest);
    if (BuySell && l->BuySell && d->BuySell) {
      // A received item has no purchase of its own to sum, so its purchase pays are cleared,
      // except in the trust product, where they stay.
      if (FTransFromID != 0) {
        if (!md || md->Product() != PROD_GQ) BuySell->ClearPays();
      } else {
        PjSum(l->BuySell, d->BuySell, BuySell);
      }
    }
    PjSum(l->Donate, d->Donate, Donate);
    PjSum(l->JTWROS, d->JTWROS, JTWROS);
    PjSum(l->JTWROS1, d->JTWROS1, JTWROS1);
    PjSum(l->BuyTrans, d->BuyTrans, BuyTrans);
    PjSum(l->Sell, d->Sell, Sell);
    PjSum(l->fSellEst, d->fSellEst, fSellEst);
    PjSum(l->EstUS, d->EstUS, EstUS);
    PjSum(l->CG, d->CG, CG);
    PjSum(l->CGLoss, d->CGLoss, CGLoss);
    PjSum(l->DeemedCG, d->DeemedCG, DeemedCG);
    PjSum(l->DeemedCCAR, d->DeemedCCAR, DeemedCCAR);
    PjSum(l->DonCG, d->DonCG, DonCG);
    PjSum(l->EstCG, d->EstCG, EstCG);
    if (ACB && l->ACB && d->ACB) PjSum(l->ACB, d->ACB, ACB);
  }

  // Second pass with the merged allowance.
  CalcIncome();

  // Financing interest of years with a taxable loss.
  if (MinTax && TotalIncome) {
    std::function<void(TFinItem*)> walk = [&](TFinItem* p) {
      for (TFinItem* c : p->Children) {
        if (c->isExclude()) continue;
        if (PjIs(c, icl::TMortgage))
          if (TFinItem* in = ItemAs<TMortgage>(c)->Interest)
            for (int i = 0; i < in->Pays()->Count(); ++i) {
              TPay* pay = in->Pays()->Get(i);
              // Reads the second-pass income, so a year that turns negative only through the
              // allowance counts as well. Mortgages are found at any depth below children that are
              // not excluded.
              if (ItemPayValByYear(TotalIncome, pay->Year()) < 0) MergePayIntoItem(MinTax, pay, true);
            }
        walk(c);
      }
    };
    walk(this);
  }
  // The receiving buildings of the transfers take the parts' values.
  if (hasDisp) {
    // A disposition of the item takes precedence; the ownership's beneficiaries are served only
    // when there is none.
    AdjustReceivingBldLnd(&disp);
  } else if (Ownership) {
    if (TBenefList* act = Ownership->BenefsAct())
      for (int i = 0; i < act->Count(); ++i) AdjustReceivingBldLnd(act->Get(i));
  }
  if (l && d) {
    PjSetSpec(this, "GIVEALLCG", PjSpec(l, "GIVEALLCG") + PjSpec(d, "GIVEALLCG"));
    PjSetSpec(this, "TRANSALLCG", PjSpec(l, "TRANSALLCG") + PjSpec(d, "TRANSALLCG"));
  }

  // The expenses of the years without rent.
  auto noRent = [&](TFinItem* src, TFinItem* target, bool byVal) {
    if (!src || !target) return;
    for (int i = 0; i < src->Pays()->Count(); ++i) {
      TPay* p = src->Pays()->Get(i);
      // A year with any rent is left out. Without a GrossIncome child every year counts as one
      // without rent.
      if (GrossIncome && ItemPayValByYear(GrossIncome, p->Year()) != 0) continue;
      const double v = byVal ? p->Val() : p->NomVal();
      // Several sources may feed one target, as with two mortgages in the same year, so amounts
      // add up; this is why the targets are cleared first.
      if (TPay* t = target->PayByYear(p->Year())) {
        t->SetNomVal(t->NomVal() + v);
      } else {
        std::unique_ptr<TPay> c = p->Clone();
        c->SetNomVal(v);
        target->AddPay(std::move(c));
      }
    }
  };
  for (TFinItem* c : {PropertyTaxesNoRent, RepairsOtherDecoratingNoRent, OperatingExpensesNoRent,
                      DeductibleInterestNoRent, CCANoRent})
    if (c) c->ClearPays();
  noRent(PropertyTaxes, PropertyTaxesNoRent, false);
  for (TFinItem* c : Children)
    if (c->oEntry && (c->oEntry->EntryID == 12 || c->oEntry->EntryID == 17 || c->oEntry->EntryID == 2))
      if (auto* a = ItemAs<TAsset>(c)) noRent(a->Additions, RepairsOtherDecoratingNoRent, false);
  noRent(OperatingExp, OperatingExpensesNoRent, false);
  for (TFinItem* c : Children)
    if (PjIs(c, icl::TMortgage)) noRent(ItemAs<TMortgage>(c)->Interest, DeductibleInterestNoRent, true);
  noRent(CCA, CCANoRent, false);

  if (md && md->Product() == PROD_KX) CalculateLTTonWill();
  AdjustWindUpAction();
}

// Writes directly into another item of the model, which is why a sandboxed run must not get past
// this check. A record without a receiver, or one that names this item itself, changes nothing.
void TBldLnd::AdjustReceivingBldLnd(const TBenef* Rec) {
  if (Sandboxed() || !Rec) return;
  TBldLnd* to = PjReceiver(md, Rec);
  if (!to || to == this) return;
  to->SetName(FName);
  if (to->BuySell) {
    // The date is taken out of this item's form and into the receiver's. The purchase moves to the
    // transfer date and its end stays.
    to->BuySell->ShiftDate(to->ToFinDate(FromFinDate(Rec->DspDate())), to->BuySell->dtEnd(), nullptr, false);
    if (BuySell)
      for (const char* k : {"PostalCode", "CG"}) to->BuySell->SpecProps().SetValue(k, BuySell->SpecProps().Values(k));
  }
  to->SetUS(US());
  double lc = 0, lv = 0, bc = 0, bv = 0;
  // A record with a participant takes that party's amounts from the parts' lists: DSPVALS as cost
  // and DSPVALSTD as value.
  if (Rec->Participant) {
    lc = PjPartAmount(md, Land, "DSPVALS", Rec->Participant);
    lv = PjPartAmount(md, Land, "DSPVALSTD", Rec->Participant);
    bc = PjPartAmount(md, Building, "DSPVALS", Rec->Participant);
    bv = PjPartAmount(md, Building, "DSPVALSTD", Rec->Participant);
  } else {
    lv = Land ? PjSpec(Land->Ownership, "TRANSASSETVAL") : 0;
    bv = Building ? PjSpec(Building->Ownership, "TRANSASSETVAL") : 0;
    // These two transfers keep a cost apart from the value; for the others cost and value are the
    // same.
    if (Rec->DspType == DSPTRANSCORP || Rec->DspType == DSPGIVEBUSBUILD) {
      lc = Land ? PjSpec(Land->Ownership, "TRANSASSETVALCB") : 0;
      bc = Building ? PjSpec(Building->Ownership, "TRANSASSETVALCB") : 0;
    } else {
      lc = lv;
      bc = bv;
    }
  }
  // Cost goes into the cost base and value into the purchase, so the receiver's part can start
  // with a gain built in: cost 200,000 and value 300,000 differ by 100,000.
  auto receive = [](TAsset* part, double cost, double value) {
    if (!part) return;
    part->FTransCB = cost;
    PjSetSpec(part->Ownership, "COSTBASES", cost);
    PjSetSpec(part->BuySell, "BUY", value);
    if (part->BuySell) part->BuySell->SetValue(value);
    part->SetValue(value);
  };
  receive(to->Land, lc, lv);
  receive(to->Building, bc, bv);
  if (to->Building) {
    PjSetSpec(to->Building, "TaxACB", bc);
    double trCCA = 0;
    // Earlier allowance is passed on when cost and value differ. It sums the years before the
    // building's last one; that last year itself is left out.
    if (bc != bv && Building && Building->CCA)
      for (int i = 0; i < Building->CCA->Pays()->Count(); ++i)
        if (const TPay* p = Building->CCA->Pays()->Get(i); p->Year() < YearOf(Building->dtEnd())) trCCA += p->NomVal();
    PjSetSpec(to->Building, "TrCCA", trCCA);
  }
  to->FTransCB = lc + bc;
  const double v = lv + bv;
  to->SetValue(v);
  PjSetSpec(to->BuySell, "BUY", v);
  // Gives the receiver's own projection the same split: a building of 300,000 in a total of
  // 500,000 makes 60. A total of 0 gives 0 and avoids the division.
  PjSetSpec(to, "CostBP", v == 0 ? 0 : bv / v * 100);
  to->SpecProps().SetValue("Class", SpecProps().Values("Class"));
  // Comes last, so that whatever the edit sets off finds the receiver's values complete.
  if (to->BuySell) to->BuySell->NotifyEdit();
}

}  // namespace zq
