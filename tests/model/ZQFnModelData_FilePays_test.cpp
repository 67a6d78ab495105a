// The pays of the model file as the reader takes them straight from the loaded bytes: every field
// and flag comes back, a text ends at its first zero byte, and a pay record that is cut or whose
// payer count runs past the items block is refused as the field reader refuses it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;
using zqtest::ReadFileBytes;
using zqtest::TempDir;
using zqtest::WriteFileBytes;

std::int32_t PayFileInt(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(std::uint8_t(b[at + std::size_t(i)])) << (8 * i);
  return std::int32_t(v);
}
void PutPayFileInt(std::string& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = char(std::uint32_t(v) >> (8 * i));
}
// The offset of the pay record whose nominal value is v (its first field).
std::size_t PayRecordAt(const std::string& b, double v) {
  char bytes[8];
  std::memcpy(bytes, &v, 8);
  const std::size_t at = b.find(std::string(bytes, 8));
  EXPECT_NE(at, std::string::npos);
  return at;
}

class ModelFilePays : public ::testing::Test {
protected:
  TempDir dir;
  std::string path = dir.Str() + "/FinItems.dat";
  PlanFixture f{PROD_KX, path};

  // One item with three pays: 2024 with a text holding a zero byte, the high flag 9, rule 3 at
  // 2.5 and payers Paul, nobody and an ID no participant has; 2025 with no payers and a text longer
  // than a short one; 2026, a plain one.
  void SetUp() override {
    TFinItem* fi = f.NewItem(100);
    TPay* p = f.AddPay(fi, 2024, 1234.5, {{f.Paul, 50}, {nullptr, 30}});
    p->SetProps(std::string("1,2\0hidden", 10));
    p->Flags.Include(PAY_09);
    p->Flags.Exclude(PAY_ENABLED);
    p->SetRuleNo(3);
    p->SetRuleVal(2.5);
    auto stray = std::make_unique<TParticipant>();
    stray->ID = 4242;
    p->AddShare(stray.get(), 20);
    TPay* q = f.AddPay(fi, 2025, 2345.5);
    q->SetProps("a text of the pay that is longer than fifteen characters");
    f.AddPay(fi, 2026, 3456.5, {{f.Mary, 100}});
    ASSERT_EQ(f.Model->Save(), TModelData::TSaveResult::Saved);
    p->Clear();  // the stray participant goes with this scope
  }
};

TEST_F(ModelFilePays, EveryFieldComesBack) {
  auto md = f.NewModel(path);
  md->Load();
  ASSERT_EQ(md->Count(), 1);
  const TPaysList& pays = *md->Get(0)->Pays();
  ASSERT_EQ(pays.Count(), 3);
  const TPay* p = pays[0];
  EXPECT_EQ(p->Year(), 2024);
  EXPECT_EQ(p->NomVal(), 1234.5);
  EXPECT_EQ(p->Props(), "1,2");
  EXPECT_TRUE(p->Flags.Contains(PAY_09));
  EXPECT_FALSE(p->Enabled());
  EXPECT_EQ(p->RuleNo(), 3);
  EXPECT_EQ(p->RuleVal(), 2.5);
  EXPECT_EQ(p->FinItem, md->Get(0));
  ASSERT_EQ(p->Count(), 3);
  EXPECT_EQ(p->Get(0)->Party, md->GetParticipantByID(f.Paul->ID));
  EXPECT_EQ(p->Get(0)->Share, 50);
  EXPECT_EQ(p->Get(1)->Party, nullptr);
  EXPECT_EQ(p->Get(1)->Share, 30);
  EXPECT_EQ(p->Get(2)->Party, nullptr);  // no participant 4242
  EXPECT_EQ(p->Get(2)->Share, 20);
  EXPECT_EQ(pays[1]->Count(), 0);
  EXPECT_EQ(pays[1]->Props(), "a text of the pay that is longer than fifteen characters");
  EXPECT_TRUE(pays[1]->Enabled());
  ASSERT_EQ(pays[2]->Count(), 1);
  EXPECT_EQ(pays[2]->Get(0)->Party, md->GetParticipantByID(f.Mary->ID));
  EXPECT_EQ(pays[2]->GraphType, pays[0]->GraphType);
}

TEST_F(ModelFilePays, CutOrOverlongRecordsAreRefused) {
  const std::string good = ReadFileBytes(path);
  const std::size_t first = PayRecordAt(good, 1234.5);
  const std::size_t payersAt = first + 29 + 10 + 1;  // the fixed fields, the text, the high flags
  ASSERT_EQ(PayFileInt(good, payersAt), 3);
  // Cut at every byte of the three records and their payers: also where the records before the
  // cut were decoded straight from the bytes and the field reader takes over.
  const std::size_t end = PayRecordAt(good, 3456.5) + 29 + 1 + 4 + 12;
  for (std::size_t cut = first; cut < end; ++cut) {
    SCOPED_TRACE(cut);
    WriteFileBytes(path, good.substr(0, cut));
    auto md = f.NewModel(path);
    EXPECT_THROW(md->Load(), Exception);
    EXPECT_EQ(md->Count(), 0);
  }
  // A payer count the rest of the file could hold but the items block cannot.
  std::string b = good;
  const std::int32_t beyondBlock = std::int32_t((good.size() - payersAt - 4) / 12);
  PutPayFileInt(b, payersAt, beyondBlock);
  WriteFileBytes(path, b);
  auto md = f.NewModel(path);
  try {
    md->Load();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("count of payers"), std::string::npos) << e.what();
  }
  EXPECT_EQ(md->Count(), 0);
}

}  // namespace
