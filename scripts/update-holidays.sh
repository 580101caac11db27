#!/bin/sh
# Refreshes the shipped holiday data (data/chinese-days/) from the newest version of the npm package
# chinese-days: its JSON of holidays, make-up workdays and days in lieu, its licence, and the version.
# Run it each November, once the State Council has announced next year's holidays and the package has them:
#   scripts/update-holidays.sh            the newest version
#   scripts/update-holidays.sh 1.5.8      a given version
# Needs npm (Debian package npm) and python3; changes nothing unless the new file is whole and readable.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
target=$here/data/chinese-days
wanted=chinese-days${1:+@$1}

command -v npm >/dev/null || { echo "npm is missing (apt-get install npm)" >&2; exit 1; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
(cd "$T" && npm pack --silent "$wanted" >pack.txt) || { echo "npm pack $wanted failed" >&2; exit 1; }
tar -xzf "$T/$(tail -n 1 "$T/pack.txt")" -C "$T"
json=$T/package/dist/chinese-days.json
[ -s "$json" ] || { echo "the package has no dist/chinese-days.json: its layout changed" >&2; exit 1; }
version=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["version"])' "$T/package/package.json")
licence=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get("license", ""))' "$T/package/package.json")
[ "$licence" = MIT ] || { echo "chinese-days $version is licensed '$licence', no longer MIT: not taken" >&2; exit 1; }
# The program reads holidays and workdays as objects of "yyyy-MM-dd": "English,中文,days"; check that before
# anything is replaced, and say which years the file holds.
years=$(python3 - "$json" <<'PY'
import json, re, sys
data = json.load(open(sys.argv[1], encoding="utf-8"))
for key in ("holidays", "workdays"):
    table = data.get(key)
    if not isinstance(table, dict) or not table:
        sys.exit(f"no '{key}' object in the file")
    for day, text in table.items():
        if not re.fullmatch(r"\d{4}-\d{2}-\d{2}", day) or not isinstance(text, str) or not text:
            sys.exit(f"unexpected entry in '{key}': {day!r}: {text!r}")
print(" ".join(sorted({d[:4] for d in data["holidays"]})))
PY
) || { echo "dist/chinese-days.json of chinese-days $version is not in the expected form: not taken" >&2; exit 1; }
cp "$json" "$target/chinese-days.json"
cp "$T/package/LICENSE" "$target/LICENSE"
echo "chinese-days $version" >"$target/VERSION"
echo "data/chinese-days: chinese-days $version, years ${years%% *} to ${years##* }"
