// Applying a corporation's wind-up settings: the redemption switch around the two recalculations
// (restored on every path), the redemptions sized to the cash of the wind-up year, the dividend
// items' automatic-withdrawal window and the mortgages' pay-off when the wind-up is switched, and
// the connected holdings and asset recipients of a wind-up into the parent corporation.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/RecalcFakes.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace {

using namespace zq;

constexpr const char* kWuPreferred = ";2;2;200;0;5;5;0;0;0;0;0";  // 200 preferred shares at 5
constexpr const char* kWuCommon = ";1;1;100;1;12;10;0;0;0;0;1";    // 100 common shares

// The fixture's corporation winding up in 2030 with a preferred and a common class and a savings
// account; a quiet pipeline and a scripted engine that notes the corporation's redemption switch
// at every call and projects the account at Cash in every year.
struct WindUpPlan {
  // Cash is the balance the scripted engine writes into the savings account, so it sets how much
  // the redemptions can draw on. The engine callback captures this, so a plan must stay where it
  // was built and not be copied or moved.
  explicit WindUpPlan(double Cash = 5000) : fx(PROD_RJ, &rec) {
    rec.LastEdit = 45000.5;
    zqtest::AddDepositEntries(*fx.Chart);
    corp = fx.Corp;
    corp->WindUp = true;
    corp->WindUpYear1 = 2030;
    corp->WindUpMethod = WD_Sec88_2;
    corp->WindUpRedeemShares = true;
    preferred = fx.NewClass(kWuPreferred);
    common = fx.NewClass(kWuCommon);
    TFinItem* fi = fx.NewItem(zqtest::deposits::kSavings);
    // The corporation is put in as the account's owner before the children are added and the item
    // is decoded and loaded.
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(corp, kOwnerFlagOwner);
    for (const auto& c : fx.Entry(zqtest::deposits::kSavings)->Children) fx.NewItem(c.get(), fi);
    fi->DecodeSpecProps();
    fi->AfterLoaded();
    fi->ItemASSETAUTOWD = true;
    fi->AUTOWDORD = "1";
    corp->SetTaxVal(TAX_ASSETWDAUTO, 1);
    // the projection leaves the account at Cash in every year
    engine.Run = [this, fi, Cash](TModelData*, const std::string&) {
      // The switch is noted before the raise is considered, so the call that throws is counted too
      // and RaiseAt numbers calls from 1.
      Seen.push_back(corp->WindUpRedeemShares);
      if (RaiseAt == int(Seen.size())) throw std::runtime_error("engine failed");
      for (int y = 2024; y <= 2040; ++y)
        if (TPay* pay = fi->PayByYearEx(y)) pay->SetNomVal(Cash);
    };
  }
  // Gives the number on the first operation marked as the wind-up's own redemption, not a sum over
  // several; 0 means there is no such operation.
  static double Redeemed(const TCorpShare* s) {
    for (const TPCSharesOpRec& op : s->aRedeem)
      if (op.Props == "WUAUTORDM") return op.Num;
    return 0;
  }
  TModelData& md() { return *fx.Model; }

  // Declaration order matters here: fx is built from the address of rec and seam from engine's
  // table, so rec and engine must come first. Destruction runs in reverse, which removes the seam
  // while the engine still exists.
  TModelInfoRec rec;
  zqtest::CorporateFixture fx;
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  zqtest::FakeEngine engine;
  TEngineCallsGuard seam{engine.Table()};
  TCorporation* corp = nullptr;
  TCorpShare* preferred = nullptr;
  TCorpShare* common = nullptr;
  std::vector<bool> Seen;
  // The 1-based engine call that throws; 0 never matches, because Seen already holds an entry when
  // the two are compared.
  int RaiseAt = 0;
};

TEST(WindUpCorporation, RedemptionsAreOffForTheFirstRecalculationAndTheSettingComesBack) {
  for (bool before : {true, false}) {
    SCOPED_TRACE(before ? "redeem shares on" : "redeem shares off");
    WindUpPlan p;
    p.corp->WindUpRedeemShares = before;
    // The second argument says whether the corporation was winding up before the change; false
    // with WindUp set means the wind-up has just been switched on.
    p.md().WindUpCorporation(p.corp, false, 0);
    // two recalculations of a corporate plan, each a full-year pass and a projection
    EXPECT_EQ(p.Seen, (std::vector<bool>{false, false, before, before}));
    EXPECT_EQ(p.corp->WindUpRedeemShares, before);
    EXPECT_DOUBLE_EQ(WindUpPlan::Redeemed(p.preferred), before ? 200 : 0);
    // The share number is worked out whether or not the setting is on; only the redemption
    // operation checked above depends on it.
    EXPECT_DOUBLE_EQ(p.preferred->WindUpShareRedemptionNumber, 200);
  }
}

TEST(WindUpCorporation, ARecalculationThatRaisesLeavesTheSettingAsItWas) {
  // Calls 1 and 2 belong to the first recalculation, where the switch is off and must be put back;
  // call 3 is in the second, where the setting is already back.
  for (int raiseAt : {1, 2, 3}) {
    SCOPED_TRACE(raiseAt);
    WindUpPlan p;
    p.RaiseAt = raiseAt;
    EXPECT_THROW(p.md().WindUpCorporation(p.corp, false, 0), std::runtime_error);
    EXPECT_TRUE(p.corp->WindUpRedeemShares);
  }
}

TEST(WindUpCorporation, PreferredSharesAreRedeemedInWholeSharesUpToTheCash) {
  // At 5 a share, 5000 would buy 1000 shares but only 200 exist, 1000 buys exactly 200, 730 buys
  // 146, and 4 does not reach one whole share, so none is redeemed.
  struct Case {
    double cash, preferred;
  };
  // 200 preferred shares at 5 need 1000; the common class is then taken whole.
  for (const Case& k : {Case{5000, 200}, Case{1000, 200}, Case{730, 146}, Case{4, 0}}) {
    SCOPED_TRACE(k.cash);
    WindUpPlan p(k.cash);
    p.md().WindUpCorporation(p.corp, false, 0);
    EXPECT_DOUBLE_EQ(p.preferred->WindUpShareRedemptionPrice, 5);
    EXPECT_DOUBLE_EQ(p.preferred->WindUpShareRedemptionNumber, k.preferred);
    EXPECT_DOUBLE_EQ(WindUpPlan::Redeemed(p.preferred), k.preferred);
    // The common number stays 100 in every row, even with cash of 4, so it is not limited by the
    // cash as the preferred number is.
    EXPECT_DOUBLE_EQ(p.common->WindUpShareRedemptionNumber, 100);
  }
}

TEST(WindUpCorporation, SwitchingTheWindUpSetsTheAutomaticWindowAndThePayOff) {
  struct Case {
    const char* what;
    bool windUp, oldWindUp;
    std::int32_t year;
    std::int32_t autoWDYearTo;
    std::string payOff;
  };
  const std::string dec31 = FloatToStrDot(EncodeDate(2030, 12, 31));
  // Each row starts from a window ending in 2035 and a pay-off of 47483. The window is cut to 2030
  // only when the wind-up goes off with a year still set. The pay-off takes the year's last day
  // when switched on, is emptied when switched off, and is kept when the wind-up was off before
  // and after.
  const Case cases[] = {
      {"switched on", true, false, 2030, 2035, dec31},
      {"switched off, a wind-up year", false, true, 2030, 2030, ""},
      {"switched off, no wind-up year", false, true, 0, 2035, ""},
      {"left off", false, false, 2030, 2035, "47483"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    WindUpPlan p;
    p.corp->WindUp = k.windUp;
    p.corp->WindUpYear1 = k.year;
    TCDiv* div = p.fx.NewDividends(DIV_CASH);
    // A year beyond 2030, so that a shortened window can be told from an untouched one.
    div->AutoWDYearTo = 2035;
    TFinItem* m = zqtest::OwnedItem(p.fx, zqtest::ClassEntry(p.fx, 9990, icl::TMortgage), p.corp);
    m->SpecProps().SetValue("PAYOFF", "47483");
    p.md().WindUpCorporation(p.corp, k.oldWindUp, 2030);
    EXPECT_EQ(div->AutoWDYearTo, k.autoWDYearTo);
    EXPECT_EQ(m->SpecProps().Values("PAYOFF"), k.payOff);
  }
}

TEST(WindUpCorporation, IntoAParentOwningAllCommonSharesTheHoldingsBecomeConnected) {
  struct Case {
    double held;  // of the 100 common shares
    bool connected;
  };
  for (const Case& k : {Case{100, true}, Case{60, false}}) {
    SCOPED_TRACE(k.held);
    WindUpPlan p;
    p.corp->WindUpMethod = WD_Sec88_1;
    auto parent = std::make_unique<TCorporation>();
    parent->ID = 303;
    parent->UID = 5303;
    parent->fStatus = 1;
    parent->fRelStatus = 150;
    parent->fBirthday = EncodeDate(2000, 1, 1);
    parent->LifeExp = EncodeDate(2100, 1, 1);
    // The raw pointer is taken before the move, since the model's participant list owns the parent
    // from then on.
    TCorporation* owner = parent.get();
    p.fx.Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(parent)));
    TCCShares* h = p.fx.NewHolding(p.common, 2020, 2040, {{owner, 100}});
    h->MaxNum = k.held;
    // Paul takes the rest of the class, 100 - 60 = 40 shares, so all common shares are held in
    // both cases and only the parent's part differs.
    if (k.held < 100) p.fx.NewHolding(p.common, 2020, 2040, {{p.fx.Paul, 100}})->MaxNum = 100 - k.held;
    TCCShares* preferredHolding = p.fx.NewHolding(p.preferred, 2020, 2040, {{owner, 100}});
    TPCShares* asset = p.fx.NewShares(2020, 2040, {{p.corp, 100}});
    asset->ItemOwners = std::make_unique<TItemOwners>();
    asset->ItemOwners->AddShare(p.corp, kOwnerFlagOwner);
    // Zero stands for no recipient chosen; the parent's ID must replace it in both cases, whether
    // or not the holding becomes connected.
    asset->WindUpActionTo = 0;
    p.md().WindUpCorporation(p.corp, false, 0);
    EXPECT_EQ(h->isCorpConnected, k.connected);
    EXPECT_FALSE(preferredHolding->isCorpConnected) << "preferred shares without a vote stay apart";
    EXPECT_EQ(asset->WindUpAction, DSPTRANSCORP);
    EXPECT_EQ(asset->WindUpActionTo, 303) << "an asset without a corporate recipient goes to the parent";
    EXPECT_EQ(asset->WindUpActionDate, EncodeDate(2030, 12, 31));
  }
}

TEST(WindUpCorporation, SwitchingTheWindUpOffUndoesTheDisposals) {
  WindUpPlan p;
  const zqtest::FxAssetChart chart = zqtest::AddAssetEntries(*p.fx.Chart);
  TFinItem* asset = p.fx.NewBound(chart.PersProp, 2020, 2040, {{p.corp, 100}});
  asset->ItemOwners = std::make_unique<TItemOwners>();
  asset->ItemOwners->AddShare(p.corp, kOwnerFlagOwner);
  TPCShares* shares = p.fx.NewShares(2020, 2040, {{p.corp, 100}});
  shares->ItemOwners = std::make_unique<TItemOwners>();
  shares->ItemOwners->AddShare(p.corp, kOwnerFlagOwner);
  // The corporation needs shares bought before 2030, or the wind-up would have nothing to sell.
  shares->aBuy = {zqtest::CorporateFixture::Op(PCSOP_BUY, EncodeDate(2020, 3, 1), 1000, 10)};
  shares->EncodeOps();
  auto disposal = [&] {
    TBenef b;
    asset->DecodeDisp(&b, 2020);
    return b.DspType;
  };
  // Counts only sales carrying the wind-up's mark, and reads the list afresh at each call, so the
  // same check serves before and after the switch.
  auto windUpSales = [&] {
    return std::count_if(shares->aSell.begin(), shares->aSell.end(),
                         [](const TPCSharesOpRec& op) { return op.Props == "WUAUTOSELL"; });
  };
  p.md().WindUpCorporation(p.corp, false, 0);
  EXPECT_EQ(disposal(), DSPTRANSIND) << "a wind-up into the shareholders transfers the asset to them";
  EXPECT_EQ(windUpSales(), 1) << "shares of another corporation are disposed of by a sale operation";
  // The flag is cleared first and the former state passed as true; the pair is what tells the call
  // that a wind-up was switched off and its disposals must go.
  p.corp->WindUp = false;
  p.md().WindUpCorporation(p.corp, true, 2030);
  EXPECT_EQ(disposal(), DSPNONE);
  EXPECT_EQ(windUpSales(), 0);
}

}  // namespace
