// Fuzz target of the plan-database header reader: the whole file, body included, with a password
// given (so that the password check and the enciphered fields are read as well). Every failure
// must be one of the library's own errors; nothing may be read outside the input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ZQFnBufFile.h"
#include "model/ZQProjHdr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  auto f = TBufReadFile::FromBytes(std::string(reinterpret_cast<const char*>(data), size),
                                   "Models.dat");
  // PROD_UNKNOWN has no registry key, so the reader's registry step is left out.
  TProjHdr h(PROD_UNKNOWN, "", "", "Models.dat");
  h.KeepConfidentialPsw = "fuzz";
  std::unique_ptr<TModels> mainModels, needsModels;
  TEnValAr enVal;
  TStringList rptTxt;
  TRptSettingsRec rpt;
  try {
    h.Load(*f, true, mainModels, needsModels, enVal, rptTxt, rpt);
  } catch (const Exception&) {
    // Damaged input is refused with an error; that is the expected outcome for most inputs.
  }
  return 0;
}
