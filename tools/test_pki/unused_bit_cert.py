#!/usr/bin/env python3
"""Rewrites a DER certificate so that its public key's BIT STRING declares one unused bit, then signs
it again with the issuer's key (SHA-256 with RSA).

usage: unused_bit_cert.py OPENSSL IN.der ISSUER.key OUT.der

A zero byte is appended to the key bits, so the key itself reads the same to a parser that clears
the unused bit, and a file signed with the certificate still verifies. Only certificates whose
enclosing lengths take two bytes (every RSA 2048 certificate) are handled.
"""
import subprocess
import sys


def element(data, pos):
    """(start, content start, end) of the DER element at |pos|."""
    length = data[pos + 1]
    header = 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[pos + 2:pos + 2 + count], 'big')
        header += count
    return pos, pos + header, pos + header + length


def children(data, parent):
    pos = parent[1]
    while pos < parent[2]:
        child = element(data, pos)
        yield child
        pos = child[2]


def grow_by_one(data, elem):
    if data[elem[0] + 1] != 0x82:
        sys.exit('unused_bit_cert.py: unexpected length form')
    length = int.from_bytes(data[elem[0] + 2:elem[0] + 4], 'big') + 1
    data[elem[0] + 2:elem[0] + 4] = length.to_bytes(2, 'big')


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    openssl, source, issuer_key, target = sys.argv[1:]
    cert = bytearray(open(source, 'rb').read())
    whole = element(cert, 0)
    tbs, _, signature = children(cert, whole)
    fields = list(children(cert, tbs))
    spki = fields[6] if cert[fields[0][0]] == 0xA0 else fields[5]
    _, key = children(cert, spki)
    if cert[key[0]] != 0x03 or cert[key[1]] != 0:
        sys.exit('unused_bit_cert.py: the key is not a BIT STRING without unused bits')
    cert.insert(key[2], 0)
    cert[key[1]] = 1
    for elem in (key, spki, tbs, whole):
        grow_by_one(cert, elem)
    tbs_bytes = bytes(cert[tbs[0]:tbs[2] + 1])
    signature = tuple(pos + 1 for pos in signature)
    value = subprocess.run([openssl, 'dgst', '-sha256', '-sign', issuer_key], input=tbs_bytes,
                           stdout=subprocess.PIPE, check=True).stdout
    if cert[signature[0]] != 0x03 or signature[2] - signature[1] != len(value) + 1:
        sys.exit('unused_bit_cert.py: unexpected signature size')
    cert[signature[1] + 1:signature[2]] = value
    open(target, 'wb').write(bytes(cert))


if __name__ == '__main__':
    main()
