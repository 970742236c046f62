/*
 * Maps the Windows-style library calls onto dlopen, dlsym and dlclose, and wraps the environment
 * calls. LoadLibrary turns a bare name into candidate file names and tries each through
 * OpenQuietly until one opens. Both loading and closing run between fegetenv and fesetenv.
 * Failures come back as null or false, and the loader's error text is discarded.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>
#include <fenv.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tavrel {
namespace {

// Candidate file names for a Windows-style library name.
std::vector<std::string> CandidateNames(const std::string& name) {
  // The given name always comes first: "ipps-7.0.dll" gives "ipps-7.0.dll" and then
  // "libipps-7.0.so". The name must be longer than ".dll" to get the second candidate.
  std::vector<std::string> names{name};
  const std::string dll = ".dll";
  if (name.size() > dll.size() && name.compare(name.size() - dll.size(), dll.size(), dll) == 0) {
    std::string stem = name.substr(0, name.size() - dll.size());
    names.push_back("lib" + stem + ".so");
  }
  return names;
}

void* OpenQuietly(const std::string& path) {
  // RTLD_NOW resolves all symbols at once, so a library with missing dependencies fails here
  // rather than at a later call. RTLD_LOCAL keeps its symbols out of symbol lookups for libraries
  // loaded later.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) dlerror();  // clear the error text; absence is not reported
  return h;
}

}  // namespace

std::string ProgramFolder() {
  std::vector<char> buf(4096);
  // readlink appends no terminator, so one byte is held back and the returned length bounds the
  // string; on failure the result is "./".
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  std::string path(buf.data(), static_cast<size_t>(n));
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

LibraryHandle LoadLibrary(const std::string& name) {
  if (name.empty()) return nullptr;
  fenv_t saved;
  fegetenv(&saved);
  void* handle = nullptr;
  if (name.find('/') != std::string::npos) {
    handle = OpenQuietly(name);
  } else {
    // dlopen searches only the loader's own places for a name without a '/'.
    for (const auto& candidate : CandidateNames(name))
      if ((handle = OpenQuietly(candidate))) break;
  }
  fesetenv(&saved);
  return handle;
}

void* GetProcAddress(LibraryHandle library, const char* symbol) {
  if (!library || !symbol) return nullptr;
  void* p = dlsym(library, symbol);
  if (!p) dlerror();
  return p;
}

bool FreeLibrary(LibraryHandle library) {
  if (!library) return false;
  fenv_t saved;
  fegetenv(&saved);
  // The environment is restored after dlclose too, since a library's destructors can change it.
  bool ok = dlclose(library) == 0;
  fesetenv(&saved);
  return ok;
}

std::string GetEnvironmentVariable(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
  return setenv(name.c_str(), value.c_str(), 1) == 0;
}

}  // namespace tavrel
