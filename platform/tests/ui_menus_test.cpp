#include "platform/ui/menus.h"

#include <gtest/gtest.h>

#include "platform/tests/ui_form_fixture.h"

namespace tavrel {
namespace {

using test::FormFixture;

class PopupMenuTest : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    form->Show();
    menu = TComponent::Create<TPopupMenu>(form);
    for (const char* c : {"Un", "Deux", "Trois"})
      menu->AddItem(c)->OnClick = TNotifyEvent([this, c](TObject*) { clicked.push_back(c); });
  }
  TPopupMenu* menu = nullptr;
  std::vector<std::string> clicked;
};

TEST_F(PopupMenuTest, ClickRunsTheItemUnderTheMouse) {
  menu->Items(2)->SetEnabled(false);
  menu->Popup(100, 120);
  TForm* w = menu->PopupWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->BoundsRect().TopLeft(), (TPoint{100, 120}));
  EXPECT_EQ(w->Height(), 3 * TPopupMenu::ItemHeight + 2);
  // A disabled item does nothing and keeps the menu open.
  test::Click(*w, 20, 1 + 2 * TPopupMenu::ItemHeight + 5);
  EXPECT_TRUE(clicked.empty());
  EXPECT_NE(menu->PopupWindow(), nullptr);
  test::Click(*w, 20, 1 + TPopupMenu::ItemHeight + 5);
  EXPECT_EQ(clicked, (std::vector<std::string>{"Deux"}));
  EXPECT_EQ(menu->PopupWindow(), nullptr);
  EXPECT_EQ(app->Popup(), nullptr);
}

// Each item a row of its caption in the menu's text colour; the enabled
// item under the mouse lit in the highlight colours, a disabled one grey
// and never lit; a frame round the whole.
TEST_F(PopupMenuTest, TheListPaintsEachRowTheOneUnderTheMouseLit) {
  menu->Items(2)->SetEnabled(false);
  menu->Popup(100, 120);
  TForm* w = menu->PopupWindow();
  ASSERT_NE(w, nullptr);
  auto rgb = [](TColor c) { return static_cast<TColor>(ColorToRGB(c)); };
  auto count = [&](int row, TColor colour) {
    int n = 0;
    for (int y = 1 + row * TPopupMenu::ItemHeight; y < 1 + (row + 1) * TPopupMenu::ItemHeight; ++y)
      for (int x = 1; x < w->Width() - 1; ++x) n += test::FormPixel(*w, x, y) == rgb(colour);
    return n;
  };
  const int rowY[] = {1 + 5, 1 + TPopupMenu::ItemHeight + 5, 1 + 2 * TPopupMenu::ItemHeight + 5};
  const struct {
    int hover;  // the row the mouse is over
    int lit;    // the row drawn lit, -1 for none
  } cases[] = {{0, 0}, {1, 1}, {2, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hover);
    w->InjectMouse(WM_MOUSEMOVE, 20, rowY[c.hover], 0);
    Pump();
    for (int row = 0; row < 3; ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(test::FormPixel(*w, 2, rowY[row] - 4), rgb(row == c.lit ? clHighlight : clMenu));
      const TColor ink = row == 2 ? clGrayText : row == c.lit ? clHighlightText : clMenuText;
      EXPECT_GT(count(row, ink), 10) << "the caption";
    }
    EXPECT_EQ(count(0, clGrayText) + count(1, clGrayText), 0);
    EXPECT_EQ(count(2, clMenuText) + count(2, clHighlightText), 0);
  }
  for (TPoint p : {TPoint{0, 0}, TPoint{w->Width() - 1, w->Height() - 1}})
    EXPECT_EQ(test::FormPixel(*w, p.X, p.Y), rgb(clWindowFrame));
  menu->CloseUp();
}

TEST_F(PopupMenuTest, PressElsewhereClosesAndStaysOnTheScreen) {
  menu->Popup(5000, -40);
  TForm* w = menu->PopupWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Left(), app->Backend().ScreenSize().cx - w->Width());
  EXPECT_EQ(w->Top(), 0);
  test::Click(*form, 10, 10);
  EXPECT_EQ(menu->PopupWindow(), nullptr);
  EXPECT_TRUE(clicked.empty());
  // Going while open leaves no drop-down behind.
  menu->Popup(10, 10);
  menu->Destroy();
  EXPECT_EQ(app->Popup(), nullptr);
  test::Click(*form, 10, 10);
}

}  // namespace
}  // namespace tavrel
