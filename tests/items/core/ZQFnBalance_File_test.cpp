// The balance file (layout, round trip, damaged files) and the text dump.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/ZQFnBufFile.h"
#include "items/core/ZQFnBalance.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"
#include "tests/items/core/BalanceTestUtil.h"

using namespace zq;

namespace {

// Checks that a balance written by Save comes back through Load, that broken input is refused with
// the right message, and that the text dump has its exact form. The fixture supplies a plan model
// with sample items and a temporary folder, where tests write files and then look at them as raw
// bytes or through a second balance. Fill builds a varied balance and Summary turns a balance into
// text, so two balances compare as two strings. Loading also prepares credit accounts, so the
// round trip has to allow for more than the saved values.
class BalanceFile : public ::testing::Test {
protected:
  BalanceFile() {
    zqtest::SetPlanCGRates(*fx.Model);
    // Loading turns stored item IDs back into objects of the model, so the items must exist before
    // a test calls Load.
    fx.AddSampleItems();
  }
  std::string PathOf(const std::string& name) const { return (dir.Path() / name).string(); }

  // Several accounts, years out of order, item values, lists and a line without an item.
  void Fill(TBalance& b) {
    b.SetDataLastEdit(46000.25);
    b.EntryLastEdit = 77;
    b.Portfolios.AddObject("2", fx.Account);
    b.Portfolios.AddObject("3", nullptr);
    b.CLGItems.AddObject("2", fx.Account2);
    b.CorpShares.Add(fx.Header);
    b.RDSPs.Add(fx.HeaderAsset);
    b.CDivs[REDEM_CASH_PN].AddObject("3", fx.Financed);
    b.CrdUses[CRDUSE_DEPRDON].AddObject("2", fx.Account);
    // Year 2031 is posted before 2030 for "I1", and "-E1" posts the same amount negated to "E1".
    // The six decimals are as many as Summary can show.
    b.SummOrAdd("I1,-E1", 2031, 2, 12345.678912);
    b.SummOrAdd("I1", 2030, 3, 1.5);
    // A value of 2023, the year before the plan's current year; after a load it is expected back
    // as person 2's GEI credit.
    b.Add("GEILeft", "FA1,X")->FindOrAdd(2023)->SetVal(2, 10);
    TAccountDate* y = b.FindOrAdd("-5419")->FindOrAdd(2030);
    y->SumVal(2, 4);
    // The arguments are person, value, item ID, whether to add to a present value, and owner. The
    // owners 2 and 3 set here do not survive the file.
    y->AddFinItem(2, 3, fx.Account->FItemID, false, 2);
    y->AddFinItem(3, 1, fx.Account2->FItemID, false, 3);
    // Capital gains managers are not restored from the file; the round trip expects none after
    // Load.
    b.GetPartyCGManager(2)->AddCG(2030, 1000, 0, T_CG, 0);
  }

  zqtest::PlanFixture fx;
  zqtest::TempDir dir;
};

// The text depends on the order of list lines, accounts, years and values, so a reordering shows
// as a difference. CorpShares and RDSPs enter by count alone, and item sums, capital gains
// managers and the credit years are left out, so those need their own checks. Numbers have six
// decimals; smaller differences go unseen.
std::string Summary(const TBalance& b) {
  std::string s = std::to_string(b.DataLastEdit()) + "|" + std::to_string(b.EntryLastEdit) + "|";
  for (const TPersonItems* l : {&b.Portfolios, &b.EstateWills, &b.CLGItems, &b.CorpValues,
                                &b.JVOwnerships, &b.CDivs[REDEM_CASH_PN], &b.CrdUses[CRDUSE_DEPRDON]})
    for (int i = 0; i < l->Count(); ++i)
      s += l->Strings(i) + ":" + (l->Objects(i) ? l->Objects(i)->Name() : "-") + ",";
  s += "|" + std::to_string(b.CorpShares.Count()) + std::to_string(b.RDSPs.Count()) + "|";
  for (int i = 0; i < b.Count(); ++i) {
    const TAccount* a = b.GetAccount(i);
    s += b.Strings(i) + "[" + a->Accounts + "]";
    for (const auto& y : *a) {
      s += std::to_string(y->Year) + ":";
      for (const auto& v : *y) s += std::to_string(v->PeopleID) + "=" + std::to_string(v->fVal) + " ";
      for (const auto& r : y->FinItemVals)
        s += std::to_string(r->FinItemID) + "/" + std::to_string(r->PeopleID) + "=" +
             std::to_string(r->fVal) + "o" + std::to_string(r->OwnerID) + " ";
    }
  }
  return s;
}

}  // namespace

TEST_F(BalanceFile, EmptyBalanceIs152Bytes) {
  TBalance b(fx.Model.get());
  b.Save(PathOf("Bal.dat"));
  const std::string bytes = zqtest::ReadFileBytes(dir.Path() / "Bal.dat");
  ASSERT_EQ(bytes.size(), 152u);
  EXPECT_EQ(bytes, std::string(152, '\0'));
  // Save goes through a file with "~" before the name, which must be gone once the save is done.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "~Bal.dat"));
}

TEST_F(BalanceFile, SavesAndLoadsEqualAndKeepsOneCGExempB) {
  TBalance b(fx.Model.get());
  Fill(b);
  const std::string f1 = PathOf("Bal.dat");
  b.Save(f1);

  TBalance r(fx.Model.get());
  // Load must replace the content, not merge into it, so this account has to vanish.
  r.FindOrAdd("Stale");
  r.Load(f1, fx.Model.get());
  EXPECT_EQ(r.Find("Stale"), nullptr);
  EXPECT_TRUE(r.CGManagers().empty());
  // The credit years are prepared from the file's accounts.
  EXPECT_EQ(r.adGEICredit->FindVal(2), 10);
  EXPECT_EQ(r.adCGCredit->FindVal(2), 1250000);  // the exemption limit of 2024
  const TAccountDate* y = r.FindAccountDate("-5419", 2030);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->FinItemVal(0)->OwnerID, -1);
  EXPECT_FALSE(y->FinItemSums);

  // Each further save and load cycle gives the same file: no second "CGExempB" appears.
  const std::string f2 = PathOf("Bal2.dat"), f3 = PathOf("Bal3.dat");
  // The first file is not compared byte for byte, because loading adds the exemption credit; from
  // the second file on, the bytes must stay the same.
  r.Save(f2);
  TBalance r2(fx.Model.get());
  r2.Load(f2, fx.Model.get());
  r2.Save(f3);
  EXPECT_EQ(zqtest::ReadFileBytes(f2), zqtest::ReadFileBytes(f3));
  int cg = 0;
  // Counts the lines rather than using Find, which gives one account even when a name is held
  // twice.
  for (int i = 0; i < r2.Count(); ++i) cg += r2.Strings(i) == "CGExempB";
  EXPECT_EQ(cg, 1);
  EXPECT_EQ(Summary(r2), Summary(r));
  // The loaded balance is the saved one, with the owners of item values unknown (-1) and the
  // exemption credit the preparation writes into "CGExempB".
  b.FindOrAdd("CGExempB")->FindOrAdd(2024)->SetVal(2, 1250000);
  b.FindOrAdd("CGExempB")->FindOrAdd(2024)->SetVal(3, 1250000);
  // The values are copied out before the list is cleared, as the pointers refer to the records
  // being dropped. AppendFinItem then puts them back in the same order, which Summary needs.
  for (const auto& yy : *b.Find("-5419")) {
    std::vector<TFinItemVal> unknown;
    for (const TFinItemVal* it : yy->FinItemVals) unknown.push_back(*it);
    yy->ClearFinItemVals();
    for (TFinItemVal v : unknown) {
      v.OwnerID = -1;
      yy->AppendFinItem(v);
    }
  }
  EXPECT_EQ(Summary(r), Summary(b));
}

TEST_F(BalanceFile, ItemValuesRepeatingAPairKeepTheLaterValue) {
  TBalance b(fx.Model.get());
  TAccountDate* y = b.FindOrAdd("A")->FindOrAdd(2030);
  y->AddFinItem(2, 1, 9, false, -1);
  // AppendFinItem does not look for the pair, so person 2 and item 9 now stand twice, with 1 and
  // then 5. After the load one value is left, holding 5.
  y->AppendFinItem(TFinItemVal(2, 5, 9));
  b.Add(std::string(300, 'N'), "");
  b.Save(PathOf("B.dat"));
  TBalance r(fx.Model.get());
  r.Load(PathOf("B.dat"), fx.Model.get());
  ASSERT_EQ(r.FindAccountDate("A", 2030)->FICount(), 1);
  EXPECT_EQ(r.FindAccountDate("A", 2030)->FinItemVal(0)->fVal, 5);
  EXPECT_NE(r.Find(std::string(255, 'N')), nullptr);  // a name is stored as its first 255 characters
}

TEST_F(BalanceFile, DamagedFilesAreRefusedAndLeaveTheBalanceEmpty) {
  TBalance good(fx.Model.get());
  good.SummOrAdd("A", 2030, 2, 1);
  good.FindAccountDate("A", 2030)->AddFinItem(2, 1, 1, false, -1);
  good.Save(PathOf("G.dat"));
  const std::string bytes = zqtest::ReadFileBytes(dir.Path() / "G.dat");
  // After the 152 bytes come the name (length byte and "A"), four bytes for the account's empty
  // text, the year count, the year, the value count, a 12-byte person value, the item count and a
  // 16-byte item value: 202 bytes. Sixteen bytes hold two IDs and a double, with no room for an
  // owner.
  ASSERT_EQ(bytes.size(), 152u + 1 + 1 + 4 + 4 + 4 + 4 + 12 + 4 + 16);
  // The account count is the last four bytes of an empty file. The year count follows at 148 + 4 +
  // 2 + 4 = 158 and the year itself at 162; a layout change must move these offsets too.
  const std::size_t accCount = 148, yearsAt = 148 + 4 + 2 + 4, yearAt = yearsAt + 4;

  auto patchInt = [&](std::size_t at, std::int32_t v) {
    std::string s = bytes;
    std::memcpy(&s[at], &v, 4);
    return s;
  };
  std::string dupYear = bytes;  // two years 2030 in one account
  {
    std::int32_t two = 2;
    std::memcpy(&dupYear[yearsAt], &two, 4);
    // Everything from the year to the end, 40 bytes, is one whole year record, so repeating it
    // matches the raised count and only the duplicate is wrong.
    dupYear += bytes.substr(yearAt);
  }
  struct Case {
    const char* name;
    std::string data;
    const char* message;  // start of the expected error
  } cases[] = {
      {"empty", "", "Read past the end"},
      {"cut in the stamp", bytes.substr(0, 5), "Read past the end"},
      {"cut in the lists", bytes.substr(0, 100), "Read past the end"},
      {"cut in a value", bytes.substr(0, bytes.size() - 3), "Error in file structure"},
      {"account count past the end", patchInt(accCount, 1000000), "Error in file structure"},
      {"negative account count", patchInt(accCount, -1), "Error in file structure"},
      {"list count past the end", patchInt(12, 0x7FFFFFFF), "Error in file structure"},
      {"year count past the end", patchInt(yearsAt, 50), "Error in file structure"},
      {"not a calendar year", patchInt(yearAt, 0), "Error in file structure"},
      {"duplicate year", dupYear, "Duplicate Year in TAccount"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBalance b(fx.Model.get());
    // The balance starts out filled, so the zero checks below prove that a failed load clears the
    // old content as well.
    b.SummOrAdd("Old", 2030, 2, 1);
    b.Portfolios.AddObject("2", fx.Account);
    b.SetDataLastEdit(1);
    auto f = TBufReadFile::FromBytes(c.data, "Bal.dat");
    try {
      b.Load(*f, fx.Model.get());
      // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
      FAIL() << "loaded";
    } catch (const Exception& e) {
      // rfind with position 0 can match only at the start, so this is a prefix test and the
      // message may go on with details.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(b.Portfolios.Count(), 0);
    EXPECT_EQ(b.DataLastEdit(), 0);
  }
  TBalance b(fx.Model.get());
  b.SummOrAdd("Old", 2030, 2, 1);
  EXPECT_THROW(b.Load(PathOf("missing.dat"), fx.Model.get()), EInOutError);
  EXPECT_EQ(b.Count(), 0);
}

TEST_F(BalanceFile, SaveThatCannotWriteLeavesTheOldFile) {
  TBalance b(fx.Model.get());
  b.Save(PathOf("B.dat"));
  b.SummOrAdd("A", 2030, 2, 1);
  EXPECT_THROW(b.Save(PathOf("nofolder/B.dat")), Exception);
  std::filesystem::create_directory(dir.Path() / "~B.dat");  // the "~" file cannot be made
  EXPECT_THROW(b.Save(PathOf("B.dat")), Exception);
  // Still the empty balance of the first save. With account "A" written, the file would have 152 +
  // 34 = 186 bytes.
  EXPECT_EQ(zqtest::ReadFileBytes(dir.Path() / "B.dat").size(), 152u);
}

// A dump line is year, person, account and value, parted by tabs and ended by CR LF. Values show
// at most four decimals without trailing zeros: 12345.678912 gives 12345.6789 and 2 gives 2. Lines
// follow the order of the accounts, not of the years, so E1's 2030 comes after I1's 2031.
TEST_F(BalanceFile, TextDump) {
  TBalance b(fx.Model.get());
  b.SummOrAdd("I1", 2030, 1, 12345.678912);
  EXPECT_EQ(b.PrintText(), "2030\t1\tI1\t12345.6789\r\n");
  b.SummOrAdd("I1", 2031, 2, -0.5);
  b.SummOrAdd("E1", 2030, 3, 2);
  b.Print(PathOf("t_BalLines.txt"));
  EXPECT_EQ(zqtest::ReadFileBytes(dir.Path() / "t_BalLines.txt"),
            "2030\t1\tI1\t12345.6789\r\n2031\t2\tI1\t-0.5\r\n2030\t3\tE1\t2\r\n");
  // A second account of a name takes the name over: the older one is no longer dumped.
  b.Add("I1", "")->Add(2040)->Add(4, 9);
  EXPECT_EQ(b.PrintText(), "2030\t3\tE1\t2\r\n2040\t4\tI1\t9\r\n");
}

TEST_F(BalanceFile, SavedFuzzInputLoads) {
  // The well-formed input of the fuzz corpus, written byte by byte from the layout.
  TBalance b(fx.Model.get());
  // The file comes from the source tree, so the expected values below must change together with
  // that corpus file.
  b.Load((zqtest::SourceDir() / "fuzz/corpus/fuzz_balance/full.bal").string(), fx.Model.get());
  EXPECT_EQ(b.DataLastEdit(), 46000.5);
  EXPECT_EQ(b.EntryLastEdit, 7);
  EXPECT_EQ(b.Portfolios.Count(), 2);
  EXPECT_EQ(b.Portfolios.Find(1), fx.Account2);  // item ID 3
  EXPECT_EQ(b.Count(), 4);
  EXPECT_EQ(b.FindVal("I1", 2029, 1, 0), 10.5);
  EXPECT_EQ(b.FindAccountDate("-5419", 2031)->FinItemVal(0)->fVal, 2);
  EXPECT_EQ(b.Find("-5419")->Accounts, ",X,Y");
  EXPECT_EQ(b.adGEICredit->FindVal(1), 100);
  EXPECT_EQ(b.FindVal("CGExempB", 2024, 1, 0), 1250000);  // the file's account, prepared anew
}
