// Share lists, share lists by year and beneficiary lists.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/ZQFnParty.h"

namespace zq {
namespace {

// A few participants of a plan, owned by the fixture.
class Plan : public ::testing::Test {
protected:
  // The raw pointer is taken before the move, because the move leaves p null. The list then owns
  // the participant, so the returned pointer stays usable for as long as the fixture keeps it in
  // parties.
  TParticipant* Add(std::int32_t id, std::uint8_t status = 2, std::uint8_t taxStatus = 0) {
    auto p = std::make_unique<TParticipant>();
    p->ID = id;
    p->fStatus = status;
    p->FTaxStatus = taxStatus;
    p->fFirstName = "P" + std::to_string(id);
    TParticipant* r = p.get();
    parties.Add(std::move(p));
    return r;
  }
  // Share lists declared in a test body are destroyed before this member, so the party pointers
  // their payers borrow do not dangle.
  TParticipantList parties;
};

// The vector comes in by value: the fix changes it in place, and the copy keeps the const case
// table untouched. The return value is the changed copy, while the value returned by the fix goes
// out through result.
std::vector<double> Fixed(std::vector<double> v, int index, int frac, double& result,
                          bool except = false) {
  result = except ? TSharesList::FixSharesExcept(v, index, frac) : TSharesList::FixShares(v, index, frac);
  return v;
}

// A share is clamped to 0..100 first, then the list is brought to 100. For {70, 70, 10} with index
// 2 the others sum to 140, so each becomes 70 * 100 / 140 = 50 and nothing is left for the changed
// share. Three times 33.333 scales to 33.33 each after rounding, and the last takes 100 - 66.66 =
// 33.34.
TEST(TSharesListFix, FixSharesAsTable) {
  struct Case {
    const char* what;
    std::vector<double> in;
    // Position of the share the user changed, which takes whatever the others leave; -1 means no
    // such share, and then all of them are scaled.
    int index;
    std::vector<double> out;
    // Sum of the shares as they came in, before clamping: {-20, 50} gives 30, not 50.
    double result;
  } cases[] = {
      {"scaled", {60, 60}, -1, {50, 50}, 120},
      {"rounding remainder to the last", {33.333, 33.333, 33.333}, -1, {33.33, 33.33, 33.34}, 99.999},
      {"all zero spread unrounded", {0, 0, 0}, -1, {100.0 / 3, 100.0 / 3, 100.0 / 3}, 0},
      {"all zero with a share to change", {0, 0, 0}, 1, {0, 0, 0}, 0},
      {"the changed share fills up", {70, 50}, 1, {70, 30}, 120},
      {"clamped others reach 100", {120, 50}, 1, {100, 0}, 170},
      {"others above 100 scale down", {70, 70, 10}, 2, {50, 50, 0}, 150},
      {"negative clamped", {-20, 50}, -1, {0, 100}, 30},
      {"empty", {}, -1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double result = 0;
    std::vector<double> out = Fixed(c.in, c.index, 2, result);
    ASSERT_EQ(out.size(), c.out.size());
    // The results come from binary fractions such as 100.0 / 3, so they are compared with a
    // tolerance.
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-9) << i;
    EXPECT_NEAR(result, c.result, 1e-9);
  }
  std::vector<double> v{1, 2};
  // Index 2 is one past the end of two shares. On the other side -1 is the lowest index accepted,
  // so -2 on the next line throws too.
  EXPECT_THROW(TSharesList::FixShares(v, 2, 2), ERangeError);
  EXPECT_THROW(TSharesList::FixSharesExcept(v, -2, 2), ERangeError);
}

// The kept share stays as it is and the others are scaled to fill the rest. With {50, 30, 30} the
// rest is 50 and the others sum to 60, so each becomes 30 * 50 / 60 = 25. When the others are all
// zero they split the rest evenly: 40 leaves 60, hence 30 and 30. If the whole list is zero, or
// holds just the kept share, nothing changes.
TEST(TSharesListFix, FixSharesExceptAsTable) {
  struct Case {
    const char* what;
    std::vector<double> in;
    // Position of the share to keep; with -1 the outcome matches FixShares without a changed
    // share.
    int skip;
    std::vector<double> out;
    double result;
  } cases[] = {
      {"others scale by 50 / 60", {50, 30, 30}, 0, {50, 25, 25}, 110},
      {"others all zero share the rest", {40, 0, 0}, 0, {40, 30, 30}, 40},
      {"remainder to the last changed", {0, 1, 1, 1}, 0, {0, 33.33, 33.33, 33.34}, 3},
      {"remainder skips the kept share", {1, 1, 50}, 2, {25, 25, 50}, 52},
      {"a single value stays", {70}, 0, {70}, 70},
      {"all zero stays", {0, 0}, 1, {0, 0}, 0},
      {"no share to skip", {60, 60}, -1, {50, 50}, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double result = 0;
    std::vector<double> out = Fixed(c.in, c.skip, 2, result, true);
    ASSERT_EQ(out.size(), c.out.size());
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-9) << i;
    EXPECT_NEAR(result, c.result, 1e-9);
  }
}

// Validate corrects the list in place and returns a total that describes the shares before the
// correction. Shares that are in range and already sum to 100 are not rounded, so 33.125 and
// 66.875 survive a request for 2 decimals. For 150 and -50 the plain sum is 100, yet the shares
// are still corrected and the return value is 200.
TEST_F(Plan, ValidateNeverKeepsSharesOutside0To100) {
  TParticipant* a = Add(1);
  TParticipant* b = Add(2);
  struct Case {
    const char* what;
    double a, b;
    // Index of the changed payer as handed to Validate, or -1 for none.
    int change;
    double newA, newB, result;
  } cases[] = {
      {"sums to 100", 60, 40, -1, 60, 40, 100},
      {"sums to 100 through shares outside the range", 150, -50, -1, 100, 0, 200},
      {"above 100", 150, 0, -1, 100, 0, 150},
      {"the changed payer fills up", 70, 50, 1, 70, 30, 120},
      {"below 100, scaled up", 30, 20, -1, 60, 40, 50},
      {"sums to 100 with more decimals than asked: kept as they are", 33.125, 66.875, -1, 33.125, 66.875, 100},
      {"sums to 100, the changed payer keeps its share", 25, 75, 0, 25, 75, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new list for each case is needed: AddShare on a party already present would add to the
    // share left by the case before.
    TSharesList sl;
    sl.AddShare(a, c.a);
    sl.AddShare(b, c.b);
    // Validate has to run before the shares are read below, since it is the call that changes
    // them.
    EXPECT_EQ(sl.Validate(c.change, 2), c.result);
    EXPECT_EQ(sl.ShareVal(a), c.newA);
    EXPECT_EQ(sl.ShareVal(b), c.newB);
  }
  TSharesList empty;
  // An empty list sums to 0 and accepts -1, but it has no payer at index 0, so that index is out
  // of range.
  EXPECT_EQ(empty.Validate(-1, 2), 0);
  EXPECT_THROW(empty.Validate(0, 2), ERangeError);

  TSharesList three;
  for (int i = 0; i < 3; ++i) three.AddShare(nullptr, 1);
  EXPECT_EQ(three.Count(), 3);  // payers without a party never merge
  // Each share is 100 / 3 rounded to 33.33 and no payer takes the remainder, so the sum stays at
  // 99.99. FixShares would give the last one 33.34.
  three.SetEqualShares();
  EXPECT_DOUBLE_EQ(three.Get(2)->Share, 33.33);
  EXPECT_NEAR(three.Sum(), 99.99, 1e-9);
}

// Status 1 makes a participant a principal here; the child with status 2 and the plain TParty do
// not count as one. The principals' queries skip those two even though they sit between p1 and p2
// in the list.
TEST_F(Plan, QueriesOverPrincipalsAndParties) {
  TParticipant* p1 = Add(1, 1);
  TParticipant* p2 = Add(2, 1);
  TParticipant* child = Add(3, 2);
  // The list only borrows this stack object, so it is declared before the list and outlives it.
  TParty adviser;
  adviser.ID = 9;
  TSharesList sl;
  sl.AddShare(p1, 30);
  // A second share for the same party is added to the first, 30 + 20 = 50, so the list ends with
  // four payers and not five.
  sl.AddShare(p1, 20);
  sl.AddShare(child, 4);
  sl.AddShare(&adviser, 2);
  sl.AddShare(p2, 4);
  EXPECT_EQ(sl.Count(), 4);
  EXPECT_EQ(sl.ShareVal(p1), 50);
  EXPECT_EQ(sl.ShareVal(9), 2);
  EXPECT_EQ(sl.ShareVal(42), 0);
  EXPECT_EQ(sl.FindByPartyID(3)->Party, child);
  // 50 from p1 plus 4 from p2; the child's 4 and the adviser's 2 are left out.
  EXPECT_EQ(sl.JointShareVal(), 54);
  EXPECT_TRUE(sl.OwnedByJoint());
  EXPECT_EQ(sl.PrincPartyCount(), 2);
  // The index counts principals, not payers: 1 is the second principal, although p2 is the fourth
  // payer. Past the last principal the answer is null.
  EXPECT_EQ(sl.PrincParty(1)->Party, p2);
  EXPECT_EQ(sl.PrincParty(2), nullptr);
  // Just p2 matches, because the child's share of 4 is not a principal's. ShareCount below looks
  // at all payers and finds 4, 2 and 4.
  EXPECT_EQ(sl.PrincPartyCountByShare(4), 1);
  EXPECT_EQ(sl.ShareCount({4, 2}), 3);
  // Removes the payer but not the participant, which the fixture still owns, so p2 can be used as
  // a key afterwards. One principal alone is no joint ownership.
  sl.DeleteParty(p2);
  EXPECT_FALSE(sl.OwnedByJoint());
  EXPECT_EQ(sl.Find(p2), nullptr);
}

// A payer is written as ID:share, followed by :props when there are any, and payers are joined
// with commas. A temporary party carries its name after the ID, as in -10|Ann:100, because it
// cannot be looked up in the plan.
TEST_F(Plan, TextFormAndTemporaryParties) {
  TParticipant* p3 = Add(3);
  TParticipant* p7 = Add(7);
  TSharesList sl;
  sl.AddShare(p3, 50);
  sl.AddShare(p7, 50)->Props = "1";
  EXPECT_EQ(sl.AsString(), "3:50,7:50:1");

  struct Case {
    const char* text;
    // What the list writes after reading the text. Props start after the second colon and keep
    // their own colons, so 3:60:a:b has the props a:b.
    const char* back;
    int count;
  } cases[] = {
      {"3:50,7:50:1", "3:50,7:50:1", 2},
      {"-10|Ann:100", "-10|Ann:100", 1},
      {"5|Bob:40,3:60:a:b", "5|Bob:40,3:60:a:b", 2},  // any ID with a name is temporary
      {"3:25,3:25", "3:50", 1},                       // one party's shares add up
      {"8:50,3:,7:50", "7:50", 1},                    // unknown party, empty share: skipped
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TSharesList r;
    // Gives the list something to lose: even the empty text must leave no payers behind.
    r.AddShare(p3, 1);  // replaced
    r.SetAsString(c.text, parties);
    EXPECT_EQ(r.Count(), c.count);
    EXPECT_EQ(r.AsString(), c.back);
  }

  TSharesList tmp;
  tmp.SetAsString("-10|Ann:100", parties);
  const TPayer* p = tmp.Get(0);
  // A temporary party read from text is a TParticipant, not a plain TParty. The assertion stops
  // the test before the pointer is used any further.
  ASSERT_NE(dynamic_cast<TParticipant*>(p->Party), nullptr);
  EXPECT_EQ(p->Party->ID, PARTY_ID_TEMP);
  EXPECT_EQ(p->Party->GetFirstName(), "Ann");
  EXPECT_TRUE(p->OwnsParty());
  // From here on p must not be read, as it pointed into the list just emptied.
  tmp.Clear();  // frees the temporary party (the sanitizers watch)

  // A payer without a party is left out; the separator follows the payer's index.
  TSharesList gap;
  gap.AddShare(nullptr, 10);
  gap.AddShare(p3, 90);
  EXPECT_EQ(gap.AsString(), ",3:90");
  TSharesList back;
  // The empty piece before the comma is skipped on reading, so the gap is not rebuilt and the
  // second text has no leading comma.
  back.SetAsString(gap.AsString(), parties);
  EXPECT_EQ(back.AsString(), "3:90");

  // A temporary party handed over by its maker is owned by the list.
  TSharesList adopted;
  auto t = std::make_unique<TParty>();
  t->ID = PARTY_ID_TEMP;
  t->fFirstName = "Cy";
  // Moving the pointer in is what makes the list the owner; t is null afterwards, so ID and name
  // are set before.
  adopted.AddShare(std::move(t), 100);
  EXPECT_EQ(adopted.AsString(), "-10|Cy:100");
}

// An item's owners make their payers with the general allocator, beside the list, not in the
// payers' pool; they read, copy and free like any payer, whichever list frees them.
TEST_F(Plan, ItemOwnersMakeTheirPayersBesideThemselves) {
  TParticipant* p3 = Add(3);
  TParticipant* p7 = Add(7);
  using PayerPool = TFixedPool<sizeof(TPayer), alignof(TPayer)>;
  // Taken before the first item owner exists, so that growth of the pool can be told apart from
  // slabs made earlier.
  const std::size_t slabs = PayerPool::SlabCount();
  std::vector<std::unique_ptr<TItemOwners>> lists;
  // Two slabs' worth of payers are held at the same time. The vector keeps the lists alive, so no
  // block could be given back and reused to hide an allocation from the pool.
  for (std::size_t i = 0; i < 2 * PayerPool::BlocksPerSlab(); ++i) {
    lists.push_back(std::make_unique<TItemOwners>());
    lists.back()->AddShare(p3, 2);
  }
  EXPECT_EQ(PayerPool::SlabCount(), slabs);

  TItemOwners owners;
  owners.AddShare(p3, 2);
  owners.AddShare(p7, 4)->Props = "x";
  auto t = std::make_unique<TParty>();
  t->ID = PARTY_ID_TEMP;
  t->fFirstName = "Cy";
  owners.AddShare(std::move(t), 1);
  EXPECT_EQ(owners.AsString(), "3:2,7:4:x,-10|Cy:1");

  // Copies both ways give the same text; payers moved between the lists are freed by the other.
  TSharesList plain;
  plain.Assign(&owners);
  EXPECT_EQ(plain.AsString(), owners.AsString());
  TItemOwners back;
  back.Assign(&plain);
  EXPECT_EQ(back.AsString(), owners.AsString());
  // Extract hands the payer over with its ownership, and Add appends it without merging. That is
  // why party 3 can appear twice in back, where AddShare would have summed the two.
  plain.Add(owners.Extract(0));
  back.Add(plain.Extract(0));
  EXPECT_EQ(plain.AsString(), "7:4:x,-10|Cy:1,3:2");
  EXPECT_EQ(back.AsString(), "3:2,7:4:x,-10|Cy:1,3:2");
  owners.Clear();
  plain.Clear();
  // Replacing the contents frees payers that came from both kinds of list.
  back.SetAsString("7:50,3:50", parties);
  EXPECT_EQ(back.AsString(), "7:50,3:50");
}

TEST_F(Plan, AssignCopyAndSum) {
  TParticipant* p3 = Add(3);
  TParticipant* p7 = Add(7);
  TSharesList src;
  TPayer* a = src.AddShare(p3, 30);
  a->Enabled = false;
  a->Props = "x";
  // Reading the text replaces the payers, so the pointer a is not used after this line.
  src.SetAsString("3:30:x,-10|Ann:20,7:50", parties);
  // Enabled is not part of the text form and has to be set again after reading. For the same
  // reason the copy's flag is checked apart from its text.
  src.Get(0)->Enabled = false;

  TSharesList copy;
  copy.Assign(&src);
  EXPECT_EQ(copy.AsString(), src.AsString());
  EXPECT_FALSE(copy.Get(0)->Enabled);
  EXPECT_NE(copy.Get(1)->Party, src.Get(1)->Party);  // the temporary party is copied
  EXPECT_TRUE(copy.Get(1)->OwnsParty());
  // Assigning a list to itself must not empty it before it is read.
  copy.Assign(&copy);
  EXPECT_EQ(copy.Count(), 3);
  // Null as the source empties the list, unlike CopySharesFrom below, which leaves its three
  // payers alone.
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 0);

  // Two source payers of one party: shares add, the later one's flags win.
  TSharesList twice;
  twice.AddShare(nullptr, 0);
  // Put and Add take ready-made payers and do not look for the same party, which is how two payers
  // of p7 get into one list. Assign then merges them: 10 + 15 = 25.
  twice.Put(0, std::make_unique<TPayer>());
  twice.Get(0)->Party = p7;
  twice.Get(0)->Share = 10;
  auto second = std::make_unique<TPayer>();
  second->Party = p7;
  second->Share = 15;
  second->Props = "late";
  twice.Add(std::move(second));
  copy.Assign(&twice);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.Get(0)->Share, 25);
  EXPECT_EQ(copy.Get(0)->Props, "late");

  TSharesList plain;
  // Copies the parties and shares only; Enabled and Props keep the values of a new payer.
  plain.CopySharesFrom(&src);
  EXPECT_TRUE(plain.Get(0)->Enabled);
  EXPECT_EQ(plain.Get(0)->Props, "");
  EXPECT_EQ(plain.AsString(), "3:30,-10|Ann:20,7:50");
  plain.CopySharesFrom(nullptr);
  EXPECT_EQ(plain.Count(), 3);

  TSharesList other;
  other.SetAsString("7:10,3:5", parties);
  TSharesList sum;
  // Shares are added by party, 30 + 5 and 50 + 10, in the order of the first list, whatever the
  // order of the second. The props of the source do not reach the sum.
  TSharesList::SumLists(&src, &other, sum);
  EXPECT_EQ(sum.AsString(), "3:35,-10|Ann:20,7:60");
  TSharesList::SumLists(&other, &other, other);  // the sum may replace one of its inputs
  EXPECT_EQ(other.AsString(), "7:20,3:10");
}

// Without the two switches, lists are equal when they name the same parties; order and size of the
// shares do not matter. The first case has them swapped, with 50/50 against 10/90.
TEST_F(Plan, CompareByPartyIdAsTable) {
  TParticipant* p1 = Add(1, 1);
  TParticipant* p2 = Add(2, 1);
  TParticipant* c3 = Add(3, 2);
  TParticipant* c4 = Add(4, 2);
  struct Case {
    const char* what;
    std::vector<std::pair<TParticipant*, double>> a, b;
    // princOnly ignores parties that are not principals. With ownJntOnly as well, different
    // principals pass at a share of 30 but not at a share of 4.
    bool princOnly, ownJntOnly, expected;
  } cases[] = {
      {"same parties", {{p1, 50}, {c3, 50}}, {{c3, 10}, {p1, 90}}, false, false, true},
      {"different counts", {{p1, 50}}, {{p1, 50}, {c3, 50}}, false, false, false},
      {"other party differs", {{p1, 50}, {c3, 50}}, {{p1, 50}, {c4, 50}}, false, false, false},
      {"principals only: others pass", {{p1, 50}, {c3, 50}}, {{p1, 50}, {c4, 50}}, true, false, true},
      {"principals only: principal differs", {{p1, 100}}, {{p2, 100}}, true, false, false},
      {"joint shares: other shares pass", {{p1, 30}}, {{p2, 30}}, true, true, true},
      {"joint shares: share 4 fails", {{p1, 4}}, {{p2, 4}}, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSharesList a, b;
    for (auto [p, s] : c.a) a.AddShare(p, s);
    for (auto [p, s] : c.b) b.AddShare(p, s);
    EXPECT_EQ(a.CompareByPartyId(b, c.princOnly, c.ownJntOnly), c.expected);
  }
}

// PutVal inserts a key at its sorted place or replaces the value there and returns the old one.
// The lists live on the stack, so the hash must not free them; DestroyVals is left unset for the
// first half.
TEST(TIntHashSharesListTest, KeysStayAscendingAndOwnershipFollowsDestroyVals) {
  TSharesList v5, v3a, v9, v3b;
  TIntHashSharesList h;
  EXPECT_EQ(h.PutVal(5, &v5), nullptr);
  EXPECT_EQ(h.PutVal(3, &v3a), nullptr);
  EXPECT_EQ(h.PutVal(9, &v9), nullptr);
  EXPECT_EQ(h.PutVal(3, &v3b), &v3a);  // the replaced value comes back, not freed
  ASSERT_EQ(h.Count(), 3);
  EXPECT_EQ(h.Key(0), 3);
  EXPECT_EQ(h.Key(1), 5);
  EXPECT_EQ(h.Key(2), 9);
  EXPECT_EQ(h.GetVal(3), &v3b);
  // v5 is now stored under both 5 and 9, which works because this hash owns nothing.
  EXPECT_EQ(h.PutVal(9, &v5), &v9);  // the last key
  EXPECT_EQ(h.GetVal(4), nullptr);
  h.PutVal(4, &v9);
  EXPECT_EQ(h.Key(1), 4);
  h.DelKey(4);
  // Deleting an unknown key does nothing.
  h.DelKey(44);
  EXPECT_EQ(h.Count(), 3);
  h.Clear();  // the lists are the test's: not freed

  TIntHashSharesList owning;
  // With this set the hash frees its values, so each one must be a separate heap object given up
  // by its former owner.
  owning.DestroyVals = true;
  for (int year : {2026, 2024, 2025})
    owning.PutVal(year, std::make_unique<TSharesList>().release());  // owned from here
  // The lowest key is at index 0 whatever the order of insertion, so 2024 goes and 2025 moves up.
  owning.DelInd(0);
  EXPECT_EQ(owning.Key(0), 2025);
}  // the sanitizers check that the owned lists are freed once

// The text is the participant's ID, ten disposition fields and the payers, parted by colons.
// Payers are joined with semicolons and their own parts with commas; a contingent list follows
// after a bar.
TEST_F(Plan, BenefTextRoundTripsWithContingentShares) {
  TParticipant* owner = Add(2, 1);
  TParticipant* p5 = Add(5);
  TParticipant* p6 = Add(6);
  TBenef b;
  b.Participant = owner;
  b.AddShare(p5, 100);
  EXPECT_EQ(b.Encode(), "2:0,0,0,0,0,-1,0,0,0,0:5,100");

  // Clear keeps the participant: the next text still starts with 2.
  b.Clear();
  b.EstDbt = true;
  b.DspType = DSPTRANSTRUST;
  b.SetDspDate(45000.5);
  b.DspParty = p6;
  b.DspComm = 2.5;
  b.DspVal = 1000;
  b.DspCG = true;
  b.DspItemID = 77;
  b.QualifiesForCEI = true;
  b.DSPTransferLiab = true;
  b.AddShare(p5, 60)->Props = "1*x";
  b.AddShare(p6, 40);
  b.Contingent = std::make_unique<TSharesList>();
  b.Contingent->AddShare(p6, 100)->Props = "2";
  // Taken before SetRealizeCG changes the second payer, so the text holds that payer without
  // props.
  const std::string text = b.Encode();
  EXPECT_EQ(text, "2:1,3,45000.5,6,2.5,1000,1,77,1,1:5,60,1*x;6,40|6,100,2");
  // Read from the number in front of the star in the props 1*x.
  EXPECT_EQ(b.GetRealizeCG(0), 1);
  b.SetRealizeCG(1, 3);
  EXPECT_EQ(b.Get(1)->Props, "3");

  TBenef d;
  d.Decode(text, parties);
  EXPECT_EQ(d.Participant, owner);
  EXPECT_EQ(d.DspParty, p6);
  EXPECT_EQ(d.DspType, DSPTRANSTRUST);
  // Only the item's ID, 77, travels in the text. Decode leaves the pointer null, and encoding
  // again still writes the ID.
  EXPECT_EQ(d.DspItem, nullptr);
  ASSERT_NE(d.Contingent, nullptr);
  EXPECT_EQ(d.Contingent->Get(0)->Props, "2");
  EXPECT_EQ(d.Encode(), text);

  TBenef copy;
  copy.Assign(&d);
  EXPECT_EQ(copy.Encode(), text);
  TBenef noContingent;
  noContingent.Participant = owner;
  // copy held a contingent list until now; a source without one removes it.
  copy.Assign(&noContingent);
  EXPECT_EQ(copy.Contingent, nullptr);
  d.Clear();  // the contingent list stays, emptied
  ASSERT_NE(d.Contingent, nullptr);
  EXPECT_EQ(d.Contingent->Count(), 0);

  // An unknown participant: no owner, the shares are still read; the defaults of an empty
  // disposition.
  TBenef u;
  u.Decode("99::5,30;42,70", parties);
  EXPECT_EQ(u.Participant, nullptr);
  // Payer 42 is not in the plan and is skipped, which leaves party 5.
  EXPECT_EQ(u.Count(), 1);
  EXPECT_EQ(u.ShareVal(p5), 30);
  EXPECT_TRUE(u.EstDbt);
  EXPECT_TRUE(u.DspCG);
  // An empty disposition reads as 0 here, whereas a new object writes -1 in that field.
  EXPECT_EQ(u.DspVal, 0);
  EXPECT_EQ(u.Contingent, nullptr);
  // Without a participant nothing is written, even though a payer is present.
  EXPECT_EQ(u.Encode(), "");
}

TEST_F(Plan, PartnersHensonAndInterVivosTrustKinds) {
  TParticipant* me = Add(1, 1, 1);
  TParticipant* spouseA = Add(2, 1, 1);
  TParticipant* spouseB = Add(3, 2, 1);
  TParticipant* parent = Add(4, 2, 4);
  parent->fRelStatus = 6;
  parent->OtherPartySpouseID = 1;
  parent->SecondTaxStatus = 2;
  EXPECT_EQ(TBenef::GetPartnerByTaxStatus(1, parties, {1}, -1), spouseB);  // the later one
  EXPECT_EQ(TBenef::GetPartnerByTaxStatus(1, parties, {2}, -1), parent);   // its second status
  // The parent names party 1 as its spouse, so it is not found as the partner of party 2.
  EXPECT_EQ(TBenef::GetPartnerByTaxStatus(2, parties, {2}, -1), nullptr);
  EXPECT_FALSE(TBenef::HasHenson(parties));

  auto kinds = [](std::initializer_list<TTrustKind> k) { return TTrustKindSet(k); };
  const TTrustKindSet base = kinds({TRKIND_FAMILY, TRKIND_CHARITABLE, TRKIND_CHARITABLEREM, TRKIND_OTHER});
  // Makes spouseB's life end in 2030, so that the year 2031 below lies after it and 2025 before.
  spouseB->LifeExp = EncodeDate(2030, 1, 1);
  EXPECT_EQ(TBenef::GetIVTrustTypes({me}, parties, 2025, true),
            base + kinds({TRKIND_ALTEREGO, TRKIND_SPOUSAL, TRKIND_JOINTSPOUSAL}));
  EXPECT_EQ(TBenef::GetIVTrustTypes({me, spouseA}, parties, 2031, true), base);  // spouse gone
  // Same parties and year as above; with the last argument false, the spousal kinds are offered
  // again.
  EXPECT_EQ(TBenef::GetIVTrustTypes({me, spouseA}, parties, 2031, false),
            base + kinds({TRKIND_SPOUSAL, TRKIND_JOINTSPOUSAL}));
  // Moves the first party to the common-law status; its partner is now the parent, through the
  // second tax status of 2.
  me->FTaxStatus = 2;
  parent->LifeExp = EncodeDate(2040, 1, 1);
  EXPECT_EQ(TBenef::GetIVTrustTypes({me, spouseB}, parties, 2031, false),  // spouseB: no principal
            base + kinds({TRKIND_COMMONLAWPARTNER, TRKIND_JOINTCOMMONLAWPARTNER}));
  // An infirm dependant is what turns HasHenson from false to true, and with it the matching trust
  // kind appears.
  Add(8, 2, 5)->fInFirm = true;
  EXPECT_TRUE(TBenef::HasHenson(parties));
  EXPECT_TRUE(TBenef::GetIVTrustTypes({spouseA}, parties, 2025, true).Contains(TRKIND_HENSON));
  EXPECT_EQ(TrustKindCode(TRKIND_HENSON), 106);
}

}  // namespace
}  // namespace zq
