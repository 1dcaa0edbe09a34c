# Shared set-up for ./run and ./test: installs the Debian packages the build
# needs (as root), or names the apt-get line to run; then configures a tree.
# Sourced, not run.

TESSALY_PACKAGES=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libssl-dev nlohmann-json3-dev qt6-base-dev clang libclang-rt-14-dev
  xvfb xauth trayer fonts-wqy-microhei clang-format ccache
  desktop-file-utils man-db groff scdoc dpkg-dev
  qemu-system-x86 linux-image-amd64 busybox-static hostapd wpasupplicant iw rfkill python3-minimal
  openssl iproute2 libsystemd-dev systemd dbus-daemon dhcpcd-base network-manager dnsmasq-base)

tessaly_missing_packages() {
  local missing=() pkg
  for pkg in "${TESSALY_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  echo "${missing[@]}"
}

tessaly_install_packages() {
  local missing
  missing=$(tessaly_missing_packages)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing: $missing"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null || {
      echo "apt-get failed; install by hand: apt-get install $missing" >&2; return 1; }
  else
    echo "Missing Debian packages. Run as root:" >&2
    echo "  apt-get update && apt-get install -y $missing" >&2
    return 1
  fi
}

# tessaly_configure BUILD_DIR [cmake args...]
tessaly_configure() {
  local dir=$1; shift
  local launcher=()
  # A compiler cache makes rebuilds of an unchanged tree cheap on two cores.
  # Paths are hashed relative to the checkout's parent, and the build folder
  # is left out of the hash, so several checkouts side by side share one cache.
  command -v ccache >/dev/null &&
    launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_BASEDIR=$(dirname "$TESSALY_TOP");CCACHE_NOHASHDIR=1;ccache")
  cmake -S "$TESSALY_TOP" -B "$dir" "${launcher[@]}" "$@" >/dev/null
}

tessaly_build() {
  local dir=$1; shift
  cmake --build "$dir" -j2 "$@"
}
