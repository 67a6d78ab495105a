// Removing what an import from a linked plan brought into a personal plan, and the small services
// of the model: its folder, its real participants in masking order, the principal dying in a year
// and the text of the inclusion rates.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"

namespace imported_items_test {

using namespace zq;
using zqtest::ClassEntry;
using zqtest::OwnedItem;
using zqtest::PlanFixture;

void LinkTo(TFinItem* Item, TUIDLinkType Kind, std::uint32_t MdUid) {
  auto l = std::make_unique<TUIDLink>(Kind);
  l->SetMdUid(MdUid);
  l->SetItemUid(4242);
  if (!Item->UidLinks) Item->UidLinks = std::make_unique<TUIDLinkList>();
  Item->UidLinks->Add(std::move(l));
}

bool InModel(const TModelData& md, const TFinItem* Item) {
  bool found = false;
  md.ForEachItem([&](TFinItem* fi) { found = found || fi == Item; });
  return found;
}

// A plan that took items over from a corporate plan without "FROMRJ": its source is model UID 1.
struct ImportedPlan {
  PlanFixture fx;
  TFinItem* linkedToSource = nullptr;  // an ordinary item linked to model 1
  TFinItem* linkedElsewhere = nullptr;  // linked to model 2
  TFinItem* participantLink = nullptr;  // a participant link to model 1
  TFinItem* shares = nullptr;           // a corporate-link class, no link at all
  TFinItem* salary = nullptr;           // entry 601 marked "FROMRJ"
  TFinItem* header = nullptr;           // an asset header whose only child was imported
  TFinItem* keptHeader = nullptr;       // an asset header keeping an ordinary child
  TFinItem* ownChild = nullptr;

  ImportedPlan() {
    linkedToSource = fx.NewItem(100);
    LinkTo(linkedToSource, UIDLINK_Item, 1);
    linkedElsewhere = fx.NewItem(100);
    LinkTo(linkedElsewhere, UIDLINK_Item, 2);
    participantLink = fx.NewItem(100);
    LinkTo(participantLink, UIDLINK_Participant, 1);
    shares = OwnedItem(fx, ClassEntry(fx, 6300, icl::TJQShares), fx.Paul);
    salary = OwnedItem(fx, ClassEntry(fx, 601, icl::TIncomeUS), fx.Paul);
    salary->SpecProps().SetValue("FROMRJ", "1");
    LinkTo(salary, UIDLINK_Item, 1);
    header = fx.NewItem(102);
    TFinItem* importedChild = fx.NewItem(100, header);
    importedChild->SpecProps().SetValue("FROMRJ", "1");
    keptHeader = fx.NewItem(102);
    ownChild = fx.NewItem(100, keptHeader);
    fx.Model->SpecProps.SetValue("RJIPSRA_1", "x");
    fx.Model->SpecProps.SetValue("GQIPSSec_1", "y");
    fx.Model->SpecProps.SetValue("FROMNEEDSRJ", "z");
    fx.Model->ModelHasRJLinkedItems = true;
  }
};

TEST(DeleteImportItems, CorporateRemovalTakesModelOneAsTheSourceWithoutALink) {
  ImportedPlan t;
  TModelData& md = *t.fx.Model;
  md.DeleteImportItems(PROD_RJ);
  EXPECT_FALSE(InModel(md, t.linkedToSource));
  EXPECT_FALSE(InModel(md, t.participantLink));
  EXPECT_FALSE(InModel(md, t.shares));
  EXPECT_TRUE(InModel(md, t.linkedElsewhere));
  // The salary stays, without its mark and its links.
  ASSERT_TRUE(InModel(md, t.salary));
  EXPECT_EQ(t.salary->SpecProps().Values("FROMRJ"), "");
  EXPECT_TRUE(!t.salary->UidLinks || t.salary->UidLinks->Count() == 0);
  // A header left without children goes; one with an own child stays.
  EXPECT_FALSE(InModel(md, t.header));
  EXPECT_TRUE(InModel(md, t.keptHeader) && InModel(md, t.ownChild));
  EXPECT_EQ(md.SpecProps.Values("RJIPSRA_1"), "");
  EXPECT_EQ(md.SpecProps.Values("GQIPSSec_1"), "y");
  EXPECT_EQ(md.SpecProps.Values("FROMNEEDSRJ"), "");
  EXPECT_FALSE(md.ModelHasRJLinkedItems);
}

TEST(DeleteImportItems, TrustRemovalKeepsTheCorporateImports) {
  ImportedPlan t;
  TModelData& md = *t.fx.Model;
  TFinItem* settlorLoan = t.fx.NewItem(100);
  settlorLoan->SpecProps().SetValue("SettlorLoanFromGQ", "1");
  md.DeleteImportItems(PROD_GQ);
  EXPECT_FALSE(InModel(md, settlorLoan));
  EXPECT_TRUE(InModel(md, t.shares));
  EXPECT_TRUE(InModel(md, t.header));  // its child is marked from the corporate plan
  EXPECT_FALSE(InModel(md, t.linkedToSource));  // linked to the source (UID 1) all the same
  EXPECT_EQ(md.SpecProps.Values("RJIPSRA_1"), "x");
  EXPECT_EQ(md.SpecProps.Values("GQIPSSec_1"), "");
  EXPECT_FALSE(md.ModelHasGQLinkedItems);
}

// Model 0 would match every link: another product removes nothing.
TEST(DeleteImportItems, AnotherProductRemovesNothing) {
  ImportedPlan t;
  t.fx.Model->DeleteImportItems(PROD_KX);
  EXPECT_TRUE(InModel(*t.fx.Model, t.shares));
  EXPECT_TRUE(InModel(*t.fx.Model, t.linkedElsewhere) && InModel(*t.fx.Model, t.linkedToSource));
  EXPECT_EQ(t.fx.Model->SpecProps.Values("FROMNEEDSRJ"), "z");
}

TEST(ModelFolders, FolderNameAndPathOfTheModelFile) {
  PlanFixture fx;
  struct Case {
    const char* file;
    const char* dir;
    const char* root;
  } cases[] = {
      {"C:\\Plans\\P1\\M3\\FinItems.dat", "M3", "C:\\Plans\\P1\\M3"},
      {"/tmp/plans/M7/FinItems.dat", "M7", "/tmp/plans/M7"},
      {"M3\\FinItems.dat", "M3", "M3"},
      {"FinItems.dat", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto md = fx.NewModel(c.file);
    EXPECT_EQ(md->GetModelDir(), c.dir);
    EXPECT_EQ(md->GetModelRootDir(), c.root);
  }
}

TEST(GetParticipantWithLifeInYear, TheLastPrincipalDyingThatYearElseTheFirst) {
  PlanFixture fx;
  fx.Paul->LifeExp = EncodeDate(2048, 6, 1);
  fx.Mary->LifeExp = EncodeDate(2050, 6, 1);
  EXPECT_EQ(fx.Model->GetParticipantWithLifeInYear(2050), fx.Mary);
  EXPECT_EQ(fx.Model->GetParticipantWithLifeInYear(2049), fx.Paul);
  EXPECT_EQ(fx.Model->GetParticipantWithLifeInYear(2048), fx.Paul);
  fx.Mary->LifeExp = EncodeDate(2048, 6, 1);
  EXPECT_EQ(fx.Model->GetParticipantWithLifeInYear(2048), fx.Mary);
  fx.RemoveBodies();
  fx.Paul->fStatus = fx.Mary->fStatus = 2;
  EXPECT_EQ(fx.Model->GetParticipantWithLifeInYear(2048), nullptr);
}

TEST(PopulateRealParticipantsS, LongestFirstNamesFirstAndRebuiltWhenThePartiesChange) {
  PlanFixture fx;
  fx.Paul->fFirstName = "Al";
  fx.Mary->fFirstName = "Marianne";
  fx.Kid->fFirstName = "Kim";
  fx.Model->PopulateRealParticipantsS();
  const TParticipantList& real = *fx.Model->RealParticipantsS;
  ASSERT_GT(real.Count(), 2);
  for (int k = 1; k < real.Count(); ++k) EXPECT_GE(real.Get(k - 1)->fFirstName.size(), real.Get(k)->fFirstName.size());
  for (int k = 0; k < real.Count(); ++k) EXPECT_NE(real.Get(k), fx.NonParty);
  const int before = real.Count();
  // A participant added later is masked too.
  auto p = std::make_unique<TParticipant>();
  p->ID = 9;
  p->fStatus = 2;
  p->fFirstName = "Maximiliane";
  TParticipant* added = p.get();
  fx.Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
  fx.Model->PopulateRealParticipantsS();
  ASSERT_EQ(fx.Model->RealParticipantsS->Count(), before + 1);
  EXPECT_EQ(fx.Model->RealParticipantsS->Get(0), added);
}

TEST(CGRatesAsString, YearAndRatePairsRoundTrip) {
  PlanFixture fx;
  fx.Model->SetCGRatesAsString("2024:0.5,2026:0.6667");
  EXPECT_EQ(fx.Model->GetCGRatesAsString(), "2024:0.5,2026:0.6667");
  EXPECT_DOUBLE_EQ(fx.Model->GetCGRATE(2027), 0.6667);
  fx.Model->SetCGRatesAsString("2030:x,,:");
  EXPECT_EQ(fx.Model->GetCGRATE(2030), fx.Model->GetCGRATE(2030));  // a damaged text does not raise
}

}  // namespace imported_items_test
