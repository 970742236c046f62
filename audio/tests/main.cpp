/*
 * Hands the command line to RunAudioTests and exits with its result.
 */
#include "audio/tests/audio_test_main.h"

int main(int argc, char** argv) { return tavrel::test::RunAudioTests(argc, argv); }
