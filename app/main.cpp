// Tavrel: live audio through FIR filters, with the input's history drawn
// as it passes. The window opens on the default devices' lists and starts
// the audio at once.
#include "app/program.h"

int main() { return tavrel::RunProgram(); }
