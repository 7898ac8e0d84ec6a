#!/usr/bin/env bash
# Installs every Debian package the build, the game, velquor-server, the tests (a throwaway
# PostgreSQL among them), the fuzz targets and the code lint need, and the Montserrat font from
# npm. Skips what is already present; safe to run again.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libcurl4-openssl-dev nlohmann-json3-dev libsimdjson-dev libsqlite3-dev sqlite3
  libsodium-dev libzip-dev zipcmp zipmerge ziptool espeak-ng libespeak-ng-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev libssl-dev
  fonts-lato xvfb xauth librsvg2-bin desktop-file-utils appstream
  clang-format clang-tidy clang-14 libclang-rt-14-dev chromium
  postgresql libpq-dev python3
)
# The machine may already carry its own Node.js with npm; only add Debian's when npm is absent.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "[install] installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "[install] Debian packages present"
fi

# Montserrat comes from npm into a project-local folder the build copies fonts from.
fonts="$here/third_party/fonts"
mont="$fonts/node_modules/@expo-google-fonts/montserrat"
if [ ! -f "$mont/600SemiBold/Montserrat_600SemiBold.ttf" ]; then
  echo "[install] fetching Montserrat from npm"
  mkdir -p "$fonts"
  (cd "$fonts" && npm install --no-audit --no-fund --silent --prefix . @expo-google-fonts/montserrat@0.4.2 >/dev/null)
else
  echo "[install] Montserrat present"
fi

# The browser tests drive Debian's chromium with puppeteer-core, kept in the tests' own folder;
# puppeteer never downloads a browser of its own.
web="$here/tests/web"
if [ ! -f "$web/node_modules/puppeteer-core/package.json" ] ||
   ! grep -q '"version": "24.43.1"' "$web/node_modules/puppeteer-core/package.json"; then
  echo "[install] fetching puppeteer-core from npm"
  (cd "$web" && PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund --silent --prefix . \
     --no-save puppeteer-core@24.43.1 >/dev/null)
else
  echo "[install] puppeteer-core present"
fi
