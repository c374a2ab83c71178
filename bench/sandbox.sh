# Sourced by the bench scripts: a private deployment in a fresh folder
# ($work): settings, keys and the delivered database, a running-object
# folder of its own, and a cadhost ($hostpid) killed with the folder at exit.
#   bench_sandbox CLI [CADHOST]    (CADHOST given: registered as the CAD program)
bench_sandbox() {
  work=$(mktemp -d)
  hostpid=
  trap '[ -n "$hostpid" ] && kill "$hostpid" 2>/dev/null; rm -rf "$work"' EXIT
  export HOME=$work/home VANTORA_REGISTRY_DIR=$work/home/registry XDG_CONFIG_HOME=$work/home/.config \
    XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/run VANTORA_ROT_DIR=$work/rot
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  "$1" deploy-init >/dev/null
  "$1" db deploy-default >/dev/null
  if [ -n "${2:-}" ]; then "$2" --register; fi
}
