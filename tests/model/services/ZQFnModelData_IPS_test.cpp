// The rows of the investment policy statement: which accounts are listed and under whom, the
// same-allocation flag of account and total rows, and the grand combined total.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Refs.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

std::string IpsTestField(const std::string& row, int n) { return GetNthToken(row, "|", n); }
double IpsNum(const std::string& row, int n) { return StrToFloatDefDot(IpsTestField(row, n), 0); }

// Paul's, Mary's and a joint account, and two of Paul's that are never listed (a bank account and
// one of value 0). Every account charges 1% of its value in additional fees and an aggregated
// fee of 5 in the current year.
struct IpsPlan {
  zqtest::PlanFixture fx;
  TFinItem *A = nullptr, *B = nullptr, *J = nullptr, *Bank = nullptr, *Zero = nullptr;
  TStringList items, ra, acls, geo, sec;

  static std::string Basic(double cg) { return "1|0|100|" + TPortAllocation::GetBasicStr(0, 0, 0, cg, 0, 0, 0); }

  IpsPlan() {
    fx.AddEntry(2232, ItemClassIndex(ItemClassByName("TPortfolio")), 2);
    A = Account({fx.Paul}, 1000, Basic(5), Basic(5));
    B = Account({fx.Mary}, 2000, Basic(5), Basic(6));
    J = Account({fx.Paul, fx.Mary}, 500, Basic(5), Basic(5));
    Bank = Account({fx.Paul}, 700, Basic(5), Basic(5));
    ItemAs<TPortfolio>(Bank)->IsBankingAccount = true;
    Zero = Account({fx.Paul}, 0, Basic(5), Basic(5));
  }

  TFinItem* Account(std::vector<TParticipant*> owners, double value, const std::string& cur, const std::string& rec) {
    TFinItem* a = fx.NewItem(2232);
    a->ItemOwners = std::make_unique<TItemOwners>();
    for (TParticipant* p : owners) a->ItemOwners->AddShare(p, owners.size() > 1 ? kOwnerFlagJoint : kOwnerFlagOwner);
    a->SetValue(value);
    a->SpecProps().SetValue("NOWVAL", FloatToStrDot(value));
    TPortfolio* port = ItemAs<TPortfolio>(a);
    port->CURHOLD = cur;
    port->AddFeesType = PFT_VALPROC;
    port->AddFees = 1;
    port->SetAggrFeeInYear(2024, 5);
    a->Ownership = fx.NewItem(100, a);
    fx.AddPay(a->Ownership, 2024, value, {{owners[0], 100}})->SetProps(rec);
    return a;
  }
  void Populate(const std::vector<std::int32_t>& ttl, const std::vector<std::int32_t>& ttlKX,
                const std::vector<std::int32_t>& linked = {}) {
    fx.Model->PopulateIPS(items, ra, acls, geo, sec, fx.Paul, fx.Mary, {2, 3, -1}, ttl, linked, ttlKX, 0, 0, nullptr);
  }
  // The ssIPSItems row of an item ID or total key; empty when none.
  std::string Row(std::int32_t key) const {
    for (int i = 0; i < items.Count(); ++i)
      if (IpsTestField(items[i], 5) == std::to_string(key)) return items[i];
    return {};
  }
};

TEST(PopulateIPS, AccountRowsOwnersAndTheSameAllocationFlag) {
  IpsPlan t;
  t.Populate({2, 3, -1}, {});
  EXPECT_EQ(t.Row(t.Bank->ItemID()), "");
  EXPECT_EQ(t.Row(t.Zero->ItemID()), "");

  const std::string a = t.Row(t.A->ItemID()), b = t.Row(t.B->ItemID()), j = t.Row(t.J->ItemID());
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(j.empty());
  EXPECT_EQ(IpsTestField(a, 2), "2");
  EXPECT_EQ(IpsTestField(a, 3), "Paul");
  EXPECT_EQ(IpsTestField(a, 7), "1000");
  EXPECT_EQ(IpsTestField(a, 10), "10");   // additional fees
  EXPECT_EQ(IpsTestField(a, 16), "15");   // with the management fees
  EXPECT_EQ(IpsTestField(a, 19), "1");
  EXPECT_EQ(IpsTestField(a, 20), "0");
  EXPECT_EQ(IpsTestField(b, 19), "0");
  EXPECT_EQ(IpsTestField(j, 1), std::to_string(10 * t.fx.Model->Participants.IndexOf(t.fx.Mary)));
  EXPECT_EQ(IpsTestField(j, 2), "-1");
  EXPECT_EQ(IpsTestField(j, 3), "Joint");

  // The totals: the flag is 1 only when every summed row has it.
  const std::string paul = t.Row(-2), mary = t.Row(-3), joint = t.Row(-1);
  ASSERT_FALSE(paul.empty());
  ASSERT_FALSE(mary.empty());
  ASSERT_FALSE(joint.empty());
  EXPECT_EQ(IpsTestField(paul, 6), "Total");
  EXPECT_EQ(IpsTestField(paul, 7), "1000");
  EXPECT_EQ(IpsTestField(paul, 19), "1");
  EXPECT_EQ(IpsTestField(mary, 19), "0");
  EXPECT_EQ(IpsTestField(paul, 20), "1");
  // A party without accounts gets no total row.
  EXPECT_EQ(t.Row(-4), "");

  // Return rows of each account, with its weighted return, and of the totals.
  // A's one ownership pay from the current year on holds the return of its allocation.
  const double r5 = GetAllocRefTotalReturn(IpsPlan::Basic(5), 2024);
  ASSERT_GT(r5, 0);
  bool weighted = false, totalWeighted = false;
  for (int i = 0; i < t.ra.Count(); ++i) {
    weighted |= IpsTestField(t.ra[i], 1) == std::to_string(t.A->ItemID()) &&
                IpsTestField(t.ra[i], 2) == "All Years Weighted Return" && std::abs(IpsNum(t.ra[i], 3) - r5) < 1e-6 &&
                IpsTestField(t.ra[i], 5) == "wttl" && IpsTestField(t.ra[i], 7) == "1000";
    totalWeighted |= IpsTestField(t.ra[i], 1) == "-2" && IpsTestField(t.ra[i], 2) == "Weighted Total Return";
  }
  EXPECT_TRUE(weighted);
  EXPECT_TRUE(totalWeighted);
}

TEST(PopulateIPS, TheGrandCombinedTotalSumsTheCombinedTotals) {
  IpsPlan t;
  t.Populate({}, {-1});
  const std::string paul = t.Row(-200), mary = t.Row(-300), grand = t.Row(-100);
  ASSERT_FALSE(paul.empty());
  ASSERT_FALSE(mary.empty());
  ASSERT_FALSE(grand.empty());
  EXPECT_EQ(IpsTestField(paul, 6), "Total (KX, RJ, GQ)");
  EXPECT_EQ(IpsNum(grand, 7), IpsNum(paul, 7) + IpsNum(mary, 7));
  EXPECT_EQ(IpsNum(grand, 7), 3000);
  EXPECT_EQ(t.Row(-2), "");  // no party totals were asked for
}

TEST(PopulateIPS, RowsOfALinkedCorporateSolutionJoinTheCombinedTotal) {
  IpsPlan t;
  TFinItem* holding = t.fx.NewItem(t.fx.AddEntry(1879, 0, 2));
  holding->ItemOwners = std::make_unique<TItemOwners>();
  holding->ItemOwners->AddShare(t.fx.Paul, kOwnerFlagOwner);
  TStringList& settings = t.fx.Model->SpecProps;
  settings.SetValue("RJIPSItems2", "0|0|x|1|900|Holdco account|1000|||0|0|0|0|0|0|0|0|0|1|0");
  // Region percents of older rows may carry a decimal comma.
  settings.SetValue("RJIPSGeo2", "900|Canada|50,5|40|7097545|9|1000\r\n900|U.S.|49.5|60|16734731|9|1000");
  t.Populate({}, {2}, {2});
  const std::string linked = t.Row(900);
  ASSERT_FALSE(linked.empty());
  EXPECT_EQ(IpsTestField(linked, 2), "2");
  EXPECT_EQ(IpsTestField(linked, 3), "Paul");
  EXPECT_EQ(IpsTestField(linked, 4), "9999");
  EXPECT_EQ(IpsTestField(linked, 20), "2");
  EXPECT_EQ(IpsNum(t.Row(-200), 7), 2000);
  std::map<std::string, double> canada;
  for (int i = 0; i < t.geo.Count(); ++i)
    if (IpsTestField(t.geo[i], 1) == "-200") canada[IpsTestField(t.geo[i], 2)] = IpsNum(t.geo[i], 3);
  EXPECT_DOUBLE_EQ(canada["Canada"], 75.25);
  EXPECT_DOUBLE_EQ(canada["U.S."], 24.75);
}

TEST(PopulateIPS, RowsCarryTheStoredSimulationResults) {
  IpsPlan t;
  TIndDblList c10, c50;
  c10.PutVal(2030, 100);
  c10.PutVal(2040, 50);
  c50.PutVal(2030, 300);
  t.A->SpecProps().SetValue("MCFinalYear", "2050");
  t.A->SpecProps().SetValue("CurVals10", c10.AsString());
  t.A->SpecProps().SetValue("CurVals50", c50.AsString());
  t.fx.Model->SpecProps.SetValue("2MCFinalYear", "2060");  // Paul's total
  t.Populate({2, 3, -1}, {});
  const std::string a = t.Row(t.A->ItemID());
  const std::string tail = "|0|50~300~2024~2050~" + c10.AsString() + "=" + c50.AsString() + "=~==";
  ASSERT_GE(a.size(), tail.size());
  EXPECT_EQ(a.substr(a.size() - tail.size()), tail);
  const std::string b = t.Row(t.B->ItemID());
  EXPECT_EQ(b.substr(b.size() - 3), "|0|");  // no stored results: only the separator
  const std::string paul = t.Row(-2);
  EXPECT_NE(paul.find("~2024~2060~=="), std::string::npos);
}

}  // namespace
