/*
 * Base graphic controls that hold repaints back while loading or inside an update count, and turn
 * platform messages into mouse-enter, mouse-leave, font and text events. RequestRepaint is the one
 * gate that EndUpdate, AdjustAutoSize and ForceAdjustBounds all pass through. The image variant
 * resizes its image when a paint message carries a WParam, fills the image canvas in
 * PrepareBackground, and has Paint copy that canvas whole to the screen.
 */
#include "controls/VrControls.h"

namespace tavrel {

const ClassInfo& TVrGraphicControl::Class() {
  static const ClassInfo ci = ClassBuilder<TVrGraphicControl>("TVrGraphicControl", TGraphicControl::Class())
                                  .prop("Version", &TVrGraphicControl::Version, &TVrGraphicControl::SetVersion)
                                  .stored(false)
                                  .build();
  return ci;
}

TVrGraphicControl::TVrGraphicControl(TComponent* owner) : TGraphicControl(owner) {}

void TVrGraphicControl::EndUpdate() {
  --update_count_;
  // Repaints only once the count is back at zero and loading is over, so two nested updates
  // repaint once, at the second EndUpdate.
  RequestRepaint();
}

void TVrGraphicControl::RequestRepaint() {
  if (IsLoading() || update_count_ != 0) return;
  Repaint();
}

void TVrGraphicControl::AdjustAutoSize() {
  const TAlign a = Align();
  // Client-aligned or non-autosizing controls keep their bounds and only repaint.
  if (!AutoSize() || a == alClient) {
    RequestRepaint();
    return;
  }
  ForceAdjustBounds();
}

void TVrGraphicControl::ForceAdjustBounds() {
  if (IsLoading()) return;
  const TRect before = BoundsRect();
  AdjustSize();
  if (BoundsRect() == before) RequestRepaint();  // a new size repaints by itself
}

void TVrGraphicControl::DoMouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}
void TVrGraphicControl::DoMouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}
void TVrGraphicControl::DoFontChanged() {
  if (OnFontChanged) OnFontChanged(this);
}
void TVrGraphicControl::DoTextChanged() {
  if (OnTextChanged) OnTextChanged(this);
}

void TVrGraphicControl::WndProc(TMessage& m) {
  // Inherited handling runs first, so each event sees the state it leaves.
  TGraphicControl::WndProc(m);
  switch (m.Msg) {
    case CM_MOUSEENTER:
      if (!m.LParam) DoMouseEnter();
      break;
    case CM_MOUSELEAVE:
      if (!m.LParam) DoMouseLeave();
      break;
    case CM_FONTCHANGED: DoFontChanged(); break;
    case CM_TEXTCHANGED: DoTextChanged(); break;
    default: break;
  }
}

// ---- TVrGraphicImageControl ------------------------------------------------

const ClassInfo& TVrGraphicImageControl::Class() {
  static const ClassInfo ci =
      ClassBuilder<TVrGraphicImageControl>("TVrGraphicImageControl", TVrGraphicControl::Class()).build();
  return ci;
}

TVrGraphicImageControl::TVrGraphicImageControl(TComponent* owner) : TVrGraphicControl(owner) {}

void TVrGraphicImageControl::WndProc(TMessage& m) {
  // Resizing here, before the inherited paint, keeps the image matching the control's current
  // size.
  if (m.Msg == WM_PAINT && m.WParam) image_.SetSize(Width(), Height());
  TVrGraphicControl::WndProc(m);
}

void TVrGraphicImageControl::PrepareBackground() {
  TCanvas& ic = ImageCanvas();
  ic.Brush().SetStyle(TBrushStyle::bsSolid);
  const TRect all = Rect(0, 0, Width(), Height());
  if (!transparent_) {
    ic.Brush().SetColor(Color());
    ic.FillRect(all);
    return;
  }
  // When transparent, the image starts as a copy of what the control's canvas already shows.
  ic.CopyRect(all, Canvas(), all);
}

void TVrGraphicImageControl::Paint() { Canvas().BitBlt(0, 0, Width(), Height(), ImageCanvas(), 0, 0, SRCCOPY); }

}  // namespace tavrel
