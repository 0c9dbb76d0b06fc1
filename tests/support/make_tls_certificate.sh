#!/usr/bin/env bash
# Makes a self-signed TLS server certificate for 127.0.0.1 with a fresh
# P-256 key: <base>.pem and <base>.key. Used by the HTTPS test server; no key
# is ever committed.
set -euo pipefail
base=$1
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -keyout "$base.key" -out "$base.pem" -days 2 -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=IP:127.0.0.1" \
  -addext "extendedKeyUsage=serverAuth" 2>/dev/null
