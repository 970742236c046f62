# Shared by scripts/run and scripts/test: installs missing Debian packages
# and configures and builds one tree.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# Another apt-get or dpkg at work (a machine updating itself) holds one of
# these locks, and an apt-get that finds one held fails at once.
apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
apt_lock_wait=900  # seconds

# apt_lock_holder : "process <pid> (<name>)" holding one of apt_locks, or
# nothing. apt and dpkg lock with fcntl, so the kernel's list of locks
# names the holder; it is matched by device and inode.
apt_lock_holder() {
  local lock dev ids=() pid
  for lock in "${apt_locks[@]}"; do
    dev=$(stat -c %d "$lock" 2>/dev/null) || continue
    ids+=("$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) \
      "$(stat -c %i "$lock")")")
  done
  pid=$(awk -v ids="${ids[*]}" 'BEGIN { n = split(ids, a, " "); for (i = 1; i <= n; i++) held[a[i]] }
                                $2 != "->" && $6 in held { print $5; exit }' /proc/locks)
  [ -n "$pid" ] && echo "process $pid ($(cat /proc/"$pid"/comm 2>/dev/null || echo gone))"
  return 0
}

# apt_get args... : apt-get as root, once no other apt-get or dpkg holds
# the package system, waiting for it at most apt_lock_wait seconds and
# saying so on standard error. A lock taken between the look and the call
# is waited for by apt-get itself (dpkg's) or by looking again.
apt_get() {
  local deadline=$((SECONDS + apt_lock_wait)) holder said= status
  while :; do
    while holder=$(apt_lock_holder) && [ -n "$holder" ]; do
      if [ $SECONDS -ge $deadline ]; then
        echo "$holder still holds the package system after $apt_lock_wait s: not waiting longer" >&2
        return 1
      fi
      [ "$holder" = "$said" ] ||
        echo "waiting for $holder to finish with the package system (at most $((deadline - SECONDS)) s)" >&2
      said=$holder
      sleep 2
    done
    status=0
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$((deadline - SECONDS)) "$@" ||
      status=$?
    [ $status -ne 0 ] && [ $SECONDS -lt $deadline ] && [ -n "$(apt_lock_holder)" ] && continue
    return $status
  done
}

# install_packages pkg... : installs what is missing, having run apt-get
# update once in the script's run.
apt_updated=
install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  if [ -z "$apt_updated" ]; then
    apt_get update -q
    apt_updated=1
  fi
  apt_get install -y -q --no-install-recommends "${missing[@]}"
}

# The desktop's files' icons: GIO's content types over the shared MIME
# database, and the icon themes.
product_packages=(g++ cmake ninja-build pkgconf libasound2-dev libsdl2-dev libsdl2-image-dev libx11-dev libcairo2-dev
                  fonts-dejavu-core fonts-liberation
                  libglib2.0-dev shared-mime-info adwaita-icon-theme hicolor-icon-theme)
# scripts/check-format's clang-format, the version the tree is formatted with.
format_packages=(clang-format-14)
test_packages=(libgtest-dev libgmock-dev libjpeg-dev xvfb xauth libbenchmark-dev
               libfftw3-dev libkissfft-dev libopencv-imgproc-dev
               libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-good
               clang libclang-rt-14-dev lld gdb)

# build_tree dir [cmake args...] : configures and builds the whole tree.
build_tree() {
  local dir=$1; shift
  cmake -S "$top" -B "$top/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$top/$dir" -j "$jobs"
}

# build_target dir target [cmake args...] : configures the tree and builds
# one target and what it needs.
build_target() {
  local dir=$1 target=$2; shift 2
  cmake -S "$top" -B "$top/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$top/$dir" -j "$jobs" --target "$target"
}

# build_checks dir [cmake args...] : builds only what the tree's test pass
# runs (the tavrel_check target).
build_checks() {
  local dir=$1; shift
  build_target "$dir" tavrel_check "$@"
}
