#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets (run from this folder)."""
import struct

def key(k, table):
    if k in table:
        i = table[k]
        return bytes([0xFB, i]) if i <= 255 else bytes([0xFC]) + struct.pack('<H', i)
    table[k] = len(table) + 1
    b = k.encode()
    return bytes([len(b)]) + b

def value(v, table):
    if isinstance(v, bool):
        return bytes([7, 1 if v else 0])
    if isinstance(v, int):
        if 0 <= v <= 255: return bytes([7, v])
        if 256 <= v <= 65535: return bytes([8]) + struct.pack('<H', v)
        if 65536 <= v <= 2**31 - 1: return bytes([9]) + struct.pack('<I', v)
        if -128 <= v < 0: return bytes([4]) + struct.pack('<b', v)
        if -32768 <= v < 0: return bytes([5]) + struct.pack('<h', v)
        if -2**31 <= v < 0: return bytes([6]) + struct.pack('<i', v)
        return bytes([12]) + struct.pack('<d', float(v))
    if isinstance(v, float):
        t = ('%.15g' % v).encode()
        if len(t) <= 7 and float(t) == v: return bytes([11, len(t)]) + t
        return bytes([10]) + struct.pack('<d', v)
    if isinstance(v, str):
        b = v.encode()
        if len(b) <= 255: return bytes([1, len(b)]) + b
        return bytes([2]) + struct.pack('<H', len(b)) + b
    if isinstance(v, list):
        return bytes([20]) + b''.join(value(e, table) for e in v) + bytes([255])
    if isinstance(v, dict):
        return bytes([30]) + members(v, table) + bytes([255, 255])
    raise TypeError(v)

def members(d, table):
    return b''.join(key(k, table) + value(v, table) for k, v in d.items())

def body(d):
    return bytes([0xBC]) + members(d, {})

def head(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))

def scramble(data, keys):
    # What the server writes so that a client decoder with these keys reads `data`.
    out, k = bytearray(), keys[0]
    for b in data:
        out.append(b ^ k)
        k = keys[b & 15]
    return bytes(out)

def down(keys):
    return [255 if k <= 1 else k - 1 for k in keys]

messages = [
    {},
    {"_id": 5},
    {"_id": 1001, "code": 0, "name": "Tom", "pos": {"_id": -129, "x": 0.5, "y": 1234.56789}},
    {"_id": 7, "list": [1, 256, 65536, -1, -70000, 3000000000, "a" * 300, [], {}], "t": True},
    {"_id": 9, "allInfo": {"gid": 123456789012, "gold": "99999999999999999999",
                           "CatAllDataList": [{"Guid": "42", "Index": i, "CatId": i % 7}
                                              for i in range(6)]}},
]

for i, m in enumerate(messages):
    open('corpus/bson/seed%d' % i, 'wb').write(body(m))
open('corpus/bson/terminated', 'wb').write(body({"_id": 3}) + bytes([255, 255]))

for i in range(len(messages) - 1):
    keys = [0] * 16
    stream = b''
    for m in messages[i:i + 2]:
        b = body(m)
        stream += head(len(b)) + scramble(b, keys)
        keys = down(keys)
    chunks = bytes([3, 1, 2, 7])
    open('corpus/frame/seed%d' % i, 'wb').write(bytes([len(chunks)]) + chunks + stream)
open('corpus/frame/oversize', 'wb').write(bytes([0]) + head(524289))

jsons = [
    '{"ip":"127.0.0.1","port":7001,"conf":{"a":[1,2.5,-3e2,"x\\u00e9\\n"],"b":null},"ok":true}',
    "// stored reply\n{'a': 'single', /* note */ \"n\": 3000000000}",
    '[1,null,2]',
    '{"big":18446744073709551616,"neg":-2147483649,"d":1.5e-7}',
    'null',
]
for i, j in enumerate(jsons):
    open('corpus/json/seed%d' % i, 'w').write(j)
