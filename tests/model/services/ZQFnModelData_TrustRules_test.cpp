// The conditions of a trust's type (the first broken one as its message, one person as a
// beneficiary, the beneficiary lists) and the trust's date rules with their fallback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQText.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace trust_rules_test {

using namespace zq;
using namespace zq::literals;
namespace tr = zqtest::trusts;

// The shared plan's trust (created 1 June 2005) with settlor and beneficiary items made on
// demand; Paul (born 1 June 1970) and Mary are the usual settlor and spouse.
struct TrustPlan {
  zqtest::PlanFixture fx{PROD_GQ};
  TTrust* trust = nullptr;
  // Raised before use, so the first item gets 9001. Distinct UIDs matter because a beneficiary
  // names its settlor item by UID.
  std::uint32_t nextUID = 9000;
  TrustPlan() {
    zqtest::AddTrustEntries(*fx.Chart);
    trust = fx.Trust;
  }
  // Some date cases fix the clock. Since each case has its own plan, clearing the source here
  // keeps a fixed date from reaching the next case, even after a failed check.
  ~TrustPlan() { SetNowSource(nullptr); }
  // Makes an item owned wholly by the trust. The person and trust are stored as text properties,
  // and without a Person the participant link is left out.
  TFinItem* Item(std::int32_t EntryID, TParticipant* Person, std::initializer_list<std::string> Settings) {
    TFinItem* fi = fx.NewItem(EntryID);
    fi->SetUID(++nextUID);
    fi->SetdtStart(EncodeDate(2005, 6, 1));
    fi->SetdtEnd(EncodeDate(2100, 12, 31));
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(trust, 100);
    if (Person) fi->SpecProps().SetValue("ParticipantUID", IntToStr62(Person->UID, 0));
    fi->SpecProps().SetValue("TrustUID", IntToStr62(trust->UID, 0));
    for (const std::string& s : Settings) fi->SpecProps().Add(s);
    // Comes last, after the caller's settings have been added, so that decoding sees the full set
    // of properties.
    fi->DecodeSpecProps();
    return fi;
  }
  TTrSettlor* Settlor(TParticipant* P) { return ItemAs<TTrSettlor>(Item(tr::kSettlor, P, {})); }
  // A beneficiary of that relation to the settlor item (nil: naming no settlor).
  TTrBeneficiary* Benef(TParticipant* P, int Rel, const TTrSettlor* Of, std::int32_t Entry = tr::kIncomeBenef) {
    // Relation codes as the cases use them: 1 stands for the settlor, 2 for the common-law
    // partner, 3 for the spouse, with 10 also accepted as spouse by the spousal rule. 4 is a
    // relation that is none of these.
    return ItemAs<TTrBeneficiary>(Item(Entry, P, {"RelToSettlor=" + std::to_string(Rel),
                                                   "SettlorUID=" + IntToStr62(Of ? Of->UID() : 0, 0)}));
  }
  // Checks two things at once: the message is returned for comparison, and the result must be true
  // exactly when that message is empty. Starting from "stale" shows that a passing check clears
  // old text.
  std::string Check(TTrustClass Class, TTrustType Type, bool* Result = nullptr) {
    std::string m = "stale";
    const bool r = fx.Model->TrTypePossibility(trust, Class, Type, m);
    if (Result) *Result = r;
    EXPECT_EQ(r, m.empty()) << m;
    return m;
  }
};

// The typographic quotes go through _cp to become single code-page bytes, while the rest is plain
// ASCII. The disability case reuses this text with its opening words exchanged.
const std::string kFamilyMessage = std::string("For a Family trust, the Settlor should NOT be a beneficiary.\r") +
                                   std::string("For ease of entry, the settlor may be “Non Party.” Enter any"_cp) +
                                   "\rdate of birth in the past.";

// A case may break several rules, and the message tells which is tested first. The class is passed
// separately from the one stored in the trust, and the cases show that either of them can lift a
// rule.
TEST(TrustTypeRules, FirstBrokenConditionOfEachType) {
  struct Case {
    const char* name;
    TTrustClass cls;
    TTrustType type;
    std::function<void(TrustPlan&)> setUp;
    std::string message;
  } cases[] = {
      {"spousal without a settlor, even with the right beneficiary", TRCLS_NONE, TRTYPE_SPOUSAL,
       [](TrustPlan& t) { t.Benef(t.fx.Mary, 3, nullptr); }, "Please setup the Settlor on the About page."},
      {"spousal: the spouse of the settlor", TRCLS_NONE, TRTYPE_SPOUSAL,
       [](TrustPlan& t) { t.Benef(t.fx.Mary, 10, t.Settlor(t.fx.Paul)); }, ""},
      {"spousal: two beneficiaries", TRCLS_NONE, TRTYPE_SPOUSAL,
       [](TrustPlan& t) {
         // Both beneficiaries carry the spouse code, so it is their number alone that breaks the
         // rule.
         TTrSettlor* s = t.Settlor(t.fx.Paul);
         t.Benef(t.fx.Mary, 3, s);
         t.Benef(t.fx.Kid, 3, s);
       },
       "For a Spouse trust, there can be only\rone beneficiary - the spouse."},
      {"common-law partner without a settlor", TRCLS_NONE, TRTYPE_COMMONLAWPARTNER,
       [](TrustPlan& t) { t.Benef(t.fx.Mary, 2, nullptr); },
       "For a Common-Law Partner trust, there can be only\rone beneficiary - the common-law partner."},
      {"inter vivos family trust whose settlor is a beneficiary", TRCLS_NONE, TRTYPE_FAMILY,
       [](TrustPlan& t) { t.Benef(t.fx.Paul, 1, t.Settlor(t.fx.Paul)); }, kFamilyMessage},
      {"the same trust stored as testamentary passes", TRCLS_NONE, TRTYPE_FAMILY,
       [](TrustPlan& t) {
         // The class argument stays TRCLS_NONE, so the exemption comes from the class stored in
         // the trust.
         t.trust->SetTrClass(TRCLS_TESTAMENTARY);
         t.Benef(t.fx.Paul, 1, t.Settlor(t.fx.Paul));
       },
       ""},
      {"disability: the message names the type", TRCLS_NONE, TRTYPE_DISABILITY,
       [](TrustPlan& t) { t.Benef(t.fx.Paul, 1, t.Settlor(t.fx.Paul), tr::kCapitalBenef); },
       std::string("For a Disability") + kFamilyMessage.substr(std::string("For a Family").size())},
      {"joint spousal created 31 December 1999: the date before any age test", TRCLS_NONE, TRTYPE_JOINTSPOUSAL,
       [](TrustPlan& t) {
         // Paul, born in 1970, is 29 on this date, so the age rule is broken as well; the message
         // shows that the creation date is tested first.
         t.trust->fBirthday = EncodeDate(1999, 12, 31);
         t.Settlor(t.fx.Paul);
       },
       "For a Joint Spousal trust,\rCreation Date must be 2000 or later."},
      {"joint spousal, settlor 65 less a day", TRCLS_NONE, TRTYPE_JOINTSPOUSAL,
       [](TrustPlan& t) {
         // Paul turns 65 on 1 June 2035, which makes him 64 on this day.
         t.trust->fBirthday = EncodeDate(2035, 5, 31);
         t.Settlor(t.fx.Paul);
       },
       "For a Joint Spousal trust,\rthe Settlor(s) must be 65 years old."},
      {"joint spousal, settlor born exactly 65 years before, settlor and spouse", TRCLS_INTERVIVOSIRREVOCABLE,
       TRTYPE_JOINTSPOUSAL,
       [](TrustPlan& t) {
         // The limit is inclusive: on his 65th birthday Paul qualifies. Settlor and spouse are
         // both named, so the later beneficiary rule passes too.
         t.trust->fBirthday = EncodeDate(2035, 6, 1);
         TTrSettlor* s = t.Settlor(t.fx.Paul);
         t.Benef(t.fx.Paul, 1, s);
         t.Benef(t.fx.Mary, 3, s);
       },
       ""},
      {"joint spousal, one beneficiary", TRCLS_NONE, TRTYPE_JOINTSPOUSAL,
       [](TrustPlan& t) {
         // The age is just sufficient, which lets the check go on to the number of beneficiaries.
         t.trust->fBirthday = EncodeDate(2035, 6, 1);
         t.Benef(t.fx.Paul, 1, t.Settlor(t.fx.Paul));
       },
       "For a Joint Spousal trust, there must be only\rtwo beneficiaries - the Settlor and the spouse."},
      {"joint common-law partner, the spouse code is not the partner's", TRCLS_NONE, TRTYPE_JOINTCOMMONLAWPARTNER,
       [](TrustPlan& t) {
         // Paul is 65 by now and there are two beneficiaries, so what is left to fail is Mary's
         // code 3 where the partner's 2 is needed.
         t.trust->fBirthday = EncodeDate(2036, 1, 1);
         TTrSettlor* s = t.Settlor(t.fx.Paul);
         t.Benef(t.fx.Paul, 1, s);
         t.Benef(t.fx.Mary, 3, s);
       },
       "For a Joint Common-Law Partner trust, there must be only\rtwo beneficiaries - the Settlor and the "
       "common-law partner."},
      {"alter ego: the settlor alone", TRCLS_NONE, TRTYPE_ALTEREGO,
       [](TrustPlan& t) {
         t.trust->fBirthday = EncodeDate(2036, 1, 1);
         t.Benef(t.fx.Paul, 1, t.Settlor(t.fx.Paul));
       },
       ""},
      {"alter ego naming the spouse", TRCLS_NONE, TRTYPE_ALTEREGO,
       [](TrustPlan& t) {
         // The count of one is right, but the code is 3 and not the settlor's 1.
         t.trust->fBirthday = EncodeDate(2036, 1, 1);
         t.Benef(t.fx.Mary, 3, t.Settlor(t.fx.Paul));
       },
       "For an Alter Ego trust, there can be only\rone beneficiary, the Settlor."},
      {"inter vivos created after a settlor's life expectancy", TRCLS_NONE, TRTYPE_OTHER,
       [](TrustPlan& t) {
         // Paul's life expectancy falls in 2060, so a trust created on 1 January 2061 comes after
         // it.
         t.trust->fBirthday = EncodeDate(2061, 1, 1);
         t.Settlor(t.fx.Paul);
       },
       "Creation date of the Inter Vivos Trust\rshould be before life expectancy of all Settlors."},
      {"a settlor without a life-expectancy date sets no limit", TRCLS_NONE, TRTYPE_OTHER,
       [](TrustPlan& t) {
         // Zero means no date. Compared as an ordinary date it would lie before the trust's
         // creation in 2005 and break the rule.
         t.fx.Paul->LifeExp = 0;
         t.Settlor(t.fx.Paul);
       },
       ""},
      {"the same checked as testamentary", TRCLS_TESTAMENTARY, TRTYPE_OTHER,
       [](TrustPlan& t) {
         // Same dates as in the failing case above; the testamentary class passed as the argument
         // is what lifts the rule.
         t.trust->fBirthday = EncodeDate(2061, 1, 1);
         t.Settlor(t.fx.Paul);
       },
       ""},
      {"inter vivos irrevocable with year end 30 June", TRCLS_INTERVIVOSIRREVOCABLE, TRTYPE_FAMILY,
       [](TrustPlan& t) {
         // Kid is a beneficiary who is not the settlor, so the family rule is met and the year end
         // is what fails.
         t.trust->fFinYearEndMonth = 6;
         t.trust->fFinYearEndDay = 30;
         t.Benef(t.fx.Kid, 4, t.Settlor(t.fx.Paul));
       },
       "Year end date of the Inter Vivos Trust\rshould be December 31."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new plan per case, because the set-ups change the trust and the shared people.
    TrustPlan t;
    k.setUp(t);
    EXPECT_EQ(t.Check(k.cls, k.type), k.message);
  }
}

TEST(TrustTypeRules, MessagesUseTheCodePageAndOneCarriageReturn) {
  // In UTF-8 the opening quote would be the bytes E2 80 9C, and no \x93 would be found.
  EXPECT_NE(kFamilyMessage.find('\x93'), std::string::npos) << "opening quote as one Windows-1252 byte";
  EXPECT_NE(kFamilyMessage.find('\x94'), std::string::npos);
  EXPECT_EQ(kFamilyMessage.find('\n'), std::string::npos);
}

// The person is judged in two ways: by the relation code passed in, and by comparing the UID with
// the trust's settlor item. Joint spousal with code 1 passes for Kid, so that type goes by the
// code alone, while family and disability refuse Paul as settlor.
TEST(TrustTypeRules, WhoMayBecomeABeneficiary) {
  const std::string settlorMsg =
      "The settlor of a trust should not be a beneficiary.\rIf this person is a beneficiary, you should change the Settlor.";
  // The disability rows show an order: a settlor who is not disabled gets the message on
  // disability, and the one on the settlor appears once that test is passed.
  struct Case {
    TTrustType type;
    std::uint8_t rel;
    bool disabled, isSettlor;
    std::string message;
  } cases[] = {
      {TRTYPE_SPOUSAL, 3, false, false, ""},
      {TRTYPE_SPOUSAL, 2, false, false, "For a Spousal trust, the beneficiary must be\rthe spouse of the Settlor."},
      {TRTYPE_COMMONLAWPARTNER, 3, false, false,
       "For a Common-Law Partner trust, the beneficiary must be\rthe common-law partner of the Settlor."},
      {TRTYPE_FAMILY, 1, false, true, settlorMsg},
      {TRTYPE_FAMILY, 4, false, false, ""},
      {TRTYPE_DISABILITY, 1, false, true, "For a Disability trust, the beneficiary must be disabled."},
      {TRTYPE_DISABILITY, 1, true, true, settlorMsg},
      {TRTYPE_DISABILITY, 4, true, false, ""},
      {TRTYPE_JOINTSPOUSAL, 1, false, false, ""},
      {TRTYPE_JOINTSPOUSAL, 2, false, false,
       "For a Joint Spousal trust, the beneficiary must be\rthe Settlor or the spouse of the Settlor."},
      {TRTYPE_JOINTCOMMONLAWPARTNER, 3, false, false,
       "For a Joint Common-Law Partner trust, the beneficiary must be\rthe Settlor or the common-law partner of "
       "the Settlor."},
      {TRTYPE_ALTEREGO, 3, false, false, "For an Alter Ego trust, the beneficiary must be the Settlor."},
      {TRTYPE_CHARITABLE, 0, false, true, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.type) + "/" + std::to_string(k.rel));
    TrustPlan t;
    t.trust->SetTrType(k.type);
    // Paul is the settlor in each case, so passing his UID or Kid's decides whether the comparison
    // matches.
    t.Settlor(t.fx.Paul);
    const TParticipant* who = k.isSettlor ? t.fx.Paul : t.fx.Kid;
    std::string m = "stale";
    EXPECT_EQ(t.fx.Model->CanPersonBeBenef(k.rel, k.disabled, who->UID, t.trust, m), k.message.empty());
    EXPECT_EQ(m, k.message);
  }
}

// The answer depends on class, type and list together. In a testamentary spousal trust Mary is on
// the beneficiary list but gets no distribution, whereas in an inter vivos alter ego trust she may
// receive one and the settlor may not.
TEST(TrustTypeRules, BeneficiaryAndDistributionLists) {
  struct Case {
    const char* name;
    TTrustClass cls;
    TTrustType type;
    int who;  // 0 the settlor Paul, 1 the beneficiary Mary, 2 Kid (neither), 3 a charity
    bool distribution, shown;
  } cases[] = {
      {"testamentary: never the settlor", TRCLS_TESTAMENTARY, TRTYPE_FAMILY, 0, false, false},
      {"testamentary spousal: the beneficiary is no distribution party", TRCLS_TESTAMENTARY, TRTYPE_SPOUSAL, 1, true,
       false},
      {"testamentary spousal: the beneficiary on the beneficiary list", TRCLS_TESTAMENTARY, TRTYPE_SPOUSAL, 1, false,
       true},
      {"testamentary charitable: a person fails the charity test", TRCLS_TESTAMENTARY, TRTYPE_CHARITABLE, 2, false,
       false},
      {"testamentary charitable: a charity passes", TRCLS_TESTAMENTARY, TRTYPE_CHARITABLE, 3, false, true},
      {"no class: everybody", TRCLS_NONE, TRTYPE_SPOUSAL, 0, true, true},
      {"inter vivos spousal beneficiary list: only the settlor", TRCLS_INTERVIVOSIRREVOCABLE, TRTYPE_SPOUSAL, 0,
       false, true},
      {"inter vivos spousal beneficiary list: not the spouse", TRCLS_INTERVIVOSIRREVOCABLE, TRTYPE_SPOUSAL, 1, false,
       false},
      {"inter vivos joint: the beneficiary gets no distribution", TRCLS_INTERVIVOSIRREVOCABLE, TRTYPE_JOINTSPOUSAL,
       1, true, false},
      {"inter vivos alter ego: a beneficiary may receive", TRCLS_INTERVIVOSIRREVOCABLE, TRTYPE_ALTEREGO, 1, true,
       true},
      {"inter vivos alter ego: not the settlor", TRCLS_INTERVIVOSIRREVOCABLE, TRTYPE_ALTEREGO, 0, true, false},
      {"inter vivos family: anybody", TRCLS_INTERVIVOSIRREVOCABLE, TRTYPE_FAMILY, 0, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TrustPlan t;
    t.trust->SetTrClass(k.cls);
    t.trust->SetTrType(k.type);
    // Fixes the roles for the whole table: Paul is settlor, Mary beneficiary, and Kid has no item
    // in the trust.
    t.Benef(t.fx.Mary, 3, t.Settlor(t.fx.Paul));
    TParticipant* who = k.who == 0 ? t.fx.Paul : k.who == 1 ? t.fx.Mary : t.fx.Kid;
    // Kid serves for both 2 and 3; status 20 is what makes him pass the charity test.
    if (k.who == 3) t.fx.Kid->fStatus = 20;
    EXPECT_EQ(t.fx.Model->CanShowOnBenefList(t.trust, who, k.distribution), k.shown);
  }
}

// ---------------------------------------------------------------------------------------------
// Dates

TEST(TrustDateRules, DeemedDispositionAndDivisionByType) {
  // The exact anniversary, which is also the fallback where a type's rule gives no date. Rules
  // that round to the year end give 31 December 2026 instead, so the two outcomes can be told
  // apart.
  const TDateTime plus21 = EncodeDate(2026, 6, 1);  // created 1 June 2005
  // division chooses between CalcDivisionYear and CalcDeemedDispositionDate. readOnly is the
  // expected flag, false just in the two rows of type other without beneficiaries.
  struct Case {
    const char* name;
    TTrustType type;
    std::function<void(TrustPlan&)> setUp;
    bool division;
    TDateTime date;
    bool readOnly;
  } cases[] = {
      {"spousal: the spouse's life expectancy", TRTYPE_SPOUSAL,
       [](TrustPlan& t) { t.Benef(t.fx.Mary, 3, t.Settlor(t.fx.Paul)); }, false, EncodeDate(2065, 6, 1), true},
      {"spousal: a spouse without a life expectancy date", TRTYPE_SPOUSAL,
       [](TrustPlan& t) {
         // With no date for the spouse the rule has no result, so the fallback of 1 June 2026 is
         // used and the date stays read-only.
         t.fx.Mary->LifeExp = 0;
         t.Benef(t.fx.Mary, 3, t.Settlor(t.fx.Paul));
       },
       false, plus21, true},
      {"spousal division: the stored deemed disposition", TRTYPE_SPOUSAL,
       [](TrustPlan& t) { t.trust->SetDeemDisp(EncodeDate(2050, 3, 3)); }, true, EncodeDate(2050, 3, 3), true},
      {"family: a beneficiary living past creation + 21 gives December 31 of that year", TRTYPE_FAMILY,
       [](TrustPlan& t) { t.Benef(t.fx.Kid, 4, nullptr); }, false, EncodeDate(2026, 12, 31), true},
      {"family division: the youngest income beneficiary turns 21 later", TRTYPE_FAMILY,
       [](TrustPlan& t) {
         // The clock stands before Kid's 21st birthday on 1 June 2031, so that birthday is the
         // division date. Paul, a capital beneficiary, does not enter into the youngest income
         // beneficiary.
         SetFixedNow(EncodeDate(2031, 1, 1));
         t.Benef(t.fx.Kid, 4, nullptr);
         t.Benef(t.fx.Paul, 4, nullptr, tr::kCapitalBenef);
       },
       true, EncodeDate(2031, 6, 1), true},
      {"family division: that birthday has passed", TRTYPE_FAMILY,
       [](TrustPlan& t) {
         // One day after the same birthday it no longer serves, and the date moves to the end of
         // 2090, the last year of the longest-living beneficiary.
         SetFixedNow(EncodeDate(2031, 6, 2));
         t.Benef(t.fx.Kid, 4, nullptr);
         t.Benef(t.fx.Paul, 4, nullptr, tr::kCapitalBenef);
       },
       true, EncodeDate(2090, 12, 31), true},
      {"disability division: the last disabled beneficiary", TRTYPE_DISABILITY,
       [](TrustPlan& t) {
         // Mary alone is disabled, so her year 2065 decides, although Kid is expected to live
         // longer.
         t.fx.Mary->fDisabled = true;
         t.Benef(t.fx.Mary, 4, nullptr);
         t.Benef(t.fx.Kid, 4, nullptr);
       },
       true, EncodeDate(2065, 12, 31), true},
      {"charitable: December 31 of creation year + 21", TRTYPE_CHARITABLE, nullptr, false, EncodeDate(2026, 12, 31),
       true},
      {"charitable remainder, inter vivos: no division rule", TRTYPE_CHARITABLEREM, nullptr, true, plus21, true},
      {"joint spousal: the latest of settlors and beneficiaries", TRTYPE_JOINTSPOUSAL,
       [](TrustPlan& t) { t.Benef(t.fx.Mary, 3, t.Settlor(t.fx.Paul)); }, false, EncodeDate(2065, 12, 31), true},
      {"alter ego without a settlor", TRTYPE_ALTEREGO, nullptr, false, plus21, true},
      {"alter ego: the settlor's life expectancy at year end", TRTYPE_ALTEREGO,
       [](TrustPlan& t) { t.Settlor(t.fx.Paul); }, false, EncodeDate(2060, 12, 31), true},
      {"other, no beneficiaries: division editable", TRTYPE_OTHER, nullptr, true, plus21, false},
      {"other, no beneficiaries: deemed disposition editable", TRTYPE_OTHER, nullptr, false,
       EncodeDate(2026, 12, 31), false},
      {"other: the earlier of creation + 21 and the beneficiaries", TRTYPE_OTHER,
       [](TrustPlan& t) { t.Benef(t.fx.Paul, 4, nullptr); }, false, EncodeDate(2026, 12, 31), true},
      {"life insurance without a creation date: 0 + 21 years", TRTYPE_LIFEINSURANCE,
       [](TrustPlan& t) {
         // A creation date of 0 is still counted forward by 21 years. The result lies well before
         // Paul's life expectancy, so it wins as the earlier date.
         t.trust->fBirthday = 0;
         t.Benef(t.fx.Paul, 4, nullptr);
       },
       false, IncYear(0, 21), true},
      {"none: the fallback", TRTYPE_NONE, nullptr, true, plus21, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TrustPlan t;
    t.trust->SetTrType(k.type);
    // Rows without a set-up hold an empty function, and calling that would throw.
    if (k.setUp) k.setUp(t);
    // Starts as the opposite of the expected value, so a method that leaves the flag alone fails.
    bool ro = !k.readOnly;
    const TDateTime d = k.division ? t.fx.Model->CalcDivisionYear(t.trust, ro)
                                   : t.fx.Model->CalcDeemedDispositionDate(t.trust, ro);
    EXPECT_EQ(d, k.date);
    EXPECT_EQ(ro, k.readOnly);
  }
}

TEST(TrustDateRules, PlusTwentyOneYearsKeepsTheDayAndTime) {
  TrustPlan t;
  // 29 February 2004 plus 21 years falls in 2025, which is no leap year, so the day becomes the
  // 28th. The added 0.5 is noon and has to survive.
  t.trust->fBirthday = EncodeDate(2004, 2, 29) + 0.5;
  bool ro = false;
  EXPECT_EQ(t.fx.Model->TrustCalcDate(t.trust, 9, ro), EncodeDate(2025, 2, 28) + 0.5);
  EXPECT_TRUE(ro);
  EXPECT_EQ(t.fx.Model->TrustCalcDate(t.trust, 15, ro), 0) << "no such rule";
  // Rule 8: the latest 21st birthday of the income beneficiaries; none gives 0.
  EXPECT_EQ(t.fx.Model->TrustCalcDate(t.trust, 8, ro), 0);
  t.Benef(t.fx.Kid, 4, nullptr);
  // Mary turned 21 long before Kid does, so the latest birthday remains Kid's, 1 June 2031.
  t.Benef(t.fx.Mary, 4, nullptr);
  EXPECT_EQ(t.fx.Model->TrustCalcDate(t.trust, 8, ro), EncodeDate(2031, 6, 1));
}

}  // namespace trust_rules_test
