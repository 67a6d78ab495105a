#include "model/ZQFnInsNeedHdr.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/ZQException.h"

namespace {

using namespace zq;

template <class T>
const T* As(const std::unique_ptr<TInsNeedHdr>& h) {
  return dynamic_cast<const T*>(h.get());
}

// Texts as the writer makes them (and as a later writer may extend them) read and write back
// unchanged, also through Clone. 1234 is "Ju" as R62 and "uJ" as U62; 45000 is "Bho".
TEST(InsNeedHdr, TextsWriteBackAsRead) {
  const char* texts[] = {
      ",1,Ju,Bho,d1M,1g3c,1,0,0,0,0,0,0",  // the worked personal life need
      ",1,Ju,Bho,d1M,1g3c,1,1,A,B,C,D,1",
      ",2,Ju,Bho,d1M,1g3c,0,5,0,1g3c,70",
      ",3,Ju,Bho,0,0,0,-A,1,0",
      ",4,Ju,Bho,0,0,1,7,1,0",
      ",5,Ju,Bho,d1M,1g3c,1,0,0",
      ",5,Ju,Bho,d1M,1g3c,1,2,uJ:d1M:1g3c:-5:1.5:0.25:100000.75,1:0:0:0:0:0:0,1",
      ",6,Ju,Bho,0,0,0,1,1:0:0:0:0:0:0:0:0:0:0,1",
      ",7,Ju,Bho,0,0,0,1,uJ:A:B:1:2:3:0.5:0.25:0.125:1E-6:7:8,0",
      // a later writer's extra record value and extra fields
      ",5,Ju,Bho,0,0,0,1,uJ:0:0:0:0:0:0:9:x,1,more,,fields",
      ",2,Ju,Bho,0,0,0,0,1,0,65,new",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto h = TInsNeedHdr::DecodeNew(text);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Encode(','), text);
    auto c = h->Clone();
    EXPECT_EQ(c->NeedType(), h->NeedType());
    EXPECT_EQ(c->Encode(','), text);
    auto a = TInsNeedHdr::NewOfType(h->NeedType(), 0, 0);
    a->Assign(*h);
    EXPECT_EQ(a->Encode(','), text);
  }
}

TEST(InsNeedHdr, CorporateRecordsFieldByField) {
  auto h = TInsNeedHdr::DecodeNew(
      ",5,Ju,Bho,d1M,1g3c,1,2,uJ:d1M:1g3c:-5:1.5:0.25:100000.75,1:0:0:0:0:0:0,1");
  const auto* life = As<TInsNeedHdrRJL>(h);
  ASSERT_TRUE(life);
  EXPECT_EQ(life->PartyUid, 1234u);
  EXPECT_EQ(life->Date, 45000);
  EXPECT_TRUE(life->EndSalary);
  ASSERT_EQ(life->CorpRecs.size(), 2u);
  const TInsNeedHdrRJLCorpRec& r = life->CorpRecs[0];
  EXPECT_EQ(r.CorpUID, 1234u);
  EXPECT_EQ(r.CurVal, 150000);
  EXPECT_EQ(r.Need, 400000);
  EXPECT_EQ(r.HireCharge, -5);
  EXPECT_EQ(r.CoverVal, 1.5);
  EXPECT_EQ(r.ShNeed, 0.25);
  EXPECT_EQ(r.KENeed, 100000.75);
  EXPECT_EQ(life->CorpRecs[1].CorpUID, 1u);

  // A critical-illness header built in code: the wage loss sits after the severance, the F62
  // values lose their fractions, the FLT values keep them.
  TInsNeedHdrRJCI ci(1234, 45000.5);  // the date rounds to the even day
  TInsNeedHdrRJCICorpRec rec;
  rec.CorpUID = 62;
  rec.CurVal = 10.9;
  rec.Need = -62;
  rec.HireCharge = 1;
  rec.Severance = 2;
  rec.WageLoss = 3;
  rec.ShNeed = 0.5;
  rec.CoverVal = 2.75;
  ci.SetCorpRec(rec);
  ci.EndSalary = true;
  const std::string text = ci.Encode(',');
  EXPECT_EQ(text, ",7,Ju,Bho,0,0,0,1,01:A:-10:1:2:3:0.5:0:0:0:0:2.75,1");
  auto back = TInsNeedHdr::DecodeNew(text);
  const TInsNeedHdrRJCICorpRec got = As<TInsNeedHdrRJCI>(back)->GetCorpRec(62);
  EXPECT_EQ(got.CurVal, 10);
  EXPECT_EQ(got.WageLoss, 3);
  EXPECT_EQ(got.CoverVal, 2.75);
}

TEST(InsNeedHdr, CorpRecLookupAndReplace) {
  TInsNeedHdrRJD d(1, 1);
  for (std::uint32_t uid : {7u, 8u}) {
    TInsNeedHdrRJDCorpRec r;
    r.CorpUID = uid;
    r.Need = uid;
    d.SetCorpRec(r);
  }
  TInsNeedHdrRJDCorpRec r = d.GetCorpRec(7);
  r.Need = 70;
  d.SetCorpRec(r);  // stays first
  ASSERT_EQ(d.CorpRecs.size(), 2u);
  EXPECT_EQ(d.CorpRecs[0].Need, 70);
  EXPECT_EQ(d.CorpRecs[1].CorpUID, 8u);
  const TInsNeedHdrRJDCorpRec none = d.GetCorpRec(9);
  EXPECT_EQ(none.CorpUID, 0u);
  EXPECT_EQ(none.Need, 0);
  EXPECT_EQ(none.Severance, 0);
  EXPECT_TRUE(d.IsShrNeedEnabled(false, true));
  EXPECT_FALSE(d.IsEmpNeedEnabled(false, true));
}

// Damaged texts: a clear error, no header, or the defaults of the fields that are missing.
TEST(InsNeedHdr, DamagedTexts) {
  enum Want { Error, NoHeader, Header };
  struct Case {
    const char* text;
    Want want;
    std::function<void(const TInsNeedHdr&)> check;
  };
  const Case cases[] = {
      {"", NoHeader, nullptr},
      {",9,Ju,Bho", NoHeader, nullptr},
      {",4D,Ju,Bho", NoHeader, nullptr},  // 261 is no corporate life need
      {",1,J*,Bho", Error, nullptr},
      {",1,-1,Bho", Error, nullptr},      // a UID is unsigned
      {",1,1000000,Bho", Error, nullptr}, // 62^6 does not fit 32 bits
      {",1,Ju,B.o", Error, nullptr},
      {",2,Ju,Bho,0,0,0,zzzzzz", Error, nullptr},  // MedExp beyond 32 bits
      {",5,Ju,Bho,0,0,0,-1,0", Error, nullptr},
      {",5,Ju,Bho,0,0,0,zzzzzzzz", Error, nullptr},
      {",5,Ju,Bho,0,0,0,3,a,1", Error, nullptr},  // more records than fields
      {",6,Ju,Bho,0,0,0,1", Error, nullptr},
      {",6,Ju,Bho,0,0,0,1,uJ:0:0:*", Error, nullptr},
      {",6,Ju", Header,
       [](const TInsNeedHdr& h) {
         const auto& d = dynamic_cast<const TInsNeedHdrRJD&>(h);
         EXPECT_EQ(d.PartyUid, 1234u);
         EXPECT_EQ(d.Date, 0);
         EXPECT_TRUE(d.CorpRecs.empty());
         EXPECT_FALSE(d.EndSalary);
       }},
      {",6,Ju,Bho,0,0,0,1,uJ:5", Header,  // short record, no end-salary field
       [](const TInsNeedHdr& h) {
         const auto& d = dynamic_cast<const TInsNeedHdrRJD&>(h);
         ASSERT_EQ(d.CorpRecs.size(), 1u);
         EXPECT_EQ(d.CorpRecs[0].CorpUID, 1234u);
         EXPECT_EQ(d.CorpRecs[0].CurVal, 5);
         EXPECT_EQ(d.CorpRecs[0].CoverVal, 0);
         EXPECT_FALSE(d.EndSalary);
       }},
      {",5,Ju,Bho,0,0,0,1,uJ:0:0:0:abc,x", Header,  // FLT and DEC fall back
       [](const TInsNeedHdr& h) {
         const auto& l = dynamic_cast<const TInsNeedHdrRJL&>(h);
         EXPECT_EQ(l.CorpRecs.at(0).CoverVal, 0);
         EXPECT_FALSE(l.EndSalary);
       }},
      {",2,Ju,Bho,0,0,0,0,0,0,x", Header,
       [](const TInsNeedHdr& h) { EXPECT_EQ(dynamic_cast<const TInsNeedHdrKXD&>(h).BenefEndAge, 65); }},
      {",3,Ju,Bho,0,0,0,0,0", Header,
       [](const TInsNeedHdr& h) {
         EXPECT_TRUE(dynamic_cast<const TInsNeedHdrKXCI&>(h).IncludeLiabPrepayments);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.want == Error) {
      EXPECT_THROW(TInsNeedHdr::DecodeNew(c.text), EConvertError);
      continue;
    }
    auto h = TInsNeedHdr::DecodeNew(c.text);
    ASSERT_EQ(h != nullptr, c.want == Header);
    if (h) c.check(*h);
  }
}

TEST(InsNeedHdr, DecodeKeepsTheKind) {
  TInsNeedHdrKXD d(5, 10);
  d.MedExp = 3;
  TInsNeedHdrKXD copy(0, 0);
  copy.Assign(d);
  EXPECT_EQ(copy.PartyUid, 5u);
  EXPECT_EQ(copy.MedExp, 3);
  EXPECT_TRUE(copy.SellAssets);
  TInsNeedHdrKXL life(0, 0);
  EXPECT_THROW(life.Assign(d), EConvertError);
  EXPECT_EQ(life.NeedType(), NEEDS_KX_L);
}

}  // namespace
