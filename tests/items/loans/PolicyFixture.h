#pragma once
// The plan fixture with the policy entries of the shared chart, and policies made from them with
// the role children a test asks for, insured persons and an ownership paid by Paul.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "foundation/ZQFnParty_Shares.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

class PolicyTest : public ::testing::Test {
protected:
  // Today is 15 June 2024 for every policy test.
  PolicyTest() {
    zq::SetNowSource([] { return zq::EncodeDate(2024, 6, 15); });
    AddPolicyEntries(*fx.Chart);
  }
  ~PolicyTest() override { zq::SetNowSource(nullptr); }

  // A policy of face amount Face from 2024 to 2060 with the ownership, premiums and insured
  // persons children and the further roles asked; the owner (Paul by default) owns it in every
  // year.
  zq::TInsurance* NewPolicy(double Face, std::initializer_list<std::int32_t> Extra = {},
                            zq::TParticipant* Owner = nullptr) {
    return NewPolicyOf(policies::kPolicy, Face, Extra, Owner);
  }
  // The same for a policy of another entry whose role children stand at the same offsets.
  zq::TInsurance* NewPolicyOf(std::int32_t EntryID, double Face, std::initializer_list<std::int32_t> Extra = {},
                              zq::TParticipant* Owner = nullptr) {
    auto* p = zq::ItemAs<zq::TInsurance>(fx.NewItem(EntryID));
    EXPECT_NE(p, nullptr);
    p->SetValue(Face);
    p->SetdtStart(zq::EncodeDate(2024, 1, 1));
    p->SetdtEnd(zq::EncodeDate(2060, 12, 31));
    std::vector<std::int32_t> roles{policies::kOwnership, policies::kExpense, policies::kBenefits};
    roles.insert(roles.end(), Extra.begin(), Extra.end());
    for (std::int32_t r : roles) {
      zq::TFinItem* c = fx.NewItem(EntryID + r, p);
      c->SetdtStart(p->dtStart());
      c->SetdtEnd(p->dtEnd());
    }
    p->AfterLoaded();
    for (int y = 2024; y <= 2060; ++y) fx.AddPay(p->Ownership, y, 0, {{Owner ? Owner : fx.Paul, 100}});
    return p;
  }
  // Names the insured persons, each with its beneficiaries (party, share).
  void Insure(zq::TInsurance* P, std::vector<std::pair<zq::TParticipant*,
                                                      std::vector<std::pair<zq::TParty*, double>>>> Insured) {
    P->Benefits->SpecProps().SetValue("Benef", "");
    P->Benefits->ClearBenefsX();
    zq::TBenefList* list = P->Benefits->Benefs();
    for (auto& [who, shares] : Insured) {
      auto b = std::make_unique<zq::TBenef>();
      b->Participant = who;
      for (auto& [party, share] : shares) b->AddShare(party, share);
      list->Add(b.release());
    }
    P->Benefits->BenefsToStr();  // the settings text is what a projection reads back
    P->Benefits->ClearActBenefsX();
  }

  // A loan of the policy (entry EntryID under the policy) with every child of its entry, the
  // policy's dates and settings, and a balance pay of each year from 2024 to 2060 paid by Paul.
  template <class T>
  T* NewPolicyLoan(zq::TInsurance* P, std::int32_t EntryID,
                   std::initializer_list<std::pair<const char*, const char*>> Settings) {
    auto* l = zq::ItemAs<T>(fx.NewItem(EntryID, P));
    EXPECT_NE(l, nullptr);
    l->SetdtStart(P->dtStart());
    l->SetdtEnd(P->dtEnd());
    for (const auto& ce : fx.Entry(EntryID)->Children) {
      zq::TFinItem* c = fx.NewItem(ce.get(), l);
      c->SetdtStart(l->dtStart());
      c->SetdtEnd(l->dtEnd());
    }
    for (auto& [k, v] : Settings) l->SpecProps().SetValue(k, v);
    l->DecodeSpecProps();
    l->AfterLoaded();
    for (int y = 2024; y <= 2060; ++y) fx.AddPay(l->Ownership, y, 0, {{fx.Paul, 100}});
    P->AfterLoaded();
    return l;
  }

  PlanFixture fx;
};

}  // namespace zqtest
