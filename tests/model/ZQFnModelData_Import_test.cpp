// Preparing for a web import and deleting the marked items after it, restoring items from a copied
// model, and the saved old rates, withdrawal orders, tax brackets and cleared names.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQFiles.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

using namespace zq;
using zqtest::PlanFixture;
using zqtest::TempDir;
using TSaveResult = TModelData::TSaveResult;

namespace {

TEntry* AddTyped(PlanFixture& f, std::int32_t id, std::int32_t it, std::int32_t ia, bool complex,
                 int storeType = 2) {
  TEntry* e = f.AddEntry(id, 0, storeType);
  e->I_T = it;
  e->I_A = ia;
  e->fHint = "Entry " + std::to_string(id);
  if (complex) e->SpecProps.SetValue("ComplexExportToZOLT", "1");
  return e;
}

TFinItem* Named(TFinItem* item, const std::string& name) {
  item->SetName(name);
  return item;
}

std::vector<std::string> Tree(const TModelData& md) {
  std::vector<std::string> v;
  md.ForEachItem([&](TFinItem* i) {
    v.push_back(i->Name() + (i->ToBeDeletedAfterWebImport ? "*" : ""));
  });
  return v;
}

}  // namespace

TEST(PrepareForImport, DeletesSimpleItemsMarksComplexOnesAndDeletesThemAfterwards) {
  PlanFixture f;
  AddTyped(f, 200, 3, 0, false);   // simple
  AddTyped(f, 201, 3, 0, true);    // complex export
  AddTyped(f, 205, 30, 0, false);  // not replaced by the import
  AddTyped(f, 487, 30, 0, false);
  Named(f.NewItem(200), "simple");
  TFinItem* complex = Named(f.NewItem(201), "complex");
  Named(f.NewItem(200, complex), "complex/simple");
  TFinItem* inner = Named(f.NewItem(201, complex), "complex/complex");
  Named(f.NewItem(201, inner), "complex/complex/complex");
  TFinItem* header = Named(f.NewItem(487), "header");
  Named(f.NewItem(200, header), "header/simple");
  Named(f.NewItem(201, header), "header/complex");
  TFinItem* kept = Named(f.NewItem(205), "kept");
  Named(f.NewItem(201, kept), "kept/complex");
  Named(f.NewItem(200, kept), "kept/simple");

  f.Model->PrepareForImport();
  EXPECT_FALSE(PreparingForImport);
  // Top-level simple items and the simple children of 487 go; complex trees are marked down to
  // their first item that is not a complex export; other trees are left alone.
  EXPECT_EQ(Tree(*f.Model), (std::vector<std::string>{"complex*", "complex/simple", "complex/complex*",
                                                      "complex/complex/complex*", "header", "header/complex",
                                                      "kept", "kept/complex", "kept/simple"}));

  // A marked child of an unmarked top-level item goes too; below the second level only with its
  // marked parent.
  kept->Children.Get(0)->ToBeDeletedAfterWebImport = true;
  f.Model->DeleteAfterItemsImport();
  EXPECT_EQ(Tree(*f.Model), (std::vector<std::string>{"header", "header/complex", "kept", "kept/simple"}));
  f.Model->DeleteAfterItemsImport();  // nothing marked: nothing changes
  EXPECT_EQ(Tree(*f.Model), (std::vector<std::string>{"header", "header/complex", "kept", "kept/simple"}));
}

// The copy is another model of the plan database; its items come over when an owner has a party
// with the same web identifier in the current model.
TEST(RestoreFinItemsFromCopySolution, FreshIDsIndexesAndMatchedOwners) {
  TempDir tmp;
  PlanFixture f;
  TModels models(tmp.Str(), "db", "Main");
  models.Add("Current", -1, NEEDS_NONE, 0);
  models.Add("Copy", -1, NEEDS_NONE, 0);
  models.Get(1)->FileNo = 1;
  ASSERT_TRUE(ForceDirectories(models.Path(1)));
  AddTyped(f, 300, 9, 0, false, 1);      // restorable
  AddTyped(f, 301, 5, 0, false, 1);      // I_T 5 with I_A 0: not restorable
  AddTyped(f, 1443, 30, 0, false, 1);    // the government-benefits header
  AddTyped(f, 1444, 8, 0, false);     // its pension child: not restorable
  AddTyped(f, 302, 8, 0, false, 1);
  f.Paul->WebPartyID = 11;
  f.Mary->WebPartyID = 12;
  auto own = [](TFinItem* i, std::initializer_list<std::pair<TParty*, double>> owners) {
    i->ItemOwners = std::make_unique<TItemOwners>();
    for (auto& [p, s] : owners) i->ItemOwners->AddShare(p, s);
    return i;
  };
  TFinItem* both = Named(own(f.NewItem(300), {{f.Paul, 2}, {f.Mary, 2}}), "both");
  Named(f.NewItem(300, both), "both/child");
  Named(own(f.NewItem(300), {{f.Mary, 3}}), "mary only");
  Named(own(f.NewItem(301), {{f.Paul, 2}}), "not restorable");
  TFinItem* gov = Named(own(f.NewItem(1443), {{f.Paul, 2}}), "gov");
  Named(f.NewItem(1444, gov), "pension");
  Named(f.NewItem(302, gov), "benefit");
  ASSERT_EQ(f.Model->Save(models.Path(1) + "FinItems.dat"), TSaveResult::Saved);

  // The current model: Pat carries Paul's web identifier; nobody carries Mary's.
  auto target = f.NewModel("");
  auto pat = std::make_unique<TParticipant>();
  pat->ID = 7;
  pat->UID = 7007;
  pat->fStatus = 1;
  pat->fFirstName = "Pat";
  pat->WebPartyID = 11;
  TParticipant* patp = pat.get();
  target->Participants.Add(std::move(pat));
  target->LastItemID = 40;
  TCurrentModelGuard cm(target.get());
  TCurrentModelsGuard cms(&models);
  TCurEntriesGuard ce(f.Chart.get());

  target->RestoreFinItemsFromCopySolution(1);
  EXPECT_EQ(Tree(*target), (std::vector<std::string>{"both", "both/child", "benefit"}));
  std::vector<std::int32_t> ids;
  target->ForEachItem([&](TFinItem* i) {
    EXPECT_EQ(i->md, target.get());
    ids.push_back(i->ItemID());
    ASSERT_TRUE(target->GetFinItemListByEntryID(i->Entry()->EntryID));
    EXPECT_GE(target->GetFinItemListByEntryID(i->Entry()->EntryID)->IndexOf(i), 0);
  });
  EXPECT_EQ(ids, (std::vector<std::int32_t>{41, 42, 43}));
  EXPECT_EQ(target->LastItemID, 43);
  TFinItem* restored = target->Get(0);
  const TSharesList* owners = TFinItem::FindItemOwners(restored);
  ASSERT_TRUE(owners);
  ASSERT_EQ(owners->Count(), 1);
  EXPECT_EQ(owners->Get(0)->Party, patp);
  // Without a matching party nothing comes over; an index without a model raises.
  auto none = f.NewModel("");
  TCurrentModelGuard cm2(none.get());
  none->RestoreFinItemsFromCopySolution(1);
  EXPECT_EQ(none->Count(), 0);
  EXPECT_THROW(none->RestoreFinItemsFromCopySolution(5), Exception);
}

TEST(SavedValues, RatesRestoreAndAnAbsentSaveEmptiesThem) {
  PlanFixture f;
  TModelData& md = *f.Model;
  md.SetCGRATE(2030, 0.75);
  md.SetInflRateByYear(2030, 0.03);
  md.SetGovInflRateByYear(2030, 0.04);
  md.SaveOldCGRates();
  md.SaveInflRates();
  md.SaveGovInflRates();
  md.SetCGRATE(2030, 0.25);
  md.SetInflRateByYear(2030, 0.05);
  md.SetGovInflRateByYear(2030, 0.06);
  md.RestoreOldCGRates();
  md.RestoreInflRates();
  md.RestoreGovInflRates();
  EXPECT_DOUBLE_EQ(md.GetCGRATE(2030), 0.75);
  EXPECT_DOUBLE_EQ(md.InflRate().GetItemV(2030), 0.03);
  EXPECT_DOUBLE_EQ(md.GovInflRate().GetItemV(2030), 0.04);
  EXPECT_FALSE(md.SpecProps.Values("OldCGRateOverTime").empty());  // a restore keeps the saved key

  auto fresh = f.NewModel("");
  fresh->SetCGRATE(2030, 0.75);
  fresh->SetInflRateByYear(2030, 0.03);
  fresh->RestoreOldCGRates();
  fresh->RestoreInflRates();
  EXPECT_DOUBLE_EQ(fresh->GetCGRATE(2030), fresh->CGRATE());
  EXPECT_EQ(fresh->CGRATEOverTime().Count(), 0);
  EXPECT_DOUBLE_EQ(fresh->InflRate().GetItemV(2030), 0);
}

TEST(SavedValues, TaxBracketAndOASOptionWhateverTheLocale) {
  PlanFixture f;
  TModelData& md = *f.Model;
  // A locale with a decimal comma, where the platform has one: the saved text keeps ".".
  const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
  for (const char* l : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
    if (std::setlocale(LC_ALL, l)) break;
  struct TLocale {
    std::string old;
    ~TLocale() { std::setlocale(LC_ALL, old.c_str()); }
  } restore{oldLocale};

  f.Paul->SetTaxVal(TAX_OPTINCWDAUTO, 1);
  f.Paul->TaxBracketIndex = 3;
  f.Paul->SetTaxVal(TAX_OPTOASWDAUTO, 0.5);
  md.SaveOldTaxBracket(f.Paul);
  EXPECT_EQ(md.SpecProps.Values("OLDTAXBR2"), "3");
  EXPECT_EQ(md.SpecProps.Values("OLDOASOPT2"), "0.5");
  f.Paul->TaxBracketIndex = 1;
  md.RestoreOldTaxBracket(f.Paul);
  // A bracket turns the optimised-income withdrawals on and the OAS option off.
  EXPECT_EQ(f.Paul->TaxBracketIndex, 3);
  EXPECT_EQ(f.Paul->GetTaxVal(TAX_OPTINCWDAUTO), 1);
  EXPECT_EQ(f.Paul->GetTaxVal(TAX_OPTOASWDAUTO), 0);

  // Optimised-income withdrawals off: no bracket key, and the restore turns them off (bracket 0).
  f.Paul->SetTaxVal(TAX_OPTINCWDAUTO, 0);
  f.Paul->SetTaxVal(TAX_OPTOASWDAUTO, 0);
  md.SaveOldTaxBracket(f.Paul);
  EXPECT_EQ(md.SpecProps.IndexOfName("OLDTAXBR2"), -1);
  f.Paul->SetTaxVal(TAX_OPTINCWDAUTO, 1);
  md.RestoreOldTaxBracket(f.Paul);
  EXPECT_EQ(f.Paul->TaxBracketIndex, 0);
  EXPECT_EQ(f.Paul->GetTaxVal(TAX_OPTINCWDAUTO), 0);
  EXPECT_EQ(f.Paul->GetTaxVal(TAX_OPTOASWDAUTO), 0);

  // Text that is not a number restores 0; a comma written by an older locale reads the same.
  md.SpecProps.SetValue("OLDTAXBR3", "x");
  md.SpecProps.SetValue("OLDOASOPT3", "0,5");
  f.Mary->TaxBracketIndex = 2;
  md.RestoreOldTaxBracket(f.Mary);
  EXPECT_EQ(f.Mary->TaxBracketIndex, 0);
  EXPECT_EQ(f.Mary->GetTaxVal(TAX_OPTOASWDAUTO), 1);
  md.SaveOldTaxBracket(nullptr);
  md.RestoreOldTaxBracket(nullptr);
}

TEST(SavedValues, WithdrawalOrdersOfThePartysSources) {
  PlanFixture f;
  // Paul's investment account is an asset source, his retirement income fund a plan source.
  TFinItem* account = zqtest::OwnedItem(f, zqtest::ClassEntry(f, 300, icl::TPortfolioX), f.Paul);
  TFinItem* fund = zqtest::OwnedItem(f, zqtest::ClassEntry(f, 301, icl::TRRIF), f.Paul);
  account->SpecProps().SetValue("RRSPAUTOWDORD", "1");
  fund->SpecProps().SetValue("AUTOWDORD", "2");
  f.Model->SaveOldAutoWithdrawalsOrder(f.Paul);
  account->SpecProps().SetValue("RRSPAUTOWDORD", "5");
  fund->SpecProps().SetValue("AUTOWDORD", "6");
  f.Model->RestoreOldAutoWithdrawalsOrder(f.Paul);
  EXPECT_EQ(account->SpecProps().Values("RRSPAUTOWDORD"), "1");
  EXPECT_EQ(fund->SpecProps().Values("AUTOWDORD"), "2");
  EXPECT_EQ(account->SpecProps().Values("OLD_RRSPAUTOWDORD"), "1");
  f.Model->SaveOldAutoWithdrawalsOrder(nullptr);  // nothing for no party
}

TEST(SavedValues, ClearedNamesTheLastOfAPartyWins) {
  PlanFixture f;
  TCurrentGuard<std::unique_ptr<TStringList>> guard(ClearedNamesList, std::make_unique<TStringList>(true));
  ClearedNamesList->AddObject("a", new TClearedNames(2, "P1", "L1"));
  ClearedNamesList->AddObject("nil", nullptr);
  ClearedNamesList->AddObject("b", new TClearedNames(2, "P2", "L2"));
  ClearedNamesList->AddObject("c", new TClearedNames(3, "M", "N"));
  f.Model->LoadClearedNames();
  EXPECT_EQ(f.Paul->ClearedFirstName(), "P2");
  EXPECT_EQ(f.Paul->ClearedLastName(), "L2");
  EXPECT_EQ(f.Mary->ClearedFirstName(), "M");
}
