# The tree as it should read: every C++ source formatted as .clang-format
# says, and the README's layout naming every folder of the tree.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
cd "$LUMENO_ROOT"
need_packages clang-format git

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
echo "format: ${#sources[@]} sources as .clang-format says"

layout=$(sed -n '/^## Layout/,/^## /p' README.md)
missing=0
while read -r folder; do
    grep -qF "\`$folder/\`" <<<"$layout" || { echo "README.md's layout does not name $folder/" >&2; missing=1; }
done < <(git ls-files | awk -F/ 'NF > 1 { print $1 } NF > 2 && $1 == "tests" { print $2 }' | sort -u)
[ $missing -eq 0 ] && echo "layout: every folder named in README.md"
exit $missing
