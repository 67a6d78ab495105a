#pragma once
// Fixtures of the collection tool's tests: the products' registry keys in the test store, plan
// databases with headers written by the library's own writer, template files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/ZQFnDecl_Config.h"
#include "model/ZQFnModels.h"
#include "platform/ZQRegistry.h"
#include "tests/common/TestUtil.h"
#include "tool/ZQCollect.h"
#include "model/ZQProjHdr.h"

namespace collecttest {

inline const std::string kRenholtKey = "SOFTWARE\\Quorvel Systems Corp.\\Renholt\\1.0";
inline const std::string kGavrellKey = "SOFTWARE\\Quorvel Systems Corp.\\Gavrell\\1.0";

// Removes every key of the product family from the test store.
inline void ClearProductKeys() {
  zq::TRegistry reg;
  reg.DeleteKey("SOFTWARE\\Quorvel Systems Corp.");
}

inline void SetString(const std::string& key, const std::string& name, const std::string& value) {
  zq::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(key, true));
  reg.WriteString(name, value);
}

inline void DeleteKey(const std::string& key) {
  zq::TRegistry reg;
  reg.DeleteKey(key);
}

// A plan database folder Root/Folder with a header "Models.dat" naming the plan UserName, and a
// model file below it. The header writer mirrors report settings into the product's "\Rpt" key;
// that key is removed again, so tests decide for themselves whether it exists.
inline void WritePlan(const std::filesystem::path& root, const std::string& folder, const std::string& userName,
                      zq::TProduct product = zq::PROD_KX) {
  const std::filesystem::path dir = root / folder;
  std::filesystem::create_directories(dir / "Main1");
  zq::TModels mainModels(root.string(), folder, "Main"), needsModels(root.string(), folder, "Needs");
  zq::TEnValAr enVal{};
  zq::TStringList rptTxt;
  zq::TRptSettingsRec rpt;
  zq::TProjHdr hdr(product, root.string(), folder, "Models.dat");
  hdr.UserFileName = userName;
  hdr.Save(mainModels, needsModels, enVal, rptTxt, rpt, false);
  zqtest::WriteFileBytes(dir / "Main1" / "FinItems.dat", "model of " + folder + std::string(200, 'x'));
  DeleteKey(zq::ProdConsts[product].REGROOT + "\\Rpt");
}

// The local application-data folder of the test run.
inline std::filesystem::path LocalAppData() {
  return std::filesystem::path(std::getenv("XDG_DATA_HOME"));
}

}  // namespace collecttest
