/*
 * Assembles plan items in memory for the corpus plans and the tests. Loaded creates an item with
 * its children, owner and dates, and Bank and Account build on it, adding ownership pays through
 * AddPay or OwnedYears before setting values. Yearly and Resident make a header item with one
 * child instead. The functions add to the fixture's model and return plain pointers, so callers
 * keep neither ownership nor cleanup duties.
 */
#include "tests/common/CorpusKit.h"

#include <memory>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zqtest::corpus::kit {

using namespace zq;

TFinItem* Loaded(PlanFixture& F, std::int32_t EntryID, TParty* Owner, std::int32_t FirstYear) {
  TFinItem* fi = F.NewItem(EntryID);
  fi->ItemOwners = std::make_unique<TItemOwners>();
  fi->ItemOwners->AddShare(Owner, kOwnerFlagOwner);
  fi->SetdtStart(EncodeDate(FirstYear, 1, 1));
  fi->SetdtEnd(EncodeDate(kLast, 12, 31));
  // Only the direct child entries get items; deeper levels are not created. The children must
  // exist before AfterLoaded, which comes last.
  for (const auto& c : fi->Entry()->Children) {
    TFinItem* ch = F.NewItem(c.get(), fi);
    ch->SetdtStart(fi->dtStart());
    ch->SetdtEnd(fi->dtEnd());
  }
  fi->DecodeSpecProps();
  fi->AfterLoaded();
  return fi;
}

void OwnedYears(PlanFixture& F, TFinItem* Ownership, TParty* Owner, std::int32_t FirstYear, const std::string& Props) {
  // Both ends are included, and a FirstYear after kLast adds nothing. The pays are worth 0 and
  // serve to carry the owner's full share and the props.
  for (std::int32_t y = FirstYear; y <= kLast; ++y) F.AddPay(Ownership, y, 0, {{Owner, 100}})->SetProps(Props);
}

TFinItem* Yearly(PlanFixture& F, std::int32_t HeaderID, TParty* Owner, std::int32_t First, std::int32_t Last,
                 double Value, TPayers Payers) {
  TFinItem* header = F.NewItem(HeaderID);
  header->ItemOwners = std::make_unique<TItemOwners>();
  header->ItemOwners->AddShare(Owner, kOwnerFlagOwner);
  // The item's dates span the whole plan even when the pays cover only First to Last, so years
  // outside that range have an item but no pay.
  header->SetdtStart(EncodeDate(kFirst, 1, 1));
  header->SetdtEnd(EncodeDate(kLast, 12, 31));
  TFinItem* fi = F.NewItem(header->Entry()->Children.Get(0), header);
  fi->SetdtStart(header->dtStart());
  fi->SetdtEnd(header->dtEnd());
  if (Payers.empty()) Payers = {{Owner, 100}};
  for (std::int32_t y = First; y <= Last; ++y) {
    TPay* pay = F.AddPay(fi, y, Value);
    // Shares are used as given and not scaled, so the caller makes them total 100, as with 50 and
    // 50 for two payers.
    for (const auto& [p, share] : Payers) pay->AddShare(p, share);
  }
  return fi;
}

void HeldJointly(TFinItem* Child, std::initializer_list<TParty*> Principals) {
  TFinItem* header = Child ? Child->Parent() : nullptr;
  if (!header || !header->ItemOwners) return;
  // Clearing removes the sole owner's entry, which would otherwise remain beside the joint ones.
  // The child's pays and their payers stay as they were.
  header->ItemOwners->Clear();
  for (TParty* p : Principals) header->ItemOwners->AddShare(p, kOwnerFlagJoint);
}

TPortfolio* Bank(PlanFixture& F, TParty* Owner, std::int32_t EntryID, double Opening, bool Source) {
  auto* bank = ItemAs<TPortfolio>(Loaded(F, EntryID, Owner, kFirst));
  if (!bank || !bank->Ownership) return bank;
  for (std::int32_t y = kFirst; y <= kLast; ++y) F.AddPay(bank->Ownership, y, y == kFirst ? Opening : 0, {{Owner, 100}});
  // A source account gets its value and statement date even when it opens at 0; a plain empty
  // account is left without them.
  if (Opening != 0 || Source) {
    bank->SetValue(Opening);
    bank->SetStatementDate(EncodeDate(kFirst, 1, 1));
  }
  if (Source) {
    bank->ItemASSETAUTOWD = true;
    // The withdrawal setting belongs to participants, so an owner of another kind gets the flag on
    // the account alone.
    if (auto* p = dynamic_cast<TParticipant*>(Owner)) p->SetTaxVal(TAX_ASSETWDAUTO, 1);
  }
  return bank;
}

TPortfolio* Account(PlanFixture& F, std::int32_t EntryID, TParty* Owner, double Value, std::int32_t Order) {
  auto* a = ItemAs<TPortfolio>(Loaded(F, EntryID, Owner, kFirst));
  const char* kBank = "5|0||0";
  // The entry must yield a portfolio with an ownership child, as neither is checked here, unlike
  // in Bank.
  OwnedYears(F, a->Ownership, Owner, kFirst, kBank);
  a->fValue = Value;
  a->SetStatementDate(EncodeDate(kFirst, 1, 1));
  a->CURHOLD = kBank;
  a->Rate = 0;
  a->ItemRETAUTOWD = a->ItemASSETAUTOWD = true;
  a->SpecProps().SetValue("AUTOWDORD", std::to_string(Order));
  // Applied last, once the value, date, holdings and rate are set; a caller that changes these
  // afterwards calls it again.
  a->ApplyRate();
  return a;
}

void NewPlanSettings(PlanFixture& F) { F.Model->SetCGRATE(CurYear, kDefaultCGRate); }

void Resident(PlanFixture& F, TParty* Party, std::int32_t ProvinceEntry, std::int32_t Since) {
  constexpr std::int32_t kResidences = 880;
  TFinItem* header = F.NewItem(kResidences);
  header->ItemOwners = std::make_unique<TItemOwners>();
  header->ItemOwners->AddShare(Party, kOwnerFlagOwner);
  header->SetdtStart(EncodeDate(Since, 1, 1));
  header->SetdtEnd(EncodeDate(kLast, 12, 31));
  TFinItem* res = F.NewItem(ProvinceEntry, header);
  res->SpecProps().SetValue("OWN", std::to_string(Party->ID));
  res->SetdtStart(header->dtStart());
  res->SetdtEnd(header->dtEnd());
  F.AddPay(res, Since, 0, {{Party, 100}});
  // Reloaded after the residence is complete, so that the model takes in the new item; each call
  // for a further party does the same.
  F.Model->LoadResidences();
}

TParticipant* Person(PlanFixture& F, std::int32_t ID, std::uint8_t Status, std::uint8_t Rel, const char* First,
                     const char* Last, std::int32_t Born, std::uint8_t TaxStatus) {
  auto p = std::make_unique<TParticipant>();
  p->ID = ID;
  p->UID = std::uint32_t(5000 + ID);
  p->fStatus = Status;
  p->fRelStatus = Rel;
  p->fFirstName = First;
  p->fLastName = Last;
  // Gender follows the ID: odd is female and even is male, so changing an ID may change the
  // person's gender too.
  p->Gender = ID % 2 ? FEMALE : MALE;
  p->fBirthday = EncodeDate(Born, 6, 1);
  p->LifeExp = EncodeDate(kLast + 1, 6, 1);
  p->SetTaxStatus(TaxStatus);
  // Taken before the move, which empties p; the model's participant list owns the person from then
  // on.
  TParticipant* raw = p.get();
  F.Model->Participants.Add(std::move(p));
  return raw;
}

}  // namespace zqtest::corpus::kit
