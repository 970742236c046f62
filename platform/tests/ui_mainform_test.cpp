// The main form from the moment CreateForm starts making it: a close asked
// of it while its creation handler runs messages is not lost (it used to
// be taken for a secondary form's close and only hid it, after which Run
// showed it again and the application went on).
#include <gtest/gtest.h>

#include "platform/tests/asking_form.h"
#include "platform/ui/forms.h"
#include "platform/ui/offscreen.h"

namespace tavrel {
namespace {

using test::AskingForm;
using test::PostClose;

// What the offscreen backend delivers for the window's close button.
struct BackendClose {
  void operator()(TForm& f) const {
    static_cast<OffscreenBackend&>(Application()->Backend()).QueueInput([&f] { f.InjectCloseRequest(); });
  }
};

template <class Form>
struct MadeForm {
  std::shared_ptr<OffscreenBackend> backend = std::make_shared<OffscreenBackend>();
  ComponentPtr<TApplication> app = TComponent::CreateUnowned<TApplication>(backend);
  Form* form = app->CreateForm<Form>();
};

// The close waits until the form is made, then runs once as any close of
// the main form: the application ends, and Run shows nothing.
template <class Request>
void CloseWhileMadeEndsTheApplication(const char* what) {
  SCOPED_TRACE(what);
  MadeForm<AskingForm<Request>> m;
  EXPECT_EQ(m.app->MainForm(), m.form);
  EXPECT_EQ(m.app->MainFormBeingMade(), nullptr);
  EXPECT_EQ(m.form->queries, 1);
  EXPECT_TRUE(m.form->queriedWhole) << "the close handlers ran in the middle of the creation";
  // Run would wait for ever on a form left open.
  ASSERT_TRUE(m.app->Terminated());
  m.app->Run();
  EXPECT_EQ(m.form->shows, 0);
  EXPECT_FALSE(m.form->Showing());
  EXPECT_FALSE(OffscreenWindowOf(*m.form)->visible);
}

TEST(MainFormBeingMade, ACloseAskedMeanwhileEndsTheApplicationOnceItIsMade) {
  CloseWhileMadeEndsTheApplication<PostClose>("a posted close");
  CloseWhileMadeEndsTheApplication<BackendClose>("the backend's close event");
}

TEST(MainFormBeingMade, ARefusedCloseLeavesItTheMainForm) {
  MadeForm<AskingForm<PostClose, /*CanClose=*/false>> m;
  EXPECT_EQ(m.form->queries, 1);
  EXPECT_TRUE(m.form->queriedWhole);
  EXPECT_FALSE(m.app->Terminated());
  EXPECT_EQ(m.app->MainForm(), m.form);
  EXPECT_EQ(m.form->shows, 0) << "shown by Run, not by the close";
}

// Only the form CreateForm makes: one made by its creation handler closes
// as a secondary form at once.
TEST(MainFormBeingMade, AFormItsCreationMakesIsNotTheMainForm) {
  struct Maker : TForm {
    explicit Maker(TComponent* owner) : TForm(owner) {
      OnCreate = TNotifyEvent(
          [this](TObject*) {
            other = Application()->CreateForm<TForm>();
            other->Show();
            other->Close();
          },
          this);
    }
    TForm* other = nullptr;
  };
  MadeForm<Maker> m;
  ASSERT_NE(m.form->other, nullptr);
  EXPECT_FALSE(m.form->other->Showing());
  EXPECT_FALSE(m.app->Terminated());
  EXPECT_EQ(m.app->MainForm(), m.form);
}

}  // namespace
}  // namespace tavrel
