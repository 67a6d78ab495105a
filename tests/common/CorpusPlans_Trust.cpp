// The corpus plan of the trust product: a family trust with its settlor and beneficiaries.
#include <memory>
#include <string>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlansMore.h"

namespace zqtest::corpus {

using namespace zq;
using namespace kit;

namespace {

// The entries of the trust chart the plan uses.
constexpr std::int32_t kTrustsOfYears = 9960, kInterest = 9961, kTrusteeFees = 608, kOntario = 892,
                       kIncomeBeneficiary = 5869, kDistributions = -8896, kSettlor = 5910, kAutoWD = -8123;
// The income type the trust distributes (its income: the interest), TIT_INCOME.
constexpr const char* kIncomeTypes = "2";
// A beneficiary's amount: a percentage of what is distributed.
constexpr double kPercentage = 1;

// An item of the trust's of the entry, for Person when given (its settings name the person and
// the trust, as the trust's screens set them).
TFinItem* TrustItem(PlanFixture& F, std::int32_t EntryID, TTrust* Trust, TParticipant* Person = nullptr) {
  TFinItem* fi = F.NewItem(EntryID);
  fi->ItemOwners = std::make_unique<TItemOwners>();
  fi->ItemOwners->AddShare(Trust, kOwnerFlagOwner);
  fi->SetdtStart(EncodeDate(kFirst, 1, 1));
  fi->SetdtEnd(EncodeDate(kLast, 12, 31));
  if (Person) fi->SpecProps().SetValue("ParticipantUID", IntToStr62(Person->UID, 0));
  fi->SpecProps().SetValue("TrustUID", IntToStr62(Trust->UID, 0));
  for (const auto& ce : fi->Entry()->Children) {
    TFinItem* c = F.NewItem(ce.get(), fi);
    c->SetdtStart(fi->dtStart());
    c->SetdtEnd(fi->dtEnd());
    c->DecodeSpecProps();
  }
  fi->DecodeSpecProps();
  fi->AfterLoaded();
  return fi;
}

// The allocation of the distributed income type of the trust's distributions or of a
// beneficiary's takes its amounts from the automatic distributions in every year of the plan.
void Automatic(TTrustDistributions* Distributions) {
  TTrBenefAllocation* a = Distributions ? Distributions->GetAllocItem(TIT_INCOME) : nullptr;
  if (!a) return;
  a->AutoWD = true;
  a->AutoWDYearFrom = kFirst;
  a->AutoWDYearTo = kLast;
  a->EncodeSpecProps();
}

}  // namespace

void MakeFamilyTrust(PlanFixture& F) {
  TModelData& md = *F.Model;
  NewPlanSettings(F);
  for (TParticipant* p : {static_cast<TParticipant*>(F.Corp), static_cast<TParticipant*>(F.JV),
                          static_cast<TParticipant*>(F.Kid)})
    md.Participants.Delete(md.Participants.IndexOf(p));
  F.Corp = nullptr;
  F.JV = nullptr;
  F.Kid = nullptr;
  TTrust* trust = F.Trust;
  trust->fFirstName = "Leblanc Family Trust";
  trust->fBirthday = EncodeDate(2020, 3, 1);
  trust->LifeExp = EncodeDate(2100, 12, 31);
  trust->SetTrClass(TRCLS_INTERVIVOSIRREVOCABLE);
  trust->SetTrType(TRTYPE_FAMILY);
  // The trust distributes its income by its automatic withdrawals.
  trust->AutoWD = true;
  TParticipant* paul = F.Paul;
  TParticipant* mary = F.Mary;
  for (TParticipant* p : {paul, mary}) {
    p->fLastName = "Leblanc";
    p->LifeExp = EncodeDate(kLast + 1, 6, 1);
  }
  TParticipant* emma = Person(F, 40, 2, 4, "Emma", "Leblanc", 2008, 5);
  TParticipant* louis = Person(F, 41, 2, 4, "Louis", "Leblanc", 2010, 5);

  // The trust is projected every year, lives in Ontario and keeps its cash in its main account,
  // which its distributions are paid from.
  Yearly(F, kTrustsOfYears, trust, kFirst, kLast, 1);
  Resident(F, trust, kOntario, 2020);
  Bank(F, trust, 948, kTrustOpeningCash, true);

  // Its income and its expenses.
  Yearly(F, kInterest, trust, kFirst, kLast, 40000);
  Yearly(F, kTrusteeFees, trust, kFirst, kLast, 2500);

  // The settlor, the distributions and the beneficiaries.
  TrustItem(F, kSettlor, trust, paul);
  auto* distributions = ItemAs<TTrustDistributions>(TrustItem(F, kDistributions, trust));
  Automatic(distributions);
  auto* wd = ItemAs<TTrAutoWD>(TrustItem(F, kAutoWD, trust));
  wd->SpecProps().SetValue("DisTypes", kIncomeTypes);
  wd->AutoYearFrom = kFirst;
  wd->AutoYearTo = kLast;
  for (const auto& [person, share] : {std::pair{mary, 50.0}, std::pair{emma, 25.0}, std::pair{louis, 25.0}}) {
    Automatic(ItemAs<TTrustDistributions>(TrustItem(F, kIncomeBeneficiary, trust, person)));
    wd->BenefsAmountTypes.PutVal(person->ID, kPercentage);
    for (std::int32_t y = kFirst; y <= kLast; ++y) wd->SetValByPartyYear(y, person->UID, share);
  }
  wd->EncodeSpecProps();
}

}  // namespace zqtest::corpus
