#!/usr/bin/env bash
# Every command and option that `avenida --help` lists is in the man page.
# Usage: man_page_test.sh AVENIDA MAN_PAGE
set -euo pipefail
avenida=$1 page=$2
help=$("$avenida" --help)
# The page as text: troff's escaped hyphens as plain ones.
text=$(sed 's/\\-/-/g' "$page")
missing=()
# The commands: the words at the start of the lines under "Commands:".
commands=$(sed -n '/^Commands:/,/^$/p' <<<"$help" | grep -oE '^  [a-z]+' || true)
for word in $commands $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do
  grep -qE -- "(^|[^a-z-])$word([^a-z-]|$)" <<<"$text" || missing+=("$word")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "$page does not list: ${missing[*]} (avenida --help does)" >&2
  exit 1
fi
