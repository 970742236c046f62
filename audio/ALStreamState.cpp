#include "audio/ALStreamState.h"

#include <cassert>

namespace tavrel {

void Surely([[maybe_unused]] bool AStepped) { assert(AStepped && "a step its caller was sure of was refused"); }

}  // namespace tavrel
