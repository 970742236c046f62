/*
 * Implements image objects that report every edit through an OnChange callback. TBitmap holds a
 * cairo image surface and a canvas made on first use; each step that replaces the surface points
 * that canvas at the new surface and then calls Changed. TPicture owns one graphic and forwards
 * that graphic's notices to its own OnChange, and the two TCanvas draw calls hand a non-empty
 * graphic its destination rectangle.
 */
#include "platform/ui/graphics.h"

#include <cairo.h>

#include <fstream>
#include <iterator>

namespace tavrel {

void TGraphic::Changed() {
  if (OnChange) OnChange();
}
void TGraphic::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  Changed();
}

// ---- bitmap ----------------------------------------------------------------

TBitmap::TBitmap() : surface_(NewSurface(0, 0)) {}
TBitmap::~TBitmap() = default;
// Starts from an empty surface so that Assign has one to replace; OnChange starts empty, because
// Assign never copies it.
TBitmap::TBitmap(const TBitmap& o) : TGraphic(), surface_(NewSurface(0, 0)) { Assign(o); }
TBitmap& TBitmap::operator=(const TBitmap& o) {
  if (this != &o) Assign(o);
  return *this;
}

int TBitmap::Width() const { return cairo_image_surface_get_width(surface_.get()); }
int TBitmap::Height() const { return cairo_image_surface_get_height(surface_.get()); }

// Once the surface has been replaced, an existing canvas must be attached to the new one so it
// stops drawing on the old one.
void TBitmap::Reattach() {
  if (canvas_) canvas_->Attach(surface_.get());
}

void TBitmap::SetSize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == Width() && h == Height()) return;
  CairoSurface s = NewSurface(w, h, clWhite);
  {
    CairoContext cr(cairo_create(s.get()));
    // The overlap of the old and new sizes is copied with SOURCE, so alpha replaces the white
    // instead of blending with it; shrinking 30×30 to 20×40 keeps the top 20×30 block and leaves
    // the rest white.
    cairo_set_source_surface(cr.get(), surface_.get(), 0, 0);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr.get(), 0, 0, std::min(w, Width()), std::min(h, Height()));
    cairo_fill(cr.get());
  }
  surface_ = std::move(s);
  Reattach();
  Changed();
}

TCanvas& TBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TCanvas>();
    canvas_->Attach(surface_.get());
  }
  return *canvas_;
}

void TBitmap::AssignSurface(cairo_surface_t* s) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  surface_ = CopySurfaceRect(s, Rect(0, 0, w, h));
  Reattach();
  Changed();
}

void TBitmap::Assign(const TBitmap& o) {
  // The transparency settings and the monochrome flag are copied along with the pixels; OnChange
  // stays the receiver's own.
  mode_ = o.mode_;
  transparent_color_ = o.transparent_color_;
  monochrome_ = o.monochrome_;
  transparent_ = o.transparent_;
  AssignSurface(o.surface_.get());
}

TColor TBitmap::TransparentColor() const {
  if (mode_ == TTransparentMode::tmFixed) return transparent_color_;
  if (Empty()) return clNone;
  // In tmAuto the key is read from the bottom-left pixel on every call, so it follows later
  // drawing.
  return PixelToColor(SurfacePixel(surface_.get(), 0, Height() - 1));
}

void TBitmap::SetTransparentColor(TColor c) {
  transparent_color_ = c;
  mode_ = TTransparentMode::tmFixed;
  Changed();
}

void TBitmap::Mask(TColor c) {
  const uint32_t key = ColorToPixel(c) & 0xFFFFFF;
  // Drawing still pending is flushed before the rows are edited directly, and the surface is
  // marked dirty afterwards so cairo sees the new pixels; alpha is ignored in the comparison, and
  // every resulting pixel is opaque.
  cairo_surface_flush(surface_.get());
  for (int y = 0; y < Height(); ++y) {
    uint32_t* row = SurfaceRow(surface_.get(), y);
    for (int x = 0; x < Width(); ++x) row[x] = (row[x] & 0xFFFFFF) == key ? 0xFFFFFFFFu : 0xFF000000u;
  }
  cairo_surface_mark_dirty(surface_.get());
  monochrome_ = true;
  Changed();
}

void TBitmap::Draw(TCanvas& c, const TRect& dest) const {
  c.DrawSurface(surface_.get(), dest, transparent_ ? TransparentColor() : clNone);
}

void TBitmap::LoadFromBytes(const std::vector<uint8_t>& data) {
  surface_ = DecodeImage(data.data(), data.size());
  // A newly decoded image is no longer a mask; the transparency mode and the fixed colour are
  // kept.
  monochrome_ = false;
  Reattach();
  Changed();
}

namespace {
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw EInvalidGraphic("cannot open " + path);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
}  // namespace

void TBitmap::LoadFromFile(const std::string& path) { LoadFromBytes(ReadFile(path)); }

std::vector<uint8_t> TBitmap::SaveToBytes() const { return EncodeBMP(surface_.get()); }

void TBitmap::SaveToFile(const std::string& path) const {
  // Encoding happens before the file is opened; a failed open or a failed write leaves the stream
  // failed, and the single check below throws for either.
  const std::vector<uint8_t> bytes = SaveToBytes();
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw EInvalidGraphic("cannot write " + path);
}

// ---- picture ---------------------------------------------------------------

void TPicture::Changed() {
  if (OnChange) OnChange();
}
TBitmap& TPicture::Bitmap() {
  // Any other graphic, or none, is replaced by an empty bitmap, and that replacement fires a
  // change notice.
  if (!dynamic_cast<TBitmap*>(graphic_.get())) SetGraphic(std::make_unique<TBitmap>());
  return static_cast<TBitmap&>(*graphic_);
}
void TPicture::SetGraphic(std::unique_ptr<TGraphic> g) {
  graphic_ = std::move(g);
  // The hook captures this picture, which owns the graphic, so notices from the graphic reach the
  // picture's OnChange; a null graphic still fires one notice.
  if (graphic_) graphic_->OnChange = [this] { Changed(); };
  Changed();
}
void TPicture::LoadFromFile(const std::string& path) {
  auto b = std::make_unique<TBitmap>();
  b->LoadFromFile(path);  // throws before anything changes
  SetGraphic(std::move(b));
}
void TPicture::Assign(const TPicture& o) {
  // Bitmaps are copied in full; any other kind of graphic leaves this picture empty.
  if (auto* b = dynamic_cast<const TBitmap*>(o.graphic_.get()))
    SetGraphic(std::make_unique<TBitmap>(*b));
  else
    SetGraphic(nullptr);
}

void TCanvas::Draw(int x, int y, const TGraphic& g) {
  // Draws the graphic at its own size with its top-left corner at (x, y).
  if (!g.Empty()) g.Draw(*this, Bounds(x, y, g.Width(), g.Height()));
}
void TCanvas::StretchDraw(const TRect& r, const TGraphic& g) {
  if (!g.Empty()) g.Draw(*this, r);
}

}  // namespace tavrel
