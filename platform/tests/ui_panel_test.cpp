// The platform's panel: its bevels and border inside it, the window border
// of BorderStyle outside them, and what TPanel publishes of them.
#include <gtest/gtest.h>

#include "platform/formdata.h"
#include "platform/formtext.h"
#include "platform/modules.h"
#include "platform/tests/ui_form_fixture.h"
#include "platform/ui/module.h"
#include "platform/ui/panel.h"

namespace tavrel {
namespace {

using UiPanel = test::FormFixture;

// Three cases run on one shown panel that holds an alTop child panel; each sets Ctl3D and then
// BorderStyle, pumps so the change is painted, and checks the client area, the child's bounds and
// pixels at the panel's corner.
TEST_F(UiPanel, BorderStyleFramesTheClientAreaSunkenOrFlat) {
  struct Case {
    TBorderStyle style;
    bool ctl3d;
    // The window border's width on each side, as ClientOffset reports it: 0 with no border, 2 for
    // a 3D single border, 1 for a flat one.
    int edge;
    TColor corner,
        inside;  // the window's top left pixel and the one diagonally in (the child's bevel without a border)
  } cases[] = {
      {bsNone, true, 0, clBtnHighlight, clBtnHighlight},
      {bsSingle, true, 2, clBtnShadow, cl3DDkShadow},
      {bsSingle, false, 1, clWindowFrame, clBtnHighlight},
  };
  auto* p = Make<TPanel>(form, Bounds(20, 10, 120, 80));
  auto* top = Make<TPanel>(p, Bounds(0, 0, 10, 15));
  top->SetAlign(alTop);
  Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << " " << c.ctl3d);
    p->SetCtl3D(c.ctl3d);
    p->SetBorderStyle(c.style);
    Pump();
    EXPECT_EQ(p->ClientOffset(), (TPoint{c.edge, c.edge}));
    // For example, edge 2 leaves a client rect of 116 by 76.
    EXPECT_EQ(p->ClientRect(), Rect(0, 0, 120 - 2 * c.edge, 80 - 2 * c.edge));
    // The child is inset one pixel on each side, so its width is the client width less 2: for edge
    // 2, 120 - 4 - 2 = 114.
    EXPECT_EQ(top->BoundsRect(), Bounds(1, 1, 118 - 2 * c.edge, 15)) << "inside the raised bevel";
    EXPECT_EQ(test::FormPixel(*form, 20, 10), ColorToRGB(c.corner));
    EXPECT_EQ(test::FormPixel(*form, 20 + 1, 10 + 1), ColorToRGB(c.inside));
    // The panel's own raised bevel starts where the client area does.
    EXPECT_EQ(test::FormPixel(*form, 20 + c.edge, 10 + 40), ColorToRGB(clBtnHighlight));
  }
}

// Only TPanel should find the six properties. The test then reads a panel from object text and
// checks that a write and a second read keep what the text set.
TEST_F(UiPanel, TPanelPublishesWhatTCustomPanelDeclaresAndFormDataKeepsIt) {
  for (const char* name : {"Alignment", "BevelInner", "BevelOuter", "BevelWidth", "BorderWidth", "BorderStyle"}) {
    EXPECT_NE(FindProp(TPanel::Class(), name), nullptr) << name;
    EXPECT_EQ(FindProp(TCustomPanel::Class(), name), nullptr) << name << " is only declared";
  }
  ModuleRun classes(UiModuleSteps());
  const std::string text = R"(object fmPanel: TForm
  Width = 320
  Height = 240
  object Panel1: TPanel
    Left = 8
    Top = 8
    Width = 100
    Height = 60
    Alignment = taLeftJustify
    BevelOuter = bvLowered
    BorderStyle = bsSingle
  end
end
)";
  form->SetName("fmPanel");
  const std::vector<uint8_t> stored = ObjectTextToBinary(text);
  ReadRootComponent(*form, stored);
  auto* p = dynamic_cast<TPanel*>(form->FindComponent("Panel1"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->BorderStyle(), bsSingle);
  // This is the same 2-pixel edge as the Ctl3D bsSingle case above.
  EXPECT_EQ(p->ClientOffset(), (TPoint{2, 2}));
  EXPECT_EQ(p->Alignment(), taLeftJustify);
  // This is a fresh form that reads only what the first form writes, so the three checks below
  // pass only if the values come back through the stored data.
  TForm* again = app->CreateForm<TForm>();
  ReadRootComponent(*again, WriteRootComponent(*form));
  auto* back = dynamic_cast<TPanel*>(again->FindComponent("Panel1"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->BorderStyle(), bsSingle);
  EXPECT_EQ(back->BevelOuter(), bvLowered);
  EXPECT_EQ(back->Alignment(), taLeftJustify);
}

}  // namespace
}  // namespace tavrel
