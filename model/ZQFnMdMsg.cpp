/*
 * Turns two kinds of small records into delimited text and back, and rewrites the labels of a
 * stored diagram. Both decoders take fields from the front of a working copy, so the read order
 * must match the order in which the encoder wrote them. The message text carries its own delimiter
 * as its first character, while the comment text has a fixed one and relies on escaping to keep it
 * out of the values.
 */
#include "model/ZQFnMdMsg.h"

#include "charts/SimpleGraph.h"
#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFiles.h"
#include "platform/ZQFormat.h"

namespace zq {

TMdMsgLnkModified::TMdMsgLnkModified(TProduct Product, std::uint32_t MdUID,
                                     std::uint32_t secModified, std::string FileName,
                                     std::string MdName)
    : Product(Product),
      MdUID(MdUID),
      secModified(secModified),
      FileName(std::move(FileName)),
      MdName(std::move(MdName)) {}

std::string TMdMsgLnkModified::Msg() const {
  // Decode casts whatever number it reads to a product, so one past the end of the table is
  // possible; it takes the name of entry 0 instead of indexing out of range.
  const int p = int(Product) < TProdConstTable::Count() ? int(Product) : 0;
  return "The linked " + ProdConsts[p].NAME + " file was changed.";
}

std::string TMdMsgLnkModified::Encode(const std::string& Dlmtr) const {
  return Dlmtr + std::to_string(int(Product)) + Dlmtr + IntToStr62(MdUID, 0) + Dlmtr +
         IntToStr62(secModified, 0) + Dlmtr + (Ignore ? "1" : "0");
}

void TMdMsgLnkModified::Decode(const std::string& Str) {
  std::string s = Str;
  std::string d = ",";
  if (!s.empty()) {
    d = s.substr(0, 1);
    s.erase(0, 1);
  }
  Product = TProduct(std::uint8_t(StrToIntDef(ExtractToken(s, d), 0)));
  MdUID = std::uint32_t(StrToInt62(ExtractToken(s, d)));
  secModified = std::uint32_t(StrToInt62(ExtractToken(s, d)));
  Ignore = std::uint8_t(StrToIntDef(ExtractToken(s, d), 0)) != 0;
}

// ---------------------------------------------------------------------------------------------

std::string TRptComment::EscapeText(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    switch (c) {
      // The escape byte is itself escaped; otherwise a text already holding byte 01 and "2" would
      // come back as "|".
      case '\x01': r += "\x01" "1"; break;
      case '|': r += "\x01" "2"; break;
      case ';': r += "\x01" "3"; break;
      case '\r': r += "\x01" "4"; break;
      case '\n': r += "\x01" "5"; break;
      default: r += c;
    }
  }
  return r;
}

std::string TRptComment::UnescapeText(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Byte 01 at the end of the text, or before anything but "1" to "5", is copied as it stands.
    if (s[i] == '\x01' && i + 1 < s.size() && s[i + 1] >= '1' && s[i + 1] <= '5') {
      static const char kChars[] = {'\x01', '|', ';', '\r', '\n'};
      // For example, "2" gives index 1, which is "|".
      r += kChars[s[i + 1] - '1'];
      ++i;
    } else {
      r += s[i];
    }
  }
  return r;
}

std::string TRptComment::Encode() const {
  return EscapeText(Text) + "|" + std::to_string(Color) + "|" + EscapeText(PipelineName) + "|" +
         EscapeText(ReportID) + "|" + std::to_string(FinItemID) + "|" +
         std::to_string(RecordIndex) + "|" + std::to_string(PartyNo);
}

void TRptComment::Decode(const std::string& aStr) {
  std::string s = aStr;
  // Split first, unescape second: the other order would bring back a "|" inside the text and shift
  // every later field.
  Text = UnescapeText(ExtractToken(s, "|"));
  Color = StrToIntDef(ExtractToken(s, "|"), kRptCommentDefaultColor);
  PipelineName = UnescapeText(ExtractToken(s, "|"));
  ReportID = UnescapeText(ExtractToken(s, "|"));
  FinItemID = StrToIntDef(ExtractToken(s, "|"), 0);
  RecordIndex = StrToIntDef(ExtractToken(s, "|"), 0);
  PartyNo = StrToIntDef(ExtractToken(s, "|"), 0);
}

// ---------------------------------------------------------------------------------------------

void RelabelWillGraphFile(const TModelData& Model, const std::string& FileName) {
  if (!FileExists(FileName)) return;
  TSimpleGraph graph;
  graph.LoadFromFile(FileName);
  for (int i = 0; i < graph.Objects().Count(); ++i) {
    TGraphObject* o = graph.Objects().Items(i);
    if (TParticipant* p = Model.GetParticipantByID(o->PartyID()))
      o->SetText(p->FirstName());
    else if (!o->IsLink())
      o->SetText("");
    // Runs after the name was set, so a table node ends up empty even when its party ID matches a
    // participant.
    if (dynamic_cast<TTableNode*>(o)) o->SetText("");
  }
  graph.SaveToFile(FileName);
}

}  // namespace zq
