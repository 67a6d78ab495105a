/*
 * Checks that constructing a LibraryInit runs the init routines of its units in list order and
 * that destroying it runs the done routines in reverse. A unit may name others it needs, and these
 * must have started earlier, in the same list or in one given before it. When start-up fails, the
 * constructor undoes the units already started and throws. The last test stops and restarts the
 * real library to see its global tables rebuilt.
 */
#include "foundation/ZQLibraryInit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "tests/common/TestUtil.h"

namespace {

using zq::TInitUnit;
using zq::TUnitList;

// Units that write what they do into one log, so a test sees the order of the routines.
std::vector<std::string> gLog;
void InitA() { gLog.push_back("+A"); }
void DoneA() { gLog.push_back("-A"); }
void InitB() { gLog.push_back("+B"); }
void DoneB() { gLog.push_back("-B"); }
void InitC() { gLog.push_back("+C"); }
void DoneC() { gLog.push_back("-C"); }
void InitFails() { throw zq::Exception("disk gone"); }
// Would leave "-F" in the log if the done routine ran for a unit whose own init had thrown.
void DoneNever() { gLog.push_back("-F"); }

struct OrderCase {
  const char* what;
  std::vector<TInitUnit> units;
  std::vector<std::string> log;  // routines run, construction and destruction together
  const char* error;             // the start-up error, or nullptr
};

}  // namespace

TEST(LibraryInit, StartsInOrderAndRefusesAUnitBeforeWhatItNeeds) {
  const OrderCase cases[] = {
      {"needs met: done routines in reverse",
       {{"B", InitB, DoneB}, {"A", InitA, DoneA, "B"}},
       {"+B", "+A", "-A", "-B"},
       nullptr},
      {"started before what it needs: nothing stays started",
       {{"C", InitC, DoneC}, {"A", InitA, DoneA, "C,B"}, {"B", InitB, DoneB}},
       {"+C", "-C"},
       "Unit A needs B, which has not started"},
      {"a failing init undoes what started before it",
       {{"B", InitB, DoneB}, {"F", InitFails, DoneNever}},
       {"+B", "-B"},
       "disk gone"},
      {"a unit listed twice",
       {{"B", InitB, DoneB}, {"B", InitB, DoneB}},
       {"+B", "-B"},
       "Unit B is started twice"},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    gLog.clear();
    const TUnitList list = {"fake", c.units.data(), int(c.units.size())};
    // A constructor that throws leaves no object to destroy, so the "-" entries in these cases
    // come from the constructor's own undoing.
    if (c.error) {
      try {
        zq::LibraryInit lib({&list});
        ADD_FAILURE() << "started";
      } catch (const zq::Exception& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
      }
    } else {
      // The scope ends before the log is compared, so the done routines have run by then. The
      // fixed names fit the one case that has no error.
      zq::LibraryInit lib({&list});
      EXPECT_EQ(lib.UnitNames(), (std::vector<std::string>{"B", "A"}));
    }
    EXPECT_EQ(gLog, c.log);
  }
}

TEST(LibraryInit, NeedsAreMetAcrossLibraries) {
  // A unit of a higher library may need a unit of a lower one, listed first.
  gLog.clear();
  const TInitUnit low[] = {{"B", InitB, DoneB}};
  const TInitUnit high[] = {{"A", InitA, DoneA, "B"}};
  const TUnitList lowList = {"low", low, 1}, highList = {"high", high, 1};
  { zq::LibraryInit lib({&lowList, &highList}); }
  EXPECT_EQ(gLog, (std::vector<std::string>{"+B", "+A", "-A", "-B"}));
  // With the lists swapped, A comes up before B has started, although both are present.
  EXPECT_THROW(zq::LibraryInit({&highList, &lowList}), zq::EStartUp);
}

TEST(LibraryInit, SecondLifetimeRebuildsTheTables) {
  using namespace zq;
  // Copied, because stopping the library empties the table it is read from.
  const std::string regRoot = ProdConsts[PROD_KX].REGROOT;
  ASSERT_FALSE(regRoot.empty());
  ASSERT_TRUE(FrenchNameList);
  // What a host and a reader put into the first lifetime's tables.
  ProdConsts.Edit(PROD_KX).DataPath = "/data/kx/";
  FrenchNameList->Add("Spouse=Conjoint");

  zqtest::StopLibrary();
  EXPECT_TRUE(ProdConsts[PROD_KX].REGROOT.empty());
  EXPECT_FALSE(FrenchNameList);

  // Besides allowing the checks below, this leaves the library running again for tests that come
  // later in the same process.
  zqtest::StartLibrary();
  EXPECT_EQ(ProdConsts[PROD_KX].REGROOT, regRoot);
  EXPECT_EQ(ProdConsts[PROD_KX].DataPath, "");
  ASSERT_TRUE(FrenchNameList);
  // The list exists again but without "Spouse=Conjoint": entries added at run time end with the
  // lifetime they were made in.
  EXPECT_EQ(FrenchNameList->Count(), 0);
}
