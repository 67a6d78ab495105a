// The corpus plan of the US edition: a household filing jointly.
#include <memory>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlansMore.h"

namespace zqtest::corpus {

using namespace zq;
using namespace kit;

namespace {

// The entries of the US edition's chart the household uses.
constexpr std::int32_t kPersons = 9900, kWages = 2401, kSocialSecurity = 5530, kLiving = 9940;
// Married filing jointly; a dependant.
constexpr std::uint8_t kJoint = 9, kDependant = 5;

// Social security of Value a year from First on, owned and received by the person: the item's
// income child holds the pays.
void SocialSecurity(PlanFixture& F, TParticipant* P, std::int32_t First, double Value) {
  TFinItem* ss = Loaded(F, kSocialSecurity, P, kFirst);
  TFinItem* income = ss->Children.Count() ? ss->Children.Get(ss->Children.Count() - 1) : nullptr;
  if (!income) return;
  for (std::int32_t y = First; y <= kLast; ++y) F.AddPay(income, y, Value, {{P, 100}});
}

}  // namespace

void MakeUSHousehold(PlanFixture& F) {
  TModelData& md = *F.Model;
  NewPlanSettings(F);
  F.RemoveBodies();
  md.Participants.Delete(md.Participants.IndexOf(F.Kid));
  F.Kid = nullptr;
  TParticipant* paul = F.Paul;
  TParticipant* mary = F.Mary;
  for (TParticipant* p : {paul, mary}) {
    p->fLastName = "Walker";
    p->SetTaxStatus(kJoint);
    p->LifeExp = EncodeDate(kLast + 1, 6, 1);
    p->SetTaxVal(TAX_RETWDAUTO, 1);
    p->SetTaxVal(TAX_ASSETWDAUTO, 1);
  }
  TParticipant* ava = Person(F, 40, 2, 4, "Ava", "Walker", 2010, kDependant);

  // The persons of each year: the household's item, the couple's jointly.
  HeldJointly(Yearly(F, kPersons, paul, kFirst, kLast, 1, {{paul, 40}, {mary, 40}, {ava, 20}}), {paul, mary});
  for (TParticipant* p : {paul, mary}) Bank(F, p);

  // Wages, then social security.
  Yearly(F, kWages, paul, kFirst, kUSPaulRetired - 1, 110000);
  Yearly(F, kWages, mary, kFirst, kUSRetired - 1, 75000);
  SocialSecurity(F, paul, kUSPaulRetired, 30000);
  SocialSecurity(F, mary, kUSRetired, 22000);
  // The living expenses, shared by the two.
  TFinItem* living = Yearly(F, kLiving, paul, kFirst, kUSRetired - 1, 130000, {{paul, 50}, {mary, 50}});
  for (std::int32_t y = kUSRetired; y <= kLast; ++y)
    F.AddPay(living, y, 30000 + 22000 + kUSShortfall, {{paul, 50}, {mary, 50}});

  // Mary's investment account, drawn by the automatic withdrawals.
  Account(F, 2232, mary, 250000, 1);

  // The residence, bought in 2020 for its value, which does not grow.
  const double homeValue = 450000;
  auto* home = ItemAs<TAsset>(Loaded(F, 1, paul, 2020));
  OwnedYears(F, home->Ownership, paul, 2020);
  home->BuySell->SpecProps().SetValue("BUY", FloatToStrDot(homeValue));
  home->SetValue(homeValue);
  home->BuySell->SetValue(homeValue);
  F.AddPay(home->BuySell, 2020, homeValue, {{paul, 100}});
  home->ApplyRate();

  // Its mortgage: 300,000 from 1 January 2020, blended monthly payments over 15 years at 3.5 %.
  auto* m = ItemAs<TMortgage>(Loaded(F, 5000, paul, 2020));
  SetMortgageTerms(m, 300000, 15, 3.5, RepayBLND);
  OwnedYears(F, m->Ownership, paul, 2020);
  m->CalcAll();
}

}  // namespace zqtest::corpus
