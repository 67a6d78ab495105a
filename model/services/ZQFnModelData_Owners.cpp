// Item services of the plan model: an item's name with its owner, an asset's expense children,
// the child of an entry, moving an item's pays when its owners or beneficiaries change, and the
// diagnostic dumps of tax lines, pays and balance accounts.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFiles.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

int OwnerFlags(const TPayer* Owner) { return static_cast<int>(std::lround(Owner->Share)); }

// One change of a beneficiary's share: from year Year on, Participant's part is Percent.
struct TShareChange {
  std::string Text;  // "Year=Percent"
  std::int32_t Year = 0;
  double Percent = 0;
  TParticipant* Participant = nullptr;
};

// The changes kept as a sorted list of their texts; a text already listed is not added again.
void AddShareChange(std::vector<TShareChange>& List, std::int32_t Year, double Percent,
                    TParticipant* Participant) {
  TShareChange c{std::to_string(Year) + "=" + FloatToStrDot(Percent), Year, Percent, Participant};
  auto at = std::lower_bound(List.begin(), List.end(), c.Text,
                             [](const TShareChange& a, const std::string& t) { return a.Text < t; });
  if (at != List.end() && at->Text == c.Text) return;
  List.insert(at, std::move(c));
}

// The payer of Participant in the Ownership child's pay of Year; nil when none.
const TPayer* OwnershipPayer(const TFinItem* Ownership, std::int32_t Year, const TParticipant* Participant) {
  if (!Ownership || !Participant) return nullptr;
  const TPay* pay = Ownership->PayByYear(Year);
  return pay ? pay->Find(Participant) : nullptr;
}

// What one beneficiary record changes: the shares of dead holders it takes over in the year of
// its participant's death, else the share it gives up at its disposition.
void GatherShareChanges(const TBenef* Benef, const TFinItem* Ownership, std::int32_t LastPayYear,
                        std::vector<TShareChange>& List) {
  TParticipant* X = Benef->Participant;
  if (!X) return;
  bool recorded = false;
  const std::int32_t B = X->LifeExpYear();
  if (LastPayYear >= B) {
    double D = 0;
    for (int i = 0; i < Benef->Count(); ++i) {
      const TPayer* p = Benef->Get(i);
      const auto* holder = dynamic_cast<const TParticipant*>(p->Party);
      if (p->Share > 0 && holder && (holder->Status() == 10 || holder->Status() == 20)) D += p->Share;
    }
    if (D > 0)
      if (const TPayer* payer = OwnershipPayer(Ownership, B - 1, X)) {
        const double E = D * payer->Share / 100;
        if (E > 0) {
          AddShareChange(List, B, E, X);
          recorded = true;
        }
      }
  }
  if (recorded) return;
  const std::int32_t S = YearOf(Benef->DspDate());
  if (LastPayYear >= S && (Benef->DspType == 1 || Benef->DspType == 2 || Benef->DspType == 3))
    if (const TPayer* payer = OwnershipPayer(Ownership, S - 1, X); payer && payer->Share > 0)
      AddShareChange(List, S, payer->Share, X);
}

// Switches the diagnostic log on for one dump and off again on every path.
class TDebugLogRun {
public:
  TDebugLogRun() : fSaved(DebugLogOn) { DebugLogOn = true; }
  ~TDebugLogRun() {
    DebugLog("");
    DebugLogOn = fSaved;
  }
  TDebugLogRun(const TDebugLogRun&) = delete;
  TDebugLogRun& operator=(const TDebugLogRun&) = delete;

private:
  bool fSaved;
};

}  // namespace

std::string TModelData::ItemNameOwned(const TFinItem* Item) {
  if (!Item) return {};
  std::string s = Item->Name();
  if (const TSharesList* owners = TFinItem::FindItemOwners(Item))
    for (int i = 0; i < owners->Count(); ++i) {
      const TPayer* o = owners->Get(i);
      const int flags = OwnerFlags(o);
      if (flags & 4) return s + " (joint)";
      if ((flags & 2) && o->Party) return s + " (" + o->Party->FirstName() + ")";
    }
  return s;
}

void TModelData::ListAssetExpenses(TFinItem* Asset, TFinItemList& List) {
  if (!Asset) return;
  auto typeID = [](const TFinItem* fi) -> int {
    return fi->oEntry && fi->oEntry->EntryType ? fi->oEntry->EntryType->ID : -1;
  };
  for (TFinItem* child : Asset->Children) {
    const int t = typeID(child);
    if (t == 14 || t == 37) {
      List.Add(child);
    } else if (t == 0) {
      for (TFinItem* grandChild : child->Children)
        if (typeID(grandChild) == 37) List.Add(grandChild);
    }
  }
}

TFinItem* TModelData::ChildByEntryID(TFinItem* FinItem, std::int32_t EntryID) {
  if (!FinItem) return nullptr;
  for (TFinItem* child : FinItem->Children)
    if (child->oEntry && child->oEntry->EntryID == EntryID) return child;
  return nullptr;
}

void TModelData::ApplyNewOwnersToPays(TFinItem* FinItem, TFinItem* Ownership, const TBenefList* OldBenefs,
                                      const TBenefList* NewBenefs, bool CanAddPayer) {
  if (!FinItem || !FinItem->Pays() || FinItem->Pays()->Empty()) return;
  if (!OldBenefs || !NewBenefs || OldBenefs->Count() == 0 || NewBenefs->Count() == 0) return;
  TPaysList& pays = *FinItem->Pays();
  const std::int32_t lastYear = pays.Last()->Year();
  bool changed = false;

  // The old beneficiaries' parts come back into the pays: each pay after the change is grossed
  // up to what it was before the part left.
  std::vector<TShareChange> changes;
  for (const TBenef* b : *OldBenefs) GatherShareChanges(b, Ownership, lastYear, changes);
  for (const TShareChange& c : changes) {
    if (c.Percent <= 0) continue;
    for (TPay* pay : pays) {
      const double value = pay->NomVal();
      if (value <= 0 || pay->Year() <= c.Year) continue;
      const double increase = value / c.Percent * 100 - value;
      if (pay->Find(c.Participant) || CanAddPayer)
        pay->AddAbsNomVal(c.Participant, increase);
      else
        pay->SetNomVal(value + increase);
      changed = true;
    }
  }

  // The new beneficiaries' parts leave the pays.
  changes.clear();
  for (const TBenef* b : *NewBenefs) GatherShareChanges(b, Ownership, lastYear, changes);
  for (const TShareChange& c : changes) {
    for (TPay* pay : pays) {
      const double value = pay->NomVal();
      if (value <= 0 || pay->Year() <= c.Year) continue;
      const double A = value * c.Percent / 100;
      if (TPayer* payer = pay->Find(c.Participant)) {
        payer->Share = std::max(0.0, payer->Share - c.Percent);
        if (payer->Share == 0 && pay->Count() > 1) pay->Delete(pay->IndexOf(payer));
        pay->Validate(-1, 2);
      }
      pay->SetNomVal(std::max(0.0, value - A));
      changed = true;
    }
  }
  if (changed) SimplifyPayNodes(FinItem, 0.75);
}

void TModelData::DumpToFile() {}

void TModelData::TestUpdate() {}

void TModelData::PrintTaxLines(std::int32_t Year, std::int32_t PartyID) {
  TDebugLogRun run;
  DebugLog(std::to_string(Year) + " " + std::to_string(PartyID));
  for (const auto& t : lTaxOutput)
    if (t->Year == Year && t->PeopleID == PartyID) DebugLog(t->Code + "\t" + FloatToStrDot(t->Value));
}

void TModelData::PrintEntry(std::int32_t aID) {
  TFinItem* item = FindByID(aID);
  if (!item || !item->Pays()) return;
  TDebugLogRun run;
  if (item->Parent()) DebugLog(item->Parent()->Name());
  DebugLog(item->Name());
  for (const TPay* pay : *item->Pays()) {
    std::string line = std::to_string(pay->Year()) + " " +
                       std::to_string(static_cast<long long>(std::lround(pay->Val()))) + " ";
    for (int i = 0; i < pay->Count(); ++i) {
      const TPayer* p = pay->Get(i);
      line += (p->Party ? p->Party->FirstName() : std::string()) + " " +
              std::to_string(static_cast<long long>(std::lround(p->Share)));
    }
    DebugLog(line);
  }
}

void TModelData::PrintAccountsForYearParty(std::int32_t Year, std::int32_t PartyID) {
  TDebugLogRun run;
  DebugLog(std::to_string(Year) + " " + std::to_string(PartyID));
  if (!Balance) return;
  for (int i = 0; i < Balance->Count(); ++i) {
    const TAccount* a = Balance->GetAccount(i);
    DebugLog(Balance->Strings(i) + "\t" + FloatToStr(a ? a->FindVal(Year, PartyID) : 0));
  }
}

void TModelData::PrintAllTaxLines(const std::string& aFileName, bool AddProvPref) {
  std::string text;
  std::string prefix;
  bool first = true;
  std::int32_t lastYear = 0;
  for (const auto& t : lTaxOutput) {
    if (first || t->Year != lastYear) prefix.clear();
    first = false;
    lastYear = t->Year;
    if (AddProvPref && (t->Code == "*PTX" || t->Code == "*SPTX")) prefix = "PROV_";
    text += std::to_string(t->Year) + "\t" + std::to_string(t->PeopleID) + "\t" + prefix + t->Code +
            "\t" + FloatToStrDot(RoundToDecimals(t->Value, 4)) + "\r\n";
  }
  WriteFileAtomic(aFileName, text);
}

}  // namespace zq
