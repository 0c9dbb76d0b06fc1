#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and
# fuzzing this repository needs. Safe to run again: when everything is
# present it only asks dpkg and returns.
set -euo pipefail

packages=(
  # tool chain
  build-essential cmake ninja-build ccache pkg-config git lld
  # objcopy and readelf move the programs' debug information beside them
  binutils
  clang libclang-rt-14-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-5compat-dev
  qt6-declarative-dev qt6-declarative-dev-tools
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  # the QML modules the window and its tests import, and what the controls
  # load at run time
  qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-shapes qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtqml-workerscript qml6-module-qtqml qml6-module-qtqml-models
  qml6-module-qttest
  # the installer window's two font faces
  fonts-dejavu-core fonts-dejavu-extra
  # libraries
  libssl-dev openssl libsqlite3-dev sqlite3
  # (libarchive brings its own compression libraries; nothing here links
  # them directly)
  libarchive-dev
  libspdlog-dev libfmt-dev rapidjson-dev
  # the MIME database that media resources are checked against
  shared-mime-info
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # bsdtar for the archive comparisons, Xvfb for the graphical runs (started
  # directly, without xauth), dot for the graph pictures, python3 for the
  # JSON checks of written manifests, ps for the process states
  libarchive-tools xvfb graphviz python3 procps
  # gdb for the check that the programs' debug information is still found
  gdb
  # local servers for the download tests and benchmarks
  nginx curl tinyproxy time
)

installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null |
  awk '$2 == "installed" { print $1 }' || true)
missing=()
for p in "${packages[@]}"; do
  grep -qx "$p" <<<"$installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
