// The estate at death in the Canadian engine: the probate base and the probate fees of the
// provinces, the portfolio passed by will, the costs of the estate, the spouse's preferential
// share on an intestacy, the claims of the spouse and the residue to the heirs, and the heirs'
// cost bases.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnResidences.h"
#include "items/plans/ZQFnPortfolio.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/ChartFixture.h"
#include "tests/items/plans/AccountTestUtil.h"
#include "tests/projection/personal/KXYearFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// Paul dies in 2025, resident of the province; Mary outlives him.
struct EstateYear : KXYear {
  explicit EstateYear(std::int32_t Province = 892)
      : KXYear(2025, {2, 3}, {"APROB", "PEWILLxS", "SBQST", "APROB892", "APROB885", "APROB886"}) {
    fx.Paul->LifeExp = EncodeDate(2025, 6, 1);
    md().Residences->Clear();
    md().Residences->Add(2, 2000, Province);
    md().Residences->Add(3, 2000, Province);
    md().InflRate().Clear();
  }
  // Paul's estate item: with a will or not, the residue to the heirs by share.
  TFinItem* Will(bool HasWill, std::vector<std::pair<TParty*, double>> Heirs) {
    TFinItem* will = OwnedItem(fx, ClassEntry(fx, 9630, icl::TEstate), fx.Paul);
    will->SpecProps().SetValue("WILL", HasWill ? "1" : "0");
    will->lBenefsAct = std::make_unique<TBenefList>(will);
    auto rec = std::make_unique<TBenef>();
    rec->Participant = fx.Paul;
    for (auto& [heir, share] : Heirs) rec->AddShare(heir, share);
    will->lBenefsAct->Add(rec.release());
    B().EstateWills.AddObject("2", will);
    return will;
  }
  // Paul's cash portfolio worth Value at the end of the year.
  TPortfolio* Portfolio(double Value) {
    AddProjectedAccountEntries(*fx.Chart);
    TPortfolio* pf = LoadedAccount(fx, 2240, fx.Paul, {2025});
    Rec(2)->PortfolioItem = pf;
    Rec(2)->PortfolioGrowthBase = Value;
    return pf;
  }
  void Settle() {
    Person(2);
    e.SettleEstate();
  }
  double Inherited(std::int32_t Person) { return KXPlan::Val("INH", 2026, Person); }
  double InheritedCost(std::int32_t Person) { return KXPlan::Val("INHACB", 2026, Person); }
};

TEST(KXEstate, TheProbateBaseAndTheFeesOfTheProvinces) {
  // Ontario takes 15 per 1,000 above 50,000 of the home assets and the portfolio; Alberta and
  // British Columbia charge their own fees on the assets held there.
  struct Case {
    const char* what;
    const char* probate;  // the ownership's setting
    double aprob885, aprob886;
    double base, fee;
  } cases[] = {
      {"the portfolio counts", "", 0, 0, 151000, 15 * 101},
      {"the portfolio counts (1)", "1", 0, 0, 151000, 15 * 101},
      {"kept out of probate", "0", 0, 0, 1000, 0},
      {"assets in three provinces", "", 30000, 60000, 151000, 15 * 101 + 275 + (14 * 10 + 6 * 25 + 208)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EstateYear k;
    TPortfolio* pf = k.Portfolio(150000);
    if (*c.probate) pf->Ownership->SpecProps().SetValue("PROBATE", c.probate);
    k.Put("APROB", 2, 1000);
    k.Put("APROB885", 2, c.aprob885);
    k.Put("APROB886", 2, c.aprob886);
    k.Bind();
    k.Settle();
    EXPECT_DOUBLE_EQ(k.In(kaAPROB1, 2), c.base);
    EXPECT_DOUBLE_EQ(k.In(kaPROB, 2), c.fee);
  }
}

TEST(KXEstate, TheSpousesPreferentialShareOnAnIntestacy) {
  // A net estate of 200,000 left 60/40 to Mary and the child.
  struct Case {
    const char* what;
    std::int32_t province;
    bool hasWill;
    std::uint8_t status;  // of both principals
    const char* noCommonChild;
    double share, mary, kid;
  } cases[] = {
      {"Alberta: the whole estate", 885, false, 1, "", 200000, 200000, 0},
      {"Quebec: none", 894, false, 1, "", 0, 120000, 80000},
      {"Ontario: cut to the estate", 892, false, 1, "", 200000, 200000, 0},
      {"British Columbia without a common child", 886, false, 1, "1", 150000, 30000 + 150000, 20000},
      {"British Columbia", 886, false, 1, "", 200000, 200000, 0},
      {"Manitoba", 887, false, 1, "", 50000, 90000 + 50000, 60000},
      {"Alberta, common-law partners", 885, false, 2, "", 200000, 200000, 0},
      {"Ontario, common-law partners: no rights", 892, false, 2, "", 0, 120000, 80000},
      {"a will", 885, true, 1, "", 0, 120000, 80000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EstateYear k(c.province);
    k.fx.Paul->SetTaxStatus(c.status);
    k.fx.Mary->SetTaxStatus(c.status);
    TFinItem* will = k.Will(c.hasWill, {{k.fx.Mary, 60}, {k.fx.Kid, 40}});
    if (*c.noCommonChild) will->SpecProps().SetValue("NoCommonChild", c.noCommonChild);
    k.PutIn(kaA1, 2, 200000);
    k.Settle();
    EXPECT_DOUBLE_EQ(k.In(kaSPSPREF, 2), c.share);
    EXPECT_DOUBLE_EQ(k.Inherited(3), c.mary);
    EXPECT_DOUBLE_EQ(k.Inherited(4), c.kid);
  }
}

TEST(KXEstate, ANegativeEstateGivesNoPreferentialShare) {
  EstateYear k(885);
  k.Will(false, {{k.fx.Mary, 100}});
  k.PutIn(kaA1, 2, 10000);
  k.PutIn(kaLPF, 2, 30000);
  k.Settle();
  EXPECT_DOUBLE_EQ(k.In(kaSPSPREF, 2), 0);
  EXPECT_DOUBLE_EQ(k.Inherited(3), -20000);
}

TEST(KXEstate, TheCostsAndClaimsComeOffTheResidue) {
  // Assets of 100,000 left by will to Mary alone; the executor's "%" setting is a factor.
  struct Case {
    const char* executor;
    double funeral, eqsps, support;
    double mary;
  } cases[] = {
      {"0.03%", 0, 0, 0, 97000},
      {"%", 0, 0, 0, 95000},
      {"x%", 0, 0, 0, 95000},
      {"1%", 0, 0, 0, 0},
      {"2500", 0, 0, 0, 97500},
      {"", 4000, 0, 0, 96000},
      // The claims of a spouse of the same tax status come back to her.
      {"", 0, 10000, 5000, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executor);
    EstateYear k;
    TFinItem* will = k.Will(true, {{k.fx.Mary, 100}});
    will->SpecProps().SetValue("EXECUTOR", c.executor);
    will->SpecProps().SetValue("FUNERAL", std::to_string(int(c.funeral)));
    will->SpecProps().SetValue("EQSPS", std::to_string(int(c.eqsps)));
    will->SpecProps().SetValue("SUPPORT", std::to_string(int(c.support)));
    k.PutIn(kaA1, 2, 100000);
    k.Settle();
    EXPECT_DOUBLE_EQ(k.Inherited(3), c.mary);
  }
}

TEST(KXEstate, TheClaimsGoOnlyToASpouseOfTheSameStatus) {
  // 100,000 less an equalisation claim of 10,000 and support of 5,000, shared half and half.
  EstateYear k;
  TFinItem* will = k.Will(true, {{k.fx.Mary, 50}, {k.fx.Kid, 50}});
  will->SpecProps().SetValue("EQSPS", "10000");
  will->SpecProps().SetValue("SUPPORT", "5000");
  k.PutIn(kaA1, 2, 100000);
  k.Settle();
  EXPECT_DOUBLE_EQ(k.Inherited(3), 42500 + 15000);
  EXPECT_DOUBLE_EQ(k.Inherited(4), 42500);
}

TEST(KXEstate, ThePortfolioPassesByWillAndLeavesTheResidue) {
  EstateYear k;
  TPortfolio* pf = k.Portfolio(30000);
  pf->Ownership->lBenefsAct = std::make_unique<TBenefList>(pf->Ownership);
  auto rec = std::make_unique<TBenef>();
  rec->Participant = k.fx.Paul;
  rec->AddShare(k.fx.Kid, 100);
  pf->Ownership->lBenefsAct->Add(rec.release());
  k.Will(true, {{k.fx.Mary, 100}});
  k.PutIn(kaA1, 2, 100000);
  k.Settle();
  EXPECT_DOUBLE_EQ(k.In(kaWILLxS1, 2), 30000);
  EXPECT_DOUBLE_EQ(k.In(kaWILLxB1, 4), 30000);
  EXPECT_DOUBLE_EQ(k.Inherited(4), 30000);
  EXPECT_DOUBLE_EQ(k.Inherited(3), 70000);
}

TEST(KXEstate, WithoutAWillTheWillTransfersAreEmptied) {
  EstateYear k;
  k.Will(false, {{k.fx.Mary, 100}});
  k.PutIn(kaWILLxS1, 2, 500);
  k.PutIn(kaWILLxB1, 3, 500);
  k.PutIn(kaA1, 2, 1000);
  k.Settle();
  EXPECT_EQ(k.e.AD(kaWILLxS1)->Count(), 0);
  EXPECT_EQ(k.e.AD(kaWILLxB1)->Count(), 0);
  EXPECT_DOUBLE_EQ(k.Inherited(3), 1000);
}

TEST(KXEstate, TheHeirsCostBasesAndTheCharityGift) {
  // 40,000 of the estate was sold to it at a cost of 10,000: the spouse rolls the cost over, a
  // child's transfer is taxed and takes the market value; a charity's share is noted as a gift.
  EstateYear k;
  k.PutIn(kaA1, 2, 100000);
  k.Put("SLESTNR", 2, 40000);
  k.Put("SLESTNRACB", 2, 10000);
  auto charity = std::make_unique<TParticipant>();
  charity->ID = 400;
  charity->UID = 7400;
  charity->fStatus = 20;
  TParticipant* c = charity.get();
  k.md().Participants.Add(std::move(charity));
  k.Will(true, {{k.fx.Mary, 50}, {k.fx.Kid, 25}, {c, 25}});
  k.Settle();
  EXPECT_DOUBLE_EQ(k.Inherited(3), 50000);
  EXPECT_DOUBLE_EQ(k.InheritedCost(3), 50000 - 20000 + 5000);
  EXPECT_DOUBLE_EQ(k.InheritedCost(4), 25000);
  EXPECT_EQ(k.e.DeferredGiftRecords, "TC_CH_F,2025,2,25000~TC_CH_FPR,2025,2,25000");
}

// A charity's share of the residue with cents: the gift kept for the repeat of the death year
// is the amount computed, and the repeat posts it back as such.
TEST(KXEstate, TheCharitysGiftComesBackWithItsCentsOnTheRepeat) {
  EstateYear k;
  k.PutIn(kaA1, 2, 4938.24);
  auto charity = std::make_unique<TParticipant>();
  charity->ID = 400;
  charity->UID = 7400;
  charity->fStatus = 20;
  TParticipant* c = charity.get();
  k.md().Participants.Add(std::move(charity));
  k.Will(true, {{k.fx.Mary, 75}, {c, 25}});
  k.Settle();
  const double gift = 4938.24 * 25 / 100;  // 1,234.56
  EXPECT_DOUBLE_EQ(k.Inherited(400), gift);
  k.e.StartRepeat();
  for (const char* acc : {"TC_CH_F", "TC_CH_FPR"}) {
    SCOPED_TRACE(acc);
    EXPECT_DOUBLE_EQ(k.KXPlan::Val(acc, 2025, 2), gift);
  }
}

}  // namespace
}  // namespace zqtest
