// Node texts: translation, birth dates and ages, the mini-HTML of a node, the plain-text forms
// that hosts read back, and the text of table nodes.
#include <cstdint>

#include "charts/SimpleGraph.h"
#include "foundation/QvUtils.h"
#include "platform/ZQClock.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"

namespace zq {
namespace {

// The pieces of the mini-HTML.
constexpr std::string_view P1 = "<p align=\"center\"><font face=\"Calibri\" size=";
// Both pieces stop right after "size=", so each use must append a number and ">" at once; P1 also
// opens a paragraph that has to be closed.
constexpr std::string_view P2 = "<font face=\"Calibri\" size=";

// Every occurrence of From (letter case ignored) replaced by To, left to right; the replacement
// is not searched again.
std::string ReplaceAllText(std::string_view Text, std::string_view From, std::string_view To) {
  // An empty From would be found at every position without moving pos, and the loop would never
  // end.
  if (From.empty()) return std::string(Text);
  // Hits are found in the upper-cased copy but cut from the original, so this relies on
  // AnsiUpperCase keeping the length. Replacing "aa" by "b" in "aaa" gives "ba".
  const std::string upText = AnsiUpperCase(Text);
  const std::string upFrom = AnsiUpperCase(From);
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = upText.find(upFrom, pos);
    if (hit == std::string::npos) break;
    out.append(Text.substr(pos, hit - pos));
    out.append(To);
    pos = hit + From.size();
  }
  out.append(Text.substr(pos));
  return out;
}

bool IsBlank(std::string_view S) { return Trim(S).empty(); }

// Completed years from Birth to Now (Now not before Birth).
int CompletedYears(TDateTime Birth, TDateTime NowValue) {
  std::uint16_t days = 0, months = 0, years = 0;
  DateDiffYMD(Birth, NowValue, days, months, years);
  return years;
}

}  // namespace

// ---------------------------------------------------------------- the graph's part

std::string TSimpleGraph::TranslateText(std::string_view Text) const {
  if (EnFrText[0].second.empty()) return std::string(Text);
  std::string t(Text);
  // Each pair works on the result of the pair before it, so table order matters: a short phrase
  // can spoil a later, longer one that contains it.
  for (const auto& [english, french] : EnFrText)
    t = UseFrenchLanguage ? ReplaceAllText(t, english, french) : ReplaceAllText(t, french, english);
  return t;
}

// Returns 0 when there is no list, no line for the party or no readable date; BirthDatePart takes
// 0 as no date. The loop runs to the end, so of several lines for one party the last one counts.
TDateTime TSimpleGraph::GetDOB(std::int32_t PartyID, bool& ShowAge) const {
  ShowAge = false;
  if (!PartiesBirthday) return 0;
  TDateTime date = 0;
  for (int i = 0; i < PartiesBirthday->Count(); ++i) {
    const std::string& line = (*PartiesBirthday)[i];
    if (StrToIntDef(Trim(GetNthToken(line, "|", 1)), 0) != PartyID) continue;
    date = StrToFloatDefDot(Trim(GetNthToken(line, "|", 2)), 0);
    ShowAge = StrToIntDef(Trim(GetNthToken(line, "|", 3)), 0) == 1;
  }
  return date;
}

// A height of -18 gives 8, -14 gives 10 and -11 gives 12; the limits -16 and -13 themselves fall
// on the smaller size.
int TSimpleGraph::HeadingTextSize() const {
  const int h = fFont.Height;
  return h <= -16 ? 8 : h <= -13 ? 10 : 12;
}

int TSimpleGraph::RowTextSize() const {
  const int h = fFont.Height;
  return h <= -16 ? 6 : h <= -13 ? 8 : 10;
}

int TSimpleGraph::BodyTextSize() const {
  const int h = fFont.Height;
  return h <= -16 ? 6 : h <= -13 ? 7 : 8;
}

// ---------------------------------------------------------------- nodes

std::string TGraphNode::BirthDatePart() const {
  // The result is either empty or starts with a line break, so callers join it on without adding
  // one.
  if (!fShowDOB) return {};
  bool showAge = false;
  const TDateTime dob = fOwner.GetDOB(fPartyID, showAge);
  if (dob == 0) return {};
  std::string s = "\r\n";
  s += fOwner.tlShortDateMask.empty() ? DateToStr(dob) : FormatDateTime(fOwner.tlShortDateMask, dob);
  const TDateTime now = Now();
  // CompletedYears needs a birth date that is not after now; a future one is shown without an age.
  if (showAge && now >= dob) s += "\r\n" + fOwner.tlAge + " " + IntToStr(CompletedYears(dob, now));
  return s;
}

// Masking or translation comes before the cut, so a translated phrase may span the line break and
// a masked text has no Rest. Only the first "\r" divides: "A\rB\rC" gives "A" and "B\rC".
void TGraphNode::SplitText(std::string_view Text, std::string& First, std::string& Rest) const {
  std::string t = fOwner.KeepConfidential ? std::string("*****") : fOwner.TranslateText(Text);
  const std::size_t cr = t.find('\r');
  if (cr == std::string::npos) {
    First = std::move(t);
    Rest.clear();
  } else {
    First = t.substr(0, cr);
    Rest = t.substr(cr + 1);
  }
}

std::string TGraphNode::ComposeNodeMarkup(std::string_view Text) const {
  std::string first, rest;
  SplitText(Text, first, rest);
  std::string html;
  html.append(P1).append(std::to_string(fOwner.HeadingTextSize())).append(">");
  html.append(first).append("</font>");
  if (fShowDOB) {
    const std::string dob = BirthDatePart();
    if (!dob.empty())
      html.append(P2).append(std::to_string(fOwner.BodyTextSize())).append(">").append(dob).append("</font>");
  }
  if (!IsBlank(rest))
    html.append(P2).append(std::to_string(fOwner.BodyTextSize())).append(">\r").append(rest).append("</font>");
  html.append("</p>");
  return html;
}

void TGraphNode::GetLinedText(std::string_view Text, std::string& Line1, std::string& Line2) const {
  std::string rest;
  SplitText(Text, Line1, rest);
  Line2 = BirthDatePart();
  if (!IsBlank(rest)) Line2 += "\r" + rest;
}

std::string TGraphNode::GetFullText(std::string_view Text) const {
  std::string plain(Text);
  // The test is needed because the loop keeps only text before a tag: a text with no tag would
  // come out empty.
  if (plain.find('<') != std::string::npos) {
    // Keep only what stands before each tag; what follows the last tag is dropped too.
    std::string kept;
    std::string_view s = plain;
    for (;;) {
      const std::size_t lt = s.find('<');
      if (lt == std::string_view::npos) break;
      kept.append(s.substr(0, lt));
      const std::size_t gt = s.find('>', lt);
      if (gt == std::string_view::npos) break;
      s.remove_prefix(gt + 1);
    }
    plain = std::move(kept);
  }
  std::string first, rest;
  SplitText(plain, first, rest);
  std::string out = first + BirthDatePart();
  if (!IsBlank(rest)) out += "\r" + rest;
  return out;
}

// ---------------------------------------------------------------- table nodes

TTableNodeText TTableNodeText::Parse(std::string_view Text) {
  // The footer is cut off first, so ";" and "|" inside it are plain text. "T;a|1;b~f|g" gives
  // title "T", row "a" with value "1", row "b" without a value, and footer "f|g".
  TTableNodeText t;
  const std::size_t tilde = Text.find('~');
  std::string_view body = Text.substr(0, tilde);
  if (tilde != std::string_view::npos) {
    t.HasFooter = true;
    t.Footer = std::string(Text.substr(tilde + 1));
  }
  bool first = true;
  for (;;) {
    const std::size_t semi = body.find(';');
    const std::string_view item = body.substr(0, semi);
    if (first) {
      t.Title = std::string(item);
      first = false;
    } else {
      TTableRow row;
      const std::size_t bar = item.find('|');
      row.Label = std::string(item.substr(0, bar));
      if (bar != std::string_view::npos) {
        row.HasValue = true;
        row.Value = std::string(item.substr(bar + 1));
      }
      t.Rows.push_back(std::move(row));
    }
    if (semi == std::string_view::npos) break;
    body.remove_prefix(semi + 1);
  }
  return t;
}

// The two Has flags tell an empty value or footer from an absent one, so composing a parsed text
// gives back the same text: "T;a|~" keeps its bar and tilde.
std::string TTableNodeText::Compose() const {
  std::string s = Title;
  for (const TTableRow& r : Rows) {
    s += ';';
    s += r.Label;
    if (r.HasValue) s += '|' + r.Value;
  }
  if (HasFooter) s += '~' + Footer;
  return s;
}

// The footer is taken from the stored text and is not translated. The rest is translated before
// parsing, so a translation that brings in ";", "|" or "~" would change the rows.
std::string TTableNode::GetFullText() const {
  const std::size_t tilde = fText.find('~');
  const std::string footer = tilde == std::string::npos ? std::string() : fText.substr(tilde + 1);
  const TTableNodeText body = TTableNodeText::Parse(fOwner.TranslateText(fText.substr(0, tilde)));
  std::string out = body.Title;
  for (const TTableRow& r : body.Rows) {
    out += "\r\n" + r.Label;
    if (r.HasValue) out += "\t|" + r.Value;
  }
  if (!footer.empty()) out += "\r\n" + footer;
  return out;
}

}  // namespace zq
