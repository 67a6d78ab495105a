// Clean-up after a participant is deleted and the participant lookups of the needs windows.
#include <functional>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Links.h"
#include "foundation/ZQFnParty_Person.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// Visits the top-level items from the last to the first, each before its children (last to first).
void NilPayersWalk(TFinItem* Item, const std::function<void(TFinItem*)>& Fn) {
  Fn(Item);
  for (int i = Item->Children.Count() - 1; i >= 0; --i)
    if (i < Item->Children.Count()) NilPayersWalk(Item->Children.Get(i), Fn);
}

}  // namespace

void TModelData::DeleteNilPayers() {
  for (int i = Count() - 1; i >= 0; --i)
    NilPayersWalk(Get(i), [](TFinItem* item) {
      if (!item->Pays()) return;
      for (TPay* pay : *item->Pays()) {
        bool changed = false;
        for (int k = pay->Count() - 1; k >= 0; --k)
          if (!pay->Get(k)->Party) {
            pay->Delete(k);
            changed = true;
          }
        if (changed) pay->Validate(-1, 2);
      }
    });
  for (int i = Count() - 1; i >= 0; --i)
    NilPayersWalk(Get(i), [](TFinItem* item) {
      item->ClearActBenefsX();
      item->ClearBenefsX();
      TBenefList* benefs = item->BenefsAct();
      TDateTime last = 0;
      bool named = false;
      if (benefs)
        for (int b = 0; b < benefs->Count(); ++b) {
          const TBenef* rec = benefs->Get(b);
          if (!rec) continue;
          for (int k = 0; k < rec->Count(); ++k) {
            const auto* p = dynamic_cast<const TParticipant*>(rec->Get(k)->Party);
            if (!p || p->ID <= 0 || (p->FirstName().empty() && p->LastName().empty())) continue;
            if (!named || p->LifeExp > last) last = p->LifeExp;
            named = true;
          }
        }
      if (!named || !item->Pays() || item->Pays()->Count() == 0) return;
      const TPay* lastPay = item->Pays()->Get(item->Pays()->Count() - 1);
      if (YearOf(last) < lastPay->Year()) item->ShiftDate(item->dtStart(), last, nullptr, false);
    });
}

TParticipant* TModelData::GetParticipantByLinkedToUID(std::uint32_t UID) const {
  TParticipant* found = nullptr;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (!p) continue;
    for (int k = 0; k < p->UidLinks.Count(); ++k) {
      const TUIDLink* l = p->UidLinks.Get(k);
      if (l && l->LinkType == UIDLINK_Participant && l->PartyUid() == UID) found = p;
    }
  }
  return found;
}

}  // namespace zq
