// Published properties that hold pictures, references and texts: each is
// read from form text, written, and read back to the same value.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/AdvCombo.h"
#include "controls/AdvSpinButton.h"
#include "controls/PictureContainer.h"
#include "controls/ToolPanelTab.h"
#include "controls/VrLabel.h"
#include "controls/tests/controls_test_support.h"
#include "platform/formdata.h"
#include "platform/formtext.h"
#include "platform/tests/image_files.h"
#include "platform/ui/edit.h"
#include "platform/ui/resources.h"

namespace tavrel {
namespace {

// A 5 x 3 picture of one colour with its top-left pixel marked, so that a
// picture turned or flipped on the way shows.
TBitmap Marked(TColor back, TColor mark) {
  TBitmap b = test::SolidBitmap(5, 3, back);
  b.Canvas().Brush().SetColor(mark);
  b.Canvas().FillRect(Rect(0, 0, 1, 1));
  return b;
}

// Draws the graphic at its natural size into a new bitmap and reads it row by row. Two graphics
// then compare equal only when size and every pixel match, whatever format each is stored in. A
// null or empty graphic gives an empty vector, so two empty pictures compare equal.
std::vector<TColor> PixelsOf(const TGraphic* g) {
  if (!g || g->Empty()) return {};
  TBitmap copy;
  copy.SetSize(g->Width(), g->Height());
  g->Draw(copy.Canvas(), Rect(0, 0, g->Width(), g->Height()));
  std::vector<TColor> v;
  for (int y = 0; y < g->Height(); ++y)
    for (int x = 0; x < g->Width(); ++x) v.push_back(copy.Canvas().Pixel(x, y));
  return v;
}

// Form text for a Bitmap.Data value: the bitmap's file bytes wrapped by test::BitmapRecord, in hex
// between braces. PictureValue does the same for a TPicture's Data, using test::PictureRecord.
std::string BitmapValue(const TBitmap& b) {
  return std::string("{") + test::HexText(test::BitmapRecord(b.SaveToBytes())) + "}";
}
std::string PictureValue(const TBitmap& b) {
  return std::string("{") + test::HexText(test::PictureRecord(b.SaveToBytes())) + "}";
}

// components is placed between the root object's header line and its end; check runs on every form
// read from it.
struct Case {
  const char* what;
  std::string components;  // the form's components as form text
  std::function<void(TForm*)> check;
};

class FormDataPropertiesTest : public test::ControlsTest {
 protected:
  template <class T>
  static T* Find(TForm* f, const char* name) {
    // dynamic_cast also gives null for a component of another class. Both that and a missing name
    // are reported, and each check returns early on null.
    auto* c = dynamic_cast<T*>(f->FindComponent(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // Reads the case's form, writes it, reads that back: both reads must hold
  // the values.
  void RoundTrip(const Case& c) {
    SCOPED_TRACE(c.what);
    TForm* read = app->CreateForm<TForm>();
    // The text is first converted to the binary form that WriteRootComponent also produces, so
    // both reads take the same path through ReadRootComponent.
    ReadRootComponent(*read, ObjectTextToBinary("object fmProps: TForm\n" + c.components + "end\n"));
    {
      SCOPED_TRACE("read from the text");
      c.check(read);
    }
    const std::vector<uint8_t> written = WriteRootComponent(*read);
    // A fresh form, so nothing from the first read can satisfy the second check.
    TForm* again = app->CreateForm<TForm>();
    ReadRootComponent(*again, written);
    {
      SCOPED_TRACE("read back from what was written");
      c.check(again);
    }
  }
};

// The nine button pictures a tab bar gives its panels, each of its own
// colours, in the order the bar publishes them.
const char* const kPanelGlyphs[] = {"CloseGlyphNormal",  "CloseGlyphDown",  "CloseGlyphHot",
                                    "LockGlyphNormal",   "LockGlyphDown",   "LockGlyphHot",
                                    "UnLockGlyphNormal", "UnLockGlyphDown", "UnLockGlyphHot"};

// Same order as kPanelGlyphs, so index i names the same glyph in both.
std::vector<const TPicture*> PanelGlyphPictures(const TToolPanelGlyphs& g) {
  return {&g.CloseGlyphNormal(), &g.CloseGlyphDown(),    &g.CloseGlyphHot(),   &g.LockGlyphNormal(), &g.LockGlyphDown(),
          &g.LockGlyphHot(),     &g.UnLockGlyphNormal(), &g.UnLockGlyphDown(), &g.UnLockGlyphHot()};
}

TEST_F(FormDataPropertiesTest, PicturesReadWriteAndReadBack) {
  const TBitmap fill = Marked(clRed, clBlue);
  const TBitmap tab = Marked(clTeal, clWhite), up = Marked(clOlive, clBlack), down = Marked(clPurple, clWhite);
  // Red 2 x 2 at (0, 0), then blue 1 x 1 at (1, 0), on a 2 x 2 screen.
  const std::vector<uint8_t> twoFrames =
      test::MakeGif(2, 2, {clRed, clBlue},
                    {{.w = 2, .h = 2, .pixels = {0, 0, 0, 0}, .localColours = {}, .transparent = -1, .delay = 10},
                     {.left = 1, .w = 1, .h = 1, .pixels = {1}, .localColours = {}, .transparent = -1, .delay = 10}});
  std::vector<TBitmap> glyphs;
  std::string glyphLines;
  for (int i = 0; i < 9; ++i) {
    // Colours derived from i make each glyph distinct. For example, i = 1 gives background RGB(20,
    // 235, 100) with mark RGB(0, 0, 25), so a glyph read under the wrong name cannot match.
    glyphs.push_back(Marked(RGB(20 * i, 255 - 20 * i, 100), RGB(0, 0, 25 * i)));
    glyphLines += std::string("  PanelGlyphs.") + kPanelGlyphs[i] + ".Data = " + PictureValue(glyphs.back()) + "\n";
  }
  const Case cases[] = {
      {"label bitmap", "object Label1: TVrLabel\n  Bitmap.Data = " + BitmapValue(fill) + "\nend\n",
       [&](TForm* f) {
         if (auto* l = Find<TVrLabel>(f, "Label1")) {
           EXPECT_EQ(PixelsOf(&l->Bitmap()), PixelsOf(&fill));
         }
       }},
      {"tab bar with two glyphs",
       "object Bar1: TAdvToolPanelTab\n  PanelGlyphs.CloseGlyphNormal.Data = " + PictureValue(glyphs[0]) +
           "\n  PanelGlyphs.UnLockGlyphHot.Data = " + PictureValue(glyphs[8]) +
           "\n  TabGlyph.Data = " + PictureValue(tab) + "\nend\n",
       [&](TForm* f) {
         auto* bar = Find<TAdvToolPanelTab>(f, "Bar1");
         if (!bar) return;
         const std::vector<const TPicture*> read = PanelGlyphPictures(bar->PanelGlyphs());
         EXPECT_EQ(PixelsOf(read[0]->Graphic()), PixelsOf(&glyphs[0]));
         EXPECT_EQ(PixelsOf(read[8]->Graphic()), PixelsOf(&glyphs[8]));
         // The seven glyphs the text does not set must stay empty, also after writing.
         for (int i = 1; i < 8; ++i) EXPECT_TRUE(read[size_t(i)]->Empty()) << kPanelGlyphs[i];
         EXPECT_EQ(PixelsOf(bar->TabGlyph().Graphic()), PixelsOf(&tab));
       }},
      {"tab bar with all nine glyphs", "object Bar1: TAdvToolPanelTab\n" + glyphLines + "end\n",
       [&](TForm* f) {
         auto* bar = Find<TAdvToolPanelTab>(f, "Bar1");
         if (!bar) return;
         const std::vector<const TPicture*> read = PanelGlyphPictures(bar->PanelGlyphs());
         for (int i = 0; i < 9; ++i)
           EXPECT_EQ(PixelsOf(read[size_t(i)]->Graphic()), PixelsOf(&glyphs[size_t(i)])) << kPanelGlyphs[i];
       }},
      {"picture stored at a frame its GIF lacks",
       "object Pictures1: TPictureContainer\n  Items = <\n    item\n      Picture.Frame = 5\n      Picture.Data = {" +
           test::HexText(twoFrames) + "}\n    end>\nend\n",
       [&](TForm* f) {
         auto* pictures = Find<TPictureContainer>(f, "Pictures1");
         if (!pictures) return;
         ASSERT_EQ(pictures->Items().Count(), 1);
         const THTMLPicture& p = pictures->Items().Items(0)->Picture();
         // The stored frame 5 is beyond the GIF's two frames, so the read picture settles on frame
         // 2, its last. Frame 2 is the 1 x 1 image placed at left 1.
         EXPECT_EQ(p.Frame(), 2) << "the last there is";
         EXPECT_EQ(p.FrameXPos(), 1);
       }},
      {"picture container item without a picture",
       "object Pictures1: TPictureContainer\n  Items = <\n    item\n      Name = 'none'\n    end>\nend\n",
       [&](TForm* f) {
         auto* pictures = Find<TPictureContainer>(f, "Pictures1");
         if (!pictures) return;
         ASSERT_EQ(pictures->Items().Count(), 1);
         EXPECT_EQ(pictures->Items().Items(0)->Name(), "none");
         // An item with only a name keeps an empty picture, and writing it adds no picture data.
         EXPECT_TRUE(pictures->Items().Items(0)->Picture().Empty());
       }},
      {"spin glyphs and focus control",
       "object Edit1: TEdit\nend\nobject Spin1: TAdvSpinButton\n  DownGlyph.Data = " + BitmapValue(down) +
           "\n  DownNumGlyphs = 2\n  FocusControl = Edit1\n  UpGlyph.Data = " + BitmapValue(up) + "\nend\n",
       [&](TForm* f) {
         auto* spin = Find<TAdvSpinButton>(f, "Spin1");
         if (!spin) return;
         EXPECT_EQ(PixelsOf(&spin->UpGlyph()), PixelsOf(&up));
         EXPECT_EQ(PixelsOf(&spin->DownGlyph()), PixelsOf(&down));
         EXPECT_EQ(spin->DownNumGlyphs(), 2);
         // Only DownNumGlyphs is in the text, so UpNumGlyphs keeps its default of 1.
         EXPECT_EQ(spin->UpNumGlyphs(), 1);
         // FocusControl is stored by name and resolved within the form being read, so on the
         // second read it points to that form's Edit1. The next check rules out both sides being
         // null.
         EXPECT_EQ(spin->FocusControl(), f->FindComponent("Edit1"));
         EXPECT_NE(spin->FocusControl(), nullptr);
       }},
      {"spin with its default glyphs", "object Spin1: TAdvSpinButton\nend\n",
       [&](TForm* f) {
         auto* spin = Find<TAdvSpinButton>(f, "Spin1");
         if (!spin) return;
         // Without glyph data, the up glyph shows the AdvSpinUp resource bitmap, after writing and
         // reading back as well.
         const TBitmap upDefault = LoadBitmap(HInstance(), "AdvSpinUp");
         EXPECT_EQ(PixelsOf(&spin->UpGlyph()), PixelsOf(&upDefault));
         // With no reference in the text, FocusControl stays null.
         EXPECT_EQ(spin->FocusControl(), nullptr);
       }},
  };
  // Each case gets its own pair of forms.
  for (const Case& c : cases) RoundTrip(c);
}

TEST_F(FormDataPropertiesTest, ComboTextReadsWritesAndReadsBack) {
  const Case cases[] = {
      {"typed text", "object Combo1: TAdvComboBox\n  Items.Strings = (\n    'un'\n    'deux')\n  Text = 'trois'\nend\n",
       [](TForm* f) {
         auto* c = Find<TAdvComboBox>(f, "Combo1");
         if (!c) return;
         EXPECT_EQ(c->Text(), "trois");
         // A typed text that matches no item is kept as Text, and no item is selected.
         EXPECT_EQ(c->ItemIndex(), -1);
       }},
      {"text of an item",
       "object Combo1: TAdvComboBox\n  Style = csDropDownList\n  Items.Strings = (\n    'un'\n    'deux')\n"
       "  Text = 'deux'\nend\n",
       [](TForm* f) {
         auto* c = Find<TAdvComboBox>(f, "Combo1");
         if (!c) return;
         EXPECT_EQ(c->Text(), "deux");
         // In csDropDownList style, a Text equal to an item selects that item: 'deux' is index 1.
         EXPECT_EQ(c->ItemIndex(), 1);
       }},
  };
  for (const Case& c : cases) RoundTrip(c);
}

}  // namespace
}  // namespace tavrel
