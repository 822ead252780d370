#!/usr/bin/env bash
# The package as a plant's IT meets it: builds it (scripts/package.sh), has lintian look at it,
# installs it with apt-get, checks that every shared library the installed programs load comes
# from a package it depends on, runs the programs from /usr/bin with a clean environment and
# the build tree out of reach, then purges it and checks that nothing of it is left.
# Needs root (or sudo) for apt-get; prints how long each step took.
# usage: scripts/package-check.sh [BUILD_DIR] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
jobs=${2:-$(nproc)}
package=valto-mapeamento
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@"; }
fail() { echo "package-check: $*" >&2; exit 1; }
started=$SECONDS
step() { echo "package-check: $* ($((SECONDS - started)) s)"; }

deb=$(bash scripts/package.sh "$build" "$jobs" | tail -n 1)
deb=$(realpath "$deb")
step "built $(basename "$deb")"

# lintian: errors fail the check; warnings are listed.
lintian_out=$(lintian --tag-display-limit 0 "$deb" 2>&1 || true)
if grep -q '^E:' <<<"$lintian_out"; then
  echo "$lintian_out" >&2
  fail "lintian reports errors"
fi
grep '^W:' <<<"$lintian_out" | sed 's/^/package-check: lintian /' || true
step "lintian: no error"

work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  rm -rf "$work"
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok'; then apt_get purge "$package" >/dev/null; fi
}
trap cleanup EXIT

if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed'; then apt_get purge "$package" >/dev/null; fi
apt_get install "$deb" >/dev/null
dpkg -L "$package" | sort >"$work/files"
step "installed: $(wc -l <"$work/files") paths"

# The programs run as a user of the plant would: from /usr/bin, in /, with a clean environment;
# nothing of the build tree is named.
run() { (cd / && env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 "$@"); }
mkdir -p "$work/home"
for program in valto-host valto-report; do
  version=$(run "$program" --version)
  [[ $version =~ ^$program\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$program --version says '$version'"
done
run valto-report demo-db "$work/demo" >/dev/null
ini=$work/demo/valto.ini
run env LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" valto-report shipping-mapping --db-settings "$ini" \
  --from 05/03/2024 --to 12/03/2024 --pdf "$work/report.pdf" >"$work/run.txt"
pages=$(pdfinfo "$work/report.pdf" | awk '/^Pages:/ { print $2 }')
[ "${pages:-0}" -gt 0 ] || fail "the report's PDF has no pages"
pdftotext "$work/report.pdf" "$work/report.txt"
grep -q 'Mapeamento de Expedição' "$work/report.txt" || fail "the PDF lacks the report's title"
run valto-report shipping-mapping --db-settings "$ini" --from 05/03/2024 --to 12/03/2024 --find TRASEIRO \
  >"$work/find.txt" || fail "--find TRASEIRO found nothing"
grep -q 'hits of "TRASEIRO"' "$work/find.txt" || fail "--find printed no count"
# The host loads the installed module and finds its settings where an installed program keeps them.
run env QT_QPA_PLATFORM=offscreen LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" valto-host --settings "$ini" \
  --auto-close 300 >"$work/host.txt" 2>&1 || { cat "$work/host.txt" >&2; fail "valto-host failed"; }
grep -q 'loaded libvalto_mapeamento.so' "$work/host.txt" || fail "valto-host did not load the module"
if run env QT_QPA_PLATFORM=offscreen valto-host --auto-close 300 >"$work/host2.txt" 2>&1 \
   || ! grep -q '/etc/valto/valto.ini' "$work/host2.txt"; then
  cat "$work/host2.txt" >&2
  fail "valto-host without settings does not name /etc/valto/valto.ini"
fi
step "ran --version, demo-db, a $pages-page report, --find and the host from /usr/bin"

# Every library loaded, linked or opened at run time (plugins), belongs to a package in the
# closure of the package's dependencies.
{
  for f in /usr/bin/valto-host /usr/bin/valto-report /usr/lib/valto/libvalto_mapeamento.so; do
    ldd "$f" | awk '/=> \// { print $3 } /^\t\/.* \(0x/ { print $1 }'
  done
  sed -n 's/.*calling init: \(\/.*\)$/\1/p' "$work"/ld.*
} | sort -u >"$work/libs"
# The closure of the package's dependencies, from one reading of the installed packages.
# A virtual package leads to the packages that provide it.
dpkg-query -W -f='${Package}\t${Depends}, ${Pre-Depends}\t${Provides}\n' >"$work/depends"
awk -F'\t' -v root="$package" '
  function clean(d) { sub(/\(.*\)/, "", d); sub(/:any/, "", d); gsub(/[ \t]/, "", d); return d }
  { n = split($2, alts, /[,|]/)
    for (i = 1; i <= n; i++) { d = clean(alts[i]); if (d != "") deps[$1] = deps[$1] " " d }
    n = split($3, provided, /,/)
    for (i = 1; i <= n; i++) { v = clean(provided[i]); if (v != "") deps[v] = deps[v] " " $1 } }
  END { queue[1] = root; seen[root] = 1; head = 1; tail = 1
        while (head <= tail) { p = queue[head++]; m = split(deps[p], ds, " ")
          for (i = 1; i <= m; i++) if (!(ds[i] in seen)) { seen[ds[i]] = 1; queue[++tail] = ds[i] } }
        for (p in seen) print p }' "$work/depends" | sort -u >"$work/closure"
# Each library under the name it was loaded by and its /usr-merged twin, asked of dpkg at once.
while read -r lib; do
  case $lib in /usr/*) twin=${lib#/usr} ;; *) twin=/usr$lib ;; esac
  printf '%s\t%s\n%s\t%s\n%s\t%s\n' "$lib" "$lib" "$lib" "$twin" "$lib" "$(realpath "$lib")"
done <"$work/libs" | sort -u >"$work/candidates"
cut -f2 "$work/candidates" | sort -u | xargs dpkg -S 2>/dev/null >"$work/owners" || true
awk -F'\t' '
  FILENAME == ARGV[1] { closure[$0] = 1; next }
  FILENAME == ARGV[2] { if ($0 ~ /^diversion/) next
                        i = index($0, ": "); owners[substr($0, i + 2)] = substr($0, 1, i - 1); next }
  { libs[$1] = 1
    if (!($2 in owners)) next
    n = split(owners[$2], names, /, /)
    for (k = 1; k <= n; k++) { p = names[k]; sub(/:.*/, "", p); found[$1] = found[$1] " " p; if (p in closure) ok[$1] = 1 } }
  END { for (l in libs) if (!(l in ok)) {
          printf "package-check: %s (%s) is not in the package'"'"'s dependencies\n", l, found[l] ? found[l] : "no package"
          bad = 1 }
        exit bad }' "$work/closure" "$work/owners" "$work/candidates" >&2 && missing=0 || missing=1
[ "$missing" -eq 0 ] || fail "libraries from packages the .deb does not depend on"
step "$(wc -l <"$work/libs") libraries, all from its dependencies ($(wc -l <"$work/closure") packages)"

apt_get purge "$package" >/dev/null
left=0
while read -r path; do
  # Folders the package shares with others (/usr/bin) stay; its own files and folders go.
  if [ -e "$path" ] && { [ ! -d "$path" ] || [ -z "$(dpkg -S "$path" 2>/dev/null)" ]; }; then
    echo "package-check: left after purge: $path" >&2; left=1
  fi
done <"$work/files"
[ "$left" -eq 0 ] || fail "the purge left files behind"
step "purged: nothing left"
