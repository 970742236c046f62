#pragma once
// A helper program run to its end by a test, with its own arguments,
// environment and working folder; what it wrote to standard output comes
// back with its exit code (its standard error stays the test's).
//
//   ChildRun r = RunChild(dir / "probe", {"gdiplus.dll"}, {{"LD_LIBRARY_PATH", dir.string()}}, dir);
//   EXPECT_EQ(r.exitCode, 0);
//   EXPECT_EQ(r.output, "absent\n");
//
// The environment is the test's own with the given variables set, or left
// out when given no value. The child is started by fork(), which the
// sanitizers' runtimes prepare for, then exec.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace tavrel::test {

struct ChildRun {
  int exitCode = -1;  // -signal when a signal ended it; -1000 when it never ran
  std::string output;
};

inline ChildRun RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::optional<std::string>>& env,
                         const std::filesystem::path& workingFolder) {
  // Everything the child needs is made before the fork: after it, only
  // calls that are safe in a copy of a threaded process.
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (!env.count(v.substr(0, v.find('=')))) vars.push_back(std::move(v));
  }
  for (const auto& [k, v] : env)
    if (v) vars.push_back(k + "=" + *v);
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string path = program.string(), folder = workingFolder.string();
  std::vector<std::string> argStrings{path};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  ChildRun run;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    run.exitCode = -1000;
    return run;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0 || ::dup2(pipeFds[1], 1) < 0) ::_exit(126);
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  if (pid < 0) {
    ::close(pipeFds[0]);
    run.exitCode = -1000;
    return run;
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    if (n > 0)
      run.output.append(buf, std::size_t(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return run;
}

}  // namespace tavrel::test
