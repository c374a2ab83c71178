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
  qt6-base-dev qt6-base-dev-tools libgl-dev libqt6sql6-sqlite
  libgtest-dev libgmock-dev
  libqt6sql6-ibase libqt6sql6-psql libqt6sql6-mysql
  firebird-dev firebird3.0-server-core
  python3-ezdxf librecad poppler-utils
)

"$root/scripts/install-packages.sh" "${packages[@]}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"

# The build tree is a deployment of its own: it gets its cipher keys and the
# delivered configuration database (embedded Firebird) once.
"$build/bin/vantora-cli" deploy-init
"$build/bin/vantora-cli" db deploy-default

case "$mode" in
  run)
    # Until the main window exists, the program's most useful view is the
    # settings it starts with and the database they lead to.
    "$build/bin/vantora-cli" settings
    "$build/bin/vantora-cli" db check
    ;;
  test)
    # The database tests need local servers; one that does not start leaves
    # its own tests to report it.
    "$root/scripts/db-servers.sh" start || echo "setup: not every database server started" >&2
    eval "$("$root/scripts/db-servers.sh" env)"
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
    ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac
