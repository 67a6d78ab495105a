// The balance file and the text dump.
//
// Layout (no signature, no version): DataLastEdit (double), EntryLastEdit (Int), the person-item
// lists Portfolios, EstateWills, CLGItems, CorpValues, the ID list CorpShares, the person-item list
// JVOwnerships, the ID list RDSPs, 11 CDivs and 16 CrdUses person-item lists, then the accounts:
// Int count; per account ShortStr name, Str Accounts, Int year count; per year Int Year, Int count
// of person values (Int PeopleID, Double value each), Int count of item values (Int PeopleID,
// Double value, Int FinItemID each).
//   person-item list: Int count; per line ShortStr text, Int FItemID
//   ID list:          Int count; per element Int FItemID
// A line or element without an item is written with the ID 0, which names no item.
//
// Every count is checked against the bytes left before anything is built from it, and a load
// reads into a fresh balance that replaces the content only when the whole file was read.
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFiles.h"

namespace zq {

namespace {

std::int32_t ItemIdOf(const TFinItem* it) { return it ? it->FItemID : 0; }

void WritePersonItems(TBufWriteFile& W, const TPersonItems& l) {
  W.WriteInt(l.Count());
  for (int i = 0; i < l.Count(); ++i) {
    W.WriteShortStr(l.Strings(i));
    W.WriteInt(ItemIdOf(l.Objects(i)));
  }
}

void WriteIdList(TBufWriteFile& W, const TFinItemList& l) {
  W.WriteInt(l.Count());
  for (const TFinItem* it : l) W.WriteInt(ItemIdOf(it));
}

// Reads a count whose elements take at least minSize bytes each, refusing one that the bytes left
// cannot hold.
std::int32_t ReadCount(TBufReadFile& f, std::int64_t minSize, const char* what) {
  const std::int64_t at = f.Position();
  const std::int32_t n = f.ReadInt();
  if (n < 0 || std::int64_t(n) * minSize > f.Remaining())
    throw EBalanceFileError("Error in file structure " + f.FileName() + ": the count of " + what +
                            " at offset " + std::to_string(at) + " (" + std::to_string(n) +
                            ") exceeds the data");
  return n;
}

TFinItem* ResolveItem(TModelData* md, std::int32_t id) { return md ? md->FindByID(id) : nullptr; }

void ReadPersonItems(TBufReadFile& f, TPersonItems& l, TModelData* md) {
  l.Clear();
  const std::int32_t n = ReadCount(f, 5, "list lines");
  for (std::int32_t i = 0; i < n; ++i) {
    std::string s = f.ReadShortStr();
    const std::int32_t id = f.ReadInt();
    l.AddObject(s, ResolveItem(md, id));
  }
}

void ReadIdList(TBufReadFile& f, TFinItemList& l, TModelData* md) {
  l.Clear();
  const std::int32_t n = ReadCount(f, 4, "list elements");
  for (std::int32_t i = 0; i < n; ++i) l.Add(ResolveItem(md, f.ReadInt()));
}

}  // namespace

void TBalance::Save(const std::string& fname) const {
  const std::string tmpName = ExtractFilePath(fname) + "~" + ExtractFileName(fname);
  WriteWholeBufFile(tmpName, [&](TBufWriteFile& W) {
    W.WriteDateTime(fDataLastEdit);
    W.WriteInt(EntryLastEdit);
    WritePersonItems(W, Portfolios);
    WritePersonItems(W, EstateWills);
    WritePersonItems(W, CLGItems);
    WritePersonItems(W, CorpValues);
    WriteIdList(W, CorpShares);
    WritePersonItems(W, JVOwnerships);
    WriteIdList(W, RDSPs);
    for (const auto& l : CDivs) WritePersonItems(W, l);
    for (const auto& l : CrdUses) WritePersonItems(W, l);
    W.WriteInt(Count());
    for (const auto& line : fLines) {
      const TAccount& a = *line.Account;
      W.WriteShortStr(line.Name);
      W.WriteStr(a.Accounts);
      W.WriteInt(a.Count());
      for (const auto& y : a) {
        W.WriteInt(y->Year);
        W.WriteInt(y->Count());
        for (const auto& v : *y) {
          W.WriteInt(v->PeopleID);
          W.WriteDouble(v->fVal);
        }
        W.WriteInt(y->FICount());
        for (const auto& r : y->FinItemVals) {
          W.WriteInt(r->PeopleID);
          W.WriteDouble(r->fVal);
          W.WriteInt(r->FinItemID);
        }
      }
    }
  });
  if (!RenameFile(tmpName, fname))
    throw EFileError("Cannot put the new balance file in place of \"" + fname + "\"; it is kept as \"" +
                     tmpName + "\"");
}

void TBalance::Load(const std::string& fname, TModelData* amd) {
  std::unique_ptr<TBufReadFile> f;
  try {
    f = std::make_unique<TBufReadFile>(fname, false);
  } catch (...) {
    ClearContent();
    throw;
  }
  Load(*f, amd);
}

void TBalance::Load(TBufReadFile& f, TModelData* amd) {
  TBalance tmp(amd);
  try {
    tmp.fDataLastEdit = f.ReadDateTime();
    tmp.EntryLastEdit = f.ReadInt();
    ReadPersonItems(f, tmp.Portfolios, amd);
    ReadPersonItems(f, tmp.EstateWills, amd);
    ReadPersonItems(f, tmp.CLGItems, amd);
    ReadPersonItems(f, tmp.CorpValues, amd);
    ReadIdList(f, tmp.CorpShares, amd);
    ReadPersonItems(f, tmp.JVOwnerships, amd);
    ReadIdList(f, tmp.RDSPs, amd);
    for (auto& l : tmp.CDivs) ReadPersonItems(f, l, amd);
    for (auto& l : tmp.CrdUses) ReadPersonItems(f, l, amd);
    // An account takes at least 9 bytes (name length, text length, year count), a year 12, a
    // person value 12 and an item value 16.
    const std::int32_t nAcc = ReadCount(f, 9, "accounts");
    for (std::int32_t i = 0; i < nAcc; ++i) {
      std::string name = f.ReadShortStr();
      std::string accounts = f.ReadStr();
      TAccount* a = tmp.Add(name, accounts);
      const std::int32_t nYears = ReadCount(f, 12, "years");
      for (std::int32_t k = 0; k < nYears; ++k) {
        const std::int64_t at = f.Position();
        const std::int32_t year = f.ReadInt();
        if (year < 1 || year > 9999)
          throw EBalanceFileError("Error in file structure " + f.FileName() + ": the year at offset " +
                                  std::to_string(at) + " (" + std::to_string(year) +
                                  ") is not a calendar year");
        TAccountDate* y = a->Add(year);
        const std::int32_t nVals = ReadCount(f, 12, "person values");
        for (std::int32_t v = 0; v < nVals; ++v) {
          const std::int32_t pid = f.ReadInt();
          y->Add(pid, f.ReadDouble());
        }
        const std::int32_t nItems = ReadCount(f, 16, "item values");
        for (std::int32_t v = 0; v < nItems; ++v) {
          const std::int32_t pid = f.ReadInt();
          const double val = f.ReadDouble();
          const std::int32_t itemId = f.ReadInt();
          y->AddFinItem(pid, val, itemId, false, -1);
        }
      }
    }
  } catch (...) {
    ClearContent();
    throw;
  }
  // The whole file was read: take it over.
  md = amd;
  fLines.swap(tmp.fLines);
  fAccountDictionary.swap(tmp.fAccountDictionary);
  fDataLastEdit = tmp.fDataLastEdit;
  EntryLastEdit = tmp.EntryLastEdit;
  auto take = [amd](TPersonItems& dst, TPersonItems& src) {
    std::swap(dst, src);
    dst.md = amd;
  };
  take(Portfolios, tmp.Portfolios);
  take(EstateWills, tmp.EstateWills);
  take(CLGItems, tmp.CLGItems);
  take(CorpValues, tmp.CorpValues);
  take(JVOwnerships, tmp.JVOwnerships);
  for (int k = 0; k < kDivTypeCount; ++k) take(CDivs[std::size_t(k)], tmp.CDivs[std::size_t(k)]);
  for (int k = 0; k < kCrdUseTypeCount; ++k) take(CrdUses[std::size_t(k)], tmp.CrdUses[std::size_t(k)]);
  std::swap(CorpShares, tmp.CorpShares);
  std::swap(RDSPs, tmp.RDSPs);
  // The credit years are prepared after the accounts are in place, so that "CGExempB" is the
  // account read from the file (not a second one beside it) and the CEI credit starts from the
  // file's "GEILeft" of the year before.
  try {
    InitCGCredit(CurYear, 0);
    InitCEICredit(CurYear, 0);
  } catch (...) {
    ClearContent();
    throw;
  }
}

std::string TBalance::PrintText() const {
  std::string out;
  // The accounts the name index holds, in the order of the name list: of two accounts of one
  // name only the one a lookup by that name finds is dumped.
  for (const auto& line : fLines) {
    if (fAccountDictionary.Find(line.Name) != line.Account.get()) continue;
    for (const auto& y : *line.Account)
      for (const auto& v : *y) {
        out += std::to_string(y->Year);
        out += '\t';
        out += std::to_string(v->PeopleID);
        out += '\t';
        out += line.Name;
        out += '\t';
        out += FloatToStrDot(RoundToDecimals(v->fVal, 4));
        out += "\r\n";
      }
  }
  return out;
}

void TBalance::Print(const std::string& aFileName) const { WriteFileAtomic(aFileName, PrintText()); }

}  // namespace zq
