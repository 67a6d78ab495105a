#pragma once
// A plan of the Canadian product that saves to a folder of its own, and the runs a planner makes
// on it: recalculated twice, then saved, read again and recalculated, every run giving the
// balance of the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusTestKit.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace zqtest {

struct TSavedPlan {
  TempDir Dir;
  std::string File = Dir.Str() + "/FinItems.dat";
  zq::TModelInfoRec Info = [] {
    zq::TModelInfoRec i;
    i.LastEdit = 45000.5;
    return i;
  }();
  PlanFixture F{zq::PROD_KX, File, nullptr, &Info};

  // The plan saved and read again; nil when it did not save.
  std::unique_ptr<zq::TModelData> SavedAndRead() { return SavedAndRead(F, Info, File); }
  static std::unique_ptr<zq::TModelData> SavedAndRead(PlanFixture& P, zq::TModelInfoRec& I, const std::string& Name) {
    EXPECT_EQ(P.Model->Save(Name), zq::TModelData::TSaveResult::Saved);
    if (!std::filesystem::exists(Name)) return nullptr;
    auto again = std::make_unique<zq::TModelData>(P.Model->Product(), &I, nullptr, nullptr, nullptr, Name, P.Chart.get());
    zq::TCurrentModelGuard current(again.get());
    again->Load();
    return again;
  }
};

// Recalculates the plan as a planner would, twice; saves it, reads it again and recalculates
// that. Every run gives the results of the first, and Check holds after each (with the plan it
// ran on and when). Again is the plan read again.
inline void RecalcTwiceSavedAndRead(PlanFixture& F, zq::TModelInfoRec& Info, const std::string& File,
                                    const std::function<void(zq::TModelData&, const char*)>& Check,
                                    std::unique_ptr<zq::TModelData>* Again = nullptr) {
  zq::TModelData& md = *F.Model;
  zq::TCurrentModelGuard current(&md);
  corpus::RecalcAsPlanner(md);
  const corpus::TSnapshot first = corpus::Snapshot(*md.Balance);
  Check(md, "the first run");
  corpus::RecalcAsPlanner(md);
  EXPECT_EQ(corpus::FirstDifference(first, corpus::Snapshot(*md.Balance)), "");
  Check(md, "the second run");
  std::unique_ptr<zq::TModelData> again = TSavedPlan::SavedAndRead(F, Info, File);
  ASSERT_NE(again, nullptr);
  zq::TCurrentModelGuard currentAgain(again.get());
  corpus::RecalcAsPlanner(*again);
  EXPECT_EQ(corpus::FirstDifference(first, corpus::Snapshot(*again->Balance)), "");
  Check(*again, "read again");
  if (Again) *Again = std::move(again);
}
inline void RecalcTwiceSavedAndRead(TSavedPlan& P, const std::function<void(zq::TModelData&, const char*)>& Check,
                                    std::unique_ptr<zq::TModelData>* Again = nullptr) {
  RecalcTwiceSavedAndRead(P.F, P.Info, P.File, Check, Again);
}

}  // namespace zqtest
