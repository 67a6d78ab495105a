#include "items/assets/ZQFnRentProp.h"

#include <algorithm>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/assets/ZQFnAssetPreciable.h"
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

void TRentProp::AfterChildEdit(TFinItem* FinItem) {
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
  const std::string pay = SpecProps().Values("Class") != "0" ? "1" : "0";
  SpecProps().SetValue("PayCGConv", pay);
  for (TAsset* part : {static_cast<TAsset*>(Land), static_cast<TAsset*>(Building)})
    if (part) {
      part->SetConversionDate(Value);
      part->SpecProps().SetValue("PayCGConv", pay);
    }
}

double TRentProp::GetFinDeductInterestForYear(TFinItem* Interest, std::int32_t Year) {
  double r = TBldLnd::GetFinDeductInterestForYear(Interest, Year);
  const TDateTime c = ConversionDate();
  if (!Interest || c == 0 || YearOf(c) != Year || !Interest->Parent() || !Interest->oEntry) return r;
  const std::string id = std::to_string(Interest->oEntry->EntryID);
  for (TFinItem* s : Interest->Parent()->Children)
    if (s != Interest && s->SpecProps().Values("RPConvItemID") == id && s->SpecProps().Values("RP") == "1")
      r = ItemPayValByYear(s, Year);
  return r;
}

void TRentProp::ApplyConversionDate() {
  const TDateTime c = ConversionDate();
  if (c == 0 || c >= fdtEnd || SpecProps().Values("PayCGConv") != "1") return;
  if (TFinItem* est = fSellEst) est->ClearPays();
  // The conversion year's taxable income, cut at the change of use.
  const std::int32_t y = YearOf(c);
  TRentPropIncYear rec;
  CalcYearIncome(y, rec, false, true);
  if (TPay* p = TotalIncome ? TotalIncome->PayByYear(y) : nullptr) {
    p->Clear();
    AddPayersToYearPay(rec.TAX, TotalIncome, y, 1);
    double sum = 0;
    for (int k = 0; k < p->Count(); ++k) sum += p->Get(k)->Share;
    p->SetNomVal(sum);
    for (int k = 0; k < p->Count(); ++k) p->Get(k)->Share = sum == 0 ? 0 : p->Get(k)->Share / sum * 100;
  }
  if (ACB) {
    ACB->SetdtStart(fdtStart);
    ACB->SetdtEnd(EncodeDate(y - 1, 12, 31));
    ACB->ClearPaysFromYear(y);
    if (YearOf(fdtStart) > 0) ACB->ClearPaysFromYearToYear(0, YearOf(fdtStart) - 1);
  }
}

void TRentProp::SetCorporateAccounts() {
  if (!md || md->Product() != PROD_RJ || !oEntry) return;
  TParticipant* p = md->GetParticipantByID(GetPartyId());
  if (!p) return;
  const auto* corp = dynamic_cast<const TCorporation*>(p);
  const bool small = (p->fRelStatus == 150 ? (corp ? corp->NumEmpl() : 0) : 0) <= 5;
  const bool other = p->fRelStatus == 160;
  const std::int32_t id = oEntry->EntryID;
  if (id == 1080)
    for (TFinItem* c : {TotalIncome, CCA})
      if (c) {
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
    if (conv != 0 && conv > fdtStart && conv < fdtEnd)
      GrossIncome->ShiftDate(GrossIncome->dtStart(), EncodeDate(YearOf(conv), MonthOf(conv), 1) - 1, nullptr, false);
    else
      GrossIncome->ShiftDate(fdtStart, fdtEnd, nullptr, false);
  }
  SpecProps().SetValue("OldConversionDate", FloatToStrDot(double(conv)));
  if (IsConversedFrom() && md)
    if (auto* home = ItemAs<TAsset>(md->FindByID(StrToIntDef(SpecProps().Values("ConversedFromID"), 0), true));
        home && home != this) {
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
  if ((prod == PROD_RJ || prod == PROD_GQ) && CCA && TotalIncome && id != 1 && id != 612)
    for (int i = 0; i < CCA->Pays()->Count(); ++i)
      if (ItemPayValByYear(TotalIncome, CCA->Pays()->Get(i)->Year()) < 0) CCA->Pays()->Get(i)->SetNomVal(0);
  if (prod == PROD_KX && TransInFromCorp && SpecProps().Values("TransferredFromRJ") == "1") {
    TPay* p = NewItemPay(TransInFromCorp, YearOf(fdtStart), false, StrToFloatDefDot(SpecProps().Values("BUY"), 0));
    if (TPay* own = Ownership ? Ownership->PayByYear(YearOf(fdtStart)) : nullptr)
      for (int k = 0; k < own->Count(); ++k) p->AddShare(own->Get(k)->Party, own->Get(k)->Share);
  }
}

}  // namespace zq
