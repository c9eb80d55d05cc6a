# Shared by run.sh and test.sh: install the missing Debian packages, then configure and build.
set -euo pipefail
TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD="${LENTORA_BUILD_DIR:-$TOP/build}"

install_missing() {
  local missing=()
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done < "$TOP/packages.txt"
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

configure() {
  cmake -S "$TOP" -B "$BUILD" -G Ninja -DLENTORA_BUILD_TESTS=ON -DLENTORA_BUILD_BENCH=ON >/dev/null
}

# build [targets...]: everything, or only the targets named.
build() {
  configure
  if (($#)); then
    local t=(); for x in "$@"; do t+=(--target "$x"); done
    cmake --build "$BUILD" -j"$(nproc)" "${t[@]}"
  else
    cmake --build "$BUILD" -j"$(nproc)"
  fi
}
