#!/usr/bin/env bash
# Puts a release into the dev cloud's folder of releases, signed with minisign, so that the update
# server offers it: the file, and manifest.json naming it with its signature. Another bundle of
# the same version joins the manifest; a new version replaces it.
# Called by `make update-release`; reads RELEASE_FILE, RELEASE_VERSION, RELEASE_NOTES,
# RELEASE_BUNDLE, UPDATE_KEY and RELEASES_DIR from the environment.
set -euo pipefail

: "${RELEASE_FILE:?name the release file: make update-release FILE=path VERSION=x.y.z}"
: "${RELEASE_VERSION:?name the version: make update-release FILE=path VERSION=x.y.z}"
: "${UPDATE_KEY:?}" "${RELEASES_DIR:?}"
bundle="${RELEASE_BUNDLE:-appimage}"

[[ "$RELEASE_VERSION" =~ ^[0-9]+\.[0-9]+\.[0-9]+([-+][0-9A-Za-z.+-]*)?$ ]] || { echo "not a version: $RELEASE_VERSION" >&2; exit 2; }
case "$bundle" in
  appimage) extension=AppImage ;;
  deb | rpm) extension="$bundle" ;;
  *) echo "BUNDLE must be appimage, deb or rpm, not $bundle" >&2; exit 2 ;;
esac
[ -f "$RELEASE_FILE" ] || { echo "no such file: $RELEASE_FILE" >&2; exit 2; }

mkdir -p "$RELEASES_DIR"
name="ulvarion-marn-${RELEASE_VERSION//+/_}-x86_64.$extension"
cp "$RELEASE_FILE" "$RELEASES_DIR/$name"
signature="$(mktemp)"
trap 'rm -f "$signature"' EXIT
# The trusted comment names program, version and install kind; the program compares them with the
# manifest and its own installation before it installs anything.
minisign -S -q -s "$UPDATE_KEY" -m "$RELEASES_DIR/$name" -x "$signature" -t "ulvarion-marn $RELEASE_VERSION $bundle $name"

RELEASE_NAME="$name" RELEASE_SIGNATURE_FILE="$signature" RELEASE_BUNDLE="$bundle" node --input-type=module -e '
import { existsSync, readFileSync, writeFileSync } from "node:fs";
const env = process.env;
const manifestPath = `${env.RELEASES_DIR}/manifest.json`;
const old = existsSync(manifestPath) ? JSON.parse(readFileSync(manifestPath, "utf8")) : undefined;
const platforms = old?.version === env.RELEASE_VERSION ? old.platforms : {};
platforms[`linux-x86_64-${env.RELEASE_BUNDLE}`] = { file: env.RELEASE_NAME, signature: readFileSync(env.RELEASE_SIGNATURE_FILE, "utf8") };
const manifest = { version: env.RELEASE_VERSION, notes: env.RELEASE_NOTES || undefined, pub_date: new Date().toISOString(), platforms };
writeFileSync(manifestPath, `${JSON.stringify(manifest, null, 2)}\n`);
'
echo "offered: $RELEASE_VERSION ($bundle) in $RELEASES_DIR"
