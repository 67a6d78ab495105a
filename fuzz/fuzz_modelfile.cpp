// Fuzz target of the model file reader: the whole input as a model file, read into a model that
// already holds participants, items, to-do entries, messages, a log and the plan-level fields.
// Every failure must be one of the library's own errors and leave the model empty, fields
// included; nothing may be read outside the input.
// A model that reads is saved and read again, which must give as many participants and items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQLibraryInit.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFiles.h"
#include "tests/common/PlanFixture.h"

namespace {

void Fail() { std::abort(); }

// Nothing of the plan the model held nor of the input: no records, none of the fields of the
// first and the share-valuation blocks, no data version.
bool Empty(const zq::TModelData& md) {
  return md.Count() == 0 && md.Participants.Count() == 0 && md.lToDo.empty() && md.Messages.empty() &&
         md.Log.empty() && md.SpecProps.Empty() && md.InflRateOld() == 0 && md.USRate == 0 &&
         md.Share1 == 0 && md.PortCoefs.empty() && md.PortSubCoefs.empty() && md.LastRecalc == 0 &&
         md.LastOpenDate == 0 && !md.ShareByVal && md.ShareVal1 == 0 && md.ShareVal2 == 0 &&
         md.Version() == 0 && md.LastItemID == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  // The replay main starts the library; libFuzzer's own main does not.
  static std::unique_ptr<LibraryInit> library;
  if (ProdConsts[PROD_KX].NAME.empty() && !library) library = std::make_unique<LibraryInit>(ProgramUnits());

  zqtest::PlanFixture f(PROD_KX);
  f.AddFullModel();
  auto in = TBufReadFile::FromBytes(std::string(reinterpret_cast<const char*>(data), size), "FinItems.dat");
  try {
    f.Model->ReadModelData(*in, false);
  } catch (const Exception&) {
    if (!Empty(*f.Model)) Fail();
    return 0;
  }
  const std::string tmp = GetTempFolder() + "fuzz_modelfile_" + std::to_string(::getpid()) + ".dat";
  try {
    if (f.Model->Save(tmp) != TModelData::TSaveResult::Saved) Fail();
  } catch (const Exception&) {
    // A value that the file cannot hold (a to-do entry with too many persons, 255 owners) is
    // refused by the writer; nothing is left behind.
    if (FileExists(tmp)) Fail();
    return 0;
  }
  auto again = f.NewModel("");
  TBufReadFile back(tmp);
  DeleteFile(tmp);
  again->ReadModelData(back, false);
  if (again->Count() != f.Model->Count() || again->Participants.Count() != f.Model->Participants.Count())
    Fail();
  return 0;
}
