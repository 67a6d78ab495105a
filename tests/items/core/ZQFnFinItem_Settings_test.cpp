// The settings text of an item: Name=Value conventions, entry defaults and read-only keys, the
// keys of the item base, manual values, long values and the bank-account holder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemProps.h"
#include "items/core/ZQFnSettingNumbers.h"
#include "model/ZQProjHdr.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

TEST(ItemSettings, NameValueLines) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  TFinItemSplecProps& s = item->SpecProps();
  s.SetValue("Alpha", "1");
  s.SetValue("Beta", "2");
  s.SetValue("Gamma", "3");
  EXPECT_EQ(s.Text(), "Alpha=1\r\nBeta=2\r\nGamma=3\r\n");
  EXPECT_EQ(s.Values("BETA"), "2");
  s.SetValue("beta", "");  // an empty value removes the line
  EXPECT_EQ(s.Text(), "Alpha=1\r\nGamma=3\r\n");
  s.SetValue("ALPHA", "9");  // replaced in place
  EXPECT_EQ(s.Text(), "ALPHA=9\r\nGamma=3\r\n");
  EXPECT_EQ(s.Values("Missing"), "");
}

TEST(ItemSettings, EntryDefaultsAndReadOnlyKeys) {
  PlanFixture fx;
  TEntry* e = fx.AddEntry(200, 0, 2);
  e->SpecProps.Add("_RATE=5");
  e->SpecProps.Add("NAME=x");
  TFinItem* item = fx.NewItem(e);
  EXPECT_EQ(item->SpecProps().Text(), "RATE=5\r\nNAME=x\r\n");
  EXPECT_TRUE(item->SpecPropReadOnly("RATE"));
  EXPECT_FALSE(item->SpecPropReadOnly("NAME"));
  EXPECT_FALSE(item->SpecPropReadOnly("RAT"));
  item->SpecProps().SetValue("RATE", "7");
  item->InitSpecProps();
  EXPECT_EQ(item->SpecProps().Values("RATE"), "5");
}

TEST(ItemSettings, BaseKeysRoundTrip) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  item->FUseParentOwners = true;
  item->FFixedOwner = fx.Mary;
  item->FPay = FP_DIV;
  item->dtUserStart = 45000.5;
  item->FisExclude = true;
  item->UseMaxRate = true;
  item->MaxRate = 4.5;
  item->fContribPercentByYear->PutVal(2025, 12.5);
  item->ItemPayers = std::make_unique<TSharesList>();
  item->ItemPayers->AddShare(fx.Paul, 100);
  item->UidLinks->Add(std::make_unique<TUIDLink>(UIDLINK_Item));
  item->UidLinks->Get(0)->SetItemUid(77);
  item->SetUID(123456);
  item->EncodeSpecProps();
  const TFinItemSplecProps& s = item->SpecProps();
  EXPECT_EQ(s.Values("UID"), IntToStr62(123456, 0));
  EXPECT_EQ(s.Values("UPO"), "1");
  EXPECT_EQ(s.Values("FIXEDOWNER"), "3");
  EXPECT_EQ(s.Values("FPAY"), "1");
  EXPECT_EQ(s.Values("dtUserStart"), "45000.5");
  EXPECT_EQ(s.Values("isExclude"), "1");
  EXPECT_EQ(s.Values("UseMaxRate"), "1");
  EXPECT_EQ(s.Values("MaxRate"), "4.5");
  EXPECT_EQ(s.Values("ContribPercentByYear"), "2025:12.5");
  EXPECT_EQ(s.Values("UIL").substr(0, 2), ";|");

  TFinItem* copy = fx.NewItem(100);
  copy->Assign(item);  // copies the text and decodes it
  EXPECT_EQ(copy->UID(), 123456u);
  EXPECT_TRUE(copy->FUseParentOwners);
  EXPECT_EQ(copy->FFixedOwner, fx.Mary);
  EXPECT_EQ(copy->FPay, FP_DIV);
  EXPECT_DOUBLE_EQ(copy->dtUserStart, 45000.5);
  EXPECT_TRUE(copy->FisExclude);
  EXPECT_TRUE(copy->UseMaxRate);
  EXPECT_DOUBLE_EQ(copy->MaxRate, 4.5);
  EXPECT_DOUBLE_EQ(copy->fContribPercentByYear->GetVal(2025), 12.5);
  ASSERT_NE(copy->ItemPayers, nullptr);
  EXPECT_EQ(copy->ItemPayers->Get(0)->Party, fx.Paul);
  EXPECT_EQ(copy->ExternalItemUID(), 77u);

  // Without a fixed owner or links the keys are absent; defaults of a bare text.
  TFinItem* bare = fx.NewItem(100);
  bare->EncodeSpecProps();
  EXPECT_EQ(bare->SpecProps().IndexOfName("FIXEDOWNER"), -1);
  EXPECT_EQ(bare->SpecProps().IndexOfName("UIL"), -1);
  EXPECT_EQ(bare->SpecProps().IndexOfName("ITEMPAYERS"), -1);
  bare->SpecProps().Clear();
  bare->SpecProps().SetValue("UPO", "x");
  bare->SpecProps().SetValue("MaxRate", "abc");
  bare->DecodeSpecProps();
  EXPECT_EQ(bare->FPay, FP_ENTRY);
  EXPECT_FALSE(bare->FUseParentOwners);
  EXPECT_DOUBLE_EQ(bare->MaxRate, 0);
}

// Numbers of the settings read as the number reader reads them, whether the text is a few plain
// digits (read at once) or anything else; an integer setting out of range takes its default.
TEST(ItemSettings, NumbersReadAsTheNumberReaderReadsThem) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  const char* texts[] = {"0",    "-0",   "+7",  "42",   "999999999999999", "1234567890123456",
                         "-12",  "1.5",  " 3",  "3 ",   "",                "-",
                         "+",    "x1",   "1e2", "0012", "2147483647",      "2147483648",
                         "-2147483648", "-2147483649"};
  for (const char* t : texts) {
    SCOPED_TRACE(std::string("[") + t + "]");
    TStringList& s = item->SpecProps();
    s.Clear();
    s.Add(std::string("MaxRate=") + t);
    s.Add(std::string("isExclude=") + t);
    s.Add(std::string("FIXEDOWNER=") + t);
    item->DecodeSpecProps();
    // A number beyond what a planner enters (1e12 either way) is damage, read as no number.
    const double read = StrToFloatDefDot(t, 0);
    const double want = std::fabs(read) > kSettingNumberLimit ? 0 : read;
    EXPECT_EQ(DamagedSettings(item->SpecProps()).empty(), want == read);
    EXPECT_EQ(item->MaxRate, want);
    EXPECT_EQ(std::signbit(item->MaxRate), std::signbit(want));
    const bool inRange = want >= -2147483648.0 && want <= 2147483647.0;
    EXPECT_EQ(item->FisExclude, inRange && int(want) != 0);
    EXPECT_EQ(item->FFixedOwner, inRange ? fx.Model->GetParticipantByID(int(want)) : nullptr);
  }
}

// Every kind reads its settings after the item base has taken out the numbers no planner enters:
// one not finite or beyond 1e12 either way is damage (of a file damaged or edited by hand), which
// the item reports by the setting's name (in a setting of its own) and reads as a setting without
// that number; every other
// field, numbers within the range and texts alike, reads as before.
TEST(ItemSettings, ANumberNoPlannerEntersIsDamageReportedAndNotRead) {
  const struct {
    const char* Value;
    const char* Kept;  // the setting as the item then reads it ("" when it goes)
  } cases[] = {
      {"5,1e308", "5,"},                      // a tier's rate
      {"5,1e200,7,0.5", "5,,7,0.5"},          // only the damaged field of a list goes
      {"1e308", ""},
      {"-1e308", ""},
      {"1E+13", ""},
      {"99999999999999999999", ""},          // beyond the doubles' integers, within their range
      {"1e400", "1e400"},                     // beyond the doubles: the reader reads no number
      {"1000000000001", ""},
      {"-1000000000001", ""},
      {"INF", "INF"},                         // letters alone are a text, as a name is
      {"Nan", "Nan"},
      {"2024:1e13;2025:7", "2024:;2025:7"},   // the year-value lists
      {"A=1e15|B=2", "A=|B=2"},
      {"1000000000000", "1000000000000"},     // the edge itself
      {"-999999999999", "-999999999999"},
      {"999999999,0.5", "999999999,0.5"},     // a top tier
      {"12.5E3", "12.5E3"},
      {"1e-300", "1e-300"},
      {"0.12345678901234567", "0.12345678901234567"},
      {"Acme 1e5 Ltd", "Acme 1e5 Ltd"},
      {"x1e308", "x1e308"},                   // not a number
      {"PPfVG1wnkYlCU+/2rraJrOYxyCSdgn3vVsjpEQKhxj867", "PPfVG1wnkYlCU+/2rraJrOYxyCSdgn3vVsjpEQKhxj867"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    PlanFixture fx;
    TFinItem* item = fx.NewItem(100);
    TFinItemSplecProps& s = item->SpecProps();
    s.SetValue("Before", "1");
    s.SetValue("X", c.Value);
    s.SetValue("After", "2");
    item->DecodeSpecProps();
    EXPECT_EQ(s.Values("X"), c.Kept);
    const bool damaged = std::string(c.Kept) != c.Value;
    EXPECT_EQ(DamagedSettings(s), damaged ? std::vector<std::string>{"X"} : std::vector<std::string>{});
    EXPECT_EQ(s.Values("Before"), "1");
    EXPECT_EQ(s.Values("After"), "2");
    // The report stays through later reads (and in the file: no kind reads it).
    item->DecodeSpecProps();
    EXPECT_EQ(s.Values(kDamagedNumbersKey), damaged ? "X" : "");
  }
}

TEST(ItemSettings, AnIdentifierThatSpellsANumberIsNoDamage) {
  // Base-62 identifiers can spell a number beyond the range of settings: the item keeps its UID
  // and its links to other items and parties, and the report stays empty.
  const struct {
    const char* Name;
    const char* Value;
  } cases[] = {
      {"UID", "047e22"},
      {"ParticipantUID", "3e15"},
      {"TrustUID", "1E13"},
      {"UIL", ";|2|5|9e14|0|0"},
      {"HASH", "7e99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PlanFixture fx;
    TFinItem* item = fx.NewItem(100);
    TFinItemSplecProps& s = item->SpecProps();
    s.SetValue(c.Name, c.Value);
    s.SetValue("MaxRate", "1e308");
    item->DecodeSpecProps();
    item->EncodeSpecProps();
    item->DecodeSpecProps();
    EXPECT_EQ(s.Values(c.Name), c.Value);
    EXPECT_EQ(DamagedSettings(s), std::vector<std::string>{"MaxRate"}) << "a number is still damage";
    if (std::string(c.Name) == "UID") {
      EXPECT_EQ(item->UID(), std::uint32_t(StrToInt62(c.Value)));
    }
    if (std::string(c.Name) == "UIL") {
      ASSERT_EQ(item->UidLinks->Count(), 1);
      EXPECT_EQ(item->UidLinks->Get(0)->ItemUid(), std::uint32_t(StrToInt62("9e14")));
    }
  }
}

TEST(ItemSettings, UidLinksText) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  item->SpecProps().SetValue("UIL", ";|2|5|7|0|0;;|0|1");
  item->DecodeSpecProps();
  ASSERT_EQ(item->UidLinks->Count(), 2);
  EXPECT_EQ(item->UidLinks->Get(0)->LinkType, UIDLINK_Item);
  EXPECT_EQ(item->UidLinks->Get(0)->ItemUid(), 7u);
  EXPECT_EQ(item->UidLinks->Get(1)->MdUid(), 1u);
  // Decoding again replaces the links.
  item->DecodeSpecProps();
  EXPECT_EQ(item->UidLinks->Count(), 2);
}

TEST(ItemSettings, MissingUidIsDrawnOnceAndKept) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  item->DecodeSpecProps();
  const std::uint32_t uid = item->UID();
  EXPECT_NE(uid, 0u);
  EXPECT_EQ(item->SpecProps().Values("UID"), IntToStr62(uid, 0));
  item->DecodeSpecProps();
  EXPECT_EQ(item->UID(), uid);
  TFinItem* copy = fx.NewItem(100);
  copy->Assign(item);
  EXPECT_EQ(copy->UID(), uid);
  // "0" counts as missing; an item that has a UID keeps it.
  item->SpecProps().SetValue("UID", "0");
  item->DecodeSpecProps();
  EXPECT_EQ(item->UID(), uid);
  TFinItem* other = fx.NewItem(100);
  other->SpecProps().SetValue("UID", "0");
  other->DecodeSpecProps();
  EXPECT_NE(other->UID(), 0u);
  EXPECT_NE(other->UID(), uid);
}

TEST(ItemSettings, ManualValuesWhenTheEntryStoresThem) {
  PlanFixture fx;
  TEntry* e = fx.AddEntry(200, 0, 2);
  e->SpecProps.Add("StoreManualValues=1");
  TFinItem* item = fx.NewItem(e);
  fx.AddPay(item, 2023, 0)->ManualVal = 10.9;
  fx.AddPay(item, 2024, 0)->ManualVal = 0;
  item->DecodeSpecProps();  // takes StoreManualValues from the entry
  EXPECT_TRUE(item->StoreManualValues);
  item->EncodeSpecProps();
  EXPECT_EQ(item->SpecProps().Values("ManualValues"), "2023:10;2024:0;");
  TFinItem* copy = fx.NewItem(e);
  copy->Assign(item);
  EXPECT_DOUBLE_EQ(copy->PayByYear(2023)->ManualVal, 10);
  EXPECT_DOUBLE_EQ(copy->PayByYear(2024)->ManualVal, 0);
  copy->SpecProps().SetValue("ManualValues", "2023:x;bad;2024:7;2099:5;");
  copy->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(copy->PayByYear(2023)->ManualVal, 0);
  EXPECT_DOUBLE_EQ(copy->PayByYear(2024)->ManualVal, 7);
  // An entry that does not store them leaves the key alone.
  TFinItem* plain = fx.NewItem(100);
  fx.AddPay(plain, 2023, 0)->ManualVal = 3;
  plain->EncodeSpecProps();
  EXPECT_EQ(plain->SpecProps().IndexOfName("ManualValues"), -1);
}

TEST(ItemSettings, LongValuesSpanNumberedKeys) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  std::string value;
  for (int i = 0; i < 700; ++i) value += char('a' + i % 26);
  SetLongStrValue(item->SpecProps(), "Notes", value);
  EXPECT_EQ(item->SpecProps()[0].size(), 254u);  // "Notes=" and 248 characters
  EXPECT_GT(item->SpecProps().Count(), 2);
  EXPECT_EQ(GetLongStrValue(item->SpecProps(), "Notes"), value);
  SetLongStrValue(item->SpecProps(), "Notes", "");
  EXPECT_EQ(item->SpecProps().Count(), 0);
}

TEST(ItemSettings, FrenchVariants) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  item->SpecProps().SetValue("Label", "Car");
  ASSERT_NE(FrenchSpecProps, nullptr);
  const int before = FrenchSpecProps->Count();
  FrenchSpecProps->Add("100|Label|Auto");
  FrenchSpecProps->Add("101|Label|Autre");
  item->AfterLoaded();  // French off: nothing
  EXPECT_EQ(item->SpecProps().IndexOfName("FR_Label"), -1);
  EXPECT_EQ(item->GetSpecProp("Label"), "Car");
  {
    TFrenchLanguageGuard fr(true);
    item->AfterLoaded();
    EXPECT_EQ(item->SpecProps().Values("FR_Label"), "Auto");
    EXPECT_EQ(item->GetSpecProp("Label"), "Auto");
    item->SpecProps().SetValue("FR_Label", "");
    EXPECT_EQ(item->GetSpecProp("Label"), "Car");
  }
  while (FrenchSpecProps->Count() > before) FrenchSpecProps->Delete(FrenchSpecProps->Count() - 1);
}

TEST(BankAccountProps, PersonalInformationAndMask) {
  TStringList lines;
  TSPBankAccount acc(&lines);
  acc.BankName = "First Bank";
  acc.SetAccNo("12-345");
  acc.EncodeSpecProps(false);
  EXPECT_EQ(lines.Values("BName"), "First Bank");
  EXPECT_EQ(lines.Values("AccNo"), "12-345");
  acc.EncodeSpecProps(true);
  EXPECT_EQ(lines.Count(), 0);

  // Copying goes through the text form.
  TStringList other;
  TSPBankAccount copy(&other);
  copy.Assign(&acc);
  EXPECT_EQ(copy.BankName, "First Bank");
  EXPECT_EQ(copy.AccNo(), "12-345");
  EXPECT_EQ(acc.SpecProps, &lines);
  EXPECT_EQ(copy.SpecProps, &other);

  // While the open plan database is confidential the number is masked and cannot be written.
  TProjHdr hdr(PROD_KX, "", "", "Models.dat");
  hdr.isKeepConfidential = true;
  {
    TCurrentProjHdrGuard open(&hdr);
    EXPECT_EQ(acc.AccNo(), "************");
    acc.SetAccNo("99");
    EXPECT_EQ(acc.fAccNo, "12-345");
    hdr.isKeepConfidential = false;
    EXPECT_EQ(acc.AccNo(), "12-345");
  }
  EXPECT_EQ(CurrentProjHdr, nullptr);
}

}  // namespace
