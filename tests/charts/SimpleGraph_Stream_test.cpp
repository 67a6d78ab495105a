// The diagram file and clipboard format.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "charts/SimpleGraph.h"
#include "platform/ZQCipher.h"
#include "platform/ZQText.h"
#include "tests/charts/GraphTestUtil.h"
#include "tests/common/TestUtil.h"

using namespace zq;
using namespace zq::literals;
using zqtest::GraphTest;

namespace {

// Gives the four bytes of v, lowest first: 300 becomes 2C 01 00 00. The cast to unsigned keeps the
// shift well defined for negative values, so -1 becomes four FF bytes.
std::string LE32(std::int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[std::size_t(i)] = char(std::uint32_t(v) >> (8 * i));
  return s;
}

// One object's component stream with the given properties.
std::string Comp(const std::function<void(TCompWriter&)>& props) {
  std::string out;
  TCompWriter w(out);
  // The order is fixed by the component format: signature, class name, component name (empty
  // here), then the properties. The first end mark closes the properties and the second the empty
  // list of child components.
  w.WriteSignature();
  w.WriteShortStr("TGraphStreamableObject");
  w.WriteShortStr("");
  props(w);
  w.WriteListEnd();
  w.WriteListEnd();
  return out;
}

// Builds a 40 by 40 node with its top at 0. Tests vary the stored ID and, where two nodes must be
// told apart, the left edge.
std::string NodeComp(std::int64_t id, int left = 0) {
  return Comp([&](TCompWriter& w) {
    w.WriteShortStr("ID");
    w.WriteInteger(id);
    w.WriteShortStr("G.Left");
    w.WriteInteger(left);
    w.WriteShortStr("G.Top");
    w.WriteInteger(0);
    w.WriteShortStr("G.Width");
    w.WriteInteger(40);
    w.WriteShortStr("G.Height");
    w.WriteInteger(40);
  });
}

// The node IDs are written as given, with no check that such nodes exist, which lets the tests
// store links to missing nodes or from a node to itself.
std::string LinkComp(std::int64_t id, std::int64_t from, std::int64_t to) {
  return Comp([&](TCompWriter& w) {
    w.WriteShortStr("ID");
    w.WriteInteger(id);
    w.WriteShortStr("G.FromNode");
    w.WriteInteger(from);
    w.WriteShortStr("G.ToNode");
    w.WriteInteger(to);
  });
}

// The length counts the closing zero byte as well: TRectangularNode has 16 characters, so its
// record starts with 17, the 0x11 that OneNodeRecordBytes expects.
std::string Record(const std::string& cls, const std::string& comp) {
  return LE32(std::int32_t(cls.size() + 1)) + cls + std::string(1, '\0') + comp;
}

// The count comes from the list, so it is right by construction. Tests that need a false count
// write the signature and the count by hand.
std::string File(const std::vector<std::string>& records) {
  std::string s = "0.GS" + LE32(std::int32_t(records.size()));
  for (const std::string& r : records) s += r;
  return s;
}

std::string Save(TSimpleGraph& graph) {
  std::string out;
  graph.SaveToStream(out);
  return out;
}

TEST_F(GraphTest, EmptyDiagramBytes) {
  // The first four bytes spell "0.GS" and the other four are a count of 0. The explicit length 8
  // is needed because a plain C string would stop at the first zero byte.
  EXPECT_EQ(Save(*g), std::string("\x30\x2E\x47\x53\x00\x00\x00\x00", 8));
  g->LoadFromStream(Save(*g));
  EXPECT_EQ(g->ObjectsCount(), 0);
}

TEST_F(GraphTest, OneNodeRecordBytes) {
  Node(10, 20, 30, 40);
  // Pins the stored order and encoding byte by byte. Small integers take two bytes, a type byte 02
  // and the value, so a left edge of 10 is 02 0A. 0x16 is 22, the length of
  // TGraphStreamableObject. PartyID, ShowDOB and ItemID are stored even though the test does not
  // set them.
  const std::string expected =
      std::string("0.GS\x01\x00\x00\x00", 8) + std::string("\x11\x00\x00\x00", 4) +
      std::string("TRectangularNode\0", 17) + "TPF0" + "\x16" + "TGraphStreamableObject" +
      std::string("\x00", 1) + std::string("\x02" "ID\x02\x01", 5) +
      std::string("\x06" "G.Left\x02\x0A", 9) + std::string("\x05" "G.Top\x02\x14", 8) +
      std::string("\x07" "G.Width\x02\x1E", 10) + std::string("\x08" "G.Height\x02\x28", 11) +
      std::string("\x07" "PartyID\x02\x00", 10) + std::string("\x07" "ShowDOB\x08", 9) +
      std::string("\x06" "ItemID\x02\x00", 9) + std::string("\x00\x00", 2);
  EXPECT_EQ(Save(*g), expected);
}

// A diagram that uses every stored property.
void BuildRich(zqtest::GraphTest& t, TSimpleGraph& graph) {
  TGraphNode* a = t.Node(10, 20, 120, 60);
  a->SetText(std::string("Jean Tremblay\r\nQuébec"_cp));
  a->SetPartyID(12);
  a->SetShowDOB(true);
  a->SetItemID(-4);
  a->SetBrush({0x123456, bsBDiagonal});
  a->SetPen({clWhite, pmXor, psDash, 3});
  a->SetAlignment(taRightJustify);
  a->SetMargin(7);
  // -70000 does not fit in 16 bits, so the tag must be stored in a wider integer form.
  a->SetTag(-70000);
  TGraphFont f;
  f.Name = "Calibri";
  f.Height = -15;
  f.Style = fsBold | fsUnderline;
  f.Charset = 238;
  f.Color = 0x00FF00;
  f.Pitch = fpFixed;
  f.Quality = fqClearType;
  f.Orientation = 900;
  a->SetFont(f);
  a->SetBackground({"TPngImage", std::string("\x89PNG\r\n\x1A\n", 8)});
  // A text of 300 characters is longer than the 255 that a one-byte length can hold, so it needs
  // the long string form.
  TGraphNode* b = t.Node(300, 20, 80, 80, std::string(300, 'x'), TEllipticNode::ClassInfo());
  b->SetVisible(false);
  TGraphNode* c = t.Node(300, 200, 80, 80, "", TTableNode::ClassInfo());
  c->SetText(std::string("€€"_cp));
  TGraphLink* ab = t.Link(a, b);
  ab->SetKind(lkBidirected);
  ab->SetArrowSize(9);
  ab->SetText("spouse");
  TGraphLink* cb = t.Link(c, b);
  cb->SetKind(lkUndirected);
  (void)graph;
}

TEST_F(GraphTest, RoundTripKeepsObjectsAndProperties) {
  BuildRich(*this, *g);
  const std::string first = Save(*g);
  TSimpleGraph h;
  h.LoadFromStream(first);
  // The loop below indexes both diagrams with one counter, so a differing count has to stop the
  // test here.
  ASSERT_EQ(h.ObjectsCount(), g->ObjectsCount());
  for (int i = 0; i < g->ObjectsCount(); ++i) {
    SCOPED_TRACE(i);
    TGraphObject* x = g->Objects()[i];
    TGraphObject* y = h.Objects()[i];
    EXPECT_EQ(y->ClassType(), x->ClassType());
    EXPECT_EQ(y->ID(), x->ID());
    // After a load no object still carries the ID it had in the file as a pending old ID.
    EXPECT_EQ(y->OldID(), 0u);
    EXPECT_EQ(y->Text(), x->Text());
    EXPECT_EQ(y->Brush(), x->Brush());
    EXPECT_EQ(y->Pen(), x->Pen());
    EXPECT_EQ(y->ParentFont(), x->ParentFont());
    // Fonts are compared just for objects with a font of their own; for the others the inherited
    // flag checked above is what matters.
    if (!x->ParentFont()) {
      EXPECT_EQ(y->Font(), x->Font());
    }
    EXPECT_EQ(y->Visible(), x->Visible());
    EXPECT_EQ(y->Tag(), x->Tag());
    EXPECT_EQ(y->PartyID(), x->PartyID());
    EXPECT_EQ(y->ShowDOB(), x->ShowDOB());
    EXPECT_EQ(y->ItemID(), x->ItemID());
    if (auto* xn = dynamic_cast<TGraphNode*>(x)) {
      auto* yn = dynamic_cast<TGraphNode*>(y);
      EXPECT_EQ(yn->BoundsRect(), xn->BoundsRect());
      EXPECT_EQ(yn->Alignment(), xn->Alignment());
      EXPECT_EQ(yn->Margin(), xn->Margin());
      EXPECT_EQ(yn->Background(), xn->Background());
    } else {
      auto* xl = dynamic_cast<TGraphLink*>(x);
      auto* yl = dynamic_cast<TGraphLink*>(y);
      EXPECT_EQ(yl->Kind(), xl->Kind());
      EXPECT_EQ(yl->ArrowSize(), xl->ArrowSize());
      // A link without its node would be dereferenced on the next line, so this check is a fatal
      // one.
      ASSERT_NE(yl->FromNode(), nullptr);
      EXPECT_EQ(yl->FromNode()->ID(), xl->FromNode()->ID());
      EXPECT_EQ(yl->ToNode()->ID(), xl->ToNode()->ID());
    }
  }
  EXPECT_FALSE(h.Modified());
  // Saving the loaded diagram again must give the same bytes, which also catches stored properties
  // that the comparisons above leave out.
  EXPECT_EQ(Save(h), first);
}

TEST_F(GraphTest, HeadlessGraphRelabelsAndKeepsEveryOtherByte) {
  BuildRich(*this, *g);
  const std::string original = Save(*g);
  TSimpleGraph headless;  // no parent window
  headless.LoadFromStream(original);
  // Without a parent window the objects stay in the reading state after the load;
  // ParentWindowSettlesObjects shows the other case.
  for (TGraphObject* o : headless.Objects()) EXPECT_EQ(o->State(), osReading);
  EXPECT_FALSE(headless.Objects()[0]->Showing());
  headless.Objects()[0]->SetText("Anonymous 1");
  // BuildRich inserts three nodes and then two links, so index 2 is the table node.
  headless.Objects()[2]->SetText("Anonymous 2");
  EXPECT_FALSE(headless.Modified());  // objects still reading report no changes
  const std::string relabelled = Save(headless);
  // Saving takes the objects out of the reading state.
  for (TGraphObject* o : headless.Objects()) EXPECT_EQ(o->State(), osNone);

  // The same two texts are set in the diagram that was never saved to and loaded from a stream.
  // Equal bytes then show that loading without a window and relabelling changed nothing else.
  g->Objects()[0]->SetText("Anonymous 1");
  g->Objects()[2]->SetText("Anonymous 2");
  EXPECT_EQ(relabelled, Save(*g));
}

TEST_F(GraphTest, ParentWindowSettlesObjects) {
  TGraphNode* a = Node(0, 0, 40, 40);
  Link(a, Node(100, 0, 40, 40));
  TSimpleGraph shown;
  // The flag is set before the load, so the objects are settled by the time LoadFromStream
  // returns.
  shown.SetHasParentWindow(true);
  shown.LoadFromStream(Save(*g));
  for (TGraphObject* o : shown.Objects()) EXPECT_EQ(o->State(), osNone);
}

TEST_F(GraphTest, LinksWithoutTheirNodesAreDropped) {
  // The last case stores links 1 to 2 and 2 to 1. The opposite direction still counts as a second
  // link between the same nodes, so two nodes and one link remain, 3 objects.
  struct Case {
    const char* what;
    std::vector<std::string> records;
    int objects;
  } cases[] = {
      {"nodes missing", {Record("TGraphLink", LinkComp(3, 1, 2))}, 0},
      {"one node missing", {Record("TRectangularNode", NodeComp(1)), Record("TGraphLink", LinkComp(3, 1, 2))}, 1},
      {"link to itself",
       {Record("TRectangularNode", NodeComp(1)), Record("TGraphLink", LinkComp(3, 1, 1))}, 1},
      {"second link between the same nodes",
       {Record("TRectangularNode", NodeComp(1)), Record("TRectangularNode", NodeComp(2)),
        Record("TGraphLink", LinkComp(3, 1, 2)), Record("TGraphLink", LinkComp(4, 2, 1))},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One graph serves all cases: a load replaces what the graph held, otherwise the counts would
    // add up from case to case.
    g->LoadFromStream(File(c.records));
    EXPECT_EQ(g->ObjectsCount(), c.objects);
  }
}

// Two nodes are stored with ID 5. The first keeps it and the second gets 6, the next free value.
// The link stored as 5 to 7 joins the second node, and its FromNodeID follows the new ID.
TEST_F(GraphTest, DuplicateStoredIdsAttachToTheLastNode) {
  g->LoadFromStream(File({Record("TRectangularNode", NodeComp(5, 0)),
                          Record("TRectangularNode", NodeComp(5, 100)),
                          Record("TRectangularNode", NodeComp(7, 200)),
                          Record("TGraphLink", LinkComp(1, 5, 7))}));
  ASSERT_EQ(g->ObjectsCount(), 4);
  auto* first = static_cast<TGraphNode*>(g->Objects()[0]);
  auto* second = static_cast<TGraphNode*>(g->Objects()[1]);
  auto* link = static_cast<TGraphLink*>(g->Objects()[3]);
  EXPECT_EQ(first->ID(), 5u);
  EXPECT_EQ(second->ID(), 6u);
  EXPECT_EQ(link->FromNode(), second);
  EXPECT_EQ(link->FromNodeID(), 6u);
  EXPECT_EQ(link->ToNode(), g->Objects()[2]);
  EXPECT_EQ(link->ID(), 1u);
}

// 3000000000 is above 2147483647, the largest signed 32-bit value, and 4294967295 is the largest
// unsigned one. The last two nodes share that ID, so the link attaches to the later of them, the
// node renumbered to 0.
TEST_F(GraphTest, IdsBeyondThe32BitSignedRange) {
  g->LoadFromStream(File({Record("TRectangularNode", NodeComp(3000000000LL)),
                          Record("TRectangularNode", NodeComp(4294967295LL)),
                          Record("TRectangularNode", NodeComp(4294967295LL)),
                          Record("TGraphLink", LinkComp(1, 3000000000LL, 4294967295LL))}));
  ASSERT_EQ(g->ObjectsCount(), 4);
  EXPECT_EQ(g->Objects()[0]->ID(), 3000000000u);
  EXPECT_EQ(g->Objects()[1]->ID(), 4294967295u);
  EXPECT_EQ(g->Objects()[2]->ID(), 0u);  // the next free value after the largest wraps to 0
  EXPECT_EQ(static_cast<TGraphLink*>(g->Objects()[3])->ToNode(), g->Objects()[2]);
  const std::string saved = Save(*g);
  TSimpleGraph h;
  h.LoadFromStream(saved);
  // A second trip through the stream must keep the wrapped ID 0 and the link that refers to it.
  EXPECT_EQ(Save(h), saved);
}

TEST_F(GraphTest, ConfidentialTexts) {
  g->KeepConfidential = true;
  g->KeepConfidentialPsw = "secret";
  TGraphNode* alice = Node(0, 0, 40, 40, "Alice Martin");
  Link(alice, Node(100, 0, 40, 40, "Bob Martin"));
  const std::string bytes = Save(*g);
  // The name must not be readable in the saved bytes, while the diagram in memory keeps its plain
  // text.
  EXPECT_EQ(bytes.find("Alice"), std::string::npos);
  EXPECT_EQ(g->Objects()[0]->Text(), "Alice Martin");  // never left enciphered

  TSimpleGraph same;
  same.KeepConfidential = true;
  same.KeepConfidentialPsw = "secret";
  same.LoadFromStream(bytes);
  ASSERT_EQ(same.ObjectsCount(), 3);
  EXPECT_EQ(same.Objects()[0]->Text(), "Alice Martin");
  EXPECT_EQ(same.Objects()[1]->Text(), "Bob Martin");

  TSimpleGraph other;
  other.KeepConfidential = true;
  other.KeepConfidentialPsw = "other";
  // A wrong password is reported as an error rather than giving garbled texts, and the graph stays
  // empty.
  EXPECT_THROW(other.LoadFromStream(bytes), EInvalidData);
  EXPECT_EQ(other.ObjectsCount(), 0);

  // A plain file read as confidential.
  g->KeepConfidential = false;
  const std::string plain = Save(*g);
  // The message is checked as well as the type, hence the try block. FAIL() leaves the test by
  // returning, so the handler does not catch it.
  try {
    same.LoadFromStream(plain);
    FAIL() << "no error";
  } catch (const EInvalidData& e) {
    EXPECT_EQ(e.Message(), "Invalid data");
  }
  ASSERT_EQ(same.ObjectsCount(), 3);  // the diagram held before stays
  EXPECT_EQ(same.Objects()[0]->Text(), "Alice Martin");
}

TEST_F(GraphTest, DamagedDiagramsGiveClearErrors) {
  const std::string node = Record("TRectangularNode", NodeComp(1));
  const std::string comp = NodeComp(1);
  // The cases work inwards from the signature through the count, class name and component to
  // single property values. Bytes are held in std::string because many contain zeros. In "text
  // length past the end" the text claims 0x10000 bytes and 3 follow; the explicit 36 covers the
  // component header, the property name and the type byte.
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty", "", "Invalid stream content"},
      {"short signature", "0.G", "Invalid stream content"},
      {"wrong signature", "TPF0" + LE32(0), "Invalid stream content"},
      {"no count", "0.GS", "Stream read error"},
      {"count past the bytes left", "0.GS" + LE32(1), "Invalid stream content"},
      {"huge count", "0.GS" + LE32(0x7FFFFFFF) + node, "Invalid stream content"},
      {"negative count", "0.GS" + LE32(-1) + node, "Invalid stream content"},
      {"second record of length 0", "0.GS" + LE32(2) + node + std::string(20, '\0'), "Invalid stream content"},
      {"class name length 0", "0.GS" + LE32(1) + LE32(0) + comp, "Invalid stream content"},
      {"class name length 300", "0.GS" + LE32(1) + LE32(300) + comp + std::string(300, 'a'),
       "Invalid stream content"},
      {"class name past the end", "0.GS" + LE32(1) + LE32(200) + std::string(20, 'a'),
       "Invalid stream content"},
      {"unknown class", File({Record("TButton", comp)}), "Class TButton not found"},
      {"abstract class", File({Record("TGraphNode", comp)}), "Class TGraphNode not found"},
      {"no component signature", File({Record("TRectangularNode", "XXXX" + comp.substr(4))}),
       "Invalid stream format"},
      {"component cut short", File({Record("TRectangularNode", comp.substr(0, comp.size() - 5))}),
       "Stream read error"},
      {"unknown property", File({Record("TRectangularNode", Comp([](TCompWriter& w) {
                                           w.WriteShortStr("G.Bogus");
                                           w.WriteInteger(1);
                                         }))}),
       "Property G.Bogus does not exist"},
      {"link property on a node", File({Record("TRectangularNode", Comp([](TCompWriter& w) {
                                                  // G.Kind belongs to links, so a rectangular node
                                                  // must reject it just like a name that does not
                                                  // exist.
                                                  w.WriteShortStr("G.Kind");
                                                  w.WriteIdent("lkUndirected");
                                                }))}),
       "Property G.Kind does not exist"},
      {"text where an integer belongs", File({Record("TRectangularNode", Comp([](TCompWriter& w) {
                                                        // NodeComp writes G.Left as an integer; here the
                                                        // same property holds a text.
                                                        w.WriteShortStr("G.Left");
                                                        w.WriteText("ten");
                                                      }))}),
       "Invalid property value"},
      {"unknown colour name", File({Record("TRectangularNode", Comp([](TCompWriter& w) {
                                              w.WriteShortStr("G.Brush.Color");
                                              w.WriteIdent("clPlaid");
                                            }))}),
       "Invalid property value"},
      {"text length past the end",
       File({Record("TRectangularNode", std::string("TPF0\x16TGraphStreamableObject\x00\x06G.Text\x0C", 36) +
                                            LE32(0x10000) + "abc")}),
       "Stream read error"},
      {"picture of another class", File({Record("TRectangularNode", Comp([](TCompWriter& w) {
                                                   std::string data;
                                                   // The picture data starts with the name of its
                                                   // class, written into data by a temporary writer.
                                                   // BuildRich shows an accepted one, TPngImage.
                                                   TCompWriter(data).WriteShortStr("TMetafile");
                                                   w.WriteShortStr("G.Background.Data");
                                                   w.WriteBinary(data + "xyz");
                                                 }))}),
       "Invalid stream content"},
  };
  // A failed load leaves the diagram held before as it was, unsaved changes included.
  TGraphNode* kept = Node(0, 0, 40, 40, "kept");
  TGraphNode* other = Node(100, 0, 40, 40, "other");
  TGraphLink* link = Link(kept, other);
  kept->SetSelected(true);
  // The flag must be set beforehand, or the check after each failed load could not tell that
  // unsaved changes were kept.
  ASSERT_TRUE(g->Modified());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      g->LoadFromStream(c.bytes);
      // ADD_FAILURE records the problem and goes on, so one case that loads without an error does
      // not hide the cases after it.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    ASSERT_EQ(g->ObjectsCount(), 3);
    // Comparing pointers shows that the very same object survived, not an equal copy of it.
    EXPECT_EQ(g->Objects()[0], kept);
    EXPECT_EQ(kept->Text(), "kept");
    // The lookup by ID, the selection and the links are checked separately, since a load could
    // disturb any of them while the object list looks right.
    EXPECT_EQ(g->ObjectWithID(kept->ID()), kept);
    EXPECT_EQ(g->SelectedObjectsCount(), 1);
    EXPECT_TRUE(kept->Selected());
    EXPECT_EQ(link->FromNode(), kept);
    EXPECT_EQ(kept->QueryLinkTo(other), qlrLinkedOut);
    EXPECT_TRUE(g->Modified());
  }
  // IDs 1 to 3 belong to the two nodes and the link, so 4 is next: the failed loads used up no ID.
  EXPECT_EQ(g->NextFreeID(1), 4u);
  // A good diagram then replaces it.
  g->LoadFromStream(File({Record("TRectangularNode", NodeComp(1))}));
  EXPECT_EQ(g->ObjectsCount(), 1);
  EXPECT_EQ(g->SelectedObjectsCount(), 0);
  EXPECT_FALSE(g->Modified());
}

TEST_F(GraphTest, ClipboardCopyAndPaste) {
  TGraphNode* a = Node(0, 0, 40, 40, "A");
  TGraphNode* b = Node(100, 0, 40, 40, "B");
  TGraphLink* ab = Link(a, b);
  // An empty clipboard gives false, not an exception.
  EXPECT_FALSE(g->PasteFromClipboard(std::nullopt));

  // Nodes with their link: pasted with new IDs and joined to each other.
  a->SetSelected(true);
  b->SetSelected(true);
  ab->SetSelected(true);
  const std::string data = g->CopyToClipboard(true);
  // Clipboard data starts directly with the object count, without the "0.GS" signature of a file.
  EXPECT_EQ(data.substr(0, 4), LE32(3));
  ASSERT_TRUE(g->PasteFromClipboard(data));
  ASSERT_EQ(g->ObjectsCount(), 6);
  // The selection moves from the copied objects to the pasted ones.
  EXPECT_EQ(g->SelectedObjectsCount(), 3);
  auto* a2 = static_cast<TGraphNode*>(g->Objects()[3]);
  auto* b2 = static_cast<TGraphNode*>(g->Objects()[4]);
  auto* l2 = static_cast<TGraphLink*>(g->Objects()[5]);
  EXPECT_TRUE(a2->Selected() && b2->Selected() && l2->Selected());
  EXPECT_FALSE(a->Selected());
  EXPECT_EQ(a2->Text(), "A");
  // IDs 1 to 3 are taken, so the pasted objects start at 4 and the pasted link must be joined by
  // the new IDs.
  EXPECT_EQ(a2->ID(), 4u);
  EXPECT_EQ(l2->FromNode(), a2);
  EXPECT_EQ(l2->ToNode(), b2);

  // A link alone pasted into the same graph would join the nodes again: nothing is pasted.
  for (TGraphObject* o : std::vector<TGraphObject*>(g->SelectedObjects().begin(), g->SelectedObjects().end()))
    o->SetSelected(false);
  ab->SetSelected(true);
  // The paste still returns true, because the data was valid, although the link was dropped and
  // nothing is selected afterwards.
  ASSERT_TRUE(g->PasteFromClipboard(g->CopyToClipboard(true)));
  EXPECT_EQ(g->ObjectsCount(), 6);
  EXPECT_EQ(g->SelectedObjectsCount(), 0);

  // Damaged data: an error, and the graph as it was.
  ab->SetSelected(true);
  // Ten bytes are missing at the end, so the damage shows up in the last record, after the nodes
  // have been read.
  std::string damaged = data.substr(0, data.size() - 10);
  EXPECT_THROW(g->PasteFromClipboard(damaged), Exception);
  EXPECT_EQ(g->ObjectsCount(), 6);
  EXPECT_TRUE(ab->Selected());
  EXPECT_EQ(l2->FromNode(), a2);

  // Clipboard blocks come rounded up: trailing bytes are ignored.
  ASSERT_TRUE(g->PasteFromClipboard(g->CopyToClipboard(false) + std::string(8192, '\0')));
  // Passing false copies the whole diagram although one link is selected: 6 objects and 6 copies
  // make 12.
  EXPECT_EQ(g->ObjectsCount(), 12);
}

TEST_F(GraphTest, FilesAndTheImportVariant) {
  zqtest::TempDir dir;
  const std::string file = dir.Str() + "/family.sgf";
  TGraphNode* a = Node(0, 0, 40, 40, "Alice\r\nMother");
  Link(a, Node(100, 0, 40, 40, "Bob"));
  g->SaveToFile(file);
  EXPECT_FALSE(g->Modified());
  TSimpleGraph h;
  h.LoadFromFile(file);
  EXPECT_EQ(h.ObjectsCount(), 3);

  try {
    h.LoadFromFile(dir.Str() + "/missing.sgf");
    FAIL() << "no error";
  } catch (const EFileError& e) {
    // Searching backwards from position 0 tests for a prefix; the rest of the message is left
    // open.
    EXPECT_EQ(e.Message().rfind("Cannot open file \"" + dir.Str() + "/missing.sgf\". ", 0), 0u);
  }
  EXPECT_EQ(h.ObjectsCount(), 3);  // an unreadable file changes nothing

  // The import variant: a failed save puts every text back.
  a->SetText("Alice\r\nMother");
  // The flag is cleared first so that the check after the failed save can show it was not set by
  // texts being changed and put back.
  g->SetModified(false);
  EXPECT_THROW(g->SaveToImportFile(dir.Str() + "/no/such/folder/x.sgf"), Exception);
  EXPECT_EQ(a->Text(), "Alice\r\nMother");
  EXPECT_FALSE(g->Modified());
  g->SaveToImportFile(dir.Str() + "/import.sgf");
  // After a successful import save the composed markup stays in the diagram, unlike after the
  // failed one above.
  EXPECT_EQ(a->Text(), a->ComposeNodeMarkup("Alice\r\nMother"));
  h.LoadFromFile(dir.Str() + "/import.sgf");
  EXPECT_EQ(h.Objects()[0]->Text(), a->Text());
  EXPECT_EQ(h.Objects()[2]->Text(), "");  // links keep their texts
}

}  // namespace

namespace {

// A diagram written by an independent writer (the saved fuzz inputs are made by a small script).
TEST_F(GraphTest, ReadsTheSavedFamilyDiagram) {
  g->LoadFromFile((zqtest::SourceDir() / "fuzz/corpus/fuzz_diagram/family.sgf").string());
  // The checks below reach index 4, so a wrong count must end the test here. The three nodes come
  // first, followed by the two links.
  ASSERT_EQ(g->ObjectsCount(), 5);
  EXPECT_EQ(g->Objects()[0]->Text(), std::string("Jean Tremblay\r\nPère"_cp));
  EXPECT_EQ(g->Objects()[1]->ClassType(), TEllipticNode::ClassInfo());
  EXPECT_EQ(g->Objects()[1]->Brush().Color, 0x00FFFF);
  EXPECT_EQ(g->Objects()[1]->Pen().Style, psDash);
  auto* spouse = static_cast<TGraphLink*>(g->Objects()[3]);
  EXPECT_EQ(spouse->Kind(), lkBidirected);
  EXPECT_EQ(spouse->Text(), "spouse");
  EXPECT_EQ(spouse->FromNode(), g->Objects()[0]);
  EXPECT_EQ(static_cast<TGraphLink*>(g->Objects()[4])->FromNode(), g->Objects()[2]);
}

}  // namespace
