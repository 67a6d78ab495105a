/*
 * Tests the plan model as a whole: its start state and clearing, default names and colours, the
 * numbering of corporations, settings kept as text, insurance need headers, report comments, the
 * change log, party income and what a finished edit reports. Many tests let PlanFixture build a
 * plan with its parties, change it through the model's own methods and read the result back. The
 * settings tests go through SpecProps, which the write step fills with named text values and from
 * which the read step rebuilds the fields. Tests that build TModelData directly pass null for what
 * they don't need; the log test also hands it a TModelInfoRec, which receives some of the log
 * times.
 */
#include "model/ZQFnModelData.h"

#include <gtest/gtest.h>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnDecl_Config.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnMdMsg.h"
#include "model/ZQFnModels.h"
#include "platform/ZQClock.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

// Fixes the clock for a test and gives the system clock back afterwards.
struct FixedClock {
  explicit FixedClock(TDateTime t) { SetFixedNow(t); }
  // The destructor goes back to the system clock, not to the clock that was set before. Two of
  // these must therefore not be nested, and a test that needs several dates puts each one in its
  // own block.
  ~FixedClock() { SetNowSource(nullptr); }
};

TEST(ModelData, NewModelAndClear) {
  // A model can be built with no info record, no list and none of the other objects; the checks
  // below read the state it has before anything is loaded.
  TModelData md(PROD_KX, nullptr, nullptr, nullptr, nullptr, "", nullptr);
  EXPECT_EQ(md.Count(), 0);
  EXPECT_EQ(md.Participants.Count(), 0);
  EXPECT_TRUE(md.CanSave);
  EXPECT_EQ(md.LastItemID, 0);
  EXPECT_EQ(md.MaxJointYearCache(), -1);
  EXPECT_EQ(md.DoingEstateOverTimeCalcYear, -1);
  for (TDoingRec* r : md.DoingRecords()) EXPECT_FALSE(r->Act);

  // Everything that Clear has to empty gets at least one entry first, or the checks for emptiness
  // would pass without proving anything. The participants and the rate are content that has to
  // survive.
  PlanFixture f;
  f.AddSampleItems();
  f.Model->SetCGRATE(CurYear, 0.5);
  f.Model->Messages.push_back(std::make_unique<TMdMsgLnkModified>());
  f.Model->AddLog(MDL_IEDT, 7, false);
  f.Model->AddInsNeedHdr(NEEDS_KX_L, f.Paul, 45000);
  f.Model->lRptComments.push_back(std::make_unique<TRptComment>());
  f.Model->Clear();
  EXPECT_EQ(f.Model->Count(), 0);
  // Clear empties the items but not the parties: the fixture's seven participants and the rate of
  // 0.5 are still there.
  EXPECT_EQ(f.Model->Participants.Count(), 7);
  EXPECT_EQ(f.Model->CGRATE(), 0.5);
  EXPECT_TRUE(f.Model->Messages.empty());
  EXPECT_TRUE(f.Model->Log.empty());
  EXPECT_TRUE(f.Model->InsHdrs.empty());
  EXPECT_TRUE(f.Model->lRptComments.empty());
}

TEST(ModelData, DefaultClearedNames) {
  PlanFixture f;
  // The fixture's own bodies go first, so that the corporation made below is the first one and
  // gets the number 1.
  f.RemoveBodies();
  // An existing first name is kept, while the last name of this participant is emptied although it
  // was set. The table below expects "keep" and an empty text for it.
  f.NonParty->SetClearedFirstName("keep");
  f.NonParty->SetClearedLastName("gone");
  TParticipant* corp = f.Model->CreateCorporation(0, true);
  f.Model->SetDefaultClearedNames();
  struct Want {
    TParticipant* p;
    const char* first;
    const char* last;
  };
  for (const Want& w : {Want{f.Paul, "Party 1", "LN"}, Want{f.Mary, "Party 2", "LN"},
                        Want{f.Kid, "Child 1", "LN"}, Want{corp, "Corp 1", ""},
                        Want{f.NonParty, "keep", ""}}) {
    SCOPED_TRACE(w.first);
    EXPECT_EQ(w.p->ClearedFirstName(), w.first);
    EXPECT_EQ(w.p->ClearedLastName(), w.last);
  }
}

TEST(ModelData, DefaultColours) {
  PlanFixture f;
  f.RemoveBodies();
  // Status 2, relation 4 and the male gender make the participant count as a son. The raw pointer
  // is taken before the move, because p is empty afterwards and the model owns the object.
  auto addSon = [&](int id) {
    auto p = std::make_unique<TParticipant>();
    p->ID = id;
    p->fStatus = 2;
    p->fRelStatus = 4;
    p->Gender = MALE;
    TParticipant* raw = p.get();
    f.Model->Participants.Add(std::move(p));
    return raw;
  };
  // Kid is a son already: with one more son each has one other (colour 4 + 1).
  TParticipant* son = addSon(5);
  f.Model->SetDefParticipantColor(son);
  EXPECT_EQ(son->Color(), GetColorSetColor(5));
  f.Model->SetDefParticipantColor(f.Kid);
  EXPECT_EQ(f.Kid->Color(), GetColorSetColor(5));
  // Kid, the son with ID 5 and the nine added here make eleven. Each then has ten others, so 4 +
  // 10 would ask for colour 14; the expected result is plain white instead.
  for (int id = 6; id <= 14; ++id) addSon(id);  // eleven sons
  f.Model->SetDefParticipantColor(son);
  EXPECT_EQ(son->Color(), TColor(0xFFFFFF));
  f.Model->SetDefParticipantColor(f.Paul);
  EXPECT_EQ(f.Paul->Color(), GetColorSetColor(0));
  f.Model->SetDefParticipantColor(f.Mary);
  EXPECT_EQ(f.Mary->Color(), GetColorSetColor(2));
}

TEST(ModelData, CreateCorporationNumbersBodies) {
  PlanFixture f;
  f.RemoveBodies();
  // The first body of a plan takes 300.
  TParticipant* c1 = f.Model->CreateCorporation(0, true);
  EXPECT_EQ(c1->ID, 300);
  EXPECT_EQ(c1->FirstName(), "Corp1");
  EXPECT_EQ(c1->fRelStatus, 150);
  EXPECT_TRUE(dynamic_cast<TCorporation*>(c1));
  // FindLog gives a position, so 0 is a hit on the first record and -1 would be a miss. Creating a
  // body thus logs it as new under its UID.
  EXPECT_EQ(f.Model->FindLog(MDL_PNEW, c1->UID), 0);
  TParticipant* jv = f.Model->CreateCorporation(1, false);
  EXPECT_EQ(jv->ID, 301);
  EXPECT_EQ(jv->fRelStatus, 160);
  TParticipant* c2 = f.Model->CreateCorporation(0, true);
  EXPECT_EQ(c2->ID, 302);
  EXPECT_EQ(c2->FirstName(), "Corp2");
  EXPECT_EQ(f.Model->CreateCorporation(2, false)->fRelStatus, 161);

  // 999 taken: the lowest free ID of the range, never 1,000; a full range is refused.
  PlanFixture g;
  g.RemoveBodies();
  // Fills 699 of the 700 IDs from 300 to 999. The first call below has to find the gap at 450, and
  // the second has no ID left.
  for (int id = 300; id <= 999; ++id)
    if (id != 450) {
      auto p = std::make_unique<TCorporation>();
      p->ID = id;
      g.Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
    }
  EXPECT_EQ(g.Model->CreateCorporation(1, false)->ID, 450);
  try {
    g.Model->CreateCorporation(1, false);
    // FAIL records the failure and returns from the test, so a call that comes back without
    // throwing cannot pass unnoticed.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "The limit of participants has been reached");
  }
}

TEST(ModelData, CorpParticipantAndJointReturn) {
  PlanFixture f;
  auto p = f.Model->CreateCorpParticipant(4, true);
  EXPECT_EQ(p->fStatus, 40);
  // The ID is signed and the UID unsigned; the cast compares the same 32 bits.
  EXPECT_EQ(std::uint32_t(p->ID), p->UID);
  EXPECT_EQ(p->FirstName(), "Party1");
  EXPECT_FALSE(f.Model->IsJointTaxReturn(2024));
}

TEST(ModelData, SettingsDefaultsAndRates) {
  PlanFixture f;
  // A plan not read from a file already has the business limit a plan without the setting reads.
  EXPECT_DOUBLE_EQ(f.Model->SBDLIMIT, 500000);
  // Set before the read, since the old inflation rate is the fallback for the settings that
  // SpecProps lacks: the government rate and both rates over time come out as 0.025.
  f.Model->SetInflRateOld(0.025);
  f.Model->ReadSpecPropsSettings();
  EXPECT_DOUBLE_EQ(f.Model->CGRATE(), 0.6667);
  EXPECT_DOUBLE_EQ(f.Model->SBDLIMIT, 500000);
  EXPECT_DOUBLE_EQ(f.Model->PrescribedRate(), 0.05);
  EXPECT_DOUBLE_EQ(f.Model->GovInflRateOld(), 0.025);
  EXPECT_DOUBLE_EQ(f.Model->InflRate().GetItemV(2100), 0.025);
  EXPECT_DOUBLE_EQ(f.Model->GovInflRate().GetItemV(2024), 0.025);
  const TOptimizeWDCombinedIncome& o = f.Model->OptimizeWDCombinedIncome;
  EXPECT_FALSE(o.Optimize);
  EXPECT_EQ(o.YearFrom, 2024);
  EXPECT_EQ(o.YearTo, 2100);
  EXPECT_EQ(o.Amount, 0);
  EXPECT_TRUE(o.Inflate);
  EXPECT_TRUE(f.Model->InsHdrs.empty());

  // A rate that is no number falls back to 0.6667. The list over time is still used: 0.75 holds
  // from 2030 to 2034, and the 0 at 2035 hands back to the base rate, so 2036 gives 0.6667 again.
  f.Model->SpecProps.SetValue("CGRate", "abc");
  f.Model->SpecProps.SetValue("CGRateOverTime", "2030:0.75,2035:0");
  f.Model->ReadSpecPropsSettings();
  EXPECT_DOUBLE_EQ(f.Model->CGRATE(), 0.6667);
  struct Case {
    int year;
    double rate;
  };
  for (const Case& c : {Case{2029, 0.6667}, Case{2030, 0.75}, Case{2034, 0.75}, Case{2036, 0.6667}}) {
    SCOPED_TRACE(c.year);
    EXPECT_DOUBLE_EQ(f.Model->GetCGRATE(c.year), c.rate);
  }
  // A rate set for a later year goes into the list over time and leaves the base rate alone,
  // unlike a rate set for CurYear, which the first test reads back from CGRATE().
  f.Model->SetCGRATE(2040, 0.5);
  EXPECT_DOUBLE_EQ(f.Model->CGRATE(), 0.6667);
  EXPECT_DOUBLE_EQ(f.Model->GetCGRATE(2041), 0.5);

  f.Model->WriteSpecPropsSettings();
  EXPECT_EQ(f.Model->SpecProps.Values("CGRate"), "0.6667");
  // With no report comments the name is left out altogether, whereas an empty list of need headers
  // is written as its count, "0".
  EXPECT_EQ(f.Model->SpecProps.IndexOfName("RptComments"), -1);
  EXPECT_EQ(f.Model->SpecProps.Values("InsHdrs"), "0");
  // The fields are joined by bars and the flags written as 0 and 1: not optimised, from 2024 to
  // 2100, amount 0, inflated.
  EXPECT_EQ(f.Model->SpecProps.Values("OptimizeWDCombinedIncome"), "0|2024|2100|0|1");
}

TEST(ModelData, InsHdrsAndRptCommentsRoundTrip) {
  PlanFixture f;
  // The worked text of a personal life need.
  const std::string life = ",1,Ju,Bho,d1M,1g3c,1,0,0,0,0,0,0";
  auto h = TInsNeedHdr::DecodeNew(life);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->NeedType(), NEEDS_KX_L);
  EXPECT_EQ(h->PartyUid, 1234u);
  EXPECT_EQ(h->Date, 45000);
  EXPECT_EQ(h->FCurVal, 150000);
  EXPECT_EQ(h->Encode(','), life);

  // The list text is the count, then each header after a semicolon. A header starts with its own
  // separator, which is why a comma follows each semicolon.
  const std::string two = "2;" + life + ";,6,Ju,Bho,0,0,0,1,1:0:0:0:0:0:0:0:0:0:0,1";
  f.Model->SetInsHdrsAsString(two);
  ASSERT_EQ(f.Model->InsHdrs.size(), 2u);
  EXPECT_EQ(f.Model->InsHdrs[1]->NeedType(), NEEDS_RJ_D);
  EXPECT_EQ(f.Model->InsHdrsAsString(), two);
  EXPECT_EQ(f.Model->FindInsNeedHdr(NEEDS_RJ_D, 1234), f.Model->InsHdrs[1].get());
  EXPECT_EQ(f.Model->FindInsNeedHdr(NEEDS_KX_D, 1234), nullptr);
  // Deleting a header that isn't there changes nothing. The next deletion takes the first one out,
  // and the remaining header moves from position 1 to 0.
  f.Model->DelInsNeedHdr(NEEDS_KX_D, 1234);
  EXPECT_EQ(f.Model->InsHdrs.size(), 2u);
  f.Model->DelInsNeedHdr(NEEDS_KX_L, 1234);
  EXPECT_EQ(f.Model->InsHdrs[0]->NeedType(), NEEDS_RJ_D);
  // Setting the text replaces the list, so the header left from above must go in the first round.
  // The other texts are a zero count, a count that is no number and a header that can't be
  // decoded; each leaves the list empty rather than half filled.
  for (const char* bad : {"", "0", "*;x", "1;,9,1,1"}) {
    f.Model->SetInsHdrsAsString(bad);
    EXPECT_TRUE(f.Model->InsHdrs.empty()) << bad;
  }
  // No need type means no header: the result is null and callers have to check for it.
  EXPECT_EQ(f.Model->AddInsNeedHdr(NEEDS_NONE, f.Paul, 1), nullptr);
  EXPECT_EQ(f.Model->AddInsNeedHdr(NEEDS_KX_D, f.Paul, 1)->PartyUid, f.Paul->UID);

  // Report comments, including the separators of their own text form.
  TRptComment empty;
  empty.Decode("");
  EXPECT_EQ(empty.Color, 15196636);
  EXPECT_EQ(empty.Text, "");
  EXPECT_EQ(empty.FinItemID, 0);
  auto c = std::make_unique<TRptComment>();
  // The text holds both separators, a line break and a control character. Encoding must escape
  // them, or the bar would split the field and the semicolon would split the list.
  c->Text = "a|b;c\r\nd\x01";
  c->Color = 255;
  c->PipelineName = "Pipe;1";
  c->ReportID = "R|2";
  c->FinItemID = 17;
  c->RecordIndex = 3;
  c->PartyNo = 2;
  auto plain = std::make_unique<TRptComment>();
  plain->Text = "Plain text";
  EXPECT_EQ(plain->Encode(), "Plain text|15196636|||0|0|0");
  f.Model->lRptComments.push_back(std::move(c));
  f.Model->lRptComments.push_back(std::move(plain));
  f.Model->WriteSpecPropsSettings();
  const std::string saved = f.Model->SpecProps.Values("RptComments");
  // Emptied first, so that the two comments found after the read can only come from the saved
  // text.
  f.Model->ClearRptComments();
  f.Model->ReadSpecPropsSettings();
  ASSERT_EQ(f.Model->lRptComments.size(), 2u);
  const TRptComment& r = *f.Model->lRptComments[0];
  EXPECT_EQ(r.Text, "a|b;c\r\nd\x01");
  EXPECT_EQ(r.PipelineName, "Pipe;1");
  EXPECT_EQ(r.ReportID, "R|2");
  EXPECT_EQ(r.Color, 255);
  EXPECT_EQ(r.FinItemID, 17);
  EXPECT_EQ(r.PartyNo, 2);
  EXPECT_EQ(f.Model->lRptComments[1]->Text, "Plain text");
  // Encoding what was decoded gives the same text again, so repeated saves don't change it.
  EXPECT_EQ(f.Model->RptCommentsAsString(), saved);
}

TEST(ModelData, MessageText) {
  TMdMsgLnkModified m(PROD_RJ, 62, 0, "f", "n");
  // The file name "f" given above is not part of the text, so the decoded message has an empty
  // one.
  EXPECT_EQ(m.Encode("|"), "|1|01|0|0");
  TMdMsgLnkModified d;
  d.Decode("|1|01|0|0");
  EXPECT_EQ(d.Product, PROD_RJ);
  EXPECT_EQ(d.MdUID, 62u);
  EXPECT_EQ(d.secModified, 0u);
  EXPECT_FALSE(d.Ignore);
  EXPECT_TRUE(d.FileName.empty());
  // The same object is decoded again: empty text must put the product back to its default, not
  // leave PROD_RJ from the call before.
  d.Decode("");
  EXPECT_EQ(d.Product, PROD_KX);
}

TEST(ModelData, ChangeLog) {
  PlanFixture f;
  TModelInfoRec rec;
  rec.Uid = 77;
  TModelData md(PROD_KX, &rec, nullptr, nullptr, nullptr, "", nullptr);
  {
    FixedClock clock(EncodeDate(2024, 1, 1));
    md.InitLog();
  }
  ASSERT_EQ(md.Log.size(), 1u);
  EXPECT_EQ(md.Log[0].LogType, MDL_MNEW);
  // InitLog copies the time of its first record into the info record as the creation time. A new
  // model has nothing to synchronise yet, so that time stays 0.
  EXPECT_EQ(rec.DtsCreated(), md.Log[0].Dts);
  EXPECT_EQ(rec.DtsNeedSynch(), 0u);

  {
    FixedClock clock(EncodeDate(2024, 1, 2));
    md.AddLog(MDL_IEDT, 5, true);
    md.AddLog(MDL_INEW, 5, true);
    md.AddLog(MDL_PNEW, 9, false);
    md.AddLog(MDL_TKX_TAX, 9, false);
    md.AddLog(MDL_PEDT, 8, false);
  }
  // Read before the next block, because the refresh there overwrites the time in this same record.
  const std::uint32_t day2 = md.Log[1].Dts;
  {
    FixedClock clock(EncodeDate(2024, 1, 3));
    md.AddLog(MDL_IEDT, 5, true);  // refreshed in place
  }
  EXPECT_EQ(md.FindLog(MDL_IEDT, 5), 1);
  EXPECT_GT(md.Log[1].Dts, day2);
  // The third argument of AddLog decides whether the info record is told about the change. It was
  // true for the refresh, so the time that marks the need to synchronise follows the refreshed
  // record.
  EXPECT_EQ(rec.DtsNeedSynch(), md.Log[1].Dts);
  // A deletion makes the earlier records of the same UID pointless, so adding it removes them. For
  // participant 9 that covers the tax record as well, while participant 8 keeps its edit.
  md.AddLog(MDL_IDEL, 5, false);
  EXPECT_EQ(md.FindLog(MDL_IEDT, 5), -1);
  EXPECT_EQ(md.FindLog(MDL_INEW, 5), -1);
  md.AddLog(MDL_PDEL, 9, false);
  EXPECT_EQ(md.FindLog(MDL_PNEW, 9), -1);
  EXPECT_EQ(md.FindLog(MDL_TKX_TAX, 9), -1);
  EXPECT_GE(md.FindLog(MDL_PEDT, 8), 0);
  EXPECT_GE(md.FindLog(MDL_PDEL, 9), 0);
  md.DelLog(MDL_PDEL, 9);
  EXPECT_EQ(md.FindLog(MDL_PDEL, 9), -1);

  // The cap: the oldest record goes.
  md.Log.clear();
  // UIDs 1000 to 1999 fill the log to its limit of 1000 records. Adding UID 1 pushes out 1000, so
  // the log then begins with 1001 and ends with 1.
  for (std::uint32_t i = 0; i < 1000; ++i) md.AddLog(MDL_IEDT, 1000 + i, false);
  md.AddLog(MDL_IEDT, 1, false);
  EXPECT_EQ(md.Log.size(), 1000u);
  EXPECT_EQ(md.Log.front().Uid, 1001u);
  EXPECT_EQ(md.Log.back().Uid, 1u);

  // Before 2000 the time is 0.
  FixedClock clock(EncodeDate(1999, 6, 1));
  md.AddLog(MDL_MSYN, 1, true);
  EXPECT_EQ(md.Log.back().Dts, 0u);
  EXPECT_EQ(rec.DtsSynched(), 0u);
}

TEST(ModelData, ItemPicNameAndPartySettings) {
  TModels list("/r", "db", "Main");
  list.Add("A", -1, NEEDS_NONE, 0);
  list.Add("B", -1, NEEDS_NONE, 0);
  list.Get(1)->FileNo = 4;
  TModelData md(PROD_KX, list.Get(1), &list, nullptr, nullptr, "", nullptr);
  EXPECT_EQ(md.ItemPicName(5), "/r\\db\\Main4\\F5.jpg");
  // Item ID -1 gives a pattern that matches the pictures of all items in the model's folder.
  EXPECT_EQ(md.ItemPicName(-1), "/r\\db\\Main4\\F*.jpg");
  TModelInfoRec stray;
  TModelData other(PROD_KX, &stray, &list, nullptr, nullptr, "", nullptr);
  // The folder comes from the record's place in the list. A record that is not in the list has no
  // folder, so the name is empty.
  EXPECT_EQ(other.ItemPicName(5), "");
  md.SetPartySpecProp(2, "RetAge", "65");
  // A party's setting shares SpecProps with the plan's own ones; the prefix made from the party
  // number, here "P2_", keeps them apart.
  EXPECT_EQ(md.SpecProps.Values("P2_RetAge"), "65");
  EXPECT_EQ(md.PartySpecProp(2, "RetAge"), "65");
}

TEST(ModelData, LogTypeRanges) {
  // Pins the numbers of these log types, so that an added or moved enumerator that shifts them
  // fails here.
  EXPECT_EQ(int(MDL_PNEW), 25);
  EXPECT_EQ(int(MDL_PDEL), 57);
  EXPECT_EQ(int(MDL_TKX_INS), 58);
  EXPECT_EQ(int(MDL_T30), 87);
  EXPECT_EQ(int(MDL_IEXC), 99);
}

}  // namespace

// Income of a party in a year: its share of the year's pay of every income item it owns; a plan
// that begins this year stands in for earlier years only when asked to.
TEST(ModelData, PartyIncomeForYear) {
  PlanFixture f;
  f.AddEntry(601, 0, 2);
  f.AddEntry(105, 0, 2);  // not an income entry
  zq::TFinItem* salary = f.NewItem(601);
  f.AddPay(salary, 2024, 1000, {{f.Paul, 60}, {f.Mary, 40}});
  f.AddPay(salary, 2025, 2000, {{f.Paul, 60}, {f.Mary, 40}});
  zq::TFinItem* other = f.NewItem(105);
  f.AddPay(other, 2024, 5000, {{f.Paul, 100}});
  // The year's values are read from the item instead of being assumed equal to the 1000 and 2000
  // paid in. The check after it makes sure the products below don't compare zero with zero.
  const double v24 = salary->PayByYear(2024)->Val(), v25 = salary->PayByYear(2025)->Val();
  ASSERT_GT(v24, 0);
  zq::TModelData& md = *f.Model;
  // Only the salary counts: were its value 1000, Paul's 60 percent would be 600, and the 5000 of
  // the other item adds nothing.
  EXPECT_DOUBLE_EQ(md.GetPartyIncomeForYear(f.Paul->ID, 2024, false), v24 * 0.6);
  EXPECT_DOUBLE_EQ(md.GetPartyIncomeForYear(f.Mary->ID, 2025, false), v25 * 0.4);
  EXPECT_DOUBLE_EQ(md.GetPartyIncomeForYear(f.Paul->ID, 2023, false), 0);
  EXPECT_DOUBLE_EQ(md.GetPartyIncomeForYear(f.Paul->ID, 2023, true), v24 * 0.6);
  EXPECT_DOUBLE_EQ(md.GetPartyIncomeForYear(f.Paul->ID, 2030, true), 0);  // only years before now
  EXPECT_DOUBLE_EQ(md.GetPartyIncomeForYear(f.Kid->ID, 2024, false), 0);
}

// The items that can pay education costs: by entry, by the entry's type codes and by class.
TEST(ModelData, EducationCashSources) {
  PlanFixture f;
  f.AddEntry(601, 0, 2);
  zq::TEntry* coded = f.AddEntry(150, 0, 2);
  coded->I_T = 7;
  coded->I_A = 5;
  // Has the same type codes as entry 150, which is accepted because of them; the entry number
  // rules it out all the same.
  zq::TEntry* excluded = f.AddEntry(1116, 0, 2);
  excluded->I_T = 7;
  excluded->I_A = 5;
  const zq::TModelData& md = *f.Model;
  EXPECT_TRUE(md.IsEducationCashSource(f.NewItem(601)));
  EXPECT_TRUE(md.IsEducationCashSource(f.NewItem(150)));
  EXPECT_FALSE(md.IsEducationCashSource(f.NewItem(1116)));
  EXPECT_FALSE(md.IsEducationCashSource(f.NewItem(100)));
  EXPECT_FALSE(md.IsEducationCashSource(nullptr));
}

// A finished participant edit that asks for a save says what became of it; a save that a
// switch refused is never reported as written.
TEST(ModelData, ParticipantEditReportsItsSave) {
  PlanFixture f;
  zq::TParticipant* p = f.Kid;
  // Hands the participant's present values back as the edited ones, so the two calls below differ
  // only in whether they ask for a save.
  auto finish = [&](bool save) {
    return f.Model->OnParticipantEditingDonePart2(p, zq::TModelData::M_EDITING, save, false, p->LifeExp,
                                                  p->fBirthday, false, p->RetAge, 0, 0, false,
                                                  p->fInFirm, p->fDisabled, 0, false);
  };
  zq::TSwitchGuard off(zq::SavingDisabled, true);
  // Saving is switched off here, so a requested save and one that wasn't requested both come back
  // as Skipped.
  EXPECT_EQ(finish(true), zq::TModelData::TSaveResult::Skipped);
  EXPECT_EQ(finish(false), zq::TModelData::TSaveResult::Skipped);
}
