#pragma once
// Small companions of the plan model: the messages a model keeps for the user (TMdMsg and its one
// kind, TMdMsgLnkModified), the comments attached to places in reports (TRptComment), and the
// relabelling of a stored diagram when a model's personal data is cleared for an export.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ZQFnDecl.h"

namespace zq {

class TModelData;

class TMdMsg {
public:
  virtual ~TMdMsg() = default;
  bool Ignore = false;

  virtual std::string Msg() const = 0;
  virtual void Decode(const std::string& Str) = 0;
  virtual std::string Encode(const std::string& Dlmtr) const = 0;
};

// A linked file of another product of the family was changed.
class TMdMsgLnkModified : public TMdMsg {
public:
  TMdMsgLnkModified() = default;
  TMdMsgLnkModified(TProduct Product, std::uint32_t MdUID, std::uint32_t secModified,
                    std::string FileName, std::string MdName);

  TProduct Product = PROD_KX;
  std::uint32_t MdUID = 0;
  std::uint32_t secModified = 0;  // seconds since 1 January 2000
  std::string FileName;           // not stored
  std::string MdName;             // not stored

  // "The linked <product name> file was changed."
  std::string Msg() const override;
  // Dlmtr, Product (decimal), MdUID and secModified (base 62, least significant digit first) and
  // Ignore ("0"/"1"), each after Dlmtr.
  std::string Encode(const std::string& Dlmtr) const override;
  // The first character is the delimiter ("," for an empty text); unreadable numbers give 0.
  void Decode(const std::string& Str) override;
};

// The default colour of a report comment (a light grey-blue, E7E1DC).
inline constexpr std::int32_t kRptCommentDefaultColor = 15196636;

class TRptComment {
public:
  std::string Text;
  std::int32_t Color = kRptCommentDefaultColor;
  std::string PipelineName;
  std::string ReportID;
  std::int32_t FinItemID = 0;
  std::int32_t RecordIndex = 0;
  std::int32_t PartyNo = 0;

  // The seven fields joined by "|", numbers in decimal. The texts are escaped so that they hold
  // neither "|" nor the ";" that separates comments in the setting, nor a line break: byte 01
  // followed by "1" stands for byte 01 itself, "2" for "|", "3" for ";", "4" for CR and "5" for LF.
  // A text without these characters is written as it is, as it always was.
  std::string Encode() const;
  // Seven "|" fields; Color defaults to 15196636, the other numbers to 0, missing fields to empty.
  void Decode(const std::string& aStr);

  static std::string EscapeText(const std::string& s);
  static std::string UnescapeText(const std::string& s);
};

// Rewrites the node texts of a stored diagram from the model's participants: an object with the
// party ID of a participant shows its first name, any other object that is not a link loses its
// text, and a table node always loses it. Nothing when the file does not exist; a file that does
// not load raises the diagram reader's error and is left as it was.
void RelabelWillGraphFile(const TModelData& Model, const std::string& FileName);

}  // namespace zq
