#pragma once
// The layout constants of the model file "FinItems.dat" and the key settings of its enciphered
// fields.
//
// A file of the block layout starts with a 28-byte header (Int signature, Int data version, Int
// block count, 16 zero bytes) and a directory of block-count entries of 20 bytes (Int block id,
// Int64 start, Int64 size); the blocks follow without gaps. Older files have no header: their
// first Int is the data version and the content follows part after part.
#include <cstdint>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQException.h"

namespace zq {

inline constexpr char kModelFileName[] = "FinItems.dat";
// The export copy for the online service, in the model folder's export subfolder.
inline constexpr char kModelExportFolder[] = "WebExport";
inline constexpr char kModelExportFileName[] = "ImpFinItems.dat";

inline constexpr int kMdFileHeaderSize = 28;
inline constexpr int kMdFileBlockEntrySize = 20;
inline constexpr int kMdFileBlockCount = 10;
// Block 1 starts right after the header and the directory.
inline constexpr int kMdFileFirstBlockPos = kMdFileHeaderSize + kMdFileBlockCount * kMdFileBlockEntrySize;
// Block 9: three Doubles and reserved zero bytes.
inline constexpr int kMdFileBlock9Size = 1048;

// The block ids, in the order the writer puts them in the file.
enum TMdFileBlockId : std::int32_t {
  MDB_SETTINGS = 1,      // rates, portfolio coefficients, the enciphered seed, dates
  MDB_ENTRYVALS = 2,     // the chart's entry values
  MDB_PARTICIPANTS = 3,
  MDB_ITEMS = 4,
  MDB_TODO = 5,
  MDB_SPECPROPS = 6,     // the model's settings lines
  MDB_MESSAGES = 7,
  MDB_LOG = 8,
  MDB_SHARES = 9,        // share valuation
};
inline constexpr TMdFileBlockId kMdFileWriteOrder[] = {MDB_SETTINGS, MDB_SHARES, MDB_ENTRYVALS,
                                                       MDB_PARTICIPANTS, MDB_ITEMS, MDB_TODO,
                                                       MDB_SPECPROPS, MDB_MESSAGES, MDB_LOG};

// One directory entry (an unused entry has block id 0).
struct TMdFileBlock {
  std::int32_t BlockType = 0;
  std::int64_t StartPos = 0;
  std::int64_t Size = 0;
};

// A model file that cannot be read as one: damaged (a count, length or offset past the loaded
// bytes, an unknown record kind, nesting too deep), of another product or of an unsupported data
// version; or a model that cannot be written (a value its field cannot hold). The message names
// the file.
class EModelFileError : public Exception {
public:
  using Exception::Exception;
};

// A confidential model file whose enciphered texts do not open with the plan's confidential
// password: its first enciphered text has the form of one but does not decipher (a text further
// on that does not decipher, or one that has no such form, is damage). The message names the file.
class EModelFilePassword : public EModelFileError {
public:
  using EModelFileError::EModelFileError;
};

// The file signature of a product's model files; 0 for PROD_UNKNOWN.
std::int32_t MdFileSignature(TProduct Product);

// Data versions (day numbers) from which fields exist.
// 27 August 2006: participants store their property groups instead of one text of life values.
inline constexpr std::int32_t kMdVersionParticipantProps = 38956;
// 22 August 2017: names and settings of a confidential model are enciphered.
inline constexpr std::int32_t kMdVersionEncipheredNames = 42969;

// Limits of the old layout.
inline constexpr int kMdOldLogMax = 1000;        // a log count above this makes the log invalid
inline constexpr int kMdOldSettingsMaxLines = 254;
inline constexpr std::int32_t kMdOldSettingsEnd = 1000;  // an Int below this ends an item's settings

// Item records and to-do entries nest; a file nesting deeper than this is refused as damaged.
inline constexpr int kMdFileMaxDepth = 100;

// The log records of a block stop at the first record of this type or above.
inline constexpr int kMdLogTypeEnd = 100;

// The settings of the keys of a model file. They are settings of the installation: a file can
// only be read back with the values it was written with. The key string of a file is built from
// the three constant texts of the plan database's confidential fields (ConfidentialKeySettings),
// a password and the digest of a per-save seed; the seed is stored enciphered under SeedKey.
struct TModelFileKeySettings {
  std::string SeedKey = "pW4#kQ9zLm";   // 10 characters
  std::string ExportPassword = "x7Rk";  // 4 characters: the password of an export copy
};

// The settings in use (the defaults above unless the installation changed them).
TModelFileKeySettings& ModelFileKeySettings();

}  // namespace zq
