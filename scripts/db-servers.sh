#!/usr/bin/env bash
# Installs and starts the database servers the tests run against (Firebird 3,
# MariaDB, PostgreSQL), all on loopback, each with a login for the tests.
#
#   db-servers.sh start   install what is missing, start, create the logins
#   db-servers.sh stop    stop the three servers
#   db-servers.sh env     print the export lines the tests read
#
# The test logins get passwords generated on this machine; they live in 0600
# files of a private runtime folder, never in the tree. There is one such
# folder per user, so that every build folder and work tree agrees with what
# the servers were last told.
set -euo pipefail

cmd=${1:-start}
state=${VANTORA_DB_STATE_DIR:-${XDG_RUNTIME_DIR:-/tmp}/vantora-db-$(id -u)}

test_user=vantora_test
fb_conf=/etc/firebird/3.0
fb_data=/var/lib/firebird/3.0/data
fb_port=3050
my_port=3306

server_packages=(
  firebird3.0-server firebird3.0-utils
  mariadb-server mariadb-client
  postgresql postgresql-client
)

log() { echo "db-servers: $*" >&2; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

as_user() {
  local user=$1
  shift
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$user" -- "$@"; else sudo -u "$user" "$@"; fi
}

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

install_missing() {
  local missing=() p
  for p in "${server_packages[@]}"; do installed "$p" || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

wait_port() {
  local i
  for i in $(seq 1 60); do
    port_open "$1" && return 0
    sleep 0.5
  done
  log "nothing answers on port $1"
  return 1
}

# The password of one test login: made once per machine, kept in a 0600 file.
password_file() {
  local file=$state/$1.password
  if [ ! -d "$state" ]; then
    mkdir -p -m 700 "$state"
  fi
  if [ ! -O "$state" ]; then
    log "$state belongs to someone else"
    return 1
  fi
  if [ ! -s "$file" ]; then
    (umask 077 && head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$file")
  fi
  echo "$file"
}

start_postgresql() {
  local line version cluster port status
  line=$(pg_lsclusters -h 2>/dev/null | head -n 1 || true)
  if [ -z "$line" ]; then
    version=$(ls /usr/lib/postgresql | sort -V | tail -n 1)
    log "creating PostgreSQL cluster $version/main"
    as_root pg_createcluster "$version" main >/dev/null
    line=$(pg_lsclusters -h | head -n 1)
  fi
  read -r version cluster port status _ <<<"$line"
  if [ "$status" != online ]; then
    log "starting PostgreSQL $version/$cluster"
    as_root pg_ctlcluster "$version" "$cluster" start
  fi
  wait_port "$port"
  local pw file
  file=$(password_file postgresql)
  pw=$(cat "$file")
  # The password goes through the input, not the command line that ps shows.
  as_user postgres psql -q -X -v ON_ERROR_STOP=1 -p "$port" -d postgres \
    -v user="$test_user" >/dev/null <<SQL
\\set pw '$pw'
SELECT NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'user') AS missing \gset
\if :missing
CREATE ROLE :"user" LOGIN CREATEDB;
\endif
ALTER ROLE :"user" LOGIN CREATEDB PASSWORD :'pw';
SQL
  echo "$port" >"$state/postgresql.port"
}

start_mariadb() {
  if ! as_root mysqladmin --protocol=socket ping >/dev/null 2>&1; then
    log "starting MariaDB"
    as_root service mariadb start >/dev/null
  fi
  wait_port "$my_port"
  local pw file
  file=$(password_file mariadb)
  pw=$(cat "$file")
  # Both spellings of loopback, since the server may see either.
  as_root mysql --protocol=socket <<SQL
CREATE USER IF NOT EXISTS '$test_user'@'localhost';
CREATE USER IF NOT EXISTS '$test_user'@'127.0.0.1';
ALTER USER '$test_user'@'localhost' IDENTIFIED BY '$pw';
ALTER USER '$test_user'@'127.0.0.1' IDENTIFIED BY '$pw';
GRANT ALL PRIVILEGES ON \`${test_user}\\_%\`.* TO '$test_user'@'localhost';
GRANT ALL PRIVILEGES ON \`${test_user}\\_%\`.* TO '$test_user'@'127.0.0.1';
SQL
}

# isql as SYSDBA, with the password read from the file the package keeps.
fb_isql() {
  as_root bash -c 'set -a; . "$1/SYSDBA.password"; shift; exec isql-fb -q -b "$@"' _ "$fb_conf" "$@"
}

start_firebird() {
  if ! port_open "$fb_port"; then
    log "starting Firebird"
    as_root service firebird3.0 start >/dev/null
  fi
  wait_port "$fb_port"
  local pw file admin=$fb_data/vantora_test_admin.fdb
  file=$(password_file firebird)
  pw=$(cat "$file")
  # User management needs an attachment, and the security database refuses
  # remote ones: keep a small database of our own for it.
  if ! as_root test -f "$admin"; then
    echo "CREATE DATABASE 'localhost/$fb_port:$admin';" | fb_isql >/dev/null
  fi
  fb_isql "localhost/$fb_port:$admin" >/dev/null <<SQL
CREATE OR ALTER USER ${test_user^^} PASSWORD '$pw' USING PLUGIN Srp;
COMMIT;
GRANT CREATE DATABASE TO USER ${test_user^^};
COMMIT;
SQL
}

stop_all() {
  local version cluster status
  if port_open "$fb_port"; then as_root service firebird3.0 stop >/dev/null || true; fi
  if port_open "$my_port"; then as_root service mariadb stop >/dev/null || true; fi
  while read -r version cluster _ status _; do
    [ "$status" = online ] && as_root pg_ctlcluster "$version" "$cluster" stop || true
  done < <(pg_lsclusters -h 2>/dev/null || true)
}

print_env() {
  local f=$state/firebird.password m=$state/mariadb.password p=$state/postgresql.password
  [ -s "$f" ] && echo "export VANTORA_TEST_FB_SERVER='host=localhost;port=$fb_port;user=${test_user^^};passfile=$f;dir=$fb_data'"
  [ -s "$p" ] && echo "export VANTORA_TEST_PG='host=127.0.0.1;port=$(cat "$state/postgresql.port" 2>/dev/null || echo 5432);user=$test_user;passfile=$p'"
  [ -s "$m" ] && echo "export VANTORA_TEST_MYSQL='host=127.0.0.1;port=$my_port;user=$test_user;passfile=$m'"
  return 0
}

case "$cmd" in
  start)
    install_missing
    # One server failing leaves the others up; the tests of that one then
    # report it. errexit stays on inside each step only outside a condition.
    failed=0
    set +e
    for server in postgresql mariadb firebird; do
      (set -e; "start_$server")
      [ $? -eq 0 ] || { log "$server did not start"; failed=1; }
    done
    set -e
    exit $failed
    ;;
  stop) stop_all ;;
  env) print_env ;;
  *)
    echo "usage: $0 start|stop|env" >&2
    exit 2
    ;;
esac
