// Fuzz target of the balance reader: the whole input as a balance file, loaded over a balance that
// already holds accounts and lists. Every failure must be one of the library's own errors and leave
// the balance empty; nothing may be read outside the input. A balance that loads is saved to bytes
// and loaded again, which must give the same accounts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQLibraryInit.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFiles.h"

namespace {

void Fail() { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  // The replay main starts the library; libFuzzer's own main does not.
  static std::unique_ptr<LibraryInit> library;
  if (ProdConsts[PROD_KX].NAME.empty() && !library) library = std::make_unique<LibraryInit>(ProgramUnits());
  TModelData md(PROD_KX, nullptr, nullptr, nullptr, nullptr, "", nullptr);
  md.SetCGRATE(CurYear, 0.5);  // the plan's inclusion rate while the balance prepares its credit years
  TBalance b(&md);
  b.SummOrAdd("Held", 2030, 1, 5);
  b.Portfolios.AddObject("1", nullptr);
  auto f = TBufReadFile::FromBytes(std::string(reinterpret_cast<const char*>(data), size), "Bal.dat");
  try {
    b.Load(*f, &md);
  } catch (const Exception&) {
    // Damaged input is refused with an error and leaves the balance empty.
    if (b.Count() != 0 || b.Portfolios.Count() != 0) Fail();
    return 0;
  }
  // What was read saves and reads back with the same accounts and years.
  const std::string tmp = GetTempFolder() + "fuzz_balance_" + std::to_string(::getpid()) + ".dat";
  b.Save(tmp);
  TBalance again(&md);
  again.Load(tmp, &md);
  DeleteFile(tmp);
  if (again.Count() != b.Count()) Fail();
  for (int i = 0; i < b.Count(); ++i)
    if (again.Strings(i) != b.Strings(i) || again.GetAccount(i)->Count() != b.GetAccount(i)->Count())
      Fail();
  return 0;
}
