#pragma once
// A sample installation of the planning products, for a first run of the collection tool without
// any product installed: the products' keys in the current registry store (data, report and backup
// folders, report settings, presentation properties), plan databases with real headers and model
// files, report text and section templates, the portfolio library files and the presentation
// settings with logos and a tag list. Everything is written through the library's own writers.
//
// The installation lives in one folder of its own. The registry store and the local
// application-data folder are those of the environment (XDG_CONFIG_HOME, XDG_DATA_HOME): the
// command that makes a sample (tool/sample/main.cpp) runs only when both lie inside the folder, so
// that nothing of the user's own installation is touched.
//
// Paths are library paths (Windows-1252, "\" or "/" delimiters).
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQException.h"

namespace zq {

// The key and value that mark the registry store as one of a sample installation; the value holds
// the installation's folder. No planning product writes it.
inline constexpr const char* kSampleKey = "SOFTWARE\\Quorvel Systems Corp.\\Parcelwick\\1.0";
inline constexpr const char* kSampleValue = "SampleInstallation";
// The file in the installation's folder that tells it is a sample (and may be renewed).
inline constexpr const char* kSampleMarkerName = "parcelwick-sample.txt";
// The folder of the installation where the products' backup folder points, so that the window's
// Save As proposes it: a renewal keeps it and what is in it.
inline constexpr const char* kSampleSavedArchives = "Saved archives";

// The folder cannot hold a sample installation (it holds files of another origin, or cannot be
// written), or a file of the installation could not be written or read back.
class ESampleError : public Exception {
public:
  using Exception::Exception;
};

// One plan the installation holds.
struct TSamplePlan {
  TProduct Product = PROD_UNKNOWN;
  std::string Name;    // the header's user file name
  std::string Dir;     // the plan database folder
  std::string Source;  // the model file copied from the plans folder; empty for a plan made here
};

struct TSampleResult {
  std::string Folder;
  std::vector<TSamplePlan> Plans;
  std::vector<std::string> Skipped;  // files of the plans folder that are no model file, with the reason
  std::string SavedArchives;         // the folder of saved archives, which a renewal keeps
  // The ZIP files saved in the products' folders that the renewal moved into SavedArchives (their
  // new names).
  std::vector<std::string> Kept;
};

// The product of a model file by its signature (a file of the block layout); PROD_UNKNOWN when the
// file cannot be read or carries no product's signature.
TProduct ModelFileProduct(const std::string& FileName);

// Makes the sample installation in Folder, renewing it when it is one already: the products'
// folders and the product family's keys of the current registry store are replaced (a ZIP file
// saved in those folders is moved into the folder of saved archives first, and that folder is
// kept as it is), the portfolio
// files and presentation files of the local application-data folder are rewritten. Every folder
// of PlansDir (may be empty or missing) that holds a model file "FinItems.dat" becomes a plan
// database of its file's product; a product that gets none this way gets a plan made here (a new
// model with its participants, saved). Raises ESampleError when Folder exists, is not empty and is
// no sample installation, and the writers' errors.
TSampleResult MakeSampleInstallation(const std::string& Folder, const std::string& PlansDir);

// The folder of the sample installation the current registry store belongs to; empty for any other
// store (also a missing or damaged one).
std::string SampleInstallationFolder();

}  // namespace zq
