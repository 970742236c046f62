#pragma once
// TPanel: a container with 3-D bevels and a caption. Children aligned in it
// (alTop, alClient, ...) fill the area inside the border and the bevels:
// BorderWidth plus BevelWidth for each bevel that is not bvNone.
// BorderStyle bsSingle adds a window border outside all of them, sunken
// with Ctl3D (2 pixels), else a flat line (1 pixel), which the client area
// leaves out.
//
//   auto* bottom = TComponent::Create<TPanel>(form);
//   bottom->SetParent(form);
//   bottom->SetAlign(alBottom);
//   bottom->SetHeight(41);
//   bottom->SetBevelOuter(bvNone);
//
// TCustomPanel declares these properties for the controls built on it to
// publish; TPanel publishes them.
#include "platform/ui/controls.h"

namespace tavrel {

// The panel's bevels lie inside it, drawn by its Paint; they are its own
// and stand for the window bevel of controls.h (BevelKind and the rest).
using TPanelBevel = TBevelCut;

class TCustomPanel : public TCustomControl {
  TAVREL_CLASS_INFO
 public:
  explicit TCustomPanel(TComponent* owner);

  TPanelBevel BevelInner() const { return bevel_inner_; }
  void SetBevelInner(TPanelBevel v);
  TPanelBevel BevelOuter() const { return bevel_outer_; }
  void SetBevelOuter(TPanelBevel v);
  int BevelWidth() const { return bevel_width_; }
  void SetBevelWidth(int v);
  int BorderWidth() const { return border_width_; }
  void SetBorderWidth(int v);
  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle v);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);

  void AdjustClientRect(TRect& r) const override;
  void WndProc(TMessage& m) override;

 protected:
  // The bevels, the border, the colour and the caption.
  void Paint() override;

 private:
  void Changed();
  TPanelBevel bevel_inner_ = bvNone;
  TPanelBevel bevel_outer_ = bvRaised;
  int bevel_width_ = 1;
  int border_width_ = 0;
  TBorderStyle border_style_ = bsNone;
  TAlignment alignment_ = taCenter;
};

class TPanel : public TCustomPanel {
  TAVREL_CLASS_INFO
 public:
  using TCustomPanel::TCustomPanel;
};

// What a panel publishes of TCustomPanel's own properties.
inline constexpr std::string_view kPanelPublished[] = {"Alignment",  "BevelInner",  "BevelOuter",
                                                       "BevelWidth", "BorderWidth", "BorderStyle"};

}  // namespace tavrel
