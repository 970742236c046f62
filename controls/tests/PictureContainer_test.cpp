#include "controls/PictureContainer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "controls/tests/controls_test_support.h"
#include "platform/exceptions.h"
#include "platform/tests/image_files.h"
#include "platform/ui/timer.h"

namespace tavrel {
namespace {

using test::GifImage;
using test::MakeGif;

// A w x h image of one colour index at (left, top); a control extension
// when `delay` is not negative.
GifImage Frame(int left, int top, int w, int h, uint8_t index, int delay) {
  GifImage img;
  img.left = left;
  img.top = top;
  img.w = w;
  img.h = h;
  img.pixels.assign(size_t(w * h), index);
  img.transparent = delay >= 0 ? 3 : -1;
  img.delay = std::max(delay, 0);
  return img;
}

// Three frames of distinct colours and places on a 6 x 5 screen, each with
// a control extension (index 3 transparent): red 4 x 3 at (0,0), green
// 2 x 2 at (1,2), blue 3 x 1 at (2,4).
std::vector<uint8_t> ThreeFrameGif(int delay = 10) {
  return MakeGif(6, 5, {clRed, clLime, clBlue, clWhite},
                 {Frame(0, 0, 4, 3, 0, delay), Frame(1, 2, 2, 2, 1, delay), Frame(2, 4, 3, 1, 2, delay)});
}

// Red 4 x 3 at (0, 0), then lime 2 x 2 at (1, 2), on a 6 x 5 screen.
std::vector<uint8_t> TwoFrameGif() {
  return MakeGif(6, 5, {clRed, clLime, clBlue, clWhite}, {Frame(0, 0, 4, 3, 0, 10), Frame(1, 2, 2, 2, 1, 10)});
}

std::vector<uint8_t> OneFrameGif() { return MakeGif(3, 2, {clRed, clBlue}, {Frame(0, 0, 3, 2, 1, 5)}); }

std::vector<uint8_t> NoControlGif() { return MakeGif(3, 2, {clRed, clBlue}, {Frame(0, 0, 3, 2, 0, -1)}); }

// A GIF without control extensions whose image data carries, in an extra
// sub-block after the codes, the bytes of a control extension and an
// image descriptor: a byte-pattern search would take them for a frame.
std::vector<uint8_t> PatternInImageDataGif() {
  std::vector<uint8_t> v = NoControlGif();
  const std::vector<uint8_t> fake = {0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0};
  std::vector<uint8_t> block = {static_cast<uint8_t>(fake.size())};
  block.insert(block.end(), fake.begin(), fake.end());
  v.insert(v.end() - 2, block.begin(), block.end());  // before the data terminator and the trailer
  return v;
}

TColor DrawnPixel(const THTMLPicture& p, int x, int y, TRect r = Rect(0, 0, 8, 8)) {
  TBitmap b;
  b.SetSize(r.Right, r.Bottom);
  b.Canvas().Brush().SetColor(clWhite);
  b.Canvas().FillRect(r);
  p.Draw(b.Canvas(), r);
  return b.Canvas().Pixel(x, y);
}

// ---- scan and cut ---------------------------------------------------------------

TEST(GifFrames, ScanFindsFramesByTheBlockStructure) {
  std::vector<uint8_t> truncated = ThreeFrameGif();
  const std::vector<TGifFrame> whole = ScanGifFrames(truncated);
  ASSERT_EQ(whole.size(), 3u);
  // Cut inside frame 3's image data: its descriptor is whole, so it counts;
  // cut inside its descriptor, it does not.
  std::vector<uint8_t> inData(truncated.begin(), truncated.begin() + static_cast<long>(whole[2].start + 8 + 12));
  std::vector<uint8_t> inDescriptor(truncated.begin(), truncated.begin() + static_cast<long>(whole[2].start + 8 + 6));
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    size_t frames;
  } cases[] = {
      {"one frame", OneFrameGif(), 1},
      {"three frames", ThreeFrameGif(), 3},
      {"no control extension", NoControlGif(), 0},
      {"pattern inside image data", PatternInImageDataGif(), 0},
      {"cut in frame 3's data", inData, 3},
      {"cut in frame 3's descriptor", inDescriptor, 2},
      {"header only", std::vector<uint8_t>(truncated.begin(), truncated.begin() + 9), 0},
      {"not a GIF", test::SolidBmp(2, 2, clRed), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanGifFrames(c.data).size(), c.frames) << c.name;

  EXPECT_EQ(whole[1].left, 1);
  EXPECT_EQ(whole[1].top, 2);
  EXPECT_EQ(whole[1].width, 2);
  EXPECT_EQ(whole[1].height, 2);
  EXPECT_EQ(whole[2].delay, 10);
}

TEST(GifFrames, AControlExtensionFollowedByAnotherBlockIsNoFrame) {
  std::vector<uint8_t> v = OneFrameGif();
  const size_t start = ScanGifFrames(v)[0].start;
  const std::vector<uint8_t> comment = {0x21, 0xFE, 2, 'h', 'i', 0};
  v.insert(v.begin() + static_cast<long>(start + 8), comment.begin(), comment.end());
  EXPECT_TRUE(ScanGifFrames(v).empty());
}

TEST(GifFrames, CutMakesTheWantedFrameTheFirstImage) {
  const std::vector<uint8_t> gif = ThreeFrameGif();
  const std::vector<TGifFrame> frames = ScanGifFrames(gif);
  EXPECT_EQ(CutGifFrame(gif, frames, 1), gif);
  for (int n : {2, 3}) {
    const std::vector<uint8_t> cut = CutGifFrame(gif, frames, n);
    EXPECT_EQ(cut.size(), gif.size() - (frames[size_t(n - 1)].start - frames[0].start));
    EXPECT_TRUE(std::equal(gif.begin(), gif.begin() + long(frames[0].start), cut.begin())) << "header kept";
    const std::vector<TGifFrame> left = ScanGifFrames(cut);
    ASSERT_EQ(left.size(), size_t(4 - n));
    EXPECT_EQ(left[0].left, frames[size_t(n - 1)].left);
  }
  EXPECT_EQ(CutGifFrame(gif, frames, 4), gif) << "a frame that is not there cuts nothing";
}

// ---- the picture ------------------------------------------------------------------

TEST(HTMLPicture, ANewPictureIsEmptyAndDrawsNothing) {
  THTMLPicture p;
  EXPECT_TRUE(p.Empty());
  EXPECT_EQ(p.Width(), 0);
  EXPECT_EQ(p.MaxHeight(), 0);
  EXPECT_EQ(p.FrameCount(), -1);
  EXPECT_FALSE(p.Step());
  EXPECT_EQ(DrawnPixel(p, 1, 1), clWhite);
  EXPECT_TRUE(p.Asynch());
  EXPECT_EQ(p.Frame(), 1);
}

TEST(HTMLPicture, FramesOfAnAnimatedGifDecodeWithTheirPlace) {
  THTMLPicture p;
  int changes = 0, frameChanges = 0;
  p.OnChange = [&] { ++changes; };
  p.OnFrameChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &p);
    ++frameChanges;
  };
  p.LoadFromStream(ThreeFrameGif());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(p.IsGIF());
  EXPECT_EQ(p.FrameCount(), 3);
  EXPECT_EQ(p.Width(), 4);
  EXPECT_EQ(p.MaxWidth(), 6);
  EXPECT_EQ(p.MaxHeight(), 5);
  EXPECT_EQ(DrawnPixel(p, 0, 0), clRed);

  p.SetFrame(2);
  EXPECT_EQ(frameChanges, 1);
  EXPECT_EQ(p.FrameXPos(), 1);
  EXPECT_EQ(p.FrameYPos(), 2);
  EXPECT_EQ(p.Width(), 2);
  EXPECT_EQ(DrawnPixel(p, 0, 0), clLime);
  EXPECT_EQ(DrawnPixel(p, 2, 2), clWhite) << "natural size: 2 x 2";

  p.SetStretch(true);
  EXPECT_EQ(DrawnPixel(p, 7, 7), clLime) << "stretched over the rectangle";
}

// Setting Frame on a picture, as a table: the frame count, what decodes and
// where, and OnFrameChange. A GIF frame that is not there leaves nothing to
// decode and fails as undecodable data does; other pictures show whole
// whatever the number. "After three frames": loaded over a three-frame GIF
// shown at frame 3, whose count must not outlive it.
TEST(HTMLPicture, FrameCases) {
  struct Case {
    const char* name;
    bool afterThree;
    std::vector<uint8_t> data;  // none: an empty picture
    int frame;
    int count;
    bool fails;
    int width, maxWidth;
    TColor pixel;  // at (0, 0), drawn at natural size on white
    uint16_t x, y;
  } cases[] = {
      {"frame 1 of 3", false, ThreeFrameGif(), 1, 3, false, 4, 6, clRed, 0, 0},
      {"frame 2 of 3", false, ThreeFrameGif(), 2, 3, false, 2, 6, clLime, 1, 2},
      {"frame 3 of 3", false, ThreeFrameGif(), 3, 3, false, 3, 6, clBlue, 2, 4},
      {"frame 4 of 3", false, ThreeFrameGif(), 4, 3, true, 0, 0, clWhite, 0, 0},
      {"frame 9 of 3", false, ThreeFrameGif(), 9, 3, true, 0, 0, clWhite, 0, 0},
      {"frame 0", false, ThreeFrameGif(), 0, 3, true, 0, 0, clWhite, 0, 0},
      {"frame -1", false, ThreeFrameGif(), -1, 3, true, 0, 0, clWhite, 0, 0},
      {"frame 2 of 1", false, OneFrameGif(), 2, 1, true, 0, 0, clWhite, 0, 0},
      {"one frame after three", true, OneFrameGif(), 1, 1, false, 3, 3, clBlue, 0, 0},
      {"frame 2 of 1 after three", true, OneFrameGif(), 2, 1, true, 0, 0, clWhite, 0, 0},
      {"two frames after three", true, TwoFrameGif(), 2, 2, false, 2, 6, clLime, 1, 2},
      {"bitmap after three", true, test::SolidBmp(5, 4, clBlue), 2, -1, false, 5, 5, clBlue, 0, 0},
      {"no control extension, frame 5", false, NoControlGif(), 5, 0, false, 3, 3, clRed, 0, 0},
      {"bitmap, frame 7", false, test::SolidBmp(5, 4, clBlue), 7, -1, false, 5, 5, clBlue, 0, 0},
      {"empty picture, frame 4", false, {}, 4, -1, false, 0, 0, clWhite, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    THTMLPicture p;
    if (c.afterThree) {
      p.LoadFromStream(ThreeFrameGif());
      p.SetFrame(3);
    }
    if (!c.data.empty()) p.LoadFromStream(c.data);
    int frameChanges = 0;
    p.OnFrameChange = [&](TObject*) { ++frameChanges; };
    if (c.fails) {
      try {
        p.SetFrame(c.frame);
        ADD_FAILURE() << "decoded";
      } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Could not load image. Invalid format");
      }
    } else {
      EXPECT_NO_THROW(p.SetFrame(c.frame));
    }
    EXPECT_EQ(p.Frame(), c.frame) << "kept as set";
    EXPECT_EQ(p.FrameCount(), c.count);
    EXPECT_EQ(p.Width(), c.width);
    EXPECT_EQ(p.MaxWidth(), c.maxWidth);
    EXPECT_EQ(DrawnPixel(p, 0, 0), c.pixel);
    EXPECT_EQ(p.FrameXPos(), c.x);
    EXPECT_EQ(p.FrameYPos(), c.y);
    EXPECT_EQ(frameChanges, c.fails || c.data.empty() ? 0 : 1);
    EXPECT_EQ(p.Empty(), c.data.empty()) << "a failed frame keeps its bytes";
  }
}

// After a frame that is not there, the animation goes on from frame 1 and
// the frames that are there decode again.
TEST(HTMLPicture, AMissingFrameIsLeftSafely) {
  THTMLPicture p;
  p.LoadFromStream(ThreeFrameGif());
  EXPECT_THROW(p.SetFrame(7), Exception);
  EXPECT_FALSE(p.Step()) << "the first tick only counts";
  EXPECT_TRUE(p.Step());
  EXPECT_EQ(p.Frame(), 1);
  EXPECT_EQ(DrawnPixel(p, 0, 0), clRed);
  EXPECT_THROW(p.SetFrame(-2), Exception);
  p.SetFrame(2);
  EXPECT_EQ(DrawnPixel(p, 0, 0), clLime);
  THTMLPicture copy;
  p.SetStretch(true);
  EXPECT_THROW(p.SetFrame(5), Exception);
  EXPECT_THROW(copy.Assign(p), Exception) << "the copy decodes the source's frame";
  EXPECT_EQ(copy.Data(), p.Data());
  EXPECT_EQ(copy.Width(), 0);
}

TEST(HTMLPicture, AGifWithoutControlExtensionsDecodesWhole) {
  for (const auto& data : {NoControlGif(), PatternInImageDataGif()}) {
    THTMLPicture p;
    p.LoadFromStream(data);
    EXPECT_EQ(p.FrameCount(), 0);
    EXPECT_EQ(p.Width(), 3);
    EXPECT_EQ(p.MaxWidth(), p.Width());
    EXPECT_EQ(DrawnPixel(p, 2, 1), clRed);
    EXPECT_FALSE(p.Step());
  }
}

TEST(HTMLPicture, OtherFormatsHaveNoFramesAndKeepAnyFrameNumber) {
  THTMLPicture p;
  p.LoadFromStream(test::SolidBmp(5, 4, clBlue));
  EXPECT_FALSE(p.IsGIF());
  EXPECT_EQ(p.FrameCount(), -1);
  EXPECT_EQ(p.MaxWidth(), 5);
  EXPECT_EQ(p.MaxHeight(), 4);
  p.SetFrame(7);
  EXPECT_EQ(p.Frame(), 7);
  EXPECT_EQ(DrawnPixel(p, 4, 3), clBlue) << "still the whole picture";
  EXPECT_EQ(p.FrameXPos(), 0);
}

TEST(HTMLPicture, UndecodableOrTruncatedDataFailsCleanly) {
  const std::vector<uint8_t> gif = ThreeFrameGif();
  const std::vector<TGifFrame> frames = ScanGifFrames(gif);
  const std::vector<uint8_t> truncated(gif.begin(), gif.begin() + long(frames[1].start + 20));  // in frame 2's data
  THTMLPicture p;
  EXPECT_THROW(p.LoadFromStream(std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 1}), Exception);
  EXPECT_FALSE(p.Empty()) << "the bytes stay, nothing decoded";
  EXPECT_EQ(p.Width(), 0);

  p.LoadFromStream(truncated);
  EXPECT_EQ(p.FrameCount(), 2);
  EXPECT_EQ(DrawnPixel(p, 0, 0), clRed) << "frame 1 is whole";
  EXPECT_THROW(p.SetFrame(2), Exception);
  EXPECT_EQ(p.Width(), 0);
}

TEST(HTMLPicture, EveryLoadStartsTheAnimationAfresh) {
  THTMLPicture p;
  p.LoadFromStream(ThreeFrameGif());
  p.SetFrame(3);
  p.Step();
  p.Step();
  p.LoadFromStream(test::SolidBmp(2, 2, clRed));
  EXPECT_EQ(p.FrameCount(), -1);
  EXPECT_EQ(p.Frame(), 1);
  EXPECT_EQ(p.MaxWidth(), 2);
  EXPECT_EQ(p.FrameXPos(), 0);
  EXPECT_FALSE(p.Step());

  p.LoadFromStream(ThreeFrameGif());
  EXPECT_EQ(p.FrameCount(), 3);
  p.SetFrame(3);
  p.LoadFromStream(OneFrameGif());
  EXPECT_EQ(p.FrameCount(), 1) << "counted again";
  EXPECT_EQ(DrawnPixel(p, 0, 0), clBlue);
  // The first tick after a load only counts, as after Assign.
  p.LoadFromStream(ThreeFrameGif());
  EXPECT_FALSE(p.Step());
  EXPECT_TRUE(p.Step());
  EXPECT_EQ(p.Frame(), 2);
}

TEST(HTMLPicture, AssignResetsAndCopies) {
  THTMLPicture a, b;
  a.LoadFromStream(ThreeFrameGif());
  a.SetFrame(2);
  a.SetID("x");
  a.SetStretch(true);
  b.LoadFromStream(OneFrameGif());
  b.Step();
  b.Assign(&a);
  EXPECT_EQ(b.Frame(), 2);
  EXPECT_EQ(b.ID(), "x");
  EXPECT_TRUE(b.Stretch());
  EXPECT_EQ(b.FrameCount(), 3);
  EXPECT_EQ(b.FrameXPos(), 1);
  EXPECT_FALSE(b.Step()) << "counters reset";
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
  EXPECT_TRUE(b.Data().empty());
  EXPECT_EQ(b.FrameCount(), -1);

  // An empty picture copies as empty, with no bytes to fail decoding on.
  THTMLPicture empty;
  a.Assign(empty);
  EXPECT_TRUE(a.Empty());
  EXPECT_TRUE(a.Data().empty());
  EXPECT_FALSE(a.Stretch());
}

// What Assign raises, by what the picture held and what it copies: back at
// frame 1 is a frame change for a picture that held data (seen reset, not
// yet holding the source), and taking a picture's bytes is a change.
TEST(HTMLPicture, AssignRaisesTheFrameChangeThenTheChange) {
  THTMLPicture gif, blank;
  gif.LoadFromStream(ThreeFrameGif());
  gif.SetFrame(2);
  TPictureCollection other(nullptr);
  struct Case {
    const char* name;
    std::vector<uint8_t> held;
    TPersistent* source;
    std::vector<std::string> events;
  } cases[] = {
      {"a picture over a picture", test::SolidBmp(5, 4, clBlue), &gif, {"frame 1, empty", "change 2"}},
      {"a picture over nothing", {}, &gif, {"change 2"}},
      {"nothing over a picture", test::SolidBmp(5, 4, clBlue), nullptr, {"frame 1, empty"}},
      {"an empty picture over a picture", OneFrameGif(), &blank, {"frame 1, empty"}},
      {"another kind over a picture", OneFrameGif(), &other, {"frame 1, empty"}},
      {"nothing over nothing", {}, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    THTMLPicture p;
    if (!c.held.empty()) p.LoadFromStream(c.held);
    std::vector<std::string> events;
    p.OnFrameChange = [&](TObject* sender) {
      EXPECT_EQ(sender, &p);
      events.push_back("frame " + std::to_string(p.Frame()) + (p.Empty() ? ", empty" : ""));
    };
    p.OnChange = [&] { events.push_back("change " + std::to_string(p.Frame())); };
    p.Assign(c.source);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(p.Width(), c.source == &gif ? 2 : 0);
  }
}

// Step as a table of ticks: each entry is what one call returns, then the frame.
TEST(HTMLPicture, StepTicksByTheFrameDelays) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::vector<std::pair<bool, int>> ticks;
  } cases[] = {
      {"delays 10", ThreeFrameGif(10), {{false, 1}, {true, 2}, {true, 3}, {true, 1}, {true, 2}}},
      {"delays 20", ThreeFrameGif(20), {{false, 1}, {true, 2}, {false, 2}, {true, 3}, {false, 3}, {true, 1}}},
      {"delays 0", ThreeFrameGif(0), {{false, 1}, {true, 2}, {true, 3}, {true, 1}}},
      {"one frame", OneFrameGif(), {{false, 1}, {false, 1}}},
      {"bitmap", test::SolidBmp(2, 2, clRed), {{false, 1}, {false, 1}}},
  };
  for (const Case& c : cases) {
    THTMLPicture p;
    p.LoadFromStream(c.data);
    std::vector<std::pair<bool, int>> got;
    for (size_t i = 0; i < c.ticks.size(); ++i) {
      const bool changed = p.Step();
      got.emplace_back(changed, p.Frame());
    }
    EXPECT_EQ(got, c.ticks) << c.name;
  }
}

// Moving by one frame wraps at the counted frames and decodes nothing: the
// decoded frame's place stays that of frame 1.
TEST(HTMLPicture, FrameNextAndFramePrevWrapWithoutDecoding) {
  struct Case {
    int from;
    bool next;
    int to;
  } cases[] = {{1, true, 2}, {2, true, 3}, {3, true, 1}, {1, false, 3}, {2, false, 1}, {3, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << (c.next ? " next" : " prev"));
    THTMLPicture p;
    p.LoadFromStream(ThreeFrameGif());
    ASSERT_EQ(p.FrameCount(), 3);
    for (int f = 1; f < c.from; ++f) p.FrameNext();
    ASSERT_EQ(p.Frame(), c.from);
    if (c.next)
      p.FrameNext();
    else
      p.FramePrev();
    EXPECT_EQ(p.Frame(), c.to);
    EXPECT_EQ(p.FrameXPos(), 0);
    EXPECT_EQ(DrawnPixel(p, 0, 0), clRed) << "frame 1 still decoded";
  }
}

TEST(HTMLPicture, SaveToStreamWritesTheStoredBytes) {
  const std::vector<uint8_t> gif = ThreeFrameGif();
  THTMLPicture p;
  std::vector<uint8_t> out = {7};
  p.SaveToStream(out);
  EXPECT_EQ(out, std::vector<uint8_t>{7}) << "an empty picture writes nothing";
  p.LoadFromStream(gif);
  p.SetFrame(2);
  p.SaveToStream(out);
  std::vector<uint8_t> want = {7};
  want.insert(want.end(), gif.begin(), gif.end());
  EXPECT_EQ(out, want) << "the bytes as loaded, whatever frame shows";
}

// An owner animates its cache from a 100 ms timer on the message clock.
using PictureAnimation = test::ControlsTest;

TEST_F(PictureAnimation, FollowsATimerOnTheFakeClock) {
  THTMLPictureCache cache;
  THTMLPicture* p = cache.AddPicture();
  p->LoadFromStream(ThreeFrameGif(20));
  cache.AddPicture()->LoadFromStream(test::SolidBmp(2, 2, clRed));
  auto* timer = TComponent::Create<TTimer>(form);
  timer->SetInterval(100);
  std::vector<int> frames;
  timer->SetOnTimer(TNotifyEvent([&](TObject*) {
    if (cache.Animate()) frames.push_back(p->Frame());
  }));
  for (int i = 0; i < 7; ++i) {
    clock->Advance(100);
    app->ProcessMessages();
  }
  EXPECT_EQ(frames, (std::vector<int>{2, 3, 1})) << "a change every second tick, after the first";
}

// ---- loading by URL and from files ------------------------------------------------

class PictureFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("tavrel_pictures_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> gif = OneFrameGif();
    std::ofstream(dir / "one.gif", std::ios::binary).write(reinterpret_cast<const char*>(gif.data()), long(gif.size()));
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(PictureFiles, FileUrlsLoadOnlyRegularFiles) {
  struct Case {
    std::string url;
    bool loaded;
  } cases[] = {
      {"FILE://" + (dir / "one.gif").string(), true},      {"file://" + (dir / "one.gif").string(), true},
      {"FILE://" + (dir / "missing.gif").string(), false}, {"FILE://" + dir.string(), false},
      {"FILE://" + (dir / "fifo").string(), false},        {"FILE:///dev/zero", false},
  };
  for (const Case& c : cases) {
    THTMLPicture p;
    EXPECT_NO_THROW(p.LoadFromURL(c.url)) << c.url;
    EXPECT_EQ(!p.Empty(), c.loaded) << c.url;
    EXPECT_EQ(p.Width(), c.loaded ? 3 : 0) << c.url;
    EXPECT_EQ(p.ID(), c.url);
  }
}

TEST_F(PictureFiles, ReadRegularFileRefusesLargerFiles) {
  const std::string path = (dir / "one.gif").string();
  const size_t size = OneFrameGif().size();
  EXPECT_TRUE(ReadRegularFile(path, size).has_value());
  EXPECT_FALSE(ReadRegularFile(path, size - 1).has_value());
  THTMLPicture p;
  p.LoadFromFile(path);
  EXPECT_EQ(p.FrameCount(), 1);
  p.LoadFromFile((dir / "fifo").string());
  EXPECT_TRUE(p.Empty());
  EXPECT_EQ(p.Width(), 0);
}

// The test program's own RCDATA (CMakeLists.txt): LOGO, a 4 x 3 picture of
// a red, a green, a blue and a yellow column, and number 7, 2 x 2 blue.
TEST(HTMLPicture, ResourceUrlsReadTheProgramsData) {
  struct Case {
    std::string url;
    int width;  // 0: nothing loaded
  } cases[] = {
      {"res://logo", 4},                      // prefix and name in any case
      {"RES://LOGO", 4},      {"RES://", 0},  // no name: nothing to load
      {"RES://nothing", 0},                   // no such resource
      {"RES://HTMBCHK01", 0},                 // a bitmap of the controls, no RCDATA
      {"RES://7", 0},                         // a name, not the number 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    THTMLPicture p;
    EXPECT_NO_THROW(p.LoadFromURL(c.url));
    EXPECT_EQ(p.ID(), c.url);
    EXPECT_EQ(p.Width(), c.width);
    EXPECT_EQ(p.Empty(), c.width == 0);
  }
  THTMLPicture logo;
  logo.LoadFromURL("RES://LOGO");
  EXPECT_EQ(DrawnPixel(logo, 0, 1), clRed);
  EXPECT_EQ(DrawnPixel(logo, 3, 2), clYellow);
  // A missing name loads nothing: the picture stays as it was, under the new ID.
  logo.LoadFromURL("RES://nothing");
  EXPECT_EQ(logo.Width(), 4);
  EXPECT_EQ(logo.ID(), "RES://nothing");
  logo.LoadFromResourceName(HInstance(), "nothing");
  EXPECT_EQ(logo.Width(), 4);

  THTMLPicture numbered;
  numbered.LoadFromResourceID(HInstance(), 7);
  EXPECT_EQ(numbered.Width(), 2);
  EXPECT_EQ(DrawnPixel(numbered, 1, 1), clBlue);
  EXPECT_THROW(numbered.LoadFromResourceID(HInstance(), 8), EResNotFound);
  EXPECT_EQ(numbered.Width(), 2);
}

TEST(HTMLPicture, UrlsOfOtherKinds) {
  THTMLPicture sync;
  sync.SetAsynch(false);
  sync.LoadFromURL("http://example.org/a.gif");
  EXPECT_EQ(sync.ID(), "http://example.org/a.gif");
  EXPECT_EQ(sync.URL(), "http://example.org/a.gif");
  EXPECT_TRUE(sync.Empty());

  THTMLPicture async;
  async.LoadFromURL("http://example.org/a.gif");
  EXPECT_TRUE(async.Busy());
  EXPECT_EQ(async.ID(), "");
  async.LoadFromURL("http://example.org/b.gif");
  EXPECT_EQ(async.URL(), "http://example.org/a.gif") << "busy for good";
}

// Insert places a new item; writing Picture copies into the item's own
// picture; Animate steps every item's picture in order.
TEST(PictureCollection, InsertTakePicturesAndAnimate) {
  TPictureCollection items(nullptr);
  TPictureItem* still = items.Add();
  TPictureItem* moving = items.Insert(0);
  ASSERT_EQ(items.Count(), 2);
  EXPECT_EQ(items.Items(0), moving);
  EXPECT_EQ(items.Items(1), still);
  THTMLPicture source;
  source.LoadFromStream(ThreeFrameGif(10));
  moving->SetPicture(source);
  EXPECT_NE(&moving->Picture(), &source);
  EXPECT_EQ(moving->Picture().Data(), source.Data());
  source.LoadFromStream(test::SolidBmp(2, 2, clRed));
  EXPECT_EQ(moving->Picture().FrameCount(), 3) << "a copy, not the source";
  still->SetPicture(source);
  std::vector<std::pair<bool, int>> ticks;
  for (int i = 0; i < 4; ++i) {
    const bool changed = items.Animate();
    ticks.emplace_back(changed, moving->Picture().Frame());
  }
  EXPECT_EQ(ticks, (std::vector<std::pair<bool, int>>{{false, 1}, {true, 2}, {true, 3}, {true, 1}}));
  EXPECT_FALSE(TPictureCollection(nullptr).Animate());
}

TEST(PictureLookups, ContainerFoldsAsciiOnlyAndCacheIsExact) {
  ComponentPtr<TPictureContainer> c = TComponent::CreateUnowned<TPictureContainer>();
  EXPECT_EQ(c->Version(), "1.0.0.0");
  TPictureItem* abc = c->Items().Add();
  abc->SetName("ABC");
  c->Items().Add()->SetName("abc");
  c->Items().Add()->SetName("É");
  EXPECT_EQ(c->FindPicture("abc"), &abc->Picture()) << "the first of equal names";
  EXPECT_EQ(c->FindPicture("aBc"), &abc->Picture());
  EXPECT_EQ(c->FindPicture("é"), nullptr);
  EXPECT_NE(c->FindPicture("É"), nullptr);
  EXPECT_EQ(c->FindPicture("ab"), nullptr);

  TPictureItem* copy = c->Items().Add();
  abc->SetTag(4);
  abc->Picture().LoadFromStream(OneFrameGif());
  copy->Assign(abc);
  EXPECT_EQ(copy->Name(), "ABC");
  EXPECT_EQ(copy->Tag(), 4);
  EXPECT_EQ(copy->Picture().Width(), 3);
  EXPECT_THROW(copy->Assign(c.get()), EConvertError);
  // A whole collection copies, items with no picture included.
  TPictureCollection again(nullptr);
  again.Assign(&c->Items());
  ASSERT_EQ(again.Count(), c->Items().Count());
  EXPECT_EQ(again.Items(0)->Picture().Width(), 3);
  EXPECT_TRUE(again.Items(1)->Picture().Empty());

  THTMLPictureCache cache;
  THTMLPicture* p = cache.AddPicture();
  p->SetID("http://x/A.gif");
  EXPECT_EQ(cache.FindPicture("http://x/A.gif"), p);
  EXPECT_EQ(cache.FindPicture("http://x/a.gif"), nullptr);
  cache.ClearPictures();
  EXPECT_EQ(cache.Count(), 0);
}

}  // namespace
}  // namespace tavrel
