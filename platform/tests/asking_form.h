#pragma once
// A main form asked to close while it is being made: its creation handler
// makes the request (Request{}(form): a posted close, a backend's close
// event, an end signal) and runs the messages until the close has reached
// the form, as a program's settling pauses in its OnCreate do. It counts
// what its handlers meet.
//
//   auto* form = app->CreateForm<AskingForm<PostClose>>();
//   form->queries;   // close queries, and whether the first met it whole
//   app->Run();
#include <gtest/gtest.h>

#include "platform/tests/wait_until.h"
#include "platform/ui/forms.h"

namespace tavrel::test {

struct PostClose {
  void operator()(TForm& f) const { PostMessage(f.Handle(), WM_CLOSE, 0, 0); }
};

template <class Request, bool CanClose = true>
class AskingForm : public TForm {
 public:
  explicit AskingForm(TComponent* owner) : TForm(owner) {
    AddMessageObserver(this, [this](TMessage& m) {
      asked = asked || m.Msg == WM_CLOSE;
      return false;
    });
    OnCreate = TNotifyEvent(
        [this](TObject*) {
          Request{}(*this);
          EXPECT_TRUE(WaitUntil([this] { return asked; }, [] { Application()->ProcessMessages(); }))
              << "the close request never reached the form";
          made = true;
        },
        this);
    OnCloseQuery = TCloseQueryEvent(
        [this](TObject*, bool& can) {
          if (queries++ == 0) queriedWhole = made;
          can = CanClose;
        },
        this);
    OnShow = TNotifyEvent([this](TObject*) { ++shows; }, this);
  }

  bool asked = false;         // the close reached the form
  bool made = false;          // its creation handler has ended
  int queries = 0;            // close queries
  bool queriedWhole = false;  // the first met the form made
  int shows = 0;
};

}  // namespace tavrel::test
