// The trust projection driver over a recording year routine: which years run, the passes and their
// limit, the runs' order around the reset, what survives the reset and the next pass, the value
// records of trusts that leave line PF, the taxation-year ends, the clean-up on a raise and the
// seam's entry.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ZQFnParty_Corp.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "projection/trust/ZQFnGQYearEnd.h"
#include "tests/projection/trust/TrustTestKit.h"

namespace zqtest {
namespace {

using namespace zq;

std::vector<int> YearsCalled(const RecordingTrustEngine& rec) {
  std::vector<int> years;
  for (const auto& s : rec.Calls)
    if (years.empty() || years.back() != std::stoi(s)) years.push_back(std::stoi(s));
  return years;
}

// A second trust of the plan.
TTrust* AddTrust(PlanFixture& fx, std::int32_t id) {
  auto p = std::make_unique<TTrust>();
  p->ID = id;
  p->UID = std::uint32_t(5000 + id);
  p->fStatus = 1;
  p->fRelStatus = 170;
  p->fFirstName = "Trust" + std::to_string(id);
  p->fBirthday = EncodeDate(2010, 1, 1);
  p->LifeExp = EncodeDate(2100, 1, 1);
  TTrust* raw = p.get();
  fx.Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
  return raw;
}

TEST(TrustDriver, YearsOfTheRun) {
  const std::string engineLine = AcNumNames[TrustEngineLines[1]];
  struct Case {
    const char* name;
    bool pf;
    std::int32_t exitYear, autoWDYear;
    std::vector<int> years;
    bool engineLinesMade;
  } cases[] = {
      {"no PF account: first 2024, last 2023", false, -1, -1, {}, true},
      {"to the end", true, -1, -1, {2024, 2025, 2026}, true},
      {"up to the exit year", true, 2025, -1, {2024, 2025}, true},
      {"exit year before the plan year", true, 2023, -1, {}, true},
      {"one calendar year computed alone, lines not cleared", true, -1, 2025, {2025}, false},
      {"a year alone after the last PF year", true, -1, 2030, {}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlanFixture fx{PROD_GQ};
    if (k.pf)
      for (int y = 2024; y <= 2026; ++y) TrustsOfYear(*fx.Model, y, {301});
    RecordingTrustEngine rec;
    TrustProjection(*fx.Model, k.exitYear, k.autoWDYear, rec.Routine());
    EXPECT_EQ(YearsCalled(rec), k.years);
    EXPECT_EQ(fx.Model->Balance->Find(engineLine) != nullptr, k.engineLinesMade);
  }
}

TEST(TrustDriver, PassesRunWhileASecondRunReportsAChangeAtMostSixTimes) {
  struct Case {
    const char* name;
    bool changeFirst, changeSecond;
    int passes;
  } cases[] = {
      {"never changed", false, false, 1},
      {"second runs always changed", false, true, 6},
      {"changed in first runs only", true, false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlanFixture fx{PROD_GQ};
    AddTrust(fx, 303);
    TrustsOfYear(*fx.Model, 2024, {301, 303});
    TrustsOfYear(*fx.Model, 2025, {301, 303});
    RecordingTrustEngine rec;
    rec.Then = [&](TrustRunContext&, bool FirstRun, std::int32_t, bool& Changed) {
      if (FirstRun ? k.changeFirst : k.changeSecond) Changed = true;
    };
    TrustProjection(*fx.Model, -1, -1, rec.Routine());
    EXPECT_EQ(rec.Passes(2024), k.passes);
    EXPECT_EQ(rec.Passes(2025), k.passes);
    ASSERT_EQ(rec.Calls.size(), std::size_t(2 * 4 * k.passes));
    // Each pass: every first run, then every second run, in line PF's order.
    for (int p = 0; p < k.passes; ++p) {
      const std::string pass = "2024 " + std::to_string(p);
      EXPECT_EQ(rec.Calls[std::size_t(4 * p + 0)], pass + " F 301");
      EXPECT_EQ(rec.Calls[std::size_t(4 * p + 1)], pass + " F 303");
      EXPECT_EQ(rec.Calls[std::size_t(4 * p + 2)], pass + " S 301");
      EXPECT_EQ(rec.Calls[std::size_t(4 * p + 3)], pass + " S 303");
    }
    EXPECT_EQ(fx.Model->DoingBalanceCalc.Year, 2025);
  }
}

TEST(TrustDriver, CarriedLinesSurviveTheResetAndEveryPassStartsFromTheSnapshot) {
  PlanFixture fx{PROD_GQ};
  TBalance& b = *fx.Model->Balance;
  TrustsOfYear(*fx.Model, 2024, {301});
  b.FindOrAdd("T300")->FindOrAdd(2024);                   // a carried line
  b.FindOrAdd("OTHER")->FindOrAdd(2024)->SetVal(301, 1);  // an account that is no line
  b.FindOrAdd("NCAPLOSS")->FindOrAdd(2020)->SetVal(301, 5);  // the loss pool's opening copy
  std::vector<std::string> seen;
  RecordingTrustEngine rec;
  rec.Then = [&](TrustRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed) {
    auto note = [&](const char* what, double v) {
      seen.push_back(std::to_string(Pass) + (FirstRun ? "F " : "S ") + what + "=" + std::to_string(int(v)));
    };
    note("T300", c.TrustLineValue(anT300, -1));
    note("A1", c.TrustLineValue(anA1, -1));
    note("OTHER", b.FindVal("OTHER", 2024, 301, -1));
    note("loss/2020", b.Find("CALC_NCAPLOSS")->FindVal(2020, 301));
    if (FirstRun) {
      c.SetLine(anT300, 10 + Pass);  // carried
      c.SetLine(anA1, 20 + Pass);    // an engine line that is not carried
      b.FindOrAdd("OTHER")->FindOrAdd(2024)->SetVal(301, 50);
      b.Find("CALC_NCAPLOSS")->FindOrAdd(2020)->SumVal(301, 100);
    } else {
      Changed = Pass == 0;
    }
  };
  TrustProjection(*fx.Model, -1, -1, rec.Routine());
  const std::vector<std::string> expected = {
      "0F T300=-1", "0F A1=-1", "0F OTHER=1", "0F loss/2020=5",
      // the second run sees the carried line as the first run left it, the rest at the snapshot;
      // the whole loss pool is only put back at the start of a later pass
      "0S T300=10", "0S A1=-1", "0S OTHER=1", "0S loss/2020=105",
      "1F T300=-1", "1F A1=-1", "1F OTHER=1", "1F loss/2020=5",
      "1S T300=11", "1S A1=-1", "1S OTHER=1", "1S loss/2020=105",
  };
  EXPECT_EQ(seen, expected);
}

TEST(TrustDriver, SecondRunsStartWithEmptyPassPartsAndTheCarriedPartsOfTheYear) {
  PlanFixture fx{PROD_GQ};
  AddTrust(fx, 303);
  TrustsOfYear(*fx.Model, 2024, {301, 303});
  TrustsOfYear(*fx.Model, 2025, {301, 303});
  std::map<std::string, double> seen;
  RecordingTrustEngine rec;
  rec.Then = [&](TrustRunContext& c, bool FirstRun, std::int32_t, bool&) {
    TPValRec& r = *c.ValRec;
    const std::string key = std::to_string(c.YearCalc) + (FirstRun ? "F" : "S") + std::to_string(c.PartyID);
    seen[key + " P"] = r.P.T1s20_50;
    seen[key + " S"] = r.S.POWNext_Old;
    seen[key + " settlors"] = double(r.TrustSettlors.size());
    r.P.T1s20_50 += 10;
    r.S.POWNext_Old += FirstRun ? 1000 : 1;
    if (FirstRun) r.TrustSettlors.emplace_back();
  };
  TrustProjection(*fx.Model, -1, -1, rec.Routine());
  for (const char* party : {"301", "303"}) {
    SCOPED_TRACE(party);
    // Every trust's pass part is empty in its second run, not only the last one's.
    EXPECT_EQ(seen[std::string("2024S") + party + " P"], 0);
    // The first run's changes of the carried part and the settlors are undone; the second run's
    // carried part reaches the next year.
    EXPECT_EQ(seen[std::string("2024S") + party + " S"], 0);
    EXPECT_EQ(seen[std::string("2024S") + party + " settlors"], 0);
    EXPECT_EQ(seen[std::string("2025F") + party + " S"], 1);
    EXPECT_EQ(seen[std::string("2025F") + party + " P"], 0);
  }
}

TEST(TrustDriver, ATrustThatLeavesLinePFKeepsItsValueRecordPreparedEveryYear) {
  PlanFixture fx{PROD_GQ};
  AddTrust(fx, 303);
  TrustsOfYear(*fx.Model, 2030, {301, 303});
  TrustsOfYear(*fx.Model, 2031, {301});
  std::vector<std::string> seen;
  RecordingTrustEngine rec;
  rec.Then = [&](TrustRunContext& c, bool FirstRun, std::int32_t, bool&) {
    if (c.YearCalc == 2030 && c.PartyID == 303) {
      c.ValRec->Y.PDon = 7;
      if (!FirstRun) c.ValRec->S.POWNext = 50;
    }
    if (c.YearCalc == 2031) {
      ASSERT_EQ(c.lValRecs.size(), 2u);
      const TPValRec* other = c.FindTrustValRec(fx.Model->GetParticipantByID(303));
      ASSERT_NE(other, nullptr);
      seen.push_back("POW=" + std::to_string(int(other->Y.POW)) + " PDon=" + std::to_string(int(other->Y.PDon)));
    }
  };
  TrustProjection(*fx.Model, -1, -1, rec.Routine());
  // Prepared again in 2031: its year part opens at the value carried from 2030, nothing else.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "POW=50 PDon=0");
  for (const auto& s : rec.Calls) EXPECT_FALSE(s.rfind("2031", 0) == 0 && s.find(" 303") != std::string::npos) << s;
}

TEST(TrustDriver, TaxationYearEndOfAGraduatedRateEstate) {
  PlanFixture fx{PROD_GQ};  // the plan date is 1 January 2024
  TTrust estate;
  estate.SetTrClass(TRCLS_TESTAMENTARY);
  estate.fBirthday = EncodeDate(2022, 5, 10);
  estate.LifeExp = EncodeDate(2090, 1, 1);
  TTrust january;
  january.SetTrClass(TRCLS_TESTAMENTARY);
  january.fBirthday = EncodeDate(2022, 1, 10);
  january.LifeExp = EncodeDate(2090, 1, 1);
  const TDateTime endOfDay = EncodeTime(23, 59, 59, 999);
  struct Case {
    const char* name;
    const TTrust* trust;
    bool taxable;
    std::int32_t year;
    TDateTime end;
  } cases[] = {
      {"estate 2024: the day before its start month", &estate, true, 2024, EncodeDate(2024, 4, 30) + endOfDay},
      {"estate 2025: its 36 months end that year", &estate, true, 2025, EncodeDate(2025, 4, 30) + endOfDay},
      {"estate 2026: the year after ends with 2025", &estate, true, 2026, EncodeDate(2025, 12, 31)},
      {"estate 2027: calendar year", &estate, true, 2027, EncodeDate(2027, 12, 31)},
      {"estate outside the taxable-year run", &estate, false, 2024, EncodeDate(2024, 12, 31)},
      {"an estate started in January", &january, true, 2024, EncodeDate(2024, 12, 31)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TaxableYearsRun run(k.taxable);
    EXPECT_DOUBLE_EQ(TrustTaxationYearEnd(*k.trust, k.year), k.end);
  }

  // The driver gives each trust of the year its taxation-year end before the passes.
  TTrust* t = fx.Trust;
  t->SetTrClass(TRCLS_TESTAMENTARY);
  t->fBirthday = EncodeDate(2022, 5, 10);
  TrustsOfYear(*fx.Model, 2024, {301});
  TaxableYearsRun run(true);
  std::vector<TDateTime> ends;
  RecordingTrustEngine rec;
  rec.Then = [&](TrustRunContext& c, bool, std::int32_t, bool&) { ends.push_back(c.Trust->EndOfCalcYear); };
  TrustProjection(*fx.Model, -1, -1, rec.Routine());
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_DOUBLE_EQ(ends[0], EncodeDate(2024, 4, 30) + endOfDay);
}

TEST(TrustDriver, ARaiseInTheEngineLeavesTheRunAndANewRunStartsAfresh) {
  PlanFixture fx{PROD_GQ};
  for (int y = 2024; y <= 2026; ++y) TrustsOfYear(*fx.Model, y, {301});
  {
    RecordingTrustEngine rec;
    rec.Then = [&](TrustRunContext& c, bool, std::int32_t, bool&) {
      if (c.YearCalc == 2025) throw std::runtime_error("engine failed");
    };
    EXPECT_THROW(TrustProjection(*fx.Model, -1, -1, rec.Routine()), std::runtime_error);
    EXPECT_EQ(YearsCalled(rec), (std::vector<int>{2024, 2025}));
  }
  RecordingTrustEngine rec;
  TrustProjection(*fx.Model, -1, -1, rec.Routine());
  EXPECT_EQ(YearsCalled(rec), (std::vector<int>{2024, 2025, 2026}));
}

TEST(TrustDriver, TheEngineSeamReachesTheDriver) {
  PlanFixture fx{PROD_GQ};
  TrustsOfYear(*fx.Model, 2024, {301});
  const std::string engineLine = AcNumNames[TrustEngineLines[1]];
  ASSERT_EQ(fx.Model->Balance->Find(engineLine), nullptr);
  TEngineCallsGuard seam(DefaultEngineCalls());
  TModelData::EngineCalls().GQCalcPfBalance(fx.Model.get(), -1, -1);
  // The driver ran the plan's year with the year engine: the engine lines have the year and the
  // trust its taxation-year end.
  const TAccount* line = fx.Model->Balance->Find(engineLine);
  ASSERT_NE(line, nullptr);
  EXPECT_NE(line->Find(2024), nullptr);
  EXPECT_EQ(YearOf(fx.Trust->EndOfCalcYear), 2024);
}

}  // namespace
}  // namespace zqtest
