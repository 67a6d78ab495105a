// The share-class details of a run and the order of the year's parties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/more/ZQFnPartInt.h"
#include "model/ZQFnModelData.h"
#include "projection/corporate/ZQFnRJHolders.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// The fixture's corporation (300) and two more corporations, 303 and 304, with a class each.
struct HolderPlan : CorporateFixture {
  HolderPlan() : CorporateFixture(PROD_RJ) {
    Co3 = NewCorp(303);
    Co4 = NewCorp(304);
    Class = NewClass("");
  }
  TCorporation* NewCorp(std::int32_t id) {
    auto p = std::make_unique<TCorporation>();
    p->ID = id;
    p->UID = std::uint32_t(5000 + id);
    p->fStatus = 1;
    p->fRelStatus = 150;
    p->fBirthday = EncodeDate(2000, 1, 1);
    p->LifeExp = EncodeDate(2100, 1, 1);
    TCorporation* raw = p.get();
    Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
    return raw;
  }
  // A holding of Holder in Issuer's shares from 2020 to 2040.
  TCCShares* Holds(TCorporation* Holder, TCorporation* Issuer, double MaxNum = 100) {
    TCCShares* h = NewHolding(Class, 2020, 2040, {{Holder, 100}});
    h->CorpUid = Issuer->UID;
    h->MaxNum = MaxNum;
    Holdings.Add(h);
    return h;
  }
  std::string Sort(std::vector<TParticipant*> parties, bool* ok = nullptr) {
    const bool r = Model->SortHolders(parties, Holdings, 2025, PartInts);
    if (ok) *ok = r;
    std::string s;
    for (TParticipant* p : parties) s += (s.empty() ? "" : ",") + std::to_string(p->ID);
    return s;
  }
  TCorporation* Co3 = nullptr;
  TCorporation* Co4 = nullptr;
  TCorpShare* Class = nullptr;
  TFinItemList Holdings, PartInts;
};

TEST(CorpHolders, HoldersMoveAfterWhatTheyHold) {
  HolderPlan p;
  p.Holds(p.Co3, p.Corp);  // 303 holds 300
  p.Holds(p.Co4, p.Co3);   // 304 holds 303
  bool ok = false;
  EXPECT_EQ(p.Sort({p.Co4, p.Co3, p.Corp}, &ok), "300,303,304");
  EXPECT_TRUE(ok);
  // Parties without holdings keep their order among themselves.
  EXPECT_EQ(p.Sort({p.JV, p.Co3, p.Trust, p.Corp}, &ok), "302,300,303,301");
  EXPECT_TRUE(ok);
  EXPECT_EQ(p.Sort({}, &ok), "");
  EXPECT_TRUE(ok);
}

TEST(CorpHolders, AHoldingCountsOnlyWithSharesOrASaleInTheYear) {
  HolderPlan p;
  TCCShares* h = p.Holds(p.Co3, p.Corp, 0);  // no shares at the start
  EXPECT_EQ(p.Sort({p.Co3, p.Corp}), "303,300");
  h->aSell.push_back(CorporateFixture::Op(PCSOP_BUY, EncodeDate(2025, 6, 1), 10, 1));
  EXPECT_EQ(p.Sort({p.Co3, p.Corp}), "300,303");
}

TEST(CorpHolders, ACircleOfHoldingsStopsTheOrder) {
  HolderPlan p;
  p.Holds(p.Co3, p.Corp);
  p.Holds(p.Corp, p.Co3);
  bool ok = true;
  const std::string order = p.Sort({p.Corp, p.Co3, p.Co4}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(order.size(), std::string("300,303,304").size());
}

TEST(CorpHolders, ShareDetails) {
  HolderPlan p;
  TCCShares* h = p.Holds(p.Co3, p.Corp);
  h->IRYear = 2030;
  h->IRCount = 40;
  TCCShareDtl d(h);
  ASSERT_EQ(d.Corp, p.Corp);
  EXPECT_EQ(d.CorpShare, p.Class);
  EXPECT_EQ(d.Owner, p.Co3);
  ASSERT_NE(d.lTTL, nullptr);
  const double before = d.GetMaxNum(2029);
  EXPECT_EQ(d.GetMaxNum(2030), before - 40);
  d.SetMaxNum(2025, 7);
  EXPECT_EQ(d.fMaxNum, 7);
  EXPECT_EQ(d.GetMaxNum(2029), before);
  // Year records 2021 and 2023: before the first and the missing middle year give nil.
  auto* r21 = d.lTTL->emplace_back(std::make_unique<TPCSharesYear>(nullptr, 2021)).get();
  auto* r23 = d.lTTL->emplace_back(std::make_unique<TPCSharesYear>(r21, 2023)).get();
  EXPECT_EQ(d.GetYearTTL(2021), r21);
  EXPECT_EQ(d.GetYearTTL(2023), r23);
  EXPECT_EQ(d.GetYearTTL(2020), nullptr);
  EXPECT_EQ(d.GetYearTTL(2022), nullptr);
  EXPECT_EQ(d.GetYearTTL(2024), nullptr);
  // A holding whose class is missing: no issuer, no owner.
  TCCShares* lost = p.NewHolding(nullptr, 2020, 2040, {{p.Co3, 100}});
  TCCShareDtl none(lost);
  EXPECT_EQ(none.CorpShare, nullptr);
  EXPECT_EQ(none.Owner, nullptr);
  EXPECT_EQ(none.lTTL, nullptr);
}

// An interest of the entry held by Holder in Held from 2020 to 2040: 25 units bought in 2020, the
// units of every year in the ownership pays.
template <class T>
T* Interest(HolderPlan& p, std::int32_t EntryID, TParticipant* Holder, TParticipant* Held) {
  auto* i = ItemAs<T>(p.NewBound(p.Entry(EntryID), 2020, 2040, {{Holder, 100}}));
  i->ItemOwners = std::make_unique<TItemOwners>();
  i->ItemOwners->AddShare(Holder, 2);
  TPCSharesOpRec b = CorporateFixture::Op(PCSOP_BUY, EncodeDate(2020, 3, 1), 25, 10);
  b.UID = 1;
  i->aBuy = {b};
  i->EncodeOps();
  i->CorpUid = Held->UID;
  for (TPay* pay : *i->Ownership->Pays()) pay->SetProps(TPCShares::EncodeOwnershipPayProps(25, 10, 0, 0));
  return i;
}

TEST(CorpHolders, PartnershipAndTrustInterests) {
  HolderPlan p;
  AddCorpInterestEntries(*p.Chart);
  p.JV->fRelStatus = 161;
  auto* pi = Interest<TRJPartInt>(p, corpint::kRJPartInt, p.Corp, p.JV);
  p.PartInts.Add(pi);
  EXPECT_EQ(p.Sort({p.Corp, p.JV}), "302,300");
  // A joint venture without a value item is held by nobody.
  p.JV->fRelStatus = 160;
  EXPECT_EQ(p.Sort({p.Corp, p.JV}), "300,302");
  p.JV->fRelStatus = 161;
  TPartIntDtl d(pi);
  EXPECT_EQ(d.JV, p.JV);
  EXPECT_FALSE(d.IsTrust);
  EXPECT_FALSE(d.aBuySell.empty());
  ASSERT_NE(d.lTTL, nullptr);

  // A trust holding another through its trust interest in it.
  auto t2 = std::make_unique<TTrust>();
  t2->ID = 305;
  t2->UID = 5305;
  t2->fStatus = 1;
  t2->fRelStatus = 170;
  t2->fBirthday = EncodeDate(2005, 1, 1);
  t2->LifeExp = EncodeDate(2100, 1, 1);
  TTrust* trust2 = t2.get();
  p.Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(t2)));
  Interest<TGQTrustInt>(p, corpint::kGQTrustInt, p.Trust, trust2);
  EXPECT_EQ(p.Sort({p.Trust, trust2}), "305,301");
  EXPECT_EQ(p.Sort({trust2, p.Trust}), "305,301");
}

}  // namespace
}  // namespace zqtest
