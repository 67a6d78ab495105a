// Principal parties and entry rules of the plan model: who may own an entry, the entries a needs
// solution hides, who may hold a retirement savings plan, the principal parties and counts, the
// primary account's names, the principal residence and the progress range of a withdrawal run.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>

#include "foundation/ZQFnParty.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "tests/common/AssetItems.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"

using namespace zq;
using zqtest::PlanFixture;

namespace {

// The fixture's persons without the bodies (which the fixture gives status 1), a few more
// household members, and entries made on demand.
struct PrFixture : PlanFixture {
  explicit PrFixture(TProduct product = PROD_KX) : PlanFixture(product) {
    RemoveBodies();
    Grandma = Person(5, 0, 6, 1950);
    Teen17 = Person(6, 0, 4, 2007);
    Teen18 = Person(7, 2, 4, 2006);
  }
  TParticipant* Person(std::int32_t id, std::uint8_t status, std::uint8_t rel, int born, int dies = 2080) {
    auto p = std::make_unique<TParticipant>();
    p->ID = id;
    p->UID = std::uint32_t(6000 + id);
    p->fStatus = status;
    p->fRelStatus = rel;
    p->fFirstName = "P" + std::to_string(id);
    p->fBirthday = EncodeDate(born, 6, 1);
    p->LifeExp = EncodeDate(dies, 6, 1);
    TParticipant* raw = p.get();
    Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
    return raw;
  }
  // An entry of the registry class (a root, or a child of Parent) with its Parties text.
  TEntry* Rule(std::int32_t id, const std::string& parties, icl::TItemClassId cls = icl::TFinItem,
               TEntry* parent = nullptr) {
    TEntry* e = AddEntry(id, ItemClassIndex(ItemClassOf(cls)), 1, FP_ALL, parent);
    e->Parties = parties;
    e->fHint = "Entry " + std::to_string(id);
    return e;
  }
  bool Can(TEntry* e, std::int32_t who, std::int32_t year = -1) {
    return Model->EntryCanBelongTo(e, who, year);
  }
  // An item of the entry owned by the parties (owner flag 2 for one, the joint flag for several).
  TFinItem* Owned(std::int32_t entry, std::initializer_list<TParticipant*> owners, const std::string& name = "") {
    TFinItem* item = NewItem(entry);
    item->FName = name;
    item->ItemOwners = std::make_unique<TItemOwners>();
    for (TParticipant* p : owners) item->ItemOwners->AddShare(p, owners.size() > 1 ? kOwnerFlagJoint : kOwnerFlagOwner);
    return item;
  }
  // A residence held from the start of 2020 to the end of 2040 by the owners (through its
  // ownership pays), their principal residence from the start of homeFrom (its conversion date).
  TAsset* Home(std::initializer_list<TParticipant*> owners, std::int32_t homeFrom) {
    if (!Assets.Home) Assets = zqtest::AddAssetEntries(*Chart);
    TAsset* a = zqtest::NewAsset(*this, Assets.Home, 2020, 2040, 1000, {});
    a->ItemOwners = std::make_unique<TItemOwners>();
    for (TParticipant* o : owners) a->ItemOwners->AddShare(o, owners.size() > 1 ? kOwnerFlagJoint : kOwnerFlagOwner);
    for (TPay* p : *a->Ownership->Pays())
      for (TParticipant* o : owners) p->AddShare(o, 100.0 / double(owners.size()));
    a->SetConversionDate(EncodeDate(homeFrom, 1, 1));
    return a;
  }
  zqtest::FxAssetChart Assets;
  TParticipant* Grandma = nullptr;  // status 0, a parent of the principals, 74 in 2024
  TParticipant* Teen17 = nullptr;   // status 0, a child, 17 in 2024
  TParticipant* Teen18 = nullptr;   // status 2, a child, 18 in 2024
};

// A primary account's banking flag, set on the account item itself.
void SetBanking(TFinItem* Account) { ItemAs<TPortfolio>(Account)->IsBankingAccount = true; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// EntryCanBelongTo

TEST(EntryCanBelongTo, PartiesTextAllowsRefusesAndAgeLimits) {
  PrFixture fx;
  const std::int32_t paul = fx.Paul->ID, kid = fx.Kid->ID, gm = fx.Grandma->ID;
  const std::int32_t t17 = fx.Teen17->ID, t18 = fx.Teen18->ID;
  struct Case {
    const char* parties;
    std::int32_t who;
    bool can;
  } cases[] = {
      // Empty: anyone but the joint pseudo-party.
      {"", paul, true}, {"", kid, true}, {"", -1, true}, {"", 1, false},
      // Principals, and a parent of theirs with them; not a child.
      {"1", paul, true}, {"1", gm, true}, {"1", kid, false}, {"1", -1, false},
      // A relation token; a status token matches whole items only ("12" is not "1").
      {"R4", kid, true}, {"R4", paul, false}, {"12,21", paul, false},
      // No particular party only.
      {"-1", -1, true}, {"-1", paul, false}, {"-1", kid, false},
      // Refused wins over allowed; an empty allowed list allows everyone else.
      {"0,1;R4", t17, false}, {"0,1;R4", gm, true}, {"0,1;R4", paul, true}, {";1", paul, false},
      {";1", kid, true},
      // The age rule lets an old enough child in; a bad number makes the limit 100.
      {"1;;A18", t18, true}, {"1;;A18", t17, false}, {"1;;A18", kid, false}, {"1;;Axx", t18, false},
      {"1;R4;A18", t18, true},
      // A participant the plan does not have.
      {"1", 999, false}, {"", 999, false},
  };
  std::int32_t id = 5000;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.parties + "\" for " + std::to_string(c.who));
    EXPECT_EQ(fx.Can(fx.Rule(id++, c.parties), c.who), c.can);
  }
}

TEST(EntryCanBelongTo, TheAgeRuleIsForPersonalPlansOnly) {
  PrFixture fx(PROD_RJ);
  EXPECT_FALSE(fx.Can(fx.Rule(5000, "1;;A18"), fx.Teen18->ID));
}

TEST(EntryCanBelongTo, ATrustThatPaysNotOnlyItsBeneficiariesOverridesTheLists) {
  PlanFixture fx(PROD_GQ);
  TEntry* e = fx.AddEntry(5000, 0, 1);
  e->Parties = "0;TPBO";  // the trust (status 1) is not in the allowed list
  fx.Trust->SetTrClass(TRCLS_NONE);
  const bool paysOnly = fx.Trust->PaymentsToBeneficiariesOnly();
  EXPECT_EQ(fx.Model->EntryCanBelongTo(e, fx.Trust->ID, -1), !paysOnly);
  // Whatever the trust, a person is refused by the lists alone.
  EXPECT_FALSE(fx.Model->EntryCanBelongTo(e, fx.Paul->ID, -1));
  // Outside a trust plan the token does nothing.
  PlanFixture kx(PROD_KX);
  TEntry* k = kx.AddEntry(5000, 0, 1);
  k->Parties = "0;TPBO";
  EXPECT_FALSE(kx.Model->EntryCanBelongTo(k, kx.Trust->ID, -1));
}

TEST(EntryCanBelongTo, RetirementPlanAgesByClassAndYear) {
  PrFixture fx;  // Paul born 1970, Grandma 1950
  TEntry* rrsp = fx.Rule(5001, "1", icl::TRRSP);
  TEntry* dcp = fx.Rule(5002, "1", icl::TDCP);
  TEntry* rrif = fx.Rule(5003, "1", icl::TRRIF);
  TEntry* e1375 = fx.Rule(1375, "1");
  TEntry* tfsa = fx.Rule(5004, "1", icl::TTFSA);  // a descendant of the plan class: no age limit
  for (TEntry* e : {rrsp, dcp, rrif, e1375, tfsa}) {
    e->I_T = 8;
    e->I_B = -1;
  }
  struct Case {
    TEntry* e;
    std::int32_t who, year;
    bool can;
  } cases[] = {
      {rrsp, 2, 2041, true},  {rrsp, 2, 2042, false}, {dcp, 2, 2041, true},    {dcp, 2, 2042, false},
      {rrif, 2, 2015, false}, {rrif, 2, 2016, true},  {e1375, 2, 2015, false}, {e1375, 2, 2016, true},
      {tfsa, 2, 2060, true},  {rrsp, 2, -1, true},    // 54 in the current year
      // The parent of the principals may hold what they may, but a retirement savings plan only
      // when CanHaveRRSP says so.
      {rrsp, 5, 2010, false}, {rrif, 5, 2010, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.e->fHint + " for " + std::to_string(c.who) + " in " + std::to_string(c.year));
    EXPECT_EQ(fx.Can(c.e, c.who, c.year), c.can);
  }
  // Outside group 8 (or classified entries) no age applies.
  rrsp->I_B = 0;
  EXPECT_TRUE(fx.Can(rrsp, 2, 2050));
}

TEST(EntryCanBelongTo, SpecialEntriesOfPersonalPlans) {
  PrFixture fx;
  TParticipant* young = fx.Person(8, 2, 4, 2045);  // 15 in 2060, Paul's last year
  TParticipant* old = fx.Person(9, 2, 6, 1952);    // 72 in 2024
  TEntry* e2165 = fx.Rule(2165, "1,2,-1");
  TEntry* e6243 = fx.Rule(6243, "1,2,0");
  EXPECT_TRUE(fx.Can(e2165, fx.Paul->ID));
  EXPECT_FALSE(fx.Can(e2165, -1));
  EXPECT_FALSE(fx.Can(e2165, fx.Kid->ID));  // 50 when Paul's life ends
  EXPECT_TRUE(fx.Can(e2165, young->ID));

  EXPECT_TRUE(fx.Can(e6243, fx.Kid->ID));
  EXPECT_FALSE(fx.Can(e6243, old->ID));
  TAsset* home = fx.Home({fx.Kid}, 2030);
  EXPECT_TRUE(fx.Can(e6243, fx.Kid->ID)) << "not the principal residence yet";
  home->SetConversionDate(EncodeDate(2020, 1, 1));
  EXPECT_FALSE(fx.Can(e6243, fx.Kid->ID));
  // A home that starts after today is not one yet.
  home->SetdtStart(EncodeDate(2024, 6, 1));
  EXPECT_TRUE(fx.Can(e6243, fx.Kid->ID));
}

TEST(EntryCanBelongTo, QuebecAndDisabilitySavingsEntries) {
  PrFixture fx;
  TEntry* e6224 = fx.Rule(6224, "");
  TEntry* e6180 = fx.Rule(6180, "");
  fx.Model->Residences->Add(fx.Paul->ID, 2020, 894);
  fx.Model->Residences->Add(fx.Mary->ID, 2020, 892);
  EXPECT_TRUE(fx.Can(e6224, fx.Paul->ID));
  EXPECT_FALSE(fx.Can(e6224, fx.Mary->ID));
  EXPECT_FALSE(fx.Can(e6224, fx.Kid->ID));  // takes the last principal's province: Mary's
  EXPECT_FALSE(fx.Can(e6224, 1));

  // Nobody disabled: no disability savings plan for anyone.
  for (std::int32_t who : {-1, 2, 3, 4}) EXPECT_FALSE(fx.Can(e6180, who)) << who;
  // A disabled minor: the principals and the plan may hold one for the child; the child itself
  // is a minor (and an adult disabled and not infirm may hold one).
  fx.Kid->fDisabled = true;
  EXPECT_TRUE(fx.Can(e6180, -1));
  EXPECT_TRUE(fx.Can(e6180, fx.Paul->ID));
  EXPECT_FALSE(fx.Can(e6180, fx.Kid->ID));
  fx.Teen18->fDisabled = true;
  EXPECT_TRUE(fx.Can(e6180, fx.Teen18->ID));
  EXPECT_FALSE(fx.Can(e6180, 999));
  // Not in the US edition.
  PrFixture us(PROD_KXUS);
  us.Kid->fDisabled = true;
  TEntry* u = us.Rule(6180, "-1");
  EXPECT_TRUE(us.Can(u, -1));
  EXPECT_FALSE(us.Can(u, us.Paul->ID));
}

TEST(EntryCanBelongTo, ParentEntriesBankAccountsAndTheJointPrimaryAccount) {
  PrFixture fx;
  // A child entry is refused wherever its parent entry is.
  TEntry* parent = fx.Rule(5200, "1");
  TEntry* child = fx.Rule(5201, "", icl::TFinItem, parent);
  EXPECT_TRUE(fx.Can(child, fx.Paul->ID));
  EXPECT_FALSE(fx.Can(child, fx.Kid->ID));

  // Entries that may not sit under a banking account.
  TEntry* account = fx.Rule(5300, "", icl::TPortfolio);
  TEntry* e1012 = fx.Rule(1012, "", icl::TFinItem, account);
  EXPECT_TRUE(fx.Can(e1012, fx.Paul->ID));  // Paul has no account item
  TFinItem* paulAccount = fx.Owned(5300, {fx.Paul});
  EXPECT_TRUE(fx.Can(e1012, fx.Paul->ID));
  SetBanking(paulAccount);
  EXPECT_FALSE(fx.Can(e1012, fx.Paul->ID));
  EXPECT_TRUE(fx.Can(e1012, fx.Mary->ID));
  TEntry* other = fx.Rule(5301, "", icl::TFinItem, account);
  EXPECT_TRUE(fx.Can(other, fx.Paul->ID));

  // The primary account with one joint account for the couple.
  TEntry* e948 = fx.Rule(948, "");
  EXPECT_TRUE(fx.Can(e948, fx.Paul->ID));
  EXPECT_FALSE(fx.Can(e948, 1));
  fx.Model->JointPrimaryAccountPlan = true;
  EXPECT_FALSE(fx.Can(e948, fx.Paul->ID));
  EXPECT_TRUE(fx.Can(e948, 1));
  EXPECT_TRUE(fx.Can(e948, fx.Kid->ID));
  EXPECT_TRUE(fx.Can(e948, -1));  // no particular party: the entry's own rules
}

TEST(EntryEnabledForSolution, ANeedsSolutionHidesGroupsByProduct) {
  PlanFixture fx;
  TModelInfoRec info;
  struct Case {
    TProduct product;
    bool needs;
    int it, ia;
    bool enabled;
  } cases[] = {
      {PROD_RJ, true, 3, 4, false},  {PROD_RJ, true, 3, 5, false},  {PROD_RJ, true, 1, 3, false},
      {PROD_RJ, true, 9, 0, true},   {PROD_RJ, false, 3, 4, true},  {PROD_KX, true, 9, 0, false},
      {PROD_KXUS, true, 9, 1, false}, {PROD_KX, true, 3, 4, true},  {PROD_KX, false, 9, 1, true},
      {PROD_GQ, true, 9, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.product)) + " " + std::to_string(c.it) + "," + std::to_string(c.ia));
    info.Needs = c.needs ? NEEDS_KX_L : NEEDS_NONE;
    TModelData md(c.product, &info, nullptr, nullptr, nullptr, "", fx.Chart.get());
    TEntry e;
    e.I_T = c.it;
    e.I_A = c.ia;
    EXPECT_EQ(md.EntryEnabledForSolution(&e), c.enabled);
  }
  TEntry e;
  e.I_T = 9;
  EXPECT_TRUE(fx.Model->EntryEnabledForSolution(&e));  // a model without its record
}

TEST(CanHaveRRSP, PrincipalsChildrenInfirmGrandchildrenAndDisabilityPlanHolders) {
  PrFixture fx;
  TParticipant* grandchild = fx.Person(8, 0, 5, 2015);
  EXPECT_TRUE(fx.Model->CanHaveRRSP(fx.Paul));
  EXPECT_TRUE(fx.Model->CanHaveRRSP(fx.Kid));
  EXPECT_FALSE(fx.Model->CanHaveRRSP(grandchild));
  grandchild->fInFirm = true;
  EXPECT_TRUE(fx.Model->CanHaveRRSP(grandchild));
  // Two spouses in the plan besides the person.
  fx.Paul->SetTaxStatus(1);
  fx.Mary->SetTaxStatus(1);
  EXPECT_FALSE(fx.Model->CanHaveRRSP(grandchild));
  EXPECT_FALSE(fx.Model->CanHaveRRSP(fx.Grandma));
  fx.AddEntry(5400, ItemClassIndex(ItemClassOf(icl::TRDSP)), 1)->fHint = "RDSP";
  fx.Owned(5400, {fx.Grandma});
  EXPECT_TRUE(fx.Model->CanHaveRRSP(fx.Grandma));
  EXPECT_FALSE(fx.Model->CanHaveRRSP(grandchild));
}

// ---------------------------------------------------------------------------------------------
// Principal parties and counts

TEST(PrincipalParties, StatusOneOutsideTheReservedIDs) {
  // In a corporate plan the bodies of status 1 are principals beside the persons.
  PlanFixture fx(PROD_RJ);  // Paul, Mary and the three bodies have status 1
  EXPECT_EQ(fx.Model->CorporationCount(), 2);  // the corporation and the trust
  EXPECT_EQ(fx.Model->TrustCount(), 1);
  fx.NonParty->fStatus = 1;  // ID 1 is never a principal party
  EXPECT_EQ(fx.Model->PrincipalCount(), 5);
  std::array<std::int32_t, 2> arr{};
  fx.Model->GetPrincipalPartiesArr(arr);
  EXPECT_EQ(arr, (std::array<std::int32_t, 2>{2, 3}));
  TParticipantList l;
  l.Add(fx.Kid);  // cleared first
  fx.Model->GetPrincipalParties(l);
  ASSERT_EQ(l.Count(), 5);
  EXPECT_EQ(l.Get(0), fx.Paul);
  EXPECT_EQ(l.Get(2), fx.Corp);
  EXPECT_EQ(fx.Model->CalcPrincNo(fx.Paul), 0);
  EXPECT_EQ(fx.Model->CalcPrincNo(fx.Mary), 1);
  EXPECT_EQ(fx.Model->CalcPrincNo(fx.Corp), -1);  // beyond the two a plan has
  EXPECT_EQ(fx.Model->CalcPrincNo(fx.Kid), -1);
  EXPECT_EQ(fx.Model->CalcPrincNo(fx.NonParty), -1);
  EXPECT_EQ(fx.Model->CalcPrincNo(nullptr), -1);

  // One principal: the second slot keeps its marker and there is no second party.
  fx.RemoveBodies();
  fx.NonParty->fStatus = 10;
  fx.Mary->fStatus = 2;
  fx.Model->GetPrincipalPartiesArr(arr);
  EXPECT_EQ(arr, (std::array<std::int32_t, 2>{2, -10000}));
  EXPECT_EQ(fx.Model->GetPrincipalParty1(), fx.Paul);
  EXPECT_EQ(fx.Model->GetPrincipalParty2(), nullptr);
  EXPECT_EQ(fx.Model->PrincipalCount(), 1);
  EXPECT_EQ(fx.Model->CorporationCount(), 0);
  EXPECT_EQ(fx.Model->TrustCount(), 0);
}

// A corporation or joint venture created in a couple's personal plan keeps its status 1, but
// never takes a spouse's place among the principals nor stretches the persons' dates; in the
// corporate and trust products the bodies stay the principals they are there.
TEST(PrincipalParties, ABodyInACouplesPlanIsNoPrincipal) {
  PlanFixture fx;
  fx.RemoveBodies();
  fx.Paul->fLastName = "Smith";
  fx.Mary->fLastName = "Smith";
  TModelData& md = *fx.Model;
  TParticipant* corp = md.CreateCorporation(0, true);
  TParticipant* jv = md.CreateCorporation(1, true);
  ASSERT_EQ(corp->fStatus, 1);
  ASSERT_EQ(corp->FirstName(), "Corp1");
  ASSERT_EQ(corp->LifeExpYear(), 2074);
  ASSERT_EQ(jv->fStatus, 1);
  fx.Kid->LifeExp = EncodeDate(2070, 6, 1);  // the bodies end after every person
  fx.NonParty->LifeExp = EncodeDate(2050, 1, 1);

  EXPECT_EQ(md.PrincPartName(" & "), "Paul & Mary Smith");
  EXPECT_EQ(md.PrincipalPartiesAsString(), "Smith Paul, Smith Mary");
  EXPECT_EQ(md.SecondToDiePrincipalPartyYear(), 2065);
  EXPECT_EQ(md.PrincipalParty2(), fx.Mary);
  EXPECT_EQ(md.GetSecondPrincParty(fx.Paul->ID), fx.Mary);
  EXPECT_EQ(md.PrincipalCount(), 2);
  std::array<std::int32_t, 2> arr{};
  md.GetPrincipalPartiesArr(arr);
  EXPECT_EQ(arr, (std::array<std::int32_t, 2>{2, 3}));
  EXPECT_EQ(md.CalcPrincNo(corp), -1);
  EXPECT_FALSE(md.PrincPartyID(corp->ID));
  EXPECT_TRUE(md.PrincPartyID(fx.Mary->ID));
  // The persons' limits: a body's end date is no life expectancy.
  EXPECT_EQ(md.MaxLifeExpX(-1, {}), fx.Kid->LifeExp);
  EXPECT_EQ(md.MaxLifeExpX(-1, {std::uint8_t(1)}), fx.Mary->LifeExp);
  EXPECT_EQ(md.MaxLifeExpX(corp->ID, {std::uint8_t(1)}), fx.Mary->LifeExp);
  EXPECT_EQ(md.MinCrDate(jv->ID), fx.Paul->fBirthday);  // not the joint venture's creation
  EXPECT_EQ(md.GetPrincipalPartyWithLongerLifeExp(), fx.Kid);
  EXPECT_FALSE(md.CanHaveRRSP(corp));

  // The same bodies in a corporate and a trust plan are principals there.
  for (TProduct product : {PROD_RJ, PROD_GQ}) {
    SCOPED_TRACE(int(product));
    PlanFixture gx(product);
    gx.Mary->fStatus = 2;
    EXPECT_EQ(gx.Model->PrincipalCount(), 4);  // Paul, the corporation, the trust and the JV
    EXPECT_EQ(gx.Model->PrincipalParty2(), gx.JV);
    EXPECT_TRUE(gx.Model->PrincPartyID(gx.Trust->ID));
    EXPECT_EQ(gx.Model->MaxLifeExpX(gx.Corp->ID, {}), gx.Corp->LifeExp);
  }
}

TEST(PrincipalParties, LongerLifeExpectancyAndPartnerships) {
  PlanFixture fx;
  fx.NonParty->LifeExp = EncodeDate(2050, 1, 1);
  fx.Kid->LifeExp = EncodeDate(2100, 1, 1);  // the corporation, trust and JV end in 2100 too
  EXPECT_EQ(fx.Model->GetPrincipalPartyWithLongerLifeExp(), fx.Kid);  // the first of the tie
  EXPECT_FALSE(fx.Model->HasPartnerships());
  PlanFixture gx;
  gx.JV->fRelStatus = 161;
  EXPECT_TRUE(gx.Model->HasPartnerships());
  gx.Model->ClearParticipants();
  EXPECT_EQ(gx.Model->GetPrincipalPartyWithLongerLifeExp(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The primary account's names

TEST(PrimaryAccountName, FromTheAccountItemsOfTheParties) {
  PrFixture fx;
  const std::int32_t portfolio = ItemClassIndex(ItemClassOf(icl::TPortfolio));
  fx.AddEntry(948, portfolio, 1)->fHint = "Primary account";
  fx.AddEntry(6213, portfolio, 1)->fHint = "Joint primary account";
  EXPECT_EQ(fx.Model->GetPrimaryAccountName(-1), "Main Bank Account");
  EXPECT_EQ(fx.Model->GetPrimaryAccountName(fx.Paul->ID), "Main Bank Account");
  TFinItem* paul = fx.Owned(948, {fx.Paul}, "  Family Chequing ");
  EXPECT_EQ(fx.Model->GetPrimaryAccountName(-1), "Family Chequing");  // only the first has one
  TFinItem* mary = fx.Owned(948, {fx.Mary}, "family chequing\t");
  EXPECT_EQ(fx.Model->GetPrimaryAccountName(-1), "Family Chequing");
  EXPECT_EQ(fx.Model->GetPrimaryAccountName(fx.Mary->ID), "family chequing");
  mary->FName = "Savings";
  EXPECT_EQ(fx.Model->GetPrimaryAccountName(-1), "Main Bank Account");
  fx.Model->Delete(fx.Model->IndexOf(paul));
  EXPECT_EQ(fx.Model->GetPrimaryAccountName(-1), "Main Bank Account");  // no first principal's

  EXPECT_EQ(fx.Model->GetPrimaryAccountShortName(fx.Mary->ID), "Main Inv. Acc.");
  SetBanking(mary);
  EXPECT_EQ(fx.Model->GetPrimaryAccountShortName(fx.Mary->ID), "Main Bank Acc");
  EXPECT_EQ(fx.Model->GetPrimaryAccountShortName(-1), "Main Inv. Acc.");  // Paul has none
  EXPECT_EQ(fx.Model->GetPrimaryAccountShortName(fx.Kid->ID), "Main Inv. Acc.");
  // The couple's joint account comes first for the principals and the plan.
  TFinItem* joint = fx.Owned(6213, {fx.Paul, fx.Mary});
  EXPECT_EQ(fx.Model->GetPrimaryAccountShortName(fx.Mary->ID), "Main Inv. Acc.");
  SetBanking(joint);
  EXPECT_EQ(fx.Model->GetPrimaryAccountShortName(-1), "Main Bank Acc");
  EXPECT_EQ(fx.Model->GetPrimaryAccountShortName(fx.Paul->ID), "Main Bank Acc");
}

// ---------------------------------------------------------------------------------------------
// The principal residence

namespace {

using HomesFixture = PrFixture;

}  // namespace

TEST(PrincipalResidence, TheEarliestQualifyingHomeWhateverItsOrder) {
  HomesFixture fx;
  TFinItem* late = fx.Home({fx.Paul}, 2028);
  TFinItem* early = fx.Home({fx.Paul}, 2026);
  TFinItem* excluded = fx.Home({fx.Paul}, 2020);
  excluded->SetisExclude(true);
  fx.Home({fx.Mary}, 2020);
  EXPECT_EQ(fx.Model->GetPrincipalResidence(fx.Paul, 2025, 2030), early);
  EXPECT_EQ(fx.Model->GetPrincipalResidence(fx.Paul, 2028, 2030), late);  // first in item order
  EXPECT_EQ(fx.Model->GetPrincipalResidence(fx.Paul, 2025, 2025), nullptr);
  EXPECT_EQ(fx.Model->GetPrincipalResidence(fx.Paul, 2030, 2025), nullptr);
  EXPECT_EQ(fx.Model->GetPrincipalResidence(fx.Kid, 2020, 2040), nullptr);
  // Owned in the year: a year past the pays is no year of Paul's.
  EXPECT_EQ(fx.Model->GetPrincipalResidence(fx.Paul, 2041, 2050), nullptr);
}

TEST(PrincipalResidence, OwnedByTheParticipantOrJointlyByThePrincipals) {
  HomesFixture fx;
  fx.Home({fx.Paul, fx.Mary}, 2026);
  TFinItem* kids = fx.Home({fx.Kid}, 2030);
  struct Case {
    TParticipant* who;
    std::int32_t year;
    bool has;
  } cases[] = {{fx.Paul, 2026, true}, {fx.Mary, 2026, true}, {fx.Paul, 2025, false},
               {fx.Kid, 2026, false}, {fx.Kid, 2030, true},  {fx.Grandma, 2030, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who->fFirstName + " " + std::to_string(c.year));
    EXPECT_EQ(fx.Model->HasPrincipalResidence(c.who, c.year), c.has);
    EXPECT_EQ(fx.Model->HasPrincipalResidenceInDate(c.who, EncodeDate(c.year, 7, 1)), c.has);
  }
  // The date must not be before the home's start.
  kids->SetdtStart(EncodeDate(2030, 8, 1));
  EXPECT_FALSE(fx.Model->HasPrincipalResidenceInDate(fx.Kid, EncodeDate(2030, 7, 1)));
  EXPECT_TRUE(fx.Model->HasPrincipalResidenceInDate(fx.Kid, EncodeDate(2030, 8, 1)));
  EXPECT_TRUE(fx.Model->HasPrincipalResidence(fx.Kid, 2030));
}

// ---------------------------------------------------------------------------------------------
// The progress range of an automatic-withdrawal run

TEST(ProgressCalcCount, YearsLeftTimesTheSourcesOfTheLastParticipant) {
  PlanFixture fx;  // today is in 2024
  fx.RemoveBodies();
  // Mary's three investment accounts are asset sources; the child's two disability savings plans
  // are plan sources.
  for (int i = 0; i < 3; ++i)
    zqtest::OwnedItem(fx, zqtest::ClassEntry(fx, 300, icl::TPortfolioX), fx.Mary)->ItemASSETAUTOWD = true;
  for (int i = 0; i < 2; ++i)
    zqtest::OwnedItem(fx, zqtest::ClassEntry(fx, 301, icl::TRDSP), fx.Kid)->ItemRETAUTOWD = true;
  // Paul: 36 years left, both sources; Mary: 41 years, assets only; the child: ends this year,
  // plans only, and its count takes Mary's asset sources left in the working list.
  fx.Paul->SetTaxVal(TAX_RETWDAUTO, 1);
  fx.Paul->SetTaxVal(TAX_ASSETWDAUTO, 1);
  fx.Mary->SetTaxVal(TAX_ASSETWDAUTO, 1);
  fx.Kid->SetTaxVal(TAX_RETWDAUTO, 1);
  fx.Kid->OutputUntil = 2024;
  EXPECT_EQ(fx.Model->GetProgressCalcCount(), 41 + (3 + 2) * 41);
  // The meltdown option doubles the years counted so far.
  fx.Paul->SetTaxVal(TAX_OPTRRSPMELTDOWN, 1);
  EXPECT_EQ(fx.Model->GetProgressCalcCount(), 72 + 5 * 72);
  // No participant above ID 1: nothing.
  fx.Model->ClearParticipants();
  EXPECT_EQ(fx.Model->GetProgressCalcCount(), 0);
}
