// Node texts: translation, birth dates, the mini-HTML, the plain-text forms and table nodes.
#include <gtest/gtest.h>

#include <string>

#include "charts/SimpleGraph.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQText.h"
#include "tests/charts/GraphTestUtil.h"

using namespace zq;
using namespace zq::literals;

namespace {

// The clock stands at noon on 15 June 2026 unless a test sets another time, so the ages do not
// depend on the day of the run. PartiesBirthday supplies the birth dates as party|day number|age
// flag, where day 29221 is 1 January 1980. Person sets a party and ShowDOB, since the date shows
// only with both.
class NodeTextTest : public zqtest::GraphTest {
protected:
  void SetUp() override {
    GraphTest::SetUp();
    SetFixedNow(EncodeDate(2026, 6, 15) + 0.5);
    g->PartiesBirthday = std::make_unique<TStringList>();
    g->tlAge = "Age";
    g->tlShortDateMask = "dd/mm/yyyy";
  }
  void TearDown() override {
    SetNowSource(nullptr);
    GraphTest::TearDown();
  }
  TGraphNode* Person(int party, const std::string& text) {
    TGraphNode* n = Node(0, 0, 120, 60, text);
    n->SetPartyID(party);
    n->SetShowDOB(true);
    return n;
  }
};

TEST_F(NodeTextTest, ComposeNodeMarkupOfATwoLineNode) {
  g->PartiesBirthday->Add("12|29221|1");
  TGraphNode* n = Person(12, "John Smith\r\nFather");
  // The first line of the text is the heading in size 12, then the birth date part comes in size
  // 8, and the rest of the text goes last in a font element of its own. Each later part brings its
  // own leading line break.
  EXPECT_EQ(n->ComposeNodeMarkup(n->Text()),
            "<p align=\"center\"><font face=\"Calibri\" size=12>John Smith</font>"
            "<font face=\"Calibri\" size=8>\r\n01/01/1980\r\nAge 46</font>"
            "<font face=\"Calibri\" size=8>\r\nFather</font></p>");
  // Without ShowDOB, and with a one-line text.
  n->SetShowDOB(false);
  EXPECT_EQ(n->ComposeNodeMarkup("Solo"),
            "<p align=\"center\"><font face=\"Calibri\" size=12>Solo</font></p>");
}

TEST_F(NodeTextTest, ChangingTheShapeKeepsThePerson) {
  g->PartiesBirthday->Add("12|29221|1");
  TGraphNode* n = Person(12, "John Smith");
  n->SetItemID(40);
  TGraphNode* child = Node(0, 200, 120, 60, "Anne");
  TGraphLink* l = Link(n, child);
  const std::uint32_t id = n->ID();
  const std::string full = n->GetFullText(n->Text());
  ASSERT_EQ(full, "John Smith\r\n01/01/1980\r\nAge 46");
  // The conversions are chained: the second round turns the ellipse of the first into a rhomboid.
  // Each round fetches the object at index 0 again, because a conversion puts a new object there.
  for (const TGraphObjectClass* cls : {TEllipticNode::ClassInfo(), TRhomboidalNode::ClassInfo()}) {
    SCOPED_TRACE(std::string(cls->Name));
    ASSERT_TRUE(g->Objects()[0]->ConvertTo(cls));
    auto* m = static_cast<TGraphNode*>(g->Objects()[0]);
    EXPECT_EQ(m->ClassType(), cls);
    EXPECT_EQ(m->PartyID(), 12);
    EXPECT_TRUE(m->ShowDOB());
    EXPECT_EQ(m->ItemID(), 40);
    EXPECT_EQ(m->ID(), id);
    EXPECT_EQ(m->GetFullText(m->Text()), full);
    EXPECT_EQ(l->FromNode(), m);
    EXPECT_EQ(l->FromNodeID(), id);
  }
  // The kept ID stays unique: the next node gets another.
  EXPECT_NE(Node(300, 0, 50, 50)->ID(), id);
}

TEST_F(NodeTextTest, BirthDateLines) {
  // When several lines match, the last one gives both date and flag: 12|29587|0 yields 1981
  // without an age, although the first line asks for one. Day 50000.25 loses its fraction and,
  // lying after the fixed time, gets no age despite its flag 1. Unreadable or missing fields yield
  // an empty text.
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string expected;
  } cases[] = {
      {"with age", {"12|29221|1"}, "\r\n01/01/1980\r\nAge 46"},
      {"flag 0: no age", {"12|29221|0"}, "\r\n01/01/1980"},
      {"the later line counts", {"12|29221|1", "7|30000|1", "12|29587|0"}, "\r\n01/01/1981"},
      {"birth date in the future", {"12|50000.25|1"}, "\r\n21/11/2036"},
      {"another party", {"13|29221|1"}, ""},
      {"damaged fields", {"12|abc|1", "x|29221|1"}, ""},
      {"missing fields", {"12"}, ""},
      // One day before the 47th birthday: still 46 completed years.
      {"day before the birthday", {"12|" + std::to_string(int(EncodeDate(1979, 6, 16))) + "|1"},
       "\r\n16/06/1979\r\nAge 46"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g->PartiesBirthday->Clear();
    for (const std::string& l : c.lines) g->PartiesBirthday->Add(l);
    EXPECT_EQ(Person(12, "X")->BirthDatePart(), c.expected);
  }
  g->PartiesBirthday.reset();
  // Starts as true, so the false expected below can only come from GetDOB, which answers a missing
  // list with date 0 and no age.
  bool showAge = true;
  EXPECT_EQ(g->GetDOB(12, showAge), 0);
  EXPECT_FALSE(showAge);
}

TEST_F(NodeTextTest, CompletedYearsNearTheBirthday) {
  // 40 years, 11 months and 25 days: the age is 40, not 41.
  SetFixedNow(EncodeDate(2020, 12, 26));
  // The span of 14970 days divided by 365.25 is about 40.99, which rounding would turn into 41.
  // The 41st birthday is still six days away.
  g->PartiesBirthday->Add("12|29221|1");
  EXPECT_EQ(Person(12, "X")->BirthDatePart(), "\r\n01/01/1980\r\nAge 40");
}

TEST_F(NodeTextTest, ConfidentialMasksTextButKeepsBirthDate) {
  g->PartiesBirthday->Add("12|29221|1");
  g->KeepConfidential = true;
  TGraphNode* n = Person(12, "John Smith\r\nFather");
  EXPECT_EQ(n->ComposeNodeMarkup(n->Text()),
            "<p align=\"center\"><font face=\"Calibri\" size=12>*****</font>"
            "<font face=\"Calibri\" size=8>\r\n01/01/1980\r\nAge 46</font></p>");
  EXPECT_EQ(n->GetFullText(n->Text()), "*****\r\n01/01/1980\r\nAge 46");
}

TEST_F(NodeTextTest, TranslateText) {
  g->EnFrText[0] = {"Father", std::string("Père"_cp)};
  g->EnFrText[1] = {"Mother", std::string("Mère"_cp)};
  g->EnFrText[2] = {"", "ignored"};
  g->UseFrenchLanguage = true;
  // Matching ignores case, and each hit takes the spelling of its pair: FATHER becomes Père, not
  // PÈRE. The words between the hits stay as they are.
  EXPECT_EQ(g->TranslateText("FATHER and mother, father"),
            std::string("Père and Mère, Père"_cp));
  g->UseFrenchLanguage = false;
  EXPECT_EQ(g->TranslateText(std::string("PÈRE et mère"_cp)), "Father et Mother");
  // An empty French text in the first pair switches translation off.
  g->EnFrText[0].second.clear();
  g->UseFrenchLanguage = true;
  EXPECT_EQ(g->TranslateText("Father and Mother"), "Father and Mother");
}

TEST_F(NodeTextTest, PlainTextForms) {
  g->PartiesBirthday->Add("12|29221|0");
  TGraphNode* n = Person(12, "");
  EXPECT_EQ(n->GetFullText("Alpha<b>Beta</b>Gamma"), "AlphaBeta\r\n01/01/1980");
  EXPECT_EQ(n->GetFullText("Alpha <b"), "Alpha \r\n01/01/1980");
  EXPECT_EQ(n->GetFullText("Line one\r\nLine two"), "Line one\r\n01/01/1980\r\nLine two");
  std::string l1, l2;
  // The split falls after the first line, and l2 keeps its leading line break, so l1 + l2 equals
  // the full text above.
  n->GetLinedText("Line one\r\nLine two", l1, l2);
  EXPECT_EQ(l1, "Line one");
  EXPECT_EQ(l2, "\r\n01/01/1980\r\nLine two");
  n->SetShowDOB(false);
  n->GetLinedText("Only\r\n  ", l1, l2);
  EXPECT_EQ(l1, "Only");
  EXPECT_EQ(l2, "");  // a blank rest adds nothing
}

// The HTML sizes shrink as the font grows. The neighbours -16/-15 and -13/-12 pin down where one
// set of sizes gives way to the next.
TEST_F(NodeTextTest, HtmlSizesByFontHeight) {
  struct Case {
    int height, heading, row, body;
  } cases[] = {{-16, 8, 6, 6}, {-20, 8, 6, 6}, {-15, 10, 8, 7}, {-13, 10, 8, 7}, {-12, 12, 10, 8}, {-11, 12, 10, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    TGraphFont f;
    f.Height = c.height;
    g->SetFont(f);
    EXPECT_EQ(g->HeadingTextSize(), c.heading);
    EXPECT_EQ(g->RowTextSize(), c.row);
    EXPECT_EQ(g->BodyTextSize(), c.body);
  }
}

TEST_F(NodeTextTest, TableTextParseRoundTrips) {
  const char* texts[] = {"",
                         "Title",
                         "Title;",
                         "Assets;House|500,000;Car|(12,000);Notes",
                         "Assets;House|a|b;;Cash|~Footer ~ with tilde",
                         "~only a footer",
                         "T;Label|"};
  // Compose must give back the exact text, so parts that look empty have to survive parsing: the
  // last semicolon of "Title;", the gap in "b;;Cash" and the bar of "Label|".
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    const TTableNodeText parsed = TTableNodeText::Parse(t);
    EXPECT_EQ(parsed.Compose(), t);
    EXPECT_EQ(TTableNodeText::Parse(parsed.Compose()), parsed);
  }
  const TTableNodeText p = TTableNodeText::Parse("Assets;House|a|b;Notes~Total");
  EXPECT_EQ(p.Title, "Assets");
  ASSERT_EQ(p.Rows.size(), 2u);
  // Only the first bar splits label from value, so a|b stays whole. The flag tells a row with a
  // bar from one without, which an empty value alone could not.
  EXPECT_EQ(p.Rows[0], (TTableRow{"House", "a|b", true}));
  EXPECT_EQ(p.Rows[1], (TTableRow{"Notes", "", false}));
  EXPECT_TRUE(p.HasFooter);
  EXPECT_EQ(p.Footer, "Total");
}

TEST_F(NodeTextTest, TableNodeFullText) {
  g->EnFrText[0] = {"House", "Maison"};
  g->UseFrenchLanguage = true;
  auto* t = static_cast<TTableNode*>(
      Node(0, 0, 200, 100, "Assets;House|500;Notes~House footer", TTableNode::ClassInfo()));
  EXPECT_EQ(t->GetFullText(), "Assets\r\nMaison\t|500\r\nNotes\r\nHouse footer");
  t->SetText("Assets;Cash|1");
  EXPECT_EQ(t->GetFullText(), "Assets\r\nCash\t|1");
}

// Measures every text as 20 pixels high and records what it was asked.
class FakeMetrics : public ITextMetrics {
public:
  TTextExtent MeasureHtml(std::string_view Html, const TGraphFont&, int MaxWidth) override {
    lastHtml = std::string(Html);
    lastWidth = MaxWidth;
    return {MaxWidth / 2, 20};
  }
  std::string lastHtml;
  int lastWidth = 0;
};

TEST_F(NodeTextTest, TextRectangleIsMeasuredThroughTheMetrics) {
  FakeMetrics metrics;
  // Has to be set before the node is made, because making it already measures the text.
  g->TextMetrics = &metrics;
  TGraphNode* n = Node(10, 20, 100, 50, "Alpha");
  // 100 less a margin of 4 on each side. In height, the box of 42 less the text's 20 leaves 22, so
  // the top moves 11 down to 15; the bottom would reach 57 and is cut at 46. The node's top of 20
  // then makes them 35 and 66.
  EXPECT_EQ(metrics.lastWidth, 92);
  EXPECT_EQ(metrics.lastHtml, n->ComposeNodeMarkup("Alpha"));
  // Text box (4, 4, 96, 46), moved down by (42 - 20) / 2 and cut at its bottom, then into the
  // node's place.
  EXPECT_EQ(n->TextRect(), (TRect{14, 35, 106, 66}));
  n->SetBounds(30, 20, 100, 50);  // a move only shifts it
  EXPECT_EQ(n->TextRect(), (TRect{34, 35, 126, 66}));
  n->SetText("");
  EXPECT_EQ(n->TextRect(), TRect{});
  // metrics ends with this test body while g lives on until the fixture clears up, so the pointer
  // must be dropped first.
  g->TextMetrics = nullptr;
}

}  // namespace
