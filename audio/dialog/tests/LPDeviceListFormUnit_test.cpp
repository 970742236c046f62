/*
 * Tests the device list dialog on an offscreen window backend and a fake wave backend, driving it
 * as a user would. Execute and ShowDeviceSelctDialog block in a modal loop, so each test first
 * stores its user actions with WhenShown, which posts a message to a hidden window. The modal loop
 * dispatches that message once the dialog is up, and the handler runs the actions on the modal
 * form, which they must leave closed. The actions write into captured locals, which the test
 * checks after the modal call returns.
 */
#include "audio/dialog/LPDeviceListFormUnit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/ALAudioDevice.h"
#include "framework/LPLock.h"
#include "platform/ui/offscreen.h"
#include "platform/wave/fake_backend.h"

namespace tavrel {
namespace {

// A private message number above WM_USER, so it cannot clash with the window layer's own messages.
inline constexpr UINT WM_ACT = WM_USER + 1;

// An application on the offscreen backend and three devices each way. The
// user's part runs from the modal loop, once the dialog is up.
class DeviceListDialog : public testing::Test {
 protected:
  DeviceListDialog() {
    fake->SetDevices(WaveDirection::In, {{"Mic A", "a", 0}, {"Mic B", "b", 1}, {"Line C", "c", 2}});
    fake->SetDevices(WaveDirection::Out, {{"Out A", "a", 0}, {"Out B", "b", 1}, {"Out C", "c", 2}});
    user_window = AllocateHWnd([this](UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
      // Messages other than the test's own get the default handling.
      if (msg != WM_ACT) return DefWindowProc(user_window, msg, wp, lp);
      // The posted message only arrives through the modal loop, so the modal form should be the
      // dialog under test; anything else means it was never shown.
      auto* dialog = dynamic_cast<TLPDeviceListForm*>(app->ModalForm());
      if (!dialog) {
        ADD_FAILURE() << "no dialog is up";
        return 0;
      }
      user(*dialog);
      // A user who left the dialog open would leave the test waiting.
      if (dialog->ModalResult() == mrNone) {
        ADD_FAILURE() << "the dialog stayed open";
        // Closing with mrAbort ends the modal loop so that a failing test still returns.
        dialog->SetModalResult(mrAbort);
      }
      return 0;
    });
  }
  ~DeviceListDialog() override {
    DeallocateHWnd(user_window);
    // The application is reset here, before the members declared above it (lock, backend scope,
    // fake) are destroyed.
    app.reset();
  }

  // What the user does once the dialog shows.
  void WhenShown(std::function<void(TLPDeviceListForm&)> act) {
    user = std::move(act);
    // Posted rather than run now, because the call that follows shows the dialog and blocks; its
    // modal loop delivers the message.
    PostMessage(user_window, WM_ACT, 0, 0);
  }

  static void Click(TControl& c, TPoint at, bool twice = false) {
    TForm& form = *c.ParentForm();
    // InjectMouse takes form coordinates, so the control-relative point is converted first.
    const TPoint p = c.ClientToForm(at);
    form.InjectMouse(WM_LBUTTONDOWN, p.X, p.Y, MK_LBUTTON);
    form.InjectMouse(WM_LBUTTONUP, p.X, p.Y, 0);
    if (!twice) return;
    // A double click is sent as a down/up pair followed by WM_LBUTTONDBLCLK and a second up.
    form.InjectMouse(WM_LBUTTONDBLCLK, p.X, p.Y, MK_LBUTTON);
    form.InjectMouse(WM_LBUTTONUP, p.X, p.Y, 0);
  }
  static void ClickItem(TLPDeviceListForm& d, int index, bool twice = false) {
    const TRect r = d.ListBox->ItemRect(index);
    // Five pixels in from the item's top-left corner, so the click lands inside that item's row.
    Click(*d.ListBox, {r.Left + 5, r.Top + 5}, twice);
  }
  // The point 10, 10 lies inside the stored 75 by 25 buttons.
  static void ClickButton(TButton& b) { Click(b, {10, 10}); }

  std::shared_ptr<FakeWaveBackend> fake = std::make_shared<FakeWaveBackend>();
  // Declared after fake, so the fake backend is installed before the application and the devices
  // are created.
  WaveBackendScope use{fake};
  Ref<ILPLock> lock{new TLPLock()};
  ComponentPtr<TApplication> app = TComponent::CreateUnowned<TApplication>(std::make_shared<OffscreenBackend>());
  HWND user_window = 0;
  std::function<void(TLPDeviceListForm&)> user;
};

// Entry 0 first, then the first entry equal to the name with ASCII letters folded.
TEST_F(DeviceListDialog, ExecutePreselectsTheNamedEntryOrEntryZero) {
  struct Case {
    bool useNone, useDefault;
    std::string name;
    int want;
  } cases[] = {
      {true, true, "USB Mic", 4},
      {true, true, "usb MIC", 4},
      {true, true, "mic a", 2},  // "Mic A" comes before the exact "mic a"
      {true, true, "default", 1},
      {true, true, "DEFAULT", 1},
      {true, true, "None", 0},
      {true, true, "Nowhere", 0},
      {true, true, "", 0},
      {true, true, "mikrofon \xC3\xA4", 0},  // only ASCII letters fold
      {true, true, "Mikrofon \xC3\x84", 6},
      {false, true, "none", 0},      // "Default" is entry 0 now
      {false, false, "Nowhere", 0},  // and here the first device
      {false, false, "usb mic", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each iteration's dialog is freed when its ComponentPtr leaves the loop body.
    ComponentPtr<TLPDeviceListForm> dialog(TComponent::Create<TLPDeviceListForm>(app.get(), c.useNone, c.useDefault));
    for (const char* name : {"Mic A", "mic a", "USB Mic", "Line", "Mikrofon \xC3\x84"})
      dialog->ListBox->Items().Add(name);
    // The list can never report -2, so an unchanged value shows the dialog was never up.
    int shown = -2;
    WhenShown([&](TLPDeviceListForm& d) {
      shown = d.ListBox->ItemIndex();
      // Escape closes the dialog with false; only the preselection is under test.
      d.InjectKey(WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_FALSE(dialog->Execute(c.name));
    EXPECT_EQ(shown, c.want);
  }
}

TEST_F(DeviceListDialog, CreateListsNoneAndDefaultAndCreateExWhatItIsAsked) {
  struct Case {
    bool useNone, useDefault;
    std::vector<std::string> want;
  } cases[] = {
      {true, true, {"None", "Default"}},
      {true, false, {"None"}},
      {false, true, {"Default"}},
      {false, false, {}},
  };
  for (const Case& c : cases) {
    ComponentPtr<TLPDeviceListForm> dialog(TComponent::Create<TLPDeviceListForm>(app.get(), c.useNone, c.useDefault));
    std::vector<std::string> got;
    for (int i = 0; i < dialog->ListBox->Items().Count(); ++i) got.push_back(dialog->ListBox->Items()[i]);
    EXPECT_EQ(got, c.want);
  }
  ComponentPtr<TLPDeviceListForm> plain(TComponent::Create<TLPDeviceListForm>(app.get()));
  EXPECT_EQ(plain->ListBox->Items().Count(), 2);
  // The caption comes from the stored form.
  EXPECT_EQ(plain->Caption(), "Devices");
  ComponentPtr<TLPDeviceListForm> empty(TComponent::Create<TLPDeviceListForm>(app.get(), false, false));
  // The dialog was never executed and its list is empty, so nothing is selected and the index
  // lookup throws.
  EXPECT_THROW(empty->GetSelection(), EStringListError) << "no selection: the list's index error";
}

// OK (the button, Enter or a double click) stores the chosen name, "None"
// included, in either device class.
TEST_F(DeviceListDialog, OkStoresTheSelection) {
  struct Case {
    const char* name;
    bool capture;
    std::function<void(TLPDeviceListForm&)> act;
    std::string want;
  } cases[] = {
      {"click an item, then OK", true,
       [](TLPDeviceListForm& d) {
         // Index 4 in the capture list None, Default, Mic A, Mic B, Line C is Line C.
         ClickItem(d, 4);
         ClickButton(*d.OKButton);
       },
       "Line C"},
      {"None, then Enter", true,
       [](TLPDeviceListForm& d) {
         ClickItem(d, 0);
         // Enter activates the stored default button, OK.
         d.InjectKey(WM_KEYDOWN, VK_RETURN, 0);
       },
       "None"},
      {"a double click", false, [](TLPDeviceListForm& d) { ClickItem(d, 2, true); }, "Out A"},
      {"OK on the preselection", false, [](TLPDeviceListForm& d) { ClickButton(*d.OKButton); }, "Out B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TALAudioCaptureDevice capture(nullptr, lock, nullptr);
    TALAudioOutDevice playback(nullptr, lock, nullptr);
    TALAudioDeviceBasic& device = c.capture ? static_cast<TALAudioDeviceBasic&>(capture) : playback;
    // The playback name is lower case on purpose: Execute preselects "Out B" by case-insensitive
    // match, and OK then stores the list's spelling "Out B", not "out b".
    device.SetDeviceName(c.capture ? "Mic B" : "out b");
    std::vector<std::string> entries;
    WhenShown([&](TLPDeviceListForm& d) {
      // The entries are recorded before acting, so they show the list as first shown.
      for (int i = 0; i < d.ListBox->Items().Count(); ++i) entries.push_back(d.ListBox->Items()[i]);
      c.act(d);
    });
    EXPECT_TRUE(device.ShowDeviceSelctDialog());
    EXPECT_EQ(device.DeviceName(), c.want);
    const std::vector<std::string> want = c.capture
                                              ? std::vector<std::string>{"None", "Default", "Mic A", "Mic B", "Line C"}
                                              : std::vector<std::string>{"None", "Default", "Out A", "Out B", "Out C"};
    EXPECT_EQ(entries, want);
  }
  // Each ShowDeviceSelctDialog frees its dialog, so no modal form or other form is left after the
  // loop.
  EXPECT_EQ(app->ModalForm(), nullptr);
  EXPECT_TRUE(app->Forms().empty()) << "the dialog is freed";
}

// Cancel, Escape or closing the window: false, and the name stays, even
// after another entry was chosen in the list.
TEST_F(DeviceListDialog, CancelChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(TLPDeviceListForm&)> act;
  } cases[] = {
      {"the Cancel button", [](TLPDeviceListForm& d) { ClickButton(*d.CancelButton); }},
      {"Escape", [](TLPDeviceListForm& d) { d.InjectKey(WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"closing the window", [](TLPDeviceListForm& d) { d.InjectCloseRequest(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TALAudioCaptureDevice device(nullptr, lock, nullptr);
    // This name is not in the list, so entry 0 is preselected; the name must still survive a
    // cancel.
    device.SetDeviceName("gone away");
    WhenShown([&](TLPDeviceListForm& d) {
      // Selecting Mic B first shows that a selection alone does not reach the device.
      ClickItem(d, 3);
      c.act(d);
    });
    EXPECT_FALSE(device.ShowDeviceSelctDialog());
    EXPECT_EQ(device.DeviceName(), "gone away");
  }
}

TEST_F(DeviceListDialog, LaidOutAsStoredAndCentredOnTheMainForm) {
  // The main form is 640 by 480 at 100, 50, so the dialog's centre must be 420, 290 within a
  // pixel.
  TForm* main = app->CreateForm<TForm>();
  main->SetBounds(100, 50, 640, 480);
  main->Show();
  ComponentPtr<TLPDeviceListForm> dialog(TComponent::Create<TLPDeviceListForm>(app.get()));
  TRect bounds, list, bottom, ok, cancel;
  std::string caption;
  WhenShown([&](TLPDeviceListForm& d) {
    bounds = d.BoundsRect();
    list = d.ListBox->FormRect();
    bottom = d.Panel1->FormRect();
    ok = d.OKButton->FormRect();
    cancel = d.CancelButton->FormRect();
    caption = d.Caption();
    EXPECT_EQ(d.ListBox->ItemHeight(), 13);
    EXPECT_EQ(d.Font().Height(), -11);
    ClickButton(*d.CancelButton);
  });
  // The two-argument Execute replaces the stored caption before showing.
  EXPECT_FALSE(dialog->Execute("Pick the input", "Default"));
  EXPECT_EQ(caption, "Pick the input");
  EXPECT_EQ(dialog->ClientWidth(), 330);
  EXPECT_EQ(dialog->ClientHeight(), 252);
  EXPECT_NEAR(bounds.Left + bounds.Width() / 2.0, 100 + 320, 1) << "centred on the main form";
  EXPECT_NEAR(bounds.Top + bounds.Height() / 2.0, 50 + 240, 1);
  EXPECT_EQ(bottom.Height(), 41);
  EXPECT_EQ(list.Bottom, bottom.Top) << "the list fills what the bottom panel leaves";
  EXPECT_EQ(list.Width(), 330);
  EXPECT_EQ(ok.Width(), 75);
  EXPECT_EQ(ok.Height(), 25);
  // The 88 comes from the stored Left values, 96 - 8.
  EXPECT_EQ(cancel.Left - ok.Left, 88);
  EXPECT_EQ(ok.Top - bottom.Top, 1 + 8) << "inside the bottom panel's bevel";
  EXPECT_EQ(bottom.Right - 1 - ok.Left, 185 - 8) << "in the right-hand panel, 185 wide";

  // 50 by 40 is below the stored constraints, so the size clamps to 200 by 160.
  dialog->SetBounds(0, 0, 50, 40);
  EXPECT_EQ(dialog->Width(), 200) << "no narrower than its minimum";
  EXPECT_EQ(dialog->Height(), 160);
}

// What the program's own stored form gives each control, read as the program
// reads it: the buttons' roles, the panels' edges and places, the list's
// double click bound to the form's handler.
TEST_F(DeviceListDialog, TheStoredFormGivesEachControlItsPart) {
  ComponentPtr<TLPDeviceListForm> d(TComponent::Create<TLPDeviceListForm>(app.get()));
  EXPECT_EQ(d->Name(), "LPDeviceListForm");
  EXPECT_EQ(d->Position(), TPosition::poOwnerFormCenter);
  EXPECT_EQ(d->Constraints().MinWidth(), 200);
  EXPECT_EQ(d->Constraints().MinHeight(), 160);
  EXPECT_EQ(d->Font().Name(), "MS Sans Serif");
  EXPECT_EQ(d->Panel1->Parent(), d.get());
  EXPECT_EQ(d->Panel1->Align(), alBottom);
  // Top 211 is the client height 252 less the panel's height of 41.
  EXPECT_EQ(d->Panel1->BoundsRect(), Bounds(0, 211, 330, 41));
  EXPECT_EQ(d->Panel2->Parent(), d->Panel1);
  EXPECT_EQ(d->Panel2->BevelOuter(), bvNone);
  // Left 144 is 330 less the one-pixel bevel and the width 185; the height of 39 is 41 less one
  // bevel pixel at the top and one at the bottom.
  EXPECT_EQ(d->Panel2->BoundsRect(), Bounds(330 - 1 - 185, 1, 185, 39)) << "inside the outer bevel";
  struct Button {
    TButton* button;
    std::string caption;
    TRect bounds;
    bool isDefault, isCancel;
    TModalResult result;
  } buttons[] = {
      {d->OKButton, "OK", Bounds(8, 8, 75, 25), true, false, mrOk},
      {d->CancelButton, "Cancel", Bounds(96, 8, 75, 25), false, true, mrCancel},
  };
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.caption);
    EXPECT_EQ(b.button->Parent(), d->Panel2);
    EXPECT_EQ(b.button->Caption(), b.caption);
    EXPECT_EQ(b.button->BoundsRect(), b.bounds);
    EXPECT_EQ(b.button->Default(), b.isDefault);
    EXPECT_EQ(b.button->Cancel(), b.isCancel);
    EXPECT_EQ(b.button->ModalResult(), b.result);
  }
  EXPECT_EQ(d->ListBox->Align(), alClient);
  // The list fills what Panel1 leaves: 330 by 211.
  EXPECT_EQ(d->ListBox->BoundsRect(), Rect(0, 0, 330, 211));
  ASSERT_TRUE(d->ListBox->OnDblClick);
  // Calling the bound handler without showing the form still sets mrOk, so the stored event
  // reached ListBoxDblClick.
  d->ListBox->OnDblClick(d->ListBox);
  EXPECT_EQ(d->ModalResult(), mrOk);
}

TEST_F(DeviceListDialog, WithoutAMainFormTheDialogIsCentredOnTheScreen) {
  // No form exists here, so the dialog has neither an owner form nor a main form to centre on.
  TALAudioOutDevice device(nullptr, lock, nullptr);
  TRect bounds;
  WhenShown([&](TLPDeviceListForm& d) {
    bounds = d.BoundsRect();
    d.InjectKey(WM_KEYDOWN, VK_ESCAPE, 0);
  });
  device.ShowDeviceSelctDialog();
  const TSize screen = app->Backend().ScreenSize();
  EXPECT_NEAR(bounds.Left + bounds.Width() / 2.0, screen.cx / 2.0, 1);
  EXPECT_NEAR(bounds.Top + bounds.Height() / 2.0, screen.cy / 2.0, 1);
}

TEST_F(DeviceListDialog, TheApplicationHandleComesBackAndNoApplicationIsAnError) {
  const HWND before = app->Handle();
  TALAudioCaptureDevice device(nullptr, lock, nullptr);
  WhenShown([&](TLPDeviceListForm& d) {
    // The handle is changed while the dialog is up; ShowDeviceSelctDialog must hand back the value
    // from before the call.
    app->SetHandle(before + 1000);  // as a dialog over a foreign window would
    d.InjectKey(WM_KEYDOWN, VK_ESCAPE, 0);
  });
  device.ShowDeviceSelctDialog();
  EXPECT_EQ(app->Handle(), before);
  // With no application, ShowDeviceSelctDialog throws before building a dialog, and the name keeps
  // its initial Default.
  app.reset();
  EXPECT_THROW(device.ShowDeviceSelctDialog(), EOWException);
  EXPECT_EQ(device.DeviceName(), "Default");
}

}  // namespace
}  // namespace tavrel
