#!/usr/bin/env bash
# Builds tools/collgen and writes engine/dbf_collate_tables.cpp. Run by hand when the rules in
# collgen.cpp change; the build never runs it.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -O1 -Wall -Wextra "$root/tools/collgen/collgen.cpp" -o "$out/collgen" \
  $(pkg-config --cflags --libs icu-i18n icu-uc)
"$out/collgen" >"$out/tables.cpp"
mv "$out/tables.cpp" "$root/engine/dbf_collate_tables.cpp"
echo "wrote engine/dbf_collate_tables.cpp"
