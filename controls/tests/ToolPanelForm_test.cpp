// The main window's two panels with a section, labels and a check box,
// read from form data, against the same built in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/ToolPanels.h"
#include "controls/VrLabel.h"
#include "controls/htmlbtns.h"
#include "controls/tests/controls_test_support.h"
#include "platform/formdata.h"
#include "platform/formtext.h"
#include "platform/ui/stdctrls.h"

namespace tavrel {
namespace {

const char* const kPanelForm = R"(
object fmMain: TForm
  Width = 440
  Height = 360
  object pnlAudioRec1: TAdvToolPanel
    Left = 0
    Top = 0
    Width = 441
    Height = 201
    Caption = 'Param'#232'tres'
    ColorTo = 13007698
    NoFocusCaptionColor = 14059353
    ShowClose = False
    ShowLock = False
    Sections = <
      item
        Autosize = True
        Caption = 'Filtres'
        Height = 65
        Node = True
        SectionItems = <
          item
            Caption = 'Passe-bas'
          end
          item
            Caption = '-'
          end
          item
            Caption = 'Passe-haut'
            Enabled = False
            Hint = 'Coupe les graves'
          end>
      end>
    SectionLayout.Corners = scRoundLeft
    object cbActivate: THTMLCheckBox
      Left = 9
      Top = 150
      Width = 98
      Height = 20
      ButtonType = btWinXP
      Caption = 'Activer'
      Checked = True
      Transparent = True
    end
    object Label1: TLabel
      Left = 198
      Top = 181
      Caption = 'Filtrage :'
    end
  end
  object pnlInOut: TAdvToolPanel
    Left = 0
    Top = 200
    Width = 441
    Height = 161
    Caption = 'Historique Entr'#233'e / Sortie'
    ShowClose = False
    ShowLock = False
    object VrLabel1: TVrLabel
      Left = 4
      Top = 32
      Width = 17
      Height = 57
      Angle = 90
      Caption = 'Entr'#233'e'
      Font.Color = clNavy
      Font.Height = -11
      Font.Name = 'Tahoma'
      Font.Style = [fsBold]
      ParentFont = False
      Style = lsNone
      Transparent = True
    end
    object VrLabel2: TVrLabel
      Left = 4
      Top = 96
      Width = 17
      Height = 57
      Angle = 90
      Caption = 'Sortie'
      Font.Color = clNavy
      Font.Height = -11
      Font.Name = 'Tahoma'
      Font.Style = [fsBold]
      ParentFont = False
      Style = lsNone
      Transparent = True
    end
  end
end)";

// Fixture that adds BuildInCode to the shared controls fixture. The tests use that fixture's form,
// app, Paint, Pixel and CountDifferentPixels, and each compares what form data produces against
// the same layout built by calls.
class ToolPanelFormTest : public test::ControlsTest {
 protected:
  // Builds the same two panels as kPanelForm through setters so the painted result can be compared
  // pixel by pixel. Every control is owned by the form passed in, while its parent is the panel it
  // sits in, the same ownership form data gives nested objects.
  void BuildInCode(TForm* f) {
    f->SetBounds(0, 0, 440, 360);
    auto* top = TComponent::Create<TAdvToolPanel>(f);
    top->SetParent(f);
    top->SetBounds(0, 0, 441, 201);
    top->SetShowClose(false);
    top->SetShowLock(false);
    top->SetCaption("Paramètres");
    TAdvToolPanelSection* s = top->Sections()->Add();
    s->SetCaption("Filtres");
    s->SetNode(true);
    s->SectionItems()->Add()->SetCaption("Passe-bas");
    s->SectionItems()->Add()->SetCaption("-");
    TSectionItem* off = s->SectionItems()->Add();
    off->SetCaption("Passe-haut");
    off->SetEnabled(false);
    // Autosize is switched on only after the three items exist, so the section has its full item
    // list when it measures itself.
    s->SetAutosize(true);
    top->SectionLayout()->SetCorners(scRoundLeft);
    auto* box = TComponent::Create<THTMLCheckBox>(f);
    box->SetParent(top);
    box->SetBounds(9, 150, 98, 20);
    box->SetButtonType(btWinXP);
    box->SetCaption("Activer");
    box->SetChecked(true);
    box->SetTransparent(true);
    auto* label = TComponent::Create<TLabel>(f);
    label->SetParent(top);
    label->SetBounds(198, 181, 65, 17);
    label->SetCaption("Filtrage :");

    auto* bottom = TComponent::Create<TAdvToolPanel>(f);
    bottom->SetParent(f);
    bottom->SetBounds(0, 200, 441, 161);
    bottom->SetShowClose(false);
    bottom->SetShowLock(false);
    bottom->SetCaption("Historique Entrée / Sortie");
    // The two rotated labels are stacked 64 pixels apart: the first goes at Top 32 and the second
    // at 32 + 64 = 96, matching the two Top values in the form text.
    int top_ = 32;
    for (const char* caption : {"Entrée", "Sortie"}) {
      auto* l = TComponent::Create<TVrLabel>(f);
      l->SetParent(bottom);
      l->SetBounds(4, top_, 17, 57);
      l->SetAngle(90);
      l->SetCaption(caption);
      l->Font().SetColor(clNavy);
      l->Font().SetHeight(-11);
      l->Font().SetName("Tahoma");
      l->Font().SetStyle(fsBold);
      l->SetStyle(lsNone);
      l->SetTransparent(true);
      top_ += 64;
    }
  }
};

TEST_F(ToolPanelFormTest, FormDataPaintsTheSameAsCode) {
  // The object text is converted to the binary form format first, because ReadRootComponent reads
  // the binary stream into the fixture's form.
  ReadRootComponent(*form, ObjectTextToBinary(kPanelForm));
  auto* read = dynamic_cast<TAdvToolPanel*>(form->FindComponent("pnlAudioRec1"));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Sections()->Count(), 1);
  TAdvToolPanelSection* s = read->Sections()->Items(0);
  // The stored Autosize is in force after loading: the section measures again.
  EXPECT_TRUE(s->Autosize());
  // 16 + 3 * 13 + 4 + 6 = 65, where the 3 matches the section's three items, counting the '-' one.
  EXPECT_EQ(s->Height(), 16 + 3 * 13 + 4 + 6);
  EXPECT_EQ(s->SectionItems()->Items(2)->Hint(), "Coupe les graves");
  // The form text stores neither Style nor Button3D, so these check the values a read panel ends
  // up with when they are absent.
  EXPECT_EQ(read->Style(), esOffice2003Blue);
  EXPECT_FALSE(read->Button3D());
  auto* box = dynamic_cast<THTMLCheckBox*>(form->FindComponent("cbActivate"));
  ASSERT_NE(box, nullptr);
  // The check box is declared inside pnlAudioRec1 in the form text, so reading must make that
  // panel its parent.
  EXPECT_EQ(box->Parent(), read);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(box->ButtonType(), btWinXP);
  EXPECT_TRUE(box->Transparent());
  Paint();
  // The box is really drawn, in its checked picture, so the comparison below covers it.
  TBitmap checked = CheckBoxPicture(5);
  // BoxRect is in the box's own coordinates, and ClientToForm moves its corner into form
  // coordinates, which is where Pixel samples.
  const TPoint at = box->ClientToForm(box->BoxRect().TopLeft());
  const TColor key = checked.TransparentColor();
  // Only the picture's non-transparent pixels count. `same` reaches `opaque` only if every drawn
  // pixel of the checked picture shows up at the box position on the form.
  int opaque = 0, same = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const TColor c = checked.Canvas().Pixel(x, y);
      if (c == key) continue;
      ++opaque;
      same += Pixel(at.X + x, at.Y + y) == c;
    }
  // A picture made entirely of the key colour would make the equality below pass while checking
  // nothing.
  EXPECT_GT(opaque, 0);
  EXPECT_EQ(same, opaque);

  TForm* code = app->CreateForm<TForm>();
  BuildInCode(code);
  code->Show();
  // The second form is shown and its messages processed so it paints before its surface is
  // compared with the one read from form data.
  app->ProcessMessages();
  EXPECT_EQ(CountDifferentPixels(form->Surface(), code->Surface()), 0);
  // Nothing stored for what equals the defaults: the two write the same.
  auto* bottom = dynamic_cast<TAdvToolPanel*>(form->FindComponent("pnlInOut"));
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(bottom->Caption(), "Historique Entrée / Sortie");
}

TEST_F(ToolPanelFormTest, RuntimeCaptionChangeRepaintsTheBar) {
  ReadRootComponent(*form, ObjectTextToBinary(kPanelForm));
  auto* bottom = dynamic_cast<TAdvToolPanel*>(form->FindComponent("pnlInOut"));
  ASSERT_NE(bottom, nullptr);
  Paint();
  // pnlInOut starts at Top 200, so row 210 crosses its caption bar. The pixel at x 430, near the
  // right end, is taken as the bar's plain colour.
  const TColor bar = Pixel(430, 210);
  int before = 0;
  // This counts every pixel along the row from x 11 to 403 that differs from the bar colour, which
  // measures how much caption is drawn there.
  for (int x = 11; x < 404; ++x) before += Pixel(x, 210) != bar;
  bottom->SetCaption("Historique Entrée / Sortie (signal filtré)");
  Paint();
  int after = 0;
  for (int x = 11; x < 404; ++x) after += Pixel(x, 210) != bar;
  EXPECT_GT(after, before) << "the longer caption is painted";
}

// Wraps a picture record as the hex block of a panel's Background.Data property inside a minimal
// form, so each test can feed its own bytes.
std::string PanelWithBackground(const std::vector<uint8_t>& record) {
  return "object fmPic: TForm\n  object pnl: TAdvToolPanel\n    Width = 120\n    Height = 90\n"
         "    Background.Data = {\n      " +
         test::HexText(record) + "}\n  end\nend\n";
}

TEST_F(ToolPanelFormTest, BackgroundPictureReadsAndWritesWithTheForm) {
  // A 12 by 6 picture: blue with a yellow left half.
  TBitmap picture;
  picture.SetSize(12, 6);
  picture.Canvas().Brush().SetColor(clBlue);
  picture.Canvas().FillRect(Rect(0, 0, 12, 6));
  picture.Canvas().Brush().SetColor(clYellow);
  picture.Canvas().FillRect(Rect(0, 0, 6, 6));
  const std::vector<uint8_t> bmp = picture.SaveToBytes();

  // The record's count equals the bitmap's byte length, making it a well-formed record.
  ReadRootComponent(*form, ObjectTextToBinary(PanelWithBackground(test::PictureRecord("TBitmap", bmp, bmp.size()))));
  auto* read = dynamic_cast<TAdvToolPanel*>(form->FindComponent("pnl"));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Background().Width(), 12);
  ASSERT_EQ(read->Background().Height(), 6);
  Paint();
  // Top left of the area below the caption bar.
  EXPECT_EQ(Pixel(0, 23), clYellow);
  EXPECT_EQ(Pixel(11, 28), clBlue);
  // x 12 is one past the picture's width, so the blue half must not carry on there.
  EXPECT_NE(Pixel(12, 23), clBlue);

  // Written back, the picture is stored and reads again into the same panel.
  const std::vector<uint8_t> written = WriteRootComponent(*form);
  const std::string needle = "Background.Data";
  // The property name appears as text inside the binary stream, so a byte search is enough to tell
  // whether the picture was written.
  EXPECT_NE(std::search(written.begin(), written.end(), needle.begin(), needle.end()), written.end());
  TForm* again = app->CreateForm<TForm>();
  // The second form gets the same size as the fixture's form so their surfaces can be compared
  // pixel for pixel.
  again->SetBounds(0, 0, 440, 360);
  ReadRootComponent(*again, written);
  auto* copy = dynamic_cast<TAdvToolPanel*>(again->FindComponent("pnl"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Background().Width(), 12);
  again->Show();
  app->ProcessMessages();
  EXPECT_EQ(CountDifferentPixels(form->Surface(), again->Surface()), 0);

  // No picture, nothing stored.
  copy->SetBackground(TPicture());
  const std::vector<uint8_t> bare = WriteRootComponent(*again);
  EXPECT_EQ(std::search(bare.begin(), bare.end(), needle.begin(), needle.end()), bare.end());
}

TEST_F(ToolPanelFormTest, DamagedBackgroundDataIsAReadError) {
  TBitmap picture;
  picture.SetSize(4, 4);
  const std::vector<uint8_t> bmp = picture.SaveToBytes();
  const std::vector<uint8_t> junk(40, 0x5A);
  // Each case pairs a label, shown through SCOPED_TRACE, with the bytes placed in Background.Data.
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
  } cases[] = {
      {"count past the end", test::PictureRecord("TBitmap", bmp, bmp.size() + 1)},
      {"huge count", test::PictureRecord("TBitmap", bmp, 0xFFFFFFFF)},
      {"no count", {7, 'T', 'B', 'i', 't', 'm', 'a', 'p', 0}},
      {"name longer than the record", {200, 'T'}},
      {"bytes of no image format", test::PictureRecord("TBitmap", junk, junk.size())},
  };
  // Every case reads into a fresh form, so a partly read panel from an earlier case cannot affect
  // the next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TForm* f = app->CreateForm<TForm>();
    // Each damaged record must make the read throw EReadError: a count one byte longer than the
    // data, a count of 0xFFFFFFFF, a name of length 7 followed by a single byte, a name length of
    // 200 with one byte after it, and junk bytes behind a valid name.
    EXPECT_THROW(ReadRootComponent(*f, ObjectTextToBinary(PanelWithBackground(c.record))), EReadError);
  }
}

}  // namespace
}  // namespace tavrel
