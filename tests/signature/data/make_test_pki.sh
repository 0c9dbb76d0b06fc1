#!/usr/bin/env bash
# Builds the test PKI and signed fixtures of the signature tests into the
# folder given as the only argument:
#   root            test root (trusted by the tests through addCA)
#   intermediate    CA under the root
#   signer          code signer of "Zolva Corporation" under the intermediate
#   signer2         a second such signer
#   expired         code signer whose validity ended long ago
#   server          server-only certificate (no code-signing usage)
#   otherorg        code signer of another organisation
#   ecsigner        code signer with an EC key
#   stranger        code signer under a root nobody trusts
#   md5cert, sha1cert  code signers whose certificates the intermediate signed
#                   with MD5 and SHA-1
#   rsa512, rsa1024 code signers with RSA keys of 512 and 1024 bits
#   serverca        CA under the root whose extended key usage is server
#                   authentication only, and servercasigner, a code signer under it
#   notyet          code signer valid only from 2030
#   nodigsig        code signer whose key usage lacks digitalSignature
# and data.bin with signatures of it named <case>.sig, plus empty.bin and
# aligned.bin (16384 bytes) with their signatures.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"

cat > ext.cnf <<'CNF'
[ca]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[codesign]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
[servercaext]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
extendedKeyUsage = serverAuth
[nodigsig]
basicConstraints = CA:false
keyUsage = critical,keyEncipherment
extendedKeyUsage = codeSigning
[server]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
[ca_section]
dir = .
database = ./ca-index.txt
new_certs_dir = .
serial = ./ca-serial
default_md = sha256
policy = any_policy
unique_subject = no
[any_policy]
commonName = supplied
organizationName = optional
CNF

rsa_key() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:${bits:-2048} -out "$1.key" 2>/dev/null; }

self_signed() { # name subject
    rsa_key "$1"
    openssl req -new -x509 -key "$1.key" -subj "$2" -days 3650 -extensions ca -config ext.cnf -out "$1.pem"
}

issue() { # name subject issuer extensions [keytype [digest]]
    if [[ ${5:-rsa} == ec ]]; then
        openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key"
    else
        rsa_key "$1"
    fi
    openssl req -new -key "$1.key" -subj "$2" -out "$1.csr"
    openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -CAcreateserial -days 3650 \
        -"${6:-sha256}" -extfile ext.cnf -extensions "$4" -out "$1.pem" 2>/dev/null
}

self_signed root "/CN=Zolva Test Root/O=Zolva Corporation"
issue intermediate "/CN=Zolva Test Intermediate/O=Zolva Corporation" root ca
issue signer "/CN=Zolva Test Signer/O=Zolva Corporation" intermediate codesign
issue signer2 "/CN=Zolva Second Signer/O=Zolva Corporation" intermediate codesign
issue server "/CN=server.zolva.test/O=Zolva Corporation" intermediate server
issue otherorg "/CN=Other Signer/O=Other Corporation" intermediate codesign
issue ecsigner "/CN=Zolva EC Signer/O=Zolva Corporation" intermediate codesign ec
self_signed strangeroot "/CN=Unknown Root/O=Zolva Corporation"
issue stranger "/CN=Zolva Lookalike Signer/O=Zolva Corporation" strangeroot codesign
issue md5cert "/CN=Zolva MD5 Signer/O=Zolva Corporation" intermediate codesign rsa md5
issue sha1cert "/CN=Zolva SHA-1 Signer/O=Zolva Corporation" intermediate codesign rsa sha1
bits=512 issue rsa512 "/CN=Zolva 512-bit Signer/O=Zolva Corporation" intermediate codesign
bits=1024 issue rsa1024 "/CN=Zolva 1024-bit Signer/O=Zolva Corporation" intermediate codesign
issue serverca "/CN=Zolva Server CA/O=Zolva Corporation" root servercaext
issue servercasigner "/CN=Zolva Signer Under Server CA/O=Zolva Corporation" serverca codesign
issue nodigsig "/CN=Zolva Encipherment Signer/O=Zolva Corporation" intermediate nodigsig

# A signer whose validity ended in 2011 (the x509 tool cannot set past dates).
rsa_key expired
openssl req -new -key expired.key -subj "/CN=Zolva Expired Signer/O=Zolva Corporation" -out expired.csr
: > ca-index.txt
echo 1000 > ca-serial
openssl ca -batch -config ext.cnf -name ca_section -cert intermediate.pem -keyfile intermediate.key \
    -startdate 20100101000000Z -enddate 20110101000000Z -extfile ext.cnf -extensions codesign \
    -in expired.csr -out expired.pem -notext 2>/dev/null
# A signer valid only from 2030.
rsa_key notyet
openssl req -new -key notyet.key -subj "/CN=Zolva Future Signer/O=Zolva Corporation" -out notyet.csr
openssl ca -batch -config ext.cnf -name ca_section -cert intermediate.pem -keyfile intermediate.key \
    -startdate 20300101000000Z -enddate 20400101000000Z -extfile ext.cnf -extensions codesign \
    -in notyet.csr -out notyet.pem -notext 2>/dev/null

cat root.pem > trusted.pem
head -c 10000 /dev/urandom > data.bin
head -c 10000 /dev/urandom > other.bin

sign() { # case signer [extra options...]
    local name=$1 who=$2
    shift 2
    openssl cms -sign -binary -outform DER -in data.bin -signer "$who.pem" -inkey "$who.key" \
        -certfile "${chain:-intermediate.pem}" -out "$name.sig" "$@"
}

sign sha256 signer -md sha256
sign sha1 signer -md sha1
sign sha224 signer -md sha224
sign sha384 signer -md sha384
sign sha512 signer -md sha512
sign md5 signer -md md5
sign noattr signer -md sha256 -noattr
sign pss signer -md sha256 -keyopt rsa_padding_mode:pss -keyopt rsa_pss_saltlen:20
sign pss-noattr signer -md sha384 -noattr -keyopt rsa_padding_mode:pss -keyopt rsa_pss_saltlen:max
sign twosigners signer -md sha256 -signer signer2.pem -inkey signer2.key
sign expired expired -md sha256
sign server server -md sha256
sign otherorg otherorg -md sha256
sign ecsigner ecsigner -md sha256
sign stranger stranger -md sha256
sign oneuntrusted signer -md sha256 -signer stranger.pem -inkey stranger.key
sign indefinite signer -md sha256 -stream
for who in md5cert sha1cert rsa512 rsa1024 notyet nodigsig; do
    sign $who $who -md sha256
done
chain=serverca.pem sign servercasigner servercasigner -md sha256
openssl cms -sign -binary -outform DER -in other.bin -signer signer.pem -inkey signer.key \
    -certfile intermediate.pem -md sha256 -out otherdata.sig
# An empty file and one of exactly two read chunks.
: > empty.bin
head -c 16384 /dev/urandom > aligned.bin
for data in empty aligned; do
    openssl cms -sign -binary -outform DER -in $data.bin -signer signer.pem -inkey signer.key \
        -certfile intermediate.pem -md sha256 -out $data.sig
done
openssl cms -data_create -binary -outform DER -in data.bin -out notsigned.sig
openssl crl2pkcs7 -nocrl -certfile signer.pem -outform DER -out nosigners.sig

touch complete
