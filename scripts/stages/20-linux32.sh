# The whole suite built for 32-bit x86 Linux (-m32) and run natively: the
# quickest proof that the 32-bit numerics are exact. Also the linux-i686
# package.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"

started=$SECONDS
need_packages g++-multilib
build_and_test_preset linux32
(cd build/linux32 && cpack >/dev/null)
zip=$(ls -t build/linux32/lumeno-*-linux-i686.zip | head -n1)
listing=$(cmake -E tar tf "$zip")
lv2_files=$(for e in 1 2 3; do
    printf 'lumeno-edition%s.lv2/%s ' "$e" manifest.ttl "$e" "lumeno-edition$e.ttl" "$e" "lumeno-edition$e.so"
done)
for file in edition1/Lumeno.so edition2/Lumeno.so edition3/lumeno_ver2.so INSTALL.txt $lv2_files; do
    grep -q "^lumeno-[^/]*/$file\$" <<<"$listing" || { echo "$zip lacks $file" >&2; exit 1; }
done
lumeno_log "linux32: built, tested and packaged in $((SECONDS - started)) s"
