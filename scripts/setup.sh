#!/usr/bin/env bash
# Sets up Vantora on Debian 12: installs the packages the project needs,
# builds it, prepares the build-tree deployment, then runs the program
# ("run", the default) or the whole test suite ("test").
set -euo pipefail

mode=${1:-run}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTORA_BUILD_DIR:-$root/build}

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev libqt6sql6-sqlite libx11-dev qt6-translations-l10n
  libgtest-dev libgmock-dev
  libqt6sql6-ibase libqt6sql6-psql libqt6sql6-mysql
  firebird-dev firebird3.0-server-core
  python3-ezdxf librecad poppler-utils qpdf
  xvfb xdotool
  libxlsxwriter-dev libzip-dev libtiff-dev libcurl4-openssl-dev
  python3-xlrd python3-openpyxl python3-docx python3-aiosmtpd openssl
  libreoffice-core-nogui libreoffice-writer-nogui libreoffice-impress-nogui libreoffice-calc-nogui
  fonts-dejavu-core fonts-liberation2
)

"$root/scripts/install-packages.sh" "${packages[@]}"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
# Members of the group vantora may read a deployment's keys (the secrets file
# beside the machine hive); so may the user who runs the set-up.
invoker=${SUDO_USER:-$(id -un)}
as_root groupadd -f --system vantora
if [ "$invoker" != root ]; then as_root usermod -a -G vantora "$invoker"; fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"

# The build tree is a deployment of its own: it gets its cipher keys and the
# delivered configuration database (embedded Firebird) once.
"$build/bin/vantora-cli" deploy-init
# A new member of a group gets it at the next login only: until then the
# invoking user reads the build tree's keys as the owner of the secrets file.
secrets="$build/etc/vantora/secrets.reg"
if [ "$invoker" != root ] && [ -f "$secrets" ]; then
  as_root chown "$invoker:vantora" "$secrets"
  as_root chmod 0640 "$secrets"
fi
"$build/bin/vantora-cli" db deploy-default
# cadhost stands in for the installed CAD program: its automation server is
# registered as an installation would register it.
"$build/bin/cadhost" --register

case "$mode" in
  run)
    # The CAD program (cadhost) with the demo drawing, then the main program
    # beside it. Without a display: the same import from the command line.
    demo="$build/share/vantora/demo/vantora-demo.dxf"
    log=$(mktemp)
    headless=(--headless)
    display=
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then headless=(); display=yes; fi
    "$build/bin/cadhost" "${headless[@]}" "$demo" >"$log" 2>&1 &
    host=$!
    for _ in $(seq 300); do
      grep -q '^ready ' "$log" && break
      kill -0 "$host" 2>/dev/null || break
      sleep 0.1
    done
    if ! grep -q '^ready ' "$log"; then
      cat "$log" >&2
      echo "setup: cadhost did not start" >&2
      exit 1
    fi
    rm -f "$log"
    status=0
    if [ -n "$display" ]; then
      echo "cadhost shows the demo drawing (pid $host); starting vantora: press Ctrl+D to read it"
      "$build/bin/vantora" CADID=10025 || status=$?
    else
      echo "setup: no display (DISPLAY and WAYLAND_DISPLAY are unset): the main window cannot be shown;" \
           "reading the demo drawing with vantora-cli instead" >&2
      "$build/bin/vantora-cli" settings
      "$build/bin/vantora-cli" db check
      "$build/bin/vantora-cli" import --cad --cadid 10025 || status=$?
      kill "$host"
    fi
    exit "$status"
    ;;
  test)
    # The database tests need local servers; one that does not start leaves
    # its own tests to report it.
    "$root/scripts/db-servers.sh" start || echo "setup: not every database server started" >&2
    eval "$("$root/scripts/db-servers.sh" env)"
    if [ "${CI:-}" = true ]; then
      # CI also fuzzes the automation wire format for two minutes: no message
      # a peer sends may crash the host or a client.
      fuzzlog=$build/wire-fuzz.log
      if "$root/tests/fuzz/run-wire-fuzz.sh" 120 >"$fuzzlog" 2>&1; then
        tail -n 3 "$fuzzlog"
      else
        tail -n 60 "$fuzzlog" >&2
        echo "setup: the wire fuzzer failed (log: $fuzzlog)" >&2
        exit 1
      fi
    fi
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
    ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac
