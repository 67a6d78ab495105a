// Joint ventures: the partners year by year, the amounts declared and paid, the creation of a
// venture's ownership, the snapshot of the venture's accounts (its text, damaged texts, the
// model's balance put back on every path), the venture's asset and the personal plan's interest.
#include "items/corporate/ZQFnJointVenture.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "items/loans/ZQFnPartnership.h"
#include "items/more/ZQFnPartInt.h"
#include "model/ZQFnModelData.h"
#include "tests/items/corporate/CorpLinkFixture.h"

using namespace zq;

namespace zqtest {
namespace {

namespace c = corplink;

// Shared start of the venture tests: an ownership item bound to JV from 2024 to 2030 whose Owners
// list is filled by hand with 60 and 40. The base fixture is built first, which is why the
// constructor body can already use New, JV, Corp and NonParty.
struct Venture : CorpLinkFixture {
  Venture() : CorpLinkFixture(PROD_RJ) {
    o = New<TJVOwnership>(c::kJVOwnership, 2024, 2030, JV, {});
    o->Owners->AddShare(Corp, 60);
    o->Owners->AddShare(NonParty, 40);
  }
  TJVOwnership* o = nullptr;
};

// Builds an account holding a single figure, one year with one party's value, and hands its
// ownership to the caller. Party is a participant's ID, not a pointer, so the same figure can be
// looked up later with FindVal(Year, Party).
std::unique_ptr<TAccount> OneValue(std::int32_t Year, std::int32_t Party, double Value) {
  auto a = std::make_unique<TAccount>();
  a->Add(Year)->Add(Party, Value);
  return a;
}

// GetOwners picks the latest Ownership pay whose year is not after the asked one, and falls back
// to the Owners list when there is none. The checks compare pointers, so they prove which object
// is chosen and not just that the shares agree.
TEST(JVOwnership, PartnersOfAYearComeFromTheLastOwnershipPayAtOrBeforeIt) {
  Venture f;
  ASSERT_NE(f.o, nullptr);
  EXPECT_EQ(f.o->FindJV(), f.JV);
  EXPECT_EQ(f.o->GetOwners(2030), f.o->Owners.get());
  // A pay of 2031 lies after the asked 2030, so it must not be picked even though it is the sole
  // pay.
  f.AddPay(f.o->Ownership, 2031, 0, {{f.Corp, 100}});
  EXPECT_EQ(f.o->GetOwners(2030), f.o->Owners.get());
  f.o->Ownership->ClearPays();
  TPay* p2025 = f.AddPay(f.o->Ownership, 2025, 0, {{f.Corp, 100}});
  TPay* p2028 = f.AddPay(f.o->Ownership, 2028, 0, {{f.Corp, 50}, {f.NonParty, 50}});
  EXPECT_EQ(f.o->GetOwners(2030), p2028);
  // 2026 has no pay of its own: 2025 is the last one before it, while 2028 is still to come.
  EXPECT_EQ(f.o->GetOwners(2026), p2025);
  EXPECT_EQ(f.o->GetOwners(2028), p2028);
  EXPECT_EQ(f.o->GetOwners(2024), f.o->Owners.get());
}

// The sign of the amount decides the child: -500 goes to Loss with its sign kept and leaves Income
// at 0, while 800 goes to Income and leaves Loss at 0.
TEST(JVOwnership, DeclaredAndPaidAmounts) {
  Venture f;
  ASSERT_NE(f.o->PartnershipPaid, nullptr);
  f.o->AdjustDeclaredAndPaidForYear(2026, -500);
  EXPECT_DOUBLE_EQ(f.o->Income->NomValByYear(2026), 0);
  EXPECT_DOUBLE_EQ(f.o->Loss->NomValByYear(2026), -500);
  f.o->AdjustDeclaredAndPaidForYear(2027, 800);
  EXPECT_DOUBLE_EQ(f.o->Income->NomValByYear(2027), 800);
  EXPECT_DOUBLE_EQ(f.o->Loss->NomValByYear(2027), 0);
  EXPECT_DOUBLE_EQ(f.o->DeclaredToPartners(2027), 800);
  // 2040 lies outside the item's 2024 to 2030, and the answer is 0 rather than a failure.
  EXPECT_DOUBLE_EQ(f.o->DeclaredToPartners(2040), 0);
  // The expected amount is read from the PartnershipPaid child itself, with 0 standing for a year
  // without a pay, so this ties the two together without fixing a figure.
  EXPECT_DOUBLE_EQ(f.o->PaidToPartners(2027), f.o->PartnershipPaid->PayByYear(2027)
                                                  ? f.o->PartnershipPaid->PayByYear(2027)->Val()
                                                  : 0);
}

// A partner with an interest item gets its share from the first field of that item's yearly props,
// and the other partner keeps the share in Owners. The shares are not scaled back to 100: in 2025
// they are 70 and 40.
TEST(JVOwnership, PartnersWithAnInterestItemTakeTheirYearlyShareFromIt) {
  Venture f;
  auto* interest = f.New<TRJPartInt>(c::kPartInt, 2025, 2026, f.Corp, {});
  ASSERT_NE(interest, nullptr);
  // Two links tie the interest to the venture: CorpUid names the venture by its UID, and the OWN
  // setting names the partner by its participant ID.
  interest->CorpUid = f.JV->UID;
  interest->SpecProps().SetValue("OWN", std::to_string(f.Corp->ID));
  f.AddPay(interest->Ownership, 2025, 0, {{f.Corp, 100}})->SetProps("70,1");
  f.AddPay(interest->Ownership, 2026, 0, {{f.Corp, 100}})->SetProps("65");
  f.o->SetFutureOwners();
  // Only 2025 takes the 70. The years after 2026 keep its 65, and so does 2024, which comes before
  // the interest's first pay.
  const struct {
    int Year;
    double Corp, NonParty;
  } rows[] = {{2024, 65, 40}, {2025, 70, 40}, {2026, 65, 40}, {2030, 65, 40}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Year);
    const TPay* p = f.o->Ownership->PayByYear(r.Year);
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->ShareVal(f.Corp), r.Corp);
    EXPECT_DOUBLE_EQ(p->ShareVal(f.NonParty), r.NonParty);
  }
  // Without the interest every partner keeps its share.
  interest->CorpUid = 0;
  // With CorpUid at 0 the interest no longer points at this venture. The edit hook has to work the
  // yearly shares out again, so 2025 goes from 70 back to the 60 in Owners.
  f.o->AfterChildEdit(nullptr);
  EXPECT_DOUBLE_EQ(f.o->Ownership->PayByYear(2025)->ShareVal(f.Corp), 60);
}

// Given the venture itself as the single owner, AfterNewCreated replaces the fixture's 60 and 40
// with two equal halves. The count of 2 shows that the old shares are replaced and not added to.
TEST(JVOwnership, AVentureWithOneCorporationTakesParticipantOneAsTheOtherPartner) {
  Venture f;
  TSharesList owners;
  owners.AddShare(f.JV, 100);
  f.o->AfterNewCreated(&owners);
  EXPECT_EQ(f.o->Owners->Count(), 2);
  EXPECT_DOUBLE_EQ(f.o->Owners->ShareVal(f.Corp), 50);
  EXPECT_DOUBLE_EQ(f.o->Owners->ShareVal(f.NonParty), 50);
  EXPECT_EQ(f.o->Ownership->Accounts(), "^A,^A1_JV");
  EXPECT_EQ(f.o->Loss->Accounts(), "^E,^E1_JV");
  EXPECT_DOUBLE_EQ(f.o->Ownership->PayByYear(2027)->ShareVal(f.Corp), 50);

  // A venture of the other kind gets no accounts.
  f.JV->fRelStatus = 161;
  // The second call runs on the same item, so it must also wipe the account names the first call
  // set, not merely skip setting them.
  f.o->AfterNewCreated(&owners);
  EXPECT_EQ(f.o->Ownership->Accounts(), "");
  EXPECT_EQ(f.o->Income->Accounts(), "");
}

// EncodeSpecProps writes the snapshot as text cut into the lines ACV0, ACV1 and so on, with their
// number under ACV, and DecodeSpecProps joins them again. Fractions are lost on the way, so
// 1234.75 comes back as 1234.
TEST(JVOwnership, SnapshotValuesKeepTheirWholePartThroughTheSettings) {
  Venture f;
  f.o->AccountVals.emplace_back("I1_X", OneValue(2025, f.Corp->ID, 1234.75));
  // Forty more accounts make the text too long for one line of 240 characters, which forces the
  // split that the test needs. The values run from 0 down to -39, so negative numbers make the
  // round trip too.
  for (int i = 0; i < 40; ++i) f.o->AccountVals.emplace_back("ACCOUNT_" + std::to_string(i), OneValue(2030, 2, -i));
  // A line left from an earlier, longer snapshot: encoding must remove it, or old pieces would
  // stay in the settings beside the new ones.
  f.o->SpecProps().SetValue("ACV77", "stale");
  f.o->EncodeSpecProps();
  const int pieces = StrToIntDef(f.o->SpecProps().Values("ACV"), 0);
  EXPECT_GT(pieces, 1);
  for (int i = 0; i < pieces; ++i) EXPECT_LE(f.o->SpecProps().Values("ACV" + std::to_string(i)).size(), 240u);
  EXPECT_EQ(f.o->SpecProps().IndexOfName("ACV77"), -1);
  // Emptied so that the 41 accounts counted below can come from the decoded text alone.
  f.o->AccountVals.clear();
  f.o->DecodeSpecProps();
  EXPECT_FALSE(f.o->SnapshotDamaged);
  ASSERT_EQ(f.o->AccountVals.size(), 41u);
  EXPECT_EQ(f.o->AccountVals[0].first, "I1_X");
  EXPECT_DOUBLE_EQ(f.o->AccountVals[0].second->FindVal(2025, f.Corp->ID), 1234);
  // Index 40 is the account made with i = 39, because I1_X takes index 0.
  EXPECT_DOUBLE_EQ(f.o->AccountVals[40].second->FindVal(2030, 2), -39);
}

// Damage is reported through SnapshotDamaged and not by an exception, and no part of the snapshot
// is kept. That covers texts whose first fields read well, such as the one with a field left over.
TEST(JVOwnership, ADamagedSnapshotRebuildsNothingAndSaysSo) {
  // The sound form is "1,A,1,WX,1,2,5,": one account, its name A, one year, the year, one value,
  // then party 2 with value 5. Numbers are in base 62, so WX is 32 * 62 + 33 = 2017. Each case
  // spoils one point of this form; the huge counts must be refused against the text that is really
  // there.
  const struct {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"millions of accounts claimed", "zzzzzzz,A,1,WX,1,2,5,"},
      {"millions of years claimed", "1,A,zzzzzz,WX,1,2,5,"},
      {"millions of values claimed", "1,A,1,WX,zzzzzzzz,2,5,"},
      {"negative count", "-1,"},
      {"cut short", "1,A,1,WX,"},
      {"a bad digit", "1,A,1,W!,1,2,5,"},
      {"year 0", "1,A,1,0,1,2,5,"},
      {"the same year twice", "1,A,2,WX,0,WX,0,"},
      {"fields left over", "1,A,1,WX,1,2,5,9,"},
      {"a second account after the last field", "2,A,1,WX,1,2,5,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Venture f;
    f.o->SpecProps().SetValue("ACV", "1");
    f.o->SpecProps().SetValue("ACV0", c.Text);
    EXPECT_NO_THROW(f.o->DecodeSpecProps());
    EXPECT_TRUE(f.o->SnapshotDamaged);
    EXPECT_TRUE(f.o->AccountVals.empty());
    // The fixture put its 60 and 40 straight into Owners and never encoded them. A read that
    // carries on past the damage therefore finds no owners in the settings and leaves the list
    // empty.
    EXPECT_EQ(f.o->Owners->Count(), 0);  // the rest of the settings still read
  }
  Venture f;
  f.o->SpecProps().SetValue("ACV", "2000000000");  // more pieces claimed than there are lines
  f.o->SpecProps().SetValue("ACV0", "1,A,1,WX,1,2,5,");
  f.o->DecodeSpecProps();
  // A piece count that is too high is not damage in itself: the one line present holds a complete
  // snapshot, and that is what counts.
  EXPECT_FALSE(f.o->SnapshotDamaged);
  ASSERT_EQ(f.o->AccountVals.size(), 1u);
  EXPECT_DOUBLE_EQ(f.o->AccountVals[0].second->FindVal(2017, 2), 5);  // "WX" is 2017
}

// CalcAccountVals posts the venture's items to a balance of its own, put in the model's place for
// the time of the run. Comparing the raw pointer before and after shows that the very same balance
// object returns, not an equal one.
TEST(JVOwnership, TheSnapshotTakesTheVenturesItemsAndPutsTheBalanceBack) {
  Venture f;
  auto* asset = f.New<TJVAsset>(c::kJVAsset, 2024, 2030, f.JV, {});
  ASSERT_NE(asset, nullptr);
  // This marks the asset as the venture's. The second asset below has no such owner, so its
  // I1_OTHER must stay out of the snapshot.
  asset->FFixedOwner = f.JV;
  TFinItem* income = asset->Children.Get(1);
  income->SetAccounts("I1_JVA");
  f.AddPay(income, 2025, 1000.75, {{f.JV, 100}});
  TFinItem* other = f.NewItem(c::kJVAsset);  // not the venture's
  other->SetAccounts("I1_OTHER");
  f.AddPay(other, 2025, 5, {{f.Paul, 100}});

  TBalance* own = f.Model->Balance.get();
  f.o->CalcAccountVals();
  EXPECT_EQ(f.Model->Balance.get(), own);
  bool found = false;
  for (const auto& [name, acc] : f.o->AccountVals) {
    EXPECT_FALSE(name == "I1_OTHER");
    // Amounts are filed under the item's account name; a key made from the entry's ID must not
    // appear as well.
    EXPECT_NE(name, std::to_string(income->Entry()->EntryID));
    if (name == "I1_JVA") found = acc->FindVal(2025, f.JV->ID) != 0;
  }
  EXPECT_TRUE(found);

  // A failure while posting still puts the model's balance back.
  income->PayByYear(2025)->SetValRatedHandler([](bool, TPay*) -> double { throw std::runtime_error("midway"); });
  // The handler set above throws when the pay's rated value is asked for, in the middle of
  // posting. The error must reach the caller, and the balance must be back by then.
  EXPECT_THROW(f.o->CalcAccountVals(), std::runtime_error);
  EXPECT_EQ(f.Model->Balance.get(), own);
}

TEST(JVAsset, AVentureOwnedAssetTakesThePartnersAndRoutesItsAmountsByPartner) {
  Venture f;
  f.o->SetFutureOwners();
  auto* asset = f.New<TJVAsset>(c::kJVAsset, 2024, 2030, f.JV, {{f.JV, 100}});
  ASSERT_NE(asset, nullptr);
  TSharesList owners;
  owners.AddShare(f.JV, 100);
  // Turns the venture's 100 into its partners' shares, so the first pay reads 60 and 40, while
  // FindJV still knows the venture.
  asset->AfterNewCreated(&owners);
  EXPECT_EQ(asset->FindJV(), f.JV);
  const TPay* first = asset->Ownership->Pays()->Get(0);
  EXPECT_DOUBLE_EQ(first->ShareVal(f.Corp), 60);
  EXPECT_DOUBLE_EQ(first->ShareVal(f.NonParty), 40);

  // Sets the same split on each ownership pay, so the routing checked below does not depend on
  // what the creation step left in later years.
  for (TPay* p : *asset->Ownership->Pays()) {
    p->Clear();
    p->AddShare(f.Corp, 60);
    p->AddShare(f.NonParty, 40);
  }
  TFinItem* income = asset->Children.Get(1);
  income->SetAccounts("I,I1_JVA");
  f.AddPay(income, 2026, 1000, {{f.Corp, 60}, {f.NonParty, 40}});
  // Closing the edit carries the asset's income to the venture's Income child, split by partner:
  // 1,000 * 60 % = 600 and 1,000 * 40 % = 400.
  asset->FinishEdit();
  const TPay* routed = f.o->Income->PayByYear(2026);
  ASSERT_NE(routed, nullptr);
  EXPECT_DOUBLE_EQ(routed->PartyNomVal(f.Corp->ID), 600);
  EXPECT_DOUBLE_EQ(routed->PartyNomVal(f.NonParty->ID), 400);
  // Deleting the asset must take its routed amounts back first, or the venture would go on
  // declaring income from an asset that is gone.
  asset->BeforeDelete();
  EXPECT_TRUE(f.o->Income->Pays()->Empty());

  // Owners that are not one venture of the fixed-owner kind leave no fixed owner.
  TSharesList two;
  two.AddShare(f.Corp, 50);
  two.AddShare(f.JV, 50);
  asset->AfterNewCreated(&two);
  EXPECT_EQ(asset->FindJV(), nullptr);
}

// Shows the kinds of mapping: a changed prefix, a code turned into a name, a code turned into two
// names in one list, a name with no personal counterpart giving empty text, and an unknown name
// returned as it is.
TEST(JQJVInt, CorporateAccountNamesMapToPersonalOnes) {
  const struct {
    const char *From, *To;
  } rows[] = {{"L1_LOAN", "L_LOAN"}, {"KXTI_CG", "TI_CG"},   {"T6sB", ""},      {"BsCVAL_BV_A", ""},
              {"B125s8141", "TI1_GE,RNT_TI"}, {"T125s8210", "TI_CGL"}, {"A1_X", "A1_X"}};
  for (const auto& r : rows) EXPECT_EQ(TJQJVInt::MapAccountName(r.From), r.To) << r.From;
}

TEST(JQJVInt, SettingsLinksAndTheRebuiltChildren) {
  CorpLinkFixture f(PROD_KX);
  auto* v = f.New<TJQJVInt>(c::kJQJVInt, 2024, 2030, f.Paul, {{f.Paul, 100}},
                            {{"JVName", "Mill"}, {"JVUID", IntToStr62(123456)}});
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->JVName, "Mill");
  EXPECT_EQ(v->JVUid, 123456u);
  ASSERT_NE(v->Ownership, nullptr);
  ASSERT_NE(v->Beneficiaries, nullptr);
  // The link is handed over with std::move and its party UID takes the place of the one read from
  // the settings. EncodeSpecProps then has to write 777 back in base 62, or the next read would
  // return to the old venture.
  auto link = std::make_unique<TUIDLink>(UIDLINK_Participant);
  link->SetPartyUid(777);
  v->SetUidLink(std::move(link));
  EXPECT_EQ(v->JVUid, 777u);
  v->EncodeSpecProps();
  EXPECT_EQ(v->SpecProps().Values("JVUID"), IntToStr62(777));
  // Taken before ClearAll so that the later comparison proves children were really removed.
  // Beneficiaries must become null along with its child, since it would otherwise point at a
  // deleted item.
  const int before = v->Children.Count();
  v->ClearAll();
  EXPECT_EQ(v->Children.Count(), 1);  // the ownership child stays
  EXPECT_LT(v->Children.Count(), before);
  EXPECT_EQ(v->Beneficiaries, nullptr);
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

// The venture's snapshot in the corporate plan rebuilds the interest's children in the personal
// plan: balance accounts become tokens of the per-owner child's yearly props, income accounts
// children of their own.
TEST(JQJVInt, TheCorporateSnapshotRebuildsThePerOwnerValues) {
  // The corporate fixture owns the model behind ext, so it has to outlive the calls that use it.
  // Being declared first, it is destroyed last.
  CorpLinkFixture corporate(PROD_RJ);
  TModelData* ext = corporate.Model.get();
  CorpLinkFixture f(PROD_KX);
  // Paul is the corporate plan's corporation 300 there.
  auto link = std::make_unique<TUIDLink>(UIDLINK_Participant);
  link->SetMdUid(0);
  link->SetPartyUid(corporate.Corp->UID);
  f.Paul->UidLinks.Add(std::move(link));
  auto* v = f.New<TJQJVInt>(c::kJQJVInt, 2024, 2030, f.Paul, {{f.Paul, 100}});
  ASSERT_NE(v, nullptr);
  // T6sB has no personal name, so its 99 appears nowhere. A_OTHER belongs to another partner: its
  // name still gets a token, but its 7 never reaches Paul.
  TAccountVals snapshot;
  snapshot.emplace_back("L1_LOAN", OneValue(2025, corporate.Corp->ID, 1234.75));
  snapshot.emplace_back("T6sB", OneValue(2025, corporate.Corp->ID, 99));
  snapshot.emplace_back("KXA_SHARES", OneValue(2026, corporate.Corp->ID, 50));
  snapshot.emplace_back("A_OTHER", OneValue(2026, corporate.Paul->ID, 7));  // another partner
  v->ApplyExtAccVals(snapshot, ext, nullptr);
  TFinItem* values = nullptr;
  for (TFinItem* ch : v->Children)
    if (ch->Entry() && ch->Entry()->ItemClassNo == -1) values = ch;
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->SpecProps().Values("ACV_PARTY"), std::to_string(f.Paul->ID));
  // The number after each name is the position of its value in the yearly props, counted from 1.
  // In 2026 the first account has no value and the second has 50, hence ",50".
  EXPECT_EQ(values->Accounts(), "#L_LOAN:1,#A_SHARES:2,#A_OTHER:3");
  ASSERT_NE(values->PayByYear(2025), nullptr);
  EXPECT_EQ(values->PayByYear(2025)->Props(), "1234");
  ASSERT_NE(values->PayByYear(2026), nullptr);
  EXPECT_EQ(values->PayByYear(2026)->Props(), ",50");
  EXPECT_EQ(values->PayByYear(2026)->ShareVal(f.Paul), 100);
  // A second run rebuilds rather than adds.
  v->ApplyExtAccVals(snapshot, ext, nullptr);
  int perOwner = 0;
  for (TFinItem* ch : v->Children)
    if (ch->Entry() && ch->Entry()->ItemClassNo == -1) ++perOwner;
  EXPECT_EQ(perOwner, 1);
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

// The items mirror the entries: property, group, then two expenses. AfterChildCreated receives the
// group and changes the accounts of the expenses below it.
TEST(JVRentProp, ExpensesOfAVenturePropertyPostToTheVenturesAccounts) {
  Venture f;
  zq::TEntry* root = f.AddEntry(9890, 110, 2);
  zq::TEntry* group = f.AddEntry(9891, 0, 2, FP_ALL, root);
  zq::TEntry* expense = f.AddEntry(9892, 0, 2, FP_ALL, group);
  expense->Accounts = "E,E1_RP_INS,E1_RP_TAX";
  zq::TEntry* other = f.AddEntry(9893, 0, 2, FP_ALL, group);
  other->Accounts = "E,E1_CAR";
  auto* rp = ItemAs<TJVRentProp>(f.NewItem(root));
  ASSERT_NE(rp, nullptr);
  TFinItem* child = f.NewItem(group, rp);
  TFinItem* e1 = f.NewItem(expense, child);
  TFinItem* e2 = f.NewItem(other, child);
  rp->ItemOwners = std::make_unique<TItemOwners>();
  rp->ItemOwners->AddShare(f.Paul, 4);
  rp->AfterChildCreated(child);
  EXPECT_EQ(e1->Accounts(), "E,E1_RP_INS,E1_RP_TAX");  // a person's property keeps the entry's accounts
  // Paul is removed first so that the venture stands as the sole owner for the second call.
  rp->ItemOwners->Clear();
  rp->ItemOwners->AddShare(f.JV, 4);
  rp->AfterChildCreated(child);
  // Names starting with E1_RP_ move to E1_RPJV_, while the plain E and the other expense's E1_CAR
  // stay as they were.
  EXPECT_EQ(e1->Accounts(), "E,E1_RPJV_INS,E1_RPJV_TAX");
  EXPECT_EQ(e2->Accounts(), "E,E1_CAR");
}

}  // namespace
}  // namespace zqtest
