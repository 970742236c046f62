#include "audio/tests/audio_test_main.h"
#include "platform/ui/module.h"

// The dialog's stored form is read into the window layer's classes.
int main(int argc, char** argv) { return tavrel::test::RunAudioTests(argc, argv, tavrel::UiModuleSteps); }
