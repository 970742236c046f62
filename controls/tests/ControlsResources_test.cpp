// The controls' pictures and cursor as program resources: what the table
// holds, and that the controls draw what it holds.
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ToolPanelTab.h"
#include "controls/VrLabel.h"
#include "controls/htmlbtns.h"
#include "controls/modules.h"
#include "controls/tests/controls_test_support.h"
#include "platform/ui/imagebytes.h"
#include "platform/ui/offscreen.h"
#include "platform/ui/resources.h"

namespace tavrel {
namespace {

// Each case gives a resource's type and name and the size and bit depth its header must carry. A
// bitmap must also decode to that size, and no RCDATA entry may share the name.
TEST(ControlsResources, TheTableHoldsTheNamedPicturesAndTheCursor) {
  struct Case {
    TResourceType type;
    const char* name;
    int width, height, bits;
  } cases[] = {
      {RT_BITMAP, "HTMBCHK01", 20, 20, 4},         {RT_BITMAP, "HTMBCHK02", 20, 20, 4},
      {RT_BITMAP, "HTMBCHK03", 20, 20, 4},         {RT_BITMAP, "HTMBCHK04", 20, 20, 4},
      {RT_BITMAP, "HTMBCHK05", 16, 16, 8},         {RT_BITMAP, "HTMBCHK06", 16, 16, 8},
      {RT_BITMAP, "HTMBCHK07", 16, 16, 8},         {RT_BITMAP, "htmbchk08", 16, 16, 8},
      {RT_BITMAP, "AdvSpinUp", 9, 6, 4},           {RT_BITMAP, "AdvSpinDown", 9, 6, 4},
      {RT_BITMAP, "KIV_CLOSEBTN", 16, 16, 1},      {RT_BITMAP, "KIV_LOCKPIN", 16, 16, 1},
      {RT_BITMAP, "KIV_UNLOCKPIN", 16, 16, 1},     {RT_BITMAP, "KIV_UPDOWN", 17, 9, 1},
      {RT_CURSOR, "VRCURSORHANDPOINT", 32, 32, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ASSERT_NE returns from the whole test body, so a missing entry ends the test rather than
    // just this pass of the loop; SCOPED_TRACE names the case that stopped it.
    const TResource* r = HInstance().Find(c.type, c.name);
    ASSERT_NE(r, nullptr);
    const std::span<const uint8_t> d = r->data;
    if (c.type == RT_BITMAP) {
      // 54 bytes are the 14-byte BMP file header plus the 40-byte info header. The next lines read
      // its little-endian fields: width at offset 18, height at 22 and bits per pixel at 28.
      ASSERT_GE(d.size(), 54u);
      EXPECT_EQ(d[0], 'B');
      EXPECT_EQ(int(Le32(&d[18])), c.width);
      EXPECT_EQ(int(Le32(&d[22])), c.height);
      EXPECT_EQ(Le16(&d[28]), c.bits);
      // LoadBitmap goes through the same table, so the picture the controls get has the size its
      // header states.
      const TBitmap b = LoadBitmap(HInstance(), c.name);
      EXPECT_EQ(b.Width(), c.width);
      EXPECT_EQ(b.Height(), c.height);
    } else {
      // A cursor file with one image: 0, type 2, count 1, then its entry and image header.
      ASSERT_GE(d.size(), 22u + 40u);
      // The cursor file header is 6 bytes and its one directory entry 16 bytes, so the image's
      // info header starts at 22 and its bit count lies 14 bytes into it. Width and height are
      // single bytes in the entry, at 6 and 7.
      EXPECT_EQ(Le16(&d[2]), 2);
      EXPECT_EQ(Le16(&d[4]), 1);
      EXPECT_EQ(d[6], c.width);
      EXPECT_EQ(d[7], c.height);
      EXPECT_EQ(Le16(&d[22 + 14]), c.bits);
    }
    // The same name looked up as RCDATA must find nothing, so Find matches the type as well as the
    // name.
    EXPECT_EQ(HInstance().Find(RT_RCDATA, c.name), nullptr) << "no data of that name";
  }
}

// A table standing in for the controls' own while a test runs.
class SwappedResources {
 public:
  // The controls' table is unregistered before the replacement is registered, so a name both
  // tables hold can only be found in the replacement.
  explicit SwappedResources(std::span<const TResource> mine) : mine_(mine) {
    HInstance().Unregister(ControlsResources());
    HInstance().Register(mine_);
  }
  // Reverses the constructor, putting the controls' table back when the scope ends.
  ~SwappedResources() {
    HInstance().Unregister(mine_);
    HInstance().Register(ControlsResources());
  }

 private:
  // Only a view is kept: the caller's array must stay alive until this object is destroyed.
  std::span<const TResource> mine_;
};

class ResourceDrawingTest : public test::ControlsTest {
 protected:
  // Counts pixels exactly equal to `colour` in `area`, given in the control's client coordinates.
  // Each point is mapped to form coordinates because Pixel reads the painted form. An empty area
  // gives 0.
  int CountIn(TControl* c, TRect area, TColor colour) {
    int n = 0;
    for (int y = area.Top; y < area.Bottom; ++y)
      for (int x = area.Left; x < area.Right; ++x) {
        const TPoint f = c->ClientToForm({x, y});
        n += Pixel(f.X, f.Y) == colour;
      }
    return n;
  }
};

TEST_F(ResourceDrawingTest, TheCheckBoxShowsThePictureTheTableHolds) {
  auto* box = Make<THTMLCheckBox>(form, Bounds(10, 10, 98, 20));
  box->SetColor(clYellow);
  box->SetCaption("");
  box->SetButtonType(btWinXP);
  box->SetChecked(true);
  Paint();
  // The box's place in client coordinates, kept for all later counts on the assumption that it
  // does not move.
  const TRect area = box->BoxRect();
  // With the built-in picture, only 256 - 169 = 87 pixels of the 16 x 16 box stay yellow, so the
  // drawn part covers a 13 x 13 block.
  EXPECT_EQ(CountIn(box, area, clYellow), 16 * 16 - 13 * 13) << "the box picture, keyed around the box";

  // A checked box of our own: 16 x 16, red inside a white key frame.
  TBitmap picture = test::SolidBitmap(16, 16, clWhite);
  // Filling (2,2) to (14,14) gives a 12 x 12 red square inside a white frame two pixels wide.
  picture.Canvas().Brush().SetColor(clRed);
  picture.Canvas().FillRect(Rect(2, 2, 14, 14));
  const std::vector<uint8_t> bytes = picture.SaveToBytes();
  // The replacement table holds only HTMBCHK05, the picture the checked box takes. The unchecked
  // box's picture is not in it.
  const TResource mine[] = {{RT_BITMAP, "HTMBCHK05", 0, bytes}};
  {
    // The swap lasts to the end of this block, and leaving the block restores the controls' table.
    SwappedResources swap(mine);
    // Forces the next Paint to draw the box again, taking its picture from the swapped table.
    box->Invalidate();
    Paint();
    // 144 red pixels and 256 - 144 = 112 yellow: the white frame is not drawn, and the background
    // shows through it.
    EXPECT_EQ(CountIn(box, area, clRed), 12 * 12);
    EXPECT_EQ(CountIn(box, area, clYellow), 16 * 16 - 12 * 12) << "its key colour left out";
    box->SetChecked(false);
    Paint();
    // Unchecked, the box needs HTMBCHK06, which the swapped table lacks, so all 256 pixels keep
    // the background.
    EXPECT_EQ(CountIn(box, area, clYellow), 16 * 16) << "no HTMBCHK06: nothing drawn";
  }
  // The controls' table is back, so the count is again the 87 of the built-in picture.
  box->SetChecked(true);
  Paint();
  EXPECT_EQ(CountIn(box, area, clYellow), 16 * 16 - 13 * 13);
}

TEST_F(ResourceDrawingTest, TheTabBarsScrollArrowsAreTheUpDownPicture) {
  auto* bar = TComponent::Create<TAdvToolPanelTab>(form);
  bar->SetParent(form);
  for (const char* c : {"Un long titre", "Un autre long titre", "Et un troisième titre"})
    bar->CreatePanel()->SetCaption(c);
  form->SetBounds(0, 0, 440, 200);
  Paint();
  // The scroll arrows are only tested when the tabs together are longer than the bar.
  ASSERT_GT(bar->TotalTabLength(), bar->Height());
  TBitmap arrows = LoadBitmap(HInstance(), "KIV_UPDOWN");
  ASSERT_EQ(arrows.Width(), 17);
  const int h = bar->Height();
  int black = 0;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 17; ++x) {
      if (arrows.Canvas().Pixel(x, y) != clBlack) continue;
      ++black;
      // Each black pixel of the 17 x 9 picture must appear at (1 + x, h - 9 + y): one pixel in
      // from the left, on the bar's last nine rows.
      const TPoint f = bar->ClientToForm({1 + x, h - 9 + y});
      EXPECT_EQ(Pixel(f.X, f.Y), clBlack) << x << "," << y;
    }
  // Each triangle has rows 7, 5, 3 and 1 pixels wide, 16 black pixels, and there are two
  // triangles.
  EXPECT_EQ(black, 2 * (7 + 5 + 3 + 1)) << "a triangle down and one up";
}

// The start-up puts the hand cursor in the cursor table; a control showing
// that index shows the loaded picture, its hot spot at the fingertip.
TEST_F(ResourceDrawingTest, TheHandCursorIsLoadedIntoTheCursorTable) {
  const TCursor hand = TScreen::Cursors(crVrHandPoint);
  ASSERT_LE(hand, kFirstLoadedCursor);
  // A name in another case returns the same handle, so the lookup ignores case and the start-up's
  // cursor is not loaded a second time.
  EXPECT_EQ(LoadCursor(HInstance(), "vrcursorhandpoint"), hand) << "loaded once";
  // A bitmap's name yields crDefault rather than an error.
  EXPECT_EQ(LoadCursor(HInstance(), "HTMBCHK01"), crDefault) << "a bitmap is no cursor";
  const TCursorImage* image = LoadedCursorImage(hand);
  ASSERT_NE(image, nullptr);
  cairo_surface_t* s = image->image.get();
  ASSERT_EQ(cairo_image_surface_get_width(s), 32);
  ASSERT_EQ(cairo_image_surface_get_height(s), 32);
  EXPECT_EQ(image->hotSpot, Point(6, 0));
  // Reads one 32-bit pixel of the cairo image surface, stepping rows by the surface's stride
  // because rows can be padded. The top byte is alpha.
  auto argb = [&](int x, int y) {
    const uint8_t* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x];
  };
  EXPECT_EQ(argb(6, 0), 0xFF000000u) << "the fingertip's outline, at the hot spot";
  EXPECT_EQ(argb(7, 1), 0xFFFFFFFFu) << "the finger";
  EXPECT_EQ(argb(0, 0) >> 24, 0u) << "around the hand: clear";
  EXPECT_EQ(argb(31, 31) >> 24, 0u);

  auto* label = Make<TVrLabel>(form, Bounds(10, 10, 80, 20));
  label->SetCursor(crVrHandPoint);
  Paint();
  // Moving over the label shows its cursor index as the loaded handle; moving to a point outside
  // it gives back the arrow.
  Mouse(WM_MOUSEMOVE, label, 5, 5);
  EXPECT_EQ(OffscreenWindowOf(*form)->cursor, hand);
  Mouse(WM_MOUSEMOVE, form, 200, 200);
  EXPECT_EQ(OffscreenWindowOf(*form)->cursor, crArrow);
}

}  // namespace
}  // namespace tavrel
