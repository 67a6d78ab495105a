// Preparing a plan model for an exchange with the online service or another model, and keeping
// earlier values of plan settings around a trial calculation.
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "items/corporate/ZQFnCDiv.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

const std::string kImportFileName = "FinItems.dat";

// A simple item that the web import replaces: of a low item type, not exported as complex.
bool ReplacedByImport(TModelData& md, TFinItem* Item) {
  return Item->Entry() && Item->Entry()->I_T < 5 && !Item->ComplexExportToZOLT() &&
         md.CanDeleteItem(Item, true);
}

void MarkForImport(TFinItem* Item) {
  if (!Item->ComplexExportToZOLT()) return;
  Item->ToBeDeletedAfterWebImport = true;
  for (TFinItem* child : Item->Children) MarkForImport(child);
}

// Entries whose items can be restored from a copied model.
bool RestorableEntry(const TEntry* e) {
  if (!e) return false;
  switch (e->I_T) {
    case 5: return e->I_A != 0;
    case 6: return e->I_A != 1 && e->I_A != 5 && e->I_A != 6;
    case 8: return e->EntryID != 1444;
    case 9: return true;
    default: return false;
  }
}

void CollectDescendants(TFinItem* Item, std::vector<TFinItem*>& Out) {
  for (int i = Item->Children.Count() - 1; i >= 0; --i) {
    TFinItem* child = Item->Children.Get(i);
    Out.push_back(child);
    CollectDescendants(child, Out);
  }
}

// Copies one item of the copied model into Target, owned by Target's parties with the owners'
// web identifiers; nothing when none of the owners has such a party.
void RestoreItem(TModelData& Target, TFinItem* Item) {
  if (!RestorableEntry(Item->Entry())) return;
  TSharesList owners;
  if (const TSharesList* old = TFinItem::FindItemOwners(Item))
    for (int i = 0; i < old->Count(); ++i) {
      const TPayer* share = old->Get(i);
      const auto* party = dynamic_cast<const TParticipant*>(share ? share->Party : nullptr);
      if (!party) continue;
      TParticipant* match = Target.GetParticipantByWebPartyID(party->WebPartyID);
      if (!match) {
        // The second way: a party that is not linked to the online service (web ID -1).
        match = Target.GetParticipantByWebPartyID(party->ID);
        if (match && match->WebPartyID != -1) match = nullptr;
      }
      if (match) owners.AddShare(match, share->Share);
    }
  if (owners.Count() == 0) return;
  // The clone is made in Target, so that it takes Target's next item IDs and enters its indexes.
  TFinItem* clone = Target.Add(Item->Clone(&Target, false));
  std::vector<TFinItem*> tree{clone};
  CollectDescendants(clone, tree);
  for (TFinItem* fi : tree) {
    fi->md = &Target;
    // The clone and the items with owner lists of their own take the matched owners (the copy
    // mapped the owners by ID, which names other parties here); items that follow their parent's
    // owners keep doing so.
    if (fi != clone && !fi->ItemOwners) continue;
    fi->ItemOwners = std::make_unique<TItemOwners>();
    for (int i = 0; i < owners.Count(); ++i) fi->ItemOwners->AddShare(owners.Get(i)->Party, owners.Get(i)->Share);
  }
}

std::string OldTaxBracketKey(const TParticipant* P) { return "OLDTAXBR" + std::to_string(P->ID); }
std::string OldOASOptKey(const TParticipant* P) { return "OLDOASOPT" + std::to_string(P->ID); }

// One dividend item of the corporation set up for the automatic withdrawal: annual frequency when
// Annual; its automatic withdrawal or its rows of the calculation years by its kind. Nothing for
// an item that is no dividend.
void ImpPrepareDivForAutoWD(TFinItem* Div, bool Annual, std::int32_t AutoWDFromYear, std::int32_t AutoWDToYear,
                            std::int32_t CalcFromYear, std::int32_t CalcToYear) {
  auto* d = ItemAs<TCDiv>(Div);
  if (!d) return;
  if (Annual) d->Frequency = FREG_ANN;
  switch (d->DivType) {
    case DIV_CDA:
    case DIV_GRIP:
    case DIV_LRIP:
    case DIV_CASH:
    case DIV_CASH_SH:
      d->AutoWD = true;
      d->AutoWDYearFrom = AutoWDFromYear;
      d->AutoWDYearTo = AutoWDToYear;
      break;
    case DIV_CASH_PN:
    case REDEM_CASH_PN:
      d->ClearCDivPaysForYears(CalcFromYear, CalcToYear);
      d->InpType = CDivINP_MAN;
      break;
    default:
      break;
  }
}

}  // namespace

void TModelData::PrepareForImport() {
  struct TFlag {
    TFlag() { PreparingForImport = true; }
    ~TFlag() { PreparingForImport = false; }
  } flag;
  auto offer = [this](TFinItem* item) {
    if (ReplacedByImport(*this, item)) DeleteFinItemX(item, true, false);
  };
  for (int i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;
    TFinItem* item = Get(i);
    if (item->Entry() && item->Entry()->EntryID == 487)
      for (int c = item->Children.Count() - 1; c >= 0; --c)
        if (c < item->Children.Count()) offer(item->Children.Get(c));
    offer(item);
  }
  for (int i = 0; i < Count(); ++i) MarkForImport(Get(i));
}

void TModelData::DeleteAfterItemsImport() {
  for (int i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;
    TFinItem* item = Get(i);
    if (item->ToBeDeletedAfterWebImport) {
      DeleteFinItemX(item, true, true);
      continue;
    }
    for (int c = item->Children.Count() - 1; c >= 0; --c)
      if (c < item->Children.Count() && item->Children.Get(c)->ToBeDeletedAfterWebImport)
        DeleteFinItemX(item->Children.Get(c), true, true);
  }
}

void TModelData::PrepareForMSReports() {
  RefreshNowValues();
  ClearTaxOptimizationOptionsCalculated();
}

void TModelData::PrepareTCDivToAutoWD(TCorporation* Corporation, std::int32_t AutoWDFromYear,
                                      std::int32_t AutoWDToYear, std::int32_t CalcFromYear,
                                      std::int32_t CalcToYear) {
  if (!Corporation) return;
  TFinItemList divs;
  FindByClassOwned(&divs, TItemClassAr{ItemClassOf(icl::TCDiv)}, Corporation->ID, false);
  const bool annual = Corporation->FinYearEndMonth(CurYear) != 12;
  for (int i = 0; i < divs.Count(); ++i)
    ImpPrepareDivForAutoWD(divs.Get(i), annual, AutoWDFromYear, AutoWDToYear, CalcFromYear, CalcToYear);
}

void TModelData::RestoreFinItemsFromCopySolution(std::int32_t aInd) {
  if (!CurrentModels) throw Exception("No list of models to restore from");
  if (!CurrentModel) throw Exception("No model to restore into");
  TModelInfoRec* rec = CurrentModels->Find(aInd);
  const auto savedData = rec->Data;
  auto copy = std::make_unique<TModelData>(PROD_KX, rec, CurrentModels, CurrentMainModels,
                                           CurrentNeedsModels, CurrentModels->Path(aInd) + kImportFileName,
                                           CurEntries);
  {
    // Reading the copy must not change the time stamps of its record.
    struct TRestore {
      TModelInfoRec* r;
      std::array<std::uint8_t, MODEL_DATA_SIZE> d;
      ~TRestore() { r->Data = d; }
    } restore{rec, savedData};
    copy->Load(false);
  }
  TModelData& target = *CurrentModel;
  for (int i = 0; i < copy->Count(); ++i) {
    TFinItem* item = copy->Get(i);
    if (item->Entry() && item->Entry()->EntryID == 1443) {
      for (int c = item->Children.Count() - 1; c >= 0; --c) RestoreItem(target, item->Children.Get(c));
    } else {
      RestoreItem(target, item);
    }
  }
}

namespace {

// Copies each withdrawal source's setting From into To, the asset sources' "RRSPAUTOWDORD" keys
// and the registered plans' "AUTOWDORD" keys.
void CopyAutoWDOrders(TModelData* md, TParticipant* P, bool Save) {
  for (TFinItem* fi : md->AssetAutoWDItems(P->ID, true))
    if (fi)
      fi->SpecProps().SetValue(Save ? "OLD_RRSPAUTOWDORD" : "RRSPAUTOWDORD",
                               fi->SpecProps().Values(Save ? "RRSPAUTOWDORD" : "OLD_RRSPAUTOWDORD"));
  for (TFinItem* fi : md->RetAutoWDItems(P->ID, true))
    if (fi)
      fi->SpecProps().SetValue(Save ? "OLD_AUTOWDORD" : "AUTOWDORD",
                               fi->SpecProps().Values(Save ? "AUTOWDORD" : "OLD_AUTOWDORD"));
}

}  // namespace

void TModelData::SaveOldAutoWithdrawalsOrder(TParticipant* P) {
  if (P) CopyAutoWDOrders(this, P, true);
}

void TModelData::RestoreOldAutoWithdrawalsOrder(TParticipant* P) {
  if (P) CopyAutoWDOrders(this, P, false);
}

void TModelData::SaveOldCGRates() { SpecProps.SetValue("OldCGRateOverTime", fCGRATEOverTime.AsString()); }
void TModelData::RestoreOldCGRates() { fCGRATEOverTime.SetAsString(SpecProps.Values("OldCGRateOverTime")); }
void TModelData::SaveInflRates() {
  SpecProps.SetValue("OldInflRateOverTimeSaved", fInflRateOverTime.AsString());
}
void TModelData::RestoreInflRates() {
  fInflRateOverTime.SetAsString(SpecProps.Values("OldInflRateOverTimeSaved"));
}
void TModelData::SaveGovInflRates() {
  SpecProps.SetValue("OldGovInflRateOverTimeSaved", fGovInflRateOverTime.AsString());
}
void TModelData::RestoreGovInflRates() {
  fGovInflRateOverTime.SetAsString(SpecProps.Values("OldGovInflRateOverTimeSaved"));
}

void TModelData::SaveOldTaxBracket(TParticipant* P) {
  if (!P) return;
  SpecProps.SetValue(OldTaxBracketKey(P), "");
  if (P->GetTaxVal(TAX_OPTINCWDAUTO) == 1)
    SpecProps.SetValue(OldTaxBracketKey(P), std::to_string(P->TaxBracketIndex));
  // The library's own number text: "." whatever the locale, the fraction kept.
  SpecProps.SetValue(OldOASOptKey(P), FloatToStr(P->GetTaxVal(TAX_OPTOASWDAUTO)));
}

void TModelData::RestoreOldTaxBracket(TParticipant* P) {
  if (!P) return;
  const std::int32_t bracket = StrToIntDef(SpecProps.Values(OldTaxBracketKey(P)), 0);
  // Older files may hold the option with a "," from a locale; both read as the same number, and
  // text that is not a number restores 0.
  std::string oas = SpecProps.Values(OldOASOptKey(P));
  for (char& ch : oas)
    if (ch == ',') ch = '.';
  const double option = StrToFloatDef(oas, 0);
  SetTaxBracket(P, bracket, option != 0);
}

void TModelData::LoadClearedNames() {
  if (!ClearedNamesList) return;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* P = Participants.Get(i);
    for (int k = 0; k < ClearedNamesList->Count(); ++k) {
      const auto* names = dynamic_cast<const TClearedNames*>(ClearedNamesList->Objects(k));
      if (!names || names->PartyID != P->ID) continue;
      P->SetClearedFirstName(names->ClearedFirstName);
      P->SetClearedLastName(names->ClearedLastName);
    }
  }
}

}  // namespace zq
