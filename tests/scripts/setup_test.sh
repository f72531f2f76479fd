#!/usr/bin/env bash
# scripts/setup against stand-in dpkg-query, apt-get, sudo and id programs first on PATH: what it
# asks apt-get to do for a machine that has everything, one that lacks some packages, and one
# where apt-get fails. The package list is taken from what setup asks dpkg-query about, so the
# test holds whatever packages the list names.
#   setup_test.sh PATH/TO/scripts/setup
set -uo pipefail
setup="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $1" >&2
  failures=$((failures + 1))
}

# ---- Stand-ins. Each writes one line per call to $LOG. ----
mkdir "$work/bin"
# Knows every package except those named in $UNKNOWN; those named in $REMOVED it knows as
# removed. Like the real one, it exits 1 when it has never heard of one of them.
cat >"$work/bin/dpkg-query" <<'STANDIN'
#!/usr/bin/env bash
echo "dpkg-query $*" >>"$LOG"
status=0
for arg in "$@"; do
  case "$arg" in -*) continue ;; esac
  echo "$arg" >>"$ASKED"
  if [[ " $UNKNOWN " == *" $arg "* ]]; then
    echo "dpkg-query: no packages found matching $arg" >&2
    status=1
  elif [[ " $REMOVED " == *" $arg "* ]]; then
    echo "$arg deinstall ok config-files"
  else
    echo "$arg install ok installed"
  fi
done
exit $status
STANDIN
cat >"$work/bin/apt-get" <<'STANDIN'
#!/usr/bin/env bash
echo "apt-get $*" >>"$LOG"
[[ " $* " == *" $APT_FAILS "* ]] && { echo "E: Unable to locate package" >&2; exit 100; }
exit 0
STANDIN
cat >"$work/bin/sudo" <<'STANDIN'
#!/usr/bin/env bash
echo "sudo $1" >>"$LOG"
exec "$@"
STANDIN
cat >"$work/bin/id" <<'STANDIN'
#!/usr/bin/env bash
echo "$FAKE_UID"
STANDIN
chmod +x "$work/bin/"*

# Runs setup; sets $status, $out, $err and $log.
run_setup() {
  export LOG="$work/log" ASKED="$work/asked" UNKNOWN="$1" REMOVED="$2" APT_FAILS="$3" FAKE_UID="$4"
  : >"$LOG"
  : >"$ASKED"
  PATH="$work/bin:$PATH" "$setup" >"$work/out" 2>"$work/err"
  status=$?
  out="$(cat "$work/out")"
  err="$(cat "$work/err")"
  log="$(cat "$LOG")"
}

# The packages setup asks about, in its order.
run_setup "" "" "" 0
mapfile -t packages <"$work/asked"
[ ${#packages[@]} -ge 3 ] || { echo "FAIL: setup asked dpkg-query about no packages: $log" >&2; exit 1; }
first="${packages[0]}"
second="${packages[1]}"
last="${packages[${#packages[@]} - 1]}"

# Everything present: no apt-get, no sudo, nothing said.
run_setup "" "" "" 1000
[ $status -eq 0 ] || fail "all present: exit $status ($err)"
grep -q 'apt-get\|sudo' <<<"$log" && fail "all present: apt-get was called: $log"
[ -z "$out$err" ] || fail "all present: setup said something: $out $err"

# Two packages unknown to dpkg and one removed: one update and one install of exactly those,
# through sudo when not root.
run_setup "$first $last" "$second" "" 1000
[ $status -eq 0 ] || fail "missing: exit $status ($err)"
expected="sudo apt-get
apt-get update -qq
sudo apt-get
apt-get install -y -qq --no-install-recommends $first $second $last"
[ "$(grep -v '^dpkg-query' <<<"$log")" = "$expected" ] ||
  fail "missing: expected the calls
$expected
but got
$log"

# As root, without sudo.
run_setup "$last" "" "" 0
[ "$(grep -v '^dpkg-query' <<<"$log")" = "apt-get update -qq
apt-get install -y -qq --no-install-recommends $last" ] || fail "as root: got $log"

# apt-get failing, in the install and in the update: a message naming the packages, exit 1.
for failing in install update; do
  run_setup "$first $last" "" "$failing" 0
  [ $status -eq 1 ] || fail "apt-get $failing fails: exit $status"
  grep -qx "setup: could not install: $first $last" <<<"$err" ||
    fail "apt-get $failing fails: no message naming the packages: $err"
done

if [ $failures -ne 0 ]; then exit 1; fi
echo "setup: all cases passed"
