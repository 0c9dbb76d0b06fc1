#!/usr/bin/env bash
# The worked example of docs/packaging.md, step by step, with nothing but
# the shell, sha256sum, base64, bsdtar and openssl: an offline package of the
# product "zolva.notes" 1.0 with two components, a zip archive and a cup
# archive with its signed file list.
#
#   scripts/make-example-package.sh <package folder> <signer.pem> <signer.key> <chain.pem> [download base URL]
#
# The package folder must not exist yet. signer.pem and signer.key are the
# code-signing certificate and its key, chain.pem the certificates between
# the signer and the root (intermediate CAs), sent along in every signature.
# The base URL is where the files would be downloaded from when they are not
# beside the manifests (default https://downloads.example.com/zolva-notes).
set -euo pipefail

if [ $# -lt 4 ]; then
  echo "usage: $0 <package folder> <signer.pem> <signer.key> <chain.pem> [download base URL]" >&2
  exit 3
fi
package=$1
signer=$2
key=$3
chain=$4
base=${5:-https://downloads.example.com/zolva-notes}

if [ -e "$package" ]; then
  echo "$0: $package exists already" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Step 5 of the guide: a detached CMS signature in DER, "<file>.sig".
sign() {
  openssl cms -sign -binary -md sha256 -in "$1" -signer "$signer" -inkey "$key" \
    -certfile "$chain" -outform DER -out "$1.sig"
}
size() { stat -c %s "$1"; }
sha256() { sha256sum "$1" | cut -d' ' -f1; }

# A payload entry of a manifest: the file's name (relative to the manifest's
# folder), size, checksum and download address.
payload() {
  local file=$1 name=$2
  printf '{"fileName": "%s", "size": %s, "cache": false, "sha256": "%s", "url": "%s/%s"}' \
    "$name" "$(size "$file")" "$(sha256 "$file")" "$base" "$name"
}

installDir='{"id": "zolva.notes.dir", "linux": {"perMachine": "/opt/zolva-notes", "perUser": "[UserHome]/zolva-notes"}, "mac": {"perMachine": "/opt/zolva-notes", "perUser": "[UserHome]/zolva-notes"}}'

mkdir -p "$package"
app="zolva.notes.app,v=1.0"
plugins="zolva.notes.plugins,v=1.0"
product="zolva.notes,v=1.0"
mkdir -p "$package/$app" "$package/$plugins" "$package/$product"

# Step 1: the zip payload. Its members land below the installation folder
# as they are named in the archive.
mkdir -p "$work/app/bin" "$work/app/share/zolva-notes"
printf '#!/bin/sh\necho "Zolva Notes 1.0"\n' >"$work/app/bin/zolva-notes"
chmod 0755 "$work/app/bin/zolva-notes"
printf 'Zolva Notes keeps your notes.\n' >"$work/app/share/zolva-notes/README.txt"
(cd "$work/app" && bsdtar --format zip -cf "$package/$app/app.zip" bin share)

# Step 2: the cup payload: a zip archive whose first members are
# "filelist.json" and its signature. The list names every file with its
# checksum; "folderMapping" maps the first part of each name to a folder.
mkdir -p "$work/cup/root/plugins"
printf 'spelling\n' >"$work/cup/root/plugins/spelling.plugin"
printf 'export\n' >"$work/cup/root/plugins/export.plugin"
cat >"$work/cup/filelist.json" <<EOF
{
  "id": "zolva.notes.plugins.filelist",
  "version": "1.0",
  "type": "filelistmanifest",
  "files": [
    {"fileName": "root/plugins/export.plugin", "sha256": "$(sha256 "$work/cup/root/plugins/export.plugin")"},
    {"fileName": "root/plugins/spelling.plugin", "sha256": "$(sha256 "$work/cup/root/plugins/spelling.plugin")"}
  ],
  "folderMapping": {"root": "[InstallDir]"}
}
EOF
sign "$work/cup/filelist.json"
(cd "$work/cup" && bsdtar --format zip -cf "$package/$plugins/plugins.cup" filelist.json filelist.json.sig root)

# A title for each package, in English.
titled() {
  printf '{"localized": [{"language": "en-us", "title": "%s", "version": "1.0", "links": []}]}' "$1"
}

# Step 3: one manifest per unified package, in its folder "<id>,v=<version>",
# listing its payloads. The package definitions are written once and used
# in the package manifest too (step 4).
appPackage=$(cat <<EOF
{"id": "zolva.notes.app", "version": "1.0", "type": "zip", "visible": true, "installDir": $installDir,
 "payloads": [$(payload "$package/$app/app.zip" app.zip)],
 "dependencies": [], "customActions": [], "shortcuts": [], "display": $(titled "Zolva Notes")}
EOF
)
pluginsPackage=$(cat <<EOF
{"id": "zolva.notes.plugins", "version": "1.0", "type": "cup", "visible": true, "installDir": $installDir,
 "payloads": [$(payload "$package/$plugins/plugins.cup" plugins.cup)],
 "dependencies": [{"id": "zolva.notes.app", "version": "[1.0,)", "type": "required"}],
 "customActions": [], "shortcuts": [], "display": $(titled "Zolva Notes plug-ins")}
EOF
)
licence=$(printf 'Zolva Notes licence: use it as you like.\n' | base64 -w0)
display=$(cat <<EOF
{"localized": [{"language": "en-us", "title": "Zolva Notes", "version": "1.0", "links": [],
                "licenseText": {"mimeType": "text/plain", "base64": "$licence"}}]}
EOF
)
productPackage=$(cat <<EOF
{"id": "zolva.notes", "version": "1.0", "type": "product", "visible": true, "installDir": $installDir,
 "payloads": [],
 "dependencies": [{"id": "zolva.notes.app", "version": "[1.0,)", "type": "required"},
                  {"id": "zolva.notes.plugins", "version": "[1.0,)", "type": "recommended"}],
 "customActions": [], "shortcuts": [], "display": $display}
EOF
)
printf '%s\n' "$appPackage" >"$package/$app/manifest.json"
printf '%s\n' "$pluginsPackage" >"$package/$plugins/manifest.json"
printf '%s\n' "$productPackage" >"$package/$product/manifest.json"
for folder in "$app" "$plugins" "$product"; do
  sign "$package/$folder/manifest.json"
done

# Step 4: the content manifest lists each unified package's manifest and
# signature by checksum; the package manifest describes the product and
# its packages and lists the content manifest by checksum.
contentEntry() {
  local id=$1 type=$2 folder=$3 extra=${4:-}
  printf '{"id": "%s", "version": "1.0", "type": "%s", %s"payloads": [%s, %s]}' "$id" "$type" "$extra" \
    "$(payload "$package/$folder/manifest.json" "$folder/manifest.json")" \
    "$(payload "$package/$folder/manifest.json.sig" "$folder/manifest.json.sig")"
}
cat >"$package/contentmanifest.json" <<EOF
{"id": "zolva.notes.content", "version": "1.0", "type": "contentmanifest", "manifestVersion": "1.0",
 "packages": [
  $(contentEntry zolva.notes product "$product" "\"display\": $display, "),
  $(contentEntry zolva.notes.app zip "$app" "\"display\": $(titled "Zolva Notes"), "),
  $(contentEntry zolva.notes.plugins cup "$plugins" "\"display\": $(titled "Zolva Notes plug-ins"), ")
 ]}
EOF
sign "$package/contentmanifest.json"
cat >"$package/packagemanifest.json" <<EOF
{"id": "zolva.notes.package", "version": "1.0", "type": "packagemanifest", "buildDate": "2024-06-01T12:00:00",
 "productDisplayVersion": "1.0", "productLineId": "zolva.notes", "productLineName": "Zolva Notes",
 "productLineVersion": "1", "productRelease": "gold",
 "packages": [$productPackage, $appPackage, $pluginsPackage],
 "includes": [{"id": "zolva.notes.content", "version": "1.0", "type": "contentmanifest",
               "payloads": [$(payload "$package/contentmanifest.json" contentmanifest.json)]}]}
EOF
sign "$package/packagemanifest.json"

echo "$package: the package of zolva.notes 1.0"
