#pragma once
// Shared helpers of the portfolio tests: a fixture that starts and ends every test with empty global
// lists, small builders of classes and allocations, and a writer of the portfolio files' layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnDecl.h"
#include "portfolio/ZQPTTools.h"

namespace zqtest {

class PortfolioTest : public ::testing::Test {
protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  static void Reset() {
    zq::FreeAllocationLists();
    zq::CreateAllocationLists();
    zq::LibNAVPeriod.fill(0);
    zq::LibStDPeriod.fill(0);
    zq::PendingAllocUses.clear();
    zq::StochasticRun = false;
    zq::StochasticMode = 0;
    zq::StochasticStD = 0;
  }

  static zq::TPortAllocation* AddAlloc(zq::TPortAllocList& list, std::uint32_t uid, const std::string& name,
                                       zq::TPortAllocType kind, const std::string& alloc = "") {
    auto a = std::make_unique<zq::TPortAllocation>();
    a->UID = uid;
    a->Name = name;
    a->AllocType = kind;
    a->Alloc = alloc;
    zq::TPortAllocation* p = a.get();
    list.Add(std::move(a));
    return p;
  }

  // A standalone allocation of a kind and text (not in any list).
  static std::unique_ptr<zq::TPortAllocation> Alloc(zq::TPortAllocType kind, const std::string& text) {
    auto a = std::make_unique<zq::TPortAllocation>();
    a->UID = 0;
    a->AllocType = kind;
    a->Alloc = text;
    return a;
  }

  static zq::TPASMAClass* AddSMAClass(const std::string& text) {
    auto c = std::make_unique<zq::TPASMAClass>();
    c->SetAsString(text);
    zq::TPASMAClass* p = c.get();
    zq::SMAClassList->AddObject(p->Order, c.release());
    return p;
  }

  static zq::TAssetSubClass* AddDtl(std::uint32_t uid, int classInd, int subClassInd, zq::TGeo geo = zq::GEO_CA) {
    auto c = std::make_unique<zq::TAssetSubClass>();
    c->UID = uid;
    c->Order = zq::IntToStrZeroPad(int(uid), 4);
    c->ClassInd = std::uint8_t(classInd);
    c->SubClassInd = subClassInd;
    c->Geo = geo;
    zq::TAssetSubClass* p = c.get();
    zq::DtlSubClassList->AddObject(p->Order, c.release());
    return p;
  }

  static zq::TLibAssetSubClass* AddLib(int ind, int classInd, zq::TGeoVals geo = {100, 0, 0, 0},
                                       zq::TAclIncType inc = zq::ALCINC_INT) {
    auto c = std::make_unique<zq::TLibAssetSubClass>();
    c->Ind = ind;
    c->ClassInd = std::uint8_t(classInd);
    c->GeoAr = geo;
    c->IncType = inc;
    zq::TLibAssetSubClass* p = c.get();
    zq::LibSubClassList->AddObject(p->Order, c.release());
    return p;
  }

  // The 34 headers of the built-in rows (as every detailed load builds them); empties the detailed
  // lists, so it comes before the sub-classes of a test.
  static void BuildHeaders() {
    zq::LoadDetailedPortfolios("/nonexistent-zq-test/PortfolioDetailed.dat", false);
    zq::DtlAllocList->Clear();
  }
};

// Builds the bytes of a portfolio or user file with the primitives of the buffered files.
class FileBytes {
public:
  FileBytes& Int(std::int32_t v) {
    for (int i = 0; i < 4; ++i) fBytes += char(std::uint32_t(v) >> (8 * i) & 0xFF);
    return *this;
  }
  FileBytes& Str(const std::string& s) {
    Int(std::int32_t(s.size()));
    fBytes += s;
    return *this;
  }
  // An Int count and the texts.
  FileBytes& List(std::initializer_list<std::string> items) {
    Int(std::int32_t(items.size()));
    for (const std::string& s : items) Str(s);
    return *this;
  }
  FileBytes& Raw(const std::string& bytes) {
    fBytes += bytes;
    return *this;
  }
  // The first n bytes.
  FileBytes Cut(std::size_t n) const { return FileBytes().Raw(fBytes.substr(0, n)); }
  // Header text and version, as every portfolio file begins.
  FileBytes& Head(std::int32_t version) { return Str("Portfolio file").Int(version); }
  const std::string& Bytes() const { return fBytes; }
  std::size_t Size() const { return fBytes.size(); }

private:
  std::string fBytes;
};

}  // namespace zqtest
