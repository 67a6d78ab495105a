/*
 * Checks how ownership passes from one party to another over the years, and two neighbouring
 * rules: masking participants' names in text, and the taxable share of a transfer. The timeline
 * tests turn a pay's payers, beneficiary records, dispositions and an encoded manual change into
 * one owner list per year, and compare it as text. The payer tests then follow those lists into
 * the pays of an item, where a pay takes the owners as they stand at the end of the year before.
 * The transfer tests run tables of giver, receiver and item. Each test builds its own PlanFixture,
 * so changes to Paul or Mary stay within it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnJQShares.h"
#include "platform/ZQText.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using namespace zq::literals;
using zqtest::PlanFixture;

// "id:share" of every entry, in order.
std::string Entries(const TSharesList& sl) {
  // An entry without a party prints as "?", so a lost receiver shows up in the compared text. An
  // empty list gives "".
  std::string r;
  for (int k = 0; k < sl.Count(); ++k) {
    if (!r.empty()) r += " ";
    const TPayer* p = sl.Get(k);
    r += (p->Party ? std::to_string(p->Party->ID) : std::string("?")) + ":" +
         FloatToStrDot(p->Share);
  }
  return r;
}

// One group per year, in order. The separator is added only once some text is there, so an empty
// list at the start leaves no trace, while one further on leaves a bare " / ".
std::string Timeline(const std::vector<std::unique_ptr<TSharesList>>& lists) {
  std::string r;
  for (const auto& l : lists) {
    if (!r.empty()) r += " / ";
    r += Entries(*l);
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Names

TEST(MaskNames, EveryWholeNameIgnoringCase) {
  PlanFixture fx;
  // The blank after the name is on purpose: "Smith Holdings" must still become "***** Holdings",
  // so stored names have to match without their outer blanks. The blank before "Anna" below does
  // the same for first names.
  fx.Paul->fLastName = "Smith ";
  fx.Mary->fLastName = "Lee";
  auto anna = std::make_unique<TParticipant>();
  anna->ID = 5;
  anna->fStatus = 3;
  anna->fRelStatus = 4;
  anna->fFirstName = " Anna";
  anna->KeepConfidential = true;  // shown under a secured name
  TParticipant* a = anna.get();
  fx.Model->Participants.Add(std::move(anna));
  const std::string shown = a->GetFirstName();
  // If the secured name were "Anna" itself, the rows built from it could not tell masking from
  // doing nothing.
  ASSERT_NE(shown, "Anna");
  fx.NonParty->fLastName = "Party";  // no real participant: never masked

  // A last name on its own turns into stars, but right after its owner's first name it is dropped:
  // "Mary Lee-Smith" loses "Lee" as part of Mary's full name, then "Smith" stands alone behind the
  // hyphen and gives "Mary-*****". A name inside a longer word stays, and é counts as a letter, so
  // "Smithé" is such a word.
  struct Case {
    std::string text, masked;
  } cases[] = {
      {"Smith Holdings", "***** Holdings"},
      {"smith, SMITH and Smith", "*****, ***** and *****"},
      {std::string("Smithson and Smithé"_cp), std::string("Smithson and Smithé"_cp)},
      {"Paul Smith and Mary Lee", "Paul and Mary"},
      {"Mary Lee-Smith", "Mary-*****"},
      {"annabelle Anna ANNA", "annabelle " + shown + " " + shown},
      {"Anna", shown},
      {"Non Party", "Non Party"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The old content must be replaced, not added to, even when the text is empty.
    std::string r = "left over";
    MaskParticipantNames(c.text, fx.Model.get(), r);
    EXPECT_EQ(r, c.masked);
  }
  // After the calls the model holds its list of real participants. NonParty must be missing from
  // it, which is why "Non Party" came through unchanged although the last name fits, and the
  // confidential Anna must be in it.
  ASSERT_NE(fx.Model->RealParticipantsS, nullptr);
  EXPECT_EQ(fx.Model->RealParticipantsS->IndexOf(fx.NonParty), -1);
  EXPECT_GE(fx.Model->RealParticipantsS->IndexOf(a), 0);

  // Without a model there are no names to look for, and the text comes back as it was.
  std::string r;
  MaskParticipantNames("Smith", nullptr, r);
  EXPECT_EQ(r, "Smith");
}

// ---------------------------------------------------------------------------------------------
// The beneficiary timeline

TEST(BenefTimeline, DeathsDispositionsAndManualOwners) {
  PlanFixture fx;
  auto gran = std::make_unique<TParticipant>();
  gran->ID = 5;
  // Long dead before any year tested here, so this participant can be named as a successor but
  // can't receive.
  gran->LifeExp = EncodeDate(2020, 1, 1);
  TParticipant* dead = gran.get();
  fx.Model->Participants.Add(std::move(gran));
  // Paul's death falls in 2030. It moves his part only where a beneficiary record names him; in
  // rows without one his 50 stays, as in the last check of this test.
  fx.Paul->LifeExp = EncodeDate(2030, 3, 15);

  TPay base(2024);
  base.AddShare(fx.Paul, 50);
  base.AddShare(fx.Mary, 50);

  // The shares of a beneficiary record are percentages of the participant's own part, not of the
  // whole: 60 of Paul's 50 makes 30.
  auto benef = [&](TParty* s1, double v1, TParty* s2, double v2) {
    auto b = std::make_unique<TBenef>();
    b->Participant = fx.Paul;
    b->AddShare(s1, v1);
    b->AddShare(s2, v2);
    return b;
  };
  // A disposition names its one receiver in DspParty and carries no shares, so the receiver takes
  // the whole part.
  auto disp = [&](TDspType type, TDateTime date, TParticipant* to) {
    auto b = std::make_unique<TBenef>();
    b->Participant = fx.Paul;
    b->DspType = type;
    b->SetDspDate(date);
    b->DspParty = to;
    return b;
  };
  // These pointers own the records for the whole test. The table and the lists below only get raw
  // pointers to them, so the records must outlive both.
  std::unique_ptr<TBenef> heirs = benef(fx.Kid, 60, fx.Trust, 40);
  std::unique_ptr<TBenef> oneDead = benef(fx.Kid, 60, dead, 40);
  std::unique_ptr<TBenef> gift = disp(DSPGIVE, EncodeDate(2030, 7, 1), fx.Kid);
  std::unique_ptr<TBenef> sale = disp(DSPSELL, EncodeDate(2035, 1, 1), fx.Kid);
  std::unique_ptr<TBenef> toCorpNoParty = disp(DSPTRANSCORP, EncodeDate(2029, 1, 1), nullptr);
  std::unique_ptr<TBenef> toCorp = disp(DSPTRANSCORP, EncodeDate(2029, 1, 1), fx.Corp);
  // The manual change is handed over as encoded text, not through a list. It replaces all owners,
  // so Mary loses her 50 as well and Kid holds 100.
  TBenef change;
  change.Participant = fx.Paul;
  change.DspType = DSPCHNGOWNER;
  change.SetDspDate(EncodeDate(2027, 1, 1));
  change.AddShare(fx.Kid, 100);

  // Both years are included, so 2029 to 2031 gives three lists, and a range that ends before it
  // starts gives none. A death shows in the list of its own year, the gift of July 2030 already in
  // that of 2029, and the transfer to Corp dated 2029 in that of 2029. Parts that reach nobody are
  // not spread over the others: with the dead successor the list stays at 50 + 30 = 80.
  struct Case {
    const char* name;
    TBenef* benef;  // the only beneficiary record, or nil
    TBenef* disp;   // the only disposition, or nil
    std::string manual;
    int from, to;
    std::string expected;
  } cases[] = {
      {"no events", nullptr, nullptr, "", 2024, 2026, "2:50 3:50 / 2:50 3:50 / 2:50 3:50"},
      {"no years", nullptr, nullptr, "", 2027, 2026, ""},
      {"a death passes 50 % as 30 % and 20 %", heirs.get(), nullptr, "", 2029, 2031,
       "2:50 3:50 / 3:50 4:30 301:20 / 3:50 4:30 301:20"},
      {"a successor already dead receives nothing", oneDead.get(), nullptr, "", 2030, 2030,
       "3:50 4:30"},
      {"a gift counts in the year before its date", nullptr, gift.get(), "", 2028, 2030,
       "2:50 3:50 / 3:50 4:50 / 3:50 4:50"},
      {"a manual owner change replaces the owners", nullptr, nullptr, change.Encode(), 2026, 2027,
       "2:50 3:50 / 4:100"},
      {"an event after the range adds no year", nullptr, sale.get(), "", 2024, 2026,
       "2:50 3:50 / 2:50 3:50 / 2:50 3:50"},
      {"a transfer without a receiver is no event", nullptr, toCorpNoParty.get(), "", 2029, 2029,
       "2:50 3:50"},
      {"a transfer to a corporation takes the owner's part away", nullptr, toCorp.get(), "", 2028,
       2029, "2:50 3:50 / 3:50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBenefList benefs;
    if (c.benef) benefs.Add(c.benef);
    TDSPBenefList dsp;
    // The qualified name calls the base list's Add instead of one that TDSPBenefList may declare
    // itself.
    if (c.disp) dsp.TBenefList::Add(c.disp);
    std::vector<std::unique_ptr<TSharesList>> lists;
    BuildBenefTimeline(lists, &base, &benefs, &dsp, c.from, c.to, c.manual);
    EXPECT_EQ(Timeline(lists), c.expected);
  }

  // Without a disposition list a beneficiary's own disposition counts, at its date.
  std::unique_ptr<TBenef> maryGift = disp(DSPGIVE, EncodeDate(2030, 7, 1), fx.Kid);
  // The date is the same as for the gift above, but here the record comes from the beneficiary
  // list and the disposition list is null. It therefore shows in 2030 and not yet in 2029.
  maryGift->Participant = fx.Mary;
  TBenefList own;
  own.Add(maryGift.get());
  std::vector<std::unique_ptr<TSharesList>> lists;
  BuildBenefTimeline(lists, &base, &own, nullptr, 2029, 2030, "");
  EXPECT_EQ(Timeline(lists), "2:50 3:50 / 2:50 4:50");
}

// Carries the timeline over to the pays of an item, for beneficiary lists and for a single
// disposition, and covers the repair of a sum below 100 and an item with one pay.
TEST(BenefTimeline, PayersOfLaterPaysFollowTheTimeline) {
  PlanFixture fx;
  fx.Paul->LifeExp = EncodeDate(2030, 3, 15);
  auto heirs = std::make_unique<TBenef>();
  heirs->Participant = fx.Paul;
  heirs->AddShare(fx.Kid, 60);
  heirs->AddShare(fx.Trust, 40);
  TBenefList benefs;
  benefs.Add(heirs.get());

  for (bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "whole range" : "pay by pay");
    // The call rewrites the pays in place, so each mode needs an item of its own.
    TFinItem* item = fx.NewItem(100);
    fx.AddPay(item, 2029, 100, {{fx.Paul, 50}, {fx.Mary, 50}});
    fx.AddPay(item, 2030, 100, {{fx.Paul, 50}, {fx.Mary, 50}});
    // Mary alone is what tells the two modes apart. With Paul still among the payers of 2031, pay
    // by pay would hand his part on too and both would give the same result.
    fx.AddPay(item, 2031, 100, {{fx.Mary, 100}});
    SetPayersFromBenefs(item, &benefs, nullptr, whole);
    EXPECT_EQ(Entries(*item->PayByYear(2029)), "2:50 3:50");
    // The death during 2030 reaches the pays from 2031 on.
    EXPECT_EQ(Entries(*item->PayByYear(2030)), "2:50 3:50");
    // The whole range follows the owners from the first pay; pay by pay starts from each pay's
    // own payers.
    EXPECT_EQ(Entries(*item->PayByYear(2031)), whole ? "3:50 4:30 301:20" : "3:100");
  }

  // A successor already dead: the sum is repaired.
  heirs->Delete(1);
  // With Trust's entry gone, only 60 % of Paul's 50 is passed on, which leaves Mary 50 and Kid 30.
  // The sum of 80 is scaled to 100: 50 / 80 = 62.5 and 30 / 80 = 37.5. The timeline by itself
  // leaves such a sum at 80.
  TFinItem* item = fx.NewItem(100);
  fx.AddPay(item, 2029, 100, {{fx.Paul, 50}, {fx.Mary, 50}});
  fx.AddPay(item, 2031, 100, {{fx.Paul, 50}, {fx.Mary, 50}});
  SetPayersFromBenefs(item, &benefs, nullptr, true);
  EXPECT_EQ(Entries(*item->PayByYear(2031)), "3:62.5 4:37.5");

  // One disposition: a gift to the child dated 2031 counts in 2030.
  TBenef gift;
  // The gift of February 2031 belongs to the owners of 2030, and a pay takes the owners of the
  // year before. So the pay of 2030 still names Mary and that of 2031 is the first to name Kid.
  gift.Participant = fx.Mary;
  gift.DspType = DSPGIVE;
  gift.SetDspDate(EncodeDate(2031, 2, 1));
  gift.DspParty = fx.Kid;
  TFinItem* given = fx.NewItem(100);
  fx.AddPay(given, 2029, 100, {{fx.Mary, 100}});
  fx.AddPay(given, 2030, 100, {{fx.Mary, 100}});
  fx.AddPay(given, 2031, 100, {{fx.Mary, 100}});
  SetPayersFromBenef(given, nullptr, &gift, true);
  EXPECT_EQ(Entries(*given->PayByYear(2030)), "3:100");
  EXPECT_EQ(Entries(*given->PayByYear(2031)), "4:100");

  // A single pay is left alone.
  TFinItem* single = fx.NewItem(100);
  // Paul is dead by 2031, yet he stays a payer: there is no earlier pay from which owners could be
  // carried forward.
  fx.AddPay(single, 2031, 100, {{fx.Paul, 50}, {fx.Mary, 50}});
  SetPayersFromBenefs(single, &benefs, nullptr, true);
  EXPECT_EQ(Entries(*single->PayByYear(2031)), "2:50 3:50");
}

// Pay by pay, every pay's timeline holds the item's events: a death and a manual owner change
// reach each later pay, not only the first that comes after them.
TEST(BenefTimeline, PayByPayEveryLaterPaySeesTheDeathAndTheManualChange) {
  PlanFixture fx;
  fx.Paul->LifeExp = EncodeDate(2030, 3, 15);
  auto heirs = std::make_unique<TBenef>();
  heirs->Participant = fx.Paul;
  heirs->AddShare(fx.Kid, 60);
  heirs->AddShare(fx.Trust, 40);
  TBenefList benefs;
  benefs.Add(heirs.get());
  TBenef change;
  change.Participant = fx.Paul;
  change.DspType = DSPCHNGOWNER;
  change.SetDspDate(EncodeDate(2031, 6, 1));
  change.AddShare(fx.Kid, 100);

  TFinItem* item = fx.NewItem(100);
  // The item keeps the manual change as encoded text under this key. It has to be stored before
  // the payers are set, since no argument of that call carries it.
  item->SpecProps().SetValue("BenefManOwn", change.Encode());
  // There is no pay in 2030, the year of the death, so the event falls into a gap. Every pay
  // starts out with Paul and Mary, so a later pay that missed an event would still show them.
  for (int y : {2028, 2029, 2031, 2032, 2033}) fx.AddPay(item, y, 100, {{fx.Paul, 50}, {fx.Mary, 50}});
  SetPayersFromBenefs(item, &benefs, nullptr, false);
  // Each pay from its own payers, as they stand at the end of the year before it.
  EXPECT_EQ(Entries(*item->PayByYear(2029)), "2:50 3:50");
  // The owners at the end of 2030: Paul's 50 went to Kid as 30 and to Trust as 20. The change of
  // June 2031 comes too late for this pay and first reaches that of 2032.
  EXPECT_EQ(Entries(*item->PayByYear(2031)), "3:50 4:30 301:20");
  EXPECT_EQ(Entries(*item->PayByYear(2032)), "4:100");
  EXPECT_EQ(Entries(*item->PayByYear(2033)), "4:100");
}

// ---------------------------------------------------------------------------------------------
// The transfer rule

TEST(TransferTax, SharesByStatusRelationAndItem) {
  PlanFixture fx;

  const int busBuildRow = ItemClassIndex(ItemClassOf(icl::TBusBuild));
  const int assetRow = ItemClassIndex(ItemClassOf(icl::TAsset));
  const int sharesRow = ItemClassIndex(ItemClassOf(icl::TJQShares));
  TFinItem* plain = fx.NewItem(100);
  TFinItem* farm = fx.NewItem(fx.AddEntry(727, 0, 2));
  TFinItem* building = fx.NewItem(fx.AddEntry(900, busBuildRow, 2), farm);
  TFinItem* land = fx.NewItem(fx.AddEntry(901, assetRow, 2), building);
  // Uses the same entry as the farm building but has no parent. Any difference between the two in
  // the table comes from the farm above, not from the entry.
  TFinItem* otherBuilding = fx.NewItem(fx.Entry(900));
  TFinItem* shares = fx.NewItem(fx.AddEntry(902, sharesRow, 2));
  TFinItem* special = fx.NewItem(fx.AddEntry(-6163, 0, 2));

  // The rows know three outcomes: false with 0 and fixed, true with 0 and not fixed, true with 100
  // and fixed. Several rows come in pairs that differ in one input, such as the two parents:
  // linked as spouses they give false and 0, otherwise true and 100. Rows that leave out the last
  // value get spouses = false.
  struct Case {
    const char* name;
    int fromTS, fromRel;
    int toStatus, toTS, toRel;
    TFinItem* item;
    bool farmShares;
    bool result;
    int percent;
    bool fixed;
    bool spouses = false;
  } cases[] = {
      {"status 2 to 101", 2, 1, 3, 101, 4, plain, false, false, 0, true},
      {"status 2 to 3", 2, 1, 3, 3, 4, plain, false, true, 100, true},
      {"principal to spouse", 1, 1, 1, 1, 2, plain, false, true, 0, false},
      {"principal to status 100", 1, 1, 3, 100, 3, plain, false, true, 0, false},
      {"principal to a child", 1, 1, 2, 5, 4, plain, false, true, 100, true},
      {"principal to a child, farm building", 1, 1, 2, 5, 4, building, false, true, 0, false},
      {"principal to a child, land of a farm building", 1, 1, 2, 5, 4, land, false, true, 0, false},
      {"principal to a child, building of no farm", 1, 1, 2, 5, 4, otherBuilding, false, true,
       100, true},
      {"principal to a grandchild, family-farm shares", 1, 1, 2, 5, 5, shares, true, true, 0,
       false},
      {"to a taxable estate", 1, 1, 10, 105, 0, plain, false, true, 100, true},
      {"to an estate", 1, 1, 10, 0, 0, plain, false, true, 0, false},
      {"to status 20", 1, 1, 20, 0, 0, plain, false, true, 100, true},
      {"other status, family-farm shares to a child of status 101", 3, 1, 2, 101, 4, shares, true,
       false, 0, true},
      {"other status, shares of no farm", 3, 1, 2, 101, 4, shares, false, true, 100, true},
      {"a parent to a child, special entry", 3, 6, 2, 5, 4, special, false, false, 0, true},
      {"a parent to a child, farm building", 3, 6, 2, 5, 4, building, false, false, 0, true},
      {"a parent to its spouse", 3, 6, 3, 3, 6, plain, false, false, 0, true, true},
      {"a parent to another parent", 3, 6, 3, 3, 6, plain, false, true, 100, true},
      {"a child to a principal, farm building", 3, 4, 1, 1, 1, building, false, true, 0, false},
      {"a grandchild to a child, farm building", 3, 5, 2, 5, 4, building, false, true, 0, false},
      {"a child to a principal, plain item", 3, 4, 1, 1, 1, plain, false, true, 100, true},
  };
  // All rows share one holding, so its flags are written on every pass, also to clear them. A mark
  // left by the row before would spoil "shares of no farm".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The family-farm mark is the linked corporation's flag on the holding.
    ItemAs<TJQShares>(shares)->CorpFlags = c.farmShares ? TCorpFlagSet{CORPF_FAMFARM} : TCorpFlagSet{};
    TParticipant from, to;
    from.ID = 20;
    from.SetTaxStatus(std::uint8_t(c.fromTS));
    from.fRelStatus = std::uint8_t(c.fromRel);
    to.ID = 21;
    to.fStatus = std::uint8_t(c.toStatus);
    to.SetTaxStatus(std::uint8_t(c.toTS));
    to.fRelStatus = std::uint8_t(c.toRel);
    // The link is set on the giver only, and that is enough for the rule to see the two as
    // spouses.
    if (c.spouses) from.OtherPartySpouseID = to.ID;
    // No row expects -1, so a percent that was never written fails the check.
    int percent = -1;
    bool fixed = false;
    EXPECT_EQ(GetTransferTaxShare(&from, &to, c.item, 2030, percent, fixed), c.result);
    EXPECT_EQ(percent, c.percent);
    EXPECT_EQ(fixed, c.fixed);
  }
}

// The share that follows from one participant's tax status alone. Both outputs start with a value
// the row does not expect, so each must be written for every status. 100 and 105 both give 100
// percent, but only 105 fixes it.
TEST(TransferTax, ParticipantShareByTaxStatus) {
  struct Case {
    int status, percent;
    bool fixed;
  } cases[] = {{102, 0, false}, {103, 0, false}, {104, 0, false}, {150, 0, false},
               {100, 100, false}, {101, 100, false}, {1, 100, true}, {105, 100, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    TParticipant p;
    p.SetTaxStatus(std::uint8_t(c.status));
    int percent = -1;
    bool fixed = !c.fixed;
    GetParticipantTaxShare(&p, percent, fixed);
    EXPECT_EQ(percent, c.percent);
    EXPECT_EQ(fixed, c.fixed);
  }
}

}  // namespace
