// The plan language switch: default item names and the model name follow the running language
// when a personal plan saved under the other one is loaded; typed names, other products and plans
// already in the running language stay as they are.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl_Attitudes.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQException.h"
#include "platform/ZQText.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
using namespace zq::literals;
using zqtest::PlanFixture;
using zqtest::TempDir;

// Runs the language switch on stored item names and on the name in the model's record, in both
// directions. A test creates items under the fixture's entries, marks the plan as kept in the
// other language through "FrLanguage", sets the running language with a guard and calls
// SetLanguage, either directly or by loading a saved file. It then compares FName, the stored
// name, with the expected text. The constants are the French texts that several tests compare
// with.
const std::string kGiftsFr("Cadeaux généraux"_cp);
const std::string kIANameFr("Évaluation initiale"_cp);
const std::string kCarLoanFr("Prêt auto"_cp);
const std::string kToMaryFr("Transfert à Mary"_cp);

int ClassNo(icl::TItemClassId id) { return ItemClassIndex(ItemClassOf(id)); }

// A personal plan with the entries the switch knows, and the library's French texts.
class PlanLanguage : public ::testing::Test {
protected:
  // The guard is given the address of fFrench before the list is filled, so texts added later, in
  // this body or by a test, are still found.
  PlanLanguage() : fx(PROD_KX, Path()), texts(&fFrench) {
    // Each line is a key and its French text. "CRI", "RERI" and "Compte bancaire principal" are
    // missing here although the tests expect them, so those names do not depend on this list.
    fFrench.SetText("GEFEGiftGeneral=" + kGiftsFr + "\nGELEEntertaimentGeneral=Divertissement\n"
                    "IAName=" + kIANameFr + std::string("\nTtT=Transfert à\nDBPCommuteLIRA=RPD CRI"_cp));
    Entry(558, "Gift expense", "Offrande");
    Entry(427, "Leisure", "Loisirs");
    Entry(948, "Primary account", "Compte principal");
    Entry(1239, "Commuted pension", "Rente convertie");
    Entry(6089, "Transfer out", "Transfert");
    Entry(200, "Car loan", kCarLoanFr);
    Entry(201, "GenExpTravel", "Voyages");
    // A vehicle's name is made from its hint, with the verb chosen by the item's "BuyLease"
    // property. The entries -2712 and -2713 below supply the two verbs in both languages.
    Entry(202, "Buy Car", "Acheter Voiture")->Groups.Include(EGRP_VEHICLE);
    Entry(-2712, "Buy", "Acheter");
    Entry(-2713, "Lease", "Louer");
  }

  std::string Path() const { return dir.Str() + "/FinItems.dat"; }
  TEntry* Entry(std::int32_t id, const std::string& hint, const std::string& frenchHint,
                int classNo = 0) {
    TEntry* e = fx.AddEntry(id, classNo, 2);
    e->fHint = hint;
    e->fFrenchHint = frenchHint;
    return e;
  }
  // Writes the stored name directly, since that is what the switch changes and what the tests read
  // back.
  TFinItem* Item(std::int32_t entryID, const std::string& name, TFinItem* parent = nullptr) {
    TFinItem* it = fx.NewItem(entryID, parent);
    it->FName = name;
    return it;
  }
  // Runs the switch on the fixture's model saved under the other language.
  void Switch(bool french) {
    // The flag has to name the language opposite to the running one; otherwise the plan would
    // count as already switched and nothing would change. Setting it on each call also allows
    // several switches in a row.
    fx.Model->SpecProps.SetValue("FrLanguage", french ? "0" : "1");
    TFrenchLanguageGuard lang(french);
    fx.Model->SetLanguage();
  }
  // Reads the shared plan file into a new model, so whatever was saved last is what gets switched.
  // The guard must be in place before Load, which runs the switch, and it ends on return: saving
  // and checking happen outside it. The model's name is changed in the record passed in.
  std::unique_ptr<TModelData> Load(TModelInfoRec* rec, bool french) {
    TFrenchLanguageGuard lang(french);
    auto md = std::make_unique<TModelData>(PROD_KX, rec, nullptr, nullptr, nullptr, Path(), fx.Chart.get());
    md->Load();
    return md;
  }

  // The order of these members matters. Path() reads dir while fx is being built, and fFrench must
  // outlive texts, which was given its address.
  TempDir dir;
  TStringList fFrench;
  PlanFixture fx;
  TFrenchTextsGuard texts;
};

TEST_F(PlanLanguage, EnglishPlanLoadedUnderFrenchAndBack) {
  Item(558, "General Gifts");
  Item(948, "Main Bank Account");
  Item(100, "Christmas presents");
  TFinItem* loan = Item(200, "Car loan - Honda");
  Item(1239, "LIRA", loan);  // a child is switched too
  Item(6089, "Transfer to Mary")->SpecProps().SetValue("TransOutIID", "3");
  ASSERT_EQ(fx.Model->Save(), TModelData::TSaveResult::Saved);

  TModelInfoRec rec;
  rec.Name = "Initial Assessment 2024";
  auto fr = Load(&rec, true);
  // Lists children right after their parent, so the LIRA under the car loan appears between the
  // loan and the transfer.
  auto names = [](TModelData& md) {
    std::vector<std::string> r;
    md.ForEachItem([&](TFinItem* it) { r.push_back(it->FName); });
    return r;
  };
  EXPECT_EQ(names(*fr), (std::vector<std::string>{kGiftsFr, "Compte bancaire principal",
                                                  "Christmas presents", kCarLoanFr + " - Honda",
                                                  "CRI", kToMaryFr}));
  EXPECT_EQ(fr->SpecProps.Values("FrLanguage"), "1");
  EXPECT_EQ(fr->SpecProps.Values("ResetToDoNames"), "1");
  // Only the known phrase is replaced; the rest of the name, here the year, is kept.
  EXPECT_EQ(rec.Name, kIANameFr + " 2024");
  // The French plan now says so: a second load under French switches nothing, not even an
  // English default name typed into it.
  fr->Get(0)->FName = "General Gifts";
  ASSERT_EQ(fr->Save(), TModelData::TSaveResult::Saved);
  // A copy of the record, so that an unwanted second switch of the name would show up as a
  // difference from rec.
  TModelInfoRec again = rec;
  EXPECT_EQ(names(*Load(&again, true)), names(*fr));
  EXPECT_EQ(again.Name, rec.Name);
  // Puts the French default back before saving, so that the load under English has a French name
  // to translate.
  fr->Get(0)->FName = kGiftsFr;
  ASSERT_EQ(fr->Save(), TModelData::TSaveResult::Saved);

  auto en = Load(&rec, false);
  EXPECT_EQ(names(*en), (std::vector<std::string>{"General Gifts", "Main Bank Account",
                                                  "Christmas presents", "Car loan - Honda", "LIRA",
                                                  "Transfer to Mary"}));
  EXPECT_EQ(en->SpecProps.Values("FrLanguage"), "0");
  EXPECT_EQ(rec.Name, "Initial Assessment 2024");
}

TEST_F(PlanLanguage, ItemSteps) {
  struct Case {
    std::int32_t entry;
    std::string name, buyLease, french, english;  // the name, and what each switch makes of it
  };
  // Some pairs do not survive a round trip: "Main Bank / Investment Account" becomes "Compte
  // bancaire principal", which turns back into "Main Bank Account". For entries such as 948 and
  // 200 the known phrase may be followed by other text, which is kept.
  const Case cases[] = {
      {558, "General Gifts", "", kGiftsFr, "General Gifts"},
      {558, kGiftsFr, "", kGiftsFr, "General Gifts"},
      {558, "Birthday gifts", "", "Birthday gifts", "Birthday gifts"},
      {427, "General entertainment", "", "Divertissement", "General entertainment"},
      {948, "Main Bank / Investment Account", "", "Compte bancaire principal",
       "Main Bank / Investment Account"},
      {948, "Main Bank Account (Paul)", "", "Compte bancaire principal (Paul)",
       "Main Bank Account (Paul)"},
      {948, "Compte bancaire principal", "", "Compte bancaire principal", "Main Bank Account"},
      {1239, "DBP Commute LIRA", "", "RPD CRI", "DBP Commute LIRA"},
      {1239, "RPD CRI", "", "RPD CRI", "DBP Commute LIRA"},
      {1239, "LRSP", "", "RERI", "LRSP"},
      {1239, "RERI", "", "RERI", "LRSP"},
      {1239, "My LIRA", "", "My LIRA", "My LIRA"},  // whole names only
      {200, "Car loan", "", kCarLoanFr, "Car loan"},
      {200, kCarLoanFr + " 2", "", kCarLoanFr + " 2", "Car loan 2"},
      {201, "Holidays", "", "Voyages", "Holidays"},  // a goal expense takes its French hint
      {202, "Old truck", "", "Acheter Voiture", "Buy Car"},
      {202, "Old truck", "Lease", "Louer Voiture", "Lease Car"},
  };
  for (const Case& c : cases) {
    for (bool french : {true, false}) {
      SCOPED_TRACE(c.name + (french ? " to French" : " to English"));
      TFinItem* it = Item(c.entry, c.name);
      // An item without this property is treated as a purchase: "Old truck" becomes "Buy Car", and
      // "Lease Car" only with the property set.
      if (!c.buyLease.empty()) it->SpecProps().SetValue("BuyLease", c.buyLease);
      Switch(french);
      EXPECT_EQ(it->FName, french ? c.french : c.english);
      // Removes the item before the next run, so that each switch handles just the one under test.
      fx.Model->Clear();
    }
  }
}

// The name is rebuilt from the participant whose ID is stored on the item, not searched for a
// known phrase, so even "Anything" is replaced. ID 99 matches nobody, and that item keeps its
// name.
TEST_F(PlanLanguage, TransferOutNamedAfterItsParticipant) {
  TFinItem* mary = Item(6089, "Anything");
  mary->SpecProps().SetValue("TransOutIID", "3");
  TFinItem* nobody = Item(6089, "Anything");
  nobody->SpecProps().SetValue("TransOutIID", "99");
  Switch(true);
  EXPECT_EQ(mary->FName, kToMaryFr);
  EXPECT_EQ(nobody->FName, "Anything");
  Switch(false);
  EXPECT_EQ(mary->FName, "Transfer to Mary");
}

TEST_F(PlanLanguage, ModelName) {
  struct Case {
    std::string name;
    bool french;
    std::string result;
  };
  // With a blank after the 70 letters, only 9 chars of the French name fit before the limit of 80
  // cuts it off.
  const std::string long70(70, 'x');
  const Case cases[] = {
      {"Initial Assessment", true, kIANameFr},
      // Found with exact letters, replaced where it first occurs in any case.
      {"initial assessment", true, "initial assessment"},
      {"initial assessment / Initial Assessment", true, kIANameFr + " / Initial Assessment"},
      {long70 + " Initial Assessment", true, (long70 + " " + kIANameFr).substr(0, 80)},
      {kIANameFr + " 2", false, "Initial Assessment 2"},
      {"Initial Assessment", false, "Initial Assessment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModelInfoRec rec;
    rec.Name = c.name;
    TModelData md(PROD_KX, &rec, nullptr, nullptr, nullptr, "", fx.Chart.get());
    md.SpecProps.SetValue("FrLanguage", c.french ? "0" : "1");
    TFrenchLanguageGuard lang(c.french);
    md.SetLanguage();
    EXPECT_EQ(rec.Name, c.result);
  }
}

TEST_F(PlanLanguage, NoSwitchWhenThePlanIsInTheRunningLanguageOrOfAnotherProduct) {
  // "FrLanguage" is read as a number; anything else counts as English.
  struct Case {
    TProduct product;
    std::string frLanguage;
    bool french;
  };
  // The first three plans already match the running language. The last three would need a switch
  // to French if they were personal plans, so there the product alone prevents it.
  const Case cases[] = {{PROD_KX, "1", true}, {PROD_KX, "", false}, {PROD_KX, "x", false},
                        {PROD_RJ, "", true},  {PROD_GQ, "", true},  {PROD_KXUS, "", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.product));
    SCOPED_TRACE(c.frLanguage);
    TModelInfoRec rec;
    rec.Name = "Initial Assessment";
    TModelData md(c.product, &rec, nullptr, nullptr, nullptr, "", fx.Chart.get());
    md.SpecProps.SetValue("FrLanguage", c.frLanguage);
    // Created through the entry's class rather than by the fixture, because the item must belong
    // to this model and not to the fixture's.
    auto gifts = ItemClassForEntry(fx.Entry(558))->Create(fx.Entry(558), 1, &md);
    gifts->FName = "General Gifts";
    TFinItem* it = md.Add(std::move(gifts));
    // The shared name pairs follow the running language in every case.
    TTextRow4 def = LifeValuesDef[0];
    LifeValuesDef[0][TXT_FRENCHNAME] = "Famille";
    // Starts the shared table with the name of the wrong language, so the check after SetLanguage
    // passes only if the table was really filled again.
    LifeValues[0][TXT_NAME] = c.french ? def[TXT_NAME] : "Famille";
    {
      TFrenchLanguageGuard lang(c.french);
      md.SetLanguage();
    }
    EXPECT_EQ(LifeValues[0][TXT_NAME], c.french ? "Famille" : def[TXT_NAME]);
    // The table is shared by the whole program. The original row is put back and the current names
    // are refilled from it after the guard has ended, so that "Famille" does not reach later
    // tests.
    LifeValuesDef[0] = def;
    FillCurrentLifeValues();
    EXPECT_EQ(it->FName, "General Gifts");
    EXPECT_EQ(rec.Name, "Initial Assessment");
    // The flag must also keep its exact text: "" and "x" are read as English but are not rewritten
    // to "0".
    EXPECT_EQ(md.SpecProps.Values("FrLanguage"), c.frLanguage);
    EXPECT_EQ(md.SpecProps.IndexOfName("ResetToDoNames"), -1);
  }
}

// A French text the library does not have is neither written into a name nor found in one.
TEST_F(PlanLanguage, MissingFrenchTextsLeaveNamesAlone) {
  TFrenchTextsGuard none(nullptr);
  TModelInfoRec rec;
  rec.Name = "Budget";
  TModelData md(PROD_KX, &rec, nullptr, nullptr, nullptr, "", fx.Chart.get());
  std::int32_t id = 0;
  auto add = [&](std::int32_t entry, const std::string& name) {
    auto it = ItemClassForEntry(fx.Entry(entry))->Create(fx.Entry(entry), ++id, &md);
    it->FName = name;
    return md.Add(std::move(it));
  };
  TFinItem* gifts = add(558, "General Gifts");
  TFinItem* pension = add(1239, "DBP Commute LIRA");
  // Guards against matching on nothing: if a missing French text were read as empty, this empty
  // name would equal it, and the switch to English would turn it into "DBP Commute LIRA".
  TFinItem* empty = add(1239, "");
  TFinItem* transfer = add(6089, "Transfer to Mary");
  transfer->SpecProps().SetValue("TransOutIID", "3");
  for (bool french : {true, false}) {
    SCOPED_TRACE(french);
    md.SpecProps.SetValue("FrLanguage", french ? "0" : "1");
    TFrenchLanguageGuard lang(french);
    md.SetLanguage();
    EXPECT_EQ(rec.Name, "Budget");
    EXPECT_EQ(gifts->FName, "General Gifts");
    EXPECT_EQ(pension->FName, "DBP Commute LIRA");
    EXPECT_EQ(empty->FName, "");
  }
  // Checked only after the loop, whose last pass runs under English.
  EXPECT_EQ(transfer->FName, "Transfer to Mary");
}

// In a confidential plan an item shows its entry's hint; the switch works on the stored name.
TEST_F(PlanLanguage, ConfidentialPlanSwitchesStoredNames) {
  // If the switch read the name as shown, it would see the hint "Gift expense" and not recognise
  // the default name stored underneath.
  fx.Model->isKeepConfidential = true;
  TFinItem* gifts = Item(558, "General Gifts");
  TFinItem* typed = Item(558, "Presents for Kid");
  Switch(true);
  EXPECT_EQ(gifts->FName, kGiftsFr);
  EXPECT_EQ(typed->FName, "Presents for Kid");
}

TEST_F(PlanLanguage, FamilyCallsOfBusinessesPlansAndLivingExpenses) {
  // The default name of a joint business is the entry's name followed by the word for a
  // partnership. That is why this entry gets fName and fFrenchName in addition to its hints.
  TEntry* business = Entry(300, "Business income", "Revenu", ClassNo(icl::TBusiness));
  business->fName = "Bakery";
  business->fFrenchName = "Boulangerie";
  Entry(301, "Guaranteed plan", "Plan garanti", ClassNo(icl::TGMWP));
  Entry(302, "Pension plan", std::string("Régime"_cp), ClassNo(icl::TRetPlan));
  Entry(303, "Living expenses", std::string("Dépenses"_cp), ClassNo(icl::TLSExp));
  fFrench.SetValue("Partnership", std::string("Société"_cp));
  auto joint = [&](TFinItem* it) {
    it->ItemOwners = std::make_unique<TItemOwners>();
    it->ItemOwners->AddShare(fx.Paul, 4);
    it->ItemOwners->AddShare(fx.Mary, 4);
    return it;
  };
  // A joint business with its ownership child, which takes the partnership's name.
  TFinItem* jointDefault = joint(Item(300, "Bakery Partnership"));
  TEntry* ownershipEntry = fx.AddEntry(-30001, 0, 2, FP_ALL, fx.Entry(300));
  TFinItem* ownership = Item(ownershipEntry->EntryID, "Owners", jointDefault);
  // The switch reaches the child through this pointer and renames it whatever it was called;
  // "Owners" is not a default name.
  jointDefault->Ownership = ownership;
  TFinItem* jointTyped = joint(Item(300, "Smith Bakery"));
  // Same name as the joint business but a single owner, so the name is left alone: the ownership
  // decides, not the text.
  TFinItem* own = Item(300, "Bakery Partnership");
  own->ItemOwners = std::make_unique<TItemOwners>();
  own->ItemOwners->AddShare(fx.Paul, 2);
  TFinItem* gmwb = Item(301, "GMWB");
  TEntry* incomeEntry = fx.AddEntry(-30101, -10, 2, FP_ALL, fx.Entry(301));
  TFinItem* income = Item(incomeEntry->EntryID, "Income", gmwb);
  income->SpecProps().SetValue("Taxable", "1");
  // The items are built by hand here and not read from a file, so the step that follows loading is
  // called explicitly once the child exists.
  gmwb->AfterLoaded();
  // A registered plan names its contribution children itself.
  TEntry* conEntry = fx.AddEntry(-30201, ClassNo(icl::TRetPlanCon), 2, FP_ALL, fx.Entry(302));
  conEntry->fHint = "ConOwn";
  TFinItem* plan = Item(302, "Pension");
  TFinItem* con = Item(conEntry->EntryID, "Contributions", plan);
  plan->AfterLoaded();
  TFinItem* lsexp = Item(303, "Living");
  // Clears the status first, so that the dirty mark checked below can only have been set after
  // this point.
  lsexp->fStatus = {};
  Switch(true);
  EXPECT_EQ(jointDefault->FName, std::string("Boulangerie Société"_cp));
  EXPECT_EQ(ownership->FName, std::string("Société"_cp));
  EXPECT_EQ(jointTyped->FName, "Smith Bakery");
  EXPECT_EQ(own->FName, "Bakery Partnership");
  EXPECT_EQ(con->FName, "Vos contributions en $");
  EXPECT_EQ(income->FName, "Revenu imposable");
  EXPECT_TRUE(lsexp->Status().Contains(isDirty));  // its edit was finished
  // Works on the names the first switch left behind, so the French defaults must be recognised
  // too.
  Switch(false);
  EXPECT_EQ(jointDefault->FName, "Bakery Partnership");
  EXPECT_EQ(ownership->FName, "Partnership");
  EXPECT_EQ(con->FName, "Your $ contributions");
}

}  // namespace
