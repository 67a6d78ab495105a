// Fuzz target of the plan-database list of models (TModels::ReadData) on its own: the first byte
// chooses the list's settings (bit 0 confidential, bit 1 enciphered, bits 2-3 the product), the rest
// is the section's bytes. The reader reads the entries or stops with its failure text; every error
// is one of the library's, and nothing is read outside the input. A list read whole is written
// (when its fields can be stored) and read back: every field comes back, and a second round trip
// changes nothing. The enciphered fields read through a file key, as the header reads them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnDecl.h"
#include "fuzz/FuzzScratch.h"
#include "foundation/ZQLibraryInit.h"
#include "foundation/ZQfnCryptUtils2.h"
#include "model/ZQFnModels.h"

namespace {

using namespace zq;

// A folder in memory where the system has one (/dev/shm), so that the writes cost no disk.
const std::string& Folder() {
  static const std::string folder = [] {
    return zqfuzz::ScratchFolder("zqfuzz-models").string() + "/";
  }();
  return folder;
}

std::unique_ptr<TModels> NewList(int flags) {
  auto l = std::make_unique<TModels>("", "", "M");
  l->isKeepConfidential = (flags & 1) != 0;
  l->isKeepConfidentialEncrypted = (flags & 2) != 0;
  l->KeepConfidentialPsw = "fuzz";
  return l;
}

// Writes the list and reads it back into a new list; null when a field cannot be stored.
std::unique_ptr<TModels> RoundTrip(const TModels& l, int flags, TProduct product) {
  const std::string file = Folder() + "Models.dat";
  try {
    TBufWriteFile w(file);
    l.SaveData(w);
    w.Close();
  } catch (const EModelFieldTooLong&) {
    return nullptr;
  }
  // What was written is enciphered when the list is confidential.
  auto back = NewList((flags & 1) ? 3 : 0);
  TBufReadFile f(file);
  back->ReadData(f, product);
  if (!back->ReadFailure().empty() || back->Count() != l.Count() || f.Remaining() != 0) std::abort();
  return back;
}

void SameFields(const TModels& a, const TModels& b, bool texts) {
  if (a.DefIndex != b.DefIndex || a.IVIndex != b.IVIndex) std::abort();
  for (int i = 0; i < a.Count(); ++i) {
    const TModelInfoRec& x = *a.Get(i);
    const TModelInfoRec& y = *b.Get(i);
    if (x.Uid != y.Uid || x.FileNo != y.FileNo || x.CopiedFrom != y.CopiedFrom || x.Needs != y.Needs ||
        x.Party != y.Party || x.Dirty != y.Dirty || std::memcmp(&x.LastEdit, &y.LastEdit, sizeof x.LastEdit) != 0 ||
        x.LastEntry != y.LastEntry || x.TaxOpt != y.TaxOpt || x.SplitPensionStartYear != y.SplitPensionStartYear ||
        x.Flags != y.Flags || x.IMPORTUID != y.IMPORTUID || x.Data != y.Data)
      std::abort();
    if (texts && (x.Name != y.Name || x.SavedName != y.SavedName || x.Description != y.Description)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unique_ptr<LibraryInit> library;
  if (ProdConsts[PROD_KX].NAME.empty() && !library) library = std::make_unique<LibraryInit>(ProgramUnits());
  if (size == 0) return 0;
  static const TPswFileKey fileKey(MakeModelsConfidentialKey("fuzz"));
  const TPswFileKeyScope scope(fileKey);
  static const TProduct products[] = {PROD_KX, PROD_RJ, PROD_GQ, PROD_KXUS};
  const int flags = data[0] & 3;
  const TProduct product = products[(data[0] >> 2) & 3];
  auto f = TBufReadFile::FromBytes(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), "Models.dat");
  auto list = NewList(flags);
  try {
    list->ReadData(*f, product);
  } catch (const Exception&) {
    return 0;  // the section ends inside a count
  }
  if (!list->ReadFailure().empty() || list->Count() == 0) return 0;
  try {
    auto once = RoundTrip(*list, flags, product);
    if (!once) return 0;
    SameFields(*list, *once, false);
    auto twice = RoundTrip(*once, flags, product);
    if (!twice) std::abort();  // what was stored once can be stored again
    SameFields(*once, *twice, true);
  } catch (const Exception&) {
    std::abort();  // the list's own file must read back
  }
  return 0;
}
