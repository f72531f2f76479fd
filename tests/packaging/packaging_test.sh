#!/usr/bin/env bash
# The files the Debian package carries, checked with the tools that read them on a clerk's
# machine (the desktop entry, the manual pages, the icon), and the version both programs print,
# which must be the project's.
#   packaging_test.sh PACKAGING_DIR LISTEDITOR DBFTOOL VERSION
set -uo pipefail
dir="$1" listeditor="$2" dbftool="$3" version="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $1" >&2
  failures=$((failures + 1))
}

# Desktop entry: valid, without a single hint from the validator.
out="$(desktop-file-validate "$dir/listeditor.desktop" 2>&1)"
[ $? -eq 0 ] && [ -z "$out" ] || fail "desktop-file-validate says: $out"

# MIME types: the entry claims only types the system's MIME database defines (not an alias or a
# misspelling, which no file would ever have).
for type in $(sed -n 's/^MimeType=//p' "$dir/listeditor.desktop" | tr ';' ' '); do
  grep -qx "$type" /usr/share/mime/types || fail "the desktop entry claims $type, which is no MIME type"
done

# Manual pages: groff finds nothing to warn about.
for page in "$dir"/*.1; do
  out="$(groff -man -ww -z -Tutf8 "$page" 2>&1)"
  [ -z "$out" ] || fail "groff warns on $(basename "$page"): $out"
done

# Every dbftool command, down to the subcommands of list and index, has its item in the page.
subcommands() { "$@" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }'; }
commands="$(subcommands "$dbftool")"
[ -n "$commands" ] || fail "dbftool --help lists no commands"
for command in $commands; do
  nested="$(subcommands "$dbftool" "$command")"
  names="$command"
  [ -z "$nested" ] || names="$(sed "s/^/$command /" <<<"$nested")"
  while read -r name; do
    grep -q "^\.BI \"$name[ \"]" "$dir/dbftool.1" || fail "dbftool.1 has no item for '$name'"
  done <<<"$names"
done

# The icon renders.
rsvg-convert --width 48 --height 48 --output "$work/icon.png" "$dir/listeditor.svg" 2>"$work/err" ||
  fail "rsvg-convert cannot render the icon: $(cat "$work/err")"

# Versions, the editor's without a display.
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$listeditor" --version 2>&1)"
[ "$out" = "listeditor $version" ] || fail "listeditor --version printed '$out', not 'listeditor $version'"
out="$("$dbftool" --version 2>&1)"
[ "$out" = "dbftool $version" ] || fail "dbftool --version printed '$out', not 'dbftool $version'"

if [ $failures -ne 0 ]; then exit 1; fi
echo "packaging: all checks passed"
