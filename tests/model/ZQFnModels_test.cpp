/*
 * Tests the list of models and the binary section it is stored in. SaveBytes runs a list through
 * SaveData and returns the bytes, ReadBytes feeds bytes to ReadData, and Entry lays out a record
 * by hand, so that writing and reading can be checked apart as well as in a round trip. A section
 * is a short header of integers followed by records of fixed size, whose text field packs several
 * tokens behind the name. Further tests cover the older header, confidential lists with enciphered
 * texts, and damaged data, where the reader keeps the sound entries and gives a reason.
 */
#include "model/ZQFnModels.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnBufFile.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;

// The bytes SaveData writes for a list.
std::string SaveBytes(const TModels& list) {
  zqtest::TempDir dir;
  const std::string file = dir.Str() + "/section.bin";
  {
    // The writer lives in its own block and is closed there, so that the file is complete before
    // it is read back.
    TBufWriteFile w(file);
    list.SaveData(w);
    w.Close();
  }
  return zqtest::ReadFileBytes(file);
}

std::unique_ptr<TModels> ReadBytes(const std::string& bytes, bool confidential = false,
                                   const std::string& psw = "", TProduct product = PROD_RJ) {
  auto list = std::make_unique<TModels>("root", "db", "Main");
  // The confidential settings and the password must be in place before ReadData, which needs them
  // to decipher the entries.
  list->isKeepConfidential = confidential;
  list->isKeepConfidentialEncrypted = confidential;
  list->KeepConfidentialPsw = psw;
  auto f = TBufReadFile::FromBytes(bytes, "section.bin");
  list->ReadData(*f, product);
  // Reading has to use up the whole section unless it gives a reason for stopping; leftover bytes
  // without one would mean that the reader lost its place.
  EXPECT_TRUE(f->Eof() || !list->ReadFailure().empty());
  return list;
}

using zqtest::Int32;

// A model entry laid out by hand: text field, description and the fixed fields.
std::string Entry(const std::string& text, const std::string& description = "",
                  std::int32_t fileNo = 0) {
  // Starts with zeros, so fields that are not set read as 0. Both texts carry their length in the
  // byte in front: the tokens at offset 0, the description at 201, which leaves 200 bytes for the
  // tokens.
  std::string e(MODEL_ENTRY_SIZE, '\0');
  e[0] = char(text.size());
  e.replace(1, text.size(), text);
  e[201] = char(description.size());
  e.replace(202, description.size(), description);
  e.replace(460, 4, Int32(fileNo));
  return e;
}

// Gives each field a value that depends on i, so that a swapped field or entry shows up. Negative
// flags, a party of -1 and import UIDs close to the 32-bit limit are included; the half day in
// LastEdit is exact in binary, so it can be compared for equality.
void Fill(TModelInfoRec& r, int i) {
  r.Uid = 0x01020304u + std::uint32_t(i);
  r.Name = "Plan " + std::to_string(i);
  r.Description = "Description " + std::to_string(i);
  r.FileNo = i;
  r.CopiedFrom = i - 1;
  r.Needs = TNeeds(i % 8);
  r.Party = i == 2 ? -1 : 300 + i;
  r.Dirty = i % 2 == 1;
  r.LastEdit = 45425.5 + i;
  r.LastEntry = 1000 + i;
  r.TaxOpt = 64 | i;
  r.SplitPensionStartYear = 2030 + i;
  r.Flags = -7 * i;
  r.IMPORTUID = 0xFFFFFFF0u + std::uint32_t(i);
  for (std::size_t k = 0; k < r.Data.size(); ++k) r.Data[k] = std::uint8_t(k * 3 + std::size_t(i));
}

// Leaves the name out, because a confidential list shows a placeholder there and keeps the real
// one in SavedName. The caller compares both.
void ExpectSameStored(const TModelInfoRec& a, const TModelInfoRec& b) {
  EXPECT_EQ(a.Uid, b.Uid);
  EXPECT_EQ(a.Description, b.Description);
  EXPECT_EQ(a.FileNo, b.FileNo);
  EXPECT_EQ(a.CopiedFrom, b.CopiedFrom);
  EXPECT_EQ(a.Needs, b.Needs);
  EXPECT_EQ(a.Party, b.Party);
  EXPECT_EQ(a.Dirty, b.Dirty);
  EXPECT_EQ(a.LastEdit, b.LastEdit);
  EXPECT_EQ(a.LastEntry, b.LastEntry);
  EXPECT_EQ(a.TaxOpt, b.TaxOpt);
  EXPECT_EQ(a.SplitPensionStartYear, b.SplitPensionStartYear);
  EXPECT_EQ(a.Flags, b.Flags);
  EXPECT_EQ(a.IMPORTUID, b.IMPORTUID);
  EXPECT_EQ(a.Data, b.Data);
}

TEST(TModels, CreateAddsDelimitersAndStartsEmpty) {
  TModels a("C:\\Data", "KXdb_1_db", "Needs");
  EXPECT_EQ(a.RootDir(), "C:\\Data\\");
  EXPECT_EQ(a.DbDir(), "KXdb_1_db\\");
  EXPECT_EQ(a.Prefix(), "Needs");
  EXPECT_EQ(a.Index, -1);
  EXPECT_EQ(a.DefIndex, -1);
  EXPECT_EQ(a.IVIndex, 0);
  EXPECT_EQ(a.Count(), 0);
  TModels b("", "x/", "Main");
  EXPECT_EQ(b.RootDir(), "");
  EXPECT_EQ(b.DbDir(), "x/");
  EXPECT_THROW(b.Get(0), EListError);
}

TEST(TModels, EntryBytesSitAtTheirOffsets) {
  TModels list("r", "d", "Main");
  list.DefIndex = 3;
  list.IVIndex = 5;
  auto rec = std::make_unique<TModelInfoRec>();
  Fill(*rec, 1);
  rec->Uid = 224;  // base 224: a blank and the byte 33
  rec->IMPORTUID = 0;
  // The three times are kept in the first twelve bytes of Data, which starts at offset 496. They
  // overwrite what Fill put there, and the first byte still from Fill is Data[12] at offset 508,
  // with the value 12 * 3 + 1 = 37.
  rec->SetDtsCreated(0x11223344);
  rec->SetDtsSynched(7);
  rec->SetDtsNeedSynch(0xFFFFFFFF);
  list.Append(std::move(rec));
  const std::string b = SaveBytes(list);
  ASSERT_EQ(b.size(), 16u + MODEL_ENTRY_SIZE);
  // The header is the default index, the marker -1, IVIndex and the count. Index itself is not
  // stored.
  EXPECT_EQ(b.substr(0, 16), Int32(3) + Int32(-1) + Int32(5) + Int32(1));
  const std::string e = b.substr(16);
  // UIDs are written with the lowest digit first and 32 added to each digit: 224 is 0 + 1 * 224,
  // hence a blank and then an exclamation mark. The literal is split because a hex escape would
  // otherwise swallow the digits after it.
  const std::string text = "Plan 1\x01 !\x01" "2031\x01-7\x01 ";
  EXPECT_EQ(std::uint8_t(e[0]), text.size());
  EXPECT_EQ(e.substr(1, text.size()), text);
  EXPECT_EQ(std::uint8_t(e[201]), 13);
  EXPECT_EQ(e.substr(202, 13), "Description 1");
  EXPECT_EQ(e.substr(460, 4), Int32(1));
  EXPECT_EQ(e.substr(464, 4), Int32(0));
  EXPECT_EQ(std::uint8_t(e[468]), 1);
  EXPECT_EQ(e.substr(472, 4), Int32(301));
  EXPECT_EQ(std::uint8_t(e[476]), 1);
  double d;
  std::memcpy(&d, e.data() + 480, 8);
  EXPECT_EQ(d, 45426.5);
  EXPECT_EQ(e.substr(488, 4), Int32(1001));
  EXPECT_EQ(e.substr(492, 4), Int32(65));
  EXPECT_EQ(e.substr(496, 4), Int32(0x11223344));
  EXPECT_EQ(e.substr(500, 4), Int32(7));
  // All bits set, so the largest unsigned time compares equal to the integer -1.
  EXPECT_EQ(e.substr(504, 4), Int32(-1));
  EXPECT_EQ(std::uint8_t(e[508]), std::uint8_t(12 * 3 + 1));
  // Everything between the fields is zero.
  for (int ofs : {457, 458, 459, 469, 470, 471, 477, 478, 479, 578, 579}) {
    SCOPED_TRACE(ofs);
    EXPECT_EQ(e[std::size_t(ofs)], '\0');
  }
  // The rest of the text field, up to the description's length byte at 201, must be zero and hold
  // no stray memory.
  for (std::size_t k = 1 + text.size(); k < 201; ++k) ASSERT_EQ(e[k], '\0') << k;
}

TEST(TModels, SectionRoundTripsFieldForField) {
  for (bool confidential : {false, true}) {
    SCOPED_TRACE(confidential);
    TModels list("r", "d", "Needs");
    list.DefIndex = 2;
    list.IVIndex = 1;
    list.isKeepConfidential = confidential;
    list.KeepConfidentialPsw = "s3cret";
    for (int i = 1; i <= 4; ++i) {
      auto r = std::make_unique<TModelInfoRec>();
      Fill(*r, i);
      if (confidential) r->SavedName = r->Name;  // as a confidential list reads them
      list.Append(std::move(r));
    }
    const std::string bytes = SaveBytes(list);
    ASSERT_EQ(bytes.size(), 16u + 4 * MODEL_ENTRY_SIZE);
    // One check for both modes: the plain text must be absent exactly when the list is
    // confidential.
    EXPECT_EQ(bytes.find("Plan 1") == std::string::npos, confidential);
    EXPECT_EQ(bytes.find("Description 1") == std::string::npos, confidential);

    auto back = ReadBytes(bytes, confidential, "s3cret");
    EXPECT_EQ(back->ReadFailure(), "");
    ASSERT_EQ(back->Count(), 4);
    EXPECT_EQ(back->DefIndex, 2);
    // Index is not in the section; reading sets it to the default index.
    EXPECT_EQ(back->Index, 2);
    EXPECT_EQ(back->IVIndex, 1);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      ExpectSameStored(*back->Get(i), *list.Get(i));
      EXPECT_EQ(back->Get(i)->SavedName, list.Get(i)->Name);
      // Positions count from 0 and the placeholders from 1, so the first entry is shown as
      // solution 1.
      EXPECT_EQ(back->Get(i)->Name,
                confidential ? "*Solution #" + std::to_string(i + 1) + "*" : list.Get(i)->Name);
    }
    // Saving what was read stores the real names again.
    if (confidential) {
      auto again = ReadBytes(SaveBytes(*back), true, "s3cret");
      ASSERT_EQ(again->Count(), 4);
      EXPECT_EQ(again->Get(3)->SavedName, "Plan 4");
    }
  }
}

TEST(TModels, EmptyListAndOldSection) {
  TModels empty("r", "d", "Main");
  const std::string bytes = SaveBytes(empty);
  EXPECT_EQ(bytes, Int32(-1) + Int32(-1) + Int32(0) + Int32(0));
  auto back = ReadBytes(bytes);
  EXPECT_EQ(back->Count(), 0);
  EXPECT_EQ(back->DefIndex, 0);  // a negative default index becomes 0
  EXPECT_EQ(back->Index, 0);

  // An older section has no marker: the second integer is the count and IVIndex is 0.
  const std::string old = Int32(1) + Int32(2) + Entry("A\x01!") + Entry("B\x01\"", "d", 4);
  auto list = ReadBytes(old);
  EXPECT_EQ(list->ReadFailure(), "");
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->DefIndex, 1);
  EXPECT_EQ(list->IVIndex, 0);
  EXPECT_EQ(list->Get(0)->Name, "A");
  EXPECT_EQ(list->Get(0)->Uid, 1u);
  EXPECT_EQ(list->Get(1)->Uid, 2u);
  EXPECT_EQ(list->Get(1)->Description, "d");
  EXPECT_EQ(list->Get(1)->FileNo, 4);

  // A count below 1 reads nothing.
  EXPECT_EQ(ReadBytes(Int32(0) + Int32(-1) + Int32(0) + Int32(-3))->Count(), 0);
}

TEST(TModels, TextFieldTokens) {
  struct Case {
    const char* what;
    std::string text;
    TProduct product;
    std::string name;
    std::int32_t split, flags;
    bool newUid, newImport;
    std::uint32_t importUid;
  };
  // Tokens follow the name in a fixed order: UID, split year, flags, import UID. Numbers that
  // can't be read become 0. A missing or zero UID is replaced by a new one, while a missing import
  // UID is made only for PROD_KX and stays 0 for PROD_RJ.
  const Case cases[] = {
      {"all tokens", "Plan\x01!\x01" "2030\x01" "5\x01\"", PROD_KX, "Plan", 2030, 5, false, false, 2},
      {"bad numbers", "Plan\x01!\x01x\x01" "9z\x01\"", PROD_RJ, "Plan", 0, 0, false, false, 2},
      {"name only, personal plan", "Only", PROD_KX, "Only", 0, 0, true, true, 0},
      {"name only, corporate plan", "Only", PROD_RJ, "Only", 0, 0, true, false, 0},
      {"uid 0 is a blank", "P\x01 \x01\x01\x01 ", PROD_GQ, "P", 0, 0, true, false, 0},
      {"long name is cut", std::string(90, 'n') + "\x01!", PROD_RJ, std::string(80, 'n'), 0, 0,
       false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = ReadBytes(Int32(0) + Int32(1) + Entry(c.text), false, "", c.product);
    ASSERT_EQ(list->Count(), 1);
    const TModelInfoRec& r = *list->Get(0);
    EXPECT_EQ(r.Name, c.name);
    EXPECT_EQ(r.SplitPensionStartYear, c.split);
    EXPECT_EQ(r.Flags, c.flags);
    if (c.newUid) {
      // New UIDs are random, so only their range is checked: read as signed, their size is at
      // least 1000. Widening to 64 bits first lets abs handle the lowest 32-bit value too.
      EXPECT_GE(std::abs(std::int64_t(std::int32_t(r.Uid))), 1000);
    } else {
      EXPECT_EQ(r.Uid, 1u);
    }
    if (c.newImport) {
      EXPECT_GE(std::abs(std::int64_t(std::int32_t(r.IMPORTUID))), 1000);
    } else {
      EXPECT_EQ(r.IMPORTUID, c.importUid);
    }
  }
}

TEST(TModels, WritingCutsAndCleansTheName) {
  TModels list("r", "d", "Main");
  const int i = list.Add(std::string(100, 'x') + "tail", 0, NEEDS_KX_L, 7);
  EXPECT_EQ(list.Get(i)->Name.size(), 80u);
  EXPECT_EQ(list.Get(i)->CopiedFrom, 0);
  EXPECT_EQ(list.Get(i)->Party, 7);
  list.Get(i)->Uid = 0;
  list.Get(i)->Name = "a\x01" "b";  // the separator would shift the tokens after the name
  const std::string bytes = SaveBytes(list);
  // The separator in the name has become a blank. The length byte is 11: three for the name, four
  // separators and one for each of the four tokens, where both zero UIDs are written as a blank.
  EXPECT_EQ(bytes.substr(16, 1 + 11), std::string("\x0b" "a b\x01 \x01" "0\x01" "0\x01 "));
  auto back = ReadBytes(bytes);
  EXPECT_EQ(back->Get(0)->Name, "a b");
  EXPECT_EQ(back->Get(0)->Flags, 0);
}

TEST(TModels, ConfidentialDescriptionMustFitOnceEnciphered) {
  EXPECT_EQ(TModels::MaxConfidentialDescriptionLength(), 157);
  TModels list("r", "d", "Main");
  list.isKeepConfidential = true;
  list.KeepConfidentialPsw = "pw";
  list.Add("Plan", -1, NEEDS_NONE, 0);
  // Exactly at the limit, so it has to survive the round trip; one character more, below, must be
  // refused and not cut, since a cut cipher text could not be deciphered.
  list.Get(0)->Description = std::string(157, 'd');
  auto back = ReadBytes(SaveBytes(list), true, "pw");
  EXPECT_EQ(back->Get(0)->Description, std::string(157, 'd'));

  list.Get(0)->Description = std::string(158, 'd');
  zqtest::TempDir dir;
  TBufWriteFile w(dir.Str() + "/s.bin");
  EXPECT_THROW(list.SaveData(w), EModelFieldTooLong);
  EXPECT_EQ(w.Position(), 0);  // nothing of the section was written
}

TEST(TModels, DamagedEntriesEndTheListAndSayWhy) {
  TModels list("r", "d", "Main");
  list.isKeepConfidential = true;
  list.KeepConfidentialPsw = "right";
  for (int i = 1; i <= 3; ++i) list.Add("Plan " + std::to_string(i), -1, NEEDS_NONE, 0);
  const std::string good = SaveBytes(list);
  // A header of 16 bytes that announces two entries, with the first one sound. The second is
  // damaged two lines below.
  std::string badText = Int32(0) + Int32(-1) + Int32(0) + Int32(2) + Entry("A\x01!");
  badText += Entry("B");
  // The field has room for 200 bytes after its length byte, so 201 is the smallest length that
  // cannot be right.
  badText[16 + MODEL_ENTRY_SIZE] = char(201);  // the text field's length byte of entry 2

  struct Case {
    const char* what;
    std::string bytes;
    std::string psw;
    int kept;
    const char* why;
  };
  // The header takes 16 bytes and an entry 580, so entry 2 starts at 596, the offset in the first
  // message. In the second case the count at offset 12 is raised to 1000 while only three entries
  // follow: those three are kept and entry 4 is named.
  const Case cases[] = {
      {"ends inside entry 2", good.substr(0, 16 + MODEL_ENTRY_SIZE + 100), "right", 1,
       "entry 2 at offset 596 passes the end"},
      {"count too large", good.substr(0, 12) + Int32(1000) + good.substr(16), "right", 3,
       "holds 1000 entries, but entry 4"},
      {"wrong password", good, "wrong", 0, "does not decipher"},
      {"text field too long", badText, "", 1, "text field of 201 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case with an empty password holds a plain section, so it is read without deciphering.
    const bool confidential = !c.psw.empty();
    auto back = ReadBytes(c.bytes, confidential, c.psw);
    EXPECT_EQ(back->Count(), c.kept);
    EXPECT_NE(back->ReadFailure().find(c.why), std::string::npos) << back->ReadFailure();
  }
  // The integers in front of the entries are not optional.
  auto f = TBufReadFile::FromBytes(Int32(0) + Int32(-1) + Int32(0), "short");
  TModels l("r", "d", "Main");
  EXPECT_THROW(l.ReadData(*f, PROD_KX), EBufReadError);
}

}  // namespace
