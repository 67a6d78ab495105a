// Tuition typed on a student's education item reaches the student's return: the item's tuition
// children hold it as the student's claim, whoever pays it, and the federal, provincial and Quebec
// returns claim it or transfer it as they do any tuition. The corpus couple is recalculated through
// the real pipeline and the Canadian engine, living in Ontario as its record has it, or moved to
// another province.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/more/ZQFnEducation.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {
namespace education {
namespace {

using namespace zq;

// The corpus couple: Paul (90,000 of salary to 2034, the higher income), Mary (60,000 to 2036),
// Emma (born June 2015, a dependant) and Louis.
constexpr std::int32_t kPaul = 2, kMary = 3, kEmma = 40;
constexpr std::int32_t kOntario = 892, kManitoba = 887, kQuebec = 894;

// The corpus couple read from its file, living in the province of the residence entry.
struct Couple : wiring::CorpusPlan {
  explicit Couple(std::int32_t Province) {
    // No automatic withdrawals, so that a tax saved moves nothing else of the year.
    for (std::int32_t id : {kPaul, kMary}) {
      Person(id)->SetTaxVal(TAX_RETWDAUTO, 0);
      Person(id)->SetTaxVal(TAX_ASSETWDAUTO, 0);
    }
    MovesTo(Province);
  }
};

double ValueOf(TFinItem* Item, std::int32_t ChildEntry, std::int32_t Year) {
  for (TFinItem* c : Item->Children)
    if (c->Entry() && c->Entry()->EntryID == ChildEntry) {
      const TPay* p = c->PayByYear(Year);
      return p ? p->Val() : 0;
    }
  ADD_FAILURE() << "no child " << ChildEntry;
  return 0;
}

struct TTuition {
  const char* Name;
  std::int32_t Province;
  std::int32_t Student;
  std::int32_t Year;
  double Tuition;
  std::int32_t Payer;
  const char* Props;       // the pay's full-time and part-time months
  std::int32_t HeldBy;     // the tuition child that holds it
  double EducationAmount;  // the provincial education amount of the months
  std::int32_t Claimant;   // who claims it: the student, or the parent it is transferred to
  double Claimed;          // what the federal return claims (-1: what is not carried forward)
  double FedShare;         // the share of the federal credit left after the Quebec abatement
  double ProvRate;         // the province's lowest rate (0: its tax falls, by its own rules)
  double ProvClaimed;      // what the province's return claims
};

TEST(ChartWiringEducation, TuitionIsTheStudentsClaimOnTheReturnsWhoeverPaysIt) {
  const TTuition cases[] = {
      {"a dependant's tuition is transferred to the parent with the higher income, 5,000 at most",
       kOntario, kEmma, 2033, 8000, kPaul, "", -680001, 0, kPaul, 5000, 1, 0, 0},
      {"whoever of the parents pays it", kOntario, kEmma, 2033, 3000, kMary, "", -680001, 0, kPaul, 3000, 1, 0, 0},
      {"a student's tuition paid by the spouse is the student's own claim", kOntario, kMary, 2026, 4000, kPaul, "",
       -680002, 0, kMary, 4000, 1, 0, 0},
      {"a student paying her own tuition claims it", kOntario, kMary, 2027, 3000, kMary, "", -680003, 0, kMary, 3000,
       1, 0, 0},
      {"what her tax cannot absorb is carried to the next year", kOntario, kMary, 2027, 50000, kPaul, "", -680002, 0,
       kMary, -1, 1, 0, 0},
      // A Quebec resident's federal tax is abated by 16.5 %; the Quebec return takes the federal
      // claim and transfer, and credits 8 % of them.
      {"in Quebec, the transfer", kQuebec, kEmma, 2033, 8000, kPaul, "", -680001, 0, kPaul, 5000, 0.835, 0.08, 5000},
      {"in Quebec, the student's own claim", kQuebec, kMary, 2026, 4000, kPaul, "", -680002, 0, kMary, 4000, 0.835,
       0.08, 4000},
      // Eight full-time months at 400: the province transfers the tuition and the education
      // amount at its lowest rate, the federal return the tuition alone.
      {"a province's education amount of the months of study goes with the tuition", kManitoba, kEmma, 2033, 1000,
       kPaul, "8;0", -680001, 3200, kPaul, 1000, 1, 0.108, 4200},
  };
  for (const TTuition& c : cases) {
    SCOPED_TRACE(c.Name);
    Couple base(c.Province);
    base.Recalc();
    Couple t(c.Province);
    bool found = false;
    TFinItem* fi = t.md().AddEntry(nullptr, 6800, c.Student, found, false, true);
    ASSERT_NE(ItemAs<TEducation>(fi), nullptr);
    fi->ClearPays();
    TPay* p = t.fx.AddPay(fi, c.Year, c.Tuition);
    p->AddShare(t.Person(c.Payer), 100);
    p->SetProps(c.Props);
    t.md().CallItemAfterEdit(fi);
    t.Recalc();
    CurrentModel = &t.md();

    EXPECT_NEAR(ValueOf(fi, c.HeldBy, c.Year), c.Tuition, 0.01) << "the tuition child";
    EXPECT_NEAR(ValueOf(fi, -680004, c.Year), c.EducationAmount, 0.01) << "the education amount";
    EXPECT_NEAR(t.Get("TC_ED", c.Year, c.Student), c.Tuition, 0.01) << "the student's tuition";
    EXPECT_NEAR(t.Get("TC_EDP", c.Year, c.Student), c.EducationAmount, 0.01);
    for (std::int32_t other : {kPaul, kMary, kEmma})
      if (other != c.Student) {
        EXPECT_EQ(t.Get("TC_ED", c.Year, other), 0) << "nobody else's tuition: " << other;
      }
    auto moved = [&](const char* a, std::int32_t y, std::int32_t who) { return t.Get(a, y, who) - base.Get(a, y, who); };
    EXPECT_NEAR(moved("E", c.Year, c.Payer), c.Tuition, 0.01) << "the payer pays";
    if (c.Claimed < 0) {
      // The claim takes the year's federal tax to nothing, where the minimum tax (which leaves
      // tuition out) stops it; the rest is carried and claimed the next year, with what of the
      // minimum tax is credited back.
      const double carried = t.Get("TC_ED_F", c.Year + 1, c.Claimant);
      EXPECT_GT(carried, 1000);
      EXPECT_LT(carried, c.Tuition);
      EXPECT_LT(moved("FTax", c.Year, c.Claimant), -0.9 * 0.15 * (c.Tuition - carried)) << "the federal credit";
      EXPECT_LT(moved("FTax", c.Year + 1, c.Claimant), -0.15 * carried + 0.01) << "the rest claimed the next year";
      EXPECT_EQ(t.Get("TC_ED_F", c.Year + 2, c.Claimant), 0) << "all of it claimed";
    } else {
      EXPECT_EQ(t.Get("TC_ED_F", c.Year + 1, c.Claimant), 0) << "nothing carried";
      EXPECT_NEAR(moved("FTax", c.Year, c.Claimant), -0.15 * c.FedShare * c.Claimed, 0.01) << "the federal credit";
    }
    if (c.ProvRate > 0) {
      EXPECT_NEAR(moved("PTax", c.Year, c.Claimant), -c.ProvRate * c.ProvClaimed, 0.01) << "the province's credit";
    } else {
      EXPECT_LT(moved("PTax", c.Year, c.Claimant), -0.01) << "the province's credit";
    }
    for (std::int32_t other : {kPaul, kMary, kEmma})
      if (other != c.Claimant) {
        EXPECT_NEAR(moved("FTax", c.Year, other), 0, 0.01) << "nobody else's tax: " << other;
      }
  }
}

}  // namespace
}  // namespace education
}  // namespace zqtest
