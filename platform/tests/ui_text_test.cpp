/*
 * Checks how fonts are named, sized and measured, and how TCanvas::TextOut and DrawText place,
 * clip, shorten and turn text on offscreen bitmaps. Most tests draw the same string twice: once
 * through the feature under test, and once through a plain TextOut at a position the test works
 * out itself. They then compare the two pixel for pixel with SameRGB, or compare their InkBounds
 * against white. The Drawn and Out helpers build both sides the same way, so any difference comes
 * from the feature alone.
 */
#include <gtest/gtest.h>

#include "platform/tests/ui_test_support.h"
#include "platform/ui/drawtext.h"

namespace tavrel {
namespace {

using test::InkBounds;
using test::Picture;
using test::WhiteBitmap;

// An unknown name and "Symbol" both fall back to DejaVu Sans, and "arial" maps like "Arial", so
// the lookup ignores case.
TEST(UiFont, NamesMapToInstalledFamilies) {
  const std::pair<const char*, const char*> cases[] = {
      {"MS Sans Serif", "Liberation Sans"}, {"Tahoma", "Liberation Sans"}, {"Arial", "Liberation Sans"},
      {"arial", "Liberation Sans"},         {"Symbol", "DejaVu Sans"},     {"No Such Font", "DejaVu Sans"},
  };
  for (auto [name, family] : cases) EXPECT_EQ(MappedFontFamily(name), family) << name;
}

TEST(UiFont, SizeAndHeightAt96Dpi) {
  TFont f;
  f.SetSize(8);
  // At 96 dpi the height is minus the size times 96/72. For 8 pt that is 10.67, which rounds to
  // -11; for 14 pt it is 18.67, which gives -19.
  EXPECT_EQ(f.Height(), -11);
  f.SetSize(14);
  EXPECT_EQ(f.Height(), -19);
  EXPECT_EQ(f.Size(), 14);
  int changes = 0;
  f.OnChange = [&] { ++changes; };
  f.SetHeight(-19);
  f.SetStyle(fsBold);
  // SetHeight(-19) repeats the height that SetSize(14) already set, so only SetStyle fires
  // OnChange.
  EXPECT_EQ(changes, 1) << "setting the same height is no change";
}

TEST(UiFont, MetricsAreStableIntegersAndMissingFontsStillMeasure) {
  for (const char* name : {"Tahoma", "Arial", "Symbol", "No Such Font"}) {
    for (int height : {-11, -19, 16}) {
      TFont a, b;
      a.SetName(name);
      a.SetHeight(height);
      // The copy made with Assign must measure exactly like the original, as the width and ascent
      // checks below require.
      b.Assign(a);
      const TFontMetrics m = a.Metrics();
      EXPECT_EQ(m.Height, m.Ascent + m.Descent);
      EXPECT_GT(m.Descent, 0);
      if (height > 0)
        EXPECT_EQ(m.Height, height) << "positive height is the cell height";
      else
        EXPECT_GE(m.Height, -height) << "negative height excludes internal leading";
      // For a negative height, the internal leading is what the cell adds to the requested height.
      // For example, a request of -19 with a cell of 22 gives 22 + (-19) = 3.
      EXPECT_EQ(m.InternalLeading, height > 0 ? m.InternalLeading : m.Height + height);
      const int w = FontTextWidth(a, "Hello, world");
      EXPECT_GT(w, 20) << name;
      EXPECT_EQ(FontTextWidth(b, "Hello, world"), w) << "same string, same width";
      EXPECT_EQ(b.Metrics().Ascent, m.Ascent);
    }
  }
  TFont tahoma, arial, bold;
  tahoma.SetName("Tahoma");
  arial.SetName("Arial");
  bold.SetStyle(fsBold);
  // Tahoma and Arial map to the same family in the first test, so their widths must match; bold
  // differs from the default font only in style.
  EXPECT_EQ(FontTextWidth(tahoma, "Filtre"), FontTextWidth(arial, "Filtre"));
  EXPECT_GT(FontTextWidth(bold, "Filtre passe-bas"), FontTextWidth(tahoma, "Filtre passe-bas"));
}

// With the opaque yellow brush, the ink is exactly the cell TextWidth by TextHeight at (5, 4), and
// the pen moves on by the width. With bsClear only the glyphs mark the bitmap, so the cell's
// top-right pixel stays white.
TEST(UiText, TextOutPlacesTheCellTopLeftAndFillsTheBackground) {
  TBitmap b = WhiteBitmap(60, 30);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(clYellow);
  c.Font().SetColor(clBlack);
  c.TextOut(5, 4, "Hg");
  const int w = c.TextWidth("Hg"), h = c.TextHeight("Hg");
  EXPECT_EQ(InkBounds(b, clWhite), Bounds(5, 4, w, h));
  EXPECT_EQ(c.PenPos(), Point(5 + w, 4));
  TBitmap t = WhiteBitmap(60, 30);
  t.Canvas().Brush().SetStyle(TBrushStyle::bsClear);
  t.Canvas().TextOut(5, 4, "Hg");
  const TRect ink = InkBounds(t, clWhite);
  EXPECT_GE(ink.Left, 5);
  EXPECT_GE(ink.Top, 4);
  EXPECT_LE(ink.Right, 5 + w);
  EXPECT_LE(ink.Bottom, 4 + h);
  EXPECT_EQ(t.Canvas().Pixel(5 + w - 1, 4), clWhite) << "transparent background";
}

// A row that is black across the whole text width counts as the decoration line. It must lie
// inside the cell: below the baseline for underline, above it for strike-out. The plain bitmap
// serves only for measuring.
TEST(UiText, UnderlineAndStrikeOutStayInTheCell) {
  for (TFontStyles style : {TFontStyles(fsUnderline), TFontStyles(fsStrikeOut)}) {
    TBitmap plain = WhiteBitmap(50, 20), styled = WhiteBitmap(50, 20);
    plain.Canvas().Brush().SetStyle(TBrushStyle::bsClear);
    styled.Canvas().Brush().SetStyle(TBrushStyle::bsClear);
    styled.Canvas().Font().SetStyle(style);
    plain.Canvas().TextOut(2, 2, "ab");
    styled.Canvas().TextOut(2, 2, "ab");
    const int w = plain.Canvas().TextWidth("ab");
    const TFontMetrics m = plain.Canvas().Font().Metrics();
    int fullRows = 0;
    for (int y = 0; y < 20; ++y) {
      bool full = true;
      for (int x = 2; x < 2 + w; ++x) full = full && styled.Canvas().Pixel(x, y) == clBlack;
      if (full) {
        ++fullRows;
        EXPECT_GE(y, 2);
        EXPECT_LT(y, 2 + m.Height);
        if (style == fsUnderline)
          EXPECT_GT(y, 2 + m.Ascent - 1) << "below the baseline";
        else
          EXPECT_LT(y, 2 + m.Ascent) << "above the baseline";
      }
    }
    EXPECT_GE(fullRows, 1) << Picture(styled, clWhite);
  }
}

// Draws with DrawText into a fresh bitmap.
TBitmap Drawn(const std::string& text, TRect r, uint32_t flags, int w = 80, int h = 40) {
  // The clear brush leaves only glyph ink on the white bitmap, which keeps the result comparable
  // with Out; the value DrawText returns is dropped.
  TBitmap b = WhiteBitmap(w, h);
  b.Canvas().Brush().SetStyle(TBrushStyle::bsClear);
  DrawText(b.Canvas(), text, r, flags);
  return b;
}
// The TextOut counterpart of Drawn, with the same bitmap size and brush, so the two compare pixel
// for pixel.
TBitmap Out(const std::string& text, int x, int y, int w = 80, int h = 40) {
  TBitmap b = WhiteBitmap(w, h);
  b.Canvas().Brush().SetStyle(TBrushStyle::bsClear);
  b.Canvas().TextOut(x, y, text);
  return b;
}

// The ampersand prefix leaves the measure unless DT_NOPREFIX is set, and "&&" counts as one "&".
// Both "\r\n" and "\n" break lines, so three lines measure 3 * Height at the width of the longest.
// DT_SINGLELINE measures the newline as text. An empty string is still one line high.
TEST(UiText, CalcRectSizes) {
  TBitmap b = WhiteBitmap(4, 4);
  TCanvas& c = b.Canvas();
  const TFontMetrics m = c.Font().Metrics();
  struct Case {
    const char* text;
    uint32_t flags;
    int width, height;
  } cases[] = {
      {"Gain", DT_SINGLELINE, c.TextWidth("Gain"), m.Height},
      {"&Gain", DT_SINGLELINE, c.TextWidth("Gain"), m.Height},
      {"&Gain", DT_SINGLELINE | DT_NOPREFIX, c.TextWidth("&Gain"), m.Height},
      {"a&&b", 0, c.TextWidth("a&b"), m.Height},
      {"one\r\nlonger line\nx", 0, c.TextWidth("longer line"), 3 * m.Height},
      {"one\ntwo", DT_EXTERNALLEADING, c.TextWidth("one"), 2 * (m.Height + m.ExternalLeading)},
      {"one\ntwo", DT_SINGLELINE, c.TextWidth("one\ntwo"), m.Height},
      {"", 0, 0, m.Height},
  };
  for (const Case& k : cases) {
    // An empty rectangle at (3, 5), so DT_CALCRECT alone must grow it, keeping its top-left
    // corner.
    TRect r = Rect(3, 5, 3, 5);
    const int h = DrawText(c, k.text, r, k.flags | DT_CALCRECT);
    EXPECT_EQ(r, Bounds(3, 5, k.width, k.height)) << k.text;
    EXPECT_EQ(h, k.height) << k.text;
  }
  // CALCRECT only measures, so the 4x4 bitmap must still be white.
  EXPECT_EQ(c.Pixel(0, 0), clWhite) << "CALCRECT draws nothing";
}

// Centring uses integer halves. For example, a height of 16 in 40 puts the text at (40 - 16) / 2 =
// 12. The last case shows that DT_VCENTER without DT_SINGLELINE leaves the text at the top.
TEST(UiText, AlignmentMatchesTextOutAtTheComputedPlace) {
  TBitmap probe = WhiteBitmap(1, 1);
  const int w = probe.Canvas().TextWidth("Mid"), h = probe.Canvas().TextHeight("Mid");
  const TRect r = Rect(0, 0, 80, 40);
  struct Case {
    uint32_t flags;
    int x, y;
  } cases[] = {
      {DT_SINGLELINE, 0, 0},
      {DT_SINGLELINE | DT_VCENTER, 0, (40 - h) / 2},
      {DT_SINGLELINE | DT_BOTTOM, 0, 40 - h},
      {DT_SINGLELINE | DT_CENTER | DT_VCENTER, (80 - w) / 2, (40 - h) / 2},
      {DT_SINGLELINE | DT_RIGHT, 80 - w, 0},
      {DT_VCENTER, 0, 0},  // centring needs a single line
  };
  for (const Case& k : cases) {
    TBitmap got = Drawn("Mid", r, k.flags), want = Out("Mid", k.x, k.y);
    EXPECT_TRUE(SameRGB(got.Surface(), want.Surface())) << std::hex << k.flags << "\n" << Picture(got, clWhite);
  }
  TRect vr = r;
  TBitmap b = WhiteBitmap(80, 40);
  // DrawText returns the bottom of the centred text, measured from the top of the rectangle. With
  // a height of 16 that is 12 + 16 = 28.
  EXPECT_EQ(DrawText(b.Canvas(), "Mid", vr, DT_SINGLELINE | DT_VCENTER), (40 - h) / 2 + h);
}

// Only the underline may tell "&Ab" from "Ab". It must lie under the A's width, between the
// baseline and the bottom of the cell, and must cover at least half that width.
TEST(UiText, PrefixUnderlinesOneCharacterAndDoubleAmpersandShowsOne) {
  TBitmap prefixed = Drawn("&Ab", Rect(0, 0, 80, 40), DT_SINGLELINE);
  TBitmap plain = Out("Ab", 0, 0);
  const int wa = plain.Canvas().TextWidth("A");
  const TFontMetrics m = plain.Canvas().Font().Metrics();
  int diff = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x)
      if (prefixed.Canvas().Pixel(x, y) != plain.Canvas().Pixel(x, y)) {
        ++diff;
        EXPECT_LT(x, wa) << "underline only under the A";
        EXPECT_GE(y, m.Ascent) << "below the baseline";
        EXPECT_LT(y, m.Height);
      }
  EXPECT_GE(diff, wa / 2) << Picture(prefixed, clWhite);
  // "&&" shows a single ampersand, DT_NOPREFIX prints the ampersand as text, and DT_HIDEPREFIX
  // drops it with no underline.
  EXPECT_TRUE(SameRGB(Drawn("a&&b", Rect(0, 0, 80, 40), 0).Surface(), Out("a&b", 0, 0).Surface()));
  EXPECT_TRUE(SameRGB(Drawn("&Ab", Rect(0, 0, 80, 40), DT_NOPREFIX).Surface(), Out("&Ab", 0, 0).Surface()));
  EXPECT_TRUE(SameRGB(Drawn("&Ab", Rect(0, 0, 80, 40), DT_HIDEPREFIX).Surface(), Out("Ab", 0, 0).Surface()));
}

TEST(UiText, EndEllipsisKeepsTheLongestPrefixThatFits) {
  const std::string text = "Filtre passe-bande";
  TBitmap probe = WhiteBitmap(1, 1);
  TCanvas& c = probe.Canvas();
  for (int width : {40, 60, 75}) {
    TBitmap got = Drawn(text, Rect(0, 0, width, 20), DT_SINGLELINE | DT_END_ELLIPSIS, 120, 20);
    size_t keep = 0;
    while (keep < text.size() && c.TextWidth(text.substr(0, keep + 1) + "...") <= width) ++keep;
    ASSERT_LT(keep, text.size());
    TBitmap want = Out(text.substr(0, keep) + "...", 0, 0, 120, 20);
    EXPECT_TRUE(SameRGB(got.Surface(), want.Surface())) << width << "\n" << Picture(got, clWhite);
    EXPECT_LE(InkBounds(got, clWhite).Right, width);
  }
  // Text that already fits gets no ellipsis.
  TBitmap fits = Drawn("ab", Rect(0, 0, 80, 20), DT_SINGLELINE | DT_END_ELLIPSIS, 80, 20);
  EXPECT_TRUE(SameRGB(fits.Surface(), Out("ab", 0, 0, 80, 20).Surface()));
}

// Without DT_NOCLIP the ink stops at the rectangle's right edge at 12; with it, the same wide text
// spills past that edge.
TEST(UiText, ClipsToTheRectangleUnlessNoClip) {
  TBitmap clipped = Drawn("Wide text", Rect(0, 0, 12, 40), DT_SINGLELINE);
  EXPECT_LE(InkBounds(clipped, clWhite).Right, 12);
  TBitmap free = Drawn("Wide text", Rect(0, 0, 12, 40), DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(InkBounds(free, clWhite).Right, 12);
}

TEST(UiText, TabsExpandToAverageCharacterStops) {
  TBitmap probe = WhiteBitmap(1, 1);
  TCanvas& c = probe.Canvas();
  // Tab stops fall every eight average character widths. "a" sits before the first stop, so "b"
  // starts exactly at stop, both in the measure and in the drawing.
  const int stop = 8 * c.Font().Metrics().AveCharWidth;
  TRect r = Rect(0, 0, 0, 0);
  DrawText(c, "a\tb", r, DT_CALCRECT | DT_EXPANDTABS | DT_SINGLELINE);
  EXPECT_EQ(r.Right, stop + c.TextWidth("b"));
  TBitmap got = Drawn("a\tb", Rect(0, 0, 200, 40), DT_EXPANDTABS | DT_SINGLELINE, 200);
  TBitmap want = WhiteBitmap(200, 40);
  want.Canvas().Brush().SetStyle(TBrushStyle::bsClear);
  want.Canvas().TextOut(0, 0, "a");
  want.Canvas().TextOut(stop, 0, "b");
  EXPECT_TRUE(SameRGB(got.Surface(), want.Surface()));
}

TEST(UiText, WordBreakWrapsAtSpaces) {
  TBitmap probe = WhiteBitmap(1, 1);
  TCanvas& c = probe.Canvas();
  const int h = c.TextHeight("x");
  // The extra 2 pixels let "alpha beta" fit on one line while " gamma" does not, so the text takes
  // two lines and is as wide as the first.
  TRect r = Rect(0, 0, c.TextWidth("alpha beta") + 2, 0);
  DrawText(c, "alpha beta gamma", r, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(r.Bottom, 2 * h);
  EXPECT_EQ(r.Right, c.TextWidth("alpha beta"));
}

TEST(UiText, RotatedNinetyDegreesTurnsAboutTheReferencePoint) {
  // GDI places rotated text by the top-left of its cell, turned with the
  // text: at 90 degrees the line runs upwards from (x, y) and its top faces left.
  TBitmap flat = Out("Gain", 0, 0, 40, 20);
  const int w = flat.Canvas().TextWidth("Gain"), h = flat.Canvas().TextHeight("Gain");
  TBitmap turned = WhiteBitmap(30, 50);
  TCanvas& c = turned.Canvas();
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Font().SetOrientation(900);
  const int x0 = 4, y0 = 45;
  c.TextOut(x0, y0, "Gain");
  int ink = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 30; ++x) {
      // Turns each pixel back into unturned text coordinates. u runs up from y0 - 1 along the
      // line, and v runs right from x0 across it, so the pixel (x0, y0 - 1) is text pixel (0, 0).
      const int u = y0 - 1 - y, v = x - x0;  // text coordinates of this pixel
      const bool inCell = u >= 0 && u < w && v >= 0 && v < h;
      // Inside the cell, and within the 40x20 flat drawing, each pixel must equal the unturned
      // one; everywhere else must stay white.
      const TColor want = inCell && u < 40 && v < 20 ? flat.Canvas().Pixel(u, v) : clWhite;
      EXPECT_EQ(c.Pixel(x, y), want) << x << "," << y;
      ink += c.Pixel(x, y) != clWhite;
    }
  EXPECT_GT(ink, 10) << Picture(turned, clWhite);
  // Opaque background turns with the text.
  TBitmap box = WhiteBitmap(30, 50);
  box.Canvas().Brush().SetColor(clYellow);
  box.Canvas().Font().SetOrientation(900);
  box.Canvas().TextOut(x0, y0, "Gain");
  // The opaque cell turns too: it is h wide and w tall, and ends at the reference row y0.
  EXPECT_EQ(InkBounds(box, clWhite), Rect(x0, y0 - w, x0 + h, y0));
}

TEST(UiText, MalformedUtf8NeitherStopsTheCanvasNorItsMeasures) {
  TBitmap b = WhiteBitmap(60, 20);
  TCanvas& c = b.Canvas();
  const int w = c.TextWidth("ab");
  EXPECT_GT(c.TextWidth("a\xFF"
                        "b"),
            w);  // the bad byte measures as a replacement glyph
  // Truncated multibyte sequences. After them the measure is unchanged and drawing carries on.
  c.TextOut(0, 0, "\xC3(\xE2\x82");
  EXPECT_EQ(c.TextWidth("ab"), w);
  TBitmap ref = WhiteBitmap(60, 20);
  ref.Canvas().TextOut(30, 0, "ab");
  // The fill covers whatever the bad text drew on the left half, so the remaining ink must be
  // exactly that of "ab" at x = 30 on the reference bitmap.
  c.FillRect(Rect(0, 0, 30, 20));  // the canvas still draws after the bad text
  c.TextOut(30, 0, "ab");
  EXPECT_EQ(InkBounds(b, clWhite), InkBounds(ref, clWhite));
}

TEST(UiText, LongRotatedLinesDrawOnlyWhatCanBeSeen) {
  // Wider than any image surface may be: only the visible stretch is drawn.
  const std::string longLine = std::string("Gain") + std::string(20000, 'W');
  TBitmap shortText = WhiteBitmap(30, 50), longText = WhiteBitmap(30, 50);
  for (TBitmap* b : {&shortText, &longText}) {
    b->Canvas().Brush().SetStyle(TBrushStyle::bsClear);
    b->Canvas().Font().SetOrientation(900);
  }
  // Confirms the line really is wider than 32767 pixels; otherwise the test would prove nothing
  // about the limit.
  ASSERT_GT(longText.Canvas().TextWidth(longLine), 32767);
  shortText.Canvas().TextOut(4, 45, "GainWWWWW");
  longText.Canvas().TextOut(4, 45, longLine);
  EXPECT_GT(InkBounds(longText, clWhite).Height(), 40);
  // The 50 visible rows hold only the start of the line, so the long line must match "GainWWWWW"
  // pixel for pixel.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(longText.Canvas().Pixel(x, y), shortText.Canvas().Pixel(x, y)) << x << "," << y;
}

TEST(UiText, EllipsisOfALongLineKeepsTheLongestPrefixThatFits) {
  TBitmap b = WhiteBitmap(100, 20);
  TCanvas& c = b.Canvas();
  const std::string text(50000, 'i');
  TRect calc = Rect(0, 0, 100, 20);
  DrawText(c, text, calc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
  EXPECT_LE(calc.Width(), 100);
  // This assumes every 'i' has the same width. For example, with calc 100 wide, "..." 12 and 'i'
  // 4, keep is (100 - 12) / 4 = 22: then 23 i's with "..." must overflow, and 22 with "..." must
  // fill calc exactly.
  const int keep = (calc.Width() - c.TextWidth("...")) / c.TextWidth("i");
  EXPECT_GT(c.TextWidth(std::string(keep + 1, 'i') + "..."), 100);
  EXPECT_EQ(c.TextWidth(std::string(keep, 'i') + "..."), calc.Width());
}

}  // namespace
}  // namespace tavrel
